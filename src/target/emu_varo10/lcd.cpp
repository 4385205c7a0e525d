// The pixel store of the 128x64 display.
#include "target/emu_varo10/gui.h"
#include "target/common/emu/emu.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct Gui gui;

namespace {
bool changed;

// Pixels of rows 8p..8p+7 whose `bits` are set (bit r for row 8p + r) in column x.
void store_bits(unsigned page, unsigned x, u8 bits, unsigned color) {
    u8 &b = gui.blank[page][x];
    b = color ? (u8)(b & ~bits) : (u8)(b | bits);
}

void store(unsigned x, unsigned y, unsigned color) {
    store_bits(y / 8, x, (u8)(1u << (y % 8)), color);
}
} // namespace

void LCD_Clear(unsigned color) {
    (void)color;
    memset(gui.blank, 0xFF, sizeof(gui.blank));
}

void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir) {
    gui.xstart = x0;
    gui.ystart = y0;
    gui.xend = x1;
    gui.yend = y1;
    gui.x = x0;
    if (dir == DRAW_NWSE) {
        gui.y = y0;
        gui.dir = 1;
    } else {
        gui.y = y1;
        gui.dir = -1;
    }
    EMU_CheckEvents();
}

namespace {
// The write position moves on from the pixel just written.
void advance() {
    // Compare before stepping: at column 0xFFFF (a negative coordinate) the 16-bit position
    // would wrap to 0 and carry on across the display instead of starting the next row.
    if (gui.x >= gui.xend) {
        gui.x = gui.xstart;
        gui.y += gui.dir;
    } else {
        gui.x++;
    }
}
} // namespace

void LCD_DrawPixel(unsigned color) {
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT) store(gui.x, gui.y, color);
    advance();
}

void LCD_DrawPixels(unsigned color, u32 count) {
    // The whole rows of a window that starts on the display, eight rows of a column at a time
    // (filled boxes); the rest, and rows past the bottom, one row at a time below.
    if (gui.dir == 1 && gui.x == gui.xstart && gui.xstart <= gui.xend && gui.xstart < LCD_WIDTH &&
        gui.y < LCD_HEIGHT) {
        const u32 width = (u32)gui.xend - gui.xstart + 1;
        const u32 rows = std::min<u32>(count / width, LCD_HEIGHT - gui.y);
        const unsigned right = std::min<unsigned>(gui.xend, LCD_WIDTH - 1);
        for (unsigned y = gui.y, end = gui.y + rows; y < end;) {
            const unsigned page = y / 8, next = std::min(end, (page + 1) * 8);
            const u8 bits = (u8)(((1u << (next - y)) - 1) << (y % 8));
            for (unsigned x = gui.xstart; x <= right; x++)
                store_bits(page, x, bits, color);
            y = next;
        }
        gui.y = (u16)(gui.y + rows);
        count -= rows * width;
    }
    while (count) {
        // Past the window's right edge (a window of negative width) every pixel wraps: one by one.
        if (gui.x > gui.xend) {
            LCD_DrawPixel(color);
            count--;
            continue;
        }
        u32 to_edge = (u32)gui.xend - gui.x + 1;
        u32 n = count < to_edge ? count : to_edge;
        if (gui.y < LCD_HEIGHT && gui.x < LCD_WIDTH) {
            u32 on_screen = LCD_WIDTH - gui.x;
            const u8 bit = (u8)(1u << (gui.y % 8));
            for (u32 i = 0, m = n < on_screen ? n : on_screen; i < m; i++)
                store_bits(gui.y / 8, gui.x + i, bit, color);
        }
        if (n == to_edge) {
            gui.x = gui.xstart;
            gui.y += gui.dir;
        } else {
            gui.x += n;
        }
        count -= n;
    }
}

void LCD_DrawPixelBits(unsigned x, unsigned y, u8 bits, unsigned rows, unsigned color) {
    LCD_DrawColumns(x, y, &bits, 1, rows < 8 ? rows : 8, color);
}

