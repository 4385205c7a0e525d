// The transmitter configuration page driven through the button layer on virtual time: each
// setting stepped within its range and shown, the dimmer target frozen while the dimmer is
// off, the changes saved in tx.ini, and the page's screen.
#include "golden.h"
#include "scratch.h"
#include "gui/pagemem.h"
#include "pages/128x64x1/tx_configure.h"
#include "pages/pages.h"
#include "pages_fixture.h"
#include "target.h"

#include "target/common/emu/emu.h"

#include <cstdio>
#include <functional>
#include <vector>
#include <string>

namespace {
// Rows are addressed by their ROW_ numbers: focus() brings the cursor to a row with real button
// taps, and value() reads the text the row's own callback gives. Settings live in the global
// Transmitter, so a test writes its starting values there before the page is built.
class TxPage : public PagesTest {
  protected:
    void open() {
        start();
        PAGE_PushByID(PAGEID_TXCFG, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    }
    static guiObject_t *control(int row) {
        // The result can be null for a row, so callers check it, and they look the object up again
        // after the list has moved instead of keeping the pointer.
        return GUI_GetScrollableObj(&gui_objs.u.txcfg.scrollable, row, 0);
    }
    void focus(int row) {
        // The limit turns a row that cannot be reached into a failure instead of an endless loop.
        // A row that already has the focus gets no tap.
        for (int i = 0; i < 25; i++) {
            guiObject_t *obj = control(row);
            if (obj && GUI_GetSelected() == obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "row " << row << " never got the focus";
    }
    static std::string value(int row) {
        guiObject_t *obj = control(row);
        // An empty text matches none of the expected values, so a row without an object shows up
        // as a failed comparison and not as a crash.
        if (!obj) return "";
        if (obj->Type == TextSelect) {
            guiTextSelect_t *ts = (guiTextSelect_t *)obj;
            // Direction 0 asks the callback for the present text without taking a step, so reading
            // a value does not change the setting.
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        // Whatever is not a text select is treated as a button, so value() may be used only on
        // rows holding one of these two.
        guiButton_t *but = (guiButton_t *)obj;
        return but->strCallback(obj, but->cb_data);
    }
};

// One press on one row: the setting before it, the button and how long it is held, then the stored
// number and the text expected after it.
struct StepCase {
    int row;
    // Settings carry over from case to case, so set() has to establish everything its case depends
    // on. The dimmer target case, for one, also turns the dimmer on.
    std::function<void()> set; // the value before
    u32 button;
    bool long_press;
    std::function<long()> field; // the value after
    // The number is in the unit of the field, which differs between rows shown alike: "00:05"
    // stands for 5 in batt_warning_interval but for 5000 in auto_dimmer.timer.
    long expected;
    // The text is compared exactly, including leading blanks as in " 5.50V".
    const char *shown;
};

TEST_F(TxPage, ButtonsStepEachSettingWithinItsRangeAndShowIt) {
    // The variable has the same name as its type and hides it, so the declaration needs the word
    // struct.
    struct Transmitter &t = Transmitter;
    // Most rows are tried in the middle and at a limit. The battery alarm goes from 5510 to 5500
    // and then stays there, and a long press from 11800 is cut off at 12000. The last two cases
    // share one field of bits: stepping the temperature adds TELEMUNIT_FAREN and keeps
    // TELEMUNIT_FEET, and stepping the length clears TELEMUNIT_FEET and keeps TELEMUNIT_FAREN.
    const StepCase cases[] = {
        {ROW_STICKMODE, [&] { t.mode = MODE_2; }, BTN_RIGHT, false, [&] { return (long)t.mode; }, 3,
         "Mode 3"},
        {ROW_STICKMODE, [&] { t.mode = MODE_4; }, BTN_RIGHT, false, [&] { return (long)t.mode; }, 4,
         "Mode 4"},
        {ROW_STICKMODE, [&] { t.mode = MODE_1; }, BTN_LEFT, false, [&] { return (long)t.mode; }, 1, "Mode 1"},
        {ROW_VOLUME, [&] { t.volume = 1; }, BTN_LEFT, false, [&] { return (long)t.volume; }, 0, "Off"},
        {ROW_VOLUME, [&] { t.volume = 10; }, BTN_RIGHT, false, [&] { return (long)t.volume; }, 10, "10"},
        {ROW_VIBRATION, [&] { t.vibration_state = 0; }, BTN_RIGHT, false,
         [&] { return (long)t.vibration_state; }, 1, "On"},
        {ROW_POWER_ALARM, [&] { t.power_alarm = 0; }, BTN_RIGHT, false, [&] { return (long)t.power_alarm; },
         1, " 1mn"},
        {ROW_POWER_ALARM, [&] { t.power_alarm = 1; }, BTN_LEFT, false, [&] { return (long)t.power_alarm; }, 0,
         "Off"},
        {ROW_POWER_ALARM, [&] { t.power_alarm = 10; }, BTN_RIGHT, true, [&] { return (long)t.power_alarm; },
         15, "15mn"},
        {ROW_BATT_ALARM, [&] { t.batt_alarm = 5510; }, BTN_LEFT, false, [&] { return (long)t.batt_alarm; },
         5500, " 5.50V"},
        {ROW_BATT_ALARM, [&] { t.batt_alarm = 5500; }, BTN_LEFT, false, [&] { return (long)t.batt_alarm; },
         5500, " 5.50V"},
        {ROW_BATT_ALARM, [&] { t.batt_alarm = 11800; }, BTN_RIGHT, true, [&] { return (long)t.batt_alarm; },
         12000, "12.00V"},
        {ROW_BATT_INTERVAL, [&] { t.batt_warning_interval = 0; }, BTN_RIGHT, false,
         [&] { return (long)t.batt_warning_interval; }, 5, "00:05"},
        {ROW_BATT_INTERVAL, [&] { t.batt_warning_interval = 30; }, BTN_RIGHT, true,
         [&] { return (long)t.batt_warning_interval; }, 60, "01:00"},
        {ROW_SHUTDOWN_ALERT, [&] { t.music_shutdown = 1; }, BTN_LEFT, false,
         [&] { return (long)t.music_shutdown; }, 0, "Off"},
        {ROW_BACKLIGHT, [&] { t.backlight = 5; }, BTN_RIGHT, false, [&] { return (long)t.backlight; }, 6,
         "6"},
        {ROW_CONTRAST, [&] { t.contrast = 1; }, BTN_LEFT, false, [&] { return (long)t.contrast; }, 0, "Off"},
        {ROW_DIMMER_TIME, [&] { t.auto_dimmer.timer = 0; }, BTN_RIGHT, false,
         [&] { return (long)t.auto_dimmer.timer; }, 5000, "00:05"},
        {ROW_DIMMER_TIME, [&] { t.auto_dimmer.timer = 115000; }, BTN_RIGHT, true,
         [&] { return (long)t.auto_dimmer.timer; }, 120000, "02:00"},
        {ROW_DIMMER_TARGET, [&] { t.auto_dimmer.timer = 5000, t.auto_dimmer.backlight_dim_value = 2; },
         BTN_LEFT, false, [&] { return (long)t.auto_dimmer.backlight_dim_value; }, 1, "1"},
        {ROW_PREALERT_TIME, [&] { t.countdown_timer_settings.prealert_time = 30000; }, BTN_RIGHT, true,
         [&] { return (long)t.countdown_timer_settings.prealert_time; }, 40000, "00:40"},
        {ROW_PREALERT_TIME, [&] { t.countdown_timer_settings.prealert_time = 5000; }, BTN_LEFT, false,
         [&] { return (long)t.countdown_timer_settings.prealert_time; }, 0, "Off"},
        {ROW_PREALERT_INTERVAL, [&] { t.countdown_timer_settings.prealert_interval = 0; }, BTN_RIGHT, false,
         [&] { return (long)t.countdown_timer_settings.prealert_interval; }, 1000, "1"},
        {ROW_TIMEUP_INTERVAL, [&] { t.countdown_timer_settings.timeup_interval = 60000; }, BTN_RIGHT, false,
         [&] { return (long)t.countdown_timer_settings.timeup_interval; }, 60000, "60"},
        {ROW_TIMEUP_INTERVAL, [&] { t.countdown_timer_settings.timeup_interval = 10000; }, BTN_LEFT, true,
         [&] { return (long)t.countdown_timer_settings.timeup_interval; }, 5000, "5"},
        {ROW_TEMPERATURE, [&] { t.telem = TELEMUNIT_FEET; }, BTN_RIGHT, false, [&] { return (long)t.telem; },
         TELEMUNIT_FEET | TELEMUNIT_FAREN, "Fahren"},
        {ROW_LENGTH, [&] { t.telem = TELEMUNIT_FEET | TELEMUNIT_FAREN; }, BTN_LEFT, false,
         [&] { return (long)t.telem; }, TELEMUNIT_FAREN, "Meter"},
    };
    for (const StepCase &c : cases) {
        // The checks are the same lines for each case, so the row number is attached to their
        // failure messages.
        SCOPED_TRACE(c.row);
        c.set();
        // The page is built again after set(), so that its controls, including which of them are
        // enabled, start from the new values and not from those of the previous case.
        PAGE_ChangeByID(PAGEID_TXCFG, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
        focus(c.row);
        if (c.long_press)
            long_press(c.button);
        else
            tap(c.button);
        pass();
        EXPECT_EQ(c.field(), c.expected);
        // The text is read after the stored number, so a row that steps but still shows its old
        // value fails here.
        EXPECT_EQ(value(c.row), c.shown);
    }
}

TEST_F(TxPage, VolumePlaysItsTuneAndBacklightAndContrastApplyAtOnce) {
    Transmitter.volume = 5;
    Transmitter.backlight = 5;
    Transmitter.contrast = 5;
    SOUND_Init();
    open();
    // Tones played while the page was opening are dropped, so they cannot pass for the volume
    // tune.
    SIM_ClearTones();
    focus(ROW_VOLUME);
    tap(BTN_RIGHT);
    // The tune plays on virtual time, which has to move on before its tones can be seen.
    SIM_Advance(500);
    EXPECT_EQ(Transmitter.volume, 6);
    EXPECT_FALSE(SIM_Tones().empty()) << "the volume tune";

    // The sim reports backlight and contrast on the console, so the output is captured while both
    // are stepped: 5 + 1 = 6 and 5 - 1 = 4.
    std::string out = console_of([&] {
        focus(ROW_BACKLIGHT);
        tap(BTN_RIGHT);
        focus(ROW_CONTRAST);
        tap(BTN_LEFT);
    });
    // The line end belongs to the search, otherwise a value such as 60 would match too.
    EXPECT_NE(out.find("Backlight: 6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Contrast: 4\n"), std::string::npos) << out;
}

TEST_F(TxPage, DimmerOffFreezesTheDimmerTarget) {
    Transmitter.auto_dimmer.timer = 0;
    Transmitter.auto_dimmer.backlight_dim_value = 5;
    open();
    // A frozen target can still take the focus, so the tap below does reach it and is ignored
    // there.
    focus(ROW_DIMMER_TARGET);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(control(ROW_DIMMER_TARGET)));
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 5);

    // Turned on again, the target steps.
    GUI_SetSelected(control(ROW_DIMMER_TIME));
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 5000u);
    // The page is not rebuilt after the timer goes from 0 to 5000 ms, so the target has to notice
    // the change by itself.
    EXPECT_TRUE(GUI_IsTextSelectEnabled(control(ROW_DIMMER_TARGET)));
    GUI_SetSelected(control(ROW_DIMMER_TARGET));
    tap(BTN_RIGHT);
    pass();
    // The target counts on from 5, so the tap made while it was frozen left nothing behind.
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 6);

    // And off again, it freezes at once.
    GUI_SetSelected(control(ROW_DIMMER_TIME));
    tap(BTN_LEFT);
    pass();
    EXPECT_EQ(Transmitter.auto_dimmer.timer, 0u);
    GUI_SetSelected(control(ROW_DIMMER_TARGET));
    tap(BTN_LEFT);
    pass();
    // Left would have given 5. The value stays at 6 because the timer is back at 0.
    EXPECT_EQ(Transmitter.auto_dimmer.backlight_dim_value, 6);
}

TEST_F(TxPage, ChangesAreSavedInTxIni) {
    CONFIG_LoadTx();
    Transmitter.splash_delay = 0;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 8000;
    Transmitter.telem = 0;
    // The starting values go to the file first, so that what the later save finds changed comes
    // from the page.
    CONFIG_WriteTx();
    open();
    focus(ROW_STICKMODE);
    tap(BTN_LEFT);
    focus(ROW_BATT_ALARM);
    // A long press moves the alarm by 500, from 8000 to 8500, where a tap moves it by 10.
    long_press(BTN_RIGHT);
    focus(ROW_TEMPERATURE);
    tap(BTN_RIGHT);
    // The file is read only after this call, since the taps themselves change just the settings in
    // memory.
    CONFIG_SaveTxIfNeeded();
    std::string ini = read_file("tx.ini");
    EXPECT_NE(ini.find("mode=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("batt_alarm=8500\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("temp=farenheit\n"), std::string::npos) << ini;
}

TEST_F(TxPage, ChangeOpensTheLanguagePageAndAChoiceComesBack) {
    open();
    EXPECT_EQ(value(ROW_LANGUAGE), "Change");
    ASSERT_EQ(GUI_GetSelected(), control(ROW_LANGUAGE));
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_LANGUAGE);
    // The first Enter opened the list and this one takes the entry under the cursor, which closes
    // the list again.
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG) << "the release of the choice does not open the list again";

