// Redrawing a busy list page: a title, six rows of a label and a value selector, a scroll bar,
// in the shipped fonts and look. A full redraw follows every change of page or list window; a
// refresh after one value changed redraws that selector only.
#include "config/display.h"
#include "gui/gui.h"
#include "screen/lcd.h"
#include "target/emu_varo10/gui.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {
// Measures three kinds of screen update on one static page that every benchmark shares. Each
// benchmark first calls build_page and refreshes once, so the initial drawing stays outside the
// timed loop. The scrollable gets its rows from row_cb, which hands the absolute row number to the
// text callbacks through their data pointers.
struct Page {
    guiLabel_t title;
    guiScrollable_t list;
    guiLabel_t names[MAX_VISIBLE_ROWS];
    guiTextSelect_t values[MAX_VISIBLE_ROWS];
    int value[40];
} page;

// The text lives in one static buffer, so it holds only until the next call; row 0 gives "Channel
// 1".
const char *name_cb(guiObject_t *, const void *data) {
    static char buf[24];
    snprintf(buf, sizeof buf, "Channel %d", (int)(intptr_t)data + 1);
    return buf;
}

const char *value_cb(guiObject_t *, int dir, void *data) {
    // Indexed by absolute row, 0 to 39, so a value stays with its row when scrolling reuses the
    // selector.
    int &v = page.value[(intptr_t)data];
    v = GUI_TextSelectHelper(v, -100, 100, (s8)dir, 1, 10, nullptr);
    static char buf[16];
    snprintf(buf, sizeof buf, "%d%%", v);
    return buf;
}

int row_cb(int absrow, int relrow, int y, void *) {
    GUI_CreateLabelBox(&page.names[relrow], 0, (u16)y, 60, Display.metrics.line_height,
                       &Display.font[STYLE_DEFAULT], name_cb, nullptr, (const void *)(intptr_t)absrow);
    // Columns 62 to 121 leave the last six of the list's 128 free.
    GUI_CreateTextSelectPlate(&page.values[relrow], 62, (u16)y, 60, Display.metrics.line_height,
                              &Display.font[STYLE_TEXTSEL], nullptr, value_cb, (void *)(intptr_t)absrow);
    return 0;
}

void build_page() {
    static bool ready;
    if (!ready) {
        // The path is relative, so a second chdir from inside the folder would fail; ready limits
        // it to one run.
        if (chdir("filesystem/varo10") != 0)
            fprintf(stderr, "run from the source folder: the fonts are in filesystem/varo10/media\n");
        CONFIG_ReadDisplay();
        LCD_Init();
        ready = true;
    }
    // The page's objects are reused by each benchmark, so the old ones are removed before being
    // created again.
    GUI_RemoveAllObjects();
    u8 top = Display.metrics.header_height;
    GUI_CreateLabelBox(&page.title, 0, 0, 128, top, &Display.font[STYLE_TITLE], nullptr, nullptr,
                       "Travel adjust");
    u8 line = Display.metrics.line_space ? Display.metrics.line_space : 10;
    GUI_CreateScrollable(&page.list, 0, top, 128, (u16)(64 - top), line, 40, row_cb, nullptr, nullptr,
                         nullptr);
}

void BM_FullRedraw(benchmark::State &state) {
    build_page();
    GUI_RefreshScreen();
    int on = 0;
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++)
            on += lcd_pixel_on(x, y);
    // Fewer than 200 lit pixels ends the benchmark with an error instead of timing a nearly blank
    // page.
    if (on < 200) state.SkipWithError("the page drew almost nothing: fonts missing?");
    for (auto _ : state) {
        GUI_RedrawAllObjects();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_FullRedraw);

void BM_RefreshOneValue(benchmark::State &state) {
    build_page();
    GUI_RefreshScreen();
    for (auto _ : state) {
        GUI_Redraw(&page.values[2]);
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_RefreshOneValue);

void BM_ScrollOneRow(benchmark::State &state) {
    build_page();
    GUI_RefreshScreen();
    int row = 0;
    for (auto _ : state) {
        // Runs 1 to 29, then back to 0, so one step in 30 is a long jump.
        row = (row + 1) % 30;
        GUI_ShowScrollableRowOffset(&page.list, row * 256);
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_ScrollOneRow);
} // namespace
