// The data logger.
//
// "datalog.bin" has a fixed size and is zero where nothing was written yet. It holds headers
// (the selection in force) and records (0xFF, then the selected items in index order); a zero
// byte where a header or record would start ends the data. The logger appends after the data
// it finds at start-up and stops when the file is full.
#include "datalog.h"

#include "config/model.h"
#include "inputs.h"
#include "mixer.h"
#include "telemetry.h"
#include "timer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
constexpr const char *DLOG_FILE = "datalog.bin";
constexpr u32 sample_rate[DLOG_RATE_LAST] = {1000, 5000, 10000, 30000, 60000};
constexpr const char *rate_names[DLOG_RATE_LAST] = {
    _tr_noop("1 sec"), _tr_noop("5 sec"), _tr_noop("10 sec"), _tr_noop("30 sec"), _tr_noop("60 sec"),
};
constexpr u32 UPDATE_PAUSE_MS = 4000;
constexpr int MAX_RECORD = 1 + 2 * DLOG_INPUTS + (DLOG_GPSLOC - DLOG_INPUTS) + 8 + 3 * 4;
static_assert(MAX_RECORD == 1 + 194, "a full record carries 194 data bytes");

FILE *fh;
int dlog_size;
u32 next_update;
u8 need_header_update;
u16 data_size;

// Where the next header or record goes, and the selection and rate of the header in force
// there. Records are written only under a header that describes them, whoever changed the
// selection and whether or not they said so.
int dlog_pos;
u8 header_source[NUM_DATALOG_BYTES];
u8 header_rate;
bool have_header;

// Why the file cannot be logged to (short, untranslated), or null: a missing file is no problem,
// the logger is simply off.
const char *problem;

// Too small for a header and one record of the current selection: nothing can ever be logged.
bool too_small() {
    return fh && dlog_size < DLOG_HEADER_SIZE + 1 + DATALOG_GetSize(Model.datalog.source);
}

bool selected(const u8 *src, int idx) {
    return src[idx / 8] & (1 << (idx % 8));
}

void put16(u8 *&p, u32 v) {
    *p++ = v & 0xFF;
    *p++ = (v >> 8) & 0xFF;
}

void put32(u8 *&p, u32 v) {
    put16(p, v & 0xFFFF);
    put16(p, v >> 16);
}

u8 percent_byte(int source) {
    s32 v = MIXER_GetSourceVal(source, APPLY_SAFETY | APPLY_SCALAR) / 100;
    if (v > 127) v = 127;
    if (v < -128) v = -128;
    return (u8)(s8)v;
}

