// State of the emulated transmitter: the display image and the positions of its controls.
#pragma once

#ifdef CORVANE_FIRMWARE
#error "a host header: firmware code sees the host through target.h only"
#endif

#include "common.h"

#include <cstdio>

// The window's panel fields; only the window host looks inside them.
class Fl_Output;

#define LCD_WIDTH 128
#define LCD_HEIGHT 64
#define LCD_SCALE 2
// The largest enlargement the window offers.
constexpr int LCD_MAX_SCALE = 8;

// A pixel that is on is black; one that is off, and the cleared display, is grey.
constexpr u8 LCD_OFF_LEVEL = 0xAA;

struct Gui {
    u16 xstart, xend, ystart, yend;
    u16 x, y;
    s8 dir;
    u32 buttons;
    int throttle, rudder, elevator, aileron;
    int aux4, aux5;
    int rud_dr, ail_dr, ele_dr, gear;
    int mix, fmod;
    u8 powerdown;
    Fl_Output *raw[20];   // input panel, inputs 1..20
    Fl_Output *final[12]; // channel panel, channels 1..12
    // The pixels, a byte for eight rows of a column as the display's controller keeps them:
    // bit r of blank[p][x] is row 8p + r of column x, set when that pixel is off (so a zeroed
    // store shows every pixel on). A glyph's column byte lands in one or two of them.
    u8 blank[LCD_HEIGHT / 8][LCD_WIDTH];
    // The display as an RGB picture, made from `blank` when it is enlarged (pixel_mult_scaled).
    u8 image[LCD_WIDTH * LCD_HEIGHT * 3];
    u8 scaled_img[LCD_WIDTH * LCD_SCALE * LCD_HEIGHT * LCD_SCALE * 3];
    u8 init;
};
extern struct Gui gui;

// The control behind each input 1..20 (index 0 is no input): an axis by its position, a
// switch by its press counter and the position of it that the input stands for (several
// switch inputs read one counter). Read on every channel evaluation, so a table.
enum class InputKind : u8 { None, Axis, TwoPos, ThreePos };
struct InputControl {
    InputKind kind;
    int Gui::*field;
    int position;
};
inline constexpr InputControl input_controls[21] = {
    {InputKind::None, nullptr, 0},        {InputKind::Axis, &Gui::aileron, 0},
    {InputKind::Axis, &Gui::elevator, 0}, {InputKind::Axis, &Gui::throttle, 0},
    {InputKind::Axis, &Gui::rudder, 0},   {InputKind::Axis, &Gui::aux4, 0},
    {InputKind::Axis, &Gui::aux5, 0},     {InputKind::TwoPos, &Gui::rud_dr, 0},
    {InputKind::TwoPos, &Gui::rud_dr, 1}, {InputKind::TwoPos, &Gui::ele_dr, 0},
    {InputKind::TwoPos, &Gui::ele_dr, 1}, {InputKind::TwoPos, &Gui::ail_dr, 0},
    {InputKind::TwoPos, &Gui::ail_dr, 1}, {InputKind::TwoPos, &Gui::gear, 0},
    {InputKind::TwoPos, &Gui::gear, 1},   {InputKind::ThreePos, &Gui::mix, 0},
    {InputKind::ThreePos, &Gui::mix, 1},  {InputKind::ThreePos, &Gui::mix, 2},
    {InputKind::ThreePos, &Gui::fmod, 0}, {InputKind::ThreePos, &Gui::fmod, 1},
    {InputKind::ThreePos, &Gui::fmod, 2},
};

// Labels of the four stick axes in the input panel.
extern const char *const tx_stick_names[4];
// Key hints of the 20 inputs, in input order.
extern const char *const input_key_hints[20];

void set_stick_positions();
// Pixel (x, y) of the display is on.
static inline bool lcd_pixel_on(int x, int y) {
    return !((gui.blank[y / 8][x] >> (y % 8)) & 1);
}
// Enlarge the display image into gui.scaled_img by pixel replication.
void pixel_mult();
// The same `scale` times (1..LCD_MAX_SCALE) into `out`, which holds the whole enlarged image;
// both first make gui.image anew from the pixels.
void pixel_mult_scaled(u8 *out, int scale);
// Writes the display image enlarged `scale` times as a PNG picture; false on failure.
bool LCD_WritePng(FILE *fh, int scale);
