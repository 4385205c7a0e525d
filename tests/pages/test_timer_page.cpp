// The timer pages driven through the button layer on virtual time.
#include "golden.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "pages_fixture.h"
#include "timer.h"

namespace {
// Tests that need a particular timer write it into Model first and then call open(). From there
// taps move the cursor, so the number of Downs and Ups depends on which controls the timer type
// leaves visible.
class TimerPage : public PagesTest {
  protected:
    struct timer_obj &t = gui_objs.u.timerpage.timer;
    static bool shown(void *obj) {
        // A control counts as shown only if it is both not hidden and selectable, so a false
        // result alone does not tell which of the two failed.
        auto *o = (guiObject_t *)obj;
        return !(o->flags & GUIFLAG_HIDDEN) && (o->flags & GUIFLAG_SELECTABLE);
    }
    // The cast relies on a control beginning with its guiObject_t part, which makes its address
    // comparable with GUI_GetSelected().
    static guiObject_t *as_obj(void *obj) { return (guiObject_t *)obj; }
    void open() {
        start();
        PAGE_PushByID(PAGEID_TIMER, 0);
        GUI_RefreshScreen();
        ASSERT_EQ(PAGE_GetID(), PAGEID_TIMER);
    }
};

TEST_F(TimerPage, TypeSourceAndStartAreEditedThroughTheButtons) {
    open();
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.type));
    EXPECT_EQ(text(&t.name), "Timer1");
    EXPECT_FALSE(shown(&t.start)) << "a stopwatch has no start time";
    EXPECT_TRUE(shown(&t.resetsrc));
    EXPECT_FALSE(shown(&t.resetperm));

    // Two steps up: countdown, with its start time.
    tap(BTN_RIGHT);
    // The countdown lies two steps from the stopwatch, which is why the way back further down
    // takes two Lefts.
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].type, TIMER_COUNTDOWN);
    EXPECT_TRUE(shown(&t.start));
    EXPECT_EQ(text(&t.switchlbl), "Switch");

    // The start source: the first source, then inverted by a press.
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.src));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].src, 1);
    tap(BTN_ENTER);
    // Enter flips only the SRC_INVERT bit and leaves the source number alone: 1, then 1 |
    // SRC_INVERT, then 1 again.
    EXPECT_EQ(Model.timer[0].src, 1 | SRC_INVERT);
    tap(BTN_ENTER);
    EXPECT_EQ(Model.timer[0].src, 1);

    // Past the reset source to the start time: 5 s steps, 30 s long steps, at most 99 minutes.
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.resetsrc));
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.start));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].timer, 5);
    // The model keeps the start time in seconds and the running timer counts milliseconds, so 5
    // becomes 5000.
    EXPECT_EQ(TIMER_GetValue(0), 5000) << "a new start time resets the countdown";
    long_press(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].timer % 5, 0);
    // How often a held button repeats is left open: one long step already gives 5 + 30 = 35, and
    // further ones must still land on a multiple of 5.
    EXPECT_GE(Model.timer[0].timer, 35);
    // 99 minutes are 5940 s. From 5935 the first tap reaches the limit and the second must not
    // pass it.
    Model.timer[0].timer = 5935;
    tap(BTN_RIGHT);
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].timer, 5940);
    GUI_RefreshScreen();
    // The start time sits below the reset source here, at 41, ten pixels lower than in standard
    // mode, where that row is hidden.
    EXPECT_EQ(t.start.header.box.y, 11 + 30);

    // Back to stopwatch: "Start" goes and cannot be selected.
    tap(BTN_UP);
    tap(BTN_UP);
    tap(BTN_UP);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.type));
    tap(BTN_LEFT);
    tap(BTN_LEFT);
    EXPECT_EQ(Model.timer[0].type, TIMER_STOPWATCH);
    EXPECT_FALSE(shown(&t.start));
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.resetsrc));

    // Proportional types name their source "Control"; a step up from permanent wraps around.
    Model.timer[0].type = TIMER_STOPWATCH_PROP;
    // The type is written straight into Model with no redraw in between, so the label text has to
    // follow the current type.
    EXPECT_EQ(text(&t.switchlbl), "Control");
    Model.timer[0].type = TIMER_PERMANENT;
    // Writing Model leaves the selection on the reset source, so two Ups still lead back to the
    // type.
    tap(BTN_UP);
    tap(BTN_UP);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.type));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].type, TIMER_STOPWATCH);
}

