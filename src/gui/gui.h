// The widget toolkit.
#pragma once

#include "common.h"

void GUI_HandleButtons(u8 enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
void GUI_HandleInput(int source, int value);
// The stepping rule of value selectors: dir +-1 a short step, +-2 a long one, 0 none.
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep, u8 *_changed);
