// Mixer evaluation, trims and the output stage.
//
// Every 5 ms the inputs are read into `raw`, the model's mixer list runs in order and builds
// the output and virtual channels in `raw`, swash-plate channels are replaced by the swash
// mix, and each output channel passes its output stage into `Channels`. Every index that
// comes from a stored model (sources, destinations, selector switches, the trainer map) is
// bounded before it is used: a model file is not trusted to hold only valid numbers.
#include "mixer.h"

#include "buttons.h"
#include "config/tx.h"
#include "curves.h"
#include "inputs.h"

#include <cstring>
#include <initializer_list>

volatile s32 Channels[NUM_OUT_CHANNELS];

namespace {
// The value of every source by source number; entry 0 is always 0.
volatile s32 raw[NUM_SOURCES + 1];

constexpr s32 MIX_MIN = -32768;
constexpr s32 MIX_MAX = 32767;
constexpr unsigned CHANNEL_SRC(unsigned ch) {
    return SRC_CHANNEL_BASE + ch;
}

// Scratch space for regrouping the mixer list (kept out of the stack of the caller).
struct Mixer reorder_scratch[NUM_MIXERS];

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

bool mixer_used(const struct Mixer &m) {
    return SRC_NUM(m.src) != 0;
}

// A source number beyond the array (a corrupt model) reads as 0.
s32 read_source(volatile s32 *values, unsigned idx) {
    return idx <= NUM_SOURCES ? values[idx] : 0;
}

int map_ppm_channels(int idx) {
    for (int i = 0; i < NUM_PPM_CHANNELS; i++)
        if (Model.ppm_map[i] == idx) return i;
    return -1;
}

bool trainer_active() {
    return SRC_NUM(Model.train_sw) && switch_is_on(Model.train_sw, raw);
}

bool is_cyclic(unsigned tmpl) {
    return tmpl >= MIXERTEMPLATE_CYC1 && tmpl <= MIXERTEMPLATE_CYC3;
}

// Drops unused mixers and those of destinations that take no mixers; returns how many remain.
int compact_mixers() {
    int pos = 0;
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer &m = Model.mixers[i];
        if (!mixer_used(m) || m.dest >= NUM_CHANNELS) continue;
        unsigned tmpl = Model.templates[m.dest];
        if (tmpl == MIXERTEMPLATE_NONE || is_cyclic(tmpl)) continue;
        if (pos != i) Model.mixers[pos] = m;
        pos++;
    }
    memset(&Model.mixers[pos], 0, (NUM_MIXERS - pos) * sizeof(struct Mixer));
    return pos;
}

// Regroups the used mixers by destination, keeping each destination's mixers in their order.
// A destination goes after the destinations its mixers read (as source or switch), so that it
// sees their values of this evaluation; where the reads form a cycle the lowest remaining
// destination goes next, which places every destination after at most 22 rounds.
void reorder_mixers() {
    u32 deps[NUM_CHANNELS] = {};
    u32 pending = 0;
    for (const struct Mixer &m : Model.mixers) {
        if (!mixer_used(m) || m.dest >= NUM_CHANNELS) continue;
        pending |= 1u << m.dest;
        for (unsigned s : {(unsigned)SRC_NUM(m.src), (unsigned)SRC_NUM(m.sw)}) {
            if (s >= SRC_CHANNEL_BASE && s < SRC_PPM_BASE && s - SRC_CHANNEL_BASE != m.dest)
                deps[m.dest] |= 1u << (s - SRC_CHANNEL_BASE);
        }
    }
    int pos = 0;
    while (pending) {
        int next = -1;
        for (int d = 0; d < NUM_CHANNELS && next < 0; d++)
            if ((pending & (1u << d)) && !(deps[d] & pending)) next = d;
        for (int d = 0; d < NUM_CHANNELS && next < 0; d++)
            if (pending & (1u << d)) next = d;
        pending &= ~(1u << next);
        for (const struct Mixer &m : Model.mixers)
            if (mixer_used(m) && m.dest == next) reorder_scratch[pos++] = m;
    }
    memcpy(Model.mixers, reorder_scratch, pos * sizeof(struct Mixer));
    memset(&Model.mixers[pos], 0, (NUM_MIXERS - pos) * sizeof(struct Mixer));
}
} // namespace

