// The headless host's "window": the pixel store dumped as text or as a picture.
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"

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
} // namespace

bool SIM_WriteLcd(const char *path) {
    std::unique_ptr<FILE, FileCloser> fh(fopen(path, "wb"));
    if (!fh) return false;
    size_t len = strlen(path);
    if (len > 4 && strcmp(path + len - 4, ".png") == 0) return LCD_WritePng(fh.get(), LCD_SCALE);
    std::string text = SIM_LcdText();
    return fwrite(text.data(), 1, text.size(), fh.get()) == text.size() && fflush(fh.get()) == 0;
}
