// Trim buttons: step sizes, the stop at centre and the ends, switch trims, and their tones.
#include "engine_fixture.h"
#include "scratch.h"

#include "buttons.h"
#include "target/common/emu/sim/sim.h"

#include <vector>

namespace {
constexpr u32 LV_NEG = CHAN_ButtonMask(BUT_TRIM_LV_NEG);
constexpr u32 LV_POS = CHAN_ButtonMask(BUT_TRIM_LV_POS);

class TrimButtons : public Engine {
  protected:
    void SetUp() override {
        Engine::SetUp();
        Transmitter.volume = 5;
        SOUND_Init();
        trim().src = INP_ELEVATOR;
        trim().neg = BUT_TRIM_LV_NEG;
        trim().pos = BUT_TRIM_LV_POS;
        // Well past the start, so that the first trim tone is not held back.
        SIM_Advance(1000);
        SIM_ClearTones();
    }
    struct Trim &trim(int i = 0) {
        return Model.trims[i];
    }
    s8 &value(int i = 0) { return *MIXER_GetTrim(i); }
    void press(u32 buttons, unsigned flags = BUTTON_PRESS) {
        EXPECT_EQ(MIXER_UpdateTrim(buttons, flags, nullptr), 1u);
    }
    std::vector<unsigned> freqs() {
        std::vector<unsigned> f;
        for (const SimTone &t : SIM_Tones())
            f.push_back(t.freq);
        return f;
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
    }
};
} // namespace

TEST_F(TrimButtons, StepSizes) {
    const struct {
        u8 step;
        int shortpress, longpress;
    } cases[] = {
        {1, 1, 9},   {5, 1, 9},     {10, 1, 9},    {11, 1, 9},      {20, 2, 18},
        {99, 9, 89}, {100, 10, 10}, {120, 30, 30}, {190, 100, 100},
    };
    for (const auto &c : cases) {
        trim().step = c.step;
        value() = 0;
        press(LV_POS);
        EXPECT_EQ(value(), c.shortpress) << "step " << (int)c.step;
        value() = 0;
        press(LV_NEG, BUTTON_LONGPRESS);
        EXPECT_EQ(value(), -c.longpress) << "step " << (int)c.step;
        value() = 0;
        press(LV_POS, BUTTON_RELEASE);
        EXPECT_EQ(value(), 0) << "a release does not move an ordinary trim";
    }
}

TEST_F(TrimButtons, CrossingTheCentreStopsThereAndTheEndsHold) {
    value() = 3;
    press(LV_NEG, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), 0);
    press(LV_NEG, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), -9);
    press(LV_POS, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), 0);

    value() = 99;
    press(LV_POS);
    EXPECT_EQ(value(), 100);
    press(LV_POS);
    EXPECT_EQ(value(), 100);
    value() = -95;
    press(LV_NEG, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), -100);
}

TEST_F(TrimButtons, TheActiveValueOfASelectorSwitchMoves) {
    trim().sw = INP_MIX0;
    raw[INP_MIX0] = -10000;
    raw[INP_MIX1] = 10000;
    press(LV_POS);
    EXPECT_EQ(trim().value[1], 1);
    EXPECT_EQ(trim().value[0], 0);
}

TEST_F(TrimButtons, Tones) {
    value() = 99;
    press(LV_POS);
    EXPECT_EQ(freqs(), (std::vector<unsigned>{1300}));
    EXPECT_EQ(SIM_Tones()[0].volume, 50u);
    EXPECT_EQ(SIM_Tones()[0].msec, 100u);

    // Within 150 ms: no tone; then one for the end, short and long.
    SIM_Advance(100);
    press(LV_POS);
    EXPECT_EQ(freqs().size(), 1u);
    SIM_Advance(51);
    press(LV_POS);
    SIM_Advance(151);
    press(LV_POS, BUTTON_LONGPRESS);
    EXPECT_EQ(freqs(), (std::vector<unsigned>{1300, 1300, 2000}));

    // A small step toward centre is the low tone; landing on centre always sounds.
    SIM_ClearTones();
    SIM_Advance(151);
    value() = 5;
    press(LV_NEG);
    press(LV_NEG);
    EXPECT_EQ(freqs(), (std::vector<unsigned>{1000}));
    value() = 1;
    press(LV_NEG);
    press(LV_POS);
    value() = -1;
    press(LV_POS);
    EXPECT_EQ(freqs(), (std::vector<unsigned>{1000, 3951, 3951}));

    // Steps of 9 and more give a pitch by the value, in either direction.
    SIM_ClearTones();
    SIM_Advance(151);
    trim().step = 120;
    value() = -10;
    press(LV_NEG);
    SIM_Advance(151);
    press(LV_POS);
    EXPECT_EQ(freqs(), (std::vector<unsigned>{1400, 1100}));
}

