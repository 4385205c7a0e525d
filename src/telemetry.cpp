// Telemetry: the record the protocols fill, the meaning of every value index in the three
// families (how it is read, named and formatted, and its range), and the six model alarms.
//
// Protocols write the record from their callback in the tick; the main thread reads it. Each
// value is a 32-bit word written whole, and `updated` is only ever set bit by bit by writers
// and swapped out by the alarm check, so no lock is needed.
#include "telemetry.h"

#include "config/model.h"
#include "config/tx.h"
#include "music.h"
#include "pages/pages.h"
#include "protocol/protocol.h"

#include <cstring>

struct Telemetry Telemetry;

namespace {
constexpr u32 FRESH_PERIOD_MS = 5000;
constexpr u32 ALARM_RECHECK_MS = 500;
constexpr u32 ALARM_TUNE_MS = 2000;
constexpr int UPDATE_BITS = TELEM_UPDATE_WORDS * 32;

// ---- Alarm state ----
u8 alarm_state[NUM_TELEM_ALARMS]; // 0 quiet, 1 sounding, 2 muted
s32 mute_value[NUM_TELEM_ALARMS];
u32 alarm_time[NUM_TELEM_ALARMS];
u8 k;
u32 last_updated[TELEM_UPDATE_WORDS];
u32 music_time;
u32 error_time;

enum { ALARM_QUIET = 0, ALARM_SOUNDING = 1, ALARM_MUTED = 2 };

bool reached(u32 now, u32 time) {
    return (s32)(now - time) >= 0;
}

// ---- How a value is shown ----
enum Kind : u8 {
    K_NONE,     // no format
    K_NUM,      // decimals and unit
    K_TEMP,     // temperature, converted to the display unit
    K_ALT,      // altitude, converted to the display unit
    K_AMPS_DSM, // DSM current: scaled before formatting
    K_ONOFF,    // "On" / "Off"
    K_JETCAT_STATUS,
    K_JETCAT_OFF,
};

struct Format {
    Kind kind;
    u8 decimals;
    char unit; // 0 for none
};

struct ValueInfo {
    Format fmt;
    s32 min, max;
    bool sign16; // read as the low 16 bits, sign-extended
};

// DEVO family, indices 1..9.
constexpr ValueInfo devo_info[TELEM_DEVO_LAST] = {
    {},
    {{K_NUM, 1, 'V'}, 2, 999, false},
    {{K_NUM, 1, 'V'}, 2, 999, false},
    {{K_NUM, 1, 'V'}, 2, 999, false},
    {{K_TEMP, 0, 'C'}, -20, 220, false},
    {{K_TEMP, 0, 'C'}, -20, 220, false},
    {{K_TEMP, 0, 'C'}, -20, 220, false},
    {{K_TEMP, 0, 'C'}, -20, 220, false},
    {{K_NUM, 0, 0}, 120, 30600, false},
    {{K_NUM, 0, 0}, 120, 30600, false},
};

// FrSky family, indices 1..23.
constexpr ValueInfo frsky_info[TELEM_FRSKY_LAST] = {
    {},
    {{K_NUM, 0, 'd'}, 0, 60000, false},        // RSSI
    {{K_NUM, 2, 'V'}, 0, 1326, false},         // VOLT1
    {{K_NUM, 2, 'V'}, 0, 8538, false},         // VOLT2
    {{K_NUM, 0, 0}, 0, 127, false},            // LQI
    {{K_NUM, 0, 'd'}, 0, 255, false},          // LRSSI
    {{K_NUM, 2, 'V'}, 0, 3000, false},         // VOLT3
    {{K_NUM, 2, 'V'}, 0, 4800, false},         // VOLTA
    {{K_TEMP, 0, 'C'}, -30, 250, false},       // TEMP1
    {{K_TEMP, 0, 'C'}, -30, 250, false},       // TEMP2
    {{K_NUM, 0, 'R'}, 60, 60000, false},       // RPM
    {{K_NUM, 2, 'V'}, 0, 500, false},          // MIN_CELL
    {{K_NUM, 2, 'V'}, 0, 3000, false},         // ALL_CELL
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL1
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL2
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL3
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL4
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL5
    {{K_NUM, 2, 'V'}, 0, 500, false},          // CELL6
    {{K_NUM, 0, '%'}, 0, 100, false},          // FUEL
    {{K_NUM, 1, 'A'}, 0, 1000, false},         // CURRENT
    {{K_ALT, 2, 'm'}, -50000, 900000, false},  // ALTITUDE
    {{K_ALT, 2, 'm'}, -500000, 500000, false}, // VARIO
    {{K_NUM, 0, 'D'}, 0, 500000, false},       // DISCHARGE
};

// DSM family, indices 1..58.
constexpr ValueInfo dsm_info[TELEM_DSM_LAST] = {
    {},
    {{K_NUM, 0, 0}, 0, 999, false},          // FADESA
    {{K_NUM, 0, 0}, 0, 999, false},          // FADESB
    {{K_NUM, 0, 0}, 0, 999, false},          // FADESL
    {{K_NUM, 0, 0}, 0, 999, false},          // FADESR
    {{K_NUM, 0, 0}, 0, 999, false},          // FRAMELOSS
    {{K_NUM, 0, 0}, 0, 999, false},          // HOLDS
    {{K_NUM, 2, 'V'}, 0, 800, false},        // VOLT1
    {{K_NUM, 2, 'V'}, 0, 6000, false},       // VOLT2
    {{K_NUM, 0, 0}, 200, 65500, false},      // RPM1
    {{K_TEMP, 0, 'C'}, -40, 538, true},      // TEMP1
    {{K_AMPS_DSM, 1, 'A'}, -762, 762, true}, // AMPS1
    {{K_NUM, 2, 'V'}, 0, 1000, false},       // PBOX_VOLT1
    {{K_NUM, 2, 'V'}, 0, 1000, false},       // PBOX_VOLT2
    {{K_NUM, 0, 0}, 0, 32766, false},        // PBOX_CAPACITY1
    {{K_NUM, 0, 0}, 0, 32766, false},        // PBOX_CAPACITY2
    {{K_ONOFF, 0, 0}, 0, 1, false},          // PBOX_ALARMV1
    {{K_ONOFF, 0, 0}, 0, 1, false},          // PBOX_ALARMV2
    {{K_ONOFF, 0, 0}, 0, 1, false},          // PBOX_ALARMC1
    {{K_ONOFF, 0, 0}, 0, 1, false},          // PBOX_ALARMC2
    {{K_NUM, 0, 0}, 0, 999, false},          // AIRSPEED
    {{K_ALT, 1, 'm'}, 0, 65500, true},       // ALTITUDE
    {{K_ALT, 1, 'm'}, 0, 65500, true},       // ALTITUDE_MAX
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_X
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_Y
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_Z
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_XMAX
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_YMAX
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_ZMAX
    {{K_NUM, 2, 'g'}, -4000, 4000, true},    // GFORCE_ZMIN
    {{K_JETCAT_STATUS, 0, 0}, 0, 0, false},  // JETCAT_STATUS
    {{K_NUM, 0, '%'}, 0, 159, false},        // JETCAT_THROTTLE
    {{K_NUM, 2, 'V'}, 0, 6000, false},       // JETCAT_PACKVOLT
    {{K_NUM, 2, 'V'}, 0, 6000, false},       // JETCAT_PUMPVOLT
    {{K_NUM, 0, 0}, 0, 999999, false},       // JETCAT_RPM
    {{K_TEMP, 0, 'C'}, 0, 999, false},       // JETCAT_TEMPEGT
    {{K_JETCAT_OFF, 0, 0}, 0, 0, false},     // JETCAT_OFFCOND
    {{K_NUM, 2, 'A'}, -1800, 1800, true},    // RXPCAP_AMPS
    {{K_NUM, 1, 0}, -32766, 32766, true},    // RXPCAP_CAPACITY
    {{K_NUM, 2, 'V'}, 0, 1260, false},       // RXPCAP_VOLT
    {{K_NUM, 1, 'A'}, -1400, 1400, true},    // FPCAP_AMPS
    {{K_NUM, 0, 0}, -32766, 32766, true},    // FPCAP_CAPACITY
    {{K_TEMP, 1, 'C'}, 0, 1500, false},      // FPCAP_TEMP
    {{K_ALT, 1, 'm'}, 0, 65500, true},       // VARIO_ALTITUDE
    {{K_ALT, 1, 'm'}, 0, 25, true},          // VARIO_CLIMBRATE1
    {{K_ALT, 1, 'm'}, 0, 50, true},          // VARIO_CLIMBRATE2
    {{K_ALT, 1, 'm'}, 0, 100, true},         // VARIO_CLIMBRATE3
    {{K_ALT, 1, 'm'}, 0, 150, true},         // VARIO_CLIMBRATE4
    {{K_ALT, 1, 'm'}, 0, 200, true},         // VARIO_CLIMBRATE5
    {{K_ALT, 1, 'm'}, 0, 250, true},         // VARIO_CLIMBRATE6
    {{K_NUM, 2, 'A'}, 0, 15000, false},      // ESC_AMPS1
    {{K_NUM, 1, 'A'}, 0, 254, false},        // ESC_AMPS2
    {{K_NUM, 2, 'V'}, 0, 6000, false},       // ESC_VOLT1
    {{K_NUM, 2, 'V'}, 0, 1270, false},       // ESC_VOLT2
    {{K_TEMP, 1, 'C'}, 0, 1500, false},      // ESC_TEMP1
    {{K_TEMP, 1, 'C'}, 0, 1500, false},      // ESC_TEMP2
    {{K_NUM, 0, 0}, 0, 655340, false},       // ESC_RPM
    {{K_NUM, 1, '%'}, 0, 1270, false},       // ESC_THROTTLE
    {{K_NUM, 1, '%'}, 0, 1270, false},       // ESC_OUTPUT
};

const char *const jetcat_status[] = {
    "OFF",
    "WAIT FOR RPM",
    "IGNITE",
    "ACCELERATE",
    "STABILIZE",
    "LEARN HIGH",
    "LEARN LOW",
    "?",
    "SLOW DOWN",
    "MANUAL",
    "AUTO OFF",
    "RUN",
    "ACCELERATION DELAY",
    "SPEED REG",
    "TWO SHAFT REGULATE",
    "PRE HEAT",
    "PRE HEAT 2",
    "MAIN F START",
    "",
    "KERO FULL ON",
    "MAX STATE",
};
static_assert(sizeof jetcat_status / sizeof jetcat_status[0] == 21);

const char *const jetcat_offcond[] = {
    "NA",
    "OFF BY RC",
    "OVER TEMPERATURE",
    "IGNITION TIMEOUT",
    "ACCELERATION TIMEOUT",
    "ACCELERATION TOO SLOW",
    "OVER RPM",
    "LOW RPM OFF",
    "LOW BATTERY",
    "AUTO OFF",
    "LOW TEMP OFF",
    "HIGH TEMP OFF",
    "GLOW PLUG DEFECTIVE",
    "WATCH DOG TIMER",
    "FAIL SAFE OFF",
    "MANUAL OFF",
    "POWER BATT FAIL",
    "TEMP SENSOR FAIL",
    "FUEL FAIL",
    "PROP FAIL",
    "2nd ENGINE FAIL",
    "2nd ENGINE DIFFERENTIAL TOO HIGH",
    "2nd ENGINE NO COMMUNICATION",
    "MAX OFF CONDITION",
};
static_assert(sizeof jetcat_offcond / sizeof jetcat_offcond[0] == 24);

// The DSM long names; short names are the same except for the two flight-log voltages.
// A name with a trailing number or letter is built from its stem.
struct DsmName {
    const char *stem;
    bool translate;
    char suffix; // appended character, 0 for none
};
constexpr DsmName dsm_names[TELEM_DSM_LAST] = {
    {"", false, 0},         {"Fades", true, 'A'},   {"Fades", true, 'B'},   {"Fades", true, 'L'},
    {"Fades", true, 'R'},   {"Loss", true, 0},      {"Holds", true, 0},     {"Volt", true, '1'},
    {"Volt", true, '2'},    {"RPM", true, 0},       {"Temp", true, 0},      {"Amps", true, 0},
    {"Pbox.V", false, '1'}, {"Pbox.V", false, '2'}, {"Pbox.C", false, '1'}, {"Pbox.C", false, '2'},
    {"PboxAV", false, '1'}, {"PboxAV", false, '2'}, {"PboxAC", false, '1'}, {"PboxAC", false, '2'},
    {"AirSpd", true, 0},    {"Alt.", true, 0},      {"Alt.max", true, 0},   {"g -> X", false, 0},
    {"g -> Y", false, 0},   {"g -> Z", false, 0},   {"g max X", false, 0},  {"g max Y", false, 0},
    {"g max Z", false, 0},  {"g min Z", false, 0},  {"Jc.Stat", false, 0},  {"Jc.THR", false, 0},
    {"Jc.V", false, '1'},   {"Jc.V", false, '2'},   {"Jc.RPM", false, 0},   {"Jc.Temp", false, 0},
    {"Jc.Off", false, 0},   {"RxCap.A", false, 0},  {"RxCap.C", false, 0},  {"RxCap.V", false, 0},
    {"BtCap.A", false, 0},  {"BtCap.C", false, 0},  {"BtCap.T", false, 0},  {"Var.Alt", false, 0},
    {"Var.CR", false, '1'}, {"Var.CR", false, '2'}, {"Var.CR", false, '3'}, {"Var.CR", false, '4'},
    {"Var.CR", false, '5'}, {"Var.CR", false, '6'}, {"ESC.A", false, '1'},  {"ESC.A", false, '2'},
    {"ESC.V", false, '1'},  {"ESC.V", false, '2'},  {"ESC.T", false, '1'},  {"ESC.T", false, '2'},
    {"ESC.RPM", false, 0},  {"ESC.THR", false, 0},  {"ESC.PWR", false, 0},
};

// FrSky names: short and long stems and a number appended to both (0 for none).
struct FrskyName {
    const char *short_name;
    const char *long_name;
    u8 number;
};
constexpr FrskyName frsky_names[TELEM_FRSKY_LAST] = {
    {"None", "None", 0},
    {"RSSI", "TelemRSSI", 0},
    {"Volt", "TelemV", 1},
    {"Volt", "TelemV", 2},
    {"LQI", "LQI", 0},
    {"LRSSI", "LRSSI", 0},
    {"Volt", "TelemV", 5},
    {"", "", 0},
    {"Temp", "TelemT", 1},
    {"Temp", "TelemT", 2},
    {"RPM", "TelemRPM", 0},
    {"MinCell", "MinCell", 0},
    {"AllCell", "AllCell", 0},
    {"", "", 0},
    {"", "", 0},
    {"", "", 0},
    {"", "", 0},
    {"", "", 0},
    {"", "", 0},
    {"Fuel", "Fuel", 0},
    {"Amps", "Amps", 0},
    {"Alt", "Alt", 0},
    {"VSI", "VSI", 0},
    {"DIS", "DIS", 0},
};

const char *const gps_names[] = {"Latitude", "Longitude", "Altitude", "Speed", "Time", "SatCount", "Heading"};

bool is_gps(int idx) {
    return idx >= TELEM_GPS_LAT && idx <= TELEM_GPS_HEADING;
}

// The active family's description of index idx, or null.
const ValueInfo *value_info(int idx) {
    switch (TELEMETRY_Type()) {
    case TELEM_DEVO:
        return (idx > 0 && idx < TELEM_DEVO_LAST) ? &devo_info[idx] : nullptr;
    case TELEM_DSM:
        return (idx > 0 && idx < TELEM_DSM_LAST) ? &dsm_info[idx] : nullptr;
    default:
        return (idx > 0 && idx < TELEM_FRSKY_LAST) ? &frsky_info[idx] : nullptr;
    }
}

// A number with `decimals` implied decimal places, at most three significant digits after a
// point, and a unit character.
const char *get_value_str(char *str, s32 value, int decimals, char units) {
    char digits[16];
    char fmt[8] = "%00u";
    fmt[2] = (char)('0' + decimals + 1);
    u32 mag = value < 0 ? 0u - (u32)value : (u32)value;
    tfp_snprintf(digits, sizeof digits, fmt, (unsigned)mag);
    int n = (int)strlen(digits);
    char out[24];
    int o = 0;
    if (value < 0) out[o++] = '-';
    if (decimals > 0 && n <= decimals + 2 && value != 0) {
        int keep = n <= 3 ? n : n - 1;
        for (int i = 0; i < keep; i++) {
            if (i == n - decimals) out[o++] = '.';
            out[o++] = digits[i];
        }
    } else {
        int keep = n - decimals;
        for (int i = 0; i < keep; i++)
            out[o++] = digits[i];
    }
    if (units) out[o++] = units;
    out[o] = '\0';
    tfp_snprintf(str, TELEM_STR_LEN, "%s", out);
    return str;
}

s32 pow10(int n) {
    s32 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// Temperatures are shown in the unit the transmitter is set to; `units` is the value's own.
const char *get_temp_str(char *str, s32 value, int decimals, char units) {
    char want = (Transmitter.telem & TELEMUNIT_FAREN) ? 'F' : 'C';
    if (value != 0 && units != want) {
        // The 32-degree offset is scaled to the value's decimals, so tenths convert correctly.
        int64_t offset = 160LL * pow10(decimals);
        value = want == 'F' ? (s32)((9LL * value + offset) / 5) : (s32)((5LL * value - offset) / 9);
    }
    return get_value_str(str, value, decimals, want);
}

// Altitudes are shown in metres or feet as the transmitter is set; `units` is the value's own.
const char *get_altitude_str(char *str, s32 value, int decimals, char units) {
    bool feet = Transmitter.telem & TELEMUNIT_FEET;
    char want = feet ? '\'' : 'm';
    if (value != 0 && units != want)
        value = feet ? (s32)((int64_t)value * 328 / 100) : (s32)((int64_t)value * 100 / 328);
    return get_value_str(str, value, decimals, want);
}

const char *jetcat_text(const char *const *table, int count, s32 code) {
    if (code > 15) code -= 6;
    return (code >= 0 && code < count) ? table[code] : "";
}

const char *get_gps_str(char *str, int idx, s32 value) {
    switch (idx) {
    case TELEM_GPS_LAT:
    case TELEM_GPS_LONG: {
        char hemi = idx == TELEM_GPS_LAT ? (value >= 0 ? 'N' : 'S') : (value >= 0 ? 'E' : 'W');
        u32 a = value < 0 ? 0u - (u32)value : (u32)value;
        tfp_snprintf(str, TELEM_STR_LEN, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", hemi, (unsigned)(a / 3600000),
                     (unsigned)((a % 3600000) / 60000), (unsigned)((a % 60000) / 1000), (unsigned)(a % 1000));
        break;
    }
    case TELEM_GPS_ALT: {
        bool feet = Transmitter.telem & TELEMUNIT_FEET;
        uint64_t a = value < 0 ? 0u - (u32)value : (u32)value;
        if (feet) a = a * 328 / 100;
        tfp_snprintf(str, TELEM_STR_LEN, "%c%u.%03u%s", value < 0 ? '-' : ' ', (unsigned)(a / 1000),
                     (unsigned)(a % 1000), feet ? "ft" : "m");
        break;
    }
    case TELEM_GPS_SPEED: {
        bool mph = Transmitter.telem & TELEMUNIT_FEET;
        uint64_t v = (u32)value;
        v = mph ? v * 2237 / 1000 : v * 3600 / 1000;
        tfp_snprintf(str, TELEM_STR_LEN, "%u.%03u%s", (unsigned)(v / 1000), (unsigned)(v % 1000),
                     mph ? "mph" : "km/h");
        break;
    }
    case TELEM_GPS_TIME: {
        u32 t = (u32)value;
        tfp_snprintf(str, TELEM_STR_LEN, "%2u:%02u:%02u %4u-%02u-%02u", (unsigned)((t >> 12) & 0x1F),
                     (unsigned)((t >> 6) & 0x3F), (unsigned)(t & 0x3F), (unsigned)((t >> 26) + 2000),
                     (unsigned)((t >> 22) & 0x0F), (unsigned)((t >> 17) & 0x1F));
        break;
    }
    case TELEM_GPS_SATCOUNT:
        get_value_str(str, value, 0, 0);
        break;
    default:
        get_value_str(str, value, 1, 0);
        break; // heading
    }
    return str;
}

const char *long_name_unknown(char *str, int idx) {
    if (TELEMETRY_Type() == TELEM_FRSKY && idx != 0)
        tfp_snprintf(str, TELEM_STR_LEN, "FrST%d", idx);
    else if (TELEMETRY_Type() == TELEM_FRSKY)
        tfp_snprintf(str, TELEM_STR_LEN, "%s", _tr("None"));
    else
        str[0] = '\0';
    return str;
}

const char *devo_name(char *str, int idx, bool shortname) {
    static const char *const long_stems[] = {"TelemV", "TelemT", "TelemRPM"};
    static const char *const short_stems[] = {"Volt", "Temp", "RPM"};
    int group = idx <= TELEM_DEVO_VOLT3 ? 0 : idx <= TELEM_DEVO_TEMP4 ? 1 : 2;
    int first = group == 0 ? TELEM_DEVO_VOLT1 : group == 1 ? TELEM_DEVO_TEMP1 : TELEM_DEVO_RPM1;
    tfp_snprintf(str, TELEM_STR_LEN, "%s%d", _tr(shortname ? short_stems[group] : long_stems[group]),
                 idx - first + 1);
    return str;
}

const char *frsky_name(char *str, int idx, bool shortname) {
    if (idx >= TELEM_FRSKY_CELL1 && idx <= TELEM_FRSKY_CELL6) {
        tfp_snprintf(str, TELEM_STR_LEN, "C%d", idx - TELEM_FRSKY_CELL1 + 1);
    } else if (idx == TELEM_FRSKY_VOLTA) {
        if (shortname)
            tfp_snprintf(str, TELEM_STR_LEN, "%s%c", _tr("Volt"), _tr("Amps")[0]);
        else
            tfp_snprintf(str, TELEM_STR_LEN, "%s%s", _tr("TelemV"), _tr("Amp"));
    } else {
        const FrskyName &n = frsky_names[idx];
        const char *stem = _tr(shortname ? n.short_name : n.long_name);
        if (n.number)
            tfp_snprintf(str, TELEM_STR_LEN, "%s%d", stem, n.number);
        else
            tfp_snprintf(str, TELEM_STR_LEN, "%s", stem);
    }
    return str;
}

const char *dsm_name(char *str, int idx, bool shortname) {
    if (shortname && idx == TELEM_DSM_FLOG_VOLT1) return strcpy(str, "RxV");
    if (shortname && idx == TELEM_DSM_FLOG_VOLT2) return strcpy(str, "Bat");
    const DsmName &n = dsm_names[idx];
    const char *stem = n.translate ? _tr(n.stem) : n.stem;
    if (n.suffix)
        tfp_snprintf(str, TELEM_STR_LEN, "%s%c", stem, n.suffix);
    else
        tfp_snprintf(str, TELEM_STR_LEN, "%s", stem);
    return str;
}

const char *name(char *str, int idx, bool shortname) {
    switch (TELEMETRY_Type()) {
    case TELEM_DEVO:
        if (idx > 0 && idx < TELEM_DEVO_LAST) return devo_name(str, idx, shortname);
        break;
    case TELEM_DSM:
        if (idx > 0 && idx < TELEM_DSM_LAST) return dsm_name(str, idx, shortname);
        break;
    default:
        if (idx >= 0 && idx < TELEM_FRSKY_LAST) return frsky_name(str, idx, shortname);
        break;
    }
    return long_name_unknown(str, idx);
}
} // namespace

// ---- Values ----

namespace {
int family_of(const struct Telemetry *t) {
    return (t->capabilities & 1) ? TELEM_DSM : (t->capabilities & 2) ? TELEM_FRSKY : TELEM_DEVO;
}

// Values that arrive as 16-bit words and are read as their low 16 bits, sign-extended.
bool read_as_16bit(const struct Telemetry *t, int idx) {
    int family = family_of(t);
    if (family == TELEM_DEVO) return idx >= TELEM_DEVO_TEMP1 && idx <= TELEM_DEVO_TEMP4;
    return family == TELEM_DSM && idx > 0 && idx < TELEM_DSM_LAST && dsm_info[idx].sign16;
}
} // namespace

s32 _TELEMETRY_GetValue(struct Telemetry *t, int idx) {
    switch (idx) {
    case TELEM_GPS_LAT:
        return t->gps.latitude;
    case TELEM_GPS_LONG:
        return t->gps.longitude;
    case TELEM_GPS_ALT:
        return t->gps.altitude;
    case TELEM_GPS_SPEED:
        return (s32)t->gps.velocity;
    case TELEM_GPS_TIME:
        return (s32)t->gps.time;
    case TELEM_GPS_SATCOUNT:
        return t->gps.satcount;
    case TELEM_GPS_HEADING:
        return t->gps.heading;
    default:
        break;
    }
    if (idx <= 0 || idx >= TELEM_VALUES) return 0;
    s32 v = t->value[idx];
    if (!read_as_16bit(t, idx)) return v;
    if (family_of(t) == TELEM_DEVO && v == 255) return 65535; // the temperature sensor gave no reading
    return (s16)(v & 0xFFFF);
}

namespace {
// Sensors without a reading send a 16-bit word of all ones, or all ones below the sign bit.
// Only such a word means "no data": a wider value (a position, a FrSky altitude, an RPM) whose
// low bits happen to look like it is a reading, and so is every GPS value.
bool no_data(int idx, s32 v) {
    if (is_gps(idx)) return false;
    if (v == 0x7FFF || v == 0xFFFF) return true;
    // Read as 16 bits and sign-extended, the all-ones word arrives as -1.
    return v == -1 && read_as_16bit(&Telemetry, idx);
}
} // namespace

s32 TELEMETRY_GetValue(int idx) {
    s32 v = _TELEMETRY_GetValue(&Telemetry, idx);
    return no_data(idx, v) ? 0 : v;
}

const char *TELEMETRY_GetValueStr(char *str, int idx) {
    return TELEMETRY_GetValueStrByValue(str, idx, TELEMETRY_GetValue(idx));
}

const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value) {
    if (is_gps(idx)) return get_gps_str(str, idx, value);
    const ValueInfo *info = value_info(idx);
    if (!info || info->fmt.kind == K_NONE) {
        str[0] = '\0';
        return str;
    }
    const Format &f = info->fmt;
    if (TELEMETRY_Type() == TELEM_DEVO && f.kind == K_TEMP && value != 0)
        value -= 20; // DEVO sends temperatures offset by 20 degrees
    switch (f.kind) {
    case K_TEMP:
        return get_temp_str(str, value, f.decimals, f.unit);
    case K_ALT:
        return get_altitude_str(str, value, f.decimals, f.unit);
    case K_AMPS_DSM:
        return get_value_str(str, (s32)((int64_t)value * 196791 / 100000), f.decimals, f.unit);
    case K_ONOFF:
        tfp_snprintf(str, TELEM_STR_LEN, "%s", value ? _tr("On") : _tr("Off"));
        return str;
    case K_JETCAT_STATUS:
        tfp_snprintf(str, TELEM_STR_LEN, "%s", jetcat_text(jetcat_status, 21, value));
        return str;
    case K_JETCAT_OFF:
        tfp_snprintf(str, TELEM_STR_LEN, "%s", jetcat_text(jetcat_offcond, 24, value));
        return str;
    default:
        return get_value_str(str, value, f.decimals, f.unit);
    }
}