// A timer in whole seconds as its signed 16-bit field holds it: beyond about 9 hours either way
// it stays at the end of the field rather than wrapping to a small or negative time.
s16 timer_seconds(int timer) {
    s32 s = TIMER_GetValue(timer) / 1000;
    return (s16)(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
}

// The data of one record for the selection `src`; returns the bytes written.
int fill_record(u8 *out, const u8 *src) {
    u8 *p = out;
    *p++ = DLOG_RECORD_MARK;
    for (int i = 0; i < DLOG_LAST; i++) {
        if (!selected(src, i)) continue;
        if (i < DLOG_TELEMETRY)
            put16(p, (u32)timer_seconds(i - DLOG_TIMERS));
        else if (i < DLOG_INPUTS)
            put16(p, (u32)TELEMETRY_GetValue(i - DLOG_TELEMETRY + 1));
        else if (i < DLOG_GPSLOC)
            *p++ = percent_byte(i - DLOG_INPUTS + 1);
        else if (i == DLOG_GPSLOC) {
            put32(p, (u32)Telemetry.gps.latitude);
            put32(p, (u32)Telemetry.gps.longitude);
        } else if (i == DLOG_GPSALT)
            put32(p, (u32)Telemetry.gps.altitude);
        else if (i == DLOG_GPSSPEED)
            put32(p, Telemetry.gps.velocity);
        else
            put32(p, Telemetry.gps.time);
    }
    return (int)(p - out);
}

bool header_matches() {
    return have_header && header_rate == Model.datalog.rate &&
           memcmp(header_source, Model.datalog.source, NUM_DATALOG_BYTES) == 0;
}

// Zero `len` bytes at `pos`, so that whatever was there reads as the end of the data.
bool clear_bytes(int pos, int len) {
    static const u8 zeros[64] = {};
    if (fseek(fh, pos, SEEK_SET) != 0) return false;
    while (len > 0) {
        int n = len < (int)sizeof(zeros) ? len : (int)sizeof(zeros);
        if (fwrite(zeros, 1, n, fh) != (size_t)n) return false;
        len -= n;
    }
    return fflush(fh) == 0;
}

// Walk the headers and records from the start to the end of the data. A header or record cut
// off by the end of the file is not data: it is cleared, so that new data starts in its place.
void find_data_end() {
    int pos = 0;
    int record_size = 1;
    have_header = false;
    for (;;) {
        u8 buf[DLOG_HEADER_SIZE];
        if (fseek(fh, pos, SEEK_SET) != 0) break;
        size_t n = fread(buf, 1, sizeof(buf), fh);
        if (n == 0 || buf[0] == 0) break;
        if (buf[0] == DLOG_RECORD_MARK) {
            if (pos + record_size > dlog_size) {
                clear_bytes(pos, dlog_size - pos);
                break;
            }
            pos += record_size;
        } else {
            if (n < sizeof(buf)) {
                clear_bytes(pos, dlog_size - pos);
                break;
            }
            pos += DLOG_HEADER_SIZE;
            record_size = 1 + DATALOG_GetSize(buf + 3);
            have_header = true;
            header_rate = buf[2];
            memcpy(header_source, buf + 3, NUM_DATALOG_BYTES);
        }
    }
    dlog_pos = pos;
    fseek(fh, dlog_pos, SEEK_SET);
}

// Write `len` bytes of `buf` at the end of the data in one piece, followed by the zero that
// marks the new end when there is room for it: whatever a damaged file holds beyond the old
// end must not read as data at the next start. `buf` has room for that byte. A failed write
// is undone as far as possible and ends logging, so that no half record is left for the next
// start to misread.
bool append(u8 *buf, int len) {
    int out = len;
    if (dlog_pos + len < dlog_size) buf[out++] = 0;
    if (fseek(fh, dlog_pos, SEEK_SET) == 0 && fwrite(buf, 1, out, fh) == (size_t)out && fflush(fh) == 0) {
        dlog_pos += len;
        return true;
    }
    tfp_printf("Datalog: cannot write '%s', logging stopped\n", DLOG_FILE);
    clear_bytes(dlog_pos, out);
    fclose(fh);
    fh = NULL;
    problem = _tr_noop("Log write failed");
    return false;
}
} // namespace

u32 DATALOG_RateInterval(int idx) {
    return idx >= 0 && idx < DLOG_RATE_LAST ? sample_rate[idx] : sample_rate[DLOG_RATE_1SEC];
}

int DATALOG_GetSize(const u8 *src) {
    int size = 0;
    for (int i = 0; i < DLOG_LAST; i++)
        if (!src || selected(src, i)) size += DATALOG_ItemSize(i);
    return size;
}

void DATALOG_ApplyMask(int idx, int set) {
    if (idx < 0 || idx >= DLOG_LAST) return;
    u8 bit = 1 << (idx % 8);
    if (set)
        Model.datalog.source[idx / 8] |= bit;
    else
        Model.datalog.source[idx / 8] &= ~bit;
}

const char *DATALOG_Source(char *str, int idx) {
    if (idx >= DLOG_TIMERS && idx < DLOG_TELEMETRY) return TIMER_Name(str, idx - DLOG_TIMERS);
    if (idx >= DLOG_TELEMETRY && idx < DLOG_INPUTS) return TELEMETRY_Name(str, idx - DLOG_TELEMETRY + 1);
    if (idx >= DLOG_INPUTS && idx < DLOG_GPSLOC) return INPUT_SourceName(str, idx - DLOG_INPUTS + 1);
    const char *name = "";
    switch (idx) {
    case DLOG_GPSLOC:
        name = _tr("GPS Coords");
        break;
    case DLOG_GPSALT:
        name = _tr("GPS Alt.");
        break;
    case DLOG_GPSSPEED:
        name = _tr("GPS Speed");
        break;
    case DLOG_GPSTIME:
        name = _tr("GPS Time");
        break;
    }
    strlcpy(str, name, DATALOG_NAME_LEN);
    return str;
}

