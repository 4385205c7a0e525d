// The pixel store of the 128x64 display.
#include "target/emu_varo10/gui.h"
#include "target/common/emu/emu.h"

#include <png.h>

#include <cstring>
#include <vector>

struct Gui gui;

namespace {
bool changed;

void store(unsigned x, unsigned y, unsigned color) {
    u8 *p = &gui.image[(y * LCD_WIDTH + x) * 3];
    u8 level = color ? 0 : LCD_OFF_LEVEL;
    p[0] = p[1] = p[2] = level;
}
} // namespace

void LCD_Clear(unsigned color) {
    (void)color;
    memset(gui.image, LCD_OFF_LEVEL, sizeof(gui.image));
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

void LCD_DrawPixel(unsigned color) {
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT) store(gui.x, gui.y, color);
    // Compare before stepping: at column 0xFFFF (a negative coordinate) the 16-bit position
    // would wrap to 0 and carry on across the display instead of starting the next row.
    if (gui.x >= gui.xend) {
        gui.x = gui.xstart;
        gui.y += gui.dir;
    } else {
        gui.x++;
    }
}

void LCD_DrawPixels(unsigned color, u32 count) {
    u8 level = color ? 0 : LCD_OFF_LEVEL;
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
            memset(&gui.image[(gui.y * LCD_WIDTH + gui.x) * 3], level, 3 * (n < on_screen ? n : on_screen));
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

void LCD_DrawColumns(unsigned x, unsigned y, const u8 *cols, unsigned width, unsigned height, unsigned color) {
    if (width == 0 || height == 0) return;
    const unsigned bytes = (height - 1) / 8 + 1;
    const u8 level = color ? 0 : LCD_OFF_LEVEL;
    // Every set pixel straight into the store; the last once more through LCD_DrawPixelXY,
    // which leaves the write position where single pixels would have left it.
    bool any = false;
    unsigned last_x = 0, last_y = 0;
    for (unsigned col = 0; col < width; col++, cols += bytes) {
        // Positions are 16-bit in the sink, as in LCD_DrawPixelXY.
        const u16 px = (u16)(x + col);
        for (unsigned b = 0, row0 = 0; b < bytes; b++, row0 += 8) {
            unsigned bits = cols[b];
            if (height - row0 < 8) bits &= (1u << (height - row0)) - 1;
            if (!bits) continue;
            any = true;
            last_x = x + col;
            last_y = y + row0 + (31 - (unsigned)__builtin_clz(bits));
            if (px >= LCD_WIDTH) continue;
            const u16 top = (u16)(y + row0);
            if (top <= LCD_HEIGHT - 8) {
                // All eight rows on the display: no row to check.
                u8 *column = &gui.image[(top * LCD_WIDTH + px) * 3];
                for (; bits; bits &= bits - 1) {
                    u8 *p = column + (unsigned)__builtin_ctz(bits) * LCD_WIDTH * 3;
                    p[0] = p[1] = p[2] = level;
                }
                continue;
            }
            for (; bits; bits &= bits - 1) {
                const u16 py = (u16)(top + (unsigned)__builtin_ctz(bits));
                if (py < LCD_HEIGHT) {
                    u8 *p = &gui.image[(py * LCD_WIDTH + px) * 3];
                    p[0] = p[1] = p[2] = level;
                }
            }
        }
    }
    if (any) LCD_DrawPixelXY(last_x, last_y, color);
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
