// Simulated receivers: the chips of the transceiver bus answer the protocol's receive reads
// with the frames the model's receiver would send, built from the values the user set.
//
// The model follows each chip's register traffic (address byte, then data bytes, framed by its
// chip select) only as far as a receive needs: it sees the packets sent, notices when the
// protocol opens a receive window and then answers the status, count and buffer reads of that
// window. Every other byte is echoed, as the plain stub does.
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/receiver.h"
#include "telemetry.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr int NUM_INDICES = TELEM_GPS_HEADING + 1;

struct Setting {
    bool set;
    s32 value;
};
Setting settings[NUM_INDICES];
int num_set;
bool link_up = true;

bool active() {
    return num_set > 0 && link_up;
}

s32 get(int idx, s32 fallback) {
    return settings[idx].set ? settings[idx].value : fallback;
}
bool has(int idx) {
    return settings[idx].set;
}

enum class Receiver { NONE, DEVO, DSM, AFHDS2A, FRSKY_HUB, FRSKY_SPORT };

Receiver receiver() {
    switch (Model.protocol) {
    case PROTOCOL_DEVO:
        return Receiver::DEVO;
    case PROTOCOL_DSM2:
    case PROTOCOL_DSMX:
        return Receiver::DSM;
    case PROTOCOL_AFHDS2A:
        return Receiver::AFHDS2A;
    case PROTOCOL_FRSKY2WAY:
        return Receiver::FRSKY_HUB;
    case PROTOCOL_FRSKYX:
        return Receiver::FRSKY_SPORT;
    default:
        return Receiver::NONE;
    }
}

constexpr int DEVO_INDICES[] = {
    TELEM_DEVO_VOLT1, TELEM_DEVO_VOLT2, TELEM_DEVO_VOLT3, TELEM_DEVO_TEMP1, TELEM_DEVO_TEMP2,
    TELEM_DEVO_TEMP3, TELEM_DEVO_TEMP4, TELEM_DEVO_RPM1,  TELEM_DEVO_RPM2,  TELEM_GPS_LAT,
    TELEM_GPS_LONG,   TELEM_GPS_ALT,    TELEM_GPS_SPEED,  TELEM_GPS_TIME,
};

constexpr int AFHDS2A_INDICES[] = {TELEM_FRSKY_VOLT1, TELEM_FRSKY_RSSI};

// DSM frames that carry their values word by word, as the record reads them, and the
// indices of each (consecutive from `first`); big-endian words except where marked.
struct DsmWordFrame {
    u8 type;
    int first, count;
    bool little_endian;
};
constexpr DsmWordFrame DSM_WORD_FRAMES[] = {
    {0x7F, TELEM_DSM_FLOG_FADESA, 7, false}, {0x03, TELEM_DSM_AMPS1, 1, false},
    {0x11, TELEM_DSM_AIRSPEED, 1, false},    {0x12, TELEM_DSM_ALTITUDE, 2, false},
    {0x14, TELEM_DSM_GFORCE_X, 7, false},    {0x18, TELEM_DSM_RXPCAP_AMPS, 3, true},
    {0x34, TELEM_DSM_FPCAP_AMPS, 3, true},   {0x40, TELEM_DSM_VARIO_ALTITUDE, 7, false},
    {0x0A, TELEM_DSM_PBOX_VOLT1, 4, false}, // with the four alarm flags in byte 15
};
constexpr int DSM_NUM_WORD_FRAMES = sizeof DSM_WORD_FRAMES / sizeof DSM_WORD_FRAMES[0];
// Then the RPM, voltage and temperature frame (0x7E).
constexpr int DSM_INDICES[] = {
    TELEM_DSM_FLOG_FADESA,
    TELEM_DSM_FLOG_FADESB,
    TELEM_DSM_FLOG_FADESL,
    TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS,
    TELEM_DSM_FLOG_HOLDS,
    TELEM_DSM_FLOG_VOLT1,
    TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1,
    TELEM_DSM_FLOG_TEMP1,
    TELEM_DSM_AMPS1,
    TELEM_DSM_AIRSPEED,
    TELEM_DSM_ALTITUDE,
    TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X,
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_RXPCAP_AMPS,
    TELEM_DSM_RXPCAP_CAPACITY,
    TELEM_DSM_RXPCAP_VOLT,
    TELEM_DSM_FPCAP_AMPS,
    TELEM_DSM_FPCAP_CAPACITY,
    TELEM_DSM_FPCAP_TEMP,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1,
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_PBOX_VOLT1,
    TELEM_DSM_PBOX_VOLT2,
    TELEM_DSM_PBOX_CAPACITY1,
    TELEM_DSM_PBOX_CAPACITY2,
    TELEM_DSM_PBOX_ALARMV1,
    TELEM_DSM_PBOX_ALARMV2,
    TELEM_DSM_PBOX_ALARMC1,
    TELEM_DSM_PBOX_ALARMC2,
};

