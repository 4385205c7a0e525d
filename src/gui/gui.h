// The widget toolkit.
#pragma once

#include "common.h"

void GUI_HandleButtons(u8 enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
void GUI_HandleInput(int source, int value);
