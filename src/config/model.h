// The model record: everything that depends on the model being flown.
//
// One plain fixed-size record with no pointers, so that it can be cleared with one fill,
// copied, and checksummed as a block for change detection.
#pragma once

#include "common.h"

#define NUM_INPUTS 20
#define NUM_OUT_CHANNELS 12
#define NUM_VIRT_CHANNELS 10
#define NUM_PPM_CHANNELS 8
#define NUM_CHANNELS (NUM_OUT_CHANNELS + NUM_VIRT_CHANNELS)
#define NUM_SOURCES (NUM_INPUTS + NUM_CHANNELS + NUM_PPM_CHANNELS)
#define NUM_MIXERS 88
#define NUM_TRIMS 10
#define NUM_TIMERS 4
#define MAX_POINTS 13
#define NUM_TELEM_ALARMS 6
#define NUM_ELEMS 27
#define NUM_QUICKPAGES 4
#define NUM_PROTO_OPTS 4
#define VIRTNAME_LEN 10
#define NUM_DATALOG_BYTES 15

// Defined with the protocol table; opaque here so that the record does not depend on it.
enum Protocols : int;

// The enumerations stored in the record have a fixed underlying type: a record read from a
// file (or changed by a page) may hold any number there, and reading a value outside an
// enumeration without one is undefined.
enum ModelType : int {
    MODELTYPE_HELI = 0,
    MODELTYPE_PLANE = 1,
    MODELTYPE_MULTI = 2,
};

enum TxPower : int {
    TXPOWER_100uW = 0,
    TXPOWER_300uW,
    TXPOWER_1mW,
    TXPOWER_3mW,
    TXPOWER_10mW,
    TXPOWER_30mW,
    TXPOWER_100mW,
    TXPOWER_150mW,
    TXPOWER_LAST,
};

typedef enum : int {
    MIXER_ADVANCED = 1,
    MIXER_STANDARD = 2,
} MixerMode;

enum SwashType : int {
    SWASH_TYPE_NONE = 0,
    SWASH_TYPE_120,
    SWASH_TYPE_120X,
    SWASH_TYPE_140,
    SWASH_TYPE_90,
    SWASH_TYPE_LAST,
};

enum CurveType {
    CURVE_NONE = 0,
    CURVE_FIXED,
    CURVE_MIN_MAX,
    CURVE_ZERO_MAX,
    CURVE_GT_ZERO,
    CURVE_LT_ZERO,
    CURVE_ABSVAL,
    CURVE_EXPO,
    CURVE_DEADBAND,
    CURVE_3POINT,
    CURVE_5POINT,
    CURVE_7POINT,
    CURVE_9POINT,
    CURVE_11POINT,
    CURVE_13POINT,
};

enum MuxType {
    MUX_REPLACE = 0,
    MUX_MULTIPLY,
    MUX_ADD,
    MUX_MAX,
    MUX_MIN,
    MUX_DELAY,
    MUX_LAST,
};

enum LimitFlags {
    CH_REVERSE = 1,
    CH_FAILSAFE_EN = 2,
};

enum LimitMask : int {
    APPLY_REVERSE = 1,
    APPLY_LIMITS = 2,
    APPLY_SAFETY = 4,
    APPLY_SUBTRIM = 8,
    APPLY_SCALAR = 16,
    APPLY_SPEED = 128,
    APPLY_ALL = 255,
};

enum TemplateType : int {
    MIXERTEMPLATE_NONE = 0,
    MIXERTEMPLATE_SIMPLE,
    MIXERTEMPLATE_EXPO_DR,
    MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1,
    MIXERTEMPLATE_CYC2,
    MIXERTEMPLATE_CYC3,
};

enum PPMInMode {
    PPM_IN_OFF = 0,
    PPM_IN_TRAIN1 = 1,
    PPM_IN_TRAIN2 = 2,
    PPM_IN_SOURCE = 3,
};

enum TimerType : int {
    TIMER_STOPWATCH = 0,
    TIMER_STOPWATCH_PROP,
    TIMER_COUNTDOWN,
    TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT,
    TIMER_LAST,
};