// The link's own values, then what the sensor hub sends in its byte stream.
constexpr int FRSKY_HUB_INDICES[] = {
    TELEM_FRSKY_RSSI,  TELEM_FRSKY_VOLT1,   TELEM_FRSKY_VOLT2, TELEM_FRSKY_LQI,   TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_VOLT3, TELEM_FRSKY_TEMP1,   TELEM_FRSKY_TEMP2, TELEM_FRSKY_RPM,   TELEM_FRSKY_CELL1,
    TELEM_FRSKY_CELL2, TELEM_FRSKY_CELL3,   TELEM_FRSKY_CELL4, TELEM_FRSKY_CELL5, TELEM_FRSKY_CELL6,
    TELEM_FRSKY_FUEL,  TELEM_FRSKY_CURRENT, TELEM_FRSKY_VARIO,
};

// The link's own values, then what the sensors on the sensor port send.
constexpr int FRSKY_SPORT_INDICES[] = {
    TELEM_FRSKY_RSSI,  TELEM_FRSKY_VOLT1, TELEM_FRSKY_LQI,     TELEM_FRSKY_LRSSI, TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_VOLT3, TELEM_FRSKY_VOLTA, TELEM_FRSKY_TEMP1,   TELEM_FRSKY_TEMP2, TELEM_FRSKY_RPM,
    TELEM_FRSKY_CELL1, TELEM_FRSKY_CELL2, TELEM_FRSKY_CELL3,   TELEM_FRSKY_CELL4, TELEM_FRSKY_CELL5,
    TELEM_FRSKY_CELL6, TELEM_FRSKY_FUEL,  TELEM_FRSKY_CURRENT, TELEM_FRSKY_VARIO, TELEM_GPS_LAT,
    TELEM_GPS_LONG,    TELEM_GPS_ALT,     TELEM_GPS_SPEED,
};

struct IndexList {
    const int *begin;
    int size;
};

IndexList indices() {
    switch (receiver()) {
    case Receiver::DEVO:
        return {DEVO_INDICES, (int)(sizeof DEVO_INDICES / sizeof DEVO_INDICES[0])};
    case Receiver::DSM:
        return {DSM_INDICES, (int)(sizeof DSM_INDICES / sizeof DSM_INDICES[0])};
    case Receiver::AFHDS2A:
        return {AFHDS2A_INDICES, (int)(sizeof AFHDS2A_INDICES / sizeof AFHDS2A_INDICES[0])};
    case Receiver::FRSKY_HUB:
        return {FRSKY_HUB_INDICES, (int)(sizeof FRSKY_HUB_INDICES / sizeof FRSKY_HUB_INDICES[0])};
    case Receiver::FRSKY_SPORT:
        return {FRSKY_SPORT_INDICES, (int)(sizeof FRSKY_SPORT_INDICES / sizeof FRSKY_SPORT_INDICES[0])};
    case Receiver::NONE:
        break;
    }
    return {nullptr, 0};
}

bool can_send(int idx) {
    IndexList l = indices();
    for (int i = 0; i < l.size; i++)
        if (l.begin[i] == idx) return true;
    return false;
}

u8 clamp_byte(s32 v) {
    return v < 0 ? 0 : v > 255 ? 255 : (u8)v;
}

// Decimal digits of `v` (non-negative) into `out`, `n` wide, zero-padded, most significant first.
void put_digits(u8 *out, u32 v, int n) {
    for (int i = n - 1; i >= 0; i--, v /= 10)
        out[i] = (u8)('0' + v % 10);
}

// Thousandths as the shortest text of at most `room` characters that reads back as them (or
// the nearest one that fits: decimals are dropped first).
void put_thousandths(u8 *out, int room, u32 v) {
    char text[24];
    snprintf(text, sizeof text, "%u.%03u", v / 1000, v % 1000);
    int len = (int)strlen(text);
    if (len > room) len = room;
    if (len > 0 && text[len - 1] == '.') len--;
    memcpy(out, text, (size_t)len);
}

// One chip transaction: the address byte, then its data bytes.
struct Transaction {
    int module = TX_MODULE_LAST;
    int count; // bytes so far
    u8 address;
};
Transaction xact;

