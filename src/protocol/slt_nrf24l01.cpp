// SLT on the nRF24L01: frames of three copies of a 7-byte packet 1 ms apart, one RF channel per
// frame out of 15 derived from the 4-byte ID, every 22 ms; before every 100th frame a bind
// packet at the lowest power tells listening receivers the ID.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
enum { SLT_INIT = 0, SLT_DATA1, SLT_DATA2, SLT_DATA3, SLT_BIND };

constexpr int PACKET_SIZE = 7;
constexpr int NUM_RF_CHANNELS = 15;
constexpr u16 FIRST_DELAY = 50000;
constexpr u16 INIT_DELAY = 150;
constexpr u16 COPY_DELAY = 1000;
constexpr u16 FRAME_GAP = 20000;
// One millisecond shorter than FRAME_GAP, since the bind packet already took a COPY_DELAY of its
// own: 1 + 1 + 1 + 19 ms equals the usual 1 + 1 + 20 ms, so the frame period holds.
constexpr u16 AFTER_BIND_GAP = 19000;
constexpr u16 FRAMES_PER_BIND = 100;
constexpr u8 BIND_CHANNEL = 0x50;
constexpr u8 BIND_ADDR[4] = {0x7E, 0xB8, 0x63, 0xA9};
constexpr u8 RX_ADDR[4] = {0xC3, 0xC3, 0xAA, 0x55};
// A chip that never reports a finished transmission must not hold the tick: after this many
// STATUS reads the next packet goes out anyway.
constexpr int TX_WAIT_READS = 100;
constexpr u8 FIRST_CHANNEL = 3, LAST_CHANNEL = 79;

constexpr nrf::Info INFO = {6, 6, 1, nullptr};

u8 phase;
u8 packet[PACKET_SIZE];
u8 tx_id[4];
u8 hopping_frequency[NUM_RF_CHANNELS];
u8 hop_index;
u16 frame_counter;
u8 tx_power;
// False only until the first send after a start. Until then no completion flag can be expected,
// and waiting for one would use up the full timeout.
bool packet_outstanding;

bool used_before(int i, u8 ch) {
    for (int j = 0; j < i; j++)
        if (hopping_frequency[j] == ch) return true;
    return false;
}

u8 step_channel(u8 ch) {
    // Steps by 7 within 3..79, a ring of 77 channels: 75 goes to 82 and wraps to 5. An input in
    // that range stays in it.
    ch = (u8)(ch + 7);
    return ch > LAST_CHANNEL ? (u8)(ch - 77) : ch;
}

void set_tx_id() {
    u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++)
        tx_id[i] = (u8)(s >> (24 - 8 * i));
    for (int i = 0; i < 4; i++) {
        u8 b = tx_id[i], n = tx_id[(i + 1) % 4];
        // Each term below is at most 63, so the first two ID bytes give channels 3..66 and the
        // last two 16..79. For b = 0xA7, n = 0x3C and base 3 the four channels are 42, 44, 13 and
        // 53.
        u8 base = i < 2 ? 3 : 16;
        u8 *f = &hopping_frequency[4 * i];
        f[0] = (u8)((b & 0x3F) + base);
        f[1] = (u8)((b >> 2) + base);
        f[2] = (u8)((b >> 4) + (n & 3) * 16 + base);
        // The fourth ID byte yields only three channels; its fourth would be index 15, one past
        // the table.
        if (4 * i + 3 < NUM_RF_CHANNELS) f[3] = (u8)((b >> 6) + (n & 0xF) * 4 + base);
    }
    // Steps of 7 visit only 11 of the 77 channels; once that orbit is full, take the next free
    // channel above, so that every one of the 15 stays different.
    for (int i = 0; i < NUM_RF_CHANNELS; i++) {
        u8 ch = hopping_frequency[i];
        // Only earlier entries are compared, so the first of two equal channels keeps its place.
        // An all-zero ID starts with eight 3s, which become 3, 10, 17, 24, 31, 38, 45 and 52.
        for (int k = 0; k < 77 && used_before(i, ch); k++)
            ch = step_channel(ch);
        if (used_before(i, ch)) {
            ch = hopping_frequency[i];
            // This ends because at most 14 of the 77 channels are taken.
            while (used_before(i, ch))
                ch = ch >= LAST_CHANNEL ? FIRST_CHANNEL : (u8)(ch + 1);
        }
        hopping_frequency[i] = ch;
    }
    tfp_printf("Using id:%02X%02X%02X%02X fh: ", tx_id[0], tx_id[1], tx_id[2], tx_id[3]);
    for (u8 f : hopping_frequency)
        tfp_printf("%02X ", f);
    tfp_printf("\n");
}

