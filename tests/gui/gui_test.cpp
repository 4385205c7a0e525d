/*
 * Gives the GUI tests a known starting state and lets them press keys in simulated time. SetUp
 * writes a generated font into the scratch folder, looks it up by name, puts it in every label
 * style and then registers the toolkit's button handler, which TearDown takes off again. Hold and
 * Release feed a key event and run one button pass at once, and Tap joins them with RunLoop into a
 * whole press.
 */
#include "gui_test.h"
#include "golden_screen.h"

#include "buttons.h"
#include "config/display.h"
#include "screen/lcd.h"
#include "target/emu_varo10/gui.h"

#include <cstring>
#include <fstream>
#include <sstream>

const char *const BLOCK_FONT = "blocks";

namespace {
// The block font: one range, space to '~'.
std::string block_font() {
    constexpr int first = ' ', last = '~', count = last - first + 1;
    // The header takes 1 + 4 * 2 = 9 bytes and the 96 offsets of 3 bytes take 288, so the first
    // glyph starts at byte 297.
    constexpr size_t table = 1 + 4 * 2 + 3 * (count + 1);
    std::string data, offsets;
    auto put24 = [&](size_t v) {
        offsets += (char)(v & 0xFF);
        offsets += (char)((v >> 8) & 0xFF);
        offsets += (char)((v >> 16) & 0xFF);
    };
    for (int c = first; c <= last; c++) {
        put24(table + data.size());
        if (c == ' ')
            data += std::string(2, '\0');
        else if (c >= 'a' && c <= 'z')
            data += "\x1C\x14\x1C";
        else
            data += "\x1F\x11\x1F";
    }
    // One offset more than there are characters: it gives '~' an end, as the next offset does for
    // the others.
    put24(table + data.size());
    std::string out(1, (char)5);
    for (unsigned v : {first, last, 0, 0}) {
        out += (char)(v & 0xFF);
        out += (char)(v >> 8);
    }
    return out + offsets + data;
}

} // namespace

::testing::AssertionResult GuiScreenMatches(const char *name) {
    return MatchesGoldenFile(std::string(CORVANE_SOURCE_DIR "/tests/gui/golden/") + name + ".txt",
                             SIM_LcdText());
}

bool PixelOn(int x, int y) {
    return lcd_pixel_on(x, y);
}

void GuiTest::SetUp() {
    ScreenTest::SetUp();
    WriteFile("media/blocks.fon", block_font());

    memset(&Display, 0, sizeof Display);
    u8 font = FONT_GetFromString(BLOCK_FONT);
    // A failure leaves SetUp here and the test body is not run, but TearDown still is.
    ASSERT_NE(font, 0);
    for (struct LabelDesc &desc : Display.font)
        desc = {font, LABEL_NO_BOX, 0xFFFF, 0, 0};
    Display.keyboard = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, font};
    Display.bargraph = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    Display.trim = Display.bargraph;
    Display.xygraph = {0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

    gui.buttons = 0;
    SIM_StartTicks();
    SIM_Advance(1000);
    BUTTON_Handler();
    GUI_HandleButtons(1);
}

void GuiTest::TearDown() {
    // Runs after the test body has returned: the widgets a test links in must be static.
    GUI_RemoveAllObjects();
    GUI_HandleButtons(0);
    ScreenTest::TearDown();
}

void RunLoop(u32 ms) {
    while (ms--) {
        SIM_Advance(1);
        BUTTON_Handler();
    }
}

void Hold(int key) {
    EMU_KeyEvent(true, 0, key, false);
    BUTTON_Handler();
}

void Release(int key) {
    EMU_KeyEvent(false, 0, key, false);
    BUTTON_Handler();
}

void Tap(int key, u32 ms) {
    Hold(key);
    RunLoop(ms);
    Release(key);
    // Ten more passes follow the release, so a Tap of 50 ms moves the clock by 60.
    RunLoop(10);
}
