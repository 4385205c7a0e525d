// Transmitter-wide settings: defaults, "tx.ini" reading and writing, change detection.
#include "config/tx.h"

#include "config/ini.h"
#include "config/language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct Transmitter Transmitter;

static_assert(sizeof(struct Transmitter) == 152, "the record is checksummed as a block");
static_assert(sizeof(enum Mode) == 4);

namespace {
u32 crc32; // of the record as last loaded or written

const char FILENAME[] = "tx.ini";

const char SECTION_CALIBRATE[] = "calibrate";
const char CALIBRATE_MAX[] = "max";
const char CALIBRATE_MIN[] = "min";
const char CALIBRATE_ZERO[] = "zero";

const char SECTION_AUTODIMMER[] = "autodimmer";
const char AUTODIMMER_TIME[] = "timer";
const char AUTODIMMER_DIMVALUE[] = "dimvalue";

const char SECTION_TIMERSETTINGS[] = "countdowntimersettings";
const char TIMERSETTINGS_PREALERT_TIME[] = "prealerttime";
const char TIMERSETTINGS_PREALERT_INTERVAL[] = "prealertinterval";
const char TIMERSETTINGS_TIMEUP_INTERVAL[] = "timeupinterval";

const char SECTION_TELEMETRY[] = "telemetry";
const char TELEM_TEMP[] = "temp";
const char TELEM_LENGTH[] = "length";
const char *const TELEM_TEMP_VAL[] = {"celcius", "farenheit"};
const char *const TELEM_LENGTH_VAL[] = {"meters", "feet"};

// Top-level keys in the order they are written.
const char CURRENT_MODEL[] = "current_model";
const char LANGUAGE[] = "language";
const char MUSIC_SHUTDOWN[] = "music_shutdown";
const char MODE[] = "mode";
const char BRIGHTNESS[] = "brightness";
const char CONTRAST[] = "contrast";
const char VOLUME[] = "volume";
const char VIBRATION[] = "vibration";
const char POWER_ALARM[] = "power_alarm";
const char BATT_ALARM[] = "batt_alarm";
const char BATT_CRITICAL[] = "batt_critical";
const char BATT_WARNING_INTERVAL[] = "batt_warning_interval";
const char SPLASH_DELAY[] = "splash_delay";

bool match(const char *a, const char *b) {
    return strcasecmp(a, b) == 0;
}

void set_flag(u8 *flags, u8 flag, bool on) {
    *flags = on ? (*flags | flag) : (*flags & ~flag);
}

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

int ini_handler(void *user, const char *section, const char *name, const char *value) {
    struct Transmitter *t = static_cast<struct Transmitter *>(user);
    int value_int = atoi(value);

    if (section[0] == '\0') {
        if (match(name, CURRENT_MODEL)) {
            t->current_model = value_int;
            // Model 0 is the default model: saving under it would overwrite the template.
            if (t->current_model == 0) {
                tfp_printf("%s: %s 0 is not a model, using 1\n", FILENAME, CURRENT_MODEL);
                t->current_model = 1;
            }
            return 1;
        }
        if (match(name, LANGUAGE)) {
            t->language = value_int;
            return 1;
        }
        if (match(name, MUSIC_SHUTDOWN)) {
            t->music_shutdown = value_int;
            return 1;
        }
        if (match(name, MODE)) {
            t->mode = static_cast<enum Mode>(value_int);
            return 1;
        }
        if (match(name, BRIGHTNESS)) {
            t->backlight = value_int;
            return 1;
        }
        if (match(name, CONTRAST)) {
            t->contrast = value_int;
            return 1;
        }
        if (match(name, VOLUME)) {
            t->volume = value_int;
            return 1;
        }
        if (match(name, VIBRATION)) {
            t->vibration_state = value_int;
            return 1;
        }
        if (match(name, POWER_ALARM)) {
            t->power_alarm = value_int;
            return 1;
        }
        if (match(name, BATT_ALARM)) {
            t->batt_alarm = value_int;
            return 1;
        }
        if (match(name, BATT_CRITICAL)) {
            t->batt_critical = value_int;
            return 1;
        }
        if (match(name, BATT_WARNING_INTERVAL)) {
            t->batt_warning_interval = value_int;
            return 1;
        }
        if (match(name, SPLASH_DELAY)) {
            t->splash_delay = value_int;
            return 1;
        }
    }
    const size_t calibrate_len = sizeof SECTION_CALIBRATE - 1;
    if (strlen(section) > calibrate_len && strncasecmp(section, SECTION_CALIBRATE, calibrate_len) == 0) {
        int idx = calibration_number(section + calibrate_len);
        if (idx == 0) {
            tfp_printf("%s: Unknown Calibration\n", section);
            return 0;
        }
        if (idx > NUM_STICK_CALIBRATIONS) {
            tfp_printf("%s: Only %d calibrations are supported\n", section, NUM_STICK_CALIBRATIONS);
            return 1;
        }
        if (idx > 0) {
            struct StickCalibration *cal = &t->calibration[idx - 1];
            if (match(name, CALIBRATE_MAX)) {
                cal->max = value_int;
                return 1;
            }
            if (match(name, CALIBRATE_MIN)) {
                cal->min = value_int;
                return 1;
            }
            if (match(name, CALIBRATE_ZERO)) {
                cal->zero = value_int;
                return 1;
            }
        }
        // A number below 1 names no calibration: an unknown section like any other.
    }
    if (match(section, SECTION_AUTODIMMER)) {
        if (match(name, AUTODIMMER_TIME)) {
            t->auto_dimmer.timer = value_int;
            return 1;
        }
        if (match(name, AUTODIMMER_DIMVALUE)) {
            t->auto_dimmer.backlight_dim_value = value_int;
            return 1;
        }
    }
    if (match(section, SECTION_TIMERSETTINGS)) {
        if (match(name, TIMERSETTINGS_PREALERT_TIME)) {
            t->countdown_timer_settings.prealert_time = value_int;
            return 1;
        }
        if (match(name, TIMERSETTINGS_PREALERT_INTERVAL)) {
            t->countdown_timer_settings.prealert_interval = value_int;
            return 1;
        }
        if (match(name, TIMERSETTINGS_TIMEUP_INTERVAL)) {
            t->countdown_timer_settings.timeup_interval = value_int;
            return 1;
        }
    }
    if (match(section, SECTION_TELEMETRY)) {
        if (match(name, TELEM_TEMP)) {
            set_flag(&t->telem, TELEMUNIT_FAREN, match(value, TELEM_TEMP_VAL[1]));
            return 1;
        }
        if (match(name, TELEM_LENGTH)) {
            set_flag(&t->telem, TELEMUNIT_FEET, match(value, TELEM_LENGTH_VAL[1]));
            return 1;
        }
    }
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

void write_settings(FILE *fh) {
    const struct Transmitter &t = Transmitter;
    tfp_fprintf(fh, "%s=%d\n", CURRENT_MODEL, t.current_model);
    tfp_fprintf(fh, "%s=%d\n", LANGUAGE, t.language);
    tfp_fprintf(fh, "%s=%d\n", MUSIC_SHUTDOWN, t.music_shutdown);
    tfp_fprintf(fh, "%s=%d\n", MODE, t.mode);
    tfp_fprintf(fh, "%s=%d\n", BRIGHTNESS, t.backlight);
    tfp_fprintf(fh, "%s=%d\n", CONTRAST, t.contrast);
    tfp_fprintf(fh, "%s=%d\n", VOLUME, t.volume);
    tfp_fprintf(fh, "%s=%d\n", VIBRATION, t.vibration_state);
    tfp_fprintf(fh, "%s=%d\n", POWER_ALARM, t.power_alarm);
    tfp_fprintf(fh, "%s=%d\n", BATT_ALARM, t.batt_alarm);
    tfp_fprintf(fh, "%s=%d\n", BATT_CRITICAL, t.batt_critical);
    tfp_fprintf(fh, "%s=%d\n", BATT_WARNING_INTERVAL, t.batt_warning_interval);
    tfp_fprintf(fh, "%s=%d\n", SPLASH_DELAY, t.splash_delay);
    for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
        tfp_fprintf(fh, "[%s%d]\n", SECTION_CALIBRATE, i + 1);
        tfp_fprintf(fh, "  %s=%d\n", CALIBRATE_MAX, t.calibration[i].max);
        tfp_fprintf(fh, "  %s=%d\n", CALIBRATE_MIN, t.calibration[i].min);
        tfp_fprintf(fh, "  %s=%d\n", CALIBRATE_ZERO, t.calibration[i].zero);
    }
    tfp_fprintf(fh, "[%s]\n", SECTION_AUTODIMMER);
    tfp_fprintf(fh, "%s=%u\n", AUTODIMMER_TIME, (unsigned)t.auto_dimmer.timer);
    tfp_fprintf(fh, "%s=%u\n", AUTODIMMER_DIMVALUE, (unsigned)t.auto_dimmer.backlight_dim_value);
    tfp_fprintf(fh, "[%s]\n", SECTION_TIMERSETTINGS);
    tfp_fprintf(fh, "%s=%u\n", TIMERSETTINGS_PREALERT_TIME,
                (unsigned)t.countdown_timer_settings.prealert_time);
    tfp_fprintf(fh, "%s=%u\n", TIMERSETTINGS_PREALERT_INTERVAL,
                (unsigned)t.countdown_timer_settings.prealert_interval);
    tfp_fprintf(fh, "%s=%u\n", TIMERSETTINGS_TIMEUP_INTERVAL,
                (unsigned)t.countdown_timer_settings.timeup_interval);
    tfp_fprintf(fh, "[%s]\n", SECTION_TELEMETRY);
    tfp_fprintf(fh, "%s=%s\n", TELEM_TEMP, TELEM_TEMP_VAL[(t.telem & TELEMUNIT_FAREN) ? 1 : 0]);
    tfp_fprintf(fh, "%s=%s\n", TELEM_LENGTH, TELEM_LENGTH_VAL[(t.telem & TELEMUNIT_FEET) ? 1 : 0]);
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
