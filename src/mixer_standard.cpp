// Standard (template) mixer mode.
//
// A standard-mode helicopter uses the ordinary mixer list in a fixed layout: three swash servo
// outputs fed by virtual channels 1-3, one primary mixer per flight-mode position on throttle
// and pitch (plus a hold mixer on pitch), one per gyro-sense position on the gyro output and
// one per dual-rate position on aileron, elevator and rudder. Mixer 0 of such a destination
// has no switch; mixer i is switched by position i of its function's switch, so the later
// replacing mixer whose position is on takes over.
#include "mixer_standard.h"

#include "config/language.h"
#include "config/model.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "timer.h"

MappedSimpleChannels mapped_std_channels;

namespace {
// Destinations of the fixed roles.
constexpr u8 VIRT_DEST = NUM_OUT_CHANNELS; // virtual channel 1
constexpr u8 AILE_DEST = VIRT_DEST + 0;
constexpr u8 ELEV_DEST = VIRT_DEST + 1;
constexpr u8 PITCH_DEST = VIRT_DEST + 2;
constexpr u8 RUDD_DEST = 3;                     // Ch4
constexpr u8 LAST_VIRT_DEST = NUM_CHANNELS - 1; // virtual channel 10 must stay free

// Most mixers a switch-dependent destination has: three positions and the hold mixer.
constexpr int MAX_STD_MIXERS = 4;

constexpr u8 preset_switches[SWITCHFUNC_LAST] = {
    INP_FMOD0,   // flight mode
    INP_GEAR0,   // throttle hold
    INP_MIX0,    // gyro sense
    INP_AIL_DR0, // aileron dual rate
    INP_ELE_DR0, // elevator dual rate
    INP_FMOD0,   // rudder dual rate
};

// The protocol's channel order; protocols without one are laid out as EATRG.
const u8 *channel_map() {
    unsigned p = (unsigned)Model.protocol;
    const u8 *map = p < PROTOCOL_COUNT ? ProtocolChannelMap[p] : nullptr;
    return map ? map : EATRG;
}

bool is_primary(const struct Mixer &m) {
    return SRC_NUM(m.src) != 0 && MIXER_MUX(&m) == MUX_REPLACE;
}

bool has_safety_switch(const struct Limit &l) {
    return SRC_NUM(l.safetysw) != 0;
}

// Throttle, aileron and elevator output channels as the first three channels of `map` carry
// them. Every channel order has all three there; the EATRG places stand in otherwise.
void find_primary_channels(const u8 *map, u8 *throttle, u8 *aile, u8 *elev) {
    *throttle = 2, *aile = 1, *elev = 0;
    bool thr_found = false, ail_found = false, ele_found = false;
    for (u8 ch = 0; ch < 3; ch++) {
        if (map[ch] == INP_THROTTLE && !thr_found) *throttle = ch, thr_found = true;
        if (map[ch] == INP_AILERON && !ail_found) *aile = ch, ail_found = true;
        if (map[ch] == INP_ELEVATOR && !ele_found) *elev = ch, ele_found = true;
    }
}

// The preset roles and switches. actual_aile and actual_elev are set with the throttle, so
// that every role is known before any channel-order step runs.
void preset_roles() {
    MappedSimpleChannels &c = mapped_std_channels;
    c.aile = AILE_DEST;
    c.elev = ELEV_DEST;
    c.rudd = RUDD_DEST;
    c.pitch = PITCH_DEST;
    c.gear = GYROOUTPUT_GEAR;
    c.aux2 = GYROOUTPUT_AUX2;
    find_primary_channels(channel_map(), &c.throttle, &c.actual_aile, &c.actual_elev);
    for (int f = 0; f < SWITCHFUNC_LAST; f++)
        c.switches[f] = preset_switches[f];
}

// Position `sw` of the same switch as `ref`: how the flight-mode mixers after mixer 0 are
// switched (never inverted).
bool same_switch(u8 sw, u8 ref) {
    if ((sw | ref) & SRC_INVERT) return false;
    return INPUT_NumSwitchPos(sw) > 0 && INPUT_GetFirstSwitch(sw) == INPUT_GetFirstSwitch(ref);
}

// Rebuilds the mixers of `dest` for the switch of `switch_type`: mixer 0 without a switch,
// mixer i switched by position i, and, when `thold_sw` is set, a hold mixer last that is on
// while the hold switch is away from its position 0.
//
// Only the replacing (primary) mixers are positions. Mixers that add, multiply or otherwise
// combine are no position: they keep their switches, and their place before the first primary
// mixer or after the rebuilt ones. Turning them into positions would move the function's
// switch onto a mixer the next load does not read it from, and every load would rebuild the
// destination anew.
//
// The last primary mixer is the hold mixer only when it is not one more position of mixer 1's
// switch: a pitch channel whose hold was turned off keeps three flight-mode mixers rather
// than gaining a hold copy of the last one. The hold mixer counts as no position, so a
// position it leaves free is copied from the one before it.
//
// The destination ends up with exactly one primary mixer per position (plus the hold mixer),
// never more than the four first ones: primary mixers of positions the new switch lacks are
// dropped, since their old switches would override the new positions. An inverted assignment
// names the same switch. An assignment that is no switch position has no positions to
// rebuild, and the destination is left as it is.
void save_switch(int dest, FunctionSwitch switch_type, int thold_sw) {
    int assigned = SRC_NUM(mapped_std_channels.switches[switch_type]);
    int sw = INPUT_GetFirstSwitch(assigned);
    int num_pos = INPUT_NumSwitchPos(sw);
    if (num_pos <= 0) return;

    static struct Mixer all[NUM_MIXERS];
    int total = MIXER_GetMixers(dest, all, NUM_MIXERS);
    struct Mixer mixers[MAX_STD_MIXERS];
    int count = 0, before = 0;
    for (int i = 0; i < total && count < MAX_STD_MIXERS; i++) {
        if (is_primary(all[i]))
            mixers[count++] = all[i];
        else if (count == 0)
            before++;
    }
    if (count == 0) return;

    struct Mixer hold = {};
    const u8 last_sw = mixers[count - 1].sw;
    bool have_hold = thold_sw && count > 2 && last_sw != mixers[1].sw && !same_switch(last_sw, mixers[1].sw);
    if (have_hold) {
        hold = mixers[count - 1];
        count--;
    }
    int max_pos = MAX_STD_MIXERS - (have_hold ? 1 : 0);
    if (num_pos > max_pos) num_pos = max_pos;

    mixers[0].sw = 0;
    for (int i = 1; i < num_pos; i++) {
        if (i >= count) mixers[i] = mixers[i - 1];
        mixers[i].sw = (u8)(sw + i);
    }
    if (have_hold) hold.sw = (u8)(thold_sw | SRC_INVERT);

    // The new list: the combining mixers before the first primary one, the positions and the
    // hold mixer, then every other combining mixer in its order.
    static struct Mixer list[NUM_MIXERS];
    int len = 0;
    for (int i = 0; i < before; i++)
        list[len++] = all[i];
    for (int i = 0; i < num_pos; i++)
        list[len++] = mixers[i];
    if (have_hold) list[len++] = hold;
    for (int i = before; i < total && len < NUM_MIXERS; i++)
        if (!is_primary(all[i])) list[len++] = all[i];
    MIXER_SetMixers(list, len);
}
} // namespace