TEST_F(TimerPage, EachTimerFillsTheScreenAndDownMovesToTheNext) {
    open();
    // A stopwatch has three stops, type, source and reset source, so the third Down leaves the
    // first timer.
    for (int i = 0; i < 3; i++)
        tap(BTN_DOWN);
    EXPECT_EQ(gui_objs.u.timerpage.scrollable.cur_row, 1);
    // The page has one set of controls, which t refers to. Moving to another row fills the same
    // objects for that timer, and the cursor starts at its type.
    EXPECT_EQ(text(&t.name), "Timer2");
    EXPECT_EQ(GUI_GetSelected(), as_obj(&t.type));
}

TEST_F(TimerPage, StandardModeOffersOnlyThrottleAndMovesStartUp) {
    Model.type = MODELTYPE_HELI;
    Model.mixer_mode = MIXER_STANDARD;
    Model.timer[0].type = TIMER_COUNTDOWN;
    // With the throttle on channel index 2 the source has just two settings, 0 and
    // SRC_CHANNEL_BASE + 2. Right stops at the second one and Left goes back to none.
    mapped_std_channels.throttle = 2;
    open();
    EXPECT_FALSE(shown(&t.resetsrc));
    // shown() would also be false for a visible label that cannot be selected, so the hidden flag
    // is tested by itself.
    EXPECT_TRUE(as_obj(&t.resetlbl)->flags & GUIFLAG_HIDDEN);
    EXPECT_TRUE(shown(&t.start));
    EXPECT_EQ(t.start.header.box.y, 11 + 20);
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.src));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].src, SRC_CHANNEL_BASE + 2);
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.timer[0].src, SRC_CHANNEL_BASE + 2);
    tap(BTN_LEFT);
    EXPECT_EQ(Model.timer[0].src, 0);
    tap(BTN_DOWN);
    // One Down goes from the source straight to the start time, because the hidden reset source
    // between them is skipped.
    EXPECT_EQ(GUI_GetSelected(), as_obj(&t.start));
}

TEST_F(TimerPage, PermanentResetAsksFirst) {
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 7200000;
    // TIMER_Init() comes after the type and the value of two hours are in Model, so that the timer
    // starts from them.
    TIMER_Init();
    open();
    EXPECT_TRUE(shown(&t.resetperm));
    EXPECT_TRUE(shown(&t.setperm));
    EXPECT_FALSE(shown(&t.resetsrc));
    EXPECT_FALSE(shown(&t.start));
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.resetperm));
    GUI_RefreshScreen();
    EXPECT_TRUE(MatchesGolden("timer_page_permanent", SIM_LcdText()));

    tap(BTN_ENTER);
    ASSERT_TRUE(PAGE_DialogVisible());
    tap(BTN_ENTER); // on Cancel
    EXPECT_FALSE(PAGE_DialogVisible());
    // The dialog opens on Cancel, so pressing Enter twice in a row leaves the value as it was.
    EXPECT_EQ(Model.timer[0].val, 7200000u);

    tap(BTN_ENTER);
    ASSERT_TRUE(PAGE_DialogVisible());
    tap(BTN_DOWN); // to Ok
    tap(BTN_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[0].val, 0u);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    // The button shows the cleared value: the same screen as the page built afresh on it.
    pass();
    std::string after = SIM_LcdText();
    // Building the page again gives a reference screen drawn from the cleared value. The screen in
    // `after` was reached by the dialog alone, so a button still showing the old time would
    // differ.
    PAGE_ChangeByID(PAGEID_TIMER, 0);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.resetperm)) << "the list position is remembered";
    GUI_RefreshScreen();
    EXPECT_EQ(SIM_LcdText(), after);
    // Two screens that both still showed two hours would be equal as well. The difference from the
    // earlier picture rules that out.
    EXPECT_NE(after, Golden("timer_page_permanent"));
}