const char *TELEMETRY_Name(char *str, int idx) {
    if (is_gps(idx)) return long_name_unknown(str, idx);
    return name(str, idx, false);
}

const char *TELEMETRY_ShortName(char *str, int idx) {
    if (is_gps(idx)) {
        tfp_snprintf(str, TELEM_STR_LEN, "%s", _tr(gps_names[idx - TELEM_GPS_LAT]));
        return str;
    }
    return name(str, idx, true);
}

s32 TELEMETRY_GetMaxValue(int idx) {
    const ValueInfo *info = value_info(idx);
    return info ? info->max : 0;
}

s32 TELEMETRY_GetMinValue(int idx) {
    const ValueInfo *info = value_info(idx);
    return info ? info->min : 0;
}

int TELEMETRY_Type() {
    if (Telemetry.capabilities & 1) return TELEM_DSM;
    if (Telemetry.capabilities & 2) return TELEM_FRSKY;
    return TELEM_DEVO;
}

void TELEMETRY_SetType(int type) {
    u16 caps = Telemetry.capabilities & ~3u;
    if (type == TELEM_DSM) caps |= 1;
    if (type == TELEM_FRSKY) caps |= 2;
    Telemetry.capabilities = caps;
}

int TELEMETRY_GetNumTelemSrc() {
    switch (TELEMETRY_Type()) {
    case TELEM_DEVO:
        return TELEM_DEVO_LAST - 1;
    case TELEM_DSM:
        return TELEM_DSM_LAST - 1;
    default:
        return TELEM_FRSKY_LAST - 1;
    }
}

