// FrSky X on the CC2500: CRC-protected 30-byte frames of eight 12-bit channel slots, the lower
// and the upper eight channels in turn, with fail-safe values sent now and then in place of a
// channel; hopping over 47 pre-calibrated channels in steps chosen from the ID; telemetry with
// a sensor-port packet stream, echoed on the serial port.
//
// The callback runs in the tick; the entry function on the main thread after the framework has
// stopped the callback.
#include "protocol/interface.h"

#include "protocol/frsky_common.h"

#include "mixer.h"
#include "telemetry.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {
constexpr int PKT_LEN = 30;
constexpr int NUM_HOPS = 47;
constexpr int BIND_INDEX = 47; // the calibration entry of channel 0, where binding happens
constexpr int BIND_PACKETS = 50;
constexpr int SLOTS = 8;
constexpr u8 BIND_ADDR = 0x03;
constexpr u32 UART_RATE = 57600;
constexpr u16 CAL_WAIT_US = 900;
// Every ID's generator gives a non-zero step within 7 draws (checked for all 2^32 seeds); the
// bound only keeps a start from ever spinning.
constexpr int CHANSKIP_MAX_DRAWS = 64;
constexpr u16 FAILSAFE_EVERY = 64; // frames between two rounds of fail-safe values

enum : u32 {
    FRSKY_BIND = 0,
    FRSKY_BIND_DONE = BIND_PACKETS,
    FRSKY_DATA1, // send
    FRSKY_DATA2, // switch to receive
    FRSKY_DATA3, // listen
    FRSKY_DATA4, // read
};

constexpr u16 FIRST_DELAY = 100;
constexpr u16 BIND_DELAY = 90;
constexpr u16 BIND_DONE_DELAY = 1;
constexpr u16 SEND_DELAY = 55;
constexpr u16 RX_MODE_DELAY = 2;
constexpr u16 LISTEN_DELAY = 30;
constexpr u16 READ_DELAY = 3;

enum { OPT_FAILSAFE, OPT_AD2GAIN, OPT_FREQ_FINE };
enum { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE = 1, FAILSAFE_RX = 2 };
constexpr s16 AD2GAIN_DEFAULT = 100;

// clang-format off
const char *const frskyx_opts[] = {
    _tr_noop("Failsafe"), _tr_noop("Hold"), _tr_noop("NoPulse"), _tr_noop("RX"), nullptr,
    _tr_noop("AD2GAIN"), "0", "2000", "655361", nullptr,
    _tr_noop("Freq-Fine"), "-127", "127", nullptr,
    nullptr,
};
// clang-format on

// The first 47 are the hop channels; entry 47 is channel 0, where binding happens. Bind packets
// carry five entries each, up to entry 49.
constexpr u8 hop_data[50] = {
    2,  212, 187, 162, 137, 112, 87,  62,  37,  12,  222, 197, 172, 147, 122, 97,  72,
    47, 22,  232, 207, 182, 157, 132, 107, 82,  57,  32,  7,   217, 192, 167, 142, 117,
    92, 67,  42,  17,  227, 202, 177, 152, 127, 102, 77,  52,  27,  0,   29,  3,
};