void LCD_DrawColumns(unsigned x, unsigned y, const u8 *cols, unsigned width, unsigned height,
                     unsigned color) {
    if (width == 0 || height == 0) return;
    const unsigned bytes = (height - 1) / 8 + 1;
    // The rows of the last byte of a column that belong to the glyph.
    const u8 last_rows = height % 8 ? (u8)((1u << (height % 8)) - 1) : 0xFF;
    auto column_byte = [&](unsigned col, unsigned b) {
        u8 bits = cols[col * bytes + b];
        return b == bytes - 1 ? (u8)(bits & last_rows) : bits;
    };
    if (x < LCD_WIDTH && width <= LCD_WIDTH - x && y < LCD_HEIGHT && height <= LCD_HEIGHT - y) {
        // All on the display: each byte lands in one byte of the store, or across two.
        const unsigned shift = y % 8;
        if (bytes <= 3) {
            // A column of up to 24 rows as one number, shifted to its place in the store.
            const u32 rows = (1u << height) - 1;
            const u8 *c = cols;
            for (unsigned col = 0; col < width; col++, c += bytes) {
                u32 v = c[0];
                if (bytes > 1) v |= (u32)c[1] << 8;
                if (bytes > 2) v |= (u32)c[2] << 16;
                // Only rows that hold glyph pixels, so never below the display.
                v = (v & rows) << shift;
                for (unsigned page = y / 8; v; page++, v >>= 8)
                    if (v & 0xFF) store_bits(page, x + col, (u8)v, color);
            }
        } else {
            for (unsigned col = 0; col < width; col++)
                for (unsigned b = 0; b < bytes; b++) {
                    const unsigned bits = column_byte(col, b);
                    if (!bits) continue;
                    store_bits(y / 8 + b, x + col, (u8)(bits << shift), color);
                    if (const u8 below = (u8)(bits >> (8 - shift)); shift && below)
                        store_bits(y / 8 + b + 1, x + col, below, color);
                }
        }
    } else {
        for (unsigned col = 0; col < width; col++) {
            // Positions are 16-bit in the sink, as in LCD_DrawPixelXY.
            const u16 px = (u16)(x + col);
            if (px >= LCD_WIDTH) continue;
            for (unsigned b = 0; b < bytes; b++)
                for (unsigned bits = column_byte(col, b); bits; bits &= bits - 1) {
                    const u16 py = (u16)(y + 8 * b + (unsigned)__builtin_ctz(bits));
                    if (py < LCD_HEIGHT) store(px, py, color);
                }
        }
    }
    // The write position where LCD_DrawPixelXY would have left it after the last set pixel.
    for (unsigned col = width; col-- > 0;)
        for (unsigned b = bytes; b-- > 0;)
            if (const unsigned bits = column_byte(col, b)) {
                gui.xstart = gui.x = (u16)(x + col);
                gui.y = (u16)(y + 8 * b + (31 - (unsigned)__builtin_clz(bits)));
                advance();
                return;
            }
}

void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color) {
    gui.xstart = x;
    gui.x = x;
    gui.y = y;
    LCD_DrawPixel(color);
}

void LCD_DrawStop() {
    changed = true;
}

void LCD_ForceUpdate() {
    if (changed) {
        changed = false;
        EMU_ShowDisplay();
    }
}

// The display has no contrast to set; it says what it would have done.
void LCD_Contrast(unsigned contrast) {
    tfp_printf("Contrast: %d\n", contrast);
}

void pixel_mult() {
    pixel_mult_scaled(gui.scaled_img, LCD_SCALE);
}

void pixel_mult_scaled(u8 *out, int scale) {
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++)
            memset(&gui.image[(y * LCD_WIDTH + x) * 3], lcd_pixel_on(x, y) ? 0 : LCD_OFF_LEVEL, 3);
    const int row_bytes = LCD_WIDTH * 3;
    for (int y = 0; y < LCD_HEIGHT; y++) {
        const u8 *row = &gui.image[y * row_bytes];
        for (int r = 0; r < scale; r++) {
            for (int x = 0; x < LCD_WIDTH; x++) {
                for (int c = 0; c < scale; c++) {
                    memcpy(out, &row[x * 3], 3);
                    out += 3;
                }
            }
        }
    }
}

bool LCD_WritePng(FILE *fh, int scale) {
    if (scale < 1 || scale > LCD_MAX_SCALE) return false;
    const int w = LCD_WIDTH * scale, h = LCD_HEIGHT * scale;
    std::vector<u8> rgb((size_t)w * h * 3);
    pixel_mult_scaled(rgb.data(), scale);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, fh);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, &rgb[(size_t)y * w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fflush(fh) == 0;
}