// ---- DEVO and DSM: a CYRF6936 answering in the protocol's receive window ----
//
// The receiver sends one frame per window, taking turns among the frame types that carry a set
// value. A DEVO receiver whitens its frame with the transmitter chip's manufacturing ID, as the
// transmitter does its packets, and closes it with the ID of the last packet it heard.
namespace cyrf {
constexpr u8 REG_TX_CTRL = 0x02, REG_RX_CTRL = 0x05, REG_RX_IRQ_STATUS = 0x07, REG_RX_COUNT = 0x09,
             REG_TX_BUFFER = 0x20, REG_RX_BUFFER = 0x21, REG_MFG_ID = 0x25;
constexpr u8 RX_GO = 0x80, TX_GO = 0x80;
constexpr u8 RXC = 0x02; // receive complete, no error
constexpr int LEN = 16;

u8 sent[LEN];  // the last packet the transmitter sent
u8 mfg[6];     // the transmitter chip's manufacturing ID, as the chip told it
u8 frame[LEN]; // what the receiver answers in the open window
bool pending;  // a frame waits to be read
int next_type; // the frame type to try first next time

bool type_has_values(int type) {
    switch (type) {
    case 0:
        return has(TELEM_DEVO_VOLT1) || has(TELEM_DEVO_VOLT2) || has(TELEM_DEVO_VOLT3) ||
               has(TELEM_DEVO_RPM1) || has(TELEM_DEVO_RPM2);
    case 1:
        return has(TELEM_DEVO_TEMP1) || has(TELEM_DEVO_TEMP2) || has(TELEM_DEVO_TEMP3) ||
               has(TELEM_DEVO_TEMP4);
    case 2:
        return has(TELEM_GPS_LONG);
    case 3:
        return has(TELEM_GPS_LAT);
    case 4:
        return has(TELEM_GPS_ALT);
    case 5:
        return has(TELEM_GPS_SPEED);
    case 6:
        return has(TELEM_GPS_TIME);
    default:
        return false;
    }
}

// Degrees, minutes and ten-thousandths of a minute of |v| (thousandths of an arc-second).
void put_position(u8 *p, s32 v, int degree_digits) {
    u32 a = v < 0 ? 0u - (u32)v : (u32)v;
    put_digits(p, a / 3600000, degree_digits);
    put_digits(p + degree_digits, a % 3600000 / 60000, 2);
    p[degree_digits + 2] = '.';
    put_digits(p + degree_digits + 3, a % 60000 / 6, 4);
}

void build_frame(int type) {
    memset(frame, 0, sizeof frame);
    u8 *p = frame;
    p[0] = (u8)('0' + type);
    switch (type) {
    case 0:
        p[1] = clamp_byte(get(TELEM_DEVO_VOLT1, 0));
        p[3] = clamp_byte(get(TELEM_DEVO_VOLT2, 0));
        p[5] = clamp_byte(get(TELEM_DEVO_VOLT3, 0));
        p[7] = clamp_byte(get(TELEM_DEVO_RPM1, 0) / 120);
        p[9] = clamp_byte(get(TELEM_DEVO_RPM2, 0) / 120);
        break;
    case 1:
        for (int i = 0; i < 4; i++)
            p[1 + i] = has(TELEM_DEVO_TEMP1 + i) ? clamp_byte(get(TELEM_DEVO_TEMP1 + i, 0)) : 0xFF;
        break;
    case 2: {
        s32 v = get(TELEM_GPS_LONG, 0);
        put_position(&p[1], v, 3);
        p[11] = v < 0 ? 'W' : 'E';
        break;
    }
    case 3: {
        s32 v = get(TELEM_GPS_LAT, 0);
        put_position(&p[1], v, 2);
        p[10] = v < 0 ? 'S' : 'N';
        break;
    }
    case 4: // the text carries no sign: the receiver reports heights above sea level only
        put_thousandths(&p[1], 7, (u32)(get(TELEM_GPS_ALT, 0) < 0 ? 0 : get(TELEM_GPS_ALT, 0)));
        break;
    case 5:
        put_thousandths(&p[7], 6, (u32)get(TELEM_GPS_SPEED, 0));
        break;
    case 6: {
        u32 t = (u32)get(TELEM_GPS_TIME, 0);
        put_digits(&p[1], (t >> 12) & 0x1F, 2);
        put_digits(&p[3], (t >> 6) & 0x3F, 2);
        put_digits(&p[5], t & 0x3F, 2);
        put_digits(&p[7], (t >> 17) & 0x1F, 2);
        put_digits(&p[9], (t >> 22) & 0x0F, 2);
        put_digits(&p[11], (t >> 26) % 100, 2);
        break;
    }
    default:
        break;
    }
    // With a transmitter ID the driver goes by the serial number in place of the chip's ID.
    u8 id[6];
    if (Transmitter.txid)
        MCU_SerialNumber(id, 6);
    else
        memcpy(id, mfg, sizeof id);
    for (int i = 1; i < 13; i++)
        frame[i] ^= id[(i - 1) % 4];
    // Bytes 13-15 of every packet hold the ID already whitened.
    memcpy(&frame[13], &sent[13], 3);
}

// ---- DSM: the same chip, a 16-byte frame after the second transmission of a packet ----
constexpr int DSM_RPM_FRAME = DSM_NUM_WORD_FRAMES; // after the word frames
constexpr int DSM_FRAME_TYPES = DSM_NUM_WORD_FRAMES + 1;
constexpr u16 NO_DATA = 0xFFFF;

bool dsm_type_has_values(int type) {
    if (type == DSM_RPM_FRAME)
        return has(TELEM_DSM_FLOG_RPM1) || has(TELEM_DSM_FLOG_VOLT2) || has(TELEM_DSM_FLOG_TEMP1);
    const DsmWordFrame &f = DSM_WORD_FRAMES[type];
    int count = f.type == 0x0A ? 8 : f.count;
    for (int k = 0; k < count; k++)
        if (has(f.first + k)) return true;
    return false;
}

void put_word(u8 *p, int k, u16 w, bool little_endian) {
    p[2 * k] = (u8)(little_endian ? w : w >> 8);
    p[2 * k + 1] = (u8)(little_endian ? w >> 8 : w);
}

void dsm_build_frame(int type) {
    memset(frame, 0, sizeof frame);
    u8 *p = frame;
    if (type == DSM_RPM_FRAME) {
        p[0] = 0x7E;
        // The transmitter reads back 60000000 / w: the word is the time of a turn in microseconds.
        s32 rpm = get(TELEM_DSM_FLOG_RPM1, 0);
        put_word(p, 1, rpm < 200 ? NO_DATA : (u16)(60000000 / rpm > 0xFFFE ? 0xFFFE : 60000000 / rpm), false);
        put_word(p, 2, has(TELEM_DSM_FLOG_VOLT2) ? (u16)get(TELEM_DSM_FLOG_VOLT2, 0) : NO_DATA, false);
        // Sent in Fahrenheit, read back in Celsius: the smallest word that reads back as the value.
        s32 c = get(TELEM_DSM_FLOG_TEMP1, 0);
        s32 f = (9 * c + 160 + (9 * c + 160 >= 0 ? 4 : 0)) / 5;
        put_word(p, 3, has(TELEM_DSM_FLOG_TEMP1) ? (u16)f : 0x7FFF, false);
        return;
    }
    const DsmWordFrame &f = DSM_WORD_FRAMES[type];
    p[0] = f.type;
    for (int k = 1; k <= 7; k++)
        put_word(p, k, NO_DATA, f.little_endian);
    // The flight log always counts its fades, losses and holds (0 until set): a filter on the
    // transmitter drops frames whose counters jump, and "no data" would be such a jump.
    const int counters = f.type == 0x7F ? TELEM_DSM_FLOG_HOLDS - TELEM_DSM_FLOG_FADESA + 1 : 0;
    for (int k = 1; k <= f.count; k++)
        if (has(f.first + k - 1) || k <= counters)
            put_word(p, k, (u16)get(f.first + k - 1, 0), f.little_endian);
    if (f.type == 0x0A) {
        p[15] = 0;
        for (int i = 0; i < 4; i++)
            if (get(TELEM_DSM_PBOX_ALARMV1 + i, 0)) p[15] |= (u8)(1 << i);
    }
}

void open_window() {
    pending = false;
    if (!active()) return;
    Receiver r = receiver();
    int types = r == Receiver::DSM ? DSM_FRAME_TYPES : 7;
    for (int n = 0; n < types; n++) {
        int type = (next_type + n) % types;
        if (r == Receiver::DSM ? dsm_type_has_values(type) : type_has_values(type)) {
            if (r == Receiver::DSM)
                dsm_build_frame(type);
            else
                build_frame(type);
            next_type = (type + 1) % types;
            pending = true;
            return;
        }
    }
}

void write(u8 reg, int k, u8 data) {
    if (reg == REG_TX_BUFFER && k < LEN) sent[k] = data;
    if (reg == REG_TX_CTRL && (data & TX_GO)) pending = false;
    if (reg == REG_RX_CTRL && (data & RX_GO)) open_window();
}

u8 read(u8 reg, int k, u8 echo) {
    if (reg == REG_MFG_ID && k < 6) {
        mfg[k] = echo; // the stub's answer is the ID the transmitter goes by
        return echo;
    }
    if (!pending) return echo;
    switch (reg) {
    case REG_RX_IRQ_STATUS:
        return RXC;
    case REG_RX_COUNT:
        return LEN;
    case REG_RX_BUFFER:
        if (k == LEN - 1) pending = false;
        return k < LEN ? frame[k] : echo;
    default:
        return echo;
    }
}
} // namespace cyrf

