// Drawing primitives, pictures, fonts and text on the 128x64 display.
#pragma once

#include "common.h"

void LCD_DrawUSBLogo(int lcd_width, int lcd_height);
void LCD_SetFont(unsigned idx);
void LCD_SetFontColor(u16 color);
