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
#include "target/emu_varo10/gui.h"

#include <cstdlib>
#include <cstring>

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

void SIM_Reset() {
    now_ms = 0;
    first_tick = 0;
    ticking = false;
    EMU_ResetTimers();
    priority_ready = 0;
    SIM_ResetSound();
    SIM_ResetRadio();
    SIM_ResetScript();
    EMU_ReleaseInputs();
    memset(&gui, 0, sizeof gui);
    emu_uart_rate_hook = nullptr;
    emu_uart_send_hook = nullptr;
}

void CLOCK_Init() {
    SIM_StartTicks();
}

namespace {
// Milliseconds from now to `at`, at least 1: what is due now runs at the next millisecond.
u32 until(u32 at) {
    s32 d = (s32)(at - now_ms);
    return d < 1 ? 1 : (u32)d;
}
} // namespace

// A millisecond in which no timer is due and no note ends does nothing, so time jumps over
// such stretches straight to the next one that does something: the same ticks run, at the
// same virtual times, in the same order.
void SIM_Advance(u32 ms) {
    u32 end = now_ms + ms;
    while (now_ms != end) {
        u32 step = end - now_ms;
        u32 at;
        if (ticking && EMU_NextDeadline(&at)) {
            if ((s32)(first_tick - at) > 0) at = first_tick;
            if (until(at) < step) step = until(at);
        }
        if (SIM_SoundNextEnd(&at) && until(at) < step) step = until(at);
        now_ms += step;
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
