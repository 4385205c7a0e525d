// The main page of the shipped model: what its 100 ms update costs on a still page (nothing is
// redrawn), when one stick moved (its bar), and a full redraw as after a page change.
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "screen/lcd.h"
#include "target/emu_varo10/gui.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

namespace {
void show_main_page() {
    static bool ready;
    if (!ready) {
        if (chdir("filesystem/varo10") != 0)
            fprintf(stderr, "run from the source folder: the model is in filesystem/varo10/models\n");
        LCD_Init();
        CONFIG_ReadDisplay();
        CONFIG_ReadModel(1);
        Transmitter.splash_delay = 0;
        GUI_HandleButtons(1);
        PAGE_Init();
        ready = true;
    }
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    GUI_RefreshScreen();
}

void BM_StillPageUpdate(benchmark::State &state) {
    show_main_page();
    for (auto _ : state) {
        PAGE_Event();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_StillPageUpdate);

void BM_OneBarMoves(benchmark::State &state) {
    show_main_page();
    volatile s32 *raw = MIXER_GetInputs();
    s32 v = 0;
    for (auto _ : state) {
        v = v == 5000 ? -5000 : 5000;
        raw[NUM_INPUTS + 1] = v;
        PAGE_Event();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_OneBarMoves);

void BM_FullRedraw(benchmark::State &state) {
    show_main_page();
    for (auto _ : state) {
        GUI_RedrawAllObjects();
        GUI_RefreshScreen();
    }
}
BENCHMARK(BM_FullRedraw);
} // namespace
