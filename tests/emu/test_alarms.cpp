// The tick's three timers (protocol, 5 ms, 100 ms) on the sim host's virtual clock.
#include "common.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One virtual millisecond; returns the priority_ready bits that its tick set.
u8 tick() {
    priority_ready = 0;
    SIM_Advance(1);
    return priority_ready;
}

// Virtual times at which the tick set `bit` during the next `ms` milliseconds.
std::vector<u32> bit_times(int bit, u32 ms) {
    std::vector<u32> times;
    while (ms--)
        if (tick() & (1 << bit)) times.push_back(SIM_Now());
    return times;
}

std::vector<u32> proto_calls;
std::vector<u8> ready_at_call;
std::vector<u16> proto_returns;

u16 proto_cb() {
    proto_calls.push_back(SIM_Now());
    ready_at_call.push_back(u8(priority_ready));
    if (proto_calls.size() > proto_returns.size()) return 1000;
    return proto_returns[proto_calls.size() - 1];
}

// Every test starts with no protocol call seen and none planned.
class Alarms : public ::testing::Test {
  protected:
    void SetUp() override {
        proto_calls.clear();
        ready_at_call.clear();
        proto_returns.clear();
    }
};

// The tick starts 100 ms after the clock does; tests begin at the first tick.
u32 start_ticks() {
    SIM_StartTicks();
    return SIM_Now() + EMU_FIRST_TICK_MS;
}
} // namespace

TEST_F(Alarms, ProtocolRunsBeforeTheFiveAndHundredMsClasses) {
    u32 first = start_ticks();
    proto_returns = {50};
    CLOCK_StartTimer(EMU_FIRST_TICK_MS, proto_cb);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, EMU_FIRST_TICK_MS);
    CLOCK_SetMsecCallback(LOW_PRIORITY, EMU_FIRST_TICK_MS);
    SIM_Advance(EMU_FIRST_TICK_MS - 1);
    EXPECT_TRUE(proto_calls.empty()) << "no tick before the first 100 ms";
    EXPECT_EQ(priority_ready, 0);

    // All three are due in the same tick: the protocol sees neither class's bit yet.
    EXPECT_EQ(tick(), (1 << MEDIUM_PRIORITY) | (1 << LOW_PRIORITY));
    ASSERT_EQ(proto_calls, std::vector<u32>{first});
    EXPECT_EQ(ready_at_call[0], 0);
}

TEST_F(Alarms, ProtocolDelaysAreAddedToTheDeadline) {
    u32 first = start_ticks();
    SIM_Advance(EMU_FIRST_TICK_MS);
    // A delay is added to the deadline; 0 leaves it alone, so the next tick calls again.
    proto_returns = {4000, 0, 7};
    CLOCK_StartTimer(10, proto_cb);
    SIM_Advance(5020);
    u32 t = first + 10;
    EXPECT_EQ(proto_calls, (std::vector<u32>{t, t + 4000, t + 4001, t + 4007, t + 5007}));

    // Stopped, nothing runs; started again, the first call comes the given delay later.
    proto_calls.clear();
    proto_returns.clear();
    CLOCK_StopTimer();
    SIM_Advance(3000);
    EXPECT_TRUE(proto_calls.empty());
    u32 restart = SIM_Now();
    CLOCK_StartTimer(25, proto_cb);
    SIM_Advance(30);
    EXPECT_EQ(proto_calls, std::vector<u32>{restart + 25});
}

TEST_F(Alarms, PeriodsAreFixedWhateverTheFirstDelay) {
    start_ticks();
    SIM_Advance(EMU_FIRST_TICK_MS);
    u32 t0 = SIM_Now();
    CLOCK_SetMsecCallback(LOW_PRIORITY, 1000);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 1000);
    std::vector<u32> low = bit_times(LOW_PRIORITY, 1300);
    EXPECT_EQ(low, (std::vector<u32>{t0 + 1000, t0 + 1100, t0 + 1200, t0 + 1300}));

    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    std::vector<u32> medium = bit_times(MEDIUM_PRIORITY, 20);
    u32 now = SIM_Now() - 20;
    EXPECT_EQ(medium, (std::vector<u32>{now + 5, now + 10, now + 15, now + 20}));
    EXPECT_TRUE(bit_times(LOW_PRIORITY, 500).empty()) << "cleared stays cleared";
}

TEST_F(Alarms, LateClassesCatchUpOnConsecutiveTicks) {
    // Armed at once, while the tick only starts 100 ms later: both classes are behind.
    u32 first = start_ticks();
    u32 t0 = SIM_Now();
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 0);
    SIM_Advance(EMU_FIRST_TICK_MS - 1);

    std::vector<u32> runs;
    std::vector<u32> low;
    for (u32 ms = 0; ms < 1000 - (EMU_FIRST_TICK_MS - 1); ms++) {
        u8 bits = tick();
        if (bits & (1 << MEDIUM_PRIORITY)) runs.push_back(SIM_Now());
        if (bits & (1 << LOW_PRIORITY)) low.push_back(SIM_Now());
    }
    // Deadlines 5, 10, ... 120 are made up one a tick from the first tick on ...
    ASSERT_GE(runs.size(), 25u);
    for (u32 i = 0; i < 24; i++)
        EXPECT_EQ(runs[i], first + i) << "run " << i;
    // ... then the class is on time again, every 5 ms.
    EXPECT_EQ(runs[24], t0 + 125);
    // At one a tick: nothing is lost, nothing doubled over the long run.
    EXPECT_EQ(runs.size(), 1000u / 5);
    EXPECT_EQ(runs.back(), t0 + 1000);

    EXPECT_EQ(low, (std::vector<u32>{first, first + 1, t0 + 200, t0 + 300, t0 + 400, t0 + 500, t0 + 600,
                                     t0 + 700, t0 + 800, t0 + 900, t0 + 1000}));
}

TEST_F(Alarms, DeadlinesSurviveTheClockRollOver) {
    SIM_SetNow(0xFFFFFFFFu - 300);
    u32 first = start_ticks();
    SIM_Advance(EMU_FIRST_TICK_MS);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    proto_returns = {150, 150, 150};
    CLOCK_StartTimer(150, proto_cb);

    std::vector<u32> low, medium;
    for (int ms = 0; ms < 600; ms++) {
        u8 bits = tick();
        if (bits & (1 << MEDIUM_PRIORITY)) medium.push_back(SIM_Now());
        if (bits & (1 << LOW_PRIORITY)) low.push_back(SIM_Now());
    }
    ASSERT_LT(SIM_Now(), first) << "the clock must have wrapped";
    EXPECT_EQ(low, (std::vector<u32>{first + 100, first + 200, first + 300, first + 400, first + 500,
                                     first + 600}));
    EXPECT_EQ(medium.size(), 600u / 5);
    for (size_t i = 1; i < medium.size(); i++)
        EXPECT_EQ(medium[i] - medium[i - 1], 5u) << "at " << medium[i];
    EXPECT_EQ(proto_calls, (std::vector<u32>{first + 150, first + 300, first + 450, first + 600}));
}