void STDMIXER_Preset() {
    if (Model.mixer_mode != MIXER_STANDARD) return;
    preset_roles();
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

void STDMIXER_SetChannelOrderByProtocol() {
    MappedSimpleChannels &c = mapped_std_channels;
    const u8 *map = channel_map();

    // Throttle hold lives on whichever of the first three channels had it.
    u8 safetysw = 0;
    s16 safetyval = 0;
    for (u8 ch = 0; ch < 3; ch++) {
        if (has_safety_switch(Model.limits[ch])) {
            safetysw = Model.limits[ch].safetysw;
            safetyval = Model.limits[ch].safetyval;
        }
    }
    find_primary_channels(map, &c.throttle, &c.actual_aile, &c.actual_elev);
    c.aile = c.actual_aile;
    c.elev = c.actual_elev;

    Model.limits[c.throttle].safetysw = safetysw;
    Model.limits[c.throttle].safetyval = safetyval;
    Model.limits[c.aile].safetysw = 0;
    Model.limits[c.aile].safetyval = 0;
    Model.limits[c.elev].safetysw = 0;
    Model.limits[c.elev].safetyval = 0;

    Model.templates[c.throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[c.aile] = MIXERTEMPLATE_CYC1;
    Model.templates[c.elev] = MIXERTEMPLATE_CYC2;

    for (struct Mixer &m : Model.mixers) {
        if (SRC_NUM(m.src) == 0) continue;
        if (m.dest == LAST_VIRT_DEST)
            m.src = 0;
        else if (MIXER_MUX(&m) == MUX_REPLACE && m.src == INP_THROTTLE && m.dest < NUM_OUT_CHANNELS)
            m.dest = c.throttle;
    }
    Model.templates[LAST_VIRT_DEST] = MIXERTEMPLATE_NONE;
    // Deleting the virtual channel 10 mixers leaves holes, and the evaluation stops at the
    // first one: close them (the mixers of the channels that became swash outputs go too).
    MIXER_SetMixers(nullptr, 0);

    c.aile = AILE_DEST;
    c.elev = ELEV_DEST;

    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        if (Model.timer[i].src) {
            Model.timer[i].src = (u8)(c.throttle + SRC_CHANNEL_BASE);
            TIMER_Reset(i);
        }
    }
}

unsigned STDMIXER_ValidateTraditionModel() {
    preset_roles();
    STDMIXER_InitSwitches();
    const MappedSimpleChannels &c = mapped_std_channels;

    int pitch = 0, throttle = 0, gyro = 0, drexp = 0;
    for (const struct Mixer &m : Model.mixers) {
        if (!is_primary(m)) continue;
        if (m.dest == LAST_VIRT_DEST) return 0;
        if (m.dest == c.pitch)
            pitch++;
        else if (m.dest == c.throttle)
            throttle++;
        else if (m.dest == c.gear || m.dest == c.aux2)
            gyro++;
        else if (m.dest == c.aile || m.dest == c.elev || m.dest == c.rudd)
            drexp++;
    }
    int cyclic = 0;
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        u8 t = Model.templates[ch];
        if (t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3) cyclic++;
    }
    return throttle == 3 && (pitch == 3 || pitch == 4) && gyro >= 3 && drexp == 9 && cyclic == 3;
}

