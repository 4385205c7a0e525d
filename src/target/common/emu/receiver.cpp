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

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    TELEM_DSM_JETCAT_STATUS,
    TELEM_DSM_JETCAT_THROTTLE,
    TELEM_DSM_JETCAT_PACKVOLT,
    TELEM_DSM_JETCAT_PUMPVOLT,
    TELEM_DSM_JETCAT_RPM,
    TELEM_DSM_JETCAT_TEMPEGT,
    TELEM_DSM_JETCAT_OFFCOND,
    TELEM_DSM_ESC_RPM,
    TELEM_DSM_ESC_VOLT1,
    TELEM_DSM_ESC_TEMP1,
    TELEM_DSM_ESC_AMPS1,
    TELEM_DSM_ESC_TEMP2,
    TELEM_DSM_ESC_AMPS2,
    TELEM_DSM_ESC_VOLT2,
    TELEM_DSM_ESC_THROTTLE,
    TELEM_DSM_ESC_OUTPUT,
    TELEM_GPS_LAT,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_SATCOUNT,
    TELEM_GPS_HEADING,
};

// The link's own values, then what the sensor hub sends in its byte stream.
constexpr int FRSKY_HUB_INDICES[] = {
    TELEM_FRSKY_RSSI,  TELEM_FRSKY_VOLT1,   TELEM_FRSKY_VOLT2, TELEM_FRSKY_LQI,   TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_VOLT3, TELEM_FRSKY_TEMP1,   TELEM_FRSKY_TEMP2, TELEM_FRSKY_RPM,   TELEM_FRSKY_CELL1,
    TELEM_FRSKY_CELL2, TELEM_FRSKY_CELL3,   TELEM_FRSKY_CELL4, TELEM_FRSKY_CELL5, TELEM_FRSKY_CELL6,
    TELEM_FRSKY_FUEL,  TELEM_FRSKY_CURRENT, TELEM_FRSKY_VARIO, TELEM_FRSKY_VOLTA, TELEM_FRSKY_ALTITUDE,
    TELEM_GPS_LAT,     TELEM_GPS_LONG,      TELEM_GPS_ALT,     TELEM_GPS_SPEED,   TELEM_GPS_TIME,
};

