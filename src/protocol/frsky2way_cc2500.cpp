// FrSky two-way on the CC2500: 18-byte packets of eight 12-bit channels on a 47-channel hop
// table, three packets and then a receive window in which the receiver answers with its
// analogue inputs, the link quality and a byte stream from a sensor hub.
//
// The callback runs in the tick; the entry function on the main thread after the framework has
// stopped the callback.
#include "protocol/interface.h"

#include "protocol/frsky_common.h"

#include "mixer.h"
#include "telemetry.h"

#include <cstring>

namespace {
constexpr int PKT_LEN = 18;
constexpr int PACKET_SIZE = 40;
constexpr int MAX_RX = PACKET_SIZE - 1; // a longer count is not a frame of ours
constexpr int NUM_HOPS = 47;
constexpr int LAST_HOP_INDEX = 47; // bind packets reach index 49; beyond 47 is channel 0
constexpr u8 COUNTER_WRAP = 188;   // four rounds of the hop table
constexpr u8 FIRST_SEQUENCE = 8;
constexpr u8 BIND_ADDR = 0x03;
constexpr u8 FREQ0_BASE = 0x27;
constexpr u8 FSCAL3_TUNED = 0x89;

// Callback states: ten bind packets, then the data cycle.
enum : u32 {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = 10,
    FRSKY_DATA1, // receive what came in, then send
    FRSKY_DATA2,
    FRSKY_DATA3,
    FRSKY_DATA4, // tune the receiver
    FRSKY_DATA5, // listen
};

constexpr u16 FIRST_DELAY = 100;
constexpr u16 BIND_DELAY = 90;
constexpr u16 DATA_DELAY = 90;
constexpr u16 LAST_DATA_DELAY = 75;
constexpr u16 RX_TUNE_DELAY = 13;
constexpr u16 RX_DELAY = 92;

enum { OPT_TELEMETRY, OPT_FREQ_FINE, OPT_FREQ_COURSE, OPT_AD2GAIN };
enum { TELEM_OPT_ON = 0, TELEM_OPT_OFF = 1 };

// clang-format off
const char *const frsky_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("On"), _tr_noop("Off"), nullptr,
    _tr_noop("Freq-Fine"), "-127", "127", nullptr,
    _tr_noop("Freq-Course"), "-127", "127", nullptr,
    _tr_noop("AD2GAIN"), "1", "255", nullptr,
    nullptr,
};
// clang-format on

// The hub stream: 0x5E frames each record (ID, low byte, high byte), 0x5D escapes a byte.
enum : u8 {
    TS_IDLE = 0,
    TS_DATA_ID,
    TS_DATA_LOW,
    TS_DATA_HIGH,
    TS_DATA_END,
};
constexpr u8 TS_XOR = 0x80;
constexpr u8 HUB_START = 0x5E;
constexpr u8 HUB_STUFF = 0x5D;
constexpr u8 HUB_STUFF_MASK = 0x60;
constexpr u8 HUB_MAX_ID = 0x40;

u8 packet[PACKET_SIZE];
u32 state;
u8 counter;
u8 sequence; // of the receiver's user data
s8 course;
s8 fine;
u32 fixed_id;
u8 ts_state;
u8 ts_id, ts_low, ts_high;
u8 test_index;

constexpr u8 hop(int i) {
    if (i > LAST_HOP_INDEX) return 0;
    return (u8)((i * 30) % 235 + (i == 3 || i == 23 || i == 47 ? 1 : 0));
}

