// The window host's 1 ms tick thread, and the lock that keeps ticks and firmware code apart.
//
// On the transmitter the tick is an interrupt: it never runs at the same time as the main loop.
// Here the main thread holds `firmware` whenever it runs firmware code and lets go only where
// it waits (the window system's event wait, a turn of a busy wait); the tick thread takes it
// for the whole tick. A tick therefore never starts while the main thread is inside a printf
// or a file read, so tick code may print and read files without meeting a C library stream
// lock that the main thread holds, and cannot deadlock on one.
//
// Lives beside the shared host code (not in fltk/) so that the test program, which links the
// sim host, can run the real thread.
#include "target/common/emu/emu.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace {
constexpr long NS_PER_MS = 1000000;
constexpr long NS_PER_S = 1000000000;

// Never destroyed: the tick thread goes on until the process is gone, past the destructors
// that exit() runs.
std::mutex &firmware = *new std::mutex;
// Signalled after every tick, so that a spin turn can wait for exactly one.
std::condition_variable &ticked = *new std::condition_variable;
// Touched by the main thread only.
bool main_holds;

void (*tick_fn)();
timespec first_tick;
std::atomic<u32> tick_count;
std::atomic<u32> max_late_us;
std::atomic<u32> regrids;

void add_ns(timespec &t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= NS_PER_S) {
        t.tv_nsec -= NS_PER_S;
        t.tv_sec++;
    }
}

long long diff_ns(const timespec &a, const timespec &b) {
    return (long long)(a.tv_sec - b.tv_sec) * NS_PER_S + (a.tv_nsec - b.tv_nsec);
}

void *tick_thread(void *) {
    timespec next = first_tick;
    for (;;) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        {
            std::lock_guard<std::mutex> lock(firmware);
            tick_fn();
            tick_count.fetch_add(1, std::memory_order_relaxed);
        }
        ticked.notify_all();

        long long late = diff_ns(start, next) / 1000;
        if (late > (long long)max_late_us.load(std::memory_order_relaxed))
            max_late_us.store(late > 0xFFFFFFFFll ? 0xFFFFFFFFu : (u32)late, std::memory_order_relaxed);
        add_ns(next, NS_PER_MS);
        // Held off for longer than a tick (the main thread was busy): start a fresh grid instead
        // of a burst of back-to-back ticks. The timers need no burst, they catch up by themselves.
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (diff_ns(next, now) < 0) {
            next = now;
            add_ns(next, NS_PER_MS);
            regrids.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return nullptr;
}
} // namespace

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

bool EMU_StartTicker(u32 first_ms, void (*tick)()) {
    tick_fn = tick;
    EMU_HoldTicks();
    clock_gettime(CLOCK_MONOTONIC, &first_tick);
    add_ns(first_tick, (long)first_ms * NS_PER_MS);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, tick_thread, nullptr) != 0) return false;
    // Runs for the life of the process; nothing joins it.
    pthread_detach(thread);
    return true;
}

void EMU_TickerSpin() {
    // Wait for one tick (or 2 ms, before the first tick comes) with the firmware lock let go.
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
