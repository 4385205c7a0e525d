// Backlight dimming after inactivity.
#pragma once

#include "common.h"

void AUTODIMMER_Init();
void AUTODIMMER_Update();
// Any button press restores the backlight.
void AUTODIMMER_Check();