void slt_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, 4);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, RX_ADDR, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
    nrf::probe_bk2421_full();
}

// 10 bits from the clamped value; channels 5 and 6 as 8 bits.
u16 ten_bits(int ch) {
    // Division truncates towards zero, so full deflection gives 1 or 1023 and centre 512; zero is
    // not reached.
    return (u16)(nrf::channel(ch) * 1023 / (2 * nrf::FULL) + 512);
}

void build_packet() {
    u8 top = 0;
    for (int i = 0; i < 4; i++) {
        u16 v = ten_bits(i + 1);
        packet[i] = (u8)v;
        // The top two bits of the four values share one byte, the first value lowest. With all
        // four centred at 512 the low bytes are 0 and this byte is 0xAA.
        top |= (u8)(((v >> 8) & 3) << (2 * i));
    }
    packet[4] = top;
    packet[5] = (u8)(nrf::channel(5) * 255 / (2 * nrf::FULL) + 128);
    packet[6] = (u8)(nrf::channel(6) * 255 / (2 * nrf::FULL) + 128);
}

void wait_tx_done() {
    if (!packet_outstanding) return;
    // Without a completion flag the loop gives up after 100 pauses of 10 us, a little over 1 ms.
    for (int i = 0; i < TX_WAIT_READS; i++) {
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS)) return;
        _usleep(10);
    }
}

void send(const u8 *data, u8 len) {
    wait_tx_done();
    // TX_DS is cleared by writing a one. Left set, it would make the next wait return at once on
    // the previous packet's flag. It must come after the wait, which needs that flag.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(data, len);
    packet_outstanding = true;
}

void send_bind_packet() {
    // The last data copy may still be going out, so its end is awaited before power, address and
    // channel change. The flag stays set, so the wait inside send then returns on its first read.
    wait_tx_done();
    NRF24L01_SetPower(TXPOWER_100uW);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 4);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    send(tx_id, 4);
    NRF24L01_SetPower(tx_power);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_id, 4);
}

u16 slt_callback() {
    switch (phase) {
    case SLT_INIT:
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = SLT_DATA1;
        return INIT_DELAY;
    case SLT_DATA1:
        // The packet is built only here, so the three copies are identical even if the sticks move
        // in between.
        build_packet();
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hop_index]);
        send(packet, PACKET_SIZE);
        phase = SLT_DATA2;
        return COPY_DELAY;
    case SLT_DATA2:
        send(packet, PACKET_SIZE);
        phase = SLT_DATA3;
        return COPY_DELAY;
    case SLT_DATA3:
        send(packet, PACKET_SIZE);
        hop_index = (u8)((hop_index + 1) % NUM_RF_CHANNELS);
        // Power is followed once per pass over the 15 channels, every 330 ms.
        if (hop_index == 0) nrf::follow_power(tx_power);
        if (++frame_counter >= FRAMES_PER_BIND) {
            frame_counter = 0;
            phase = SLT_BIND;
            return COPY_DELAY;
        }
        phase = SLT_DATA1;
        return FRAME_GAP;
    case SLT_BIND:
        send_bind_packet();
        phase = SLT_DATA1;
        return AFTER_BIND_GAP;
    }
    return FRAME_GAP;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    hop_index = 0;
    frame_counter = 0;
    packet_outstanding = false;
    // The ID must exist before slt_init, which loads it into the chip as the transmit address.
    set_tx_id();
    slt_init();
    phase = SLT_INIT;
    CLOCK_StartTimer(FIRST_DELAY, slt_callback);
}
} // namespace

intptr_t SLT_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
