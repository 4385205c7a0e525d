// The look of the interface ("media/config.ini").
#pragma once

#include "common.h"

void CONFIG_ReadDisplay();
// The default text font, set at start-up.
u8 DISPLAY_DefaultFont();
u16 DISPLAY_DefaultFontColor();
