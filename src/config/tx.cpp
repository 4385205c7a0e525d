// Transmitter-wide settings: defaults, "tx.ini" reading and writing, change detection.
#include "config/tx.h"

#include "config/ini.h"
#include "config/language.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct Transmitter Transmitter;

static_assert(sizeof(struct Transmitter) == 152, "the record is checksummed as a block");
static_assert(sizeof(enum Mode) == 4);

namespace {
u32 crc32; // of the record as last loaded or written

const char FILENAME[] = "tx.ini";

// ---- The file's sections ----
// Each section with its keys, in the order they are written. A key is a number field of the
// record (or of one calibration) with the range the configuration pages allow; a number outside
// it is stored as the nearest end. Reader and writer both go by these tables.
struct Key {
    const char *name;
    u16 offset; // in the section's record
    u8 size;    // bytes of the field: 1, 2 or 4
    long long lo, hi;
};

#define KEY(name, rec, field, lo, hi)                                                                        \
    { name, (u16)offsetof(rec, field), (u8)sizeof(((rec *)nullptr)->field), lo, hi }

constexpr u32 MAX_MODELS = 255;
const Key TOP_KEYS[] = {
    KEY("current_model", struct Transmitter, current_model, 1, MAX_MODELS), // model 0 is the default model
    KEY("language", struct Transmitter, language, 0, 255),
    KEY("music_shutdown", struct Transmitter, music_shutdown, 0, 1),
    KEY("mode", struct Transmitter, mode, MODE_1, MODE_4),
    KEY("brightness", struct Transmitter, backlight, 0, 10),
    KEY("contrast", struct Transmitter, contrast, 0, 10),
    KEY("volume", struct Transmitter, volume, 0, 10),
    KEY("vibration", struct Transmitter, vibration_state, 0, 1),
    KEY("power_alarm", struct Transmitter, power_alarm, 0, 60),
    KEY("batt_alarm", struct Transmitter, batt_alarm, 5500, 12000),
    KEY("batt_critical", struct Transmitter, batt_critical, 0, 65535),
    KEY("batt_warning_interval", struct Transmitter, batt_warning_interval, 0, 60),
    KEY("splash_delay", struct Transmitter, splash_delay, 0, 255),
};
const Key CALIBRATE_KEYS[] = {
    KEY("max", struct StickCalibration, max, 0, 65535),
    KEY("min", struct StickCalibration, min, 0, 65535),
    KEY("zero", struct StickCalibration, zero, 0, 65535),
};
const Key AUTODIMMER_KEYS[] = {
    KEY("timer", struct AutoDimmer, timer, 0, 120000),
    KEY("dimvalue", struct AutoDimmer, backlight_dim_value, 0, 10),
};
const Key TIMERSETTINGS_KEYS[] = {
    KEY("prealerttime", struct CountDownTimerSettings, prealert_time, 0, 60000),
    KEY("prealertinterval", struct CountDownTimerSettings, prealert_interval, 0, 60000),
    KEY("timeupinterval", struct CountDownTimerSettings, timeup_interval, 0, 60000),
};
#undef KEY

const char SECTION_CALIBRATE[] = "calibrate";
const char SECTION_TELEMETRY[] = "telemetry";
const char TELEM_TEMP[] = "temp";
const char TELEM_LENGTH[] = "length";
const char *const TELEM_TEMP_VAL[] = {"celcius", "farenheit"};
const char *const TELEM_LENGTH_VAL[] = {"meters", "feet"};

int read_telemetry(const char *name, const char *value);
void write_telemetry(FILE *fh);

struct Section {
    const char *name;
    int count;       // numbered sections ("calibrate1" …): how many; 0 for the others
    const Key *keys; // number keys, or none
    size_t num_keys;
    u8 *(*record)(int idx);                           // what the keys are in
    const char *format;                               // of a key line
    int (*read)(const char *name, const char *value); // the other keys: 1 accepted, 0 unknown
    void (*write)(FILE *fh);
};

template <size_t N> constexpr size_t count(const Key (&)[N]) {
    return N;
}

const Section SECTIONS[] = {
    {"", 0, TOP_KEYS, count(TOP_KEYS), [](int) { return (u8 *)&Transmitter; }, "%s=%d\n", nullptr, nullptr},
    {SECTION_CALIBRATE, NUM_STICK_CALIBRATIONS, CALIBRATE_KEYS, count(CALIBRATE_KEYS),
     [](int i) { return (u8 *)&Transmitter.calibration[i]; }, "  %s=%d\n", nullptr, nullptr},
    {"autodimmer", 0, AUTODIMMER_KEYS, count(AUTODIMMER_KEYS),
     [](int) { return (u8 *)&Transmitter.auto_dimmer; }, "%s=%u\n", nullptr, nullptr},
    {"countdowntimersettings", 0, TIMERSETTINGS_KEYS, count(TIMERSETTINGS_KEYS),
     [](int) { return (u8 *)&Transmitter.countdown_timer_settings; }, "%s=%u\n", nullptr, nullptr},
    {SECTION_TELEMETRY, 0, nullptr, 0, nullptr, nullptr, read_telemetry, write_telemetry},
};

bool match(const char *a, const char *b) {
    return strcasecmp(a, b) == 0;
}

void set_flag(u8 *flags, u8 flag, bool on) {
    *flags = on ? (*flags | flag) : (*flags & ~flag);
}

// ---- Reading ----

// The calibration number after "calibrate": 1 … n, 0 when no number follows, -1 for a number
// that names no calibration (0 or negative).
int calibration_number(const char *suffix) {
    const char *p = suffix;
    while (isspace((unsigned char)*p))
        p++;
    if (*p == '+' || *p == '-') p++;
    if (!isdigit((unsigned char)*p)) return 0;
    int n = atoi(suffix);
    return n < 1 ? -1 : n;
}

void store(u8 *field, u8 size, u32 v) {
    if (size == 1) {
        *field = (u8)v;
    } else if (size == 2) {
        u16 x = (u16)v;
        memcpy(field, &x, sizeof x);
    } else {
        memcpy(field, &v, sizeof v);
    }
}

u32 fetch(const u8 *field, u8 size) {
    if (size == 1) return *field;
    if (size == 2) {
        u16 x;
        memcpy(&x, field, sizeof x);
        return x;
    }
    u32 x;
    memcpy(&x, field, sizeof x);
    return x;
}

int read_telemetry(const char *name, const char *value) {
    if (match(name, TELEM_TEMP)) {
        set_flag(&Transmitter.telem, TELEMUNIT_FAREN, match(value, TELEM_TEMP_VAL[1]));
        return 1;
    }
    if (match(name, TELEM_LENGTH)) {
        set_flag(&Transmitter.telem, TELEMUNIT_FEET, match(value, TELEM_LENGTH_VAL[1]));
        return 1;
    }
    return 0;
}

// The section a line belongs to and, for numbered ones, its index; nullptr for none (with idx
// -1 when the section is known but its line was already answered, result in *result).
const Section *find_section(const char *section, int *idx, int *result) {
    *idx = 0;
    for (const Section &s : SECTIONS) {
        if (!s.count) {
            if (match(section, s.name)) return &s;
            continue;
        }
        const size_t len = strlen(s.name);
        if (strlen(section) <= len || strncasecmp(section, s.name, len) != 0) continue;
        int n = calibration_number(section + len);
        if (n == 0) {
            tfp_printf("%s: Unknown Calibration\n", section);
            *result = 0;
            return nullptr;
        }
        if (n > s.count) {
            tfp_printf("%s: Only %d calibrations are supported\n", section, s.count);
            *result = 1;
            return nullptr;
        }
        // A number below 1 names no calibration: an unknown section like any other.
        if (n < 0) return nullptr;
        *idx = n - 1;
        return &s;
    }
    return nullptr;
}

int ini_handler(void *, const char *section, const char *name, const char *value) {
    int idx, result = -2;
    const Section *s = find_section(section, &idx, &result);
    if (result != -2) return result;
    if (s) {
        for (size_t k = 0; k < s->num_keys; k++) {
            const Key &key = s->keys[k];
            if (!match(name, key.name)) continue;
            store(s->record(idx) + key.offset, key.size,
                  (u32)CONFIG_ReadNumber(section, key.name, value, key.lo, key.hi));
            return 1;
        }
        if (s->read && s->read(name, value)) return 1;
    }
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

// ---- Writing ----

void write_telemetry(FILE *fh) {
    const struct Transmitter &t = Transmitter;
    tfp_fprintf(fh, "%s=%s\n", TELEM_TEMP, TELEM_TEMP_VAL[(t.telem & TELEMUNIT_FAREN) ? 1 : 0]);
    tfp_fprintf(fh, "%s=%s\n", TELEM_LENGTH, TELEM_LENGTH_VAL[(t.telem & TELEMUNIT_FEET) ? 1 : 0]);
}

void write_keys(FILE *fh, const Section &s, int idx) {
    for (size_t k = 0; k < s.num_keys; k++) {
        const Key &key = s.keys[k];
        u32 v = fetch(s.record(idx) + key.offset, key.size);
        tfp_fprintf(fh, s.format, key.name, v);
    }
}

void write_settings(FILE *fh) {
    for (const Section &s : SECTIONS) {
        for (int i = 0; i < (s.count ? s.count : 1); i++) {
            if (s.count)
                tfp_fprintf(fh, "[%s%d]\n", s.name, i + 1);
            else if (s.name[0])
                tfp_fprintf(fh, "[%s]\n", s.name);
            write_keys(fh, s, i);
            if (s.write) s.write(fh);
        }
    }
}
} // namespace

void CONFIG_LoadTx() {
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.backlight = 5;
    Transmitter.contrast = 5;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 8000;
    Transmitter.batt_critical = 7500;
    Transmitter.batt_warning_interval = 30;
    Transmitter.splash_delay = 35;
    Transmitter.volume = 10;
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.countdown_timer_settings.prealert_time = 30000;
    Transmitter.countdown_timer_settings.prealert_interval = 10000;
    Transmitter.countdown_timer_settings.timeup_interval = 10000;
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_IniParse(FILENAME, ini_handler, &Transmitter);
    crc32 = Crc(&Transmitter, sizeof(Transmitter));
}

int CONFIG_WriteTx() {
    u32 crc = Crc(&Transmitter, sizeof(Transmitter));
    int result = CONFIG_WriteFile(
        FILENAME, [](FILE *fh, void *) { write_settings(fh); }, nullptr);
    if (result <= 0) {
        tfp_printf(result == 0 ? "Couldn't open %s\n" : "Couldn't write %s\n", FILENAME);
        return 0;
    }
    crc32 = crc;
    return 1;
}

void CONFIG_SaveTxIfNeeded() {
    // A failed write leaves crc32 alone, so the next check tries again.
    if (Crc(&Transmitter, sizeof(Transmitter)) != crc32) CONFIG_WriteTx();
}
