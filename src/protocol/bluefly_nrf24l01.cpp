// BlueFly on the nRF24L01: a six-step cycle of 100 µs steps sending 12-byte packets of eight
// 10-bit channels and a 16-bit check at 250 kbit/s, hopping over 15 channels two apart.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

namespace {
constexpr int PACKET_SIZE = 12;
constexpr int NUM_RF_CHANNELS = 15;
constexpr u16 FIRST_DELAY = 1000;
constexpr u16 STEP_DELAY = 100;
constexpr u16 BIND_PACKETS = 5;
constexpr u32 BIND_TIME_MS = 8000;
constexpr u8 BIND_CHANNEL = 0x51;
constexpr u8 BIND_ADDR[5] = {0x32, 0xAA, 0x45, 0x45, 0x78};

constexpr nrf::Info INFO = {6, 6, 0, nullptr};

u8 step;
u8 packet[PACKET_SIZE];
u8 bind_buf[PACKET_SIZE];
u8 rf_adr_buf[5];
u8 hop_start;
u8 hop_index;
// Bind packets still to send; 0 means data only.
u16 counter;
u8 tx_power;

void set_ids() {
    // The call fills rf_adr_buf and returns the state that hop_start is drawn from. bind_buf then
    // carries both, so set_ids has to run before bluefly_init writes the address to the radio.
    u32 s = nrf::address_from_seed2(rf_adr_buf);
    hop_start = (u8)(((s >> 8) % 47) + 2);
    for (int i = 0; i < 5; i++)
        bind_buf[i] = rf_adr_buf[i];
    bind_buf[5] = hop_start;
    for (int i = 6; i < PACKET_SIZE; i++)
        bind_buf[i] = 0x55;
}

void bluefly_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    // Sets power-up, transmit mode and a two-byte radio CRC, which is separate from the check
    // built into the packet.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    nrf::probe_bk2421_full();
}

u8 rotl(u8 v, int n) {
    return (u8)((v << n) | (v >> (8 - n)));
}

void build_ch_data() {
    u16 v[8];
    for (int i = 0; i < 8; i++) {
        s32 x = 500;
        if (i < Model.num_channels) {
            // Full deflection moves the value by 300, giving 200 to 800 around 500. The clamp
            // keeps larger values within 0 to 1000, which fits ten bits. Channels the model lacks
            // stay at 500.
            x = nrf::channel(i + 1) * 300 / nrf::FULL + 500;
            x = x < 0 ? 0 : x > 1000 ? 1000 : x;
        }
        v[i] = (u16)x;
    }
    nrf::pack_10bit(v, packet);
    // The two halves swap places for every byte, so the check depends on byte order as well as
    // content. A first byte of 0x00 turns 0xFF, 0xFF into a = 0xE3, b = 0xF0.
    u8 a = 0xFF, b = 0xFF;
    for (int i = 0; i < 10; i++) {
        a ^= packet[i];
        a ^= (u8)(a >> 4);
        u8 tmp = a;
        a = b;
        b = tmp;
        u8 t = (u8)((b << 4) | (b >> 4));
        a ^= (u8)(rotl(t, 2) & 0x1F);
        a ^= (u8)(t & 0xF0);
        b ^= (u8)(rotl(t, 1) & 0xE0);
    }
    packet[10] = a;
    packet[11] = b;
}

u16 bluefly_cb() {
    // step moves on before the case runs, so the 0 set in case 5 stands and the cycle restarts
    // after 600 us. Steps 2 and 4 only pass time.
    switch (step++) {
    case 0:
        build_ch_data();
        break;
    case 1:
        // Needed in each cycle, because a bind packet in step 3 leaves BIND_ADDR set.
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
        // hop_start is 2 to 48, so the channels reach 76 at most and stay below BIND_CHANNEL,
        // which is 81. A start of 10 gives 10, 12 and so on to 38.
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, (u8)(hop_start + 2 * hop_index));
        hop_index = (u8)((hop_index + 1) % NUM_RF_CHANNELS);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        break;
    case 3:
        // Bind packets go between data packets rather than replacing them, one per cycle for five
        // cycles.
        if (counter) {
            if (--counter == 0) PROTOCOL_SetBindState(0);
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
            NRF24L01_FlushTx();
            NRF24L01_WritePayload(bind_buf, PACKET_SIZE);
        }
        break;
    case 5:
        nrf::follow_power(tx_power);
        step = 0;
        break;
    default:
        break;
    }
    return STEP_DELAY;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    set_ids();
    bluefly_init();
    step = 0;
    hop_index = 0;
    counter = bind ? BIND_PACKETS : 0;
    if (bind) PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY, bluefly_cb);
}
} // namespace

intptr_t BlueFly_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        // Without a fixed ID an ordinary start sends the bind packets too; with one, they go out
        // only on the bind command.
        initialize(Model.fixed_id == 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