struct RegVal {
    u8 reg, val;
};
// Chip set-up in the order written; the trims and the gain control are filled in.
constexpr RegVal setup_regs[] = {
    {CC2500_17_MCSM1, 0x0C},    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0x19},
    {CC2500_07_PKTCTRL1, 0x04}, {CC2500_08_PKTCTRL0, 0x05}, {CC2500_3E_PATABLE, 0xFF},
    {CC2500_0B_FSCTRL1, 0x08},  {CC2500_0C_FSCTRL0, 0},     {CC2500_0D_FREQ2, 0x5C},
    {CC2500_0E_FREQ1, 0x76},    {CC2500_0F_FREQ0, 0},       {CC2500_10_MDMCFG4, 0xAA},
    {CC2500_11_MDMCFG3, 0x39},  {CC2500_12_MDMCFG2, 0x11},  {CC2500_13_MDMCFG1, 0x23},
    {CC2500_14_MDMCFG0, 0x7A},  {CC2500_15_DEVIATN, 0x42},  {CC2500_19_FOCCFG, 0x16},
    {CC2500_1A_BSCFG, 0x6C},    {CC2500_1B_AGCCTRL2, 0},    {CC2500_1C_AGCCTRL1, 0x40},
    {CC2500_1D_AGCCTRL0, 0x91}, {CC2500_21_FREND1, 0x56},   {CC2500_22_FREND0, 0x10},
    {CC2500_23_FSCAL3, 0xA9},   {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},
    {CC2500_26_FSCAL0, 0x11},   {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},
    {CC2500_2D_TEST1, 0x31},    {CC2500_2E_TEST0, 0x0B},    {CC2500_03_FIFOTHR, 0x07},
    {CC2500_09_ADDR, 0x00},
};

void frsky2way_init(bool bind) {
    CC2500_Reset();
    for (const RegVal &rv : setup_regs) {
        u8 v = rv.val;
        if (rv.reg == CC2500_0C_FSCTRL0)
            v = (u8)fine;
        else if (rv.reg == CC2500_0F_FREQ0)
            v = (u8)(course + FREQ0_BASE);
        else if (rv.reg == CC2500_1B_AGCCTRL2)
            v = bind ? 0x43 : 0x03;
        CC2500_WriteReg(rv.reg, v);
    }
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_09_ADDR, bind ? BIND_ADDR : (u8)(fixed_id & 0xFF));
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x04);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, 0);
    CC2500_WriteReg(CC2500_23_FSCAL3, FSCAL3_TUNED);
    CC2500_Strobe(CC2500_SFRX);
}

// The trims are options that may change while the protocol runs.
void apply_trims() {
    s8 want_fine = (s8)Model.proto_opts[OPT_FREQ_FINE];
    s8 want_course = (s8)Model.proto_opts[OPT_FREQ_COURSE];
    if (fine != want_fine) {
        fine = want_fine;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    }
    if (course != want_course) {
        course = want_course;
        CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(course + FREQ0_BASE));
    }
}

// Five hop channels a packet: ten packets teach the receiver hop indices 0..49.
void build_bind_packet() {
    int k = (int)(state % 10) * 5;
    packet[0] = PKT_LEN - 1;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = fixed_id & 0xFF;
    packet[4] = (fixed_id >> 8) & 0xFF;
    packet[5] = (u8)k;
    for (int i = 0; i < 5; i++)
        packet[6 + i] = hop(k + i);
    memset(&packet[11], 0, 6);
    packet[17] = 0x01;
}

// 1650..2850 for -100..+100 %.
u16 channel_value(int i) {
    if (i >= Model.num_channels) return 2250;
    return (u16)((int64_t)Channels[i] * 600 / 10000 + 2250);
}

void build_data_packet() {
    packet[0] = PKT_LEN - 1;
    packet[1] = fixed_id & 0xFF;
    packet[2] = (fixed_id >> 8) & 0xFF;
    packet[3] = counter;
    packet[4] = sequence;
    packet[5] = 0x01;
    u16 c[8];
    for (int i = 0; i < 8; i++)
        c[i] = channel_value(i);
    // Low bytes of four channels, then their high nibbles two to a byte.
    for (int g = 0; g < 2; g++) {
        u8 *p = &packet[6 + 6 * g];
        const u16 *v = &c[4 * g];
        for (int i = 0; i < 4; i++)
            p[i] = v[i] & 0xFF;
        p[4] = ((v[0] >> 8) & 0x0F) | (((v[1] >> 8) & 0x0F) << 4);
        p[5] = ((v[2] >> 8) & 0x0F) | (((v[3] >> 8) & 0x0F) << 4);
    }
}

