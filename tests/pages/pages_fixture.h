// The page framework in the test process: a scratch copy of the shipped file system for the
// display settings, fonts and pictures; a cleared model; the toolkit's and the framework's
// button handlers registered as at start-up; buttons pressed through the button layer on
// virtual time.
#pragma once

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "screen/lcd.h"
#include "sim_runner.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

constexpr u32 BTN_LEFT = CHAN_ButtonMask(BUT_LEFT);
constexpr u32 BTN_RIGHT = CHAN_ButtonMask(BUT_RIGHT);
constexpr u32 BTN_UP = CHAN_ButtonMask(BUT_UP);
constexpr u32 BTN_DOWN = CHAN_ButtonMask(BUT_DOWN);
constexpr u32 BTN_ENTER = CHAN_ButtonMask(BUT_ENTER);
constexpr u32 BTN_EXIT = CHAN_ButtonMask(BUT_EXIT);

class PagesTest : public ::testing::Test {
  public:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir((dir + "/filesystem/varo10").c_str()), 0);
        LCD_Init();
        LCD_Clear(0);
        CONFIG_ReadDisplay();
        LCD_SetFont(Display.font[STYLE_DEFAULT].font);
        memset(&Model, 0, sizeof Model);
        Model.mixer_mode = MIXER_ADVANCED;
        strcpy(Model.name, "Test");
        for (auto &limit : Model.limits)
            MIXER_SetDefaultLimit(&limit);
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_2;
        Transmitter.batt_alarm = 8000;
        memset(&gui, 0, sizeof gui);
        set_stick_positions();
        MIXER_Init();
        GUI_HandleButtons(1);
        SIM_Advance(1000);
    }
    void TearDown() override {
        if (chdir("/") == 0) (void)!system(("rm -rf '" + dir + "'").c_str());
    }
    // Start the framework; with no splash delay it goes straight to the main page.
    void start() {
        PAGE_Init();
        GUI_RefreshScreen();
    }
    // Hold buttons through the button layer for `ms` of virtual time, then let go.
    void hold(u32 buttons, u32 ms) {
        gui.buttons = buttons;
        for (u32 t = 0; t < ms; t += 10) {
            BUTTON_Handler();
            SIM_Advance(10);
        }
        gui.buttons = 0;
        BUTTON_Handler();
        SIM_Advance(10);
    }
    void tap(u32 buttons) { hold(buttons, 100); }
    // A long press: held past the first repeat only.
    void long_press(u32 buttons) { hold(buttons, 550); }
    // The 100 ms pass of the main loop for the page and the screen.
    void pass() {
        PAGE_Event();
        GUI_RefreshScreen();
    }
    // The text a label shows.
    static std::string text(guiLabel_t *label) {
        const char *s = label->strCallback ? label->strCallback((guiObject_t *)label, label->cb_data)
                                           : (const char *)label->cb_data;
        return s ? s : "";
    }
    // The title of the page shown.
    static std::string title() {
        return (headerLabel.header.flags & GUIFLAG_IN_LIST) ? text(&headerLabel) : "";
    }

    std::string dir;
};
