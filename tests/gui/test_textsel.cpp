// Text selectors: the stepping rule, the press state machine on the buttons, drawing.
#include "gui_test.h"
#include "scratch.h"

#include "config/display.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {
struct Step {
    s32 value, min, max;
    s8 dir;
    u32 shortstep, longstep;
    s32 want;
    u8 changed;
};

void PrintTo(const Step &s, std::ostream *os) {
    *os << s.value << " in " << s.min << ".." << s.max << " dir " << (int)s.dir << " steps " << s.shortstep
        << "/" << s.longstep << " -> " << s.want;
}

class HelperSteps : public ::testing::TestWithParam<Step> {};

// "From98In0To100Dir2Step1Or5": test names allow letters, digits and '_', so minus is "m".
std::string step_name(const ::testing::TestParamInfo<Step> &info) {
    std::string name;
    auto add = [&name](const char *word, long n) {
        name.append(word).append(n < 0 ? "m" : "").append(std::to_string(n < 0 ? -n : n));
    };
    const Step &s = info.param;
    add("From", s.value);
    add("In", s.min);
    add("To", s.max);
    add("Dir", s.dir);
    add("Step", s.shortstep);
    add("Or", s.longstep);
    return name;
}

// A selector over 0..100 with short step 1 and long step 5 that logs every step asked of it.
struct Value {
    s32 value = 50;
    std::vector<int> dirs;
    int selects = 0;
    char text[12];
};

const char *value_cb(guiObject_t *, int dir, void *data) {
    Value *v = static_cast<Value *>(data);
    if (dir) v->dirs.push_back(dir);
    v->value = GUI_TextSelectHelper(v->value, 0, 100, (s8)dir, 1, 5, nullptr);
    tfp_sprintf(v->text, "%d", (int)v->value);
    return v->text;
}

void select_cb(guiObject_t *, void *data) {
    static_cast<Value *>(data)->selects++;
}

class Selector : public GuiTest {
  protected:
    guiTextSelect_t sel{};
    Value v;
    guiObject_t *create(bool pressable) {
        guiObject_t *obj = GUI_CreateTextSelectPlate(&sel, 0, 0, 40, 9, &Display.font[STYLE_TEXTSEL],
                                                     pressable ? select_cb : nullptr, value_cb, &v);
        GUI_SetSelected(obj);
        return obj;
    }
};
} // namespace

TEST_P(HelperSteps, Rule) {
    const Step &s = GetParam();
    u8 changed = 99;
    EXPECT_EQ(GUI_TextSelectHelper(s.value, s.min, s.max, s.dir, s.shortstep, s.longstep, &changed), s.want);
    EXPECT_EQ(changed, s.changed);
}

INSTANTIATE_TEST_SUITE_P(
    GuiTextSelect, HelperSteps,
    ::testing::Values(Step{98, 0, 100, 2, 1, 5, 100, 1},      // a long step stops at the top
                      Step{100, 0, 100, 1, 1, 5, 100, 0},     // nothing beyond it: no wrap-around
                      Step{0, 0, 100, -1, 1, 5, 0, 0},        // nor below the bottom
                      Step{50, 0, 100, -2, 1, 5, 45, 1},      // long step down
                      Step{50, 0, 100, 1, 1, 5, 51, 1},       // short step up
                      Step{7, 0, 100, 0, 5, 10, 5, 1},        // snapped to the short step
                      Step{-12, -100, 100, 0, 5, 10, -10, 1}, // snapping rounds down for negatives too
                      Step{-8, -100, 100, 0, 5, 10, -10, 1}, Step{-7, -100, 100, 0, 5, 10, -5, 1},
                      Step{20, 0, 100, 1, 10, 30, 30, 1}, Step{20, 0, 100, 2, 10, 30, 50, 1},
                      Step{0, -100, 100, -2, 10, 30, -30, 1},
                      // Snapping never leaves a range whose ends are not multiples of the step.
                      Step{8, 0, 8, 0, 5, 5, 5, 1}, Step{-8, -8, 0, 0, 5, 5, -5, 1},
                      Step{2, 1, 3, 0, 5, 5, 2, 0}),
    step_name);