void hub_byte(u8 b) {
    if (ts_state == TS_DATA_END) {
        if (b == HUB_START) {
            processHubPacket(ts_id, (u16)(ts_low | ts_high << 8));
            ts_state = TS_DATA_ID;
        } else {
            ts_state = TS_IDLE;
        }
        return;
    }
    if (b == HUB_START) {
        ts_state = TS_DATA_ID;
        return;
    }
    if (ts_state == TS_IDLE) return;
    if (ts_state & TS_XOR) {
        b ^= HUB_STUFF_MASK;
        ts_state &= ~TS_XOR;
    } else if (b == HUB_STUFF) {
        ts_state |= TS_XOR;
        return;
    }
    switch (ts_state) {
    case TS_DATA_ID:
        if (b < HUB_MAX_ID) {
            ts_id = b;
            ts_state = TS_DATA_LOW;
        } else {
            ts_state = TS_IDLE;
        }
        break;
    case TS_DATA_LOW:
        ts_low = b;
        ts_state = TS_DATA_HIGH;
        break;
    case TS_DATA_HIGH:
        ts_high = b;
        ts_state = TS_DATA_END;
        break;
    default:
        ts_state = TS_IDLE;
        break;
    }
}

void store(int idx, s32 value) {
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

// Length, ID, the two analogue inputs, the receiver's signal strength, the user data (count,
// sequence, bytes), then our signal strength and link quality with the CRC-OK bit.
void frsky_parse_telem(const u8 *p, int len) {
    if (len < 1 || p[0] + 3 != len || p[0] <= 4) return;
    if (!(p[len - 1] & 0x80)) return;
    if (p[1] != (fixed_id & 0xFF) || p[2] != ((fixed_id >> 8) & 0xFF)) return;
    u8 ad2gain = (u8)Model.proto_opts[OPT_AD2GAIN];
    store(TELEM_FRSKY_VOLT1, p[3] * 52 / 10);
    store(TELEM_FRSKY_VOLT2, p[4] * ad2gain * 132 / 1000);
    store(TELEM_FRSKY_RSSI, p[5]);
    store(TELEM_FRSKY_LQI, p[len - 1] & 0x7F);
    store(TELEM_FRSKY_LRSSI, (s8)p[len - 2] / 2 - 70);
    if (p[0] <= 6) return;
    int n = p[6];
    if (n < 1 || n > p[0] - 7) return;
    sequence = (sequence + 1) & 0x1F;
    if (p[7] != sequence) {
        // Frames were lost: a record cut by the gap is dropped.
        ts_state = TS_IDLE;
        sequence = p[7];
    }
    for (int i = 0; i < n; i++)
        hub_byte(p[8 + i]);
}

// Once a receiver has been heard (a simulated one) the test telemetry keeps quiet, or it would
// overwrite what the receiver sent and hide its silence.
bool receiver_heard;

void receive_telemetry() {
    u8 len = CC2500_ReadReg(CC2500_3B_RXBYTES);
    if (len >= 1 && len <= MAX_RX) {
        CC2500_ReadData(packet, len);
        frsky_parse_telem(packet, len);
        receiver_heard = true;
    }
    if (receiver_heard) return;
    // No receiver answers on the desktop: a frame of the test telemetry stands in.
    if (test_index > FRSKY_TEST_FRAMES || frsky_test_telemetry[test_index][0] == 0) test_index = 0;
    u8 *f = frsky_test_telemetry[test_index++];
    memcpy(packet, f, FRSKY_TEST_FRAME_LEN);
    frsky_parse_telem(packet, FRSKY_TEST_FRAME_LEN);
    f[1] = fixed_id & 0xFF;
    f[2] = (fixed_id >> 8) & 0xFF;
}

u16 frsky2way_cb() {
    if (state < FRSKY_BIND_DONE) {
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, 0);
        CC2500_WriteData(packet, PKT_LEN);
        state++;
        return BIND_DELAY;
    }
    if (state == FRSKY_BIND_DONE) {
        state = FRSKY_DATA2;
        PROTOCOL_SetBindState(0);
        frsky2way_init(false);
        counter = 0;
    } else if (state == FRSKY_DATA5) {
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA1;
        return RX_DELAY;
    }
    counter = (counter + 1) % COUNTER_WRAP;
    if (state == FRSKY_DATA4) {
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_0A_CHANNR, hop(counter % NUM_HOPS));
        CC2500_WriteReg(CC2500_23_FSCAL3, FSCAL3_TUNED);
        state = FRSKY_DATA5;
        return RX_TUNE_DELAY;
    }
    if (state == FRSKY_DATA1) {
        receive_telemetry();
        CC2500_SetTxRxMode(TX_EN);
        CC2500_SetPower(Model.tx_power);
    }
    CC2500_Strobe(CC2500_SIDLE);
    apply_trims();
    CC2500_WriteReg(CC2500_0A_CHANNR, hop(counter % NUM_HOPS));
    CC2500_WriteReg(CC2500_23_FSCAL3, FSCAL3_TUNED);
    CC2500_Strobe(CC2500_SFRX);
    build_data_packet();
    CC2500_WriteData(packet, PKT_LEN);
    state++;
    return state == FRSKY_DATA4 ? LAST_DATA_DELAY : DATA_DELAY;
}

