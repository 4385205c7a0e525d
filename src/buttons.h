// Button identifiers and the button event layer.
#pragma once

#include "common.h"

// Button b is bit b - 1 of the button word of ScanButtons and of every button mask.
enum {
    BUT_NONE = 0,
    BUT_TRIM_LV_NEG,
    BUT_TRIM_LV_POS,
    BUT_TRIM_RV_NEG,
    BUT_TRIM_RV_POS,
    BUT_TRIM_LH_NEG,
    BUT_TRIM_LH_POS,
    BUT_TRIM_RH_NEG,
    BUT_TRIM_RH_POS,
    BUT_TRIM_L_NEG,
    BUT_TRIM_L_POS,
    BUT_TRIM_R_NEG,
    BUT_TRIM_R_POS,
    BUT_LEFT,
    BUT_RIGHT,
    BUT_DOWN,
    BUT_UP,
    BUT_ENTER,
    BUT_EXIT,
    BUT_LAST,
};

#define CHAN_ButtonMask(btn) (1u << ((btn)-1))

// Event kinds, also the registration mask.
enum ButtonFlags {
    BUTTON_PRESS = 0x01,
    BUTTON_RELEASE = 0x02,
    // The pressed buttons are still held: first after 500 ms, then every 100 ms.
    BUTTON_LONGPRESS = 0x04,
    // Kept for handlers that name it; no event of this kind is produced.
    BUTTON_REPEAT = 0x20,
    // Added to the release that ends a long press.
    BUTTON_HAD_LONGPRESS = 0x40,
    // Registration only: put the handler at the head of the chain.
    BUTTON_PRIORITY = 0x80,
};

// A handler, owned by whoever registers it. The callback returns non-zero when it consumed
// the event; a release goes only to the handler that consumed the matching press.
typedef struct buttonAction {
    u32 button;
    u8 flags;
    unsigned (*callback)(u32 buttons, unsigned flags, void *data);
    void *data;
    struct buttonAction *next;
} buttonAction_t;

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32, unsigned, void *), void *data);
void BUTTON_UnregisterCallback(buttonAction_t *action);
// Turns the button word into events; called on every main-loop pass.
void BUTTON_Handler();
// Ends the long presses of the current hold, so that a held button stops acting on a target
// that has been replaced.
void BUTTON_InterruptLongPress();