// The link's own values, then what the sensors on the sensor port send.
constexpr int FRSKY_SPORT_INDICES[] = {
    TELEM_FRSKY_RSSI,  TELEM_FRSKY_VOLT1, TELEM_FRSKY_LQI,     TELEM_FRSKY_LRSSI, TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_VOLT3, TELEM_FRSKY_VOLTA, TELEM_FRSKY_TEMP1,   TELEM_FRSKY_TEMP2, TELEM_FRSKY_RPM,
    TELEM_FRSKY_CELL1, TELEM_FRSKY_CELL2, TELEM_FRSKY_CELL3,   TELEM_FRSKY_CELL4, TELEM_FRSKY_CELL5,
    TELEM_FRSKY_CELL6, TELEM_FRSKY_FUEL,  TELEM_FRSKY_CURRENT, TELEM_FRSKY_VARIO, TELEM_FRSKY_ALTITUDE,
    TELEM_GPS_LAT,     TELEM_GPS_LONG,    TELEM_GPS_ALT,       TELEM_GPS_SPEED,   TELEM_GPS_TIME,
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
//
// After the word frames: the RPM frame, the GPS status (which carries the altitude's top digits
// the position frame goes on using, so it comes first), the GPS position, the turbine and the
// speed controller.
constexpr int DSM_RPM_FRAME = DSM_NUM_WORD_FRAMES;
constexpr int DSM_GPS_STATUS = DSM_RPM_FRAME + 1;
constexpr int DSM_GPS_POSITION = DSM_RPM_FRAME + 2;
constexpr int DSM_TURBINE = DSM_RPM_FRAME + 3;
constexpr int DSM_ESC = DSM_RPM_FRAME + 4;
constexpr int DSM_FRAME_TYPES = DSM_RPM_FRAME + 5;
constexpr u16 NO_DATA = 0xFFFF;
constexpr s32 DSM_RPM_MIN_WORD = 200, DSM_RPM_MAX_WORD = 0xFFFE; // a turn in microseconds

// The flight log counts what the link lost on top of the values set: every frame the receiver
// missed (one a receive window), and a hold for each loss of 45 frames or more in a row, when
// the receiver goes to its fail-safe.
constexpr int DSM_HOLD_FRAMES = 45;
u32 dsm_lost_frames, dsm_holds;
int dsm_missed_in_row;

void count_losses(bool lost) {
    if (!lost) {
        dsm_missed_in_row = 0;
        return;
    }
    dsm_lost_frames++;
    if (++dsm_missed_in_row == DSM_HOLD_FRAMES) dsm_holds++;
}

bool any_set(int first, int last) {
    for (int idx = first; idx <= last; idx++)
        if (has(idx)) return true;
    return false;
}

bool dsm_type_has_values(int type) {
    switch (type) {
    case DSM_RPM_FRAME:
        return has(TELEM_DSM_FLOG_RPM1) || has(TELEM_DSM_FLOG_VOLT2) || has(TELEM_DSM_FLOG_TEMP1);
    case DSM_GPS_STATUS:
        return has(TELEM_GPS_SPEED) || has(TELEM_GPS_TIME) || has(TELEM_GPS_SATCOUNT) || has(TELEM_GPS_ALT);
    case DSM_GPS_POSITION:
        return has(TELEM_GPS_ALT) || has(TELEM_GPS_LAT) || has(TELEM_GPS_LONG) || has(TELEM_GPS_HEADING);
    case DSM_TURBINE:
        return any_set(TELEM_DSM_JETCAT_STATUS, TELEM_DSM_JETCAT_OFFCOND);
    case DSM_ESC:
        return any_set(TELEM_DSM_ESC_AMPS1, TELEM_DSM_ESC_OUTPUT);
    default:
        break;
    }
    const DsmWordFrame &f = DSM_WORD_FRAMES[type];
    int count = f.type == 0x0A ? 8 : f.count;
    return any_set(f.first, f.first + count - 1) || (f.type == 0x7F && (dsm_lost_frames || dsm_holds));
}

void put_word(u8 *p, int k, u16 w, bool little_endian) {
    p[2 * k] = (u8)(little_endian ? w : w >> 8);
    p[2 * k + 1] = (u8)(little_endian ? w >> 8 : w);
}

// Packed decimal, lowest digit in the lowest nibble, as the transmitter reads it; the top
// nibble of `digits` may go up to 15 (the reading multiplies it out all the same).
u32 to_bcd(u32 v, int digits) {
    u32 out = 0;
    for (int i = 0; i < digits; i++, v /= 10)
        out |= (i == digits - 1 ? (v > 15 ? 15 : v) : v % 10) << (4 * i);
    return out;
}

// The word of a turn's duration closest to `rpm`, which the transmitter reads back as 60000000 / w.
u16 dsm_rpm_word(s32 rpm) {
    if (rpm <= 0) return NO_DATA;
    s32 w = (60000000 + rpm / 2) / rpm;
    w = w < DSM_RPM_MIN_WORD ? DSM_RPM_MIN_WORD : w > DSM_RPM_MAX_WORD ? DSM_RPM_MAX_WORD : w;
    // The reading truncates: the neighbour may come closer.
    auto off = [rpm](s32 word) { return std::abs(60000000 / word - rpm); };
    if (w > DSM_RPM_MIN_WORD && off(w - 1) < off(w)) w--;
    if (w < DSM_RPM_MAX_WORD && off(w + 1) < off(w)) w++;
    return (u16)w;
}

// Sent in Fahrenheit, read back as (5w - 160) / 9 degrees Celsius: the smallest word that reads
// back as `c`, or the nearest.
u16 dsm_temp_word(s32 c) {
    auto read = [](s32 w) { return (w * 5 - 160) / 9; };
    s32 w = (9 * c + 160) / 5;
    s32 best = -1;
    for (s32 k = w - 2; k <= w + 2; k++)
        if (k >= 0 && k < 0x7FFF && (best < 0 || std::abs(read(k) - c) < std::abs(read(best) - c))) best = k;
    return (u16)(best < 0 ? 0 : best);
}

// Degrees and ten-thousandths of a minute of |a| (thousandths of an arc-second), rounded.
void dsm_coordinate(u8 *p, s32 a, bool &hundred) {
    u32 m = a < 0 ? 0u - (u32)a : (u32)a;
    u32 deg = m / 3600000, minutes = (m % 3600000 + 3) / 6; // ten-thousandths of a minute
    if (minutes >= 600000) {
        deg++;
        minutes -= 600000;
    }
    hundred = deg >= 100;
    u32 bcd = to_bcd(minutes, 6);
    p[0] = (u8)bcd;
    p[1] = (u8)(bcd >> 8);
    p[2] = (u8)(bcd >> 16);
    p[3] = (u8)to_bcd(deg % 100, 2);
}

// A byte of the value in steps of `step`, rounded; 0 when not set.
u8 dsm_byte(int idx, s32 step) {
    return has(idx) ? clamp_byte((get(idx, 0) + step / 2) / step) : 0;
}

void dsm_build_frame(int type) {
    memset(frame, 0, sizeof frame);
    u8 *p = frame;
    switch (type) {
    case DSM_RPM_FRAME: {
        p[0] = 0x7E;
        put_word(p, 1, dsm_rpm_word(get(TELEM_DSM_FLOG_RPM1, 0)), false);
        put_word(p, 2, has(TELEM_DSM_FLOG_VOLT2) ? (u16)get(TELEM_DSM_FLOG_VOLT2, 0) : NO_DATA, false);
        put_word(p, 3, has(TELEM_DSM_FLOG_TEMP1) ? dsm_temp_word(get(TELEM_DSM_FLOG_TEMP1, 0)) : 0x7FFF,
                 false);
        return;
    }
    case DSM_GPS_STATUS: {
        p[0] = 0x17;
        // Tenths of a knot (51.44 mm/s each), rounded.
        s32 knots = (s32)(((int64_t)get(TELEM_GPS_SPEED, 0) * 108 + 2778) / 5556);
        put_word(p, 1, (u16)to_bcd((u32)knots, 4), true);
        u32 t = (u32)get(TELEM_GPS_TIME, 0);
        p[5] = (u8)to_bcd(t & 0x3F, 2);
        p[6] = (u8)to_bcd(t >> 6 & 0x3F, 2);
        p[7] = (u8)to_bcd(t >> 12 & 0x1F, 2);
        p[8] = (u8)to_bcd((u32)get(TELEM_GPS_SATCOUNT, 0), 2);
        s32 alt = get(TELEM_GPS_ALT, 0);
        u32 dm = (u32)(((int64_t)(alt < 0 ? -(int64_t)alt : alt) + 50) / 100); // decimetres
        p[9] = (u8)to_bcd(dm / 10000, 2);
        return;
    }
    case DSM_GPS_POSITION: {
        p[0] = 0x16;
        s32 alt = get(TELEM_GPS_ALT, 0);
        u32 dm = (u32)(((int64_t)(alt < 0 ? -(int64_t)alt : alt) + 50) / 100);
        put_word(p, 1, (u16)to_bcd(dm % 10000, 4), true);
        bool hundred = false;
        s32 lat = get(TELEM_GPS_LAT, 0), lon = get(TELEM_GPS_LONG, 0);
        dsm_coordinate(&p[4], lat, hundred);
        dsm_coordinate(&p[8], lon, hundred);
        put_word(p, 6, (u16)to_bcd((u32)get(TELEM_GPS_HEADING, 0), 4), true);
        p[15] =
            (u8)((lat >= 0 ? 0x01 : 0) | (lon >= 0 ? 0x02 : 0) | (hundred ? 0x04 : 0) | (alt < 0 ? 0x80 : 0));
        return;
    }
    case DSM_TURBINE:
        p[0] = 0x15;
        p[2] = clamp_byte(get(TELEM_DSM_JETCAT_STATUS, 0));
        p[3] = (u8)to_bcd((u32)get(TELEM_DSM_JETCAT_THROTTLE, 0), 2);
        put_word(p, 2, (u16)to_bcd((u32)get(TELEM_DSM_JETCAT_PACKVOLT, 0), 4), true);
        put_word(p, 3, (u16)to_bcd((u32)get(TELEM_DSM_JETCAT_PUMPVOLT, 0), 4), true);
        put_word(p, 4, (u16)to_bcd((u32)get(TELEM_DSM_JETCAT_RPM, 0), 3), true);
        put_word(p, 6, (u16)to_bcd((u32)get(TELEM_DSM_JETCAT_TEMPEGT, 0), 4), true);
        p[15] = clamp_byte(get(TELEM_DSM_JETCAT_OFFCOND, 0));
        return;
    case DSM_ESC: {
        p[0] = 0x20;
        auto word = [](int idx, s32 step) {
            return has(idx) ? (u16)((get(idx, 0) + step / 2) / step) : NO_DATA;
        };
        put_word(p, 1, word(TELEM_DSM_ESC_RPM, 10), false);
        put_word(p, 2, word(TELEM_DSM_ESC_VOLT1, 1), false);
        put_word(p, 3, word(TELEM_DSM_ESC_TEMP1, 1), false);
        put_word(p, 4, word(TELEM_DSM_ESC_AMPS1, 1), false);
        put_word(p, 5, word(TELEM_DSM_ESC_TEMP2, 1), false);
        p[12] = dsm_byte(TELEM_DSM_ESC_AMPS2, 1);
        p[13] = dsm_byte(TELEM_DSM_ESC_VOLT2, 5);
        p[14] = dsm_byte(TELEM_DSM_ESC_THROTTLE, 5);
        p[15] = dsm_byte(TELEM_DSM_ESC_OUTPUT, 5);
        return;
    }
    default:
        break;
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
    if (counters) {
        auto add = [p](int k, u32 n) {
            u32 v = (u32)(p[2 * k] << 8 | p[2 * k + 1]) + n;
            put_word(p, k, (u16)(v > 0xFFFE ? 0xFFFE : v), false);
        };
        add(TELEM_DSM_FLOG_FRAMELOSS - TELEM_DSM_FLOG_FADESA + 1, dsm_lost_frames);
        add(TELEM_DSM_FLOG_HOLDS - TELEM_DSM_FLOG_FADESA + 1, dsm_holds);
    }
    if (f.type == 0x0A) {
        p[15] = 0;
        for (int i = 0; i < 4; i++)
            if (get(TELEM_DSM_PBOX_ALARMV1 + i, 0)) p[15] |= (u8)(1 << i);
    }
}

void open_window() {
    pending = false;
    Receiver r = receiver();
    if (r == Receiver::DSM && num_set > 0) count_losses(!link_up);
    if (!active()) return;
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

// The transmitter counts the altitude from its ground: the first one it hears after its start,
// which its test telemetry may have given before this receiver was first heard. So the vario
// first sends a ground of its own, learns from the record what the transmitter made of it (that
// ground less the transmitter's), and then sends every altitude shifted by as much: the record
// shows the altitude set. Its ground is high enough that every altitude the record holds goes
// with a positive number of metres (the sign rides on the metres), and has two digits of
// centimetres, which tell the transmitter that centimetres come in two digits.
constexpr s32 HUB_GROUND_CM = 100010;
enum class Ground { UNSENT, SENT, PARSED, KNOWN };
Ground ground; // since the transmitter's chip was reset
s32 ground_shift;
int windows, ground_window; // receive windows answered; the one that took the ground's end

void put_record(u8 id, u16 value);
void put_sport(u16 id, u32 v);

// In each round of the stream: whether the altitude may go now (the shift is known).
bool ground_round(bool hub) {
    switch (ground) {
    case Ground::UNSENT:
        if (hub) {
            put_record(0x10, HUB_GROUND_CM / 100);
            put_record(0x21, HUB_GROUND_CM % 100);
            stream[stream_len++] = HUB_START; // completes the record now
        } else {
            put_sport(0x0100, 0);
        }
        ground = Ground::SENT;
        return false;
    case Ground::SENT: // the last bytes of the ground may be in the frame being built
        ground = Ground::PARSED;
        ground_window = windows;
        return false;
    case Ground::PARSED:
        if (windows == ground_window) return false; // that frame is not read yet
        ground_shift = Telemetry.value[TELEM_FRSKY_ALTITUDE];
        ground = Ground::KNOWN;
        return true;
    case Ground::KNOWN:
        break;
    }
    return true;
}

int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The number of tenths of a volt whose reading (n x 2100 / 110, in hundredths) is closest.
s32 hub_volta_tenths(s32 hundredths) {
    s32 best = (s32)(((int64_t)hundredths * 110 + 1050) / 2100);
    for (s32 n = best - 1; n <= best + 1; n++)
        if (n >= 0 && std::abs(n * 2100 / 110 - hundredths) < std::abs(best * 2100 / 110 - hundredths))
            best = n;
    return best < 0 ? 0 : best;
}

// The hundredths of a knot whose reading (h x 5556 / 1080 mm/s) is closest.
s32 hub_speed_hundredths(s32 mm_s) {
    s32 best = (s32)(((int64_t)mm_s * 1080 + 2778) / 5556);
    auto off = [mm_s](s32 h) { return std::abs((s32)((int64_t)h * 5556 / 1080) - mm_s); };
    for (s32 h = best - 1; h <= best + 1; h++)
        if (h >= 0 && off(h) < off(best)) best = h;
    return best;
}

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
    if (has(TELEM_FRSKY_VOLTA)) {
        // Volts and tenths in two records; the transmitter reads n x 2100 / 110 of n tenths.
        s32 n = hub_volta_tenths(get(TELEM_FRSKY_VOLTA, 0));
        put_record(0x3A, (u16)(n / 10));
        put_record(0x3B, (u16)(n % 10));
    }
    if (has(TELEM_FRSKY_ALTITUDE) && ground_round(true)) {
        s32 cm = get(TELEM_FRSKY_ALTITUDE, 0) + HUB_GROUND_CM - ground_shift;
        put_record(0x10, (u16)floor_div(cm, 100));
        put_record(0x21, (u16)(cm - floor_div(cm, 100) * 100));
    }
    if (has(TELEM_GPS_ALT)) {
        // Metres, then centimetres above them (the metres round down).
        s32 cm = (s32)floor_div((int64_t)get(TELEM_GPS_ALT, 0) + 5, 10);
        s32 m = (s32)floor_div(cm, 100);
        put_record(0x01, (u16)m);
        put_record(0x09, (u16)(cm - m * 100));
    }
    if (has(TELEM_GPS_SPEED)) {
        s32 h = hub_speed_hundredths(get(TELEM_GPS_SPEED, 0)); // hundredths of a knot
        put_record(0x11, (u16)(h / 100));
        put_record(0x19, (u16)(h % 100));
    }
    for (int lat = 0; lat < 2; lat++) {
        int idx = lat ? TELEM_GPS_LAT : TELEM_GPS_LONG;
        if (!has(idx)) continue;
        s32 a = get(idx, 0);
        u32 m = a < 0 ? 0u - (u32)a : (u32)a;
        u32 deg = m / 3600000, minutes = m % 3600000 / 60000, frac = (m % 60000 + 3) / 6;
        if (frac >= 10000) {
            frac -= 10000;
            if (++minutes == 60) {
                minutes = 0;
                deg++;
            }
        }
        put_record(lat ? 0x13 : 0x12, (u16)(deg * 100 + minutes)); // ddmm
        put_record(lat ? 0x1B : 0x1A, (u16)frac);
        put_record(lat ? 0x23 : 0x22, (u16)(lat ? (a < 0 ? 'S' : 'N') : (a < 0 ? 'W' : 'E')));
    }
    if (has(TELEM_GPS_TIME)) {
        u32 t = (u32)get(TELEM_GPS_TIME, 0);
        put_record(0x15, (u16)((t >> 17 & 0x1F) | (t >> 22 & 0x0F) << 8)); // day, month
        put_record(0x16, (u16)(t >> 26));                                  // year - 2000
        put_record(0x17, (u16)((t >> 12 & 0x1F) | (t >> 6 & 0x3F) << 8));  // hour, minute
        put_record(0x18, (u16)(t & 0x3F));                                 // second: the time is read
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
    if (has(TELEM_FRSKY_ALTITUDE) && ground_round(false)) // centimetres, from a ground of 0
        put_sport(0x0100, (u32)(get(TELEM_FRSKY_ALTITUDE, 0) - ground_shift));
    if (has(TELEM_GPS_TIME)) {
        u32 t = (u32)get(TELEM_GPS_TIME, 0);
        // The date (a low byte other than 0), then the time, which completes the reading.
        put_sport(0x0850, 0xFF | (t >> 17 & 0x1F) << 8 | (t >> 22 & 0x0F) << 16 | (t >> 26) << 24);
        put_sport(0x0850, (t & 0x3F) << 8 | (t >> 6 & 0x3F) << 16 | (t >> 12 & 0x1F) << 24);
    }
    if (has(TELEM_GPS_ALT)) // centimetres, rounded
        put_sport(0x0820, (u32)(s32)floor_div((int64_t)get(TELEM_GPS_ALT, 0) + 5, 10));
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
    windows++;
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

void EMU_StubReset(int module) {
    if (module == CC2500) {
        // A transmitter starting over takes the next altitude it hears as its ground.
        frsky::ground = frsky::Ground::UNSENT;
        frsky::ground_shift = 0;
        frsky::stream_len = frsky::stream_pos = 0;
    }
}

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

namespace {
// What a receiver's frames can hold of a value, in record units (the rest is refused).
struct Carried {
    int idx;
    s32 lo, hi;
};
constexpr s32 WORD = 0xFFFE; // a 16-bit word, all ones meaning no data
constexpr Carried DEVO_CARRIED[] = {
    {TELEM_DEVO_VOLT1, 0, 255},    {TELEM_DEVO_VOLT2, 0, 255},      {TELEM_DEVO_VOLT3, 0, 255},
    {TELEM_DEVO_TEMP1, 0, 254},    {TELEM_DEVO_TEMP2, 0, 254},      {TELEM_DEVO_TEMP3, 0, 254},
    {TELEM_DEVO_TEMP4, 0, 254},    {TELEM_DEVO_RPM1, 0, 255 * 120}, {TELEM_DEVO_RPM2, 0, 255 * 120},
    {TELEM_GPS_ALT, 0, 9999999}, // the text has no sign
    {TELEM_GPS_SPEED, 0, 9999999},
};
constexpr Carried DSM_CARRIED[] = {
    {TELEM_DSM_FLOG_FADESA, 0, WORD},
    {TELEM_DSM_FLOG_FADESB, 0, WORD},
    {TELEM_DSM_FLOG_FADESL, 0, WORD},
    {TELEM_DSM_FLOG_FADESR, 0, WORD},
    {TELEM_DSM_FLOG_FRAMELOSS, 0, WORD},
    {TELEM_DSM_FLOG_HOLDS, 0, WORD},
    {TELEM_DSM_FLOG_VOLT1, 0, WORD},
    {TELEM_DSM_FLOG_VOLT2, 0, WORD},
    {TELEM_DSM_FLOG_RPM1, 60000000 / cyrf::DSM_RPM_MAX_WORD, 60000000 / cyrf::DSM_RPM_MIN_WORD}, // or 0
    {TELEM_DSM_FLOG_TEMP1, -17, 32767},
    {TELEM_DSM_AMPS1, -32768, 32766},
    {TELEM_DSM_PBOX_VOLT1, 0, WORD},
    {TELEM_DSM_PBOX_VOLT2, 0, WORD},
    {TELEM_DSM_PBOX_CAPACITY1, 0, WORD},
    {TELEM_DSM_PBOX_CAPACITY2, 0, WORD},
    {TELEM_DSM_AIRSPEED, 0, WORD},
    {TELEM_DSM_ALTITUDE, -32768, 32766},
    {TELEM_DSM_ALTITUDE_MAX, -32768, 32766},
    {TELEM_DSM_GFORCE_X, -32768, 32766},
    {TELEM_DSM_GFORCE_Y, -32768, 32766},
    {TELEM_DSM_GFORCE_Z, -32768, 32766},
    {TELEM_DSM_GFORCE_XMAX, -32768, 32766},
    {TELEM_DSM_GFORCE_YMAX, -32768, 32766},
    {TELEM_DSM_GFORCE_ZMAX, -32768, 32766},
    {TELEM_DSM_GFORCE_ZMIN, -32768, 32766},
    {TELEM_DSM_JETCAT_STATUS, 0, 255},
    {TELEM_DSM_JETCAT_THROTTLE, 0, 159},
    {TELEM_DSM_JETCAT_PACKVOLT, 0, 15999},
    {TELEM_DSM_JETCAT_PUMPVOLT, 0, 15999},
    {TELEM_DSM_JETCAT_RPM, 0, 1599}, // three digits of the word
    {TELEM_DSM_JETCAT_TEMPEGT, 0, 15999},
    {TELEM_DSM_JETCAT_OFFCOND, 0, 255},
    {TELEM_DSM_RXPCAP_AMPS, -32768, 32766},
    {TELEM_DSM_RXPCAP_CAPACITY, -32768, 32766},
    {TELEM_DSM_RXPCAP_VOLT, 0, WORD},
    {TELEM_DSM_FPCAP_AMPS, -32768, 32766},
    {TELEM_DSM_FPCAP_CAPACITY, -32768, 32766},
    {TELEM_DSM_FPCAP_TEMP, 0, WORD},
    {TELEM_DSM_VARIO_ALTITUDE, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE1, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE2, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE3, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE4, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE5, -32768, 32766},
    {TELEM_DSM_VARIO_CLIMBRATE6, -32768, 32766},
    {TELEM_DSM_ESC_AMPS1, 0, WORD},
    {TELEM_DSM_ESC_AMPS2, 0, 255},
    {TELEM_DSM_ESC_VOLT1, 0, WORD},
    {TELEM_DSM_ESC_VOLT2, 0, 255 * 5},
    {TELEM_DSM_ESC_TEMP1, 0, WORD},
    {TELEM_DSM_ESC_TEMP2, 0, WORD},
    {TELEM_DSM_ESC_RPM, 0, WORD * 10},
    {TELEM_DSM_ESC_THROTTLE, 0, 255 * 5},
    {TELEM_DSM_ESC_OUTPUT, 0, 255 * 5},
    {TELEM_GPS_ALT, -99999949, 99999949}, // six digits of decimetres
    {TELEM_GPS_LAT, -359999999, 359999999},
    {TELEM_GPS_LONG, -719999999, 719999999},
    {TELEM_GPS_SPEED, 0, 15999 * 5556 / 108}, // four digits of tenths of a knot
    {TELEM_GPS_SATCOUNT, 0, 159},
    {TELEM_GPS_HEADING, 0, 15999},
    {TELEM_GPS_TIME, 0, (1 << 17) - 1}, // no date
};
constexpr Carried AFHDS2A_CARRIED[] = {
    {TELEM_FRSKY_VOLT1, 0, 0xFFFF},
    {TELEM_FRSKY_RSSI, -255, 0},
};
constexpr Carried FRSKY_HUB_CARRIED[] = {
    {TELEM_FRSKY_RSSI, 0, 255},
    {TELEM_FRSKY_VOLT1, 0, 255 * 52 / 10},
    {TELEM_FRSKY_LQI, 0, 127},
    {TELEM_FRSKY_LRSSI, -128 / 2 - 70, 127 / 2 - 70},
    {TELEM_FRSKY_VOLT3, 0, 0xFFFF - 2000},
    {TELEM_FRSKY_TEMP1, -32768, 32767},
    {TELEM_FRSKY_TEMP2, -32768, 32767},
    {TELEM_FRSKY_RPM, 0, 0xFFFF},
    {TELEM_FRSKY_FUEL, 0, 0xFFFF},
    {TELEM_FRSKY_CELL1, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL2, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL3, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL4, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL5, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL6, 0, 0xFFF / 5},
    {TELEM_FRSKY_CURRENT, 0, 0xFFFF},
    {TELEM_FRSKY_VARIO, -32768, 32767},
    {TELEM_FRSKY_VOLTA, 0, 1000000},
    {TELEM_FRSKY_ALTITUDE, -frsky::HUB_GROUND_CM, 32767 * 100 + 99 - frsky::HUB_GROUND_CM},
    {TELEM_GPS_ALT, -327680000, 327679990}, // signed metres and centimetres
    {TELEM_GPS_SPEED, 0, 160000000},
    {TELEM_GPS_LAT, -324000000, 324000000},
    {TELEM_GPS_LONG, -648000000, 648000000},
};
constexpr Carried FRSKY_SPORT_CARRIED[] = {
    {TELEM_FRSKY_RSSI, 0, 127},
    {TELEM_FRSKY_VOLT1, 0, 1270},
    {TELEM_FRSKY_LQI, 0, 127},
    {TELEM_FRSKY_LRSSI, -128 / 2 - 70, 127 / 2 - 70},
    {TELEM_FRSKY_VOLT3, 0, 255 * 132 / 100},
    {TELEM_FRSKY_CELL1, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL2, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL3, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL4, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL5, 0, 0xFFF / 5},
    {TELEM_FRSKY_CELL6, 0, 0xFFF / 5},
    {TELEM_GPS_SPEED, 0, 198000000},
    {TELEM_GPS_LAT, -324000000, 324000000},
    {TELEM_GPS_LONG, -648000000, 648000000},
};

template <size_t N> const Carried *find(const Carried (&table)[N], int idx) {
    for (const Carried &c : table)
        if (c.idx == idx) return &c;
    return nullptr;
}

char refusal[256];

const char *refuse(int idx, const char *why) {
    char name[TELEM_STR_LEN];
    int type = TELEMETRY_Type();
    TELEMETRY_SetType(EMU_RxFamily());
    TELEMETRY_ShortName(name, idx);
    TELEMETRY_SetType(type);
    snprintf(refusal, sizeof refusal, "the receiver cannot send that %s: %s", name, why);
    return refusal;
}

const char *refuse_range(int idx, s32 lo, s32 hi) {
    char a[40], b[40], why[120];
    EMU_RxFormatValue(EMU_RxFamily(), idx, lo, a, sizeof a);
    EMU_RxFormatValue(EMU_RxFamily(), idx, hi, b, sizeof b);
    snprintf(why, sizeof why, "its frame carries %s to %s", a, b);
    return refuse(idx, why);
}
} // namespace

const char *EMU_RxRefusal(int idx, s32 value) {
    const Carried *c = nullptr;
    s32 gain = 0;
    switch (receiver()) {
    case Receiver::DEVO:
        c = find(DEVO_CARRIED, idx);
        break;
    case Receiver::DSM:
        if (idx == TELEM_DSM_FLOG_RPM1 && value == 0) return nullptr; // "no reading" reads 0
        if (idx == TELEM_GPS_TIME && ((u32)value >> 17))
            return refuse(idx, "the DSM GPS sends the time of day without a date");
        c = find(DSM_CARRIED, idx);
        break;
    case Receiver::AFHDS2A:
        c = find(AFHDS2A_CARRIED, idx);
        break;
    case Receiver::FRSKY_HUB:
        gain = (u8)Model.proto_opts[frsky::AD2GAIN_OPTION] * 132;
        if (idx == TELEM_FRSKY_VOLT2 && (value < 0 || value > (s32)(255 * gain / 1000)))
            return refuse_range(idx, 0, (s32)(255 * gain / 1000)); // A2 as the AD2GAIN option scales it
        c = find(FRSKY_HUB_CARRIED, idx);
        break;
    case Receiver::FRSKY_SPORT:
        gain = (u8)Model.proto_opts[frsky::SPORT_AD2GAIN_OPTION] * 132;
        if (idx == TELEM_FRSKY_VOLT2 && (value < 0 || value > (s32)(255 * gain / 10000)))
            return refuse_range(idx, 0, (s32)(255 * gain / 10000));
        c = find(FRSKY_SPORT_CARRIED, idx);
        break;
    case Receiver::NONE:
        break;
    }
    if (c && (value < c->lo || value > c->hi)) return refuse_range(idx, c->lo, c->hi);
    return nullptr;
}

int EMU_RxSetValue(int idx, s32 value) {
    if (idx <= 0 || idx >= NUM_INDICES || !can_send(idx) || EMU_RxRefusal(idx, value)) return 0;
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
    cyrf::dsm_lost_frames = cyrf::dsm_holds = 0;
    cyrf::dsm_missed_in_row = 0;
    frsky::stream_len = frsky::stream_pos = 0; // no records of the values forgotten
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

// ---- Values as the telemetry pages show them ----
namespace {
enum class Form { NUMBER, ONOFF, DSM_AMPS, DEGREES, METRES3, KMH, TIME };

struct Shown {
    Form form;
    int decimals;
    s32 offset; // record = shown value + offset (DEVO temperatures)
    char unit;  // the unit letter the page appends, 0 for none
};

s32 power10(int n) {
    s32 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// How `family` shows `idx`: the decimals and unit are the ones the page prints (read from a
// value of 1 formatted in metric units), a few indices have a form of their own. False for an
// index the family does not have.
bool shown_form(int family, int idx, Shown &s) {
    s = {Form::NUMBER, 0, 0, 0};
    switch (idx) {
    case TELEM_GPS_LAT:
    case TELEM_GPS_LONG:
        s.form = Form::DEGREES;
        return true;
    case TELEM_GPS_ALT:
        s.form = Form::METRES3;
        return true;
    case TELEM_GPS_SPEED:
        s.form = Form::KMH;
        return true;
    case TELEM_GPS_TIME:
        s.form = Form::TIME;
        return true;
    case TELEM_GPS_SATCOUNT:
        return true;
    case TELEM_GPS_HEADING:
        s.decimals = 1;
        return true;
    default:
        break;
    }
    int last = family == TELEM_DEVO  ? (int)TELEM_DEVO_LAST
               : family == TELEM_DSM ? (int)TELEM_DSM_LAST
                                     : (int)TELEM_FRSKY_LAST;
    if (idx <= 0 || idx >= last || family < 0 || family > TELEM_DSM) return false;
    if (family == TELEM_DSM) {
        if (idx >= TELEM_DSM_PBOX_ALARMV1 && idx <= TELEM_DSM_PBOX_ALARMC2) {
            s.form = Form::ONOFF;
            return true;
        }
        if (idx == TELEM_DSM_JETCAT_STATUS || idx == TELEM_DSM_JETCAT_OFFCOND) return true; // codes
        if (idx == TELEM_DSM_AMPS1) {
            s = {Form::DSM_AMPS, 1, 0, 'A'};
            return true;
        }
    }
    int type = TELEMETRY_Type();
    u8 units = Transmitter.telem;
    TELEMETRY_SetType(family);
    Transmitter.telem &= (u8) ~(TELEMUNIT_FEET | TELEMUNIT_FAREN);
    char text[TELEM_STR_LEN];
    TELEMETRY_GetValueStrByValue(text, idx, 1);
    Transmitter.telem = units;
    TELEMETRY_SetType(type);
    size_t len = strlen(text);
    if (len && !isdigit((unsigned char)text[len - 1])) s.unit = text[--len];
    text[len] = 0;
    if (const char *point = strchr(text, '.')) s.decimals = (int)strlen(point + 1);
    if (family == TELEM_DEVO && s.unit == 'C') s.offset = 20;
    return true;
}

// A decimal number of at most `decimals` places into an integer of that many implied places.
bool parse_fixed(const char *&p, int decimals, int64_t &out) {
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (!isdigit((unsigned char)*p) && !(*p == '.' && isdigit((unsigned char)p[1]))) return false;
    int64_t v = 0;
    for (; isdigit((unsigned char)*p); p++) {
        v = v * 10 + (*p - '0');
        if (v > 100000000000LL) return false;
    }
    int places = 0;
    if (*p == '.') {
        p++;
        for (; isdigit((unsigned char)*p); p++, places++) {
            if (places >= decimals) return false;
            v = v * 10 + (*p - '0');
        }
    }
    for (; places < decimals; places++)
        v *= 10;
    out = neg ? -v : v;
    return true;
}

bool fits(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Digits only, `min` to `max` of them, then the character `end` (0: nothing required).
bool digits(const char *&p, int min, int max, char end, unsigned &out) {
    int n = 0;
    out = 0;
    for (; n < max && isdigit((unsigned char)*p); n++, p++)
        out = out * 10 + (unsigned)(*p - '0');
    if (n < min) return false;
    if (end && *p++ != end) return false;
    return true;
}

bool parse_time(const char *p, s32 &out) {
    unsigned h, m, s, year = 2000, month = 0, day = 0;
    if (!digits(p, 1, 2, ':', h) || !digits(p, 2, 2, ':', m) || !digits(p, 2, 2, 0, s)) return false;
    if (*p == ' ' || *p == 'T') {
        p++;
        if (!digits(p, 4, 4, '-', year) || !digits(p, 2, 2, '-', month) || !digits(p, 2, 2, 0, day))
            return false;
        if (year < 2000 || year > 2063 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    }
    if (*p || h > 23 || m > 59 || s > 59) return false;
    out = (s32)((year - 2000) << 26 | month << 22 | day << 17 | h << 12 | m << 6 | s);
    return true;
}
} // namespace

int EMU_RxParseValue(int family, int idx, const char *text, s32 *value) {
    Shown s;
    if (!text || !shown_form(family, idx, s)) return 0;
    const char *p = text;
    int64_t v = 0;
    switch (s.form) {
    case Form::ONOFF:
        if (!strcasecmp(text, "on") || !strcmp(text, "1"))
            *value = 1;
        else if (!strcasecmp(text, "off") || !strcmp(text, "0"))
            *value = 0;
        else
            return 0;
        return 1;
    case Form::TIME:
        return parse_time(text, *value);
    case Form::DEGREES: {
        // Seven places: a ten-millionth of a degree is less than a thousandth of an arc-second.
        if (!parse_fixed(p, 7, v) || *p) return 0;
        int64_t limit = (idx == TELEM_GPS_LAT ? 90 : 180) * 10000000LL;
        if (v < -limit || v > limit) return 0;
        int64_t ms = v * 36 / 100; // thousandths of an arc-second, rounded half away from zero
        int64_t rest = v * 36 % 100;
        if (rest >= 50) ms++;
        if (rest <= -50) ms--;
        *value = (s32)ms;
        return 1;
    }
    case Form::METRES3:
        if (!parse_fixed(p, 3, v) || (*p == 'm' && p++, *p) || !fits(v)) return 0;
        *value = (s32)v;
        return 1;
    case Form::KMH: {
        // The page shows mm/s x 3.6, truncated: the smallest speed that shows at least this.
        if (!parse_fixed(p, 3, v) || *p || v < 0) return 0;
        v = (v * 1000 + 3599) / 3600;
        if (!fits(v)) return 0;
        *value = (s32)v;
        return 1;
    }
    case Form::DSM_AMPS: {
        // The page shows v x 1.96791: the value whose page shows this, or the nearest one.
        if (!parse_fixed(p, 1, v) || (*p == s.unit && p++, *p)) return 0;
        int64_t best = v * 100000 / 196791;
        for (int64_t c = best - 2; c <= best + 2; c++)
            if (llabs(c * 196791 / 100000 - v) < llabs(best * 196791 / 100000 - v)) best = c;
        if (!fits(best)) return 0;
        *value = (s32)best;
        return 1;
    }
    case Form::NUMBER:
        if (!parse_fixed(p, s.decimals, v) || (s.unit && *p == s.unit && p++, *p)) return 0;
        v += (int64_t)s.offset * power10(s.decimals);
        if (!fits(v)) return 0;
        *value = (s32)v;
        return 1;
    }
    return 0;
}

const char *EMU_RxFormatValue(int family, int idx, s32 value, char *out, int len) {
    Shown s;
    if (!shown_form(family, idx, s)) {
        snprintf(out, (size_t)len, "%d", (int)value);
        return out;
    }
    auto fixed = [&](int64_t v, int decimals) {
        int64_t scale = power10(decimals);
        int64_t a = v < 0 ? -v : v;
        if (decimals)
            snprintf(out, (size_t)len, "%s%lld.%0*lld", v < 0 ? "-" : "", (long long)(a / scale), decimals,
                     (long long)(a % scale));
        else
            snprintf(out, (size_t)len, "%lld", (long long)v);
    };
    switch (s.form) {
    case Form::ONOFF:
        snprintf(out, (size_t)len, "%s", value ? "On" : "Off");
        break;
    case Form::TIME: {
        u32 t = (u32)value;
        int n = snprintf(out, (size_t)len, "%02u:%02u:%02u", (unsigned)(t >> 12 & 0x1F),
                         (unsigned)(t >> 6 & 0x3F), (unsigned)(t & 0x3F));
        if ((t >> 17) && n > 0 && n < len)
            snprintf(out + n, (size_t)(len - n), " %04u-%02u-%02u", (unsigned)((t >> 26) + 2000),
                     (unsigned)(t >> 22 & 0x0F), (unsigned)(t >> 17 & 0x1F));
        break;
    }
    case Form::DEGREES: {
        // Ten-millionths of a degree, rounded: reads back as the same thousandth of a second.
        int64_t v = (int64_t)value * 100;
        v = (v + (v < 0 ? -18 : 18)) / 36;
        fixed(v, 7);
        break;
    }
    case Form::METRES3:
        fixed(value, 3);
        break;
    case Form::KMH:
        fixed((int64_t)(u32)value * 3600 / 1000, 3);
        break;
    case Form::DSM_AMPS:
        fixed((int64_t)value * 196791 / 100000, 1);
        break;
    case Form::NUMBER:
        fixed((int64_t)value - (int64_t)s.offset * power10(s.decimals), s.decimals);
        break;
    }
    return out;
}