class TimerPageSet : public TimerPage {
  protected:
    struct settimer_obj &s = gui_objs.u.settimer;
    // From the timer page of a permanent timer holding `ms`, "Set to" opens the page.
    void open_set(u32 ms) {
        Model.timer[0].type = TIMER_PERMANENT;
        Model.timer[0].val = ms;
        TIMER_Init();
        open();
        // For a permanent timer the stops are type, source, reset and set, so three Downs reach
        // "Set to".
        for (int i = 0; i < 3; i++)
            tap(BTN_DOWN);
        ASSERT_EQ(GUI_GetSelected(), as_obj(&t.setperm));
        tap(BTN_ENTER);
        ASSERT_EQ(PAGE_GetID(), PAGEID_SETTIMER);
        EXPECT_EQ(title(), "Set permanent timer 1");
        tap(BTN_DOWN);
        ASSERT_EQ(GUI_GetSelected(), as_obj(&s.unit));
    }
};

TEST_F(TimerPageSet, AddingPastOneHundredHoursStopsAtTheTop) {
    open_set(2 * 3600000);
    EXPECT_EQ(text(&s.oldvalue), "02:00:00");
    // The unit starts on hours: 99 of them, added.
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&s.value));
    // Single steps bring the hours to 9 and the long presses take them on to 99, the value checked
    // in hms[0].
    for (int i = 0; i < 9; i++)
        tap(BTN_RIGHT);
    for (int i = 0; i < 10; i++)
        long_press(BTN_RIGHT);
    EXPECT_EQ(pagemem.u.settimer_page.hms[0], 99);
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&s.op));
    tap(BTN_ENTER);
    // 2 h + 99 h would be 101 h, so the sum is held at 99:59:59 instead of wrapping or showing
    // three digits.
    EXPECT_EQ(text(&s.newvalue), "99:59:59");
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(Model.timer[0].val, (u32)TIMER_PERMANENT_MAX);
    EXPECT_EQ(TIMER_GetValue(0), TIMER_PERMANENT_MAX);
}

TEST_F(TimerPageSet, SetAndAddTakeTheEnteredTime) {
    // The timer starts at one minute, so that Add and Set give different results for the same
    // entry.
    open_set(60000);
    // One hour, one minute and 5 seconds.
    tap(BTN_DOWN);
    tap(BTN_RIGHT);
    tap(BTN_UP);
    tap(BTN_LEFT); // minutes
    tap(BTN_DOWN);
    tap(BTN_RIGHT);
    tap(BTN_UP);
    tap(BTN_LEFT); // seconds
    tap(BTN_DOWN);
    for (int i = 0; i < 5; i++)
        tap(BTN_RIGHT);
    // Changing the unit keeps what was entered for the other units, so the three parts build up
    // one time: 3600 + 60 + 5 = 3665 s.
    EXPECT_EQ(text(&s.entered), "01:01:05");
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&s.op));
    tap(BTN_ENTER); // Add
    EXPECT_EQ(text(&s.newvalue), "01:02:05");
    tap(BTN_LEFT); // Set
    tap(BTN_ENTER);
    // Set replaces the value with the entered time and ignores the sum made by Add before it:
    // 01:02:05 becomes 01:01:05, not 02:03:10.
    EXPECT_EQ(text(&s.newvalue), "01:01:05");
    tap(BTN_EXIT);
    EXPECT_EQ(Model.timer[0].val, 3665000u);
    EXPECT_EQ(TIMER_GetValue(0), 3665000);
}

TEST_F(TimerPageSet, LeavingWithoutAPressKeepsTheValue) {
    open_set(90000);
    tap(BTN_DOWN);
    // One hour is entered but the operation button is not pressed, so the 90 s must survive
    // leaving the page.
    tap(BTN_RIGHT);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(Model.timer[0].val, 90000u);
    EXPECT_EQ(TIMER_GetValue(0), 90000);
}
} // namespace
