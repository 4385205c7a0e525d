// Frsky-V8, the one-way FrSky link on the CC2500: 15-byte packets of four channels, hopping by
// a seed that every packet carries, each packet closed by a CRC whose start depends on the ID,
// and 200 bind packets on request.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"
#include "protocol/frsky_common.h"

namespace {
constexpr int PKT_LEN = 15;
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 BIND_PERIOD = 53460;
constexpr u16 DATA_PERIOD = 9006;
constexpr u8 BIND_CRC_START = 0x93;
constexpr u8 ID_CRC_START = 0x6B;
constexpr u16 SEED_MULT = 0xAA;
constexpr u16 SEED_MOD = 0x7673;
constexpr s32 FULL_SCALE = 10000;

// Values 0 to 199 double as the count of bind packets sent, and the five values after 200 are the
// steps of the data cycle. The callback compares and increments them, so their order matters.
enum {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = 200,
    FRSKY_DATA1,
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4,
    FRSKY_DATA5,
};

u8 packet[PKT_LEN];
u8 state;
u16 fixed_id;
u8 crc;   // the CRC start of data packets
u16 seed; // the hop seed, carried by every data packet
u8 fine, coarse;

// Mirrors the bits, so 0x6B becomes 0xD6: id_crc() shifts right and needs its start value in that
// order.
constexpr u8 reflect(u8 b) {
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i)) r |= (u8)(0x80 >> i);
    return r;
}

// CRC-8 over the ID, shifting right (polynomial 0x83 in that direction).
u8 id_crc(u16 id) {
    u8 c = reflect(ID_CRC_START);
    const u8 bytes[2] = {(u8)(id >> 8), (u8)(id & 0xFF)};
    for (u8 b : bytes) {
        c ^= b;
        for (int i = 0; i < 8; i++)
            c = (c & 1) ? (u8)((c >> 1) ^ 0x83) : (u8)(c >> 1);
    }
    return c;
}

// CRC-8 of the packet, polynomial 0x07, most significant bit first.
u8 packet_crc(u8 start) {
    u8 c = start;
    for (int i = 0; i < PKT_LEN - 1; i++) {
        c ^= packet[i];
        for (int j = 0; j < 8; j++)
            c = (c & 0x80) ? (u8)((c << 1) ^ 0x07) : (u8)(c << 1);
    }
    return c;
}

// The table takes in fine and coarse, so both must be set before the call. MCSM0 makes the chip
// calibrate its synthesizer on leaving idle, and MCSM1 returns it to idle after a packet, so the
// hops need no calibration step of their own.
void frsky_init() {
    const u8 regs[][2] = {
        {CC2500_17_MCSM1, 0x0C},
        {CC2500_18_MCSM0, 0x18},
        {CC2500_06_PKTLEN, 0xFF},
        {CC2500_07_PKTCTRL1, 0x04},
        {CC2500_08_PKTCTRL0, 0x05},
        {CC2500_3E_PATABLE, 0xFE},
        {CC2500_0B_FSCTRL1, 0x08},
        {CC2500_0C_FSCTRL0, fine},
        {CC2500_0D_FREQ2, 0x5C},
        {CC2500_0E_FREQ1, 0x58},
        {CC2500_0F_FREQ0, (u8)(coarse + 0x9D)},
        {CC2500_10_MDMCFG4, 0xAA},
        {CC2500_11_MDMCFG3, 0x10},
        {CC2500_12_MDMCFG2, 0x93},
        {CC2500_13_MDMCFG1, 0x23},
        {CC2500_14_MDMCFG0, 0x7A},
        {CC2500_15_DEVIATN, 0x41},
        {CC2500_19_FOCCFG, 0x16},
        {CC2500_1A_BSCFG, 0x6C},
        {CC2500_1B_AGCCTRL2, 0x43},
        {CC2500_1C_AGCCTRL1, 0x40},
        {CC2500_1D_AGCCTRL0, 0x91},
        {CC2500_21_FREND1, 0x56},
        {CC2500_22_FREND0, 0x10},
        {CC2500_23_FSCAL3, 0xA9},
        {CC2500_24_FSCAL2, 0x0A},
        {CC2500_25_FSCAL1, 0x00},
        {CC2500_26_FSCAL0, 0x11},
        {CC2500_29_FSTEST, 0x59},
        {CC2500_2C_TEST2, 0x88},
        {CC2500_2D_TEST1, 0x31},
        {CC2500_2E_TEST0, 0x0B},
        {CC2500_03_FIFOTHR, 0x07},
        {CC2500_09_ADDR, 0x00},
    };
    for (const auto &rv : regs)
        CC2500_WriteReg(rv[0], rv[1]);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
}

