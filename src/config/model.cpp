// Model files: reading, writing, change detection, templates, layouts and icons.
//
// A model file describes the Model record in words: sources, buttons, curve types and protocols
// by name, numbers in decimal, and whatever has its default value left out. Reading and writing
// share the key tables and vocabularies below, so that a file read and written back is the same.
#include "config/model.h"

#include "config/filename.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/tx.h"
#include "curves.h"
#include "datalog.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "pages/pages.h"
#include "protocol/protocol.h"
#include "remap_channels.h"
#include "telemetry.h"
#include "timer.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The one model in memory: the section readers fill it and the writers print it. Change detection
// runs a CRC over its raw bytes, padding included, which is why a full clear zeroes the whole
// record first.
struct Model Model;

// One word per kind: the declaration in the header fixes the count.
const char *const ELEM_NAMES[] = {"Small-box", "Big-box", "Toggle",  "Bargraph", "V-trim",
                                  "H-trim",    "Model",   "Battery", "TxPower"};

// Indexed by Model.tx_power, so the words must stand in the order of the enum. The static_assert
// further down checks only how many there are.
const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {"100uW", "300uW", "1mW",   "3mW",
                                                      "10mW",  "30mW",  "100mW", "150mW"};

namespace {
// CRC of Model as it was last loaded or saved. CONFIG_IsModelChanged compares against it, so
// whatever alters Model after it is taken counts as an unsaved change.
u32 crc32;
// Set by the "automap" key and cleared before each file. It is only acted on once the whole file
// is read, because remapping needs the final protocol and mixers, whatever the order of the lines.
u8 auto_map;
// The model number whose file existed but could not be read: saving it would replace the real
// file with the cleared model, so saves of that model are refused until it is loaded or written.
int unreadable_model = -1;

// ---- The file's sections ----
// Every section of a model file with its reader and its writer, in the order they are written.
// A line goes to the first section whose name matches; a numbered section (a prefix followed by
// a 1-based number) reports a number of 0 or one beyond its count before its reader sees it.
// Section readers return 1 (accepted), 0 (rejected) or NOT_HANDLED, which makes the line an
// unknown section. The definitions below follow the same order, each reader beside its writer.
constexpr int NOT_HANDLED = 2;

// Both kinds ignore case. A prefix match looks only at the leading characters, so "mixer" also
// accepts a section called "mixer3".
enum SectionMatch : u8 { MATCH_EXACT, MATCH_PREFIX };

// The reader of a numbered section gets idx counted from 0, so "channel3" arrives as 2; with a
// count of 0 the reader gets idx 0. `unknown` is a format with one %s, `too_many` one with %s and
// %d: keep the placeholders when changing the texts.
struct Section {
    const char *name;
    SectionMatch match;
    int count;            // numbered sections: how many there are; 0 for the others
    const char *unknown;  // numbered: the message for number 0 (the line is rejected)
    const char *too_many; // numbered: the message for a number beyond count (accepted), or none
    int (*read)(const char *section, int idx, const char *name, const char *value);
    void (*write)(FILE *fh); // none for mixers: they are written with their destination
};

// Declared ahead of their definitions because the table below needs their addresses.
int read_top(const char *section, int, const char *name, const char *value);
void write_top(FILE *fh);
int read_radio(const char *section, int, const char *name, const char *value);
void write_radio(FILE *fh);
int read_proto_opt(const char *section, int, const char *name, const char *value);
void write_proto_opts(FILE *fh);
int read_mixer(const char *section, int, const char *name, const char *value);
int read_channel(const char *section, int idx, const char *name, const char *value);
void write_channels(FILE *fh);
int read_virtchan(const char *section, int idx, const char *name, const char *value);
void write_virtchans(FILE *fh);
int read_ppmin(const char *section, int, const char *name, const char *value);
void write_ppmin(FILE *fh);
int read_trim(const char *section, int idx, const char *name, const char *value);
void write_trims(FILE *fh);
int read_swash(const char *section, int, const char *name, const char *value);
void write_swash(FILE *fh);
int read_timer(const char *section, int idx, const char *name, const char *value);
void write_timers(FILE *fh);
int read_telemalarm(const char *section, int idx, const char *name, const char *value);
void write_telemalarms(FILE *fh);
int read_datalog(const char *section, int, const char *name, const char *value);
void write_datalog(FILE *fh);
int read_safety(const char *section, int, const char *name, const char *value);
void write_safety(FILE *fh);
int read_layout(const char *section, int, const char *name, const char *value);
void write_layout(FILE *fh);

// The order matters twice. The first match takes the line, and the file is written in this order,
// which puts [radio] before [protocol_opts]: the options can only be looked up once their protocol
// is loaded. The empty name must match exactly, since as a prefix it would take every line.
constexpr Section SECTIONS[] = {
    {"", MATCH_EXACT, 0, nullptr, nullptr, read_top, write_top},
    {"radio", MATCH_EXACT, 0, nullptr, nullptr, read_radio, write_radio},
    {"protocol_opts", MATCH_EXACT, 0, nullptr, nullptr, read_proto_opt, write_proto_opts},
    {"mixer", MATCH_PREFIX, 0, nullptr, nullptr, read_mixer, nullptr},
    {"channel", MATCH_PREFIX, NUM_OUT_CHANNELS, "Unknown Channel: %s\n",
     "%s: Only %d channels are supported\n", read_channel, write_channels},
    {"virtchan", MATCH_PREFIX, NUM_VIRT_CHANNELS, "Unknown Virtual Channel: %s\n",
     "%s: Only %d virtual channels are supported\n", read_virtchan, write_virtchans},
    {"ppm-in", MATCH_EXACT, 0, nullptr, nullptr, read_ppmin, write_ppmin},
    {"trim", MATCH_PREFIX, NUM_TRIMS, "Unknown Trim: %s\n", "%s: Only %d trims are supported\n", read_trim,
     write_trims},
    {"swash", MATCH_EXACT, 0, nullptr, nullptr, read_swash, write_swash},
    {"timer", MATCH_PREFIX, NUM_TIMERS, "Unknown Timer: %s\n", "%s: Only %d timers are supported\n",
     read_timer, write_timers},
    {"telemalarm", MATCH_PREFIX, NUM_TELEM_ALARMS, "Unknown Telem-alarm: %s\n", nullptr, read_telemalarm,
     write_telemalarms},
    {"datalog", MATCH_EXACT, 0, nullptr, nullptr, read_datalog, write_datalog},
    {"safety", MATCH_PREFIX, 0, nullptr, nullptr, read_safety, write_safety},
    {"gui-", MATCH_PREFIX, 0, nullptr, nullptr, read_layout, write_layout},
};

// ---- Key tables ----
enum FieldType : u8 {
    TYPE_U8 = 0,
    TYPE_U16 = 1,
    // One byte holding the source number, with 0x80 set when the source is inverted. In files it
    // is a name, with a leading '!' for the inversion.
    TYPE_SOURCE = 2,
    TYPE_U32 = 3,
    TYPE_S8 = 4,
    TYPE_S16 = 5,
    TYPE_BUTTON = 6,
    TYPE_S32 = 7,
};

// Ties a key to a field by its byte offset in a record. The table does not carry the record's
// type, so assign_int and write_int must be given the record the table was built for: a Mixer with
// _secmixer, a Limit with _seclimit and so on.
struct struct_map {
    const char *str;
    u16 offset;
    FieldType type;
    bool has_default; // entries without a default are read through the table but written by hand
    s32 def;
    long long lo, hi; // numbers: the range the pages allow; a number outside is stored as the nearest end
};

// Numbers of a u32 that the writer prints negative above 2147483647: any 32 bits read back.
constexpr long long BITS32_LO = INT32_MIN, BITS32_HI = UINT32_MAX;
// The largest permanent timer value, 99:59:59.899.
constexpr long long PERMANENT_TIMER_MAX = 359999899;

// The default doubles as the value that is left out on writing. It therefore has to agree with
// what a cleared model holds, or a skipped key would read back as something else: mixer scalar
// 100, swash mixes 60 and trim step 1 are set to match in clear_model.
#define MAP(key, rec, field, type, def, lo, hi)                                                              \
    { key, (u16)offsetof(rec, field), type, true, def, lo, hi }
// For fields that write_int must skip because the section's writer prints them itself, either
// under a condition (a timer's "time") or with other names (a trim's "src").
#define MAP_NODEF(key, rec, field, type, lo, hi)                                                             \
    { key, (u16)offsetof(rec, field), type, false, 0, lo, hi }
// For sources and buttons. The limits are 0 because set_field looks these values up by name and
// never reads the range.
#define MAP_NAME(key, rec, field, type)                                                                      \
    { key, (u16)offsetof(rec, field), type, true, 0, 0, 0 }

constexpr struct_map _secnone[] = {
    MAP("permanent_timer", struct Model, permanent_timer, TYPE_U32, 0, BITS32_LO, BITS32_HI),
};
constexpr struct_map _secradio[] = {
    MAP("num_channels", struct Model, num_channels, TYPE_U8, 0, 1, NUM_OUT_CHANNELS),
    MAP("fixed_id", struct Model, fixed_id, TYPE_U32, 0, BITS32_LO, BITS32_HI),
};
constexpr struct_map _secmixer[] = {
    MAP_NAME("switch", struct Mixer, sw, TYPE_SOURCE),
    MAP("scalar", struct Mixer, scalar, TYPE_S8, 100, -125, 125),
    MAP("offset", struct Mixer, offset, TYPE_S8, 0, -125, 125),
};
// "min" is not in this table: it is stored as a positive number but written negative, so
// read_channel and write_channels convert it by hand. "scalar" and "scalar-" do not clash, as
// whole keys are compared.
constexpr struct_map _seclimit[] = {
    MAP_NAME("safetysw", struct Limit, safetysw, TYPE_SOURCE),
    MAP("safetyval", struct Limit, safetyval, TYPE_S16, 0, -150, 150),
    MAP("max", struct Limit, max, TYPE_U8, 150, 0, 250),
    MAP("speed", struct Limit, speed, TYPE_U8, 0, 0, 250),
    MAP("scalar", struct Limit, servoscale, TYPE_U8, 100, 1, 250),
    MAP("scalar-", struct Limit, servoscale_neg, TYPE_U8, 0, 0, 250),
    MAP("subtrim", struct Limit, subtrim, TYPE_S16, 0, -500, 500),
};
constexpr struct_map _sectrim[] = {
    MAP_NODEF("src", struct Trim, src, TYPE_SOURCE, 0, 0),
    MAP_NAME("pos", struct Trim, pos, TYPE_BUTTON),
    MAP_NAME("neg", struct Trim, neg, TYPE_BUTTON),
    MAP("step", struct Trim, step, TYPE_U8, 1, 1, TRIM_MOMENTARY),
};
constexpr struct_map _secswash[] = {
    MAP("ail_mix", struct Model, swashmix[0], TYPE_U8, 60, 0, 100),
    MAP("ele_mix", struct Model, swashmix[1], TYPE_U8, 60, 0, 100),
    MAP("col_mix", struct Model, swashmix[2], TYPE_U8, 60, 0, 100),
};
// Both numbers lack a default because they are written only for some timer types: "time" for the
// countdowns, "val" for the permanent timer.
constexpr struct_map _sectimer[] = {
    MAP_NODEF("time", struct Timer, timer, TYPE_U16, 0, 5940),
    MAP_NODEF("val", struct Timer, val, TYPE_U32, 0, PERMANENT_TIMER_MAX),
    MAP_NAME("src", struct Timer, src, TYPE_SOURCE),
    MAP_NAME("resetsrc", struct Timer, resetsrc, TYPE_SOURCE),
};
// The default of 0 lies outside both ranges, so a pulse width that was read or preset always
// differs from it and is written. A cleared model's 1500 and 400 thus appear in the file.
constexpr struct_map _secppm[] = {
    MAP("centerpw", struct Model, ppmin_centerpw, TYPE_U16, 0, 1000, 1800),
    MAP("deltapw", struct Model, ppmin_deltapw, TYPE_U16, 0, 100, 700),
    MAP_NODEF("switch", struct Model, train_sw, TYPE_SOURCE, 0, 0),
};
#undef MAP
#undef MAP_NODEF
#undef MAP_NAME

// ---- Vocabularies ----
constexpr const char *MODEL_TYPE_VAL[] = {"heli", "plane", "multi"};
constexpr const char *MIXER_MODE_VAL[] = {"Advanced", "Standard"}; // MIXER_ADVANCED, MIXER_STANDARD
// The index of the word is the value given to MIXER_SET_MUX, so a new word belongs at the place
// its enum value has.
constexpr const char *MIXER_MUXTYPE_VAL[] = {"replace", "multiply", "add", "max", "min", "delay"};
// The index of the word is the curve type, from "none" for CURVE_NONE to "13point" for
// CURVE_13POINT. Reordering the words would change the curves of saved models.
constexpr const char *MIXER_CURVETYPE_VAL[] = {
    "none",     "fixed",  "min/max", "zero/max", "greater-than-0", "less-than-0", "absval",  "expo",
    "deadband", "3point", "5point",  "7point",   "9point",         "11point",     "13point",
};
constexpr const char *CHAN_TEMPLATE_VAL[] = {"none",    "simple",  "expo_dr", "complex",
                                             "cyclic1", "cyclic2", "cyclic3"};
// The index goes into the top two bits of Model.num_ppmin, which four words fill completely:
// "stick" is 2 and is stored as 2 << 6 = 0x80. A fifth mode would not fit.
constexpr const char *PPMIN_MODE_VALUE[] = {"none", "channel", "stick", "extend"};
constexpr const char *SWASH_TYPE_VAL[] = {"None", "120", "120X", "140", "90"};
constexpr const char *TIMER_TYPE_VAL[] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent"};
// The index is stored in Model.safety. write_safety checks it against a literal 4, which has to
// follow this list when a word is added.
constexpr const char *SAFETY_VAL[] = {"none", "min", "zero", "max"};
// The index is stored as Model.datalog.rate. write_datalog checks it against a literal 5, which
// has to follow this list.
constexpr const char *DATALOG_RATE_VAL[] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec"};
// A stick's source number is its place here plus one, so "LEFT_V" is source 2. get_source accepts
// these names wherever a source is read; on writing they serve only for a trim's "src".
constexpr const char *tx_stick_names[] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

// The length of a word table as a compile-time constant. Taking the array by reference makes a
// plain pointer a compile error instead of a wrong count.
template <size_t N> constexpr int words(const char *const (&)[N]) {
    return (int)N;
}

// These checks catch a word or an enum value added on one side only. Two words swapped would still
// pass.
static_assert(words(MIXER_CURVETYPE_VAL) == CURVE_13POINT + 1, "one word per curve type");
static_assert(words(RADIO_TX_POWER_VAL) == TXPOWER_LAST, "one word per power");
static_assert(words(MIXER_MUXTYPE_VAL) == MUX_LAST, "one word per mux type");
static_assert(words(SWASH_TYPE_VAL) == SWASH_TYPE_LAST, "one word per swash type");
static_assert(words(TIMER_TYPE_VAL) == TIMER_LAST, "one word per timer type");
static_assert(words(CHAN_TEMPLATE_VAL) == MIXERTEMPLATE_CYC3 + 1, "one word per template");

// Slot 0 is the "auto" entry and slots 1 to NUM_SOURCES belong to the source with that number.
constexpr int NUM_SAFETY = NUM_SOURCES + 1;
// Each item is one bit in Model.datalog.source, eight to a byte. The last item, 115, is bit 3 of
// byte 14, so the array needs at least 15 bytes.
constexpr int NUM_DATALOG_ITEMS = 116;
constexpr int NAME_LEN = 32;

// ---- Small helpers ----

// The index of `value` in `vals` (without regard to case), or -1.
template <size_t N> int find_word(const char *const (&vals)[N], const char *value) {
    // Here '_' and ' ' are different characters, unlike in mapstrcasecmp. Words are tried from the
    // start, and the callers use the index directly as an enum value.
    for (size_t i = 0; i < N; i++)
        if (strcasecmp(vals[i], value) == 0) return (int)i;
    return -1;
}

// atoi without overflow: the number as strtoll reads it, kept to its low 32 bits, so that a
// u32 written negative reads back to the same bits.
s32 read_number(const char *value) {
    // For example "4294967295" and "-1" both give -1, which has the same 32 bits. Text without a
    // number gives 0.
    return (s32)(u32)strtoll(value, nullptr, 10);
}

// Expects lo <= hi. With the limits swapped, a value below lo would come back as lo even though
// that is above hi.
int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The number after a prefix as atoi reads it, 0 when there is none; a number too large for an
// int counts as large rather than wrapping onto a valid one.
int section_num(const char *section, size_t prefix_len) {
    // Without the cut at 1000, "channel4294967297" would become channel 1 when narrowed to int. It
    // works as long as no section count reaches 1000, so that the cut number is still refused as
    // too large. "channel" alone gives 0.
    long long n = strtoll(section + prefix_len, nullptr, 10);
    return n > 1000 ? 1000 : n < -1000 ? -1000 : (int)n;
}

// An empty prefix matches any text, which is why the lines before the first section use
// MATCH_EXACT instead.
bool has_prefix(const char *s, const char *prefix) {
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// Copies a name cut to its field. The reader trims what it reads, so a cut that ends in a space
// must not keep it: the name would not read back as it was saved.
void copy_name(char *dst, const char *src, size_t size) {
    // With a size of 5, "Big Plane" is cut to "Big " and then trimmed to "Big". The cast to
    // unsigned char is needed because isspace is undefined for negative values, which letters
    // beyond ASCII can have where char is signed.
    strlcpy(dst, src, size);
    size_t n = strlen(dst);
    while (n && isspace((unsigned char)dst[n - 1]))
        dst[--n] = '\0';
}

// Mixer reading state: the mixer the keys of the current [mixer] section go to.
enum MixerState { MIXER_NONE_YET, MIXER_STARTED, MIXER_SKIPPED };
// It is not reset when a new section begins, as readers only see keys. Only a "src" key opens the
// next mixer; until then further mixer keys follow the present state.
MixerState mixer_state;
// Points into Model.mixers and is used only while the state is MIXER_STARTED.
struct Mixer *current_mixer;
// Tells a destination that was read from the 0 a cleared slot holds, since 0 is also the number of
// Ch1.
bool current_has_dest;

// A mixer whose destination could not be read is dropped: kept with destination 0 it would
// drive Ch1 and be saved there.
void drop_mixer_without_dest(const char *section) {
    // Called when the next mixer starts, when a destination is refused and at the end of a file.
    // It does nothing for a mixer that has its destination or was already dropped, so calling it
    // once too often is harmless.
    if (mixer_state != MIXER_STARTED || current_has_dest) return;
    char name[20];
    tfp_printf("%s: Dropping mixer %s: no destination\n", section,
               INPUT_SourceNameReal(name, current_mixer->src));
    // Back to a free slot as a cleared model has it: the next mixer read goes here.
    memset(current_mixer, 0, sizeof(*current_mixer));
    // Zeroing the slot set src to 0, which marks it free. Scalar 100 and trim on have to be put
    // back as well, because a file leaves these keys out when they have their defaults.
    current_mixer->scalar = 100;
    MIXER_SET_APPLY_TRIM(current_mixer, 1);
    // The remaining keys of the dropped mixer must be swallowed, not stored in the slot just
    // freed.
    mixer_state = MIXER_SKIPPED;
}
} // namespace

// ---- Helpers shared by reading and writing ----

int mapstrcasecmp(const char *s1, const char *s2) {
    // Compares the way strcmp does but takes upper and lower case letters as equal, and '_' as
    // equal to ' '. The sign of a mismatch comes from the characters as they stand, without
    // folding, so use the result as a test for equality rather than for sorting.
    for (;; s1++, s2++) {
        char a = *s1, b = *s2;
        if (a == b) {
            if (!a) return 0;
            continue;
        }
        if (a >= 'a' && a - 32 == b) continue;
        if (b >= 'a' && b - 32 == a) continue;
        // Lets "Big_page" match "Big page". A hyphen gets no such treatment: "Big-box" needs its
        // hyphen.
        if ((a == ' ' && b == '_') || (a == '_' && b == ' ')) continue;
        return a < b ? -1 : 1;
    }
}

// The caller's buffer needs at least 20 bytes: "models/model255.ini" has 19 characters and a
// terminator. Number 0 stands for the default model, which CONFIG_ResetModel loads.
void get_model_file(char *file, u8 model_num) {
    if (model_num == 0)
        strcpy(file, "models/default.ini");
    else
        tfp_sprintf(file, "models/model%d.ini", model_num);
}

// Tries the current names first, then the stick names, then the legacy names, so a current name
// wins where lists overlap. An unknown name is reported and gives 0, without the inversion bit.
// Source numbers must stay below 0x80 to leave that bit free.
u8 get_source(const char *section, const char *value) {
    char name[NAME_LEN];
    u8 inv = 0;
    if (value[0] == '!') {
        inv = 0x80;
        value++;
    }
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        if (mapstrcasecmp(INPUT_SourceNameReal(name, i), value) == 0) return i | inv;
    // The stick names start at source 1, hence the + 1: "!LEFT_V" has index 1 and gives 2 | 0x80 =
    // 0x82.
    for (unsigned i = 0; i < sizeof(tx_stick_names) / sizeof(tx_stick_names[0]); i++)
        if (mapstrcasecmp(tx_stick_names[i], value) == 0) return (i + 1) | inv;
    unsigned val;
    const char *legacy;
    // The list ends when INPUT_MapSourceName returns null. For each name it also sets the source
    // number the name stands for today.
    for (unsigned i = 0; (legacy = INPUT_MapSourceName(i, &val)); i++)
        if (mapstrcasecmp(legacy, value) == 0) return val | inv;
    tfp_printf("%s: Could not parse Source %s\n", section, value);
    return 0;
}

// An unknown name gives 0, the same value as the first button name, so callers can't tell the two
// apart by the result.
u8 get_button(const char *section, const char *value) {
    for (unsigned i = 0; i <= 18; i++)
        if (strcasecmp(INPUT_ButtonName(i), value) == 0) return i;
    tfp_printf("%s: Could not parse Button %s\n", section, value);
    return 0;
}

// Reads up to *max_count numbers into vals, sets *max_count to how many were stored and returns
// where it stopped, so that a name after the numbers can be read by the caller. `type` chooses the
// element: 0 for s8, 1 for u8, anything else for s16; vals must point to an array of that kind.
const char *parse_partial_int_list(const char *ptr, void *vals, int *max_count, int type) {
    int stored = 0;
    while (stored < *max_count) {
        bool neg = false, digits = false;
        s32 v = 0;
        const char *p = ptr;
        while (*p == '-' || (*p >= '0' && *p <= '9')) {
            if (*p == '-') {
                // A minus sign counts wherever it stands among the digits, and repeated signs do
                // not cancel out: "5-" and "--5" both give -5.
                neg = true;
            } else {
                digits = true;
                // Digits after the sixth significant one are dropped, so v never exceeds 999999
                // and can't overflow. Such a number is still far outside 16 bits: "1234567"
                // becomes 123456 and is stored as 32767 in an s16 list.
                if (v < 100000) v = v * 10 + (*p - '0');
            }
            p++;
        }
        // An item counts when it holds a number or is ended by a comma ("1,,3" has an empty 0).
        if (!digits && !neg && *p != ',') break;
        if (neg) v = -v;
        // Numbers are cut to the range of the element instead of wrapping. For s8 the lower end is
        // -127, so the values can be negated without leaving the type.
        switch (type) {
        case 0:
            ((s8 *)vals)[stored] = (s8)clamp(v, -127, 127);
            break;
        case 1:
            ((u8 *)vals)[stored] = (u8)clamp(v, 0, 255);
            break;
        default:
            ((s16 *)vals)[stored] = (s16)clamp(v, -32768, 32767);
            break;
        }
        stored++;
        ptr = p;
        if (*ptr != ',') break;
        // The comma is skipped only while there is room. With room for five, "10,20,Timer1" stores
        // two numbers and returns "Timer1", whereas "1,2,3,4,5,SW" fills the list and returns
        // ",SW" with its comma. layout_ini_handler relies on this difference.
        if (stored < *max_count) ptr++;
    }
    *max_count = stored;
    return ptr;
}

int parse_int_list(const char *ptr, void *vals, int max_count, int type) {
    // max_count is this function's own copy, so the parser can turn it from the limit into the
    // number stored.
    parse_partial_int_list(ptr, vals, &max_count, type);
    return max_count;
}

namespace {
// ---- Reading and writing one field ----

// Stores `value` into the field a table entry names, in the field's width.
void set_field(const char *section, u8 *record, const struct_map &m, const char *value) {
    u8 *field = record + m.offset;
    // Names skip the number reader, which would make nothing of them. Narrowing to s32 keeps the
    // bits of a large u32: 4294967295 becomes -1 here and is copied unchanged into the field.
    s32 n = m.type == TYPE_SOURCE || m.type == TYPE_BUTTON
                ? 0
                : (s32)CONFIG_ReadNumber(section, m.str, value, m.lo, m.hi);
    switch (m.type) {
    case TYPE_U8:
    // One conversion serves both signs: -100 is stored as the byte 156, which an s8 field reads as
    // -100 again.
    case TYPE_S8:
        *field = (u8)n;
        break;
    case TYPE_U16:
    case TYPE_S16: {
        u16 v = (u16)n;
        // Copied by bytes because the field is known only by its offset; writing through a cast
        // pointer would make assumptions about alignment and type.
        memcpy(field, &v, sizeof(v));
        break;
    }
    case TYPE_U32:
    case TYPE_S32:
        memcpy(field, &n, sizeof(n));
        break;
    case TYPE_SOURCE:
        *field = get_source(section, value);
        break;
    case TYPE_BUTTON:
        *field = get_button(section, value);
        break;
    }
}

// Looks `name` up in a key table; 1 when it was found and stored.
template <size_t N>
int assign_int(const char *section, void *record, const struct_map (&map)[N], const char *name,
               const char *value) {
    // A result of 0 only means that the key is not in this table, and the caller goes on with its
    // other keys. A key that is found counts as accepted even if its source or button name was
    // unknown and 0 was stored.
    for (const struct_map &m : map) {
        if (strcasecmp(name, m.str) == 0) {
            set_field(section, (u8 *)record, m, value);
            return 1;
        }
    }
    return 0;
}

// A list of numbers into s8 fields, each kept within lo…hi; one line reports the first outside.
void read_list(const char *section, const char *name, const char *value, s8 *vals, int max_count, int lo,
               int hi) {
    // Parsed as s16 first so that a number outside the limits can still be seen: parsed as s8, 300
    // would already be cut to 127 and go unreported. max_count must not exceed MAX_POINTS.
    // Elements the list does not mention keep their value.
    s16 nums[MAX_POINTS];
    int n = parse_int_list(value, nums, max_count, 2);
    bool reported = false;
    for (int i = 0; i < n; i++) {
        int v = nums[i] < lo ? lo : nums[i] > hi ? hi : nums[i];
        if (v != nums[i] && !reported) {
            // Called for its message only, as the value was already limited above.
            CONFIG_ClampNumber(section, name, value, nums[i], lo, hi);
            reported = true;
        }
        vals[i] = (s8)v;
    }
}

// Writes every table entry that has a default and differs from it.
template <size_t N> void write_int(FILE *fh, const void *record, const struct_map (&map)[N]) {
    char str[NAME_LEN];
    for (const struct_map &m : map) {
        if (!m.has_default) continue;
        const u8 *field = (const u8 *)record + m.offset;
        s32 v = 0;
        switch (m.type) {
        case TYPE_U8:
        case TYPE_SOURCE:
        case TYPE_BUTTON:
            v = *field;
            break;
        case TYPE_S8:
            // Without the cast a scalar of -100 would be taken as 156, differ from its default and
            // be printed wrongly.
            v = (s8)*field;
            break;
        case TYPE_U16: {
            u16 x;
            memcpy(&x, field, sizeof(x));
            v = x;
            break;
        }
        case TYPE_S16: {
            s16 x;
            memcpy(&x, field, sizeof(x));
            v = x;
            break;
        }
        case TYPE_U32:
        case TYPE_S32:
            // A u32 lands in a signed variable, so values above 2147483647 are printed negative.
            // The tables give such fields the range BITS32_LO to BITS32_HI so that these numbers
            // are accepted again.
            memcpy(&v, field, sizeof(v));
            break;
        }
        // For sources this compares the byte with the inversion bit, so an inverted source 0
        // (0x80) is still written.
        if (v == m.def) continue;
        if (m.type == TYPE_SOURCE)
            tfp_fprintf(fh, "%s=%s\n", m.str, INPUT_SourceNameReal(str, (unsigned)v));
        else if (m.type == TYPE_BUTTON)
            tfp_fprintf(fh, "%s=%s\n", m.str, INPUT_ButtonName((unsigned)v));
        else
            tfp_fprintf(fh, "%s=%d\n", m.str, (int)v);
    }
}

// ---- Lines before the first section ----

int read_top(const char *section, int, const char *name, const char *value) {
    if (strcasecmp(name, "name") == 0) {
        copy_name(Model.name, value, 23);
        return 1;
    }
    // Accepted without effect at this level, so a file that has the key here still parses without
    // an error.
    if (strcasecmp(name, "template") == 0) return 1;
    if (strcasecmp(name, "icon") == 0) {
        // The value becomes part of a path under modelico/, so a name that CONFIG_SafeName refuses
        // rejects the line and leaves the current icon.
        if (!CONFIG_SafeName(value)) return 0;
        CONFIG_ParseIconName(Model.icon, value);
        return 1;
    }
    if (assign_int(section, &Model, _secnone, name, value)) return 1;
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(MODEL_TYPE_VAL, value);
        if (t < 0) return 0;
        Model.type = (enum ModelType)t;
        return 1;
    }
    if (strcasecmp(name, "automap") == 0) {
        auto_map = (u8)CONFIG_ReadNumber(section, name, value, 0, 255);
        return 1;
    }
    if (strcasecmp(name, "mixermode") == 0) {
        // An unknown word leaves the mode as it was and the line is still accepted, unlike an
        // unknown "type" above, which is rejected.
        for (int i = 0; i < words(MIXER_MODE_VAL); i++)
            if (mapstrcasecmp(MIXER_MODE_VAL[i], value) == 0)
                Model.mixer_mode = (MixerMode)(MIXER_ADVANCED + i);
        return 1;
    }
    return NOT_HANDLED;
}

// These lines belong to no section, so they must come first in the file: after a header they would
// be read as keys of that section.
void write_top(FILE *fh) {
    char name[sizeof(Model.name)];
    // Names may come unterminated from an edited record; never write past their fields.
    strlcpy(name, Model.name, sizeof(name));
    tfp_fprintf(fh, "%s=%s\n", "name", name);
    write_int(fh, &Model, _secnone);
    tfp_fprintf(fh, "%s=%s\n", "mixermode", MIXER_MODE_VAL[Model.mixer_mode == MIXER_STANDARD ? 1 : 0]);
    if (Model.icon[0]) {
        char icon[sizeof(Model.icon)];
        strlcpy(icon, Model.icon, sizeof(icon));
        // Skips the nine characters of "modelico/" that CONFIG_ParseIconName puts in front:
        // "modelico/heli.bmp" is written as "heli.bmp". Reading adds the folder again, so both
        // places must change together.
        tfp_fprintf(fh, "%s=%s\n", "icon", strlen(icon) > 9 ? icon + 9 : "");
    }
    // The heli type is left out because it is the 0 a cleared model starts with. The unsigned
    // comparison also keeps a negative number from indexing the words.
    if (Model.type != MODELTYPE_HELI && (unsigned)Model.type < 3)
        tfp_fprintf(fh, "%s=%s\n", "type", MODEL_TYPE_VAL[Model.type]);
}

// ---- [radio] ----

int read_radio(const char *section, int, const char *name, const char *value) {
    // The protocol is loaded as soon as its name is read, because read_proto_opt asks the loaded
    // protocol for its options. An unknown name is reported but accepted and leaves the protocol
    // unchanged.
    if (strcasecmp(name, "protocol") == 0) {
        for (int i = 0; i < PROTOCOL_COUNT; i++) {
            if (strcasecmp(ProtocolNames[i], value) == 0) {
                Model.protocol = (enum Protocols)i;
                PROTOCOL_Load(1);
                return 1;
            }
        }
        tfp_printf("Unknown protocol: %s\n", value);
        return 1;
    }
    if (assign_int(section, &Model, _secradio, name, value)) return 1;
    if (strcasecmp(name, "tx_power") == 0) {
        int p = find_word(RADIO_TX_POWER_VAL, value);
        if (p < 0)
            tfp_printf("Unknown Tx power: %s\n", value);
        else
            Model.tx_power = (enum TxPower)p;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

void write_radio(FILE *fh) {
    tfp_fprintf(fh, "[%s]\n", "radio");
    // A number outside the list is written as protocol 0. The casts to unsigned make a negative
    // number fail the test too.
    int proto = (unsigned)Model.protocol < (unsigned)PROTOCOL_COUNT ? (int)Model.protocol : 0;
    tfp_fprintf(fh, "%s=%s\n", "protocol", ProtocolNames[proto]);
    write_int(fh, &Model, _secradio);
    tfp_fprintf(fh, "%s=%s\n", "tx_power",
                RADIO_TX_POWER_VAL[(unsigned)Model.tx_power < TXPOWER_LAST ? Model.tx_power : 0]);
    tfp_fprintf(fh, "\n");
}

// ---- [protocol_opts] ----

int read_proto_opt(const char *section, int, const char *name, const char *value) {
    const char *const *opts = PROTOCOL_GetOptions();
    // A protocol without options accepts these lines and ignores them, so leftovers in a file do
    // not make it fail.
    if (!opts) return 1;
    struct ProtoOption opt;
    for (int n = 0; n < NUM_PROTO_OPTS && PROTOCOL_GetOption(opts, n, &opt); n++) {
        if (mapstrcasecmp(name, opt.name) != 0) continue;
        // A numeric option stores the number itself; the others store the index of their word. An
        // option may list its limits in either order, so they are sorted before the number is
        // read.
        if (opt.numeric) {
            // The protocols index their own tables with some options: keep them in range.
            Model.proto_opts[n] =
                (s16)CONFIG_ReadNumber(section, name, value, opt.min < opt.max ? opt.min : opt.max,
                                       opt.min < opt.max ? opt.max : opt.min);
            return 1;
        }
        for (int v = 0; v < opt.num_values; v++) {
            if (mapstrcasecmp(value, opt.values[v]) == 0) {
                Model.proto_opts[n] = (s16)v;
                return 1;
            }
        }
        tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        return 1;
    }
    return 0;
}

// Nothing is written, not even the header, for a protocol without options. PROTOCOL_GetOption has
// to go through the options in the same order here as on reading, since n is the index into
// Model.proto_opts in both.
void write_proto_opts(FILE *fh) {
    const char *const *opts = PROTOCOL_GetOptions();
    struct ProtoOption opt;
    if (!opts || !*opts) return;
    tfp_fprintf(fh, "[%s]\n", "protocol_opts");
    for (int n = 0; n < NUM_PROTO_OPTS && PROTOCOL_GetOption(opts, n, &opt); n++) {
        s16 v = Model.proto_opts[n];
        // An index that does not fit the option's words is written as the first word, so the file
        // always names a value that can be read back, provided the option has words.
        if (opt.numeric)
            tfp_fprintf(fh, "%s=%d\n", opt.name, v);
        else if (v >= 0 && v < opt.num_values)
            tfp_fprintf(fh, "%s=%s\n", opt.name, opt.values[v]);
        else
            tfp_fprintf(fh, "%s=%s\n", opt.name, opt.num_values ? opt.values[0] : "");
    }
    tfp_fprintf(fh, "\n");
}

// ---- [mixer] ----

int read_mixer(const char *section, int, const char *name, const char *value) {
    if (strcasecmp(name, "src") == 0) {
        // A new source ends the mixer before it. This must happen before the search for a slot, so
        // that a dropped mixer's slot can be used again at once.
        drop_mixer_without_dest(section);
        struct Mixer *m = nullptr;
        for (int i = 0; i < NUM_MIXERS; i++) {
            // A source of 0 marks a free slot, so mixers are stored in the order of the file, each
            // in the first gap.
            if (Model.mixers[i].src == 0) {
                m = &Model.mixers[i];
                break;
            }
        }
        if (!m) {
            tfp_printf("%s: Only %d mixers are supported\n", section, NUM_MIXERS);
            mixer_state = MIXER_SKIPPED;
            return 1;
        }
        m->src = get_source(section, value);
        // The mask removes the inversion bit: an inverted source 0 is 0x80, which is not zero but
        // names no source either.
        if ((m->src & 0x7F) == 0) {
            // Not a mixer: its keys must not land on the mixer before it.
            m->src = 0;
            mixer_state = MIXER_SKIPPED;
            return 1;
        }
        current_mixer = m;
        current_has_dest = false;
        mixer_state = MIXER_STARTED;
        return 1;
    }
    if (mixer_state == MIXER_SKIPPED) return 1; // the mixer was reported when its source was read
    // Keys before the first "src" have no mixer to go to and are rejected.
    if (mixer_state == MIXER_NONE_YET) return 0;
    struct Mixer *m = current_mixer;
    if (strcasecmp(name, "dest") == 0) {
        u8 src = get_source(section, value);
        // Only output and virtual channels can be destinations. They follow the inputs among the
        // source numbers, so source NUM_INPUTS + 1 is channel 0 in `dest`; write_mixers adds the
        // same offset back.
        if (src < NUM_INPUTS + 1 || src > NUM_INPUTS + NUM_CHANNELS) {
            // Clears the mark of an earlier valid "dest" in the same mixer, as
            // drop_mixer_without_dest would otherwise keep it.
            current_has_dest = false;
            drop_mixer_without_dest(section);
            return 0;
        }
        m->dest = src - (NUM_INPUTS + 1);
        current_has_dest = true;
        return 1;
    }
    if (assign_int(section, m, _secmixer, name, value)) return 1;
    if (strcasecmp(name, "usetrim") == 0) {
        MIXER_SET_APPLY_TRIM(m, read_number(value) != 0);
        return 1;
    }
    if (strcasecmp(name, "muxtype") == 0) {
        int mux = find_word(MIXER_MUXTYPE_VAL, value);
        if (mux < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            MIXER_SET_MUX(m, mux);
        return 1;
    }
    if (strcasecmp(name, "curvetype") == 0) {
        int t = find_word(MIXER_CURVETYPE_VAL, value);
        if (t < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            CURVE_SET_TYPE(&m->curve, t);
        return 1;
    }
    if (strcasecmp(name, "points") == 0) {
        read_list(section, name, value, m->curve.points, MAX_POINTS, -127, 127);
        return 1;
    }
    if (strcasecmp(name, "smooth") == 0) {
        // The top bit of the curve's type byte is the smoothing flag, and the type itself shares
        // the byte, so only this bit may be changed here.
        if (read_number(value))
            m->curve.type |= 0x80;
        else
            m->curve.type &= ~0x80u;
        return 1;
    }
    tfp_printf("%s: Couldn't parse key: %s\n", section, name);
    return 0;
}

// Writes the mixers of destination `dest`; 1 when there were any.
int write_mixers(FILE *fh, u8 dest) {
    // Mixers are written grouped by destination, so reading the file back can give them other
    // slots. The order among mixers of one destination is kept.
    char str[NAME_LEN];
    int found = 0;
    for (struct Mixer &m : Model.mixers) {
        if (!m.src || m.dest != dest) continue;
        found = 1;
        tfp_fprintf(fh, "[%s]\n", "mixer");
        tfp_fprintf(fh, "%s=%s\n", "src", INPUT_SourceNameReal(str, m.src));
        tfp_fprintf(fh, "%s=%s\n", "dest", INPUT_SourceNameReal(str, dest + NUM_INPUTS + 1));
        write_int(fh, &m, _secmixer);
        if (!MIXER_APPLY_TRIM(&m)) tfp_fprintf(fh, "%s=%d\n", "usetrim", 0);
        if (MIXER_MUX(&m) != MUX_REPLACE && MIXER_MUX(&m) < MUX_LAST)
            tfp_fprintf(fh, "%s=%s\n", "muxtype", MIXER_MUXTYPE_VAL[MIXER_MUX(&m)]);
        int ctype = CURVE_TYPE(&m.curve);
        // Points and smoothing are written only along with a curve type. Those left on a mixer
        // without a curve are not saved.
        if (ctype != CURVE_NONE && ctype <= CURVE_13POINT) {
            tfp_fprintf(fh, "%s=%s\n", "curvetype", MIXER_CURVETYPE_VAL[ctype]);
            unsigned n = CURVE_NumPoints(&m.curve);
            if (n > MAX_POINTS) n = MAX_POINTS;
            if (n) {
                tfp_fprintf(fh, "%s=", "points");
                // The first number has no comma before it, giving for example "points=-100,0,100".
                for (unsigned i = 0; i < n; i++)
                    tfp_fprintf(fh, i ? ",%d" : "%d", m.curve.points[i]);
                tfp_fprintf(fh, "\n");
            }
            if (CURVE_SMOOTHING(&m.curve)) tfp_fprintf(fh, "%s=%d\n", "smooth", 1);
        }
    }
    return found;
}

// ---- [channelN] ----

int read_template(const char *section, u8 *tmpl, const char *value) {
    // Shared by output and virtual channels. An unknown word keeps the old template and the line
    // is still accepted.
    int t = find_word(CHAN_TEMPLATE_VAL, value);
    if (t < 0)
        tfp_printf("%s: Unknown template: %s\n", section, value);
    else
        *tmpl = (u8)t;
    return 1;
}

int read_channel(const char *section, int idx, const char *name, const char *value) {
    struct Limit *limit = &Model.limits[idx];
    if (strcasecmp(name, "reverse") == 0) {
        limit->flags = read_number(value) ? (limit->flags | CH_REVERSE) : (limit->flags & ~CH_REVERSE);
        return 1;
    }
    if (strcasecmp(name, "failsafe") == 0) {
        // "off" only clears the enable flag and leaves the stored number; a number stores the
        // value and sets the flag. A failsafe of 0 is therefore different from none.
        if (strcasecmp(value, "off") == 0) {
            limit->flags &= ~CH_FAILSAFE_EN;
        } else {
            limit->failsafe = (s8)CONFIG_ReadNumber(section, name, value, -125, 125);
            limit->flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    if (assign_int(section, limit, _seclimit, name, value)) return 1;
    if (strcasecmp(name, "min") == 0) {
        // The file has the limit as a negative number and the record as its size: "min=-150" is
        // stored as 150. The range of -250 to 0 makes the result fit a u8.
        limit->min = (u8)(-CONFIG_ReadNumber(section, name, value, -250, 0));
        return 1;
    }
    if (strcasecmp(name, "template") == 0) return read_template(section, &Model.templates[idx], value);
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

// A channel gets a section when its limits or template differ from the defaults, but its mixers
// are written either way, as [mixer] sections right after it.
void write_channels(FILE *fh) {
    struct Limit deflimit;
    // memcmp below compares padding bytes too, so these must be zero before the defaults are
    // filled in.
    memset(&deflimit, 0, sizeof(deflimit));
    MIXER_SetDefaultLimit(&deflimit);
    for (int c = 0; c < NUM_OUT_CHANNELS; c++) {
        struct Limit *l = &Model.limits[c];
        if (memcmp(l, &deflimit, sizeof(deflimit)) != 0 || Model.templates[c] != MIXERTEMPLATE_NONE) {
            tfp_fprintf(fh, "[%s%d]\n", "channel", c + 1);
            if (l->flags & CH_REVERSE) tfp_fprintf(fh, "%s=%d\n", "reverse", 1);
            write_int(fh, l, _seclimit);
            if (l->flags & CH_FAILSAFE_EN) tfp_fprintf(fh, "%s=%d\n", "failsafe", l->failsafe);
            // Left out at 150, which works only while MIXER_SetDefaultLimit gives the same value.
            if (l->min != 150) tfp_fprintf(fh, "%s=%d\n", "min", -(int)l->min);
            if (Model.templates[c] != MIXERTEMPLATE_NONE && Model.templates[c] <= MIXERTEMPLATE_CYC3)
                tfp_fprintf(fh, "%s=%s\n", "template", CHAN_TEMPLATE_VAL[Model.templates[c]]);
            write_mixers(fh, (u8)c);
            tfp_fprintf(fh, "\n");
        } else if (write_mixers(fh, (u8)c)) {
            tfp_fprintf(fh, "\n");
        }
    }
}

// ---- [virtchanN] ----

int read_virtchan(const char *section, int idx, const char *name, const char *value) {
    // Virtual channels share the templates array with the outputs and come after them, hence the
    // offset.
    if (strcasecmp(name, "template") == 0)
        return read_template(section, &Model.templates[NUM_OUT_CHANNELS + idx], value);
    if (strcasecmp(name, "name") == 0) {
        copy_name(Model.virtname[idx], value, VIRTNAME_LEN);
        return 1;
    }
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

void write_virtchans(FILE *fh) {
    char virtname[VIRTNAME_LEN];
    for (int v = 0; v < NUM_VIRT_CHANNELS; v++) {
        u8 tmpl = Model.templates[NUM_OUT_CHANNELS + v];
        strlcpy(virtname, Model.virtname[v], sizeof(virtname));
        if (tmpl != MIXERTEMPLATE_NONE || virtname[0]) {
            tfp_fprintf(fh, "[%s%d]\n", "virtchan", v + 1);
            if (virtname[0]) tfp_fprintf(fh, "%s=%s\n", "name", virtname);
            if (tmpl != MIXERTEMPLATE_NONE && tmpl <= MIXERTEMPLATE_CYC3)
                tfp_fprintf(fh, "%s=%s\n", "template", CHAN_TEMPLATE_VAL[tmpl]);
        }
        if (write_mixers(fh, (u8)(NUM_OUT_CHANNELS + v))) tfp_fprintf(fh, "\n");
    }
}

// ---- [ppm-in] ----

int read_ppmin(const char *section, int, const char *name, const char *value) {
    if (strcasecmp(name, "num_channels") == 0) {
        // The low six bits hold the number of channels and the top two the mode, so each key keeps
        // the other's bits. Mode "channel" with 6 channels is 0x40 | 6 = 0x46.
        int n = (int)CONFIG_ReadNumber(section, name, value, 0, NUM_PPM_CHANNELS);
        Model.num_ppmin = (Model.num_ppmin & 0xC0) | n;
        return 1;
    }
    if (strcasecmp(name, "mode") == 0) {
        for (int i = 0; i < words(PPMIN_MODE_VALUE); i++)
            if (mapstrcasecmp(PPMIN_MODE_VALUE[i], value) == 0)
                Model.num_ppmin = (Model.num_ppmin & 0x3F) | (i << 6);
        return 1;
    }
    if (assign_int(section, &Model, _secppm, name, value)) return 1;
    // What a map line means depends on the mode, so "mode" has to come before these lines, as
    // write_ppmin puts it. "map3" fills ppm_map[2]; a number outside the channels is accepted and
    // ignored.
    if (has_prefix(name, "map")) {
        int n = section_num(name, 3);
        if (n < 1 || n > NUM_PPM_CHANNELS) return 1;
        int src = get_source(section, value);
        // Channel mode maps to an output channel, stick mode to an input; anything else maps
        // to nothing rather than to a number the mixer would take for one.
        if (PPMin_Mode() == PPM_IN_TRAIN1)
            src =
                (src >= NUM_INPUTS + 1 && src <= NUM_INPUTS + NUM_OUT_CHANNELS) ? src - (NUM_INPUTS + 1) : -1;
        else if (src < 1 || src > NUM_INPUTS)
            src = -1;
        Model.ppm_map[n - 1] = (s8)src;
        return 1;
    }
    return NOT_HANDLED;
}

// With the mode off no section is written, so the other trainer settings return to their defaults
// when the file is read again.
void write_ppmin(FILE *fh) {
    char str[NAME_LEN];
    int ppm_mode = PPMin_Mode();
    if (ppm_mode == PPM_IN_OFF) return;
    tfp_fprintf(fh, "[%s]\n", "ppm-in");
    tfp_fprintf(fh, "%s=%s\n", "mode", PPMIN_MODE_VALUE[ppm_mode]);
    tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_ppmin & 0x3F);
    bool mapped = ppm_mode == PPM_IN_TRAIN1 || ppm_mode == PPM_IN_TRAIN2;
    if (mapped) tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameReal(str, Model.train_sw));
    write_int(fh, &Model, _secppm);
    if (mapped) {
        for (int n = 0; n < NUM_PPM_CHANNELS; n++) {
            s8 m = Model.ppm_map[n];
            // Only what the mode can use: an entry set for the other mode maps nothing.
            bool valid =
                ppm_mode == PPM_IN_TRAIN1 ? m >= 0 && m < NUM_OUT_CHANNELS : m >= 1 && m <= NUM_INPUTS;
            if (!valid) continue;
            // Undoes the conversion in read_ppmin: channel mode stores outputs counted from 0,
            // stick mode stores the source number itself.
            int src = ppm_mode == PPM_IN_TRAIN1 ? m + NUM_INPUTS + 1 : m;
            tfp_fprintf(fh, "%s%d=%s\n", "map", n + 1, INPUT_SourceNameReal(str, (u8)src));
        }
    }
    tfp_fprintf(fh, "\n");
}

// ---- [trimN] ----

int read_trim(const char *section, int idx, const char *name, const char *value) {
    struct Trim *trim = &Model.trims[idx];
    if (assign_int(section, trim, _sectrim, name, value)) return 1;
    if (strcasecmp(name, "switch") == 0) {
        char str[NAME_LEN];
        // The switch has a search of its own because it is written with the abbreviated switch
        // names, which get_source does not try. A name that is not found leaves the switch
        // unchanged.
        for (unsigned i = 0; i <= NUM_SOURCES; i++) {
            if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, i), value) == 0) {
                trim->sw = i;
                break;
            }
        }
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        read_list(section, name, value, trim->value, 3, -100, 100);
        return 1;
    }
    tfp_printf("%s: Unknown trim setting: %s\n", section, name);
    return 0;
}

void write_trims(FILE *fh) {
    char str[NAME_LEN];
    for (int t = 0; t < NUM_TRIMS; t++) {
        struct Trim *trim = &Model.trims[t];
        // A trim without a source counts as unused and its other settings are not written.
        if (!trim->src) continue;
        tfp_fprintf(fh, "[%s%d]\n", "trim", t + 1);
        // Sources 1 to 4 are written by their place on the transmitter, from tx_stick_names.
        // get_source tries that list too, so they read back to the same number.
        tfp_fprintf(fh, "%s=%s\n", "src",
                    trim->src >= 1 && trim->src <= 4 ? tx_stick_names[trim->src - 1]
                                                     : INPUT_SourceNameReal(str, trim->src));
        write_int(fh, trim, _sectrim);
        if (trim->sw) tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(str, trim->sw));
        if (trim->value[0] || trim->value[1] || trim->value[2])
            tfp_fprintf(fh, "%s=%d,%d,%d\n", "value", trim->value[0], trim->value[1], trim->value[2]);
    }
}

// ---- [swash] ----

constexpr const char *SWASH_INV_KEYS[] = {"ele_inv", "ail_inv", "col_inv"};

int read_swash(const char *section, int, const char *name, const char *value) {
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(SWASH_TYPE_VAL, value);
        if (t < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            Model.swash_type = (enum SwashType)t;
        return 1;
    }
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(name, SWASH_INV_KEYS[i]) == 0) {
            // The bit can only be set here, never cleared. That suffices because clear_model
            // zeroes swash_invert before a model or a template is read.
            if (read_number(value)) Model.swash_invert |= 1 << i;
            return 1;
        }
    }
    if (assign_int(section, &Model, _secswash, name, value)) return 1;
    return NOT_HANDLED;
}

// Without a swash type the section is left out, so its mixes and inversions are not kept.
void write_swash(FILE *fh) {
    if (Model.swash_type == SWASH_TYPE_NONE || (unsigned)Model.swash_type >= SWASH_TYPE_LAST) return;
    tfp_fprintf(fh, "[%s]\n", "swash");
    tfp_fprintf(fh, "%s=%s\n", "type", SWASH_TYPE_VAL[Model.swash_type]);
    // Bit i belongs to the key at place i: bit 0 is "ele_inv", bit 1 "ail_inv" and bit 2
    // "col_inv". The order differs from that of the mixes in swashmix, where the aileron comes
    // first.
    for (int i = 0; i < 3; i++)
        if (Model.swash_invert & (1 << i)) tfp_fprintf(fh, "%s=1\n", SWASH_INV_KEYS[i]);
    write_int(fh, &Model, _secswash);
}

// ---- [timerN] ----

int read_timer(const char *section, int idx, const char *name, const char *value) {
    struct Timer *t = &Model.timer[idx];
    if (strcasecmp(name, "type") == 0) {
        int type = find_word(TIMER_TYPE_VAL, value);
        if (type < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            t->type = (enum TimerType)type;
        return 1;
    }
    if (assign_int(section, t, _sectimer, name, value)) return 1;
    return NOT_HANDLED;
}

void write_timers(FILE *fh) {
    for (int t = 0; t < NUM_TIMERS; t++) {
        struct Timer *timer = &Model.timer[t];
        // A stopwatch without a source is what a cleared timer looks like, so it needs no section.
        // Its other fields are not saved in that case.
        if (!timer->src && timer->type == TIMER_STOPWATCH) continue;
        tfp_fprintf(fh, "[%s%d]\n", "timer", t + 1);
        if (timer->type != TIMER_STOPWATCH && (unsigned)timer->type < TIMER_LAST)
            tfp_fprintf(fh, "%s=%s\n", "type", TIMER_TYPE_VAL[timer->type]);
        write_int(fh, timer, _sectimer);
        if ((timer->type == TIMER_COUNTDOWN || timer->type == TIMER_COUNTDOWN_PROP) && timer->timer)
            tfp_fprintf(fh, "%s=%d\n", "time", timer->timer);
        if (timer->type == TIMER_PERMANENT && timer->val) tfp_fprintf(fh, "%s=%d\n", "val", (int)timer->val);
    }
}

// ---- [telemalarmN] ----

int read_telemalarm(const char *section, int idx, const char *name, const char *value) {
    if (strcasecmp(name, "source") == 0) {
        char str[NAME_LEN];
        int num = TELEMETRY_GetNumTelemSrc();
        // Starts at 1 because 0 in telem_alarm means that the slot has no alarm. An unknown name
        // rejects the line and leaves the slot as it was.
        for (int i = 1; i <= num; i++) {
            if (strcasecmp(TELEMETRY_ShortName(str, i), value) == 0) {
                Model.telem_alarm[idx] = (u8)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown telemetry src: %s\n", section, value);
        return 0;
    }
    if (strcasecmp(name, "above") == 0) {
        // One bit per alarm, with bit 0 for telemalarm1. The writer prints the key only when the
        // bit is set, so its absence means 0.
        if (read_number(value))
            Model.telem_flags |= 1 << idx;
        else
            Model.telem_flags &= ~(1 << idx);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        // Kept within the watched value's limits once the whole file is read (clamp_alarms).
        Model.telem_alarm_val[idx] = read_number(value);
        return 1;
    }
    return NOT_HANDLED;
}

void write_telemalarms(FILE *fh) {
    char str[NAME_LEN];
    for (int a = 0; a < NUM_TELEM_ALARMS; a++) {
        if (!Model.telem_alarm[a]) continue;
        tfp_fprintf(fh, "[%s%d]\n", "telemalarm", a + 1);
        tfp_fprintf(fh, "%s=%s\n", "source", TELEMETRY_ShortName(str, Model.telem_alarm[a]));
        if (Model.telem_flags & (1 << a)) tfp_fprintf(fh, "%s=%d\n", "above", 1);
        tfp_fprintf(fh, "%s=%d\n", "value", (int)Model.telem_alarm_val[a]);
    }
}

// Keeps every alarm's threshold within the limits of the value it watches, as the alarm editor
// does. Done after the whole file is read: the limits depend on the protocol, which a
// hand-written file may name after its alarms.
void clamp_alarms(const char *file) {
    for (int a = 0; a < NUM_TELEM_ALARMS; a++) {
        int src = Model.telem_alarm[a];
        s32 lo = TELEMETRY_GetMinValue(src), hi = TELEMETRY_GetMaxValue(src);
        s32 v = Model.telem_alarm_val[a];
        // Skips slots without an alarm and values for which no usable range is given (lo >= hi),
        // where clamping would destroy the threshold.
        if (!src || lo >= hi || (v >= lo && v <= hi)) continue;
        // The 12 bytes just hold the longest number, "-2147483648", with its terminator.
        char section[16], text[12];
        tfp_snprintf(section, sizeof section, "%s%d", "telemalarm", a + 1);
        tfp_snprintf(text, sizeof text, "%d", (int)v);
        Model.telem_alarm_val[a] = (s32)CONFIG_ClampNumberIn(file, section, "value", text, v, lo, hi);
    }
}

// ---- [datalog] ----

int read_datalog(const char *section, int, const char *name, const char *value) {
    if (strcasecmp(name, "switch") == 0) {
        Model.datalog.enable = get_source(section, value);
    } else if (strcasecmp(name, "rate") == 0) {
        for (int i = 0; i < words(DATALOG_RATE_VAL); i++)
            if (mapstrcasecmp(DATALOG_RATE_VAL[i], value) == 0) Model.datalog.rate = (u8)i;
    } else if (strcasecmp(name, "source") == 0) {
        char str[NAME_LEN];
        for (int i = 0; i < NUM_DATALOG_ITEMS; i++) {
            if (mapstrcasecmp(DATALOG_Source(str, i), value) == 0) {
                // The key may occur many times and each line adds one item: item 19 sets bit 3 of
                // byte 2. A template adds to the items already chosen, as clear_model(false)
                // leaves the data log alone.
                Model.datalog.source[i / 8] |= 1 << (i % 8);
                break;
            }
        }
    }
    return 1;
}

void write_datalog(FILE *fh) {
    char str[NAME_LEN];
    tfp_fprintf(fh, "[%s]\n", "datalog");
    tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameReal(str, Model.datalog.enable));
    tfp_fprintf(fh, "%s=%s\n", "rate", DATALOG_RATE_VAL[Model.datalog.rate < 5 ? Model.datalog.rate : 0]);
    for (int i = 0; i < NUM_DATALOG_ITEMS; i++)
        if (Model.datalog.source[i / 8] & (1 << (i % 8)))
            tfp_fprintf(fh, "%s=%s\n", "source", DATALOG_Source(str, i));
}

// ---- [safety] ----

int read_safety(const char *section, int, const char *name, const char *value) {
    int src;
    if (strcasecmp(name, "auto") == 0) {
        src = 0;
    } else {
        // In this section the key itself is the source's name and the value is the safety
        // position.
        src = get_source(section, name);
        // Source 0 has its own key, "auto". Without this test, an unknown name, which also gives
        // 0, would overwrite that entry.
        if (src == 0) return NOT_HANDLED;
    }
    int s = find_word(SAFETY_VAL, value);
    if (s < 0 || src >= NUM_SAFETY) return NOT_HANDLED;
    Model.safety[src] = (u8)s;
    return 1;
}

void write_safety(FILE *fh) {
    char str[NAME_LEN];
    tfp_fprintf(fh, "[%s]\n", "safety");
    for (int s = 0; s < NUM_SAFETY; s++) {
        u8 v = Model.safety[s];
        // Entries of "none" are left out, as 0 is what a cleared model has.
        if (v == 0 || v >= 4) continue;
        tfp_fprintf(fh, "%s=%s\n", s == 0 ? "Auto" : INPUT_SourceNameReal(str, s), SAFETY_VAL[v]);
    }
}

// ---- [gui-128x64]: the main-page layout and the quick pages ----

int read_layout(const char *section, int, const char *name, const char *value) {
    // The same handler reads separate layout files, so both share one format.
    return layout_ini_handler(nullptr, section, name, value);
}

void write_layout(FILE *fh) {
    char str[NAME_LEN];
    tfp_fprintf(fh, "[%s]\n", "gui-128x64");
    for (const struct elem &e : Model.pagecfg2.elem) {
        // Stops at the first unused element instead of skipping it, so the elements in use must
        // stand without gaps at the front of the array. The reader keeps to this by always taking
        // the first free one.
        if (!ELEM_USED(&e)) break;
        int type = ELEM_TYPE(&e), x = ELEM_X(&e), y = ELEM_Y(&e);
        const char *key = ELEM_NAMES[type];
        switch (type) {
        case ELEM_MODELICO:
        case ELEM_BATTERY:
        case ELEM_TXPOWER:
            tfp_fprintf(fh, "%s=%d,%d\n", key, x, y);
            break;
        case ELEM_TOGGLE: {
            // For a source with two positions the third number means nothing and is written as 0,
            // so that the line keeps its five numbers, which the reader insists on.
            int third = INPUT_NumSwitchPos(e.src) == 2 ? 0 : e.extra[2];
            tfp_fprintf(fh, "%s=%d,%d,%d,%d,%d,%s\n", key, x, y, e.extra[0], e.extra[1], third,
                        INPUT_SourceNameAbbrevSwitchReal(str, e.src));
            break;
        }
        case ELEM_BAR:
            // Bars number the channels from 1, so adding NUM_INPUTS gives the source number. The
            // reader subtracts it again.
            tfp_fprintf(fh, "%s=%d,%d,%s\n", key, x, y, INPUT_SourceNameReal(str, e.src + NUM_INPUTS));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            tfp_fprintf(fh, "%s=%d,%d,%d\n", key, x, y, e.src);
            break;
        default:
            tfp_fprintf(fh, "%s=%d,%d,%s\n", key, x, y, GetBoxSourceReal(str, e.src));
            break;
        }
    }
    for (int q = 0; q < NUM_QUICKPAGES; q++) {
        u8 page = Model.pagecfg2.quickpage[q];
        // Page 0 means that no quick page is set and is not written.
        if (page && page < PAGE_GetNumPages())
            tfp_fprintf(fh, "%s%d=%s\n", "quickpage", q + 1, PAGE_GetName(page));
    }
}

// ---- Dispatch ----

bool section_matches(const Section &s, const char *section) {
    return s.match == MATCH_EXACT ? strcasecmp(section, s.name) == 0 : has_prefix(section, s.name);
}

// Only the first matching section is tried. If its reader returns NOT_HANDLED, the search ends and
// the line is reported as an unknown section, even though it may be the key that was not
// recognised.
int ini_handler_impl(const char *section, const char *name, const char *value) {
    for (const Section &s : SECTIONS) {
        if (!section_matches(s, section)) continue;
        int r = NOT_HANDLED;
        if (s.count == 0) {
            r = s.read(section, 0, name, value);
        } else {
            int n = section_num(section, strlen(s.name));
            if (n == 0) {
                tfp_printf(s.unknown, section);
                return 0;
            }
            // A number beyond the count is accepted, so such lines are ignored without making the
            // whole file fail.
            if (n > s.count) {
                if (s.too_many) tfp_printf(s.too_many, section, s.count);
                return 1;
            }
            // Numbers below 1 end as unknown sections, so that they never index before a table.
            if (n > 0) r = s.read(section, n - 1, name, value);
        }
        if (r != NOT_HANDLED) return r;
        break;
    }
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

// Mixers have no writer in the table: write_channels and write_virtchans print them with the
// channel they feed.
void write_model(FILE *fh) {
    for (const Section &s : SECTIONS)
        if (s.write) s.write(fh);
}
} // namespace

// ---- The layout handler ----

namespace {
// The element's source from a box's name: a timer, a telemetry value or a channel.
u8 box_source(const char *section, const char *value) {
    // A box has a single number for three kinds of values: timers from 1, telemetry from
    // BOX_TELEM_FIRST and channels from BOX_CHAN_FIRST. Timer and telemetry names are tried before
    // get_source, which would report them as unknown. 0 means that nothing was recognised.
    char str[NAME_LEN];
    for (int i = 0; i < NUM_TIMERS; i++)
        if (mapstrcasecmp(TIMER_Name(str, i), value) == 0) return (u8)(i + 1);
    for (int i = 1; i <= 58; i++)
        if (mapstrcasecmp(TELEMETRY_Name(str, i), value) == 0) return (u8)(BOX_TELEM_FIRST - 1 + i);
    // Boxes show channels only: output and virtual channels, from 63 on.
    int src = get_source(section, value);
    if (src > NUM_INPUTS && src <= NUM_INPUTS + NUM_CHANNELS)
        return (u8)(BOX_CHAN_FIRST + src - (NUM_INPUTS + 1));
    return 0;
}
} // namespace

int layout_ini_handler(void *user, const char *section, const char *name, const char *value) {
    (void)user;
    // Runs for each line, so that reading a long file keeps resetting the watchdog.
    CLOCK_ResetWatchdog();
    struct PageCfg2 *cfg = &Model.pagecfg2;
    // Handled before the section name is checked, so quick pages are also read from sections meant
    // for another screen, while the elements there are ignored.
    if (has_prefix(name, "quickpage")) {
        // The character after the nine letters of "quickpage" must be a single digit and end the
        // key, so "quickpage12" is refused. This allows at most nine quick pages.
        char c = name[9];
        if (c < '1' || c > '0' + NUM_QUICKPAGES || name[10]) {
            tfp_printf("%s: Only %d quickpages are supported\n", section, NUM_QUICKPAGES);
            return 1;
        }
        int n = c - '0';
        for (int i = 0; i < PAGE_GetNumPages(); i++) {
            if (mapstrcasecmp(PAGE_GetName(i), value) == 0) {
                cfg->quickpage[n - 1] = (u8)i;
                return 1;
            }
        }
        tfp_printf("%s: Unknown page '%s' for quickpage%d\n", section, value, n);
        return 1;
    }
    if (strcasecmp(section, "gui-128x64") != 0) return 1;
    int type = -1;
    for (int i = 0; i < ELEM_LAST; i++)
        if (mapstrcasecmp(ELEM_NAMES[i], name) == 0) type = i;
    if (type < 0) return 1;
    struct elem *e = nullptr;
    for (int i = 0; i < NUM_ELEMS; i++) {
        if (ELEM_FREE(&cfg->elem[i])) {
            e = &cfg->elem[i];
            break;
        }
    }
    if (!e) {
        tfp_printf("No free element available (max = %d)\n", NUM_ELEMS);
        return 1;
    }
    s16 nums[5] = {};
    int num = 5;
    // Takes as many numbers as there are, up to five, and leaves `rest` at the name behind them.
    // Each element type then checks that it got the count it needs.
    const char *rest = parse_partial_int_list(value, nums, &num, 2);
    if (num < 2) {
        tfp_printf("Could not parse coordinates from %s=%s\n", name, value);
        return 1;
    }
    // On the screen and within the bytes that hold them: nothing wraps onto another place.
    nums[0] = (s16)CONFIG_ClampNumber(section, name, value, nums[0], 0, GUI_LCD_WIDTH - 1);
    nums[1] = (s16)CONFIG_ClampNumber(section, name, value, nums[1], 0, GUI_LCD_HEIGHT - 1);
    // These go into bytes, so a value such as 300 becomes 255 instead of wrapping to 44.
    for (int i = 2; i < num; i++)
        nums[i] = (s16)CONFIG_ClampNumber(section, name, value, nums[i], 0, 255);
    u8 src = 0;
    u8 extra[3] = {(u8)nums[2], (u8)nums[3], (u8)nums[4]};
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        // "10,20,Timer1" passes: two numbers, then a name. An unknown name still places the box,
        // with source 0.
        if (num != 2 || !*rest) return 1;
        src = box_source(section, rest);
        break;
    case ELEM_TOGGLE: {
        // After five numbers the parser stops in front of the comma, so `rest` has to begin with
        // it and the name follows at rest + 1.
        if (num != 5 || rest[0] != ',' || !rest[1]) return 1;
        char str[NAME_LEN];
        for (unsigned i = 0; i <= NUM_SOURCES; i++) {
            if (mapstrcasecmp(INPUT_SourceNameAbbrevSwitchReal(str, i), rest + 1) == 0) {
                src = (u8)i;
                break;
            }
        }
        break;
    }
    case ELEM_BAR: {
        if (num != 2 || !*rest) return 1;
        // Bars show output and virtual channels, numbered from 1.
        int s = get_source(section, rest);
        src = (s > NUM_INPUTS && s <= NUM_INPUTS + NUM_CHANNELS) ? (u8)(s - NUM_INPUTS) : 0;
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        src = (num >= 3 && nums[2] >= 0 && nums[2] <= NUM_TRIMS) ? (u8)nums[2] : 0;
        // The third number is the trim and already went into src, so it must not stay in the first
        // extra byte as well.
        extra[0] = 0;
        extra[1] = (u8)nums[3];
        extra[2] = (u8)nums[4];
        break;
    default:
        break;
    }
    // The element is first touched here. Lines given up further above leave it free for the next
    // one.
    ELEM_SET_POS(e, nums[0], nums[1], type);
    e->src = src;
    memcpy(e->extra, extra, sizeof(extra));
    return 1;
}

// ---- The model handler ----

int ini_handler(void *user, const char *section, const char *name, const char *value) {
    (void)user;
    CLOCK_ResetWatchdog();
    return ini_handler_impl(section, name, value);
}

namespace {
// A full clear prepares for a model file. Otherwise only what a template describes is reset, and
// the name, icon, protocol, timers, alarms and layout stay. The values set below must match the
// defaults in the key tables, as keys left out of a file rely on them.
void clear_model(bool full) {
    if (full) {
        memset(&Model, 0, sizeof(Model));
    } else {
        memset(Model.mixers, 0, sizeof(Model.mixers));
        memset(Model.templates, 0, sizeof(Model.templates));
        memset(Model.trims, 0, sizeof(Model.trims));
        Model.swash_type = SWASH_TYPE_NONE;
        Model.swash_invert = 0;
    }
    Model.mixer_mode = MIXER_ADVANCED;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 60;
    for (struct Mixer &m : Model.mixers) {
        m.scalar = 100;
        MIXER_SET_APPLY_TRIM(&m, 1);
    }
    for (struct Limit &l : Model.limits)
        MIXER_SetDefaultLimit(&l);
    for (struct Trim &t : Model.trims)
        t.step = 1;
    // 0 is a valid entry in channel mode, where it means the first output, so "not mapped" has to
    // be -1.
    for (s8 &p : Model.ppm_map)
        p = -1;
    Model.ppmin_centerpw = 1500;
    Model.ppmin_deltapw = 400;
}

// Must run before each parse: a state left over from the last file would let stray keys reach one
// of its mixers. current_has_dest needs no reset, as it is only looked at once a mixer has
// started.
void start_reading() {
    auto_map = 0;
    mixer_state = MIXER_NONE_YET;
    current_mixer = nullptr;
}

// The last mixer of a file ends with the file.
void finish_reading(const char *file) {
    drop_mixer_without_dest("mixer");
    clamp_alarms(file);
}

// 1 when `file` exists but cannot be opened for reading.
bool exists_but_unreadable(const char *file) {
    FILE *fh = fopen(file, "r");
    if (fh) {
        fclose(fh);
        return false;
    }
    // A file that is not there is the normal case of an unused model and gives false. errno is
    // only meaningful directly after the failed fopen, so nothing may come in between.
    return errno != ENOENT;
}
} // namespace

// ---- Interfaces ----

u8 CONFIG_ReadModel(u8 model_num) {
    char file[24];
    crc32 = 0;
    Transmitter.current_model = model_num;
    // Clearing comes first, so a file that is absent or breaks off still leaves usable defaults. A
    // failed parse is only reported, and loading goes on with what was read.
    clear_model(true);
    start_reading();
    get_model_file(file, model_num);
    unreadable_model = exists_but_unreadable(file) ? model_num : -1;
    if (unreadable_model >= 0) tfp_printf("Couldn't open file: %s\n", file);
    if (CONFIG_IniParse(file, ini_handler, &Model)) tfp_printf("Failed to parse Model file: %s\n", file);
    finish_reading(file);
    // Checked after the parse: a model without a main-page element of its own takes the default
    // layout, which replaces its quick pages too.
    if (ELEM_FREE(&Model.pagecfg2.elem[0])) CONFIG_ReadLayout("layout/default.ini");
    // Set before the CRC is taken, so this adjustment alone does not make the model count as
    // changed.
    if (!PROTOCOL_HasPowerAmp(Model.protocol)) Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(nullptr, 0);
    if (auto_map) RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    DATALOG_UpdateState();
    // Taken before a nameless model gets its name, so such a model counts as changed and is saved
    // with the name at the next chance.
    crc32 = Crc(&Model, sizeof(Model));
    if (Model.name[0] == '\0') tfp_sprintf(Model.name, "Model%d", model_num);
    if (PPMin_Mode() == PPM_IN_OFF)
        PPMin_Stop();
    else
        PPMin_Start();
    STDMIXER_Preset();
    return 1;
}

u8 CONFIG_WriteModel(u8 model_num) {
    char file[24];
    get_model_file(file, model_num);
    // The lambda captures nothing, so it can be passed as a plain function pointer. A result of 0
    // means that the file could not be opened and a negative one that writing failed.
    int result = CONFIG_WriteFile(
        file, [](FILE *fh, void *) { write_model(fh); }, nullptr);
    if (result <= 0) {
        tfp_printf(result == 0 ? "Couldn't open file: %s\n" : "Couldn't write file: %s\n", file);
        return 0;
    }
    // The file now holds this model, so the block on saving it can be lifted.
    if (unreadable_model == model_num) unreadable_model = -1;
    return 1;
}

u8 CONFIG_IsModelChanged() {
    return Crc(&Model, sizeof(Model)) != crc32;
}

// Returns 1 in every case, so the result does not tell whether anything was saved. After a failed
// write the old CRC stays, so the model still counts as changed and the next call tries again.
u8 CONFIG_SaveModelIfNeeded() {
    if (!CONFIG_IsModelChanged()) return 1;
    if (unreadable_model >= 0 && unreadable_model == Transmitter.current_model) {
        // Its file is still there; the cleared model must not replace it.
        tfp_printf("Not saving model %d: its file could not be read\n", Transmitter.current_model);
        return 1;
    }
    // The writer may let the protocol fill in option defaults: take the CRC of what was written.
    if (CONFIG_WriteModel(Transmitter.current_model)) crc32 = Crc(&Model, sizeof(Model));
    return 1;
}

// Loading model 0 also makes it the current model, so the number is kept aside and put back.
// Otherwise the next save would go to the default file. The new name is set after the CRC was
// taken, so the reset usually shows up as a change.
void CONFIG_ResetModel() {
    u8 model_num = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = model_num;
    tfp_sprintf(Model.name, "Model%d", model_num);
}

u8 CONFIG_GetCurrentModel() {
    return Transmitter.current_model;
}

// Unlike CONFIG_ReadModel this leaves the CRC alone, so what the template changes counts as
// unsaved. The checks on name and file come before the clearing, so a refused or absent template
// does not touch the model.
u8 CONFIG_ReadTemplate(const char *filename) {
    char file[64];
    if (!CONFIG_SafeName(filename)) return 0;
    tfp_snprintf(file, sizeof(file), "template/%s", filename);
    if (!fexists(file)) {
        // Nothing to apply: keep the model as it is.
        tfp_printf("Failed to parse Model file: %s\n", file);
        return 0;
    }
    clear_model(false);
    start_reading();
    int bad_line = CONFIG_IniParse(file, ini_handler, &Model);
    // Runs before the result is looked at, so that a last mixer without a destination is dropped
    // even when a line was bad.
    finish_reading(file);
    if (bad_line) {
        tfp_printf("Failed to parse Model file: %s\n", file);
        return 0;
    }
    if (auto_map) RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    DATALOG_UpdateState();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD) STDMIXER_SetChannelOrderByProtocol();
    return 1;
}

u8 CONFIG_ReadTemplateByIndex(u8 template_num) {
    // Room for 12 characters and a terminator, as an 8.3 file name needs.
    char name[13];
    if (!FS_OpenDir("template")) {
        tfp_printf("Failed to read dir 'template'\n");
        return 0;
    }
    int n = 0;
    bool found = false;
    while (FS_ReadDir(name)) {
        size_t len = strlen(name);
        // Counts from 1 and only files ending in ".ini", because ++n is reached only after the
        // suffix matched. The number follows the order of the directory, not the alphabet, and 0
        // finds nothing.
        if (len >= 4 && strcasecmp(name + len - 4, ".ini") == 0 && ++n == template_num) {
            found = true;
            break;
        }
    }
    FS_CloseDir();
    if (!found) {
        tfp_printf("Failed to find template #%d\n", template_num);
        return 0;
    }
    return CONFIG_ReadTemplate(name);
}

u8 CONFIG_ReadLayout(const char *filename) {
    // Takes a path with its folder, such as "layout/default.ini", whereas templates and icons are
    // given as bare names.
    if (!CONFIG_SafePath(filename)) return 0;
    if (!fexists(filename)) {
        // A missing layout leaves the current one.
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    // The elements of a file go into free slots, so without this they would be added to those of
    // the old layout. The quick pages are cleared along with them.
    memset(&Model.pagecfg2, 0, sizeof(Model.pagecfg2));
    if (CONFIG_IniParse(filename, layout_ini_handler, &Model)) {
        tfp_printf("Failed to parse Layout file: %s\n", filename);
        return 0;
    }
    return 1;
}

// A type outside the three known ones gets the heli icon, as the cast to unsigned also sends
// negative numbers there.
const char *CONFIG_GetIcon(enum ModelType type) {
    static constexpr const char *icons[] = {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp"};
    return icons[(unsigned)type < 3 ? type : 0];
}

const char *CONFIG_GetCurrentIcon() {
    if (Model.icon[0]) {
        // Static so that the returned pointer stays valid after the call. The next call for a
        // model with its own icon overwrites it.
        static char icon[sizeof(Model.icon)];
        strlcpy(icon, Model.icon, sizeof(icon));
        return fexists(icon) ? icon : "media/noicon.bmp";
    }
    return CONFIG_GetIcon(Model.type);
}

// The target needs room for sizeof(Model.icon) bytes, whichever record it belongs to. A refused
// name leaves it empty, which CONFIG_GetCurrentIcon takes as no icon of its own.
void CONFIG_ParseIconName(char *name, const char *value) {
    if (!CONFIG_SafeName(value)) {
        name[0] = '\0';
        return;
    }
    char icon[sizeof(Model.icon)];
    tfp_snprintf(icon, sizeof(icon), "modelico/%s", value);
    copy_name(name, icon, sizeof(icon));
}

// An unknown word is reported and gives the heli type, whereas read_top rejects the line and keeps
// the type it had.
enum ModelType CONFIG_ParseModelType(const char *value) {
    int t = find_word(MODEL_TYPE_VAL, value);
    if (t < 0) {
        tfp_printf("Unknown model type: %s\n", value);
        return MODELTYPE_HELI;
    }
    return (enum ModelType)t;
}