void TELEMETRY_SetUpdated(int idx) {
    if (idx >= 0 && idx < UPDATE_BITS)
        __atomic_fetch_or(&Telemetry.updated[idx / 32], 1u << (idx % 32), __ATOMIC_SEQ_CST);
}

u32 TELEMETRY_IsUpdated(int val) {
    if (val == TELEM_ANY_UPDATED) {
        for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
            if (Telemetry.updated[i] | last_updated[i]) return 1;
        return 0;
    }
    if (val < 0 || val >= UPDATE_BITS) return 0;
    u32 bit = 1u << (val % 32);
    return ((Telemetry.updated[val / 32] | last_updated[val / 32]) & bit) ? 1 : 0;
}

// ---- Alarms ----

void TELEMETRY_ResetAlarm(int i) {
    if (i < 0 || i >= NUM_TELEM_ALARMS) return;
    alarm_state[i] = ALARM_QUIET;
    mute_value[i] = 0;
}

void TELEMETRY_MuteAlarm() {
    for (int i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (alarm_state[i] != ALARM_SOUNDING) continue;
        mute_value[i] = TELEMETRY_GetValue(Model.telem_alarm[i]) - 256 * ((Model.telem_flags >> i) & 1);
        alarm_state[i] = ALARM_MUTED;
    }
}

