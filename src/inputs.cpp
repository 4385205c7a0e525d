// Source numbering, names and switch grouping; input-change detection.
#include "inputs.h"

#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "mixer.h"

#include <array>
#include <cstring>

namespace {
struct InputName {
    const char *name;
    s8 pos; // position within its switch; -1 for an analog input
};

// Indexed by source number 0-20. A switch's positions are consecutive entries of one name.
constexpr std::array<InputName, INP_LAST> input_names = {{
    {"None", -1},  {"AIL", -1},   {"ELE", -1},   {"THR", -1},   {"RUD", -1},   {"AUX4", -1},  {"AUX5", -1},
    {"RUD DR", 0}, {"RUD DR", 1}, {"ELE DR", 0}, {"ELE DR", 1}, {"AIL DR", 0}, {"AIL DR", 1}, {"GEAR", 0},
    {"GEAR", 1},   {"MIX", 0},    {"MIX", 1},    {"MIX", 2},    {"FMODE", 0},  {"FMODE", 1},  {"FMODE", 2},
}};

struct LegacyName {
    const char *name;
    u8 src;
};
constexpr LegacyName legacy_names[] = {
    {"DR", INP_AIL_DR1}, {"AIL DR", INP_AIL_DR1}, {"RUD DR", INP_RUD_DR1}, {"ELE DR", INP_ELE_DR1},
    {"GEAR", INP_GEAR1}, {"DR0", INP_AIL_DR0},    {"DR1", INP_AIL_DR1},
};

constexpr const char *button_names[] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+",
    "TRIMRH-", "TRIMRH+", "TRIM_L-", "TRIM_L+", "TRIM_R-", "TRIM_R+", "Left",
    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

// Change detection: analog readings of inputs 1-6 divided by 128, switch positions by bit.
s8 last_analogs[INP_AUX5 + 1];
u32 last_switches;

constexpr int ANALOG_CHANGE = 35;

bool same_switch(unsigned a, unsigned b) {
    return strcmp(input_names[a].name, input_names[b].name) == 0;
}

// Inputs the transmitter lacks are skipped when stepping; nothing above 20 ever is.
bool is_absent(int src) {
    return src >= 1 && src <= NUM_INPUTS && (Transmitter.ignore_src >> src) & 1;
}

const char *source_name(char *str, unsigned src, bool with_pos, bool model_names) {
    unsigned s = SRC_NUM(src);
    if (s == 0) {
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s", _tr("None"));
        return str;
    }
    const char *inv = SRC_IS_INVERTED(src) ? "!" : "";
    if (s <= NUM_INPUTS) {
        const InputName &in = input_names[s];
        if (in.pos < 0 || !with_pos)
            tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s", inv, _tr(in.name));
        else
            tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr(in.name), in.pos);
    } else if (s < SRC_VIRT_BASE) {
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("Ch"), s - NUM_INPUTS);
    } else if (s < SRC_PPM_BASE) {
        // A name read from a file may lack its terminator; never read past its field.
        char name[VIRTNAME_LEN];
        const char *stored = Model.virtname[s - SRC_VIRT_BASE];
        unsigned n = 0;
        while (n < VIRTNAME_LEN - 1 && stored[n])
            name[n] = stored[n], n++;
        name[n] = '\0';
        if (model_names && name[0])
            tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s", inv, name);
        else
            tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("Virt"), s - (SRC_VIRT_BASE - 1));
    } else {
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("PPM"), s - (SRC_PPM_BASE - 1));
    }
    return str;
}

// One step of a selection field over 0-50, then past any absent inputs.
int step_source(int s, int dir, u8 *changed) {
    s = GUI_TextSelectHelper(s, 0, NUM_SOURCES, dir, 1, 1, changed);
    // Move one source at a time, so that a long step never jumps over a present input.
    int move = dir > 0 ? 1 : -1;
    while (is_absent(s))
        s += move;
    return s;
}
} // namespace

