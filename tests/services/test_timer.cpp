// Model timers over virtual minutes: values, start and stop, sources, the permanent timer.
#include "inputs.h"
#include "protocol/protocol.h"
#include "services_fixture.h"
#include "target/emu_varo10/gui.h"
#include "tunes.h"
#include "timer.h"

#include <string>
#include <vector>

namespace {
// Tests fill in Model.timer, call TIMER_Init to make the settings count, and then let virtual time
// pass, so minutes of timer use take no real waiting.
class TimerTest : public ServicesTest {
  protected:
    // The length is given in seconds while TIMER_GetValue answers in milliseconds: 10 here reads
    // as 10000 there. A source of 0 means none. The val field is left alone, so permanent timers
    // set it separately.
    static void setup_timer(unsigned i, enum TimerType type, u16 seconds = 0, u8 src = 0, u8 resetsrc = 0) {
        Model.timer[i].type = type;
        Model.timer[i].timer = seconds;
        Model.timer[i].src = src;
        Model.timer[i].resetsrc = resetsrc;
    }
    // The main loop calls the timers every 100 ms.
    static void run(u32 ms) {
        // Time moves in whole steps of 100 ms, so a length that is no multiple is rounded up: 250
        // would run 300 ms.
        for (u32 t = 0; t < ms; t += 100) {
            SIM_Advance(100);
            TIMER_Update();
        }
    }
    static std::string shown(unsigned i) {
        char str[20];
        TIMER_SetString(str, TIMER_GetValue(i));
        return str;
    }
};
} // namespace

TEST_F(TimerTest, StopwatchAndCountdownRunWhileStartedAndResetStopsThem) {
    setup_timer(0, TIMER_STOPWATCH);
    setup_timer(1, TIMER_COUNTDOWN, 10);
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(1), 10000);
    run(5000);
    EXPECT_EQ(TIMER_GetValue(0), 0) << "a timer starts stopped";
    EXPECT_EQ(TIMER_GetValue(1), 10000);

    TIMER_StartStop(0);
    TIMER_StartStop(1);
    run(61500);
    EXPECT_EQ(TIMER_GetValue(0), 61500);
    // Text drops the part of a second toward zero on both sides: 61500 ms reads 01:01, and -51500
    // ms reads -00:51, not -00:52.
    EXPECT_EQ(shown(0), "01:01");
    EXPECT_EQ(TIMER_GetValue(1), -51500) << "a countdown counts on below zero";
    EXPECT_EQ(shown(1), "-00:51");

    TIMER_StartStop(0);
    run(10000);
    EXPECT_EQ(TIMER_GetValue(0), 61500);
    // A restart has to measure from now. If it measured from the last step before the stop, the 10
    // s in between would be added.
    TIMER_StartStop(0);
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 62500) << "restarting does not count the stopped time";

    // A reset also stops the timer: both were running, and 3 s later they still stand at their
    // starting values.
    TIMER_Reset(0);
    TIMER_Reset(1);
    run(3000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(TIMER_GetValue(1), 10000);
}

TEST_F(TimerTest, ProportionalTimersRunAtTheSpeedOfTheirSource) {
    setup_timer(0, TIMER_STOPWATCH_PROP, 0, INP_THROTTLE);
    setup_timer(1, TIMER_COUNTDOWN_PROP, 100, INP_AILERON);
    setup_timer(2, TIMER_STOPWATCH_PROP, 0, INP_RUDDER);
    setup_timer(3, TIMER_STOPWATCH_PROP); // no source: never advances
    set_source(INP_THROTTLE, 5000);
    set_source(INP_AILERON, -5000);
    set_source(INP_RUDDER, 15000);
    TIMER_Init();
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        TIMER_StartStop(i); // no effect on proportional timers: they always run
    run(60000);
    // Half speed for 60 s gives 30 s. Sources use 10000 for 100 %, so 5000 is 50 %.
    EXPECT_EQ(TIMER_GetValue(0), 30000);
    EXPECT_EQ(TIMER_GetValue(1), 100000 - 30000) << "either direction counts";
    EXPECT_EQ(TIMER_GetValue(2), 60000) << "the speed is capped at 100 %";
    EXPECT_EQ(TIMER_GetValue(3), 0);

    // Rounding: each 100 ms step advances by whole milliseconds of (delta * rate) / 100.
    set_source(INP_THROTTLE, 2599); // 25 %
    TIMER_Reset(0);
    run(1000);
    // 2599 is cut to 25 % first, so a step adds 100 * 25 / 100 = 25 ms and ten steps give 250, not
    // 259.
    EXPECT_EQ(TIMER_GetValue(0), 250);
}