const char *DATALOG_RateString(int idx) {
    return idx >= 0 && idx < DLOG_RATE_LAST ? _tr(rate_names[idx]) : "";
}

void DATALOG_Init() {
    next_update = 0;
    need_header_update = 1;
    if (fh) fclose(fh);
    dlog_pos = dlog_size = 0;
    problem = nullptr;
    fh = fopen(DLOG_FILE, "r+b");
    if (!fh && errno != ENOENT) {
        // Said once here, and shown on the data-log page for as long as it lasts.
        const char *why;
        if (errno == EISDIR) {
            why = "is a folder";
            problem = _tr_noop("Log is a folder");
        } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
            why = "is read-only";
            problem = _tr_noop("Log is read-only");
        } else {
            why = "cannot be opened";
            problem = _tr_noop("Log can't be opened");
        }
        tfp_printf("Datalog: '%s' %s, nothing is logged\n", DLOG_FILE, why);
    }
    if (fh) {
        setvbuf(fh, NULL, _IONBF, 0);
        if (fseek(fh, 0, SEEK_END) != 0 || (dlog_size = (int)ftell(fh)) < 0) {
            fclose(fh);
            fh = NULL;
        } else {
            find_data_end();
        }
    }
    data_size = DATALOG_GetSize(Model.datalog.source);
    if (too_small())
        tfp_printf("Datalog: '%s' has only %d bytes, too few to log\n", DLOG_FILE, dlog_size);
    tfp_printf("num data: %d data size: %d\n", DLOG_LAST, DATALOG_GetSize(NULL));
    next_update = CLOCK_getms();
}

void DATALOG_UpdateState() {
    next_update = CLOCK_getms() + UPDATE_PAUSE_MS;
    data_size = DATALOG_GetSize(Model.datalog.source);
    need_header_update = 1;
}

void DATALOG_Update() {
    if (!fh || !MIXER_SourceAsBoolean(Model.datalog.enable)) return;
    if (!header_matches()) {
        need_header_update = 1;
        data_size = DATALOG_GetSize(Model.datalog.source);
    }
    int needed = 1 + data_size + (need_header_update ? DLOG_HEADER_SIZE : 0);
    if (dlog_size - dlog_pos < needed) return;
    u32 now = CLOCK_getms();
    if ((s32)(now - next_update) < 0) return;

    u8 buf[DLOG_HEADER_SIZE + MAX_RECORD + 1];
    int len = 0;
    if (need_header_update) {
        buf[0] = DLOG_HEADER_BYTE0;
        buf[1] = DLOG_HEADER_BYTE1;
        buf[2] = Model.datalog.rate;
        memcpy(buf + 3, Model.datalog.source, NUM_DATALOG_BYTES);
        len = DLOG_HEADER_SIZE;
    }
    next_update = now + DATALOG_RateInterval(Model.datalog.rate);
    len += fill_record(buf + len, Model.datalog.source);
    if (!append(buf, len)) return;
    if (need_header_update) {
        need_header_update = 0;
        have_header = true;
        header_rate = Model.datalog.rate;
        memcpy(header_source, Model.datalog.source, NUM_DATALOG_BYTES);
    }
}

void DATALOG_Reset() {
    if (!fh) return;
    fempty(fh);
    dlog_pos = 0;
    have_header = false;
    DATALOG_UpdateState();
}

int DATALOG_Remaining() {
    return fh ? dlog_size - dlog_pos : 0;
}

const char *DATALOG_Problem() {
    if (problem) return problem;
    return too_small() ? _tr_noop("Log file too small") : nullptr;
}
