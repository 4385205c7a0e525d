// Input decoding: the positions of the emulated controls as the firmware reads them.
#include "config/tx.h"
#include "inputs.h"
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

const char *const tx_stick_names[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};
const char *const input_key_hints[20] = {"r/f", "q/a", "e/d", "w/s", "t/g", "y/h", "x", "x", "c", "c",
                                         "v",   "v",   "z",   "z",   "b",   "b",   "b", "n", "n", "n"};

namespace {
constexpr s32 STEP = 2000;
constexpr s32 FULL = 10000;

s32 analog(int pos) {
    return pos * STEP - FULL;
}
// A two-position switch toggles on every press of its key.
s32 two_pos(int count, int position) {
    return (count % 2) == position ? FULL : -FULL;
}
s32 three_pos(int count, int position) {
    return (count % 3) == position ? FULL : -FULL;
}
} // namespace

namespace {
// Inputs held at a reading by EMU_HoldInput, one bit per input.
u32 held;
s32 held_value[INP_LAST];
} // namespace

void EMU_HoldInput(int channel, s32 value) {
    if (channel <= INP_NONE || channel >= INP_LAST) return;
    held |= 1u << channel;
    held_value[channel] = value;
}

void EMU_ReleaseInputs() {
    held = 0;
}

static_assert(INP_LAST == 21 && INP_AILERON == 1 && INP_AUX5 == 6 && INP_RUD_DR0 == 7 && INP_MIX0 == 15 &&
              INP_FMOD2 == 20);

namespace {
// The reading of input `channel`, 1 to INP_LAST - 1.
s32 read_control(int channel) {
    if (held & (1u << channel)) return held_value[channel];
    const InputControl &c = input_controls[channel];
    int v = gui.*c.field;
    if (c.kind == InputKind::Axis) return analog(v);
    if (c.kind == InputKind::TwoPos) return two_pos(v, c.position);
    return three_pos(v, c.position);
}
} // namespace

s32 CHAN_ReadInput(int channel) {
    if (channel <= INP_NONE || channel >= INP_LAST) return 0;
    return read_control(channel);
}

namespace {
constexpr bool inputs_are(int first, int last, InputKind kind) {
    for (int channel = first; channel <= last; channel++)
        if (input_controls[channel].kind != kind) return false;
    return true;
}
} // namespace
// The table holds the axes, then the two-position and the three-position switches, so that each
// group decodes in a loop of its own without asking every input its kind.
static_assert(inputs_are(INP_AILERON, INP_AUX5, InputKind::Axis) &&
              inputs_are(INP_RUD_DR0, INP_GEAR1, InputKind::TwoPos) &&
              inputs_are(INP_MIX0, INP_FMOD2, InputKind::ThreePos));

void CHAN_ReadInputs(s32 *values) {
    values[INP_NONE] = 0;
    if (held) {
        for (int channel = INP_NONE + 1; channel < INP_LAST; channel++)
            values[channel] = read_control(channel);
        return;
    }
    for (int channel = INP_AILERON; channel <= INP_AUX5; channel++)
        values[channel] = analog(gui.*input_controls[channel].field);
    for (int channel = INP_RUD_DR0; channel <= INP_GEAR1; channel++) {
        const InputControl &c = input_controls[channel];
        values[channel] = two_pos(gui.*c.field, c.position);
    }
    for (int channel = INP_MIX0; channel <= INP_FMOD2; channel++) {
        const InputControl &c = input_controls[channel];
        values[channel] = three_pos(gui.*c.field, c.position);
    }
}

s32 CHAN_ReadRawInput(int channel) {
    return CHAN_ReadInput(channel);
}

u32 ScanButtons() {
    return gui.buttons;
}

void set_stick_positions() {
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    gui.aux4 = gui.aux5 = 5;
    if (Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3)
        gui.throttle = 0;
    else
        gui.elevator = 0;
}
