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

namespace {
// How each input reads its control: an axis by position, a switch by its press counter and
// the position it stands for. Read on every channel evaluation, so a table rather than a
// switch over all twenty.
enum class Kind : u8 { None, Axis, TwoPos, ThreePos };
struct Control {
    Kind kind;
    int Gui::*field;
    int position;
};
constexpr Control controls[INP_LAST] = {
    {Kind::None, nullptr, 0},
    {Kind::Axis, &Gui::aileron, 0},     {Kind::Axis, &Gui::elevator, 0},   {Kind::Axis, &Gui::throttle, 0},
    {Kind::Axis, &Gui::rudder, 0},      {Kind::Axis, &Gui::aux4, 0},       {Kind::Axis, &Gui::aux5, 0},
    {Kind::TwoPos, &Gui::rud_dr, 0},    {Kind::TwoPos, &Gui::rud_dr, 1},   {Kind::TwoPos, &Gui::ele_dr, 0},
    {Kind::TwoPos, &Gui::ele_dr, 1},    {Kind::TwoPos, &Gui::ail_dr, 0},   {Kind::TwoPos, &Gui::ail_dr, 1},
    {Kind::TwoPos, &Gui::gear, 0},      {Kind::TwoPos, &Gui::gear, 1},     {Kind::ThreePos, &Gui::mix, 0},
    {Kind::ThreePos, &Gui::mix, 1},     {Kind::ThreePos, &Gui::mix, 2},    {Kind::ThreePos, &Gui::fmod, 0},
    {Kind::ThreePos, &Gui::fmod, 1},    {Kind::ThreePos, &Gui::fmod, 2},
};
static_assert(INP_LAST == 21 && INP_AILERON == 1 && INP_AUX5 == 6 && INP_RUD_DR0 == 7 && INP_MIX0 == 15 &&
              INP_FMOD2 == 20);
} // namespace

s32 CHAN_ReadInput(int channel) {
    if (channel <= INP_NONE || channel >= INP_LAST) return 0;
    if (held & (1u << channel)) return held_value[channel];
    const Control &c = controls[channel];
    int v = gui.*c.field;
    if (c.kind == Kind::Axis) return analog(v);
    if (c.kind == Kind::TwoPos) return two_pos(v, c.position);
    return three_pos(v, c.position);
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
