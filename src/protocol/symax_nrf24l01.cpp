// SymaX on the nRF24L01: 10-byte packets at 250 kbit/s over four RF channels derived from the
// address (standard receivers), or 16-byte packets at 1 Mbit/s on fixed lists (X5C). Binds on
// every start: five bind packets, then data every 4 ms, two packets per RF channel.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
// The callback walks these in order: one setup step, the first bind packet, the remaining bind
// packets, then data until the protocol is started again.
enum { SYMAX_INIT1 = 0, SYMAX_BIND2, SYMAX_BIND3, SYMAX_DATA };
enum { OPT_X5C };

constexpr u16 PACKET_PERIOD = 4000;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 4; // bind packets after the first
constexpr u32 BIND_TIME_MS = 17;
constexpr int STD_PACKET_SIZE = 10;
constexpr int X5C_PACKET_SIZE = 16;
// Size of chans; it must hold the longest list copied there, the 16 entries of X5C_BIND_CHANS.
constexpr int MAX_RF_CHANNELS = 16;

// clang-format off
const char *const symax_opts[] = {
    _tr_noop("SymaX5C"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {9, 6, 1, symax_opts};

constexpr u8 STD_BIND_ADDR[5] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr u8 X5C_ADDR[5] = {0x6D, 0x6A, 0x73, 0x73, 0x73}; // "mjsss"
constexpr u8 STD_BIND_CHANS[] = {0x4B, 0x30, 0x40, 0x20};
constexpr u8 X5C_BIND_CHANS[] = {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36,
                                 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18};
constexpr u8 X5C_DATA_CHANS[] = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24,
                                 0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22};
// Sent once before binding; the receivers expect it.
constexpr u8 PREPARE_PAYLOAD[15] = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2,
                                    0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// Internal switch bits. Each packet builder moves them to its own positions, so these values are
// not the packet layout, except that FLAG_FLIP goes unshifted into byte 14 of the X5C packet.
enum { FLAG_FLIP = 0x01, FLAG_VIDEO = 0x02, FLAG_PICTURE = 0x04, FLAG_HEADLESS = 0x08 };

u8 phase;
// Sized for the longer X5C format; packet_size tells how many bytes are in use.
u8 packet[X5C_PACKET_SIZE];
u8 packet_size;
u8 chans[MAX_RF_CHANNELS];
u8 num_rf_channels;
u8 current_chan;
// Packets sent since the current channel list was set up; its parity decides when to hop.
u32 packet_counter;
u8 rx_tx_addr[5];
u8 flags;
// Bind packets still to send in SYMAX_BIND3.
u16 counter;
u8 tx_power;
u8 throttle, elevator, rudder, aileron;

// Looked up in the model at each call, whereas packet_size and the bit rate are fixed in
// symax_init. A change of the option therefore needs a new initialize() to take effect as a whole.
bool x5c() {
    return Model.proto_opts[OPT_X5C] != 0;
}

// Refreshes the sticks and switches just before a data packet is built. Channel 5 is not used, and
// flags starts from 0 so that a released switch drops out.
void read_controls() {
    aileron = nrf::sign_magnitude(nrf::channel(1));
    elevator = nrf::sign_magnitude(nrf::channel(2));
    throttle = nrf::throttle_from_sign_magnitude(nrf::sign_magnitude(nrf::channel(3)));
    rudder = nrf::sign_magnitude(nrf::channel(4));
    flags = 0;
    if (nrf::channel_on(6)) flags |= FLAG_FLIP;
    if (nrf::channel_on(7)) flags |= FLAG_PICTURE;
    if (nrf::channel_on(8)) flags |= FLAG_VIDEO;
    if (nrf::channel_on(9)) flags |= FLAG_HEADLESS;
}

// XORs everything before the last byte, which is the checksum's own place, and adds 0x55 modulo
// 256. An XOR of 0xC0, for example, gives 0x15.
u8 std_checksum() {
    u8 x = packet[0];
    for (int i = 1; i < packet_size - 1; i++)
        x ^= packet[i];
    return (u8)(x + 0x55);
}

// Trim byte of a sign-magnitude stick; `inverted` swaps the two halves (the elevator).
u8 x5c_trim(u8 b, bool inverted) {
    u8 m = b & 0x7F;
    bool negative = (b & 0x80) != 0;
    // Maps the stick to 0..63, and the 0x20 added below moves that to 0x20..0x5F. Not inverted,
    // 0x7F gives 0x20, 0x00 gives 0x3F, 0x80 gives 0x40 and 0xFF gives 0x5F.
    u8 t = (negative != inverted) ? (u8)((128 + m) >> 2) : (u8)((127 - m) >> 2);
    return (u8)(t + 0x20);
}

void build_x5c(bool bind) {
    // Bytes 9 to 13 are not assigned below, and a bind packet leaves the stick bytes out as well,
    // so all of them rely on this clearing.
    memset(packet, 0, X5C_PACKET_SIZE);
    packet[7] = 0xAE;
    packet[8] = 0xA9;
    if (bind) {
        packet[14] = 0xC0;
        packet[15] = 0x17;
        return;
    }
    read_controls();
    packet[0] = throttle;
    packet[1] = rudder;
    // The elevator goes out with its sign bit flipped. The inverted trim below amounts to the same
    // flip, so stick and trim bytes agree.
    packet[2] = elevator ^ 0x80;
    packet[3] = aileron;
    packet[4] = x5c_trim(rudder, false);
    packet[5] = x5c_trim(elevator, true);
    packet[6] = x5c_trim(aileron, false);
    // Bit 2 is set in every data packet; flip and video together give 0x15. FLAG_HEADLESS has no
    // place in this format.
    packet[14] = (u8)((flags & FLAG_FLIP) | ((flags & FLAG_VIDEO) ? 0x10 : 0) |
                      ((flags & FLAG_PICTURE) ? 0x08 : 0) | 0x04);
    // Summed last, once the bytes before it are final.
    packet[15] = nrf::sum(packet, 0, 14);
}

// The bind packet tells the receiver the address used for data, last byte first, so packet[0] is
// the fixed 0xA2. It is itself sent to STD_BIND_ADDR.
void build_std(bool bind) {
    if (bind) {
        for (int i = 0; i < 5; i++)
            packet[i] = rx_tx_addr[4 - i];
        packet[5] = packet[6] = packet[7] = 0xAA;
        packet[8] = 0;
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = elevator;
        packet[2] = rudder;
        packet[3] = aileron;
        packet[4] = (u8)(((flags & FLAG_VIDEO) ? 0x80 : 0) | ((flags & FLAG_PICTURE) ? 0x40 : 0));
        // The shift keeps the upper six bits of the stick and frees bits 6 and 7 for flags, as in
        // the next two bytes. Here both are set: an elevator of 0x84 gives 0x21 | 0xC0 = 0xE1.
        packet[5] = (u8)((elevator >> 2) | 0xC0);
        packet[6] = (u8)((rudder >> 2) | ((flags & FLAG_FLIP) ? 0x40 : 0));
        packet[7] = (u8)((aileron >> 2) | ((flags & FLAG_HEADLESS) ? 0x80 : 0));
        packet[8] = 0;
    }
    packet[9] = std_checksum();
}

void send_packet(bool bind) {
    if (x5c())
        build_x5c(bind);
    else
        build_std(bind);
    // Clears the three interrupt flags, RX_DR, TX_DS and MAX_RT, left by the previous packet.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x2E);
    // The channel has to be set before the payload is written, since symax_init left chip enable
    // high and the payload starts the transmission.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[current_chan]);
    // Drops a packet that was not sent, so that it cannot go out on the new channel ahead of this
    // one.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, packet_size);
    tfp_printf("pkt %d: chan 0x%02x, bind %d, data %02x", (int)packet_counter, chans[current_chan],
               bind ? 1 : 0, packet[0]);
    for (int i = 1; i < packet_size; i++)
        tfp_printf(" %02x", packet[i]);
    tfp_printf("\n");
    // The test sees the count before the increment, so the hop follows each odd packet. Counting
    // from 0, the five bind packets use list entries 0, 0, 1, 1 and 2.
    if (packet_counter++ % 2) current_chan = (u8)((current_chan + 1) % num_rf_channels);
    nrf::follow_power(tx_power);
}

void symax_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    // NRF24L01_SetTxRxMode above powered the chip up; 0x0C takes the power bit away while the
    // registers are set, and the 0x0E at the end restores it.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    // No automatic acknowledgement: the protocol sends without waiting for an answer.
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x08);
    if (x5c()) {
        // NRF24L01_Initialize must have run before the rate and power calls, because both start
        // from the RF_SETUP shadow it resets.
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        packet_size = X5C_PACKET_SIZE;
    } else {
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        packet_size = STD_PACKET_SIZE;
    }
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_08_OBSERVE_TX, 0x00);
    NRF24L01_WriteReg(NRF24L01_09_CD, 0x00);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, STD_PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_17_FIFO_STATUS, 0x00);
    // An X5C keeps this address for data too; a standard receiver gets its own in symax_init2.
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, x5c() ? X5C_ADDR : STD_BIND_ADDR, 5);
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    nrf::probe_bk2421_full();
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x0E);
    NRF24L01_ReadReg(NRF24L01_00_CONFIG);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E); // power up
}