namespace {
// During one evaluation, the trim of every source (its index + 1, 0 for none), so that each
// mixer and channel finds its trim without a search, and the value of each trim. Both are made
// at the start of an evaluation (after the inputs are read) and dropped at its end: the trims,
// the stick mode and the inputs do not change within one. A trim whose switch positions could
// read an output or virtual channel, which the mixers build as the evaluation goes, is not
// taken in advance but looked up when asked. Outside an evaluation get_trim searches.
u8 trim_of_source[NUM_SOURCES + 1];
s32 trim_value[NUM_TRIMS];
bool trim_value_known[NUM_TRIMS];
bool trims_indexed;

unsigned find_trim(unsigned src) {
    unsigned stick = MIXER_MapChannel(src);
    for (int i = 0; i < NUM_TRIMS; i++)
        if (Model.trims[i].src && Model.trims[i].src == stick) return (unsigned)i + 1;
    return 0;
}

// Whether the trim's value can change while the mixers run: MIXER_GetTrim tests up to three
// position sources from its switch on.
bool trim_follows_channels(const struct Trim &trim) {
    unsigned first = trim.sw;
    return first && first + 2 >= SRC_CHANNEL_BASE && first < SRC_PPM_BASE;
}

// get_trim, without the search during an evaluation.
inline s32 trim_of(unsigned src) {
    if (!trims_indexed || src > NUM_SOURCES) return get_trim(src);
    unsigned t = trim_of_source[src];
    if (!t) return 0;
    return trim_value_known[t - 1] ? trim_value[t - 1] : MIXER_GetTrimValue((int)t - 1);
}

void index_trims() {
    memset(trim_of_source, 0, sizeof trim_of_source);
    // The first trim of a source wins, as in the search; mapped through the stick mode. A trim
    // that applies to no source is never asked for.
    for (int i = NUM_TRIMS - 1; i >= 0; i--) {
        unsigned t = Model.trims[i].src;
        if (!t || t > NUM_SOURCES) continue;
        trim_of_source[MIXER_MapChannel(t)] = (u8)(i + 1);
        trim_value_known[i] = !trim_follows_channels(Model.trims[i]);
        if (trim_value_known[i]) trim_value[i] = MIXER_GetTrimValue(i);
    }
    trims_indexed = true;
}

// PPM mode 1 with its switch on: the output channels the trainer maps are its PPM inputs
// instead of the mixers' results.
bool trainer_owns_channels() {
    return PPMin_Mode() == PPM_IN_TRAIN1 && trainer_active();
}
} // namespace

// ---------------------------------------------------------------- evaluation

void MIXER_Init() {
    for (auto &c : Channels)
        c = 0;
    for (auto &r : raw)
        r = 0;
}

volatile s32 *MIXER_GetInputs() {
    return raw;
}

unsigned MIXER_MapChannel(unsigned channel) {
    if (channel < INP_AILERON || channel > INP_RUDDER) return channel;
    bool swap_elev_thr = Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4;
    bool swap_ail_rud = Transmitter.mode == MODE_3 || Transmitter.mode == MODE_4;
    if (swap_elev_thr && channel == INP_ELEVATOR) return INP_THROTTLE;
    if (swap_elev_thr && channel == INP_THROTTLE) return INP_ELEVATOR;
    if (swap_ail_rud && channel == INP_AILERON) return INP_RUDDER;
    if (swap_ail_rud && channel == INP_RUDDER) return INP_AILERON;
    return channel;
}