TEST_F(TimerTest, SwitchStartsAndStopsAndResetSourceKeepsReset) {
    setup_timer(0, TIMER_STOPWATCH, 0, INP_GEAR1);
    // The 0x80 bit inverts the switch: this timer runs while GEAR1 is off. INP_MIX2 holds it at
    // its starting value while that source is on.
    setup_timer(1, TIMER_STOPWATCH, 0, INP_GEAR1 | 0x80, INP_MIX2);
    set_source(INP_GEAR1, -10000);
    set_source(INP_MIX2, -10000);
    TIMER_Init();
    run(2000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    // The first of the 20 updates starts the timer and counts nothing, so 19 steps of 100 ms
    // remain.
    EXPECT_EQ(TIMER_GetValue(1), 1900) << "inverted switch, on from the first update";

    set_source(INP_GEAR1, 10000);
    run(3000);
    EXPECT_EQ(TIMER_GetValue(0), 2900) << "starts at the update that sees the switch";
    EXPECT_EQ(TIMER_GetValue(1), 1900);

    // Reset while the switch is on: back to 0, and running again from the next update.
    TIMER_Reset(0);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 900);

    // The switch beats the user's start/stop.
    TIMER_StartStop(0);
    run(1000);
    // The user's stop lasts until the next update, which sees the switch on and starts the timer
    // again. That costs one step: 900 + 900 = 1800.
    EXPECT_EQ(TIMER_GetValue(0), 1800);

    // GEAR1 off would let the inverted timer run, so the 0 after 5 s comes from the reset source
    // alone.
    set_source(INP_GEAR1, -10000);
    set_source(INP_MIX2, 10000);
    run(5000);
    EXPECT_EQ(TIMER_GetValue(1), 0) << "held reset source";
    set_source(INP_MIX2, -9000); // -90 % is off
    run(1000);
    // Once the reset source lets go, the first update starts the timer again and the other nine
    // count.
    EXPECT_EQ(TIMER_GetValue(1), 900);
}

TEST_F(TimerTest, PermanentTimerAccumulatesIntoTheModelAndStopsAtItsTop) {
    setup_timer(2, TIMER_PERMANENT);
    Model.timer[2].val = 3600000;
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), 3600000);
    EXPECT_EQ(shown(2), "01:00:00");
    TIMER_StartStop(2);
    run(90000);
    EXPECT_EQ(TIMER_GetValue(2), 3690000);
    // The running time goes into the model while the timer runs, not at a separate save step, so a
    // model save finds it up to date.
    EXPECT_EQ(Model.timer[2].val, 3690000u);

    // What the model keeps is what the next start continues from.
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), 3690000);
    run(1000);
    EXPECT_EQ(TIMER_GetValue(2), 3690000) << "stopped after a load";

    TIMER_SetValue(2, TIMER_PERMANENT_MAX);
    EXPECT_EQ(Model.timer[2].val, (u32)TIMER_PERMANENT_MAX);
    EXPECT_EQ(shown(2), "99:59:59");
    TIMER_StartStop(2);
    // A single step past the top is enough to show whether the value stops there or wraps.
    run(100);
    EXPECT_EQ(TIMER_GetValue(2), TIMER_PERMANENT_MAX) << "hours of use are kept, not wrapped to 0";
    EXPECT_EQ(Model.timer[2].val, (u32)TIMER_PERMANENT_MAX);
    run(60000);
    EXPECT_EQ(shown(2), "99:59:59");

    // Out of range the other way (a damaged record) the value stops at the ends too.
    Model.timer[2].val = 4000000000u;
    // 4000000000 does not fit a signed 32-bit value and would turn into -294967296. The limit has
    // to apply before the conversion, or the timer would end at 0 instead of the top.
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), TIMER_PERMANENT_MAX);
    TIMER_SetValue(2, TIMER_PERMANENT_MAX + 1000);
    EXPECT_EQ(TIMER_GetValue(2), TIMER_PERMANENT_MAX);
}