// Trim step codes that make a trim a switch.
enum {
    TRIM_ONOFF = 191,
    TRIM_TOGGLE = 192,
    TRIM_MOMENTARY = 193,
    TRIM_SWITCH_TYPES = 3,
};

struct Curve {
    u32 type; // bits 0-6: enum CurveType; bit 7: smoothing
    s8 points[MAX_POINTS];
};

struct Mixer {
    struct Curve curve;
    u8 src;
    u8 dest;
    u8 sw;
    s8 scalar;
    s8 offset;
    u8 flags; // bits 0-3: enum MuxType; bit 4: use trim
};

struct Limit {
    u8 flags;
    u8 safetysw;
    s16 safetyval;
    u8 max;
    u8 min;
    u8 servoscale;
    u8 servoscale_neg;
    s8 failsafe;
    u8 speed;
    s16 subtrim;
};

struct Trim {
    u8 src;
    u8 pos;
    u8 neg;
    u8 step;
    u8 sw;
    s8 value[3];
};

struct Timer {
    u8 src;
    u8 resetsrc;
    u16 timer;
    u32 val;
    enum TimerType type;
};

struct datalog {
    u8 enable;
    u8 rate;
    u8 source[NUM_DATALOG_BYTES];
};

struct elem {
    u8 blob[3];
    u8 src;
    u8 extra[3];
};

// Main-page element kinds, in the order of their file words (ELEM_NAMES).
enum ElemType {
    ELEM_SMALLBOX = 0,
    ELEM_BIGBOX,
    ELEM_TOGGLE,
    ELEM_BAR,
    ELEM_VTRIM,
    ELEM_HTRIM,
    ELEM_MODELICO,
    ELEM_BATTERY,
    ELEM_TXPOWER,
    ELEM_LAST,
};
// The words of the element kinds in model and layout files (not translated).
extern const char *const ELEM_NAMES[ELEM_LAST];
// What a box shows: timers 1-4, telemetry values 1-58 from 5 on, channels from 63 on.
constexpr int BOX_TELEM_FIRST = 5;
constexpr int BOX_TELEM_LAST = 62;
constexpr int BOX_CHAN_FIRST = 63;

// The element's position word: x in bits 0-8, y in bits 9-17, the kind in bits 18-21.
static inline u32 ELEM_WORD(const struct elem *e) {
    return e->blob[0] | (e->blob[1] << 8) | ((u32)e->blob[2] << 16);
}
static inline int ELEM_X(const struct elem *e) {
    return ELEM_WORD(e) & 0x1FF;
}
static inline int ELEM_Y(const struct elem *e) {
    return (ELEM_WORD(e) >> 9) & 0x1FF;
}
static inline int ELEM_TYPE(const struct elem *e) {
    return (ELEM_WORD(e) >> 18) & 0x0F;
}
// A free slot: the layout reader fills the first one.
static inline int ELEM_FREE(const struct elem *e) {
    return !ELEM_X(e) && !ELEM_Y(e);
}
// The element ends the layout: it has no position, or a type no element has.
static inline int ELEM_USED(const struct elem *e) {
    return !ELEM_FREE(e) && ELEM_TYPE(e) < ELEM_LAST;
}
static inline void ELEM_SET_POS(struct elem *e, int x, int y, int type) {
    u32 w = (x & 0x1FF) | ((y & 0x1FF) << 9) | ((u32)(type & 0x0F) << 18);
    e->blob[0] = w & 0xFF;
    e->blob[1] = (w >> 8) & 0xFF;
    e->blob[2] = (w >> 16) & 0xFF;
}

struct PageCfg2 {
    struct elem elem[NUM_ELEMS];
    u8 quickpage[NUM_QUICKPAGES];
};