unsigned switch_is_on(unsigned sw, volatile s32 *values) {
    unsigned s = SRC_NUM(sw);
    if (s == 0) return 1;
    s32 v = read_source(values, s);
    if (SRC_IS_INVERTED(sw)) v = -v;
    return v > 0;
}

void MIXER_UpdateRawInputs() {
    unsigned mode = PPMin_Mode();
    unsigned count = Model.num_ppmin & 0x3F;
    if (count > NUM_PPM_CHANNELS) count = NUM_PPM_CHANNELS;
    s32 inputs[INP_LAST];
    CHAN_ReadInputs(inputs);
    if (mode == PPM_IN_TRAIN2) {
        for (int i = 1; i <= NUM_INPUTS; i++) {
            int k;
            // The switch is tested on raw as it stands, so inputs above its own source see it
            // as of this evaluation and those below as of the previous one.
            if (trainer_active() && (k = map_ppm_channels(i)) >= 0) {
                if (ppmSync) raw[i] = ppmChannels[k];
            } else {
                raw[i] = inputs[MIXER_MapChannel(i)];
            }
        }
    } else {
        // Only the sticks follow the stick mode.
        for (int i = INP_AILERON; i <= INP_RUDDER; i++)
            raw[i] = inputs[MIXER_MapChannel(i)];
        for (int i = INP_RUDDER + 1; i <= NUM_INPUTS; i++)
            raw[i] = inputs[i];
    }
    if (mode == PPM_IN_SOURCE && ppmSync)
        for (unsigned i = 0; i < count; i++)
            raw[SRC_PPM_BASE + i] = ppmChannels[i];
}

namespace {
// MIXER_ApplyMixer, inline in the evaluation's loop over the list.
inline void apply_mixer(struct Mixer *mixer, volatile s32 *values, s32 *orig_value) {
    unsigned src = SRC_NUM(mixer->src);
    if (src == 0 || mixer->dest >= NUM_CHANNELS) return;
    if (!switch_is_on(mixer->sw, values)) return;
    bool inverted = SRC_IS_INVERTED(mixer->src);
    s32 v = read_source(values, src);
    if (inverted) v = -v;
    v = CURVE_Evaluate(v, &mixer->curve);
    v = (v * mixer->scalar) / 100 + mixer->offset * 100;

    volatile s32 &dest = values[CHANNEL_SRC(mixer->dest)];
    int mux = MIXER_MUX(mixer);
    switch (mux) {
    case MUX_MULTIPLY:
        v = (s32)(((int64_t)dest * v) / 10000);
        break;
    case MUX_ADD:
        v = v + dest;
        break;
    case MUX_MAX:
        v = dest > v ? (s32)dest : v;
        break;
    case MUX_MIN:
        v = dest < v ? (s32)dest : v;
        break;
    case MUX_DELAY: {
        // Below 1 % the rate formula has no divisor; such a mixer, like one at 0, has no
        // effect (the limit of an ever faster rate).
        s32 percent = v / 100;
        if (percent == 0 || !orig_value) {
            v = dest;
        } else {
            s32 rate = 50000 / (50 * (percent < 0 ? -percent : percent));
            v = clamp(dest, *orig_value - rate, *orig_value + rate);
        }
        break;
    }
    default:
        break; // MUX_REPLACE and anything unknown
    }
    // A delay mixer passes on a destination that already holds its trim; adding it again at
    // every evaluation would run the channel away to its limit.
    if (mux != MUX_DELAY && MIXER_APPLY_TRIM(mixer)) {
        s32 trim = trim_of(src);
        v += inverted ? -trim : trim;
    }
    dest = clamp(v, MIX_MIN, MIX_MAX);
}
} // namespace

void MIXER_ApplyMixer(struct Mixer *mixer, volatile s32 *values, s32 *orig_value) {
    apply_mixer(mixer, values, orig_value);
}