// Takes the low byte of the state before each step, so byte 0 is the low byte of nrf::id_state().
// That byte also selects the data channels in set_channels.
void initialize_rx_tx_addr() {
    u32 state = nrf::id_state();
    rx_tx_addr[4] = 0xA2;
    for (u8 i = 0; i < 4; i++) {
        rx_tx_addr[i] = (u8)state;
        rand32_r(&state, i);
    }
}

void symax_init1() {
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x08);
    NRF24L01_WritePayload(PREPARE_PAYLOAD, sizeof PREPARE_PAYLOAD);
    if (x5c()) {
        memcpy(chans, X5C_BIND_CHANS, sizeof X5C_BIND_CHANS);
        num_rf_channels = sizeof X5C_BIND_CHANS;
    } else {
        // The address must exist before the first bind packet, which carries it.
        initialize_rx_tx_addr();
        memcpy(chans, STD_BIND_CHANS, sizeof STD_BIND_CHANS);
        num_rf_channels = sizeof STD_BIND_CHANS;
    }
    current_chan = 0;
    packet_counter = 0;
}

// The data hop list of a standard receiver. Addresses ending in 0x1E or 0x1F only move the
// first two channels; the other two stay where binding left them.
void set_channels(u8 a) {
    static const u8 start_low[] = {10, 26, 42, 58};
    static const u8 start_mid[] = {42, 10, 66, 34};
    static const u8 start_high[] = {26, 58, 18, 50};
    num_rf_channels = 4;
    // The low five bits of the address byte choose one of four layouts.
    u8 n = a & 0x1F;
    if (n < 0x10) {
        if (n == 6) n = 7;
        // An address byte of 0x25 has n = 5 and gives channels 15, 31, 47 and 63; n = 6 shares the
        // list of 7.
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_low[i] + n);
    } else if (n < 0x18) {
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_mid[i] + (a & 7));
        // For 0x16 the loop gives 48, 16, 72 and 40, and this step turns the first two into 49 and
        // 17.
        if (n == 0x16) {
            chans[0]++;
            chans[1]++;
        }
    } else if (n < 0x1E) {
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(start_high[i] + (a & 7));
    } else {
        chans[0] = 0x21;
        chans[1] = 0x41;
    }
}