void STDMIXER_InitSwitches() {
    MappedSimpleChannels &c = mapped_std_channels;
    if (c.throttle < NUM_OUT_CHANNELS && has_safety_switch(Model.limits[c.throttle]))
        c.switches[SWITCHFUNC_HOLD] = SRC_NUM(Model.limits[c.throttle].safetysw);

    bool found[SWITCHFUNC_LAST] = {};
    int left = 5; // every function but the hold
    for (const struct Mixer &m : Model.mixers) {
        if (!is_primary(m) || !m.sw) continue;
        int f;
        if (m.dest == c.gear || m.dest == c.aux2)
            f = SWITCHFUNC_GYROSENSE;
        else if (m.dest == c.rudd)
            f = SWITCHFUNC_DREXP_RUD;
        else if (m.dest == c.aile)
            f = SWITCHFUNC_DREXP_AIL;
        else if (m.dest == c.elev)
            f = SWITCHFUNC_DREXP_ELE;
        else if (m.dest == PITCH_DEST)
            f = SWITCHFUNC_FLYMODE;
        else
            continue;
        if (found[f]) continue;
        found[f] = true;
        c.switches[f] = m.sw;
        if (--left == 0) break;
    }
}

void STDMIXER_SaveSwitches() {
    const MappedSimpleChannels &c = mapped_std_channels;
    save_switch(c.gear, SWITCHFUNC_GYROSENSE, 0);
    save_switch(c.aux2, SWITCHFUNC_GYROSENSE, 0);
    save_switch(c.aile, SWITCHFUNC_DREXP_AIL, 0);
    save_switch(c.elev, SWITCHFUNC_DREXP_ELE, 0);
    save_switch(c.rudd, SWITCHFUNC_DREXP_RUD, 0);
    save_switch(c.throttle, SWITCHFUNC_FLYMODE, 0);
    save_switch(c.pitch, SWITCHFUNC_FLYMODE, INPUT_GetFirstSwitch(SRC_NUM(c.switches[SWITCHFUNC_HOLD])));
}

const char *STDMIXER_ModeName(int mode) {
    return mode == MIXER_ADVANCED ? _tr("Advanced") : _tr("Standard");
}
