// The window host's tick thread, and the lock that keeps ticks and firmware code apart.
//
// On the transmitter the tick is an interrupt: it never runs at the same time as the main loop.
// Here the main thread holds `firmware` whenever it runs firmware code and lets go only where
// it waits (the window system's event wait, a turn of a busy wait); the tick thread takes it
// for the whole tick. A tick therefore never starts while the main thread is inside a printf
// or a file read, so tick code may print and read files without meeting a C library stream
// lock that the main thread holds, and cannot deadlock on one.
//
// Ticks sit on a 1 ms grid, but an idle emulator should not wake a thousand times a second to
// find nothing due. Given the timers' next deadline, the thread sleeps to the first grid tick
// at or after it, which is the tick that would have run the timer anyway; a change of the
// timers wakes it to look again. It sleeps on a futex with an absolute deadline: one system
// call per wake, which matters on machines where every wake is dear (a condition variable's
// timed wait costs several). A tick that still leaves a timer due (a class catching up, a
// protocol asking to be called again at once) is followed by the very next grid tick.
//
// Lives beside the shared host code (not in fltk/) so that the test program, which links the
// sim host, can run the real thread.
#include "target/common/emu/emu.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto TICK = std::chrono::milliseconds(1);
// With no timer enabled the thread still looks now and then; a change of the timers wakes it
// at once anyway.
constexpr auto IDLE_LOOK = std::chrono::seconds(1);

const Clock::time_point epoch = Clock::now();

// Never destroyed: the tick thread goes on until the process is gone, past the destructors
// that exit() runs.
std::mutex &firmware = *new std::mutex;
// Signalled after every tick, so that a spin turn can wait for exactly one.
std::condition_variable &ticked = *new std::condition_variable;
// Moved on by every change of the timers; the tick thread sleeps on it, so a change wakes it,
// and one made between its look at the timers and its sleep makes the sleep return at once.
std::atomic<u32> timers_seq;
static_assert(sizeof(timers_seq) == sizeof(u32) && std::atomic<u32>::is_always_lock_free);
// Set while the tick thread sleeps (or is about to): only then does a change need a wake call.
std::atomic<bool> sleeping;
// Touched by the main thread only.
bool main_holds;

void (*tick_fn)();
bool (*deadline_fn)(u32 *ms);
Clock::time_point first_tick;
std::thread *thread;
bool stopping; // under `firmware`
std::atomic<u32> tick_count;
std::atomic<u32> max_late_us;
std::atomic<u32> regrids;

// The grid tick, from `next` on, that the timers want next.
Clock::time_point wanted_tick(Clock::time_point next) {
    if (!deadline_fn) return next;
    u32 due;
    if (!deadline_fn(&due)) return next + IDLE_LOOK;
    u32 now_ms = EMU_MonotonicMs();
    // Due already: the next grid tick. Rounding `now` up to the grid instead would chase the
    // clock for ever when the grid ticks lie late in their milliseconds: by the time the thread
    // wakes for that tick the clock is a millisecond on, and the round-up with it.
    if ((s32)(due - now_ms) <= 0) return next;
    auto at = epoch + std::chrono::milliseconds((long long)now_ms + (s32)(due - now_ms));
    if (at <= next) return next;
    // Round up to the grid: the first tick at or after the deadline.
    auto ticks = (at - next + TICK - Clock::duration(1)) / TICK;
    return next + ticks * TICK;
}

// Sleeps until `until` or until timers_seq is no longer `seen`. The steady clock is the
// monotonic clock the futex deadline is taken on.
void sleep_until(Clock::time_point until, u32 seen) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    timespec at{(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
    syscall(SYS_futex, reinterpret_cast<u32 *>(&timers_seq), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen, &at,
            nullptr, FUTEX_BITSET_MATCH_ANY);
}

void tick_thread() {
    Clock::time_point next = first_tick;
    std::unique_lock<std::mutex> lock(firmware);
    for (;;) {
        Clock::time_point wake;
        for (;;) {
            if (stopping) return;
            // Read before the timers are looked at: a change after it ends the sleep.
            u32 seen = timers_seq.load();
            wake = wanted_tick(next);
            if (Clock::now() >= wake) break;
            sleeping.store(true);
            lock.unlock();
            sleep_until(wake, seen);
            sleeping.store(false);
            lock.lock();
        }
        Clock::time_point start = Clock::now();
        tick_fn();
        tick_count.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        ticked.notify_all();

        long long late = std::chrono::duration_cast<std::chrono::microseconds>(start - wake).count();
        if (late > (long long)max_late_us.load(std::memory_order_relaxed))
            max_late_us.store(late > 0xFFFFFFFFll ? 0xFFFFFFFFu : (u32)late, std::memory_order_relaxed);
        next = wake + TICK;
        // Held off for longer than a tick (the main thread was busy): start a fresh grid instead
        // of a burst of back-to-back ticks. The timers need no burst, they catch up by themselves.
        Clock::time_point now = Clock::now();
        if (next < now) {
            next = now + TICK;
            regrids.fetch_add(1, std::memory_order_relaxed);
        }
        lock.lock();
    }
}

void wake_ticker() {
    timers_seq.fetch_add(1);
    if (sleeping.load())
        syscall(SYS_futex, reinterpret_cast<u32 *>(&timers_seq), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr,
                nullptr, 0);
}
} // namespace

u32 EMU_MonotonicMs() {
    return (u32)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch).count();
}

void EMU_HoldTicks() {
    if (!main_holds) {
        firmware.lock();
        main_holds = true;
    }
}

bool EMU_ReleaseTicks() {
    if (!main_holds) return false;
    main_holds = false;
    firmware.unlock();
    return true;
}

bool EMU_HoldingTicks() {
    return main_holds;
}

bool EMU_StartTicker(u32 first_ms, void (*tick)(), bool (*next_deadline)(u32 *ms)) {
    if (thread) return false;
    tick_fn = tick;
    deadline_fn = next_deadline;
    EMU_HoldTicks();
    first_tick = Clock::now() + std::chrono::milliseconds(first_ms);
    stopping = false;
    try {
        thread = new std::thread(tick_thread);
    } catch (const std::system_error &) {
        return false;
    }
    emu_timers_changed_hook = wake_ticker;
    return true;
}

void EMU_StopTicker() {
    if (!thread) return;
    EMU_HoldTicks();
    stopping = true;
    emu_timers_changed_hook = nullptr;
    wake_ticker();
    EMU_ReleaseTicks();
    thread->join();
    delete thread;
    thread = nullptr;
}

void EMU_TickerSpin() {
    // Wait for one tick (or 2 ms, when none is due that soon) with the firmware lock let go.
    constexpr auto LIMIT = std::chrono::milliseconds(2);
    bool held = main_holds;
    std::unique_lock<std::mutex> lock(firmware, std::defer_lock);
    if (held)
        lock = std::unique_lock<std::mutex>(firmware, std::adopt_lock);
    else
        lock.lock();
    u32 seen = tick_count.load(std::memory_order_relaxed);
    ticked.wait_for(lock, LIMIT, [seen] { return tick_count.load(std::memory_order_relaxed) != seen; });
    if (held) lock.release();
}

EmuTickerStats EMU_TickerStats() {
    return EmuTickerStats{tick_count.load(), max_late_us.load(), regrids.load()};
}
