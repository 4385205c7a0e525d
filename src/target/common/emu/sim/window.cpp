// The headless host's "window": the pixel store dumped as text or as a picture.
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"

#include <png.h>

#include <cstring>
#include <memory>

void LCD_Init() {
    memset(&gui, 0, sizeof(gui));
    gui.init = 1;
}

// Scripted key presses are this host's window events.
void EMU_CheckEvents() {
    SIM_RunDueEvents();
}

void EMU_ShowDisplay() {}

std::string SIM_LcdText() {
    std::string out;
    out.reserve((LCD_WIDTH + 1) * LCD_HEIGHT);
    for (int y = 0; y < LCD_HEIGHT; y++) {
        for (int x = 0; x < LCD_WIDTH; x++)
            out += lcd_pixel_on(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

namespace {
struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};

bool write_png(FILE *fh) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    constexpr int w = LCD_WIDTH * LCD_SCALE, h = LCD_HEIGHT * LCD_SCALE;
    pixel_mult();
    png_init_io(png, fh);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, &gui.scaled_img[y * w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool SIM_WriteLcd(const char *path) {
    std::unique_ptr<FILE, FileCloser> fh(fopen(path, "wb"));
    if (!fh) return false;
    size_t len = strlen(path);
    if (len > 4 && strcmp(path + len - 4, ".png") == 0) return write_png(fh.get()) && fflush(fh.get()) == 0;
    std::string text = SIM_LcdText();
    return fwrite(text.data(), 1, text.size(), fh.get()) == text.size() && fflush(fh.get()) == 0;
}
