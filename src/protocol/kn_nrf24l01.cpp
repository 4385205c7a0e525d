// KN on the nRF24L01 ("WLToys" and "Feilun" receivers): 16-byte packets of four 10-bit sticks
// and trims, several packets per RF channel over four channels derived from the address, which
// comes from the board's serial number. Binds at 1 Mbit/s on BIND, or on INIT with "Re-bind".
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
// Address and RF channels are worked out once at start, before anything is sent, since both the
// bind packet and the data phase use them. A bind sends its packets on a fixed address and
// channel, then data_mode() switches to the model's address and bit rate; without a bind that
// switch happens at once. In the data phase the callback stays on one channel for several packets
// and then moves to the next. The format option is read at each use, so it affects addressing,
// bind contents and timing alike.
enum : u32 { KN_BIND = 0, KN_DATA };
enum { OPT_REBIND, OPT_1MBPS, OPT_FORMAT, OPT_DYNTRIM };
enum { FORMAT_WLTOYS, FORMAT_FEILUN };

constexpr int PACKET_SIZE = 16;
constexpr int NUM_RF_CHANNELS = 4;
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 BIND_PERIOD = 1000;
constexpr u16 BIND_COUNT = 5;
constexpr u32 BIND_TIME_MS = 5;
constexpr u16 WLTOYS_PERIOD = 2000, FEILUN_PERIOD = 1200;
constexpr u8 WLTOYS_PER_CHANNEL = 5, FEILUN_PER_CHANNEL = 8;
constexpr u8 BIND_CHANNEL = 0x53;
constexpr u8 BIND_ADDR[5] = {'K', 'N', 'D', 'Z', 'K'};
constexpr u32 ADDR_STEP = 0xAD019660;
// The channel search accepts most draws; a list still short after this many is completed with
// the lowest channels that keep the spacing.
constexpr int MAX_DRAWS = 1000;

// clang-format off
const char *const kn_opts[] = {
    _tr_noop("Re-bind"), _tr_noop("No"), _tr_noop("Yes"), nullptr,
    "1Mbps", _tr_noop("No"), _tr_noop("Yes"), nullptr,
    _tr_noop("Format"), "WLToys", "Feilun", nullptr,
    "DynTrim", _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {11, 11, 0, kn_opts};

u32 phase;
u8 packet[PACKET_SIZE];
u8 tx_addr[5];
u8 hopping_frequency[NUM_RF_CHANNELS];
u8 hop_index;
u8 packet_on_channel;
u16 counter;
u8 tx_power;

bool feilun() {
    return Model.proto_opts[OPT_FORMAT] == FORMAT_FEILUN;
}

// The arithmetic wraps modulo 2^32, as u32 does.
u32 step(u32 x) {
    return x * nrf::ID_MULT + ADDR_STEP;
}

// Rejects a channel equal to or next to one of the first n: with 20 in the list, 19 to 21 are
// refused and 22 passes. An empty list accepts anything.
bool spaced(int n, u8 ch) {
    for (int i = 0; i < n; i++)
        if (hopping_frequency[i] + 1 >= ch && hopping_frequency[i] <= ch + 1) return false;
    return true;
}

void calc_address_and_channels() {
    u8 serial[4];
    MCU_SerialNumber(serial, 4);
    u32 x = (u32)serial[0] | (u32)serial[1] << 8 | (u32)serial[2] << 16 | (u32)serial[3] << 24;
    // Zero means no fixed ID; multiplying by it would wipe out the serial number.
    if (Model.fixed_id) x *= Model.fixed_id;
    for (int i = 0; i < 8; i++)
        x = step(x);
    if (feilun()) {
        tx_addr[0] = (u8)x;
        tx_addr[1] = (u8)(x % 40 + 1);
        x = step(x);
        u8 inc = (u8)(x % 40 + 1);
        tx_addr[2] = tx_addr[0] + tx_addr[1] < 256 ? inc : 0;
        // Byte 3 grows until the four bytes sum past 256; it stops short of wrapping, which
        // small first bytes would otherwise make it do for ever.
        tx_addr[3] = 0;
        // Bytes 100 and 21 with an increment of 29 sum to 150 with byte 2, so byte 3 grows to 116.
        // The total of 266 wraps to 10, giving channels 10 and 42, each listed twice.
        while (tx_addr[0] + tx_addr[1] + tx_addr[2] + tx_addr[3] <= 256 && tx_addr[3] + inc <= 255)
            tx_addr[3] = (u8)(tx_addr[3] + inc);
        u8 c = (u8)(tx_addr[0] + tx_addr[1] + tx_addr[2] + tx_addr[3]);
        hopping_frequency[0] = hopping_frequency[2] = c;
        hopping_frequency[1] = hopping_frequency[3] = (u8)(c + 32);
    } else {
        for (int i = 0; i < 4; i++)
            tx_addr[i] = (u8)(x >> (8 * i));
        u32 r = x;
        int n = 0;
        for (int draws = 0; n < NUM_RF_CHANNELS && draws < MAX_DRAWS; draws++) {
            r = r * 0x0019660D + 0x3C6EF35F;
            // Gives 1..73. The low eight bits are dropped because the low bits of such a generator
            // repeat after few steps.
            u8 ch = (u8)(((r >> 8) % 73) + 1);
            if (spaced(n, ch)) hopping_frequency[n++] = ch;
        }
        // Ends early: three listed channels rule out at most nine numbers, so a free one turns up
        // by channel 10.
        for (u8 ch = 1; n < NUM_RF_CHANNELS; ch++)
            if (spaced(n, ch)) hopping_frequency[n++] = ch;
    }
    tx_addr[4] = 0x4B;
}

void kn_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, 32);
    // Has to come before the next two writes, since the nRF24L01 ignores these registers until
    // they are activated.
    NRF24L01_Activate(0x73); // the feature registers
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x04);
    nrf::probe_bk2421_reg14();
    NRF24L01_SetTxRxMode(TX_EN);
    // Sets the power-up bit, which the first write of this register left clear. The bit rate is
    // not set here; initialize() does it for either phase.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