// Spreads the 50-entry hop table over ten packets, so 200 packets send it twenty times. Byte 5 is
// the index of the first entry: k = 3 gives 15 and the channels 81, 86, 91, 96 and 101, by the
// same 5 * index + 6 that the callback uses.
void build_bind_packet() {
    u8 k = state % 10;
    packet[0] = 0x0E;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = fixed_id & 0xFF;
    packet[4] = fixed_id >> 8;
    packet[5] = (u8)(k * 5);
    for (int i = 0; i < 5; i++)
        packet[6 + i] = (u8)(k * 25 + 6 + 5 * i);
    packet[11] = packet[12] = packet[13] = 0;
    packet[14] = packet_crc(BIND_CRC_START);
}

void build_data_packet() {
    // The steps alternate between the two groups of four channels; the fifth repeats the first
    // group under selector 0x00.
    u8 selector = state == FRSKY_DATA2 || state == FRSKY_DATA4 ? 0xF0 : state == FRSKY_DATA5 ? 0x00 : 0x0F;
    // The length byte of the CC2500's variable-length mode: 14 bytes follow, so it has to change
    // with PKT_LEN.
    packet[0] = 0x0E;
    packet[1] = fixed_id & 0xFF;
    packet[2] = fixed_id >> 8;
    packet[3] = seed & 0xFF;
    packet[4] = seed >> 8;
    packet[5] = selector;
    int first = selector == 0xF0 ? 4 : 0;
    for (int i = 0; i < 4; i++) {
        int ch = first + i;
        s32 v = 2248;
        if (ch < Model.num_channels) {
            s32 c = Channels[ch];
            // Keeps the result within 712 to 3784, around the centre 2248 that channels the model
            // lacks also get.
            c = c > FULL_SCALE ? FULL_SCALE : c < -FULL_SCALE ? -FULL_SCALE : c;
            v = c * 1536 / FULL_SCALE + 2248;
        }
        packet[6 + 2 * i] = v & 0xFF;
        packet[7 + 2 * i] = (v >> 8) & 0xFF;
    }
    packet[14] = packet_crc(crc);
}

// Lets the tuning options take effect while sending, with a register write just on a change. The
// sum wraps in a byte: a coarse option of -1 is held as 0xFF and gives 0x9C.
void apply_tuning() {
    u8 f = (u8)Model.proto_opts[0], c = (u8)Model.proto_opts[1];
    if (f != fine) {
        fine = f;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, fine);
    }
    if (c != coarse) {
        coarse = c;
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(coarse + 0x9D));
    }
}

u16 frsky1way_cb() {
    if (state < FRSKY_BIND_DONE) {
        CC2500_WriteReg(CC2500_0A_CHANNR, 0x00);
        build_bind_packet();
        CC2500_WriteData(packet, PKT_LEN);
        state++;
        return BIND_PERIOD;
    }
    // Control runs on from here, so the first data packet leaves in this same call.
    if (state == FRSKY_BIND_DONE) {
        PROTOCOL_SetBindState(0);
        state = FRSKY_DATA1;
    }
    // Stepped before the channel and the packet are made from it, so the packet carries the seed
    // of its own channel. The first step takes 1 to 170, which gives channel 170 % 50 * 5 + 6 =
    // 106. The product needs 32 bits.
    seed = (u16)((u32)seed * SEED_MULT % SEED_MOD);
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(((seed & 0xFF) % 50) * 5 + 6));
    apply_tuning();
    build_data_packet();
    CC2500_WriteData(packet, PKT_LEN);
    if (state == FRSKY_DATA5) {
        CC2500_SetPower(Model.tx_power);
        state = FRSKY_DATA1;
    } else {
        state++;
    }
    return DATA_PERIOD;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    fixed_id = get_tx_id() & 0x7FFF;
    crc = id_crc(fixed_id);
    tfp_printf("%04x - %02x\n", fixed_id, crc);
    fine = (u8)Model.proto_opts[0];
    coarse = (u8)Model.proto_opts[1];
    CC2500_Reset();
    frsky_init();
    // Must not be 0: the multiplication would keep it there and the link would stay on one
    // channel.
    seed = 1;
    if (bind) {
        // The callback ends this state after 200 packets, about 10.7 s later.
        PROTOCOL_SetBindState(BIND_FOREVER);
        state = FRSKY_BIND;
    } else {
        state = FRSKY_DATA1;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky1way_cb);
}
} // namespace

intptr_t FRSKY1WAY_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(false);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
