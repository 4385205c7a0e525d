// The system dialogs, each from the condition that opens it to its closing: the start-up
// safety check, binding, the low battery, missing modules and the two confirmations. They are
// driven by the main loop's 100 ms work and the buttons on virtual time, and shown over an empty
// page so that the screens hold the dialog alone.
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "golden.h"
#include "gui/pagemem.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/pages.h"
#include "protocol/protocol.h"
#include "screen/lcd.h"
#include "sim_runner.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
::testing::AssertionResult ScreenIs(const std::string &name) {
    return MatchesGolden(name, SIM_LcdText());
}
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenIs(name))

int pixels_on() {
    std::string s = SIM_LcdText();
    int n = 0;
    for (char c : s)
        n += c == '#';
    return n;
}

struct Mixer make_mixer(unsigned src, unsigned dest) {
    struct Mixer m = {};
    m.src = (u8)src;
    m.dest = (u8)dest;
    m.scalar = 100;
    MIXER_SET_MUX(&m, MUX_REPLACE);
    return m;
}

constexpr s32 STICK_FULL = 10000;

class Dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir((dir + "/filesystem/varo10").c_str()), 0);
        LCD_Init();
        LCD_Clear(0);
        CONFIG_ReadDisplay();
        LCD_SetFont(Display.font[STYLE_DEFAULT].font);

        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_1;
        Transmitter.volume = 10;
        memset(&Model, 0, sizeof Model);
        Model.mixer_mode = MIXER_ADVANCED;
        strcpy(Model.name, "Heli 450");
        for (auto &mixer : Model.mixers) {
            mixer.scalar = 100;
            MIXER_SET_APPLY_TRIM(&mixer, 1);
        }
        for (auto &limit : Model.limits)
            MIXER_SetDefaultLimit(&limit);
        // The throttle drives channel 3, where the protocol without a channel order expects it.
        Model.mixers[0] = make_mixer(INP_THROTTLE, 2);
        memset(&gui, 0, sizeof gui);
        set_stick_positions();
        EMU_ReleaseInputs();

        MIXER_Init();
        GUI_HandleButtons(1);
        SOUND_Init();
        CLOCK_Init();
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    }
    void TearDown() override {
        GUI_RemoveAllObjects();
        CONFIG_ReadLang(0);
        if (chdir("/") == 0) (void)!system(("rm -rf '" + dir + "'").c_str());
    }

    // The end of start-up: the module probe after the first 100 ms tick starts the protocol
    // (or holds it for the safety check), then the first full drawing.
    void boot() {
        while (!(priority_ready & (1 << LOW_PRIORITY)))
            SIM_Advance(1);
        __atomic_fetch_and(&priority_ready, (u8) ~(1u << LOW_PRIORITY), __ATOMIC_SEQ_CST);
        PROTOCOL_InitModules();
        GUI_DrawScreen();
    }
    // The main loop for `ms` of virtual time, every 100 ms of which hold one 100 ms pass:
    // buttons on every pass, and on the 100 ms passes the work that opens and closes the
    // dialogs, then the screen refresh.
    void run(u32 ms) {
        for (u32 i = 0; i < ms; i++) {
            SIM_Advance(1);
            if (!priority_ready) continue;
            __atomic_fetch_and(&priority_ready, (u8) ~(1u << MEDIUM_PRIORITY), __ATOMIC_SEQ_CST);
            BUTTON_Handler();
            if (priority_ready & (1 << LOW_PRIORITY)) {
                __atomic_fetch_and(&priority_ready, (u8) ~(1u << LOW_PRIORITY), __ATOMIC_SEQ_CST);
                PROTOCOL_CheckDialogs();
                TIMER_Update();
                BATTERY_Check();
                GUI_RefreshScreen();
            }
        }
    }
    void press(int key) {
        EMU_KeyEvent(true, 0, key, false);
        run(100);
    }
    void release(int key) {
        EMU_KeyEvent(false, 0, key, false);
        run(100);
    }
    void tap(int key) {
        press(key);
        release(key);
    }
    void throttle(s32 value) { EMU_HoldInput(INP_THROTTLE, value); }

    std::string dir;
};
} // namespace

// ---- Safety ----