void send(u8 channel) {
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // A payload left in the FIFO would otherwise go out ahead of this one.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void send_bind_packet() {
    packet[0] = 'K';
    packet[1] = 'N';
    packet[2] = 'D';
    packet[3] = 'Z';
    for (int i = 0; i < 4; i++) {
        packet[4 + i] = tx_addr[i];
        // Feilun gets zeros: its channels follow from the sum of the four address bytes sent
        // beside them.
        packet[8 + i] = feilun() ? 0 : hopping_frequency[i];
    }
    packet[12] = packet[13] = packet[14] = 0;
    // Announces the bit rate of the data phase; the bind itself runs at 1 Mbit/s either way.
    packet[15] = Model.proto_opts[OPT_1MBPS] ? 1 : 0;
    send(BIND_CHANNEL);
}

u8 trim(int ch) {
    // Centre is 100 and 1010 gives 110. Division truncates towards zero, so values within 100 of
    // centre count as centre.
    return (u8)(nrf::channel(ch) / 101 + 100);
}

void read_controls() {
    for (int i = 0; i < 4; i++) {
        // Full deflection gives 1 and 1023, centre 512. The high byte goes first.
        u16 v = (u16)(nrf::channel(i + 1) * 511 / nrf::FULL + 512);
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)v;
    }
    packet[8] = trim(9);
    // With DynTrim on, these trims come from channels 2 to 4, which also drive the sticks; with it
    // off, channels 10 and 11 are used and the last trim stays centred.
    if (Model.proto_opts[OPT_DYNTRIM]) {
        packet[9] = trim(2);
        packet[10] = trim(3);
        packet[11] = trim(4);
    } else {
        packet[9] = trim(10);
        packet[10] = trim(11);
        packet[11] = 100;
    }
    packet[12] = (u8)((nrf::channel_on(5) ? 0x01 : 0) | (nrf::channel_on(6) ? 0x02 : 0) |
                      (nrf::channel_on(7) ? 0x04 : 0) | (nrf::channel_on(8) ? 0x40 : 0));
    packet[14] = packet[15] = 0;
}

void data_mode() {
    NRF24L01_SetBitrate(Model.proto_opts[OPT_1MBPS] ? NRF24L01_BR_1M : NRF24L01_BR_250K);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 5);
    hop_index = 0;
    packet_on_channel = 0;
}

u16 kn_callback() {
    if (phase == KN_BIND) {
        send_bind_packet();
        // Together with the packet sent by initialize(), six bind packets go out before the switch
        // to data.
        if (--counter == 0) {
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            data_mode();
            phase = KN_DATA;
        }
        return BIND_PERIOD;
    }
    // Controls are sampled once per channel visit, so the packets of a visit differ only in byte
    // 13. A visit lasts 5 * 2 ms = 10 ms for WLToys and 8 * 1.2 ms = 9.6 ms for Feilun.
    if (packet_on_channel == 0) read_controls();
    // Tells the packets of a visit apart: hop index 2 with packet 3 gives 8 | 96 = 0x68. The
    // largest value, 12 | 128, still fits the byte.
    packet[13] = feilun() ? 0 : (u8)((hop_index << 2) | (packet_on_channel << 5));
    send(hopping_frequency[hop_index]);
    if (++packet_on_channel >= (feilun() ? FEILUN_PER_CHANNEL : WLTOYS_PER_CHANNEL)) {
        packet_on_channel = 0;
        hop_index = (u8)((hop_index + 1) % NUM_RF_CHANNELS);
    }
    return feilun() ? FEILUN_PERIOD : WLTOYS_PERIOD;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    calc_address_and_channels();
    kn_init();
    if (bind) {
        PROTOCOL_SetBindState(BIND_TIME_MS);
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
        // Goes out at once, 10 ms before the first callback. It needs the address and channels
        // computed above and the bind address just set.
        send_bind_packet();
        counter = BIND_COUNT;
        phase = KN_BIND;
    } else {
        data_mode();
        phase = KN_DATA;
    }
    CLOCK_StartTimer(FIRST_DELAY, kn_callback);
}
} // namespace

intptr_t KN_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        // The option turns a normal start into a bind; the BIND command binds whatever its
        // setting.
        initialize(Model.proto_opts[OPT_REBIND] != 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
