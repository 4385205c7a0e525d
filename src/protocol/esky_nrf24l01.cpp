// ESky on the nRF24L01: 13-byte packets of six pulse widths at 1 Mbit/s, three packets on each
// of two RF channels per cycle, every 3.3 ms; the channels are drawn anew on every start and
// announced by binding, which only BIND does.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
enum { ESKY_INIT2 = 0, ESKY_BIND, ESKY_DATA };

constexpr int PACKET_SIZE = 13;
constexpr int CYCLE = 6;
constexpr u16 FIRST_DELAY = 50000;
constexpr u16 INIT2_DELAY = 150;
constexpr u16 PACKET_PERIOD = 3333;
constexpr u16 RETRY_DELAY = 100;
constexpr u16 BIND_COUNT = 1000;
constexpr u32 BIND_TIME_MS = 3333;
constexpr u8 BIND_CHANNEL = 0x32;
constexpr u8 BIND_ADDR[3] = {0, 0, 0};

constexpr nrf::Info INFO = {6, 6, 0, nullptr};

u8 phase;
bool binding;
u8 packet[PACKET_SIZE];
u8 tx_id[4];
u8 channel_code;
u8 cycle_channels[CYCLE];
u8 end_bytes[CYCLE];
u8 cycle_index;
u16 counter;
u8 tx_power;
bool packet_outstanding;

void calc_tx_id() {
    // Multiplying by 0x10001 adds a copy of the fixed ID's low 16 bits to the upper half before
    // the XOR. Without a fixed ID the value stays below 999999: 123456 = 0x01E240 gives the
    // address bytes 01 E2 40 BB.
    u32 id = Model.fixed_id ? (Model.fixed_id * 0x10001) ^ nrf::ID_MULT : nrf::records_id() % 999999;
    tx_id[0] = (u8)(id >> 16);
    tx_id[1] = (u8)(id >> 8);
    tx_id[2] = (u8)id;
    tx_id[3] = 0xBB;
}

void bind_address() {
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x01); // 3 bytes
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, BIND_ADDR, 3);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 3);
}

void data_address() {
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02); // 4 bytes
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, tx_id, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
}

void esky_init(bool bind) {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PACKET_SIZE);
    if (bind)
        bind_address();
    else
        data_address();
    nrf::probe_bk2421_reg14();
}

// Runs as the first callback after a start. Both hop channels follow from one code of 0 to 73, lie
// in 10 to 83 and are 37 apart: code 20 gives channel_code 30, c1 = 137 % 74 + 10 = 73 and c2 =
// 100 % 74 + 10 = 36. Bind packets carry channel_code, not the two channels.
void esky_init2() {
    NRF24L01_FlushTx();
    u8 code = (u8)(rand32() % 74);
    channel_code = (u8)(code + 10);
    u8 c1 = (u8)(((code * 5 + 37) % 74) + 10);
    u8 c2 = (u8)(((code * 5) % 74) + 10);
    const u8 chans[CYCLE] = {c1, c1, c1, c2, c2, c2};
    // The end bytes repeat after three slots, so the packets on either channel carry both channel
    // numbers doubled: 6, 146, 72 for c1 = 73 and c2 = 36. The largest, 2 * 83 = 166, fits a byte.
    const u8 ends[CYCLE] = {6, (u8)(2 * c1), (u8)(2 * c2), 6, (u8)(2 * c1), (u8)(2 * c2)};
    for (int i = 0; i < CYCLE; i++) {
        cycle_channels[i] = chans[i];
        end_bytes[i] = ends[i];
    }
    cycle_index = 0;
    // A restart can find this still set after esky_init() has cleared the status; previous_sent()
    // would then wait for a packet that the flush above removed.
    packet_outstanding = false;
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

void read_controls() {
    for (int i = 0; i < 6; i++) {
        u16 v = (u16)nrf::pulse_width(nrf::channel(i + 1));
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)v;
    }
}

// Answers for the latest packet, since send() clears the sent flag before it queues a payload. On
// false the callback retries in 100 us with its counters unchanged, so no step of the sequence is
// skipped.
bool previous_sent() {
    if (!packet_outstanding || (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS))) return true;
    tfp_printf("Packet not sent yet\n");
    return false;
}

void send(u8 channel) {
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_outstanding = true;
}

u16 esky_callback() {
    switch (phase) {
    case ESKY_INIT2:
        esky_init2();
        phase = binding ? ESKY_BIND : ESKY_DATA;
        return INIT2_DELAY;
    case ESKY_BIND:
        if (!previous_sent()) return RETRY_DELAY;
        packet[0] = tx_id[2];
        packet[1] = tx_id[1];
        packet[2] = tx_id[0];
        packet[3] = channel_code;
        packet[4] = 0x18;
        packet[5] = 0x29;
        for (int i = 6; i < PACKET_SIZE; i++)
            packet[i] = 0;
        send(BIND_CHANNEL);
        // Counts packets handed to the chip, not retries: 1000 of them at 3333 us make the 3333 ms
        // of BIND_TIME_MS.
        if (--counter == 0) {
            data_address();
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            phase = ESKY_DATA;
        }
        return PACKET_PERIOD;
    case ESKY_DATA:
        if (!previous_sent()) return RETRY_DELAY;
        // Controls are read at the start of a cycle, so its six packets repeat the same values
        // over 20 ms. The first pass after binding also replaces the bind bytes, because
        // cycle_index is still 0.
        if (cycle_index == 0) {
            nrf::follow_power(tx_power);
            read_controls();
        }
        packet[12] = end_bytes[cycle_index];
        send(cycle_channels[cycle_index]);
        cycle_index = (u8)((cycle_index + 1) % CYCLE);
        return PACKET_PERIOD;
    }
    return PACKET_PERIOD;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    // Kept for the first callback, which chooses the next phase 50 ms later.
    binding = bind;
    calc_tx_id();
    esky_init(bind);
    if (bind) {
        MUSIC_Play(MUSIC_TELEMALARM1);
        counter = BIND_COUNT;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    phase = ESKY_INIT2;
    CLOCK_StartTimer(FIRST_DELAY, esky_callback);
}
} // namespace

intptr_t ESKY_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(false);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return 0; // the framework has stopped the callback; the chip is left as it is
    default:
        return nrf::answer(cmd, INFO);
    }
}