TEST_F(Dialog, SafetyHoldsTheStartWhileTheThrottleIsUpAndFollowsIt) {
    Model.safety[0] = SAFE_MIN;
    throttle(STICK_FULL);
    boot();
    run(100);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_throttle");

    // Half way down: the message follows the stick.
    throttle(-5000);
    run(200);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_SCREEN("dialog_safety_throttle_half");

    // At the bottom the dialog closes by itself and the protocol starts.
    throttle(-STICK_FULL);
    run(100);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(pixels_on(), 0);
    run(1000);
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Dialog, SafetyOkAcceptsOneSourceAtATime) {
    Model.safety[0] = SAFE_MIN;
    Model.safety[INP_GEAR1] = SAFE_MIN; // the gear switch must start in position 0
    throttle(STICK_FULL);
    gui.gear = 1;
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_throttle");

    tap(EMU_KEY_RETURN);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe()) << "the gear switch is still unsafe";
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_gear");

    // EXIT answers the one button as well.
    tap(EMU_KEY_ESCAPE);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(pixels_on(), 0);

    // Once the protocol ran, every source is checked again at the next start.
    PROTOCOL_Init(0);
    run(100);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_SCREEN("dialog_safety_throttle");
}

TEST_F(Dialog, SafetySourcePutRightBetweenTwoChecksStartsWithoutAnEmptyDialog) {
    Model.safety[0] = SAFE_MIN;
    Model.safety[INP_GEAR1] = SAFE_MIN;
    throttle(STICK_FULL);
    gui.gear = 1;
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    // ENTER accepts the throttle at once; the switch goes back before the next check.
    EMU_KeyEvent(true, 0, EMU_KEY_RETURN, false);
    BUTTON_Handler();
    EXPECT_FALSE(PAGE_DialogVisible());
    gui.gear = 0;
    run(100);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(pixels_on(), 0);
    EMU_KeyEvent(false, 0, EMU_KEY_RETURN, false);
    run(100);
}

TEST_F(Dialog, SafetyNamesTheThrottleChannelOfTheProtocolAndTheRequiredValue) {
    // DSM2 carries the throttle on channel 1, and the switch must be at its top.
    Transmitter.module_enable[CYRF6936].port = 1;
    Model.protocol = PROTOCOL_DSM2;
    Model.mixers[0] = make_mixer(INP_THROTTLE, 0);
    Model.safety[0] = SAFE_MAX;
    throttle(-5000);
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_ch1_max");
}