struct Model {
    u32 fixed_id;
    enum ModelType type;
    enum Protocols protocol;
    s16 proto_opts[NUM_PROTO_OPTS];
    u8 num_channels;
    u8 num_ppmin;
    u16 ppmin_centerpw;
    u16 ppmin_deltapw;
    u8 train_sw;
    enum TxPower tx_power;
    enum SwashType swash_type;
    u8 swash_invert;
    u8 swashmix[3];
    char name[24];
    char icon[24];
    char virtname[NUM_VIRT_CHANNELS][VIRTNAME_LEN];
    u8 templates[NUM_CHANNELS];
    u8 safety[NUM_SOURCES + 1];
    u8 telem_alarm[NUM_TELEM_ALARMS];
    s32 telem_alarm_val[NUM_TELEM_ALARMS];
    u8 telem_flags;
    MixerMode mixer_mode;
    s8 ppm_map[NUM_PPM_CHANNELS];
    u32 permanent_timer;
    struct Trim trims[NUM_TRIMS];
    struct Mixer mixers[NUM_MIXERS];
    struct Limit limits[NUM_OUT_CHANNELS];
    struct Timer timer[NUM_TIMERS];
    struct PageCfg2 pagecfg2;
    struct datalog datalog;
};

extern struct Model Model;

static_assert(sizeof(enum ModelType) == 4 && sizeof(enum Protocols) == 4 && sizeof(enum TxPower) == 4 &&
                  sizeof(enum SwashType) == 4 && sizeof(MixerMode) == 4 && sizeof(enum TimerType) == 4,
              "enumerations in the model record are 32-bit words");
static_assert(sizeof(Model.safety) == NUM_SOURCES + 1, "one safety entry per source and Auto");
static_assert(NUM_DATALOG_BYTES * 8 >= 116, "one bit per data-log item");

// Helpers on the packed fields.
static inline int CURVE_TYPE(const struct Curve *c) {
    return c->type & 0x7F;
}
static inline void CURVE_SET_TYPE(struct Curve *c, int t) {
    c->type = (c->type & ~0x7Fu) | (t & 0x7F);
}
static inline int CURVE_SMOOTHING(const struct Curve *c) {
    return (c->type & 0x80) != 0;
}
static inline int MIXER_MUX(const struct Mixer *m) {
    return m->flags & 0x0F;
}
static inline void MIXER_SET_MUX(struct Mixer *m, int mux) {
    m->flags = (m->flags & ~0x0F) | (mux & 0x0F);
}
static inline int MIXER_APPLY_TRIM(const struct Mixer *m) {
    return (m->flags & 0x10) != 0;
}
static inline void MIXER_SET_APPLY_TRIM(struct Mixer *m, int on) {
    m->flags = on ? (m->flags | 0x10) : (m->flags & ~0x10);
}
static inline int PPMin_Mode() {
    return Model.num_ppmin >> 6;
}

// Names of the transmit powers, as shown and as written in model files.
extern const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST];

// ---- Model files (config/model.cpp) ----
// Loads model model_num (0 = "models/default.ini") into Model; returns 1.
u8 CONFIG_ReadModel(u8 model_num);
// Writes Model to the file of model_num; 0 when it could not be written (the old file stays).
u8 CONFIG_WriteModel(u8 model_num);
// 1 when Model differs from what was last loaded or saved.
u8 CONFIG_IsModelChanged();
// Writes the current model when it changed; returns 1.
u8 CONFIG_SaveModelIfNeeded();
// Replaces the current model by the default model, keeping its number.
void CONFIG_ResetModel();
u8 CONFIG_GetCurrentModel();
// Applies "template/" + filename over the current model; 0 on an error.
u8 CONFIG_ReadTemplate(const char *filename);
u8 CONFIG_ReadTemplateByIndex(u8 template_num);
// Replaces the main-page layout and quick pages from a layout or model file; 0 on an error.
u8 CONFIG_ReadLayout(const char *filename);
const char *CONFIG_GetIcon(enum ModelType type);
const char *CONFIG_GetCurrentIcon();
void CONFIG_ParseIconName(char *name, const char *value);
enum ModelType CONFIG_ParseModelType(const char *value);

// Shared by the model, template and layout readers and by the load pages.
void get_model_file(char *file, u8 model_num);
int mapstrcasecmp(const char *s1, const char *s2);
u8 get_source(const char *section, const char *value);
u8 get_button(const char *section, const char *value);
int parse_int_list(const char *ptr, void *vals, int max_count, int type);
// As parse_int_list, but max_count returns how many were stored and the result is where it stopped.
const char *parse_partial_int_list(const char *ptr, void *vals, int *max_count, int type);
int ini_handler(void *user, const char *section, const char *name, const char *value);
int layout_ini_handler(void *user, const char *section, const char *name, const char *value);