// ---- AFHDS-2A: an A7105 whose FIFO holds the receiver's sensor frame after a receive window ----
//
// The frame is read after the next packet has gone out, so it stays until the next window.
namespace afhds2a {
constexpr u8 STROBE = 0x80, READ = 0x40, ADDRESS = 0x3F;
constexpr u8 STROBE_RX = 0xC0, STROBE_RST_RDPTR = 0xF0, REG_FIFO = 0x05;
constexpr u8 SENSOR_VOLTAGE = 0x00, SENSOR_RSSI = 0xFC, SENSOR_ERR_RATE = 0xFE, SENSOR_END = 0xFF;
constexpr int LEN = 37, FIRST_RECORD = 9;

u8 frame[LEN];
bool pending;
int read_pos;

void put_record(int &at, u8 type, u16 value) {
    frame[at] = type;
    frame[at + 1] = 0; // sensor number
    frame[at + 2] = (u8)value;
    frame[at + 3] = (u8)(value >> 8);
    at += 4;
}

void open_window() {
    pending = active();
    if (!pending) return;
    memset(frame, 0, sizeof frame);
    frame[0] = 0xAA; // telemetry
    int at = FIRST_RECORD;
    // A frame that begins with the signal strength asks for the settings, so something else
    // goes first: the voltage, or an error rate the transmitter skips.
    if (has(TELEM_FRSKY_VOLT1))
        put_record(at, SENSOR_VOLTAGE, (u16)get(TELEM_FRSKY_VOLT1, 0));
    else
        put_record(at, SENSOR_ERR_RATE, 0);
    if (has(TELEM_FRSKY_RSSI)) put_record(at, SENSOR_RSSI, clamp_byte(-get(TELEM_FRSKY_RSSI, 0)));
    frame[at] = SENSOR_END;
}

void strobe(u8 cmd) {
    if (cmd == STROBE_RX) open_window();
    if (cmd == STROBE_RST_RDPTR) read_pos = 0;
}

u8 read_reg(u8 reg) {
    if (pending && reg == REG_FIFO) return read_pos < LEN ? frame[read_pos++] : 0;
    return 0;
}
} // namespace afhds2a