TEST_F(TrimButtons, SwitchTrims) {
    trim().step = TRIM_TOGGLE;
    value() = -100;
    press(LV_POS);
    EXPECT_EQ(value(), 100);
    press(LV_POS, BUTTON_RELEASE);
    press(LV_POS, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), 100);
    press(LV_NEG);
    EXPECT_EQ(value(), -100);
    value() = 0;
    press(LV_POS);
    EXPECT_EQ(value(), -100) << "anything but -100 toggles to -100";

    trim().step = TRIM_MOMENTARY;
    press(LV_NEG);
    EXPECT_EQ(value(), 100);
    press(LV_NEG, BUTTON_LONGPRESS);
    EXPECT_EQ(value(), 100);
    press(LV_NEG, BUTTON_RELEASE);
    EXPECT_EQ(value(), -100);

    trim().step = TRIM_ONOFF;
    press(LV_POS);
    EXPECT_EQ(value(), 100);
    press(LV_NEG);
    EXPECT_EQ(value(), -100);
    press(LV_POS, BUTTON_RELEASE);
    EXPECT_EQ(value(), -100);

    // Step codes above the switch types leave the value alone.
    trim().step = 200;
    press(LV_POS);
    EXPECT_EQ(value(), -100);
    EXPECT_TRUE(SIM_Tones().empty()) << "switch trims make no sound";
    EXPECT_EQ(MIXER_GetTrimValue(0), -10000);
}

TEST_F(TrimButtons, TrimsSharingAButtonAllMove) {
    trim(3) = trim();
    trim(3).step = 120;
    trim(5).neg = BUT_TRIM_RV_NEG;
    trim(5).pos = BUT_TRIM_RV_POS;
    press(LV_POS | CHAN_ButtonMask(BUT_TRIM_RV_NEG));
    EXPECT_EQ(value(0), 1);
    EXPECT_EQ(value(3), 30);
    EXPECT_EQ(value(5), -1);
}

TEST_F(TrimButtons, MissingButtonsAreNoButtons) {
    // Only an up button: no other button word moves the trim down.
    trim().neg = 0;
    trim(1).src = INP_AILERON;
    trim(1).pos = 0;
    trim(1).neg = 200; // no such button
    press(0xFFFFFFFF);
    EXPECT_EQ(value(0), 1);
    EXPECT_EQ(value(1), 0);

    // The handler claims just the buttons the trims name: a handler that has every other
    // button sees no clash when the trims register.
    buttonAction_t others = {};
    BUTTON_RegisterCallback(
        &others, ~LV_POS, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
        [](u32, unsigned, void *) -> unsigned { return 0; }, nullptr);
    EXPECT_EQ(console_of([&] { MIXER_RegisterTrimButtons(); }), "");
    BUTTON_UnregisterCallback(&others);
}

TEST_F(TrimButtons, ThroughTheButtonLayer) {
    MIXER_RegisterTrimButtons();
    hold(LV_POS, 100);
    EXPECT_EQ(value(), 1);
    // 2 s held: the press, then long presses of 9 from 500 ms on.
    value() = 0;
    hold(LV_POS, 800);
    EXPECT_EQ(value(), 1 + 9 * 3);
    EXPECT_EQ(get_trim(INP_ELEVATOR), 280);

    // Held across the centre it stops there, and holding on does not go past.
    value() = 30;
    hold(LV_NEG, 3000);
    EXPECT_EQ(value(), 0);

    // At an end the long presses stop too: no more tones while the button stays down.
    value() = 90;
    SIM_ClearTones();
    hold(LV_POS, 3000);
    EXPECT_EQ(value(), 100);
    ASSERT_FALSE(SIM_Tones().empty());
    EXPECT_LT(SIM_Tones().back().start, SIM_Now() - 2000);

    // Re-registering after the buttons changed follows the model.
    trim().pos = BUT_TRIM_RH_POS;
    MIXER_RegisterTrimButtons();
    value() = 0;
    hold(LV_POS, 100);
    EXPECT_EQ(value(), 0);
    hold(CHAN_ButtonMask(BUT_TRIM_RH_POS), 100);
    EXPECT_EQ(value(), 1);
}