const char *INPUT_SourceName(char *str, unsigned src) {
    return source_name(str, src, true, true);
}
const char *INPUT_SourceNameReal(char *str, unsigned src) {
    return source_name(str, src, true, false);
}
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src) {
    return source_name(str, src, false, true);
}
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) {
    return source_name(str, src, false, false);
}

int INPUT_SwitchPos(unsigned src) {
    return src >= 1 && src <= NUM_INPUTS ? input_names[src].pos : -1;
}

int INPUT_NumSwitchPos(unsigned src) {
    int latest = INPUT_SwitchPos(src);
    if (latest < 0) return 0;
    unsigned i = src;
    while (i + 1 <= NUM_INPUTS && same_switch(i + 1, src)) {
        i++;
        latest = input_names[i].pos;
        while (i + 1 <= NUM_INPUTS && is_absent(i + 1))
            i++;
    }
    return latest + 1;
}

int INPUT_GetFirstSwitch(int sw) {
    // Anything that is not a switch position is its own first position.
    int pos = sw >= 0 ? INPUT_SwitchPos(sw) : -1;
    return pos < 0 ? sw : sw - pos;
}

int INPUT_SelectSource(int src, int dir, u8 *changed) {
    return step_source(SRC_NUM(src), dir, changed) | (src & SRC_INVERT);
}

int INPUT_SelectAbbrevSource(int src, int dir) {
    int newval = step_source(SRC_NUM(src), dir, nullptr);
    return INPUT_GetAbbrevSource(src, newval, dir);
}

int INPUT_GetAbbrevSource(int origval, int newval, int dir) {
    if (newval == origval || newval == 0) return newval;
    int move = dir > 0 ? 1 : -1;
    for (;;) {
        int pos = INPUT_SwitchPos(newval);
        int num = INPUT_NumSwitchPos(newval);
        if (num > 0 && pos > 0) newval += dir > 0 ? num - pos : -pos;
        if (!is_absent(newval)) return newval;
        newval += move;
    }
}

int INPUT_SelectInput(int src, int new_source, u8 *changed) {
    if (changed) *changed = new_source != SRC_NUM(src);
    return new_source | (src & SRC_INVERT);
}

const char *INPUT_MapSourceName(unsigned idx, unsigned *val) {
    if (idx >= sizeof legacy_names / sizeof legacy_names[0]) return nullptr;
    *val = legacy_names[idx].src;
    return legacy_names[idx].name;
}

const char *INPUT_ButtonName(unsigned button) {
    if (button >= sizeof button_names / sizeof button_names[0]) return "";
    return _tr(button_names[button]);
}

int INPUT_FindChange(s32 *value) {
    int changed = 0;
    s32 inputs[INP_LAST];
    CHAN_ReadInputs(inputs);
    for (int i = INP_AILERON; i <= INP_AUX5; i++) {
        s32 v = inputs[i];
        s8 r = (s8)(v >> 7);
        int diff = r - last_analogs[i];
        if (!changed && (diff > ANALOG_CHANGE || diff < -ANALOG_CHANGE)) {
            changed = MIXER_MapChannel(i);
            *value = v;
            last_analogs[i] = r;
        }
    }
    // Switch bits are kept up to date even when an analog change hides them, so that they
    // are not reported later.
    for (int i = INP_RUD_DR0; i <= INP_FMOD2; i++) {
        u32 bit = 1u << (i - INP_RUD_DR0);
        bool active = inputs[i] > 0;
        if (!changed && active && !(last_switches & bit)) {
            changed = i;
            *value = 10000;
        }
        if (active)
            last_switches |= bit;
        else
            last_switches &= ~bit;
    }
    return changed;
}

void INPUT_CheckChanges() {
    s32 value = 0;
    int changed = INPUT_FindChange(&value);
    if (changed) GUI_HandleInput(changed, value);
}