// ---- FrSky two-way: a CC2500 whose FIFO holds the receiver's frame after SRX ----
//
// Each frame carries the two analogue inputs and the signal strengths, and ten bytes of the
// sensor hub's byte stream, which runs on from frame to frame: records of 0x5E, ID, value low
// and high, with 0x5E and 0x5D escaped. A record counts when the next 0x5E comes.
namespace frsky {
constexpr u8 READ = 0x80, BURST = 0x40, ADDRESS = 0x3F;
constexpr u8 STROBE_SRX = 0x34, REG_RXBYTES = 0x3B, REG_FIFO = 0x3F;
constexpr u8 HUB_START = 0x5E, HUB_ESCAPE = 0x5D, HUB_XOR = 0x60;
constexpr int USER_BYTES = 10, HUB_LEN = 20, AD2GAIN_OPTION = 3;
constexpr int SPORT_LEN = 17, SPORT_USER_BYTES = 6, SPORT_AD2GAIN_OPTION = 1;
constexpr u8 SPORT_START = 0x7E, SPORT_ESCAPE = 0x7D, SPORT_XOR = 0x20, SPORT_PRIMARY = 0x10;
constexpr int LEN = HUB_LEN; // the larger of the two frames

u8 sent_id[2]; // bytes 1 and 2 of the last packet sent: the transmitter's ID
u8 frame[LEN];
int frame_len;
bool pending;
int read_pos;
u8 sequence;
u8 sport_sequence = 8; // the receiver's first frame says it has started
bool sport_rssi_turn;
// One round of records or packets for every value: a sensor packet takes at most 17 bytes.
constexpr int LONGEST_RECORD = 17;
u8 stream[32 * LONGEST_RECORD];
int stream_len, stream_pos;

void put_escaped(u8 b) {
    if (b == HUB_START || b == HUB_ESCAPE) {
        stream[stream_len++] = HUB_ESCAPE;
        b ^= HUB_XOR;
    }
    stream[stream_len++] = b;
}

void put_record(u8 id, u16 value) {
    if (stream_len > (int)sizeof stream - LONGEST_RECORD) return;
    stream[stream_len++] = HUB_START;
    put_escaped(id);
    put_escaped((u8)value);
    put_escaped((u8)(value >> 8));
}

// One round of records for every hub value set.
void refill_stream() {
    stream_len = stream_pos = 0;
    if (has(TELEM_FRSKY_TEMP1)) put_record(0x02, (u16)get(TELEM_FRSKY_TEMP1, 0));
    if (has(TELEM_FRSKY_RPM)) put_record(0x03, (u16)get(TELEM_FRSKY_RPM, 0));
    if (has(TELEM_FRSKY_FUEL)) put_record(0x04, (u16)get(TELEM_FRSKY_FUEL, 0));
    if (has(TELEM_FRSKY_TEMP2)) put_record(0x05, (u16)get(TELEM_FRSKY_TEMP2, 0));
    for (int c = 0; c < 6; c++) {
        if (!has(TELEM_FRSKY_CELL1 + c)) continue;
        // 12 bits of 2 mV steps: the top four beside the cell number, the low eight above.
        s32 raw = get(TELEM_FRSKY_CELL1 + c, 0) * 5;
        raw = raw < 0 ? 0 : raw > 0xFFF ? 0xFFF : raw;
        put_record(0x06, (u16)((raw >> 8) | c << 4 | (raw & 0xFF) << 8));
    }
    if (has(TELEM_FRSKY_CURRENT)) put_record(0x28, (u16)get(TELEM_FRSKY_CURRENT, 0));
    if (has(TELEM_FRSKY_VARIO)) put_record(0x30, (u16)get(TELEM_FRSKY_VARIO, 0));
    if (has(TELEM_FRSKY_VOLT3)) {
        // Tens of millivolts below 20 V go as such; anything else as hundredths plus 2000.
        s32 v = get(TELEM_FRSKY_VOLT3, 0);
        put_record(0x39, (u16)(v >= 0 && v % 10 == 0 && v / 10 < 2000 ? v / 10 : v + 2000));
    }
}

// ---- the sensor port (FrskyX): packets of 8 bytes after 0x7E, 0x7E and 0x7D escaped ----
void put_sport_escaped(u8 b) {
    if (b == SPORT_START || b == SPORT_ESCAPE) {
        stream[stream_len++] = SPORT_ESCAPE;
        b ^= SPORT_XOR;
    }
    stream[stream_len++] = b;
}

void put_sport(u16 id, u32 v) {
    if (stream_len > (int)sizeof stream - LONGEST_RECORD) return;
    stream[stream_len++] = SPORT_START;
    const u8 packet[8] = {0x1B,  SPORT_PRIMARY, (u8)id,        (u8)(id >> 8),
                          (u8)v, (u8)(v >> 8),  (u8)(v >> 16), (u8)(v >> 24)};
    for (u8 b : packet)
        put_sport_escaped(b);
}

// Thousandths of an arc-second as whole minutes and ten-thousandths.
u32 sport_position(s32 a, bool longitude) {
    u32 m = a < 0 ? 0u - (u32)a : (u32)a;
    u32 v = m / 60000 * 10000 + m % 60000 / 6;
    return (v & 0x3FFFFFFF) | (a < 0 ? 0x40000000u : 0) | (longitude ? 0x80000000u : 0);
}

void refill_sport_stream() {
    stream_len = stream_pos = 0;
    if (has(TELEM_FRSKY_VOLT3))
        put_sport(0xF102, (u32)clamp_byte((get(TELEM_FRSKY_VOLT3, 0) * 100 + 131) / 132));
    s32 gain = (u8)Model.proto_opts[SPORT_AD2GAIN_OPTION] * 132;
    if (has(TELEM_FRSKY_VOLT2) && gain)
        put_sport(0xF103, (u32)clamp_byte((get(TELEM_FRSKY_VOLT2, 0) * 10000 + gain - 1) / gain));
    if (has(TELEM_FRSKY_VOLTA)) put_sport(0x0210, (u32)get(TELEM_FRSKY_VOLTA, 0));
    if (has(TELEM_FRSKY_VARIO)) put_sport(0x0110, (u32)get(TELEM_FRSKY_VARIO, 0));
    if (has(TELEM_FRSKY_CURRENT)) put_sport(0x0200, (u32)get(TELEM_FRSKY_CURRENT, 0));
    int cells = 0;
    for (int c = 0; c < 6; c++)
        if (has(TELEM_FRSKY_CELL1 + c)) cells = c + 1;
    for (int c = 0; c < cells; c += 2) {
        auto raw = [](int cell) {
            s32 r = get(TELEM_FRSKY_CELL1 + cell, 0) * 5;
            return (u32)(r < 0 ? 0 : r > 0xFFF ? 0xFFF : r);
        };
        put_sport(0x0300, (u32)cells << 4 | (u32)c | raw(c) << 8 | (c + 1 < cells ? raw(c + 1) << 20 : 0));
    }
    if (has(TELEM_FRSKY_TEMP1)) put_sport(0x0400, (u32)get(TELEM_FRSKY_TEMP1, 0));
    if (has(TELEM_FRSKY_TEMP2)) put_sport(0x0410, (u32)get(TELEM_FRSKY_TEMP2, 0));
    if (has(TELEM_FRSKY_RPM)) put_sport(0x0500, (u32)get(TELEM_FRSKY_RPM, 0));
    if (has(TELEM_FRSKY_FUEL)) put_sport(0x0600, (u32)get(TELEM_FRSKY_FUEL, 0));
    if (has(TELEM_GPS_LAT)) put_sport(0x0800, sport_position(get(TELEM_GPS_LAT, 0), false));
    if (has(TELEM_GPS_LONG)) put_sport(0x0800, sport_position(get(TELEM_GPS_LONG, 0), true));
    if (has(TELEM_GPS_ALT)) put_sport(0x0820, (u32)(get(TELEM_GPS_ALT, 0) / 10)); // centimetres
    // Thousandths of a knot; the transmitter reads v x 5556 / 10800 millimetres a second.
    if (has(TELEM_GPS_SPEED))
        put_sport(0x0830, (u32)(((int64_t)get(TELEM_GPS_SPEED, 0) * 10800 + 5555) / 5556));
}

// The CRC of the frame check: the reflected table of 0x8408, used shifting left.
u16 sport_crc(const u8 *data, int len) {
    u16 crc = 0;
    for (int i = 0; i < len; i++) {
        u16 t = (u16)(((crc >> 8) ^ data[i]) & 0xFF);
        for (int b = 0; b < 8; b++)
            t = (t & 1) ? (u16)((t >> 1) ^ 0x8408) : (u16)(t >> 1);
        crc = (u16)((crc << 8) ^ t);
    }
    return crc;
}

void open_sport_window() {
    memset(frame, 0, sizeof frame);
    frame_len = SPORT_LEN;
    u8 *p = frame;
    p[0] = 0x0E;
    p[1] = sent_id[0];
    p[2] = sent_id[1];
    // Byte 4 carries the analogue input or, with bit 7, the signal strength: taking turns
    // when both are set.
    bool rssi = has(TELEM_FRSKY_RSSI) && (!has(TELEM_FRSKY_VOLT1) || sport_rssi_turn);
    sport_rssi_turn = !sport_rssi_turn;
    s32 v = rssi ? get(TELEM_FRSKY_RSSI, 0) : (get(TELEM_FRSKY_VOLT1, 0) + 9) / 10;
    p[4] = (u8)((v < 0 ? 0 : v > 0x7F ? 0x7F : v) | (rssi ? 0x80 : 0));
    p[5] = (u8)(sport_sequence << 4);
    sport_sequence = sport_sequence == 8 ? 1 : (sport_sequence + 1) % 4;
    int n = 0;
    for (; n < SPORT_USER_BYTES; n++) {
        if (stream_pos >= stream_len) refill_sport_stream();
        if (stream_len == 0) break;
        p[7 + n] = stream[stream_pos++];
    }
    p[6] = (u8)n;
    u16 c = sport_crc(&p[3], 10);
    p[13] = (u8)(c >> 8);
    p[14] = (u8)c;
    s32 lrssi = (get(TELEM_FRSKY_LRSSI, 0) + 70) * 2;
    p[15] = (u8)(s8)(lrssi < -128 ? -128 : lrssi > 127 ? 127 : lrssi);
    s32 lqi = get(TELEM_FRSKY_LQI, 0);
    p[16] = (u8)(lqi < 0 ? 0 : lqi > 0x7F ? 0x7F : lqi);
}

void open_window() {
    pending = active();
    if (!pending) return;
    read_pos = 0;
    if (receiver() == Receiver::FRSKY_SPORT) {
        open_sport_window();
        return;
    }
    memset(frame, 0, sizeof frame);
    frame_len = HUB_LEN;
    u8 *p = frame;
    p[0] = HUB_LEN - 3;
    p[1] = sent_id[0];
    p[2] = sent_id[1];
    // The transmitter reads A1 x 52 / 10 and A2 x AD2GAIN x 132 / 1000: the smallest raw
    // reading that gives at least the value.
    p[3] = clamp_byte((get(TELEM_FRSKY_VOLT1, 0) * 10 + 51) / 52);
    s32 gain = (u8)Model.proto_opts[AD2GAIN_OPTION] * 132;
    p[4] = gain ? clamp_byte((get(TELEM_FRSKY_VOLT2, 0) * 1000 + gain - 1) / gain) : 0;
    p[5] = clamp_byte(get(TELEM_FRSKY_RSSI, 0));
    int n = 0;
    for (; n < USER_BYTES; n++) {
        if (stream_pos >= stream_len) refill_stream();
        if (stream_len == 0) break;
        p[8 + n] = stream[stream_pos++];
    }
    p[6] = (u8)n;
    p[7] = sequence;
    sequence = (sequence + 1) & 0x1F;
    s32 lrssi = (get(TELEM_FRSKY_LRSSI, 0) + 70) * 2;
    p[HUB_LEN - 2] = (u8)(s8)(lrssi < -128 ? -128 : lrssi > 127 ? 127 : lrssi);
    s32 lqi = get(TELEM_FRSKY_LQI, 0);
    p[HUB_LEN - 1] = 0x80 | (u8)(lqi < 0 ? 0 : lqi > 0x7F ? 0x7F : lqi); // CRC OK
}

void strobe(u8 cmd) {
    if (cmd == STROBE_SRX) open_window();
}

void write(u8 reg, int k, u8 data) {
    if (reg == REG_FIFO && (k == 1 || k == 2)) sent_id[k - 1] = data;
}

u8 read(u8 reg, u8 echo) {
    if (!pending) return echo;
    if (reg == REG_RXBYTES) return (u8)frame_len;
    if (reg == REG_FIFO) {
        if (read_pos == frame_len - 1) pending = false;
        return read_pos < frame_len ? frame[read_pos++] : echo;
    }
    return echo;
}

u8 xfer(u8 out) {
    if (xact.count++ == 0) {
        xact.address = out;
        u8 reg = out & ADDRESS;
        if (!(out & (READ | BURST)) && reg >= 0x30 && reg <= 0x3D) strobe(reg);
        return out;
    }
    u8 reg = xact.address & ADDRESS;
    if (!(xact.address & READ)) {
        write(reg, xact.count - 2, out);
        return out;
    }
    return read(reg, out);
}
} // namespace frsky

