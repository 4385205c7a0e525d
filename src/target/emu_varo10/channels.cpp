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

s32 CHAN_ReadInput(int channel) {
    if (channel > INP_NONE && channel < INP_LAST && (held & (1u << channel))) return held_value[channel];
    switch (channel) {
    case INP_AILERON:
        return analog(gui.aileron);
    case INP_ELEVATOR:
        return analog(gui.elevator);
    case INP_THROTTLE:
        return analog(gui.throttle);
    case INP_RUDDER:
        return analog(gui.rudder);
    case INP_AUX4:
        return analog(gui.aux4);
    case INP_AUX5:
        return analog(gui.aux5);
    case INP_RUD_DR0:
    case INP_RUD_DR1:
        return two_pos(gui.rud_dr, channel - INP_RUD_DR0);
    case INP_ELE_DR0:
    case INP_ELE_DR1:
        return two_pos(gui.ele_dr, channel - INP_ELE_DR0);
    case INP_AIL_DR0:
    case INP_AIL_DR1:
        return two_pos(gui.ail_dr, channel - INP_AIL_DR0);
    case INP_GEAR0:
    case INP_GEAR1:
        return two_pos(gui.gear, channel - INP_GEAR0);
    case INP_MIX0:
    case INP_MIX1:
    case INP_MIX2:
        return three_pos(gui.mix, channel - INP_MIX0);
    case INP_FMOD0:
    case INP_FMOD1:
    case INP_FMOD2:
        return three_pos(gui.fmod, channel - INP_FMOD0);
    default:
        return 0;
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