void MIXER_EvalMixers(volatile s32 *values) {
    s32 orig_value[NUM_CHANNELS];
    for (int d = 0; d < NUM_CHANNELS; d++)
        orig_value[d] = values[CHANNEL_SRC(d)];
    for (struct Mixer &m : Model.mixers) {
        if (!mixer_used(m)) break;
        if (m.dest < NUM_CHANNELS) apply_mixer(&m, values, &orig_value[m.dest]);
    }
}

s32 MIXER_CreateCyclicOutput(volatile s32 *values, unsigned cycnum) {
    if (cycnum < 1 || cycnum > 3) return 0;
    // An unknown swash type (a corrupt model) passes the cyclic channels through, as none does.
    if (Model.swash_type == SWASH_TYPE_NONE || Model.swash_type >= SWASH_TYPE_LAST)
        return values[SRC_VIRT_BASE - 1 + cycnum];
    s32 aile = values[SRC_VIRT_BASE];
    s32 elev = values[SRC_VIRT_BASE + 1];
    s32 coll = values[SRC_VIRT_BASE + 2];
    if (Model.swash_invert & 0x01) elev = -elev;
    if (Model.swash_invert & 0x02) aile = -aile;
    if (Model.swash_invert & 0x04) coll = -coll;
    aile = (Model.swashmix[0] * aile) / 100;
    elev = (Model.swashmix[1] * elev) / 100;
    coll = (Model.swashmix[2] * coll) / 100;

    s32 out[3];
    switch (Model.swash_type) {
    case SWASH_TYPE_120:
        out[0] = coll - elev;
        out[1] = coll + elev / 2 + aile;
        out[2] = coll + elev / 2 - aile;
        break;
    case SWASH_TYPE_120X:
        out[0] = coll - aile;
        out[1] = coll + aile / 2 + elev;
        out[2] = coll + aile / 2 - elev;
        break;
    case SWASH_TYPE_140:
        out[0] = coll - elev;
        out[1] = coll + elev + aile;
        out[2] = coll + elev - aile;
        break;
    default: // SWASH_TYPE_90
        out[0] = coll - elev;
        out[1] = coll + aile;
        out[2] = coll - aile;
        break;
    }
    return out[cycnum - 1];
}

void MIXER_CalcChannels() {
    MIXER_UpdateRawInputs();
    index_trims();
    MIXER_EvalMixers(raw);
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        unsigned tmpl = Model.templates[ch];
        if (is_cyclic(tmpl))
            raw[CHANNEL_SRC(ch)] = MIXER_CreateCyclicOutput(raw, tmpl - (MIXERTEMPLATE_CYC1 - 1));
    }
    // As MIXER_GetChannel(ch, APPLY_ALL) for each channel, with the trainer switch tested once:
    // nothing it reads changes in this loop.
    bool trainer = trainer_owns_channels();
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        int k = trainer ? map_ppm_channels(ch) : -1;
        if (k >= 0)
            Channels[ch] = ppmSync ? ppmChannels[k] : Channels[ch];
        else
            Channels[ch] = MIXER_ApplyLimits(ch, &Model.limits[ch], raw, Channels, APPLY_ALL);
    }
    trims_indexed = false;
}

s32 MIXER_GetChannel(unsigned channel, enum LimitMask flags) {
    if (channel >= NUM_CHANNELS) return 0;
    if (channel < NUM_OUT_CHANNELS) {
        int k;
        if (trainer_owns_channels() && (k = map_ppm_channels(channel)) >= 0)
            return ppmSync ? ppmChannels[k] : Channels[channel];
        return MIXER_ApplyLimits(channel, &Model.limits[channel], raw, Channels, flags);
    }
    // Virtual channels have no output stage and so no limit record.
    return MIXER_ApplyLimits(channel, nullptr, raw, Channels, flags);
}