TEST_F(Dialog, SafetyAtTheTopWithTheThrottleDown) {
    Model.safety[0] = SAFE_MAX;
    boot(); // the throttle rests at the bottom
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_ch3_max");
    throttle(9800); // 98 % is not yet the top
    run(300);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    throttle(9900);
    run(200);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(Dialog, SafetyTextIsTranslated) {
    CONFIG_ReadLang(1); // the shipped German file
    Model.safety[0] = SAFE_MIN;
    throttle(STICK_FULL);
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_safety_german");
}

// ---- Binding ----

TEST_F(Dialog, BindingCountsDownItsTimeAndClosesWhenTheProtocolEndsIt) {
    strcpy(Model.name, "Autobind model"); // only the first nine characters fit
    boot();
    run(100);
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    PROTOCOL_SetBindState(12000); // as DEVO starting to bind
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_binding_11s");
    run(5000);
    EXPECT_SCREEN("dialog_binding_6s");

    // Once the time is up the dialog stays until the protocol ends the binding.
    run(8000);
    EXPECT_TRUE(PAGE_DialogVisible());
    SIM_ClearTones();
    PROTOCOL_SetBindState(0);
    run(100);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(pixels_on(), 0);
    run(1000);
    ASSERT_FALSE(SIM_Tones().empty()) << "the binding-done tune";
    EXPECT_EQ(SIM_Tones()[0].freq, 784u) << "its first note, g1";
}

TEST_F(Dialog, BindingWithoutTimeLimitEndsWithEnter) {
    boot();
    run(100);
    PROTOCOL_SetBindState(BIND_FOREVER);
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_binding_forever");
    run(20000);
    EXPECT_SCREEN("dialog_binding_forever");
    tap(EMU_KEY_RETURN);
    EXPECT_EQ(PROTOCOL_Binding(), 0u) << "Ok ends the binding";
    EXPECT_FALSE(PAGE_DialogVisible());
    run(100);
    EXPECT_FALSE(PAGE_DialogVisible()) << "no new dialog for a binding that was ended";
    EXPECT_EQ(pixels_on(), 0);
}

// ---- Warnings ----

TEST_F(Dialog, LowBatteryWarningComesOnceAndStaysUntilOk) {
    Transmitter.batt_critical = 9500; // the emulated battery gives 9000 mV
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_low_battery");
    run(5000);
    EXPECT_SCREEN("dialog_low_battery");
    tap(EMU_KEY_RETURN);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(pixels_on(), 0);
    run(5000);
    EXPECT_FALSE(PAGE_DialogVisible()) << "the critical level is handled once";
}

TEST_F(Dialog, OneDialogAtATimeAndEachOwnerTouchesOnlyItsOwn) {
    // A battery at its critical level while the safety dialog is up: the warning is not
    // shown, neither then nor later.
    Model.safety[0] = SAFE_MIN;
    throttle(STICK_FULL);
    Transmitter.batt_critical = 9500;
    boot();
    run(100);
    EXPECT_SCREEN("dialog_safety_throttle");
    run(500);
    EXPECT_SCREEN("dialog_safety_throttle");
    throttle(-STICK_FULL);
    run(300);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(pixels_on(), 0);

    // A binding that starts and ends under the warning neither rewrites nor closes it.
    PAGE_ShowLowBattDialog();
    run(100);
    PROTOCOL_SetBindState(5000);
    run(300);
    EXPECT_SCREEN("dialog_low_battery");
    PROTOCOL_SetBindState(0);
    run(300);
    EXPECT_SCREEN("dialog_low_battery");

    // A start held for safety under the warning shows its dialog once the warning is gone.
    throttle(STICK_FULL);
    run(100); // the channels follow the stick
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    run(300);
    EXPECT_SCREEN("dialog_low_battery");
    tap(EMU_KEY_RETURN);
    run(100);
    EXPECT_SCREEN("dialog_safety_throttle");

    // Under the warning, a throttle put right starts the radio and leaves the warning alone.
    tap(EMU_KEY_RETURN);
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    PAGE_ShowLowBattDialog();
    run(100);
    throttle(-STICK_FULL);
    run(200);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_SCREEN("dialog_low_battery");
}

TEST_F(Dialog, AWarningTakenAwayWithThePageIsForgotten) {
    boot();
    PAGE_ShowLowBattDialog();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    // A page rebuilding itself removes every widget and wipes the page memory.
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof gui_objs);
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowLowBattDialog();
    run(100);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_low_battery");
}

TEST_F(Dialog, MissingModulesNameTheFirstOrTheSwitchAlone) {
    const struct {
        std::vector<int> missing;
        const char *golden;
    } cases[] = {
        {{A7105}, "dialog_modules_one"},
        {{CYRF6936, CC2500, NRF24L01}, "dialog_modules_three"},
        {{A7105, MULTIMOD}, "dialog_modules_switch"},
    };
    boot();
    for (const auto &c : cases) {
        const char *missing[TX_MODULE_LAST] = {};
        for (int m : c.missing)
            missing[m] = MODULE_NAME[m];
        PAGE_ShowModuleDialog(missing);
        run(100);
        ASSERT_TRUE(PAGE_DialogVisible()) << c.golden;
        EXPECT_SCREEN(c.golden);
        tap(EMU_KEY_ESCAPE);
        EXPECT_FALSE(PAGE_DialogVisible());
    }
}

TEST_F(Dialog, MissingModuleAtStartHoldsTheProtocolUntilOk) {
    Transmitter.module_enable[CYRF6936].port = 1;
    SIM_SetChipReset(CYRF6936, 0);
    Model.safety[0] = SAFE_MIN; // so that the start after the dialog shows itself
    throttle(STICK_FULL);
    boot();
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe()) << "not even started";
    run(2000);
    EXPECT_SCREEN("dialog_modules_cyrf");
    tap(EMU_KEY_RETURN);
    run(100);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_SCREEN("dialog_safety_throttle");
}

// ---- Confirmations ----

