// Backlight dimming: down to the dimmed level after a while without a button press, back to
// the normal level at the next press.
#include "autodimmer.h"

#include "config/tx.h"

namespace {
u32 last_time;
enum AutoDimmerState auto_dimmer_state;

bool dimmer_enabled() {
    return Transmitter.auto_dimmer.timer != 0 &&
           Transmitter.auto_dimmer.backlight_dim_value < Transmitter.backlight;
}
} // namespace

void AUTODIMMER_Init() {
    last_time = CLOCK_getms();
    auto_dimmer_state = AUTODIMMER_STOP;
}

void AUTODIMMER_Check() {
    last_time = CLOCK_getms();
    if (dimmer_enabled() && auto_dimmer_state == AUTODIMMER_START) {
        BACKLIGHT_Brightness(Transmitter.backlight);
        auto_dimmer_state = AUTODIMMER_STOP;
    }
}

void AUTODIMMER_Update() {
    if (!dimmer_enabled() || auto_dimmer_state == AUTODIMMER_START) return;
    u32 now = CLOCK_getms();
    if (now - last_time >= Transmitter.auto_dimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.auto_dimmer.backlight_dim_value);
        auto_dimmer_state = AUTODIMMER_START;
    }
}