int MIXER_GetSourceVal(int idx, u32 opts) {
    if (idx >= SRC_CHANNEL_BASE && idx < SRC_PPM_BASE)
        return MIXER_GetChannel(idx - SRC_CHANNEL_BASE, (enum LimitMask)opts);
    return idx < 0 ? 0 : read_source(raw, idx);
}

int MIXER_SourceAsBoolean(unsigned src) {
    if (SRC_NUM(src) == 0) return 0;
    s32 v = MIXER_GetSourceVal(SRC_NUM(src), APPLY_SAFETY);
    if (SRC_IS_INVERTED(src)) v = -v;
    return v + 10000 > 1000;
}

int MIXER_GetCachedInputs(s32 *cache, unsigned threshold) {
    int changed = 0;
    for (int i = 1; i <= NUM_INPUTS; i++) {
        s32 diff = raw[i] - cache[i];
        if ((u32)(diff < 0 ? -diff : diff) > threshold) {
            cache[i] = raw[i];
            changed = 1;
        }
    }
    return changed;
}

// ---------------------------------------------------------------- the mixer list

struct Mixer *MIXER_GetAllMixers() {
    return Model.mixers;
}

int MIXER_GetMixers(int ch, struct Mixer *mixers, int count) {
    int n = 0;
    for (const struct Mixer &m : Model.mixers) {
        if (n >= count) break;
        if (mixer_used(m) && m.dest == ch) mixers[n++] = m;
    }
    return n;
}

int MIXER_SetMixers(struct Mixer *mixers, int count) {
    if (count < 0) count = 0;
    if (count > 0) {
        unsigned dest = mixers[0].dest;
        int others = 0;
        for (const struct Mixer &m : Model.mixers)
            if (mixer_used(m) && m.dest != dest) others++;
        if (count + others > NUM_MIXERS) {
            tfp_printf("Need %d free mixers, but only %d are available\n", count, NUM_MIXERS - others);
            return 0;
        }
        for (struct Mixer &m : Model.mixers)
            if (mixer_used(m) && m.dest == dest) m.src = 0;
    }
    int pos = compact_mixers();
    for (int i = 0; i < count && pos < NUM_MIXERS; i++) {
        struct Mixer m = mixers[i];
        // A fixed value needs no input, but a source of 0 would read as an unused mixer.
        if (SRC_NUM(m.src) == 0 && CURVE_TYPE(&m.curve) == CURVE_FIXED) m.src |= 1;
        if (SRC_NUM(m.src) == 0 || m.dest >= NUM_CHANNELS) continue;
        if (Model.templates[m.dest] != MIXERTEMPLATE_COMPLEX) MIXER_SET_APPLY_TRIM(&m, 1);
        Model.mixers[pos++] = m;
    }
    reorder_mixers();
    return 1;
}

void MIXER_InitMixer(struct Mixer *mixer, unsigned ch) {
    mixer->src = ch + 1;
    mixer->dest = ch;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->sw = 0;
    CURVE_SET_TYPE(&mixer->curve, CURVE_EXPO);
    memset(mixer->curve.points, 0, sizeof mixer->curve.points);
}

enum TemplateType MIXER_GetTemplate(int ch) {
    return ch >= 0 && ch < NUM_CHANNELS ? (enum TemplateType)Model.templates[ch] : MIXERTEMPLATE_NONE;
}

void MIXER_SetTemplate(int ch, enum TemplateType value) {
    if (ch >= 0 && ch < NUM_CHANNELS) Model.templates[ch] = value;
}

const char *MIXER_TemplateName(enum TemplateType tmpl) {
    switch (tmpl) {
    case MIXERTEMPLATE_NONE:
        return _tr("None");
    case MIXERTEMPLATE_SIMPLE:
        return _tr("Simple");
    case MIXERTEMPLATE_EXPO_DR:
        return _tr("Expo&DR");
    case MIXERTEMPLATE_COMPLEX:
        return _tr("Complex");
    case MIXERTEMPLATE_CYC1:
        return _tr("Cyclic1");
    case MIXERTEMPLATE_CYC2:
        return _tr("Cyclic2");
    case MIXERTEMPLATE_CYC3:
        return _tr("Cyclic3");
    }
    return _tr("Unknown");
}