// The reflected CRC-16 table of polynomial 0x8408 (used below in its left-shifting form).
constexpr std::array<u16, 256> make_crc_table() {
    std::array<u16, 256> t{};
    for (int i = 0; i < 256; i++) {
        u16 c = (u16)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (u16)((c >> 1) ^ 0x8408) : (u16)(c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<u16, 256> CRCTable = make_crc_table();
static_assert(CRCTable[1] == 0x1189 && CRCTable[2] == 0x2312 && CRCTable[3] == 0x329B);

u16 crc(const u8 *data, int len) {
    u16 c = 0;
    for (int i = 0; i < len; i++)
        c = (u16)((c << 8) ^ CRCTable[((c >> 8) ^ data[i]) & 0xFF]);
    return c;
}

struct RegVal {
    u8 reg, val;
};
constexpr RegVal setup_regs[] = {
    {CC2500_02_IOCFG0, 0x06},   {CC2500_00_IOCFG2, 0x06},   {CC2500_17_MCSM1, 0x0C},
    {CC2500_18_MCSM0, 0x18},    {CC2500_06_PKTLEN, 0x1E},   {CC2500_07_PKTCTRL1, 0x04},
    {CC2500_08_PKTCTRL0, 0x01}, {CC2500_3E_PATABLE, 0xFF},  {CC2500_0B_FSCTRL1, 0x0A},
    {CC2500_0C_FSCTRL0, 0x00},  {CC2500_0D_FREQ2, 0x5C},    {CC2500_0E_FREQ1, 0x76},
    {CC2500_0F_FREQ0, 0x27},    {CC2500_10_MDMCFG4, 0x7B},  {CC2500_11_MDMCFG3, 0x61},
    {CC2500_12_MDMCFG2, 0x13},  {CC2500_13_MDMCFG1, 0x23},  {CC2500_14_MDMCFG0, 0x7A},
    {CC2500_15_DEVIATN, 0x51},  {CC2500_19_FOCCFG, 0x16},   {CC2500_1A_BSCFG, 0x6C},
    {CC2500_1B_AGCCTRL2, 0x43}, {CC2500_1C_AGCCTRL1, 0x40}, {CC2500_1D_AGCCTRL0, 0x91},
    {CC2500_21_FREND1, 0x56},   {CC2500_22_FREND0, 0x10},   {CC2500_23_FSCAL3, 0xA9},
    {CC2500_24_FSCAL2, 0x0A},   {CC2500_25_FSCAL1, 0x00},   {CC2500_26_FSCAL0, 0x11},
    {CC2500_29_FSTEST, 0x59},   {CC2500_2C_TEST2, 0x88},    {CC2500_2D_TEST1, 0x31},
    {CC2500_2E_TEST0, 0x0B},    {CC2500_03_FIFOTHR, 0x07},  {CC2500_09_ADDR, 0x00},
    {CC2500_07_PKTCTRL1, 0x04},
};

// The sensor-port stream: 0x7E starts a packet, 0x7D escapes the next byte.
enum : u8 {
    STATE_DATA_IDLE = 0,
    STATE_DATA_START,
    STATE_DATA_IN_FRAME,
    STATE_DATA_XOR,
};
constexpr u8 SPORT_START = 0x7E;
constexpr u8 SPORT_STUFF = 0x7D;
constexpr u8 SPORT_STUFF_MASK = 0x20;
constexpr int SPORT_LEN = 8;
constexpr u8 SPORT_PRIMARY_DATA = 0x10;

u8 packet[PKT_LEN];
u32 state;
u16 fixed_id;
u8 channr;        // hop index of the next frame
u8 chanskip;      // hop step, 1..46
u8 ctr;           // chanskip mod 4 ...
u8 counter_rst;   // ... and chanskip / 4, so the receiver learns the step
u8 seq_last_sent; // our frame sequence; 8 asks the receiver to start its count again
u8 seq_last_rcvd; // the receiver's, 8 until it has started
u8 chan_offset;   // 0 or 8: the half of the channels the next frame carries
u8 FS_flag;       // 0x10 while fail-safe values go out, the low nibble counting
u16 failsafe_count;
u8 failsafe_chan; // the channel whose fail-safe value goes out next
u8 calData[NUM_HOPS + 1][3];
s8 fine;
u8 dataState;
u8 sport_buf[SPORT_LEN];
u8 sport_len;
u8 test_index;

void set_start(int c) {
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_23_FSCAL3, calData[c][0]);
    CC2500_WriteReg(CC2500_24_FSCAL2, calData[c][1]);
    CC2500_WriteReg(CC2500_25_FSCAL1, calData[c][2]);
    CC2500_WriteReg(CC2500_0A_CHANNR, c == BIND_INDEX ? 0 : hop_data[c]);
}

void calibrate(int c, u8 channel) {
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, channel);
    CC2500_Strobe(CC2500_SCAL);
    _usleep(CAL_WAIT_US);
    calData[c][0] = CC2500_ReadReg(CC2500_23_FSCAL3);
    calData[c][1] = CC2500_ReadReg(CC2500_24_FSCAL2);
    calData[c][2] = CC2500_ReadReg(CC2500_25_FSCAL1);
}

void frskyx_init() {
    CC2500_Reset();
    for (const RegVal &rv : setup_regs)
        CC2500_WriteReg(rv.reg, rv.val);
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_Strobe(CC2500_SIDLE);
    // Calibrated once here, so that a hop only writes the values back.
    for (int c = 0; c < NUM_HOPS; c++)
        calibrate(c, hop_data[c]);
    calibrate(BIND_INDEX, 0);
}

void set_addressing(u8 addr) {
    CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    CC2500_WriteReg(CC2500_18_MCSM0, 0x08);
    CC2500_WriteReg(CC2500_09_ADDR, addr);
    CC2500_WriteReg(CC2500_07_PKTCTRL1, 0x05);
}

void apply_fine_trim() {
    s8 want = (s8)Model.proto_opts[OPT_FREQ_FINE];
    if (fine != want) {
        fine = want;
        CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
    }
}

void put_crc() {
    u16 c = crc(&packet[3], PKT_LEN - 5);
    packet[PKT_LEN - 2] = c >> 8;
    packet[PKT_LEN - 1] = c & 0xFF;
}

void build_bind_packet() {
    int k = (int)(state % 10) * 5;
    memset(packet, 0, PKT_LEN);
    packet[0] = PKT_LEN - 1;
    packet[1] = 0x03;
    packet[2] = 0x01;
    packet[3] = fixed_id & 0xFF;
    packet[4] = fixed_id >> 8;
    packet[5] = (u8)k;
    for (int i = 0; i < 5; i++)
        packet[6 + i] = hop_data[k + i];
    packet[11] = 0x02;
    packet[12] = 0x10;
    put_crc();
}

// Channels counted beyond the outputs would read past Channels and the limits.
int model_channels() {
    return Model.num_channels < NUM_OUT_CHANNELS ? Model.num_channels : NUM_OUT_CHANNELS;
}

// A 12-bit slot: 1..2046 for the value (273..1775 at -100..+100 %), plus 2048 for channels
// 9-16. A fail-safe slot of a channel without fail-safe tells the receiver to hold (2047) or
// to send no pulses (0).
u16 scaleForPXX(u8 chan, u8 failsafe) {
    int num = model_channels();
    if (chan >= num) {
        if (chan < 8) return 1024;
        if (failsafe) return 3072;
        chan -= 8; // unused upper slots repeat the lower channels
        if (chan >= num) return 1024;
        failsafe = 0;
    }
    s32 v;
    if (failsafe) {
        if (!(Model.limits[chan].flags & CH_FAILSAFE_EN)) {
            u16 none = Model.proto_opts[OPT_FAILSAFE] == FAILSAFE_HOLD ? 2047 : 0;
            return chan < 8 ? none : none + 2048;
        }
        v = Model.limits[chan].failsafe * 100;
    } else {
        v = Channels[chan];
    }
    int64_t s = (int64_t)v * 751 / 10000 + 1024;
    if (s < 1) s = 1;
    if (s > 2046) s = 2046;
    return (u16)(chan < 8 ? s : s + 2048);
}

// Once more than 64 frames have gone by, the fail-safe values of all channels go out one a
// frame, starting with a frame of the lower half; the receiver holds them until it loses us.
void pace_failsafe() {
    if (FS_flag == 0 && failsafe_count > FAILSAFE_EVERY && chan_offset == 0 &&
        Model.proto_opts[OPT_FAILSAFE] != FAILSAFE_RX) {
        FS_flag = 0x10;
        failsafe_chan = 0;
    } else if ((FS_flag & 0x10) && failsafe_chan < model_channels() - 1) {
        FS_flag = ((FS_flag + 2) & 0x0F) | 0x10;
        failsafe_chan++;
    } else if (FS_flag & 0x10) {
        FS_flag = 0;
        failsafe_count = 0;
    }
    failsafe_count++;
}

void build_data_frame() {
    pace_failsafe();
    packet[0] = PKT_LEN - 1;
    packet[1] = fixed_id & 0xFF;
    packet[2] = fixed_id >> 8;
    packet[3] = 0x02;
    packet[4] = (u8)(ctr * 64 + channr);
    packet[5] = counter_rst;
    packet[6] = 0x10;
    packet[7] = 0;
    packet[8] = 0;
    u16 slot[SLOTS];
    for (int i = 0; i < SLOTS; i++) {
        int s = chan_offset + i;
        if ((FS_flag & 0x10) && ((failsafe_chan & 7) | chan_offset) == s) {
            slot[i] = scaleForPXX(failsafe_chan, 1);
            packet[7] = FS_flag;
        } else {
            slot[i] = scaleForPXX((u8)s, 0);
        }
    }
    for (int p = 0; p < SLOTS / 2; p++) {
        u16 a = slot[2 * p], b = slot[2 * p + 1];
        packet[9 + 3 * p] = a & 0xFF;
        packet[10 + 3 * p] = ((a >> 8) & 0x0F) | ((b << 4) & 0xF0);
        packet[11 + 3 * p] = (b >> 4) & 0xFF;
    }
    packet[21] = seq_last_rcvd | (seq_last_sent << 4);
    if (seq_last_sent < 8 && seq_last_rcvd < 8)
        seq_last_sent = (seq_last_sent + 1) % 4;
    else if (seq_last_rcvd == 0)
        seq_last_sent = 1;
    chan_offset ^= 8;
    memset(&packet[22], 0, 6);
    put_crc();
}

void store(int idx, s32 value) {
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

// Physical ID, primary ID, data ID (little-endian), 32-bit value (little-endian).
void process_sport_packet(const u8 *p) {
    if (PPMin_Mode() == 0) {
        // Passed on to the serial port as the sensor bus framed it, for apps that read it.
        u8 out[SPORT_LEN + 2];
        out[0] = SPORT_START;
        memcpy(&out[1], p, SPORT_LEN);
        u16 sum = 0;
        for (int i = 2; i < SPORT_LEN; i++) {
            sum += p[i];
            sum += sum >> 8;
            sum &= 0xFF;
        }
        out[SPORT_LEN + 1] = (u8)~sum;
        UART_Send(out, sizeof out);
    }
    if (p[1] != SPORT_PRIMARY_DATA) return;
    u16 id = (u16)(p[2] | p[3] << 8);
    u32 v = (u32)p[4] | (u32)p[5] << 8 | (u32)p[6] << 16 | (u32)p[7] << 24;
    if (p[3] == 0) {
        processHubPacket(p[2], (u16)(p[4] | p[5] << 8));
        return;
    }
    switch (id) {
    case 0xF102:
        store(TELEM_FRSKY_VOLT3, p[4] * 132 / 100);
        return;
    case 0xF103:
        store(TELEM_FRSKY_VOLT2, (s32)((int64_t)p[4] * 132 * Model.proto_opts[OPT_AD2GAIN] / 10000));
        return;
    case 0xF104:
        store(TELEM_FRSKY_VOLTA, p[4] * 132 / 100);
        return;
    default:
        break;
    }
    switch (id & 0xFFF0) {
    case 0x0100:
        FRSKY_SetAltitude((s32)v);
        break;
    case 0x0110:
        store(TELEM_FRSKY_VARIO, (s32)v);
        break;
    case 0x0200:
        FRSKY_SetCurrent((s32)v);
        break;
    case 0x0210:
        store(TELEM_FRSKY_VOLTA, (s32)v);
        break;
    case 0x0300: { // two cells a packet, 12 bits of 2 mV each
        int count = (v >> 4) & 0x0F;
        int cell = v & 0x0F;
        FRSKY_UpdateCell(cell, (s32)((v >> 8) & 0xFFF) / 5);
        if (cell + 1 < count) FRSKY_UpdateCell(cell + 1, (s32)(v >> 20) / 5);
        FRSKY_UpdateMinCell(count);
        break;
    }
    case 0x0400:
        store(TELEM_FRSKY_TEMP1, (s32)v);
        break;
    case 0x0410:
        store(TELEM_FRSKY_TEMP2, (s32)v);
        break;
    case 0x0500:
        store(TELEM_FRSKY_RPM, (s32)v);
        break;
    case 0x0600:
        store(TELEM_FRSKY_FUEL, (s32)v);
        break;
    case 0x0800: { // ten-thousandths of a minute; bit 31 longitude, bit 30 south or west
        u32 t = v & 0x3FFFFFFF;
        u32 minutes = t / 10000, frac = t % 10000;
        int64_t pos = (int64_t)(minutes / 60) * 3600000 + (minutes % 60) * 60000 + frac * 6;
        if (v & 0x40000000) pos = -pos;
        if (v & 0x80000000) {
            Telemetry.gps.longitude = (s32)pos;
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        } else {
            Telemetry.gps.latitude = (s32)pos;
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        }
        break;
    }
    case 0x0820: // centimetres
        Telemetry.gps.altitude = (s32)((int64_t)(s32)v * 10);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x0830: // thousandths of a knot
        Telemetry.gps.velocity = (u32)((int64_t)(s32)v * 5556 / 10800);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x0850: // the time when the low byte is 0, else the date
        if ((v & 0xFF) == 0) {
            fr_gps.hour_min = (u16)(v >> 16);
            fr_gps.second = (v >> 8) & 0xFF;
            Telemetry.gps.time =
                (fr_gps.second & 0x3F) | ((u32)fr_gps.year << 26) |
                (((u32)fr_gps.day_month >> 8 & 0x0F) << 22) | (((u32)fr_gps.day_month & 0x1F) << 17) |
                (((u32)fr_gps.hour_min >> 8 & 0x1F) << 12) | (((u32)fr_gps.hour_min & 0x3F) << 6);
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        } else {
            fr_gps.year = (u16)(v >> 24);
            fr_gps.day_month = (u16)(v >> 8);
        }
        break;
    default: // 0x0840 (course) and others
        break;
    }
}

void sport_byte(u8 b) {
    switch (dataState) {
    case STATE_DATA_IDLE:
        if (b == SPORT_START) {
            dataState = STATE_DATA_START;
            sport_len = 0;
        }
        return;
    case STATE_DATA_XOR:
        sport_buf[sport_len++] = b ^ SPORT_STUFF_MASK;
        dataState = STATE_DATA_IN_FRAME;
        break;
    default: // STATE_DATA_START, STATE_DATA_IN_FRAME
        if (b == SPORT_START) {
            dataState = STATE_DATA_START;
            sport_len = 0;
            return;
        }
        if (b == SPORT_STUFF) {
            dataState = STATE_DATA_XOR;
            return;
        }
        sport_buf[sport_len++] = b;
        dataState = STATE_DATA_IN_FRAME;
        break;
    }
    if (sport_len >= SPORT_LEN) {
        process_sport_packet(sport_buf);
        dataState = STATE_DATA_IDLE;
        sport_len = 0;
    }
}

// Length 0x0E, ID, a byte of ours, the analogue input or the receiver's signal strength, the
// sequence numbers, up to six stream bytes, the CRC of bytes 3..12, our signal strength and
// the link quality.
void frskyX_check_telemetry(const u8 *p, int len) {
    if (len != FRSKYX_TELEM_LEN || p[0] != 0x0E) return;
    if (p[1] != (fixed_id & 0xFF) || p[2] != (fixed_id >> 8)) return;
    u16 c = crc(&p[3], 10);
    if (p[13] != (c >> 8) || p[14] != (c & 0xFF)) return;
    if (p[4] & 0x80)
        store(TELEM_FRSKY_RSSI, p[4] & 0x7F);
    else
        store(TELEM_FRSKY_VOLT1, p[4] * 10);
    store(TELEM_FRSKY_LQI, p[16] & 0x7F);
    store(TELEM_FRSKY_LRSSI, (s8)p[15] / 2 - 70);
    u8 seq = p[5] >> 4;
    if (seq == 8) {
        seq_last_sent = 8;
        seq_last_rcvd = 0;
        dataState = STATE_DATA_IDLE;
    } else if ((seq & 3) == (seq_last_rcvd + 1) % 4) {
        seq_last_rcvd = (seq_last_rcvd + 1) % 4;
    } else {
        dataState = STATE_DATA_IDLE; // a frame was lost: so is any packet it cut
    }
    int n = p[6];
    if (n < 7)
        for (int i = 0; i < n; i++)
            sport_byte(p[7 + i]);
}

bool receiver_heard;

u16 frskyx_cb() {
    if (state < FRSKY_BIND_DONE) {
        set_start(BIND_INDEX);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_bind_packet();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteData(packet, PKT_LEN);
        state++;
        return BIND_DELAY;
    }
    switch (state) {
    case FRSKY_BIND_DONE:
        PROTOCOL_SetBindState(0);
        set_addressing(fixed_id & 0xFF);
        channr = 0;
        state = FRSKY_DATA1;
        return BIND_DONE_DELAY;
    case FRSKY_DATA1:
        apply_fine_trim();
        CC2500_SetTxRxMode(TX_EN);
        set_start(channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(CC2500_SFRX);
        build_data_frame();
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteData(packet, PKT_LEN);
        channr = (channr + chanskip) % NUM_HOPS;
        state = FRSKY_DATA2;
        return SEND_DELAY;
    case FRSKY_DATA2:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SIDLE);
        state = FRSKY_DATA3;
        return RX_MODE_DELAY;
    case FRSKY_DATA3:
        CC2500_Strobe(CC2500_SRX);
        state = FRSKY_DATA4;
        return LISTEN_DELAY;
    default: { // FRSKY_DATA4
        u8 frame[FRSKYX_TELEM_LEN];
        // A frame of ours is exactly that long; the FIFO is read only then.
        if (CC2500_ReadReg(CC2500_3B_RXBYTES) == FRSKYX_TELEM_LEN) {
            CC2500_ReadData(frame, FRSKYX_TELEM_LEN);
            frskyX_check_telemetry(frame, FRSKYX_TELEM_LEN);
            receiver_heard = true;
        }
        if (receiver_heard) {
            state = FRSKY_DATA1;
            return READ_DELAY;
        }
        // No receiver answers on the desktop: a frame of the test telemetry stands in, until a
        // (simulated) receiver has been heard.
        memcpy(frame, frskyx_test_telemetry[test_index], FRSKYX_TELEM_LEN);
        test_index = (test_index + 1) % FRSKYX_TEST_FRAMES;
        frame[1] = fixed_id & 0xFF;
        frame[2] = fixed_id >> 8;
        frskyX_check_telemetry(frame, FRSKYX_TELEM_LEN);
        state = FRSKY_DATA1;
        return READ_DELAY;
    }
    }
}

void frskyx_start(bool bind) {
    CLOCK_StopTimer();
    fine = (s8)Model.proto_opts[OPT_FREQ_FINE];
    u32 id = get_tx_id();
    fixed_id = (u16)id;
    failsafe_count = 0;
    chan_offset = 0;
    FS_flag = 0;
    failsafe_chan = 0;
    channr = 0;
    chanskip = 0;
    ctr = 0;
    seq_last_sent = 0;
    seq_last_rcvd = 8;
    dataState = STATE_DATA_IDLE;
    sport_len = 0;
    test_index = 0;
    receiver_heard = false;
    FRSKY_ResetHub();
    Telemetry.value[TELEM_FRSKY_MIN_CELL] = TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL);
    UART_SetDataRate(UART_RATE);

    u32 lfsr = id;
    for (int i = 0; i < CHANSKIP_MAX_DRAWS && chanskip == 0; i++)
        chanskip = (rand32_r(&lfsr, 0) & 0xFEFEFEFE) % NUM_HOPS;
    if (chanskip == 0) chanskip = 1;
    ctr = chanskip % 4;
    counter_rst = (chanskip - ctr) / 4;

    frskyx_init();
    CC2500_SetTxRxMode(TX_EN);
    if (bind) {
        PROTOCOL_SetBindState(BIND_FOREVER);
        state = FRSKY_BIND;
        set_addressing(BIND_ADDR);
    } else {
        state = FRSKY_DATA1;
        set_addressing(fixed_id & 0xFF);
    }
    CLOCK_StartTimer(FIRST_DELAY, frskyx_cb);
}
} // namespace