u8 cyrf_xfer(u8 out) {
    constexpr u8 WRITE = 0x80, ADDRESS = 0x3F;
    if (xact.count++ == 0) {
        xact.address = out;
        return out;
    }
    int k = xact.count - 2;
    u8 reg = xact.address & ADDRESS;
    if (xact.address & WRITE) {
        cyrf::write(reg, k, out);
        return out;
    }
    Receiver r = receiver();
    return r == Receiver::DEVO || r == Receiver::DSM ? cyrf::read(reg, k, out) : out;
}
} // namespace

void EMU_StubSelect(int module, bool selected) {
    xact.module = selected ? module : TX_MODULE_LAST;
    xact.count = 0;
}

u8 EMU_StubXfer(int module, u8 out) {
    if (module != xact.module) return out;
    switch (module) {
    case CYRF6936:
        return cyrf_xfer(out);
    case CC2500:
        return receiver() == Receiver::FRSKY_HUB || receiver() == Receiver::FRSKY_SPORT ? frsky::xfer(out)
                                                                                        : out;
    case A7105:
        if (xact.count++ == 0) {
            xact.address = out;
            if ((out & afhds2a::STROBE) && receiver() == Receiver::AFHDS2A) afhds2a::strobe(out);
        }
        return out;
    default:
        return out;
    }
}