const char *MIXER_SwashType(enum SwashType swash_type) {
    switch (swash_type) {
    case SWASH_TYPE_NONE:
        return _tr("None");
    case SWASH_TYPE_120:
        return "120";
    case SWASH_TYPE_120X:
        return "120X";
    case SWASH_TYPE_140:
        return "140";
    case SWASH_TYPE_90:
        return "90";
    case SWASH_TYPE_LAST:
        break;
    }
    return "";
}

// ---------------------------------------------------------------- trims and the output stage

s32 MIXER_ApplyLimits(unsigned channel, struct Limit *limit, volatile s32 *values, volatile s32 *chans,
                      enum LimitMask flags) {
    if (channel >= NUM_CHANNELS) return 0;
    s32 v = values[CHANNEL_SRC(channel)] + trim_of(CHANNEL_SRC(channel));
    if (channel >= NUM_OUT_CHANNELS) return v;

    bool safety = false;
    if ((flags & APPLY_SAFETY) && SRC_NUM(limit->safetysw) && switch_is_on(limit->safetysw, values)) {
        v = limit->safetyval * 100;
        safety = true;
    }
    if (flags & APPLY_SCALAR) {
        if (v < 0 && limit->servoscale_neg)
            v = (limit->servoscale_neg * v) / 100;
        else
            v = (limit->servoscale * v) / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit->flags & CH_REVERSE)) v = -v;
    if (flags & APPLY_SUBTRIM) v += limit->subtrim * 10;
    // The jump to and from the safety value is not slowed.
    if (!safety && chans && (flags & APPLY_SPEED) && limit->speed) {
        // Per 5 ms evaluation.
        s32 rate = ((limit->speed * 50000) / 60) * 5 / 100;
        s32 prev = chans[channel];
        v = clamp(v, prev - rate, prev + rate);
    }
    if (flags & APPLY_LIMITS) {
        if (v > limit->max * 100)
            v = limit->max * 100;
        else if (v < -(limit->min * 100))
            v = -(limit->min * 100);
    } else {
        v = clamp(v, MIX_MIN, MIX_MAX);
    }
    return v;
}

void MIXER_SetDefaultLimit(struct Limit *limit) {
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}

struct Limit *MIXER_GetLimit(int ch) {
    return ch >= 0 && ch < NUM_OUT_CHANNELS ? &Model.limits[ch] : nullptr;
}

void MIXER_SetLimit(int ch, struct Limit *limit) {
    if (ch >= 0 && ch < NUM_OUT_CHANNELS) Model.limits[ch] = *limit;
}

struct Trim *MIXER_GetAllTrims() {
    return Model.trims;
}

s8 *MIXER_GetTrim(unsigned i) {
    if (i >= NUM_TRIMS) return nullptr;
    struct Trim &trim = Model.trims[i];
    if (trim.sw) {
        for (unsigned j = 0; j < 3; j++)
            if (read_source(raw, trim.sw + j) > 0) return &trim.value[j];
    }
    return &trim.value[0];
}

s32 MIXER_GetTrimValue(int i) {
    s8 *value = i >= 0 ? MIXER_GetTrim(i) : nullptr;
    if (!value) return 0;
    s32 step = Model.trims[i].step;
    return step <= 9 ? (*value * step * 100) / 10 : *value * 100;
}

// A trim named for a stick stays with the physical stick under the stick-mode mapping. The
// mapping is its own inverse, so mapping the asked source once matches mapping every trim's.
// An unused trim (source 0) applies to nothing.

s32 get_trim(unsigned src) {
    if (trims_indexed && src <= NUM_SOURCES) return trim_of(src);
    unsigned t = find_trim(src);
    return t ? MIXER_GetTrimValue((int)t - 1) : 0;
}

