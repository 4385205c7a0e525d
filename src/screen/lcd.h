// Drawing primitives, pictures, fonts and text on the 128x64 display.
//
// Everything here draws through the pixel sink of the host (LCD_DrawStart, LCD_DrawPixel,
// LCD_DrawPixelXY, LCD_DrawStop); nothing knows how the display is stored. Primitives do not
// clip: pixels off the display are dropped by the sink.
#pragma once

#include "common.h"

// ---- Graphics primitives (lcd_gfx.cpp) ----

// State of the midpoint circle walk shared by every round shape.
struct circle {
    s32 f;
    s32 ddF_x;
    s32 ddF_y;
    s32 x;
    s32 y;
};

// The USB picture: a 6-byte header (width, height, length of the run-length data, each a
// big-endian 16-bit number), then the run-length data read by LCD_DrawRLE.
constexpr int USB_LOGO_WIDTH = 119;
constexpr int USB_LOGO_HEIGHT = 53;
constexpr int USB_LOGO_RLE_LEN = 179;
extern const u8 usb_logo[6 + USB_LOGO_RLE_LEN];

// The BMP reader streams one row of the drawn window through a buffer of this size.
constexpr int BMP_ROW_BUFFER = 960;

void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color);
void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color);
void LCD_DrawDashedHLine(int16_t x, int16_t y, int16_t w, int16_t space, uint16_t color);
void LCD_DrawDashedVLine(int16_t x, int16_t y, int16_t h, int16_t space, uint16_t color);
void LCD_DrawLine(u16 x0, u16 y0, u16 x1, u16 y1, u16 color);
void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color);
void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);
void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r, u16 color);
void LCD_DrawCircle(u16 x0, u16 y0, u16 r, u16 color);
void LCD_FillCircle(u16 x0, u16 y0, u16 r, u16 color);
void LCD_DrawTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color);
void LCD_FillTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color);
// Into the window the caller has opened: each byte is a run of (byte & 0x7F) pixels, ink
// when bit 7 is set, background otherwise.
void LCD_DrawRLE(const u8 *data, int len, u32 color);
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);

// 16-bit BMP pictures, read from the file on every call.
u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h);
u8 LCD_ImageIsTransparent(const char *file);
// The w x h part of the picture whose top-left corner is column x_off, row y_off (counted from
// the top), drawn at (x, y). A negative w or h means the picture's width or height.
void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w, s16 h, u16 x_off, u16 y_off);
void LCD_DrawImageFromFile(u16 x, u16 y, const char *file);

// ---- Fonts and text (lcd_string.cpp) ----

constexpr int NUM_FONTS = 10;
constexpr int FONT_NAME_LEN = 8;
// Names of the fonts in order of first use; font number n is slot n - 1.
extern char FontNames[NUM_FONTS][FONT_NAME_LEN + 1];

// The number of the font called `value` (case ignored), registering the name on first use;
// 0 when all slots hold other names or the name is not a plain file name.
u8 FONT_GetFromString(const char *value);

u8 LCD_SetFont(unsigned int idx);
u8 LCD_GetFont();
void LCD_SetFontColor(u16 color);
void LCD_SetXY(unsigned int x, unsigned int y);
void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str);
void LCD_PrintString(const char *str);
void LCD_PrintChar(u32 c);
void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c);
void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height);
void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height);