int TELEMETRY_HasAlarm(int src) {
    for (int i = 0; i < NUM_TELEM_ALARMS; i++)
        if (Model.telem_alarm[i] == src) return alarm_state[i] == ALARM_SOUNDING;
    return 0;
}

void TELEMETRY_Alarm() {
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF) return;
    u32 now = CLOCK_getms();
    if (reached(now, error_time)) {
        // Freshness rolls over every 5 s, so a value counts as fresh for 5 to 10 s.
        error_time = now + FRESH_PERIOD_MS;
        for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
            last_updated[i] = __atomic_exchange_n(&Telemetry.updated[i], 0u, __ATOMIC_SEQ_CST);
    }
    k = (k + 1) % NUM_TELEM_ALARMS;
    if (reached(now, alarm_time[k])) {
        alarm_time[k] = now + ALARM_RECHECK_MS;
        int idx = Model.telem_alarm[k];
        if (idx == 0 || !TELEMETRY_IsUpdated(idx)) {
            TELEMETRY_ResetAlarm(k);
        } else {
            s32 v = TELEMETRY_GetValue(idx);
            bool high = (int64_t)v - mute_value[k] > Model.telem_alarm_val[k];
            bool below = (Model.telem_flags >> k) & 1;
            if (high != below) {
                if (alarm_state[k] == ALARM_QUIET) {
                    alarm_state[k] = ALARM_SOUNDING;
                    // Once when the alarm starts: the user leaves the monitor while it sounds.
                    if (k >= 3 && Model.telem_alarm[k] <= 9 + TELEMETRY_Type()) PAGE_ShowTelemetryAlarm();
                }
            } else {
                alarm_state[k] = ALARM_QUIET;
            }
        }
    }
    if (alarm_state[k] == ALARM_SOUNDING && reached(now, music_time)) {
        music_time = now + ALARM_TUNE_MS;
        MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + k));
    }
}
