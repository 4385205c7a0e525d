// Virtual time for the headless host.
//
// The sim host treats the processor as infinitely fast: no virtual time passes while firmware
// code runs. Time moves only where the firmware waits -- the main loop's sleep, and every turn
// of a busy wait (CLOCK_Spin) -- and each virtual millisecond that passes runs its tick
// synchronously, in order, on the main thread. Ticks therefore never overlap main-thread code,
// keep their order and catch-up rule, and a run is repeatable to the millisecond: an hour of
// transmitter time takes seconds.
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"

#include <cstdlib>

namespace {
u32 now_ms;
u32 first_tick = 0;
bool ticking;
} // namespace

u32 CLOCK_getms() {
    return now_ms;
}
u32 SIM_Now() {
    return now_ms;
}
void SIM_SetNow(u32 ms) {
    now_ms = ms;
}

void SIM_StartTicks() {
    first_tick = now_ms + EMU_FIRST_TICK_MS;
    ticking = true;
}

void CLOCK_Init() {
    SIM_StartTicks();
}

void SIM_Advance(u32 ms) {
    while (ms--) {
        now_ms++;
        if (ticking && (s32)(now_ms - first_tick) >= 0) ALARMhandler();
        SIM_SoundAdvance(now_ms);
    }
}

void CLOCK_Spin() {
    SIM_Advance(1);
    SIM_RunDueEvents();
}

void PWR_Sleep() {
    constexpr u32 SLEEP_LIMIT_MS = 100;
    u32 until = SIM_NextEventTime(now_ms, SLEEP_LIMIT_MS);
    SIM_Advance(until - now_ms);
    SIM_RunDueEvents();
}

// Transceiver drivers wait between register writes; no virtual time passes in code.
void _usleep(u32 usec) {
    (void)usec;
}

void PWR_Shutdown() {
    fflush(stdout);
    exit(0);
}
