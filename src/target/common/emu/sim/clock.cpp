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
// The real radio rate: a microsecond clock beside the millisecond one, for the protocol timer.
bool real_rate;
uint64_t total_ms; // milliseconds advanced since the start, never wrapping
u32 sub_us;        // microseconds into the current millisecond

uint64_t clock_us() {
    return total_ms * 1000 + sub_us;
}
} // namespace

uint64_t SIM_NowUs() {
    return clock_us();
}

void SIM_RadioRateReal(bool on) {
    real_rate = on;
    EMU_SetMicrosecondClock(on ? clock_us : nullptr);
}

bool SIM_RadioRateIsReal() {
    return real_rate;
}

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
    real_rate = false;
    total_ms = 0;
    sub_us = 0;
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
        uint64_t proto_at;
        if (real_rate && EMU_ProtoDeadlineUs(&proto_at) && proto_at < (total_ms + step) * 1000) {
            // The protocol is due before the next millisecond that does anything: go there
            // (the milliseconds passed on the way hold nothing) and run it.
            if (proto_at > clock_us()) {
                u32 ms = (u32)(proto_at / 1000 - total_ms);
                now_ms += ms;
                total_ms += ms;
                sub_us = (u32)(proto_at % 1000);
            }
            EMU_RunProtoTimer();
            continue;
        }
        now_ms += step;
        total_ms += step;
        sub_us = 0;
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