// clang-format off
u8 frskyx_test_telemetry[FRSKYX_TEST_FRAMES][FRSKYX_TELEM_LEN] = {
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x80, 0x06, 0x7E, 0x22, 0x10, 0x00, 0x03, 0x40, 0xBD, 0x1E, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x10, 0x06, 0x9E, 0x47, 0x79, 0x5D, 0x7E, 0x22, 0x7A, 0xE1, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x20, 0x06, 0x10, 0x00, 0x03, 0x42, 0x85, 0x37, 0xEE, 0x89, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x30, 0x06, 0x7A, 0x83, 0x7E, 0x00, 0x10, 0x00, 0x79, 0xE9, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x00, 0x06, 0x01, 0xE8, 0x03, 0x00, 0x00, 0x13, 0x7B, 0xA7, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x10, 0x06, 0x7E, 0x00, 0x10, 0x10, 0x01, 0x23, 0xE0, 0xB3, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x20, 0x06, 0x00, 0x00, 0x00, 0xCB, 0x7E, 0x22, 0xAF, 0x9B, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x30, 0x06, 0x10, 0x00, 0x02, 0x9D, 0x00, 0x00, 0x79, 0x32, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x00, 0x06, 0x00, 0x60, 0x7E, 0x0B, 0x10, 0x00, 0xAA, 0x02, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x10, 0x06, 0x04, 0x18, 0x00, 0x00, 0x00, 0xE3, 0x67, 0x89, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x20, 0x06, 0x7E, 0x0B, 0x10, 0x00, 0x05, 0x94, 0x55, 0x1C, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x30, 0x06, 0x11, 0x00, 0x00, 0x55, 0x7E, 0x0B, 0x87, 0xAF, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x00, 0x06, 0x10, 0x00, 0x06, 0x50, 0x00, 0x00, 0xBC, 0xB3, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x10, 0x06, 0x00, 0xA9, 0x7E, 0x83, 0x10, 0x00, 0xB8, 0x87, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x20, 0x06, 0x08, 0xEC, 0x86, 0xB8, 0x01, 0xCA, 0x16, 0x8F, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x30, 0x06, 0x7E, 0x83, 0x10, 0x00, 0x08, 0xF4, 0x87, 0x6E, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x00, 0x06, 0x79, 0x69, 0x80, 0x9F, 0x7E, 0x00, 0x1E, 0x9B, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0x2E, 0x10, 0x06, 0x10, 0x00, 0x01, 0xE2, 0x04, 0x00, 0x8C, 0x87, 0x50, 0xE4},
    {0x0E, 0x00, 0x00, 0x02, 0xC6, 0x20, 0x02, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x96, 0x7C, 0x50, 0xE4},
};
// clang-format on

intptr_t FRSKYX_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        frskyx_start(false);
        return 0;
    case PROTOCMD_BIND:
        frskyx_start(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        UART_SetDataRate(0);
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        if (Model.proto_opts[OPT_AD2GAIN] == 0) Model.proto_opts[OPT_AD2GAIN] = AD2GAIN_DEFAULT;
        return reinterpret_cast<intptr_t>(frskyx_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