unsigned MIXER_SourceHasTrim(unsigned src) {
    unsigned stick = MIXER_MapChannel(src);
    for (const struct Trim &trim : Model.trims)
        if (trim.src && trim.src == stick) return 1;
    return 0;
}

// ---------------------------------------------------------------- trim buttons

namespace {
buttonAction_t button_action;
// Time of the last trim tone other than the centre tone.
u32 last_trim_music_time;

constexpr unsigned TRIM_TONE_MS = 100;
constexpr u32 TRIM_TONE_GAP_MS = 150;
constexpr unsigned CENTRE_TONE_HZ = 3951;

// The mask bit of a button id; 0 (no button) and ids that do not exist have none.
u32 button_bit(unsigned button) {
    return button >= 1 && button < BUT_LAST ? CHAN_ButtonMask(button) : 0;
}

void trim_tone(unsigned freq, unsigned volume) {
    SOUND_SetFrequency(freq, volume);
    SOUND_StartWithoutVibrating(TRIM_TONE_MS, nullptr);
}

// A trim with a switch step code: two states, -100 and 100, set by its buttons.
void switch_trim(const struct Trim &trim, s8 *value, bool neg, unsigned flags) {
    switch (trim.step) {
    case TRIM_MOMENTARY:
        if (flags & BUTTON_PRESS)
            *value = 100;
        else if (flags & BUTTON_RELEASE)
            *value = -100;
        break;
    case TRIM_ONOFF:
        if (flags & BUTTON_PRESS) *value = neg ? -100 : 100;
        break;
    case TRIM_TOGGLE:
        if (flags & BUTTON_PRESS) *value = *value == -100 ? 100 : -100;
        break;
    }
}
} // namespace

void MIXER_RegisterTrimButtons() {
    BUTTON_UnregisterCallback(&button_action);
    u32 mask = 0;
    for (const struct Trim &trim : Model.trims)
        mask |= button_bit(trim.pos) | button_bit(trim.neg);
    BUTTON_RegisterCallback(&button_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            MIXER_UpdateTrim, nullptr);
}

unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data) {
    (void)data;
    int mult = (flags & BUTTON_LONGPRESS) ? 9 : 1;
    unsigned volume = Transmitter.volume * 10;
    for (int i = 0; i < NUM_TRIMS; i++) {
        const struct Trim &trim = Model.trims[i];
        bool neg = buttons & button_bit(trim.neg);
        bool pos = buttons & button_bit(trim.pos);
        if (!neg && !pos) continue;
        s8 *value = MIXER_GetTrim(i);
        if (trim.step > 190) {
            switch_trim(trim, value, neg, flags);
            continue;
        }
        if (flags & BUTTON_RELEASE) continue;
        int step = trim.step >= 100 ? trim.step - 90 : trim.step >= 11 ? (trim.step * mult) / 10 : mult;
        if (neg) step = -step;
        int p = *value;
        int n = p + step;
        // Crossing the centre always stops there first.
        if ((p > 0 && n <= 0) || (p < 0 && n >= 0))
            n = 0;
        else if (n > 100)
            n = 100;
        else if (n < -100)
            n = -100;
        *value = (s8)n;
        if ((n == 0 || n == 100 || n == -100) && (flags & BUTTON_LONGPRESS)) BUTTON_InterruptLongPress();

        if (n == 0) {
            trim_tone(CENTRE_TONE_HZ, volume);
        } else if (CLOCK_getms() - last_trim_music_time > TRIM_TONE_GAP_MS) {
            last_trim_music_time = CLOCK_getms();
            unsigned freq;
            if (step >= 9 || step <= -9)
                freq = 1000 + 10 * (n < 0 ? -n : n);
            else
                freq = (step > 0) == (n > 0) ? 1300 : 1000;
            trim_tone(freq, volume);
        }
    }
    return 1;
}
