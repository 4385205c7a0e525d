// The start-up picture with the firmware version, shown until the transmitter's splash delay
// has passed or a navigation button is touched.
#include "pages/128x64x1/pages.h"

#include "config/tx.h"
#include "screen/lcd.h"

// The build sets the source revision; a build outside the source tree has none.
#ifndef CORVANE_REVISION
#define CORVANE_REVISION "dev"
#endif
const char CorvaneVersion[33] = "emu_varo10-" CORVANE_REVISION;

namespace {
struct splash_obj *const gui = &gui_objs.u.splash;
const char SPLASH_FILE[] = "media/splash.bmp";

// When the delay ends; 0 until the first update that starts it. Never reset, so the delay runs
// once per start of the firmware.
unsigned time;

unsigned splash_cb(u32 buttons, unsigned flags, void *data) {
    (void)buttons;
    (void)flags;
    (void)data;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}
} // namespace

void PAGE_SplashInit(int page) {
    (void)page;
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_cb);
    u8 line_height = Display.metrics.line_height;
    u16 w, h;
    if (LCD_ImageDimensions(SPLASH_FILE, &w, &h) && w <= 126 && h < 61 - line_height)
        GUI_CreateImageOffset(&gui->splash_image, (128 - w) / 2, (64 - h - line_height) / 2, w, h, 0, 0,
                              SPLASH_FILE, nullptr, nullptr);
    GUI_CreateLabelBox(&gui->version, 0, 63 - line_height, 128, line_height, &Display.font[STYLE_MICRO],
                       nullptr, nullptr, CorvaneVersion);
}

void PAGE_SplashEvent() {
    if (GUI_IsModal()) return;
    u32 now = CLOCK_getms();
    if (time == 0) time = now + Transmitter.splash_delay * 100;
    if (now > time) PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit() {}