    focus(ROW_CALIBRATE);
    // Only the text is checked here. A press would start the calibration loop, which needs
    // scripted buttons to end.
    EXPECT_EQ(value(ROW_CALIBRATE), "Calibrate") << "it opens the calibration (TxPageCalib)";
}

TEST_F(TxPage, FirstScreen) {
    Transmitter.mode = MODE_2;
    open();
    EXPECT_TRUE(MatchesGolden("txpage_first", SIM_LcdText()));
}
} // namespace

namespace {
// The calibration runs a loop of its own, so its buttons come from a script on the timeline.
class TxPageCalib : public TxPage {
  protected:
    // Runs the calibration page from the configuration page with these taps, 300 ms apart.
    void calibrate(const std::vector<std::string> &keys) {
        open();
        focus(ROW_CALIBRATE);
        // The first wait includes the time already simulated, so that the first tap falls after
        // the page has been opened and not in the past.
        std::string script = "wait " + std::to_string(SIM_Now() + 200) + "\n";
        // "lcd" is not a button: it writes the screen to calib.txt and adds no wait. In {"Return",
        // "lcd", "Escape"} it therefore catches the screen 300 ms after Return.
        for (const std::string &k : keys)
            script += k == "lcd" ? "lcd " + dir + "/calib.txt\n" : "tap " + k + "\nwait 300\n";
        // The long wait keeps the script going for as long as the page's loop may need.
        script += "wait 100000\n";
        std::string path = dir + "/calib.script";
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(script.c_str(), f);
        // The file is closed before EMU_Args() gets its path, so that the whole script is on disk
        // by then.
        fclose(f);
        const char *argv[] = {"varo10-sim", "--script", path.c_str()};
        EMU_Args(3, (char **)argv);
        // The press and the release are made by hand, because the handler call for the release
        // does not come back until the calibration is over. The script has to be in place before
        // that.
        gui.buttons = BTN_ENTER;
        BUTTON_Handler();
        SIM_Advance(10);
        gui.buttons = 0;
        BUTTON_Handler(); // the release opens the page, which returns when the user is done
    }
};

TEST_F(TxPageCalib, EnterThreeTimesStoresTheCentreAndTheSweptRange) {
    // The values are given in the order max, min, zero, and lie apart so that a leftover one can
    // be told from a fresh reading.
    for (auto &c : Transmitter.calibration)
        c = {4000, 100, 2000};
    std::string out = console_of([&] { calibrate({"Return", "Return", "Return"}); });
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // Inputs count from 1 and the calibration array from 0, so input 1 belongs to calibration[0].
    // The sticks do not move, so a reading taken now equals the one made during the calibration.
    u16 raw = (u16)CHAN_ReadRawInput(1);
    EXPECT_EQ(Transmitter.calibration[0].zero, raw);
    // The sweep must start from the measured position. If it widened the old limits instead, 4000
    // and 100 could remain.
    EXPECT_EQ(Transmitter.calibration[0].max, raw) << "the sticks stood still";
    EXPECT_EQ(Transmitter.calibration[0].min, raw);
    EXPECT_NE(out.find("Input 1: Max: " + std::to_string(raw)), std::string::npos) << out;
    EXPECT_NE(out.find("Input 6: Max:"), std::string::npos) << out;
}

TEST_F(TxPageCalib, ExitDuringTheSweepRestoresThePreviousCalibration) {
    for (auto &c : Transmitter.calibration)
        c = {4000, 100, 2000};
    // Return accepts the centre and starts the sweep, so Escape comes when part of the calibration
    // has already been done.
    calibrate({"Return", "lcd", "Escape"});
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    for (const auto &c : Transmitter.calibration) {
        EXPECT_EQ(c.max, 4000);
        EXPECT_EQ(c.min, 100);
        // The centre is checked as well, since it has to come back even though Return had already
        // accepted a new one.
        EXPECT_EQ(c.zero, 2000);
    }
    // The screen of the sweep, written by the script while the page ran.
    EXPECT_TRUE(MatchesGolden("txpage_calib_sweep", read_file(dir + "/calib.txt")));
}
} // namespace
