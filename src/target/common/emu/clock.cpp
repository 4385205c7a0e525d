// The clock's share common to both hosts: the tick's three software timers, the watchdog and
// the power operations that need no window system. Each host adds its own time source, tick
// and sleep (fltk/clock.cpp, sim/clock.cpp).
//
// Deadlines are absolute milliseconds of CLOCK_getms and are compared wrap-safely, so the
// 32-bit clock may roll over. Each class advances its deadline from the old deadline, not
// from now, so that after a delay it catches up on consecutive ticks and keeps its long-run rate.
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

namespace {
enum { PROTO_TIMER = 2 };
constexpr u32 PERIOD[LAST_PRIORITY] = {5, 100};

volatile u32 msec_cbtime[3];
// With a microsecond clock (the sim host's real radio rate) the protocol timer keeps its own
// deadline in microseconds and runs outside the millisecond tick, when the host says.
uint64_t (*now_us)();
uint64_t proto_due_us;
volatile u8 timer_enable;
u16 (*volatile timer_callback)(void);
volatile u32 runs[3];

bool due(u32 now, u32 deadline) {
    return (s32)(now - deadline) >= 0;
}
} // namespace

void (*emu_proto_timer_hook)(u16 delay);
void (*emu_timers_changed_hook)();

namespace {
void changed() {
    if (emu_timers_changed_hook) emu_timers_changed_hook();
}
} // namespace

void CLOCK_SetMsecCallback(int cb, u32 msec) {
    msec_cbtime[cb] = CLOCK_getms() + msec;
    timer_enable |= 1 << cb;
    changed();
}

void CLOCK_ClearMsecCallback(int cb) {
    timer_enable &= ~(1 << cb);
    changed();
}

void CLOCK_StartTimer(unsigned us, u16 (*cb)(void)) {
    timer_callback = cb;
    msec_cbtime[PROTO_TIMER] = CLOCK_getms() + us;
    if (now_us) proto_due_us = now_us() + us;
    timer_enable |= 1 << PROTO_TIMER;
    changed();
}

void CLOCK_StopTimer() {
    timer_enable &= ~(1 << PROTO_TIMER);
    changed();
}

bool EMU_NextDeadline(u32 *ms) {
    u32 now = CLOCK_getms();
    bool any = false;
    s32 soonest = 0;
    for (int t = 0; t < 3; t++) {
        if (!(timer_enable & (1 << t)) || (t == PROTO_TIMER && (!timer_callback || now_us))) continue;
        s32 until = (s32)(msec_cbtime[t] - now);
        if (!any || until < soonest) soonest = until;
        any = true;
    }
    if (any) *ms = now + (u32)(soonest > 0 ? soonest : 0);
    return any;
}

void EMU_ResetTimers() {
    now_us = nullptr;
    proto_due_us = 0;
    timer_enable = 0;
    timer_callback = nullptr;
    for (int t = 0; t < 3; t++)
        msec_cbtime[t] = runs[t] = 0;
}

void CLOCK_StartWatchdog() {}

void CLOCK_ResetWatchdog() {
    // The first call after the window came up: the stick mode is known by now.
    if (gui.init) {
        gui.init = 0;
        set_stick_positions();
    }
}

int PWR_CheckPowerSwitch() {
    EMU_CheckEvents();
    return gui.powerdown;
}

void PWR_Init() {}
void PWR_JumpToProgrammer() {}

void Delay(u32 count) {
    volatile u32 c = count;
    while (c)
        c = c - 1;
}

u32 EMU_AlarmRuns(int timer) {
    return runs[timer];
}

void EMU_SetMicrosecondClock(uint64_t (*clock)()) {
    now_us = clock;
}

bool EMU_ProtoDeadlineUs(uint64_t *us) {
    if (!now_us || !timer_callback || !(timer_enable & (1 << PROTO_TIMER))) return false;
    *us = proto_due_us;
    return true;
}

void EMU_RunProtoTimer() {
    uint64_t at;
    if (!EMU_ProtoDeadlineUs(&at) || now_us() < at) return;
    u16 next = timer_callback();
    if (emu_proto_timer_hook) emu_proto_timer_hook(next);
    runs[PROTO_TIMER]++;
    // A delay of 0 keeps the deadline, which the tick would meet again a millisecond later.
    proto_due_us += next ? next : 1000;
}

void ALARMhandler() {
    if (!now_us && timer_callback && (timer_enable & (1 << PROTO_TIMER)) &&
        due(CLOCK_getms(), msec_cbtime[PROTO_TIMER])) {
        u16 next = timer_callback();
        if (emu_proto_timer_hook) emu_proto_timer_hook(next);
        runs[PROTO_TIMER]++;
        if (next) msec_cbtime[PROTO_TIMER] += next;
    }
    if ((timer_enable & (1 << MEDIUM_PRIORITY)) && due(CLOCK_getms(), msec_cbtime[MEDIUM_PRIORITY])) {
        medium_priority_cb();
        runs[MEDIUM_PRIORITY]++;
        priority_ready |= 1 << MEDIUM_PRIORITY;
        msec_cbtime[MEDIUM_PRIORITY] += PERIOD[MEDIUM_PRIORITY];
    }
    if ((timer_enable & (1 << LOW_PRIORITY)) && due(CLOCK_getms(), msec_cbtime[LOW_PRIORITY])) {
        priority_ready |= 1 << LOW_PRIORITY;
        runs[LOW_PRIORITY]++;
        msec_cbtime[LOW_PRIORITY] += PERIOD[LOW_PRIORITY];
    }
}