TEST_F(Dialog, InvalidStandardMixerCancelKeepsTheModelAndOkClearsIt) {
    Model.mixers[1] = make_mixer(INP_AUX4, 11);
    Model.mixers[1].scalar = 42;
    Model.limits[11].max = 50;
    const struct Model before = Model;
    boot();
    // The mixer-mode selector of the model page, redrawn once the model was reset.
    static guiLabel_t selector;
    static const struct LabelDesc desc = {Display.font[STYLE_DEFAULT].font, LABEL_NO_BOX, 0xFFFF, 0, 0};
    GUI_CreateLabelBox(&selector, 0, 0, 1, 1, &desc, nullptr, nullptr, "");
    PAGE_ShowInvalidStandardMixerDialog(&selector);
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_invalid_stdmixer");

    tap(EMU_KEY_ESCAPE); // EXIT answers Cancel
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(memcmp(&Model, &before, sizeof Model), 0) << "Cancel changes nothing";

    PAGE_ShowInvalidStandardMixerDialog(&selector);
    run(100);
    tap(EMU_KEY_UP); // from Cancel to Ok
    EXPECT_SCREEN("dialog_invalid_stdmixer_ok");
    EMU_KeyEvent(true, 0, EMU_KEY_RETURN, false);
    BUTTON_Handler();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&selector));
    // The model starts over from the standard helicopter template.
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    int throttle_mixers = 0;
    for (const struct Mixer &m : Model.mixers) {
        EXPECT_FALSE(m.src == INP_AUX4 && m.dest == 11) << "the old mixers are gone";
        throttle_mixers += m.src == INP_THROTTLE && m.dest == 2;
    }
    EXPECT_EQ(throttle_mixers, 3) << "one throttle curve per flight mode";
    EXPECT_EQ(Model.limits[2].safetysw, 0x80 | INP_GEAR0) << "throttle hold on the gear switch";
    struct Limit fresh;
    memset(&fresh, 0, sizeof fresh);
    MIXER_SetDefaultLimit(&fresh);
    for (int ch : {0, 1, 3, 11})
        EXPECT_EQ(memcmp(&Model.limits[ch], &fresh, sizeof fresh), 0) << "channel " << ch + 1 << " as new";
    EMU_KeyEvent(false, 0, EMU_KEY_RETURN, false);
    run(100);
}

TEST_F(Dialog, ResetPermanentTimerAsksFirst) {
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 3723000;
    TIMER_Init();
    boot();
    ASSERT_EQ(TIMER_GetValue(1), 3723000);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    run(100);
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_SCREEN("dialog_reset_permtimer");
    tap(EMU_KEY_RETURN); // on Cancel
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 3723000u);

    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    run(100);
    tap(EMU_KEY_DOWN); // wraps from Cancel to Ok
    tap(EMU_KEY_RETURN);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
    EXPECT_EQ(TIMER_GetValue(1), 0) << "the timers start again from the cleared value";

    // A timer the model does not have is not offered.
    PAGE_ShowResetPermTimerDialog(nullptr, NUM_TIMERS);
    PAGE_ShowResetPermTimerDialog(nullptr, -1);
    EXPECT_FALSE(PAGE_DialogVisible());
}

// ---- The whole emulator ----

namespace {
// Rows y .. y + h - 1, columns x .. x + w - 1 of a screen dump.
std::string region(const std::string &screen, int x, int y, int w, int h) {
    std::istringstream in(screen);
    std::string out, line;
    for (int row = 0; std::getline(in, line); row++)
        if (row >= y && row < y + h && (int)line.size() >= x + w) out += line.substr(x, w) + "\n";
    return out;
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    while (n--)
        out += s;
    return out;
}

// A scratch copy of the shipped file system whose current model is the fixture `model`.
std::string scenario_dir(const char *model) {
    std::string dir = make_sim_dir("filesystem/varo10");
    std::string text = read_file(std::string(CORVANE_SOURCE_DIR "/tests/fixtures/dialogs/") + model);
    if (dir.empty() || text.empty()) return "";
    std::ofstream(dir + "/filesystem/varo10/models/model1.ini") << text;
    if (read_file(dir + "/filesystem/varo10/tx.ini").find("current_model=1\n") == std::string::npos)
        return "";
    return dir;
}

// The milliseconds of the CYRF6936 transfers in a bus log, in order (the start-up module probe
// resets the other chips at the first tick, whatever the model uses).
std::vector<unsigned> bus_times(const std::string &log) {
    std::vector<unsigned> times;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        unsigned ms = 0;
        char chip[16] = "";
        if (sscanf(line.c_str(), "%u %15s", &ms, chip) == 2 && std::string(chip) == "CYRF6936") times.push_back(ms);
    }
    return times;
}