void symax_init2() {
    if (x5c()) {
        memcpy(chans, X5C_DATA_CHANS, sizeof X5C_DATA_CHANS);
        num_rf_channels = sizeof X5C_DATA_CHANS;
    } else {
        set_channels(rx_tx_addr[0]);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    }
    // Restarts the hop sequence, so the first two data packets share the first channel of the new
    // list.
    current_chan = 0;
    packet_counter = 0;
}

// Runs one step per timer call and returns the delay until the next. The setup step returns 1, so
// the first bind packet follows almost at once instead of a full period later.
u16 symax_callback() {
    switch (phase) {
    case SYMAX_INIT1:
        symax_init1();
        phase = SYMAX_BIND2;
        return 1;
    case SYMAX_BIND2:
        counter = BIND_COUNT;
        send_packet(true);
        phase = SYMAX_BIND3;
        break;
    case SYMAX_BIND3:
        // The call that finds no bind packets left sends nothing; it switches address and
        // channels, and the first data packet follows one period later.
        if (counter == 0) {
            symax_init2();
            phase = SYMAX_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            counter--;
        }
        break;
    case SYMAX_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    // The callback must not run while the chip and the state it uses are being set up, so the
    // timer stops first and starts last.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_counter = 0;
    flags = 0;
    symax_init();
    phase = SYMAX_INIT1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY, symax_callback);
}
} // namespace

intptr_t SYMAX_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
