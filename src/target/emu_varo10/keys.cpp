// The key map: keys of the emulator window to buttons, sticks, knobs, switches and power.
#include "buttons.h"
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

namespace {
// Turns window key events into changes of the shared `gui` state that the input decoding reads. An
// event is first looked up as a transmitter button, which sets or clears a bit in gui.buttons. A
// press that matches no button may request power-down or, without shift, move a stick, knob or
// switch. The input functions at the end reach the same positions by input number, through the
// input_controls table.
struct ButtonKey {
    int code;
    int button;
};

constexpr ButtonKey button_keys[] = {
    {'A', BUT_TRIM_LV_NEG},      {'Q', BUT_TRIM_LV_POS},     {'D', BUT_TRIM_RV_NEG},   {'E', BUT_TRIM_RV_POS},
    {'S', BUT_TRIM_LH_NEG},      {'W', BUT_TRIM_LH_POS},     {'F', BUT_TRIM_RH_NEG},   {'R', BUT_TRIM_RH_POS},
    {'G', BUT_TRIM_L_NEG},       {'T', BUT_TRIM_L_POS},      {'H', BUT_TRIM_R_NEG},    {'Y', BUT_TRIM_R_POS},
    {EMU_KEY_LEFT, BUT_LEFT},    {EMU_KEY_RIGHT, BUT_RIGHT}, {EMU_KEY_DOWN, BUT_DOWN}, {EMU_KEY_UP, BUT_UP},
    {EMU_KEY_RETURN, BUT_ENTER}, {EMU_KEY_ESCAPE, BUT_EXIT},
};

int find_button(int code, bool shift) {
    // The table holds capitals, so shift turns 'q' (113) into 'Q' (81). Without shift 'q' finds no
    // button and is left to move the elevator.
    if (shift && code > 96 && code < 0x100) code -= 32;
    for (const ButtonKey &k : button_keys)
        if (k.code == code) return k.button;
    return BUT_NONE;
}

int lookup(int text, int key, bool shift) {
    int button = text ? find_button(text, shift) : BUT_NONE;
    return button != BUT_NONE ? button : find_button(key, shift);
}

// Keeps an axis within 0 to 10, which the input decoding maps to -10000 to 10000 with 5 as the
// centre.
void step(int &pos, int delta) {
    pos += delta;
    if (pos > 10) pos = 10;
    if (pos < 0) pos = 0;
}

// Six is a multiple of both 2 and 3, so the wrap from 5 to 0 is an ordinary next position for
// either kind of switch.
void cycle(int &count) {
    count = (count + 1) % 6;
}

// Entry 0 has a null field pointer, so input 0 yields null just as numbers out of range do.
const InputControl *control_of(int input) {
    return input >= 1 && input <= 20 ? &input_controls[input] : nullptr;
}

void move_control(int key) {
    switch (key) {
    case 'r':
        step(gui.aileron, 1);
        break;
    case 'f':
        step(gui.aileron, -1);
        break;
    case 'q':
        step(gui.elevator, 1);
        break;
    case 'a':
        step(gui.elevator, -1);
        break;
    case 'e':
        step(gui.throttle, 1);
        break;
    case 'd':
        step(gui.throttle, -1);
        break;
    case 'w':
        step(gui.rudder, 1);
        break;
    case 's':
        step(gui.rudder, -1);
        break;
    case 't':
        step(gui.aux4, 1);
        break;
    case 'g':
        step(gui.aux4, -1);
        break;
    case 'y':
        step(gui.aux5, 1);
        break;
    case 'h':
        step(gui.aux5, -1);
        break;
    case 'x':
        cycle(gui.rud_dr);
        break;
    case 'c':
        cycle(gui.ele_dr);
        break;
    case 'v':
        cycle(gui.ail_dr);
        break;
    case 'z':
        cycle(gui.gear);
        break;
    case 'b':
        cycle(gui.mix);
        break;
    case 'n':
        cycle(gui.fmod);
        break;
    default:
        break;
    }
}
} // namespace

void EMU_KeyEvent(bool press, int text, int key, bool shift) {
    int button = lookup(text, key, shift);
    // Shift may come up before the letter: the trim button it pressed must still let go.
    if (button == BUT_NONE && !press) button = lookup(text, key, true);
    if (button != BUT_NONE) {
        if (press)
            gui.buttons |= CHAN_ButtonMask(button);
        else
            gui.buttons &= ~CHAN_ButtonMask(button);
        return;
    }
    if (!press) return;
    if (text == '\\' || text == '\'' || key == '\\' || key == '\'') {
        gui.powerdown = 1;
        return;
    }
    if (!shift) move_control(key);
}

bool EMU_InputIsAnalog(int input) {
    const InputControl *c = control_of(input);
    return c && c->kind == InputKind::Axis;
}

int EMU_InputPosition(int input) {
    const InputControl *c = control_of(input);
    // An axis gives 0 to 10 and a switch its press counter, 0 to 5, not its decoded position.
    return c ? gui.*c->field : 0;
}

void EMU_SetInputPosition(int input, int pos) {
    const InputControl *c = control_of(input);
    // Going through step clamps the request: from 5, a `pos` of 14 gives a delta of 9 and ends at
    // 10.
    if (c && c->kind == InputKind::Axis) step(gui.*c->field, pos - gui.*c->field);
}

// Switch inputs that share a counter move together: stepping input 15 also changes what 16 and 17
// read.
void EMU_StepInput(int input, int steps) {
    const InputControl *c = control_of(input);
    if (!c || !steps) return;
    if (c->kind == InputKind::Axis) {
        step(gui.*c->field, steps);
        return;
    }
    // A switch only goes one way round, whichever way it is turned.
    for (int i = steps < 0 ? -steps : steps; i > 0; i--)
        cycle(gui.*c->field);
}
