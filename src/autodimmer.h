// Backlight dimming after inactivity.
#pragma once

#include "common.h"

enum AutoDimmerState {
    AUTODIMMER_STOP = 0,  // normal brightness
    AUTODIMMER_START = 1, // dimmed
};

void AUTODIMMER_Init();
void AUTODIMMER_Update();
// Any button press restores the backlight.
void AUTODIMMER_Check();