TEST_F(TimerTest, SetValueOnlyForPermanentTimers) {
    setup_timer(0, TIMER_STOPWATCH);
    setup_timer(1, TIMER_PERMANENT);
    TIMER_Init();
    TIMER_SetValue(0, 5000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    TIMER_SetValue(1, 5000);
    EXPECT_EQ(TIMER_GetValue(1), 5000);
    TIMER_SetValue(1, -1);
    // A negative value is raised to 0, the lower end of a permanent timer.
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST_F(TimerTest, TimerNumbersAndSourcesOutOfRangeAreHarmless) {
    // NUM_TIMERS is the first index past the last timer. The three calls have to leave everything
    // as it is, and reading such a timer gives 0.
    TIMER_StartStop(NUM_TIMERS);
    TIMER_Reset(NUM_TIMERS);
    TIMER_SetValue(NUM_TIMERS, 1);
    EXPECT_EQ(TIMER_GetValue(NUM_TIMERS), 0);

    // A source number past the last source acts as none: the timer stays under user control.
    setup_timer(0, TIMER_STOPWATCH, 0, 0x7F, 0x7E);
    setup_timer(1, TIMER_STOPWATCH_PROP, 0, 100);
    TIMER_Init();
    TIMER_StartStop(0);
    run(1000);
    // Had the unknown sources counted as a switch or a held reset, the user's start would not have
    // lasted.
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST(TimerText, FormatAndNames) {
    // The sign comes from the milliseconds, before they are cut to seconds, so -1 gives -00:00.
    // INT32_MIN has no positive counterpart in 32 bits; its 2147483 s are 596 h, 31 min and 23 s.
    // Hours appear once there is a full one.
    struct {
        s32 ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},          {-1, "-00:00"},       {61500, "01:01"},        {-5000, "-00:05"},
        {3725000, "01:02:05"}, {-3599999, "-59:59"}, {359999899, "99:59:59"}, {INT32_MIN, "-596:31:23"}};
    for (auto &c : cases) {
        char str[20];
        TIMER_SetString(str, c.ms);
        EXPECT_STREQ(str, c.text) << c.ms;
    }
    char name[20];
    EXPECT_STREQ(TIMER_Name(name, 0), "Timer1");
    EXPECT_STREQ(TIMER_Name(name, 3), "Timer4");
}

// While the radio waits for the start-up safety check, timers stand still; once it passes
// they go on from where they stood, without counting the wait.
TEST_F(TimerTest, FrozenWhileTheRadioWaitsForTheSafetyCheck) {
    setup_timer(0, TIMER_STOPWATCH);
    setup_timer(1, TIMER_STOPWATCH_PROP, 0, INP_THROTTLE);
    setup_timer(2, TIMER_COUNTDOWN, 60);
    set_source(INP_THROTTLE, 10000);
    TIMER_Init();
    TIMER_StartStop(0);
    TIMER_StartStop(2);
    run(1000);

    // The aileron has to be at its minimum for the check to pass. At the centre PROTOCOL_Init
    // leaves the radio waiting.
    Model.safety[INP_AILERON] = SAFE_MIN;
    set_source(INP_AILERON, 0);
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    // The timers are still updated while the radio waits, so it is the update itself that must let
    // this time go by uncounted.
    run(10000);
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_EQ(TIMER_GetValue(1), 1000);
    EXPECT_EQ(TIMER_GetValue(2), 59000);

    set_source(INP_AILERON, -10000);
    // The stick alone does not end the wait in this test; the check is made again by a new
    // PROTOCOL_Init.
    PROTOCOL_Init(0);
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    run(1000);
    // If the wait were only held back and added afterwards, this would read 12000.
    EXPECT_EQ(TIMER_GetValue(0), 2000);
    EXPECT_EQ(TIMER_GetValue(1), 2000);
    EXPECT_EQ(TIMER_GetValue(2), 58000);
}

namespace {
// Adds sounds to the timer tests. played() hands over what has sounded since it was last called
// and empties the list, so an expectation covers just the time since the one before it.
class TimerToneTest : public TimerTest {
  protected:
    void SetUp() override {
        TimerTest::SetUp();
        write_test_tunes();
        Transmitter.volume = 10;
        // The list is emptied last, so nothing left from the set-up counts as a timer sound.
        SIM_ClearTones();
    }
};
} // namespace

TEST_F(TimerToneTest, CountdownAlarmsAtZeroWithoutAlerts) {
    setup_timer(2, TIMER_COUNTDOWN, 10);
    TIMER_Init();
    u32 start = SIM_Now();
    TIMER_StartStop(2);
    run(10000);
    EXPECT_EQ(TIMER_GetValue(2), 0);
    EXPECT_EQ(played(), std::vector<Played>{}) << "reaching zero is not yet passing it";
    run(100);
    // At 10000 ms the value is exactly 0 and silent; the next step takes it to -100 and sounds the
    // tune. Timer index 2 has alarm3.
    EXPECT_EQ(played(), (std::vector<Played>{{start + 10100, "alarm3"}})) << "the timer's own tune";
    run(60000);
    EXPECT_EQ(played(), std::vector<Played>{}) << "no repeats with a time-up interval of 0";
    EXPECT_EQ(shown(2), "-01:00");
}

TEST_F(TimerToneTest, CountdownPreAlertsAndTimeUpRepeats) {
    auto &cfg = Transmitter.countdown_timer_settings;
    cfg.prealert_time = 30000;
    cfg.prealert_interval = 10000;
    cfg.timeup_interval = 10000;
    setup_timer(1, TIMER_COUNTDOWN, 60);
    TIMER_Init();
    u32 start = SIM_Now();
    TIMER_StartStop(1);
    run(85000);
    // The 60 s timer warns with 30, 20 and 10 s left and sounds its alarm one step past zero. The
    // repeats follow the timer value, at -10 s and -20 s, so they come at 70000 and not at 70100.
    EXPECT_EQ(played(), (std::vector<Played>{{start + 30000, "timer_warning"},
                                             {start + 40000, "timer_warning"},
                                             {start + 50000, "timer_warning"},
                                             {start + 60100, "alarm2"},
                                             {start + 70000, "alarm2"},
                                             {start + 80000, "alarm2"}}));

    // A step that jumps over several multiples sounds once; none in the last interval.
    cfg.prealert_interval = 3000;
    TIMER_Reset(1);
    // The reset stopped the timer, so it has to be started again.
    TIMER_StartStop(1);
    run(30100); // at 29.9 s
    u32 t0 = SIM_Now();
    // The warning at exactly 30 s has sounded by now and is dropped, so the list below starts with
    // the long step.
    SIM_ClearTones();
    SIM_Advance(6000); // one update sees 6 s pass: 29.9 s -> 23.9 s crosses 27 s and 24 s
    TIMER_Update();
    run(24000);
    std::vector<Played> expect = {{t0 + 6000, "timer_warning"}};
    // From 29.9 s the timer reaches a given value 29900 minus that value later: 21 s at 8900 ms, 3
    // s at 26900 ms. The unsigned counter ends at 0 and does not wrap.
    for (u32 at = 21000; at >= 3000; at -= 3000)
        expect.push_back({t0 + 29900 - at, "timer_warning"});
    expect.push_back({t0 + 30000, "alarm2"});
    EXPECT_EQ(played(), expect);
}

TEST_F(TimerToneTest, ProportionalCountdownWarnsAtItsOwnPace) {
    auto &cfg = Transmitter.countdown_timer_settings;
    cfg.prealert_time = 30000;
    cfg.prealert_interval = 10000;
    setup_timer(3, TIMER_COUNTDOWN_PROP, 40, INP_THROTTLE);
    set_source(INP_THROTTLE, 5000);
    TIMER_Init();
    u32 start = SIM_Now();
    run(100000);
    // At half speed 10 s on the timer take 20 s of real time. After 80 s the value is 0, and the
    // next step passes it by 50 ms, which is enough for the alarm.
    EXPECT_EQ(played(), (std::vector<Played>{{start + 20000, "timer_warning"},
                                             {start + 40000, "timer_warning"},
                                             {start + 60000, "timer_warning"},
                                             {start + 80100, "alarm4"}}));
}

namespace {
// Starts from a radio at rest, with sticks centred, no button held and the power alarm set to one
// minute, so a sound comes from idling alone.
class PowerAlarmTest : public TimerToneTest {
  protected:
    void SetUp() override {
        TimerToneTest::SetUp();
        Transmitter.power_alarm = 1;
        set_stick_positions(); // centred, throttle at the bottom
        gui.buttons = 0;
    }
};
} // namespace

TEST_F(PowerAlarmTest, SoundsAfterTheIdleMinutesAndEveryTwoSecondsAfter) {
    u32 start = SIM_Now();
    run(66000);
    // The alarms are 2100 ms apart: exactly 2000 ms after one nothing sounds yet, and the next
    // update comes 100 ms later.
    EXPECT_EQ(played(),
              (std::vector<Played>{
                  {start + 60200, "shutdown"}, {start + 62300, "shutdown"}, {start + 64400, "shutdown"}}));
    // The throttle may rest anywhere; moving it counts.
    gui.elevator = 7; // mode 2: the left vertical stick is the throttle
    // One update has to see the new throttle position, since the minute starts over from there.
    run(100);
    played();
    run(59900);
    EXPECT_EQ(played(), std::vector<Played>{});
    run(300);
    // The throttle stays off its bottom position for the whole minute, so a position alone does
    // not hold the alarm back.
    EXPECT_EQ(played().size(), 1u) << "a resting throttle is idle";
}

TEST_F(PowerAlarmTest, AnyMovementOrButtonStartsTheMinuteAgain) {
    struct {
        // The control points at the stick value in the emulated window, so one loop can move all
        // four. The names follow mode 2, where the throttle and elevator functions sit on each
        // other's field.
        const char *what;
        int *control;
        int moved;
    } moves[] = {{"aileron", &gui.aileron, 7},
                 {"rudder", &gui.rudder, 3},
                 {"elevator", &gui.throttle, 7}, // mode 2: the right vertical stick
                 {"throttle", &gui.elevator, 1}};
    for (auto &m : moves) {
        set_stick_positions();
        run(50000);
        // The resting place is kept so that a stick can go back to it after one step; the throttle
        // stays where it was moved.
        int rest = *m.control;
        *m.control = m.moved;
        run(100);
        *m.control = m.what == std::string("throttle") ? m.moved : rest;
        run(59800);
        played();
        EXPECT_EQ(played(), std::vector<Played>{}) << m.what;
        run(300);
        // The alarm comes 60100 ms after the update that saw the stick moved, within these last
        // 300 ms.
        EXPECT_EQ(played().size(), 1u) << m.what;
    }
    run(50000);
    // Nothing has moved since the last alarm, so the alarm may have repeated during the wait.
    // Those sounds are dropped before the button is tried.
    played();
    gui.buttons = 1;
    // The press has to last for one update, or the timers would not see it.
    run(100);
    gui.buttons = 0;
    run(59900);
    EXPECT_EQ(played(), std::vector<Played>{}) << "button";
    run(200);
    EXPECT_EQ(played().size(), 1u);

    Transmitter.power_alarm = 0;
    // Drops sounds from before the alarm was switched off, so the three silent minutes are judged
    // alone.
    played();
    run(180000);
    EXPECT_EQ(played(), std::vector<Played>{}) << "off";
}
