// Press, release and long-press events from the button word, delivered to a chain of handlers.
//
// Priority handlers sit at the head of the chain (the latest first), ordinary ones follow in
// registration order. The first handler that consumes an event ends the walk; the one that
// consumed a press is remembered so that the matching release goes to it alone.
#include "buttons.h"

#include "autodimmer.h"

namespace {
constexpr u32 LONGPRESS_DELAY_MS = 500;
constexpr u32 LONGPRESS_PERIOD_MS = 100;

buttonAction_t *buttonHEAD;
buttonAction_t *buttonPressed;
u8 interrupt_longpress;

u32 last_buttons;
u32 last_buttons_pressed;
u32 long_press_at;
u8 longpress_release;
u32 last_button_time;

void unlink(buttonAction_t *action) {
    for (buttonAction_t **link = &buttonHEAD; *link; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            // A walk that stands on this entry stops here rather than following a stale link.
            action->next = nullptr;
            return;
        }
    }
}

void exec_callbacks(u32 buttons, unsigned flags) {
    // The link is read after the call: a callback may change the chain (a page change
    // registers new handlers), and an unlinked entry ends the walk.
    for (buttonAction_t *action = buttonHEAD; action; action = action->next) {
        if (!(action->button & buttons) || !(action->flags & flags)) continue;
        if ((flags & BUTTON_RELEASE) && action != buttonPressed) continue;
        if (action->callback(buttons, flags, action->data)) {
            buttonPressed = (flags & BUTTON_RELEASE) ? nullptr : action;
            return;
        }
    }
}
} // namespace

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32, unsigned, void *), void *data) {
    unlink(action);
    action->next = nullptr;
    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        buttonAction_t **tail = &buttonHEAD;
        for (; *tail; tail = &(*tail)->next) {
            const buttonAction_t *other = *tail;
            if (!(other->flags & BUTTON_PRIORITY) && (button & other->button) && (flags & other->flags))
                tfp_printf("WARNING: Button %08x with flags %d is already assigned\n", (unsigned)button,
                           flags);
        }
        *tail = action;
    }
    action->button = button;
    action->flags = flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

void BUTTON_UnregisterCallback(buttonAction_t *action) {
    unlink(action);
}

void BUTTON_InterruptLongPress() {
    interrupt_longpress = 1;
}

void BUTTON_Handler() {
    u32 ms = CLOCK_getms();
    u32 buttons = ScanButtons();
    u32 pressed = buttons & ~last_buttons;
    u32 released = ~buttons & last_buttons;

    if (buttons != last_buttons) last_button_time = ms;

    // While a long press runs, a further button going down starts no new press.
    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        exec_callbacks(pressed, BUTTON_PRESS);
        last_buttons_pressed = pressed;
        long_press_at = ms + LONGPRESS_DELAY_MS;
        longpress_release = 0;
        interrupt_longpress = 0;
    }

    if (released) {
        interrupt_longpress = 0;
        exec_callbacks(released, longpress_release ? BUTTON_RELEASE | BUTTON_HAD_LONGPRESS : BUTTON_RELEASE);
        longpress_release = 0;
    }

    // Wrap-safe "ms > long_press_at": the millisecond clock rolls over.
    if (buttons && buttons == last_buttons && !interrupt_longpress && (s32)(ms - long_press_at) > 0) {
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
        longpress_release = 1;
        long_press_at += LONGPRESS_PERIOD_MS;
    }

    last_buttons = buttons;
}