// The dialog's box of a screen (the page around it is not this module's).
std::string safety_box(const std::string &screen) {
    return region(screen, 2, 5, 124, 54);
}
std::string binding_box(const std::string &screen) {
    return region(screen, 2, 2, 124, 60);
}
} // namespace

TEST(DialogScenario, ThrottleMustBeAtTheTopBeforeTheRadioStarts) {
    // The emulator's throttle rests at the bottom at start-up; this model wants it at the top.
    std::string dir = scenario_dir("throttle_max.ini");
    ASSERT_FALSE(dir.empty());
    std::string fs = dir + "/filesystem/varo10";
    // Stick mode 2: the throttle is the left stick; ten steps take it to the top.
    SimRun run = run_sim(dir,
                         "wait 2000\nlcd held.txt\n" + repeat("press q\nrelease q\n", 10) +
                             "wait 5000\nlcd running.txt\n",
                         "--spi-log '" + dir + "/spi.log'");
    ASSERT_EQ(run.status, 0) << run.output;

    std::string golden = read_file(CORVANE_SOURCE_DIR "/tests/pages/golden/dialog_safety_ch3_max.txt");
    ASSERT_FALSE(golden.empty());
    std::string held = read_file(dir + "/held.txt"), running = read_file(dir + "/running.txt");
    EXPECT_EQ(safety_box(held), safety_box(golden)) << held;
    EXPECT_NE(safety_box(running), safety_box(golden)) << running;

    // Nothing goes over the air while the dialog is up; once the throttle is up the protocol
    // sets its chip up at the next check and then sends packets (a thousand times slower than
    // on the transmitter, as every protocol delay counts in milliseconds here).
    std::vector<unsigned> times = bus_times(read_file(dir + "/spi.log"));
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), 2000u) << "sent while the safety dialog was up";
    EXPECT_LE(times.front(), 2200u) << "the start follows the throttle at the next check";
    EXPECT_GT(times.back(), times.front() + 1000) << "no packets after the set-up";
}

TEST(DialogScenario, AutobindShowsTheBindingUntilEnter) {
    // A DEVO model without a fixed ID binds every time it starts.
    std::string dir = scenario_dir("devo_autobind.ini");
    ASSERT_FALSE(dir.empty());
    std::string fs = dir + "/filesystem/varo10";
    SimRun run = run_sim(dir, "wait 1000\nlcd binding.txt\ntap Return\nwait 1000\nlcd bound.txt\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string golden = read_file(CORVANE_SOURCE_DIR "/tests/pages/golden/dialog_binding_11s.txt");
    ASSERT_FALSE(golden.empty());
    std::string binding = read_file(dir + "/binding.txt"), bound = read_file(dir + "/bound.txt");
    EXPECT_EQ(binding_box(binding), binding_box(golden)) << binding;
    EXPECT_NE(binding_box(bound), binding_box(golden)) << bound;
}

TEST(DialogScenario, CriticalBatteryAtStartWarnsOnce) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string fs = dir + "/filesystem/varo10";
    // Above the emulated battery's 9000 mV.
    ASSERT_EQ(system(("sed -i 's/^batt_critical=.*/batt_critical=9500/' '" + fs + "/tx.ini'").c_str()), 0);
    SimRun run = run_sim(dir, "wait 1000\nlcd warned.txt\ntap Return\nwait 3000\nlcd later.txt\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string golden = read_file(CORVANE_SOURCE_DIR "/tests/pages/golden/dialog_low_battery.txt");
    ASSERT_FALSE(golden.empty());
    auto box = [](const std::string &screen) { return region(screen, 5, 5, 118, 54); };
    std::string warned = read_file(dir + "/warned.txt"), later = read_file(dir + "/later.txt");
    EXPECT_EQ(box(warned), box(golden)) << warned;
    EXPECT_NE(box(later), box(golden)) << later;
}