TEST(GuiTextSelect, HelperWithoutChangedFlag) {
    EXPECT_EQ(GUI_TextSelectHelper(5, 0, 10, 1, 1, 5, nullptr), 6);
}

TEST_F(Selector, ShortPressStepsOnceOnRelease) {
    create(false);
    Hold(EMU_KEY_LEFT);
    EXPECT_TRUE(v.dirs.empty());
    EXPECT_EQ(sel.state, 1);
    Release(EMU_KEY_LEFT);
    EXPECT_THAT(v.dirs, ElementsAre(-1));
    EXPECT_EQ(sel.state, 0);
    Tap(EMU_KEY_RIGHT);
    Tap(EMU_KEY_RIGHT);
    EXPECT_THAT(v.dirs, ElementsAre(-1, 1, 1));
    EXPECT_EQ(v.value, 51);
}

TEST_F(Selector, HoldingStepsLongOnEveryRepeatAndNotOnRelease) {
    create(false);
    Tap(EMU_KEY_LEFT, 750);
    EXPECT_THAT(v.dirs, ElementsAre(-2, -2, -2));
    EXPECT_EQ(v.value, 35);
    EXPECT_EQ(sel.state, 0);
}

TEST_F(Selector, EnterActsOnReleaseOnlyWithASelectCallback) {
    create(false);
    Tap(EMU_KEY_RETURN);
    EXPECT_EQ(sel.state, 0);
    EXPECT_TRUE(v.dirs.empty());

    GUI_RemoveAllObjects();
    create(true);
    Hold(EMU_KEY_RETURN);
    EXPECT_EQ(v.selects, 0);
    Release(EMU_KEY_RETURN);
    EXPECT_EQ(v.selects, 1);
    // Whatever its length.
    Tap(EMU_KEY_RETURN, 900);
    EXPECT_EQ(v.selects, 2);
    EXPECT_TRUE(v.dirs.empty());
}

TEST_F(Selector, WithSteppingOffTheArrowsPressIt) {
    create(true);
    GUI_TextSelectEnable(&sel, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&sel.header));
    Tap(EMU_KEY_LEFT);
    Tap(EMU_KEY_RIGHT, 700);
    EXPECT_EQ(v.selects, 2);
    EXPECT_TRUE(v.dirs.empty());
}

TEST_F(Selector, PressingSetsTheBoxStyle) {
    create(true);
    EXPECT_EQ(sel.desc.style, LABEL_BOX);
    GUI_TextSelectEnablePress(&sel, 0);
    EXPECT_EQ(sel.desc.style, LABEL_CENTER);
    Tap(EMU_KEY_RETURN);
    EXPECT_EQ(v.selects, 0) << "pressing is off";

    static guiTextSelect_t flat;
    flat = {};
    GUI_CreateTextSelectPlate(&flat, 0, 20, 0, 9, &Display.font[STYLE_TEXTSEL], select_cb, value_cb, &v);
    EXPECT_EQ(flat.desc.style, LABEL_NO_BOX);
}

TEST_F(Selector, ImpossibleReleaseStateIsReported) {
    create(true);
    sel.state = 3;
    EXPECT_EQ(console_of(([&] { GUI_PressTextSelect(&sel.header, CHAN_ButtonMask(BUT_ENTER), -1); })),
              "Error: Should not get here\n");
    EXPECT_EQ(sel.state, 0);
}

// Arrows at mid-height, the value centred between them; focused, the text box is filled.
TEST_F(Selector, Drawing) {
    v.value = 7;
    create(false);
    objSELECTED = nullptr;
    GUI_DrawScreen();
    EXPECT_THAT(
        ScreenRect(0, 0, 40, 9),
        ElementsAre("........................................", "........................................",
                    "..#................###...............#..", ".#.................#.#................#.",
                    "#..................#.#.................#", ".#.................#.#................#.",
                    "..#................###...............#..", "........................................",
                    "........................................"));
    // Focused: the text box (3 pixels in from each side) is filled, the text cut out of it.
    GUI_SetSelected(&sel.header);
    GUI_RefreshScreen();
    EXPECT_EQ(ScreenRect(0, 4, 40, 1)[0], "#..################.#.###############..#");
}
