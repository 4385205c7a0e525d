// Model timers over virtual minutes: values, start and stop, sources, the permanent timer.
#include "inputs.h"
#include "protocol/protocol.h"
#include "services_fixture.h"
#include "timer.h"

#include <string>

namespace {
class TimerTest : public ServicesTest {
  protected:
    static void setup_timer(unsigned i, enum TimerType type, u16 seconds = 0, u8 src = 0, u8 resetsrc = 0) {
        Model.timer[i].type = type;
        Model.timer[i].timer = seconds;
        Model.timer[i].src = src;
        Model.timer[i].resetsrc = resetsrc;
    }
    // The main loop calls the timers every 100 ms.
    static void run(u32 ms) {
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
    EXPECT_EQ(shown(0), "01:01");
    EXPECT_EQ(TIMER_GetValue(1), -51500) << "a countdown counts on below zero";
    EXPECT_EQ(shown(1), "-00:51");

    TIMER_StartStop(0);
    run(10000);
    EXPECT_EQ(TIMER_GetValue(0), 61500);
    TIMER_StartStop(0);
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 62500) << "restarting does not count the stopped time";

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
    EXPECT_EQ(TIMER_GetValue(0), 30000);
    EXPECT_EQ(TIMER_GetValue(1), 100000 - 30000) << "either direction counts";
    EXPECT_EQ(TIMER_GetValue(2), 60000) << "the speed is capped at 100 %";
    EXPECT_EQ(TIMER_GetValue(3), 0);

    // Rounding: each 100 ms step advances by whole milliseconds of (delta * rate) / 100.
    set_source(INP_THROTTLE, 2599); // 25 %
    TIMER_Reset(0);
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 250);
}

TEST_F(TimerTest, SwitchStartsAndStopsAndResetSourceKeepsReset) {
    setup_timer(0, TIMER_STOPWATCH, 0, INP_GEAR1);
    setup_timer(1, TIMER_STOPWATCH, 0, INP_GEAR1 | 0x80, INP_MIX2);
    set_source(INP_GEAR1, -10000);
    set_source(INP_MIX2, -10000);
    TIMER_Init();
    run(2000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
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
    EXPECT_EQ(TIMER_GetValue(0), 1800);

    set_source(INP_GEAR1, -10000);
    set_source(INP_MIX2, 10000);
    run(5000);
    EXPECT_EQ(TIMER_GetValue(1), 0) << "held reset source";
    set_source(INP_MIX2, -9000); // -90 % is off
    run(1000);
    EXPECT_EQ(TIMER_GetValue(1), 900);
}

TEST_F(TimerTest, PermanentTimerAccumulatesIntoTheModelAndWraps) {
    setup_timer(2, TIMER_PERMANENT);
    Model.timer[2].val = 3600000;
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), 3600000);
    EXPECT_EQ(shown(2), "01:00:00");
    TIMER_StartStop(2);
    run(90000);
    EXPECT_EQ(TIMER_GetValue(2), 3690000);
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
    run(100);
    EXPECT_EQ(TIMER_GetValue(2), 0);
    EXPECT_EQ(Model.timer[2].val, 0u);

    // A stored value out of range (a damaged model file) starts from 0, as a wrap would.
    Model.timer[2].val = 4000000000u;
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(2), 0);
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
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST_F(TimerTest, TimerNumbersAndSourcesOutOfRangeAreHarmless) {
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
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST(TimerText, FormatAndNames) {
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

    Model.safety[INP_AILERON] = SAFE_MIN;
    set_source(INP_AILERON, 0);
    PROTOCOL_Init(0);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    run(10000);
    EXPECT_EQ(TIMER_GetValue(0), 1000);
    EXPECT_EQ(TIMER_GetValue(1), 1000);
    EXPECT_EQ(TIMER_GetValue(2), 59000);

    set_source(INP_AILERON, -10000);
    PROTOCOL_Init(0);
    ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 2000);
    EXPECT_EQ(TIMER_GetValue(1), 2000);
    EXPECT_EQ(TIMER_GetValue(2), 58000);
}