void frsky2way_start(bool bind) {
    CLOCK_StopTimer();
    course = (s8)Model.proto_opts[OPT_FREQ_COURSE];
    fine = (s8)Model.proto_opts[OPT_FREQ_FINE];
    fixed_id = get_tx_id();
    ts_state = TS_IDLE;
    sequence = FIRST_SEQUENCE;
    test_index = 0;
    receiver_heard = false;
    FRSKY_ResetHub();
    frsky2way_init(bind);
    if (bind) {
        PROTOCOL_SetBindState(BIND_FOREVER);
        state = FRSKY_BIND;
    } else {
        state = FRSKY_BIND_DONE;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky2way_cb);
}
} // namespace

// Length, ID (a stranger's until first used), A1, A2, RSSI, user-data count (10 or none),
// sequence, ten bytes of a hub stream that runs on from frame to frame, our signal strength,
// link quality with the CRC-OK bit. The sensors: fuel, temperatures, RPM, three cells, the
// barometric altitude, a GPS fix with time, current, vario, voltages.
// clang-format off
u8 frsky_test_telemetry[FRSKY_TEST_FRAMES + 1][FRSKY_TEST_FRAME_LEN] = {
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x00, 0x10, 0x46, 0x00, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x46, 0x00, 0x4B, 0x0A, 0x01, 0x00, 0x5E, 0x05, 0x1F, 0x00, 0x5E, 0x03, 0xDC, 0x05, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x02, 0x06, 0x08, 0x02, 0x5E, 0x06, 0x17, 0xF8, 0x5E, 0x06, 0x27, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x03, 0xA8, 0x5E, 0x10, 0x0C, 0x00, 0x5E, 0x21, 0x28, 0x00, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x46, 0x00, 0x4B, 0x0A, 0x04, 0x01, 0x21, 0x02, 0x5E, 0x09, 0x14, 0x00, 0x5E, 0x13, 0xC7, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x05, 0x12, 0x5E, 0x1B, 0x7C, 0x01, 0x5E, 0x23, 0x4E, 0x00, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x06, 0x12, 0x6B, 0x04, 0x5E, 0x1A, 0xFA, 0x00, 0x5E, 0x22, 0x45, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x07, 0x00, 0x5E, 0x11, 0x0A, 0x00, 0x5E, 0x19, 0x32, 0x00, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x46, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x08, 0x15, 0x0F, 0x06, 0x5E, 0x16, 0x18, 0x00, 0x5E, 0x17, 0x0D, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x09, 0x2D, 0x5E, 0x18, 0x1E, 0x00, 0x5E, 0x28, 0x7B, 0x00, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x0A, 0x30, 0x96, 0x00, 0x5E, 0x39, 0x6F, 0x00, 0x5E, 0x3A, 0x0C, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x46, 0x00, 0x4B, 0x0A, 0x0B, 0x00, 0x5E, 0x3B, 0x03, 0x00, 0x5E, 0x10, 0x0D, 0x00, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x0C, 0x21, 0x0F, 0x00, 0x5E, 0x28, 0x7D, 0x00, 0x5E, 0x5E, 0x5E, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xAD},
    {0},
};
// clang-format on

intptr_t FRSKY2WAY_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        frsky2way_start(false);
        return 0;
    case PROTOCMD_BIND:
        frsky2way_start(true);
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
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(frsky_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[OPT_TELEMETRY] == TELEM_OPT_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
