// DSM2 and DSMX on the CYRF6936: 16-byte packets of seven 16-bit channel words, each sent twice
// on two successive channels of the hop sequence with their own CRC seed and PN codes. DSM2
// hops over two quiet channels found at start, DSMX over 23 channels computed from the ID;
// 8 to 12 channels alternate between two packets. Telemetry, when on, is received after the
// second transmission of each packet.
//
// The callback runs in the tick; the entry function on the main thread after the framework has
// stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"
#include "telemetry.h"

#include <cstring>

namespace {
constexpr int PKT_LEN = 16;
constexpr int WORDS = 7; // channel words per packet
constexpr int DSMX_HOPS = 23;
constexpr int DSM2_CANDIDATES = 10; // quiet channels the two DSM2 channels are drawn from
constexpr u32 BIND_TIME_MS = 2000;
constexpr u8 BIND_CHANNEL = 13;
constexpr u8 MIN_CHANNELS = 6;
constexpr u8 TWO_PACKETS = 8; // from this many channels on a frame has packets A and B
constexpr u8 HIGHSPEED_MAX = 10;
constexpr u8 EMPTY_SLOT = 255;
constexpr u8 TX_IRQ_TXC = 0x02;
constexpr int TX_POLLS_FIRST = 20;
constexpr int TX_POLLS_SECOND = 21;
constexpr int FORCE_END_POLLS = 21;
// Bounds that only keep a start from ever spinning: every one of the 2^32 IDs completes its
// hop sequence within 403 draws (checked exhaustively), and the first two of the quiet DSM2
// candidates always differ, so a redraw ends after a few tries.
constexpr int DSMX_MAX_DRAWS = 1000;
constexpr int DSM2_MAX_DRAWS = 1000;

// Callback delays in microseconds. Each half of a frame (two transmissions) takes 11000.
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 BIND_SEND = 8500;
constexpr u16 BIND_CHECK = 1500;
constexpr u16 CHANSEL_DELAY = 10000;
constexpr u16 WRITE_DELAY = 1550;
constexpr u16 CH1_CHECK_DELAY = 2460;
constexpr u16 CH2_CHECK_DELAY = 5440;
constexpr u16 CH2_CHECK_ONE_PACKET = 16440; // a frame of packet A only: 22000 in all
constexpr u16 LISTEN_DELAY = 4840;
constexpr u16 LISTEN_AGAIN = 11000; // packet A only: listen through the half without packet B
constexpr u16 READ_DELAY = 600;

enum DsmState : u16 {
    DSM2_BIND = 0,
    DSM2_CHANSEL = 2,
    DSM2_CH1_WRITE_A = 3,
    DSM2_CH1_CHECK_A = 4,
    DSM2_CH2_WRITE_A = 5,
    DSM2_CH2_CHECK_A = 6,
    DSM2_CH2_READ_A = 7,
    DSM2_CH1_WRITE_B = 8,
    DSM2_CH1_CHECK_B = 9,
    DSM2_CH2_WRITE_B = 10,
    DSM2_CH2_CHECK_B = 11,
    DSM2_CH2_READ_B = 12,
};

enum { OPT_TELEMETRY, OPT_ORANGERX, OPT_HIGHSPEED, OPT_FLOG_FILTER };

// clang-format off
const char *const dsm_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    _tr_noop("OrangeRx"), _tr_noop("No"), _tr_noop("Yes"), nullptr,
    _tr_noop("HighSpeed"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    _tr_noop("F.Log filter"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on

// The ID all addressing is derived from (bytes 0..3 are used) when the transmitter has no ID
// of its own. It must never change: bound receivers know it.
constexpr u8 DEFAULT_MFG_ID[6] = {0x4B, 0x9E, 0x27, 0xD1, 0x00, 0x00};

// PN codes: the SOP code is one cell, the data code two neighbouring cells of a row.
constexpr u8 pncodes[5][9][8] = {
    {
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
        {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
        {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
        {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
        {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
        {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
        {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
        {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
        {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86},
    },
    {
        {0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
        {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
        {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
        {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
        {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
        {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
        {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
        {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
    },
    {
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
        {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
        {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
        {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
        {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
        {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
        {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
        {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
    },
    {
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
        {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
        {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
        {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
        {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
        {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
        {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
        {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
    },
    {
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
        {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
        {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
        {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
        {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
        {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
        {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
        {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
    },
};
// OrangeRx receivers expect this second half of the data code in row 3, column 7.
constexpr u8 orangerx_code[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};
constexpr int ORANGERX_ROW = 3;
constexpr int ORANGERX_COL = 7;

// Which output channel each word of packet A (row 0) and packet B (row 1) carries.
constexpr u8 ch_map7[2][WORDS] = {
    {1, 5, 2, 3, 0, 4, 6},
    {EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT}, // never sent
};
constexpr u8 ch_map12[2][WORDS] = {
    {1, 5, 2, 4, 6, 10, EMPTY_SLOT},
    {0, 7, 3, 8, 9, 11, EMPTY_SLOT},
};
constexpr u8 ch_map14[2][WORDS] = {
    {1, 5, 2, 3, 4, 6, 8},
    {1, 5, 2, 3, 0, 7, 9},
};

// Chip set-up, register and value in the order written.
constexpr u8 init_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F},         {CYRF_06_RX_CFG, 0x4A},        {CYRF_12_DATA64_THOLD, 0x0A},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_01_TX_LENGTH, 0x10},     {CYRF_28_CLK_EN, 0x02},
};
constexpr u32 PREAMBLE = 0x333304;
constexpr u8 bind_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F},      {CYRF_10_FRAMING_CFG, 0x4A}, {CYRF_1E_RX_OVERRIDE, 0x14},
    {CYRF_1F_TX_OVERRIDE, 0x04}, {CYRF_14_EOP_CTRL, 0x02},
};
constexpr u8 transfer_vals[][2] = {
    {CYRF_03_TX_CFG, 0x2F},
    {CYRF_10_FRAMING_CFG, 0xEA},
    {CYRF_1E_RX_OVERRIDE, 0x00},
    {CYRF_1F_TX_OVERRIDE, 0x00},
};

u8 cyrfmfg_id[6];
u16 crc;
u8 crcidx; // 0: the next CRC seed is crc, 1: NOT crc
u8 sop_col;
u8 data_col;
u8 model; // the receiver's model-match number
u8 channels[DSMX_HOPS];
u8 chidx;
u8 num_channels;
u16 state;
u8 binding; // from a bind until the sticks move: fail-safe values are sent
u8 packet[PKT_LEN];
bool dsmx;
u8 gps_alt_high; // the altitude's high byte, from the last GPS status frame

template <size_t N> void write_regs(const u8 (&vals)[N][2]) {
    for (const auto &rv : vals)
        CYRF_WriteRegister(rv[0], rv[1]);
}

void cyrf_config() {
    write_regs(init_vals);
    CYRF_WritePreamble(PREAMBLE);
}

bool telemetry_on() {
    return Model.proto_opts[OPT_TELEMETRY] == 1;
}

void build_bind_packet() {
    packet[0] = crc >> 8;
    packet[1] = crc & 0xFF;
    packet[2] = ~cyrfmfg_id[2];
    packet[3] = (u8)(~cyrfmfg_id[3] + model);
    packet[4] = packet[0];
    packet[5] = packet[1];
    packet[6] = packet[2];
    packet[7] = packet[3];
    u16 sum = 0x170;
    for (int i = 0; i < 8; i++)
        sum += packet[i];
    packet[8] = sum >> 8;
    packet[9] = sum & 0xFF;
    packet[10] = 0x01;
    packet[11] = num_channels;
    if (dsmx)
        packet[12] = num_channels < TWO_PACKETS && !telemetry_on() ? 0xA2 : 0xB2;
    else
        packet[12] = num_channels < TWO_PACKETS ? 0x01 : 0x02;
    packet[13] = 0x00;
    for (int i = 8; i < 14; i++)
        sum += packet[i];
    packet[14] = sum >> 8;
    packet[15] = sum & 0xFF;
}

// Packet A (half 0) or B (half 1) of the current channel values, or of the fail-safe values
// while binding.
void build_data_packet(int half) {
    const u8(*map)[WORDS] = num_channels < TWO_PACKETS ? ch_map7
                            : Model.proto_opts[OPT_HIGHSPEED] == 1 && num_channels <= HIGHSPEED_MAX
                                ? ch_map14
                                : ch_map12;
    const int bits = dsmx ? 11 : 10;
    const s32 max = 1 << bits;
    const s32 half_range = (max * 100 / 150) / 2; // +-100 % of a range that spans +-150 %
    packet[0] = dsmx ? cyrfmfg_id[2] : ~cyrfmfg_id[2];
    packet[1] = (u8)((dsmx ? cyrfmfg_id[3] : ~cyrfmfg_id[3]) + model);
    for (int i = 0; i < WORDS; i++) {
        const u8 c = map[half][i];
        u16 word = 0xFFFF;
        if (c != EMPTY_SLOT && !(num_channels >= TWO_PACKETS && c >= num_channels)) {
            int64_t value;
            if (binding && (Model.limits[c].flags & CH_FAILSAFE_EN))
                value = (int64_t)Model.limits[c].failsafe * half_range / 100 + max / 2;
            else
                value = (int64_t)Channels[c] * half_range / 10000 + max / 2;
            if (value < 0) value = 0;
            if (value > max - 1) value = max - 1;
            word = (u16)(value | (c << bits) | (half && i == 0 ? 0x8000 : 0));
        }
        packet[2 + 2 * i] = word >> 8;
        packet[3 + 2 * i] = word & 0xFF;
    }
}

// The channel, CRC seed and PN codes of the next transmission.
void set_sop_data_crc() {
    const u8 ch = channels[chidx];
    const int row = dsmx ? (ch - 2) % 5 : ch % 5;
    CYRF_ConfigRFChannel(ch);
    CYRF_ConfigCRCSeed(crcidx ? (u16)~crc : crc);
    CYRF_ConfigSOPCode(pncodes[row][sop_col]);
    CYRF_ConfigDataCode(pncodes[row][data_col], 8);
    if (Model.proto_opts[OPT_ORANGERX] == 1 && row == ORANGERX_ROW && data_col == ORANGERX_COL)
        CYRF_ConfigDataCode(orangerx_code, 8);
    else
        CYRF_ConfigDataCode(pncodes[row][data_col + 1], 8);
    chidx = dsmx ? (chidx + 1) % DSMX_HOPS : (chidx + 1) & 1;
    crcidx = !crcidx;
}

// Whether the DSMX sequence takes `ch` as its next channel: of the parity the ID's lowest bit
// rules out, not taken yet, and its band (3..27, 28..51, 52..75) not full (8, 7, 8).
bool dsmx_accepts(u8 ch, u32 id, int count, int *band) {
    if (((ch ^ id) & 1) == 0) return false;
    for (int i = 0; i < count; i++)
        if (channels[i] == ch) return false;
    const int b = ch <= 27 ? 0 : ch <= 51 ? 1 : 2;
    if (band[b] >= (b == 1 ? 7 : 8)) return false;
    band[b]++;
    return true;
}

// 23 distinct channels of 3..75 drawn from the ID.
void calc_dsmx_channels() {
    const u8 *m = cyrfmfg_id;
    const u32 id = ~((u32)m[0] << 24 | (u32)m[1] << 16 | (u32)m[2] << 8 | m[3]);
    u32 r = id;
    int count = 0;
    int band[3] = {};
    for (int draws = 0; count < DSMX_HOPS && draws < DSMX_MAX_DRAWS; draws++) {
        r = r * 0x0019660D + 0x3C6EF35F;
        const u8 ch = ((r >> 8) % 73) + 3;
        if (dsmx_accepts(ch, id, count, band)) channels[count++] = ch;
    }
    // Never needed (see DSMX_MAX_DRAWS), but a sequence must be complete: each band has enough
    // channels of either parity.
    for (u8 ch = 3; count < DSMX_HOPS && ch <= 75; ch++)
        if (dsmx_accepts(ch, id, count, band)) channels[count++] = ch;
}

void choose_dsm2_channels() {
    u8 tmp[DSM2_CANDIDATES];
    CYRF_FindBestChannels(tmp, DSM2_CANDIDATES, 5, 3, 75);
    channels[0] = tmp[rand32() % DSM2_CANDIDATES];
    channels[1] = tmp[rand32() % DSM2_CANDIDATES];
    for (int draws = 0; channels[1] == channels[0] && draws < DSM2_MAX_DRAWS; draws++)
        channels[1] = tmp[rand32() % DSM2_CANDIDATES];
}

u8 clamp_channels() {
    int n = Model.num_channels;
    if (n < MIN_CHANNELS) n = MIN_CHANNELS;
    if (n > NUM_OUT_CHANNELS) n = NUM_OUT_CHANNELS;
    return (u8)n;
}

// ---- Telemetry ----

// Packed decimal digits, lowest nibble first.
u32 bcd(u32 x) {
    u32 v = 0;
    u32 mult = 1;
    for (int i = 0; i < 8; i++, x >>= 4, mult *= 10)
        v += (x & 0x0F) * mult;
    return v;
}

// Degrees and minutes with four decimals, in thousandths of an arc-second.
s32 coordinate(const u8 *p) {
    return (s32)(bcd(p[3]) * 3600000 + bcd(p[0] | p[1] << 8 | p[2] << 16) * 6);
}

void store(int idx, s32 value) {
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

// Frames of words, each word the value of one index.
struct WordFrame {
    u8 type;
    u8 first; // index of word 1; the others follow
    u8 count;
};
constexpr WordFrame word_frames[] = {
    {0x03, TELEM_DSM_AMPS1, 1},          {0x11, TELEM_DSM_AIRSPEED, 1},    {0x12, TELEM_DSM_ALTITUDE, 2},
    {0x14, TELEM_DSM_GFORCE_X, 7},       {0x18, TELEM_DSM_RXPCAP_AMPS, 3}, {0x34, TELEM_DSM_FPCAP_AMPS, 3},
    {0x40, TELEM_DSM_VARIO_ALTITUDE, 7}, {0x7F, TELEM_DSM_FLOG_FADESA, 7}, {0xFF, TELEM_DSM_FLOG_FADESA, 7},
};
static_assert(TELEM_DSM_GFORCE_ZMIN == TELEM_DSM_GFORCE_X + 6 &&
                  TELEM_DSM_FPCAP_TEMP == TELEM_DSM_FPCAP_AMPS + 2 &&
                  TELEM_DSM_RXPCAP_VOLT == TELEM_DSM_RXPCAP_AMPS + 2 &&
                  TELEM_DSM_VARIO_CLIMBRATE6 == TELEM_DSM_VARIO_ALTITUDE + 6 &&
                  TELEM_DSM_FLOG_VOLT1 == TELEM_DSM_FLOG_FADESA + 6 &&
                  TELEM_DSM_ALTITUDE_MAX == TELEM_DSM_ALTITUDE + 1,
              "word frames fill consecutive indices");

// With the filter on, flight-log frames that look corrupt are dropped: too many holds, or a
// counter that jumped far beyond what it was.
bool flog_accepted(const u16 *w) {
    constexpr u16 MAX_HOLDS = 15;
    constexpr s32 MAX_JUMP = 510;
    const s32 *v = Telemetry.value;
    if (w[6] > MAX_HOLDS) return false;
    if (w[6] > v[TELEM_DSM_FLOG_HOLDS]) return true;
    for (int k = 1; k <= 4; k++)
        if (w[k] != 0xFFFF && w[k] - v[TELEM_DSM_FLOG_FADESA + k - 1] > MAX_JUMP) return false;
    return w[5] - v[TELEM_DSM_FLOG_FRAMELOSS] <= MAX_JUMP;
}

void parse_telemetry_packet() {
    const u8 *p = packet;
    const u8 type = p[0];
    const bool little_endian = type == 0x15 || type == 0x16 || type == 0x17 || type == 0x18 || type == 0x34;
    u16 w[WORDS + 1] = {}; // w[1]..w[7]
    for (int k = 1; k <= WORDS; k++)
        w[k] = little_endian ? (u16)(p[2 * k] | p[2 * k + 1] << 8) : (u16)(p[2 * k] << 8 | p[2 * k + 1]);

    for (const WordFrame &f : word_frames) {
        if (f.type != type) continue;
        if ((type & 0x7F) == 0x7F && Model.proto_opts[OPT_FLOG_FILTER] == 1 && !flog_accepted(w)) return;
        for (int k = 1; k <= f.count; k++) {
            Telemetry.value[f.first + k - 1] = w[k];
            if (w[k] != 0xFFFF) TELEMETRY_SetUpdated(f.first + k - 1);
        }
        return;
    }

    switch (type) {
    case 0x0A: // power box
        store(TELEM_DSM_PBOX_VOLT1, w[1]);
        store(TELEM_DSM_PBOX_VOLT2, w[2]);
        store(TELEM_DSM_PBOX_CAPACITY1, w[3]);
        store(TELEM_DSM_PBOX_CAPACITY2, w[4]);
        store(TELEM_DSM_PBOX_ALARMV1, p[15] & 0x01);
        store(TELEM_DSM_PBOX_ALARMV2, p[15] & 0x02);
        store(TELEM_DSM_PBOX_ALARMC1, p[15] & 0x04);
        store(TELEM_DSM_PBOX_ALARMC2, p[15] & 0x08);
        break;
    case 0x15: // turbine
        store(TELEM_DSM_JETCAT_STATUS, p[2]);
        store(TELEM_DSM_JETCAT_THROTTLE, bcd(p[3]));
        store(TELEM_DSM_JETCAT_PACKVOLT, bcd(w[2]));
        store(TELEM_DSM_JETCAT_PUMPVOLT, bcd(w[3]));
        store(TELEM_DSM_JETCAT_RPM, bcd(w[4] & 0x0FFF));
        store(TELEM_DSM_JETCAT_TEMPEGT, bcd(w[6]));
        store(TELEM_DSM_JETCAT_OFFCOND, p[15]);
        break;
    case 0x16: { // GPS position
        s32 alt = (s32)bcd((u32)w[1] << 8 | (u32)gps_alt_high << 24);
        Telemetry.gps.altitude = p[15] & 0x80 ? -alt : alt;
        s32 lat = coordinate(&p[4]);
        Telemetry.gps.latitude = p[15] & 0x01 ? lat : -lat;
        s32 lon = coordinate(&p[8]);
        if (p[15] & 0x04) lon += 360000000; // 100 degrees or more
        Telemetry.gps.longitude = p[15] & 0x02 ? lon : -lon;
        Telemetry.gps.heading = (u16)bcd(w[6]);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        break;
    }
    case 0x17: { // GPS status
        Telemetry.gps.velocity = bcd(w[1]) * 5556 / 108;
        const u32 hour = bcd(p[7]), minute = bcd(p[6]), second = bcd(p[5]);
        Telemetry.gps.time = (hour & 0x1F) << 12 | (minute & 0x3F) << 6 | (second & 0x3F);
        Telemetry.gps.satcount = (u8)bcd(p[8]);
        gps_alt_high = p[9];
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    }
    case 0x7E:
    case 0xFE: // RPM, voltage, temperature
        store(TELEM_DSM_FLOG_RPM1, w[1] == 0xFFFF || w[1] < 200 ? 0 : 60000000 / w[1]);
        store(TELEM_DSM_FLOG_VOLT2, w[2]);
        store(TELEM_DSM_FLOG_TEMP1, w[3] == 0x7FFF ? 0 : ((s32)w[3] * 5 - 160) / 9);
        break;
    case 0x20: // speed controller
        store(TELEM_DSM_ESC_RPM, w[1] * 10);
        store(TELEM_DSM_ESC_VOLT1, w[2]);
        store(TELEM_DSM_ESC_TEMP1, w[3]);
        store(TELEM_DSM_ESC_AMPS1, w[4]);
        store(TELEM_DSM_ESC_TEMP2, w[5]);
        store(TELEM_DSM_ESC_AMPS2, p[12]);
        store(TELEM_DSM_ESC_VOLT2, p[13] * 5);
        store(TELEM_DSM_ESC_THROTTLE, p[14] * 5);
        store(TELEM_DSM_ESC_OUTPUT, p[15] * 5);
        break;
    default:
        break;
    }
}

// ---- The callback ----

u8 wait_tx(int polls) {
    u8 status = 0;
    for (int i = 0; i < polls; i++) {
        status = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (status & TX_IRQ_TXC) break;
    }
    return status;
}

void receive_frame() {
    u8 reg = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x03) == 0x02) reg |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x07) != 0x02) return; // nothing received, or received with an error
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    if (len > PKT_LEN) len = PKT_LEN; // the chip's count is not trusted beyond the packet
    CYRF_ReadDataPacketLen(packet, len);
    // A short frame would be parsed with the tail of the packet last sent.
    if (len == PKT_LEN) parse_telemetry_packet();
}

u16 dsm2_cb() {
    switch (state) {
    case DSM2_BIND:
    case DSM2_BIND + 1:
        state++;
        if (state & 1) {
            CYRF_WriteDataPacket(packet);
            return BIND_SEND;
        }
        CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        return BIND_CHECK;
    case DSM2_CHANSEL:
        write_regs(transfer_vals);
        CYRF_SetTxRxMode(TX_EN);
        chidx = 0;
        crcidx = 0;
        state = DSM2_CH1_WRITE_A;
        set_sop_data_crc();
        return CHANSEL_DELAY;
    case DSM2_CH1_WRITE_A:
    case DSM2_CH1_WRITE_B:
        if (binding && PROTOCOL_SticksMoved(0)) {
            PROTOCOL_SetBindState(0);
            binding = 0;
        }
        build_data_packet(state == DSM2_CH1_WRITE_B);
        CYRF_WriteDataPacket(packet);
        state++;
        return WRITE_DELAY;
    case DSM2_CH2_WRITE_A:
    case DSM2_CH2_WRITE_B:
        CYRF_WriteDataPacket(packet);
        state++;
        return WRITE_DELAY;
    case DSM2_CH1_CHECK_A:
    case DSM2_CH1_CHECK_B: {
        const u8 status = wait_tx(TX_POLLS_FIRST);
        if (telemetry_on() && ((status & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80))) {
            // A transmit error or a transmission still running: start the chip again.
            CYRF_Reset();
            cyrf_config();
            write_regs(transfer_vals);
            CYRF_SetTxRxMode(TX_EN);
        }
        set_sop_data_crc();
        state++;
        return CH1_CHECK_DELAY;
    }
    case DSM2_CH2_CHECK_A:
    case DSM2_CH2_CHECK_B:
        wait_tx(TX_POLLS_SECOND);
        if (state == DSM2_CH2_CHECK_A) CYRF_WriteRegister(CYRF_03_TX_CFG, 0x28 | (Model.tx_power & 0x07));
        if (telemetry_on()) {
            state++;
            CYRF_SetTxRxMode(RX_EN);
            CYRF_StartReceive();
            return LISTEN_DELAY;
        }
        set_sop_data_crc();
        if (state == DSM2_CH2_CHECK_A) {
            if (num_channels < TWO_PACKETS) {
                state = DSM2_CH1_WRITE_A;
                return CH2_CHECK_ONE_PACKET;
            }
            state = DSM2_CH1_WRITE_B;
        } else {
            state = DSM2_CH1_WRITE_A;
        }
        return CH2_CHECK_DELAY;
    case DSM2_CH2_READ_A:
    case DSM2_CH2_READ_B:
        receive_frame();
        if (state == DSM2_CH2_READ_A && num_channels < TWO_PACKETS) {
            // No packet B: end this receive and listen again through its half.
            state = DSM2_CH2_READ_B;
            CYRF_WriteRegister(CYRF_0F_XACT_CFG, CYRF_ReadRegister(CYRF_0F_XACT_CFG) | 0x20);
            for (int i = 0; i < FORCE_END_POLLS; i++)
                if (!(CYRF_ReadRegister(CYRF_0F_XACT_CFG) & 0x20)) break;
            CYRF_StartReceive();
            return LISTEN_AGAIN;
        }
        state = state == DSM2_CH2_READ_A ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        return READ_DELAY;
    default:
        // Not a state the callback sets; start over with the channel set-up.
        state = DSM2_CHANSEL;
        return CHANSEL_DELAY;
    }
}

void dsm2_init(bool bind) {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_config();

    dsmx = Model.protocol == PROTOCOL_DSMX;
    // A transmitter ID of its own gives every transmitter its own stable identity.
    if (Transmitter.txid)
        CYRF_GetMfgData(cyrfmfg_id);
    else
        memcpy(cyrfmfg_id, DEFAULT_MFG_ID, sizeof cyrfmfg_id);
    if (dsmx)
        calc_dsmx_channels();
    else
        choose_dsm2_channels();

    const u8 *m = cyrfmfg_id;
    crc = (u16) ~((m[0] << 8) + m[1]);
    crcidx = 0;
    sop_col = (m[0] + m[1] + m[2] + 2) & 0x07;
    data_col = 7 - sop_col;
    model = 0;
    num_channels = clamp_channels();
    chidx = 0;
    gps_alt_high = 0;

    if (bind) {
        state = DSM2_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
        write_regs(bind_vals);
        CYRF_ConfigRFChannel(BIND_CHANNEL);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        build_bind_packet();
        binding = 1;
    } else {
        state = DSM2_CHANSEL;
        binding = 0;
    }
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(FIRST_DELAY, dsm2_cb);
}
} // namespace

intptr_t DSM2_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        dsm2_init(false);
        return 0;
    case PROTOCMD_BIND:
        dsm2_init(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 7;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(dsm_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return 0;
    }
}