u8 EMU_StubRead3wire(int module) {
    if (module == A7105 && module == xact.module && receiver() == Receiver::AFHDS2A &&
        (xact.address & (afhds2a::STROBE | afhds2a::READ)) == afhds2a::READ)
        return afhds2a::read_reg(xact.address & afhds2a::ADDRESS);
    return 0;
}

int EMU_RxSetValue(int idx, s32 value) {
    if (idx <= 0 || idx >= NUM_INDICES || !can_send(idx)) return 0;
    if (!settings[idx].set) num_set++;
    settings[idx] = {true, value};
    return 1;
}

int EMU_RxSetNamed(const char *name, s32 value) {
    IndexList l = indices();
    char shown[32];
    for (int i = 0; i < l.size; i++) {
        TELEMETRY_ShortName(shown, l.begin[i]);
        if (strcasecmp(shown, name) == 0) return EMU_RxSetValue(l.begin[i], value);
    }
    return 0;
}

int EMU_RxGetValue(int idx, s32 *value) {
    if (idx <= 0 || idx >= NUM_INDICES || !settings[idx].set) return 0;
    *value = settings[idx].value;
    return 1;
}

void EMU_RxClearValue(int idx) {
    if (idx <= 0 || idx >= NUM_INDICES || !settings[idx].set) return;
    settings[idx] = {};
    num_set--;
}

void EMU_RxClearAll() {
    memset(settings, 0, sizeof settings);
    num_set = 0;
    link_up = true;
}

void EMU_RxSetLink(int on) {
    link_up = on != 0;
}
int EMU_RxLinkOn() {
    return link_up;
}

int EMU_RxIndices(int *out, int max) {
    IndexList l = indices();
    for (int i = 0; i < l.size && i < max; i++)
        out[i] = l.begin[i];
    return l.size;
}

int EMU_RxFamily() {
    switch (receiver()) {
    case Receiver::DEVO:
        return TELEM_DEVO;
    case Receiver::DSM:
        return TELEM_DSM;
    case Receiver::AFHDS2A:
    case Receiver::FRSKY_HUB:
    case Receiver::FRSKY_SPORT:
        return TELEM_FRSKY;
    case Receiver::NONE:
        break;
    }
    return -1;
}
