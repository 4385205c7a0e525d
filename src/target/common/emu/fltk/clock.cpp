// Clock, scheduling and power of the window host.
//
// The tick thread (ticker.cpp) runs the tick on a 1 ms grid under the firmware lock, waking
// only for the grid ticks where a timer is due; the
// main thread holds that lock while it runs firmware code and lets it go only in the main
// loop's sleep and in spin turns, so tick code behaves like an interrupt handler that can only
// strike while the main loop waits.
#include "target/common/emu/emu.h"

#include <FL/Fl.H>

#include <unistd.h>

#include <cstdlib>

namespace {
// Tick statistics, printed at exit when CORVANE_TICK_STATS asks for them (benchmarks). The
// 5 ms class is counted over one minute that starts once it has run steadily for a second,
// so that the catch-up after start-up is not counted.
constexpr u32 SETTLE_MS = 1000;
constexpr u32 SPAN_MS = 60000;
bool stats_wanted;
bool medium_seen;
u32 medium_first_ms;
bool span_started;
u32 span_start_ms;
u32 span_start_runs;
bool span_done;
u32 span_runs;
bool main_loop_reached;
u32 startup_ms;

void timer_proc() {
    if (stats_wanted && medium_seen) {
        // Counted before this tick's runs: the span holds the ticks of [start, start + SPAN_MS).
        u32 now = CLOCK_getms();
        if (!span_started && now - medium_first_ms >= SETTLE_MS) {
            span_started = true;
            span_start_ms = now;
            span_start_runs = EMU_AlarmRuns(MEDIUM_PRIORITY);
        } else if (span_started && !span_done && now - span_start_ms >= SPAN_MS) {
            span_done = true;
            span_runs = EMU_AlarmRuns(MEDIUM_PRIORITY) - span_start_runs;
        }
    }
    ALARMhandler();
    if (stats_wanted && !medium_seen && EMU_AlarmRuns(MEDIUM_PRIORITY)) {
        medium_seen = true;
        medium_first_ms = CLOCK_getms();
    }
}

void print_stats() {
    // Runs at exit on the main thread, which holds the ticks off by now.
    EmuTickerStats t = EMU_TickerStats();
    fprintf(stderr, "tick stats: %u ticks in %u ms, %u rescheduled late, latest start %u us after due\n",
            t.ticks, CLOCK_getms(), t.regrids, t.max_late_us);
    fprintf(stderr, "tick stats: 5 ms class: %u runs, 100 ms class: %u runs, protocol: %u runs\n",
            EMU_AlarmRuns(MEDIUM_PRIORITY), EMU_AlarmRuns(LOW_PRIORITY), EMU_AlarmRuns(LAST_PRIORITY));
    if (span_done)
        fprintf(stderr, "tick stats: 5 ms class: %u runs in %u ms (%u expected)\n", span_runs, SPAN_MS,
                SPAN_MS / 5);
    if (main_loop_reached) fprintf(stderr, "tick stats: start-up to the idle main loop: %u ms\n", startup_ms);
}
} // namespace

// Milliseconds since the process started, on the monotonic clock: a step of the wall clock
// must neither freeze the timers nor make them run a burst. The tick thread sleeps by the same
// clock.
u32 CLOCK_getms() {
    return EMU_MonotonicMs();
}

void CLOCK_Init() {
    const char *stats = getenv("CORVANE_TICK_STATS");
    if (stats && *stats && *stats != '0') {
        stats_wanted = true;
        atexit(print_stats);
    }
    if (!EMU_StartTicker(EMU_FIRST_TICK_MS, timer_proc, EMU_NextDeadline)) {
        tfp_printf("Couldn't start timer\n");
        fflush(stdout);
        exit(1);
    }
}

void CLOCK_Spin() {
    EMU_TickerSpin();
}

void PWR_Sleep() {
    if (stats_wanted && !main_loop_reached) {
        main_loop_reached = true;
        startup_ms = CLOCK_getms();
    }
    EMU_ReleaseTicks();
    Fl::wait(0.1);
    EMU_HoldTicks();
}

void PWR_Shutdown() {
    fflush(stdout);
    exit(0);
}

void _usleep(u32 usec) {
    usleep(usec);
}
