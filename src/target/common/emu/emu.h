// What the emulator's host layer shares between its parts. Not seen by firmware code.
//
// One file per service the firmware calls, under the same name in both hosts:
//
//   service                        shared (common/emu, emu_varo10)   sim/          fltk/
//   clock, timers, watchdog, power common/emu/clock.cpp, ticker.cpp  clock.cpp     clock.cpp
//   window and its events          emu_varo10/keys.cpp (key map and  window.cpp    window.cpp
//                                  the controls behind the inputs)   script.cpp (scripted keys)
//   display: pixel store, contrast emu_varo10/lcd.cpp (and PNG)      window.cpp    window.cpp
//   inputs and buttons             emu_varo10/channels.cpp           -             -
//   sound                          common/emu/sine.cpp               sound.cpp     sound.cpp
//   file system                    common/emu/fs.cpp                 -             -
//   transceiver bus                common/emu/radio.cpp              radio.cpp     -
//   simulated receivers            common/emu/receiver.cpp (.h)      script.cpp    -
//   identity, module pins          common/emu/identity.cpp, pins.cpp -             -
//   console printer                common/filesystems/printf.cpp     -             -
//   other device stubs             common/emu/stubs.cpp              -             -
#pragma once

#ifdef CORVANE_FIRMWARE
#error "a host header: firmware code sees the host through target.h only"
#endif

#include "common.h"

// The three software timers checked on every tick (clock.cpp): protocol, 5 ms, 100 ms.
void ALARMhandler();
// The earliest deadline of an enabled timer, in CLOCK_getms milliseconds (now or earlier when
// one is due); false when none is enabled.
bool EMU_NextDeadline(u32 *ms);
// Called whenever a timer is started, stopped or moved (the window host's sleeping tick
// thread looks again).
extern void (*emu_timers_changed_hook)();
// Every timer off and forgotten, as before the first start (tests).
void EMU_ResetTimers();
// Milliseconds after CLOCK_Init at which the first tick comes.
constexpr u32 EMU_FIRST_TICK_MS = 100;

// Window-system services of the host (fltk or sim).
// Process pending window events without waiting (keys reach the emulated controls here).
void EMU_CheckEvents();
// Show the display image now.
void EMU_ShowDisplay();

// Key codes of the keys that have no character; the values are those of the X keysyms,
// which is also what the window toolkit reports.
enum EmuKey {
    EMU_KEY_RETURN = 0xff0d,
    EMU_KEY_ESCAPE = 0xff1b,
    EMU_KEY_LEFT = 0xff51,
    EMU_KEY_UP = 0xff52,
    EMU_KEY_RIGHT = 0xff53,
    EMU_KEY_DOWN = 0xff54,
};
// Hold input `channel` (1..20) at any reading, whatever the keys do (the keys move sticks in
// steps of 2000 only); EMU_ReleaseInputs gives every input back to the keys. For tests.
void EMU_HoldInput(int channel, s32 value);
void EMU_ReleaseInputs();

// A key went down or up: `text` is the typed character (0 if none), `key` the key code.
void EMU_KeyEvent(bool press, int text, int key, bool shift);

// The controls behind inputs 1..20, for the window's mouse (keys.cpp). A stick or knob (inputs
// 1..6) has a position 0..10; a switch input reads its switch's press counter. Other inputs
// have no control: they read 0 and ignore what is done to them.
bool EMU_InputIsAnalog(int input);
int EMU_InputPosition(int input);
// Puts a stick or knob at `pos`, kept within 0..10; a switch is not touched.
void EMU_SetInputPosition(int input, int pos);
// Moves a stick or knob `steps` steps (stopping at the ends), or presses a switch once per
// step, whichever the sign.
void EMU_StepInput(int input, int steps);

// Every call into the operating system that saving a file makes (fs.cpp), in one table that a
// test may point elsewhere to make a save fail (a full disk, a read-only folder); it must put
// back EMU_FS_SYSTEM_CALLS afterwards.
struct EmuFsCalls {
    int (*open)(const char *path, int flags, int mode);
    long (*write)(int fd, const void *buf, unsigned long n);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*unlink)(const char *path);
};
extern EmuFsCalls emu_fs_calls;
extern const EmuFsCalls EMU_FS_SYSTEM_CALLS;

// The transceiver bus (radio.cpp). The stub echoes every byte and its chips always answer
// their reset; a host may install hooks that see every chip select and byte, answer in place
// of the echo and decide the reset answers (the sim host records and models chips with them).
struct EmuSpiHooks {
    void (*select)(int module, bool selected);
    u8 (*xfer)(int module, u8 out); // the byte clocked in
    u8 (*read3wire)(int module);    // the byte read on the data line
    int (*reset)(int module);       // 1 when the chip answers its reset
};
void EMU_SetSpiHooks(const EmuSpiHooks *hooks);

// Sees every character the console printer writes to standard output (printf.cpp).
extern void (*emu_console_hook)(char c);

// The serial port sends nothing; these see what would have been set and sent (stubs.cpp).
extern void (*emu_uart_rate_hook)(unsigned bps);
extern void (*emu_uart_send_hook)(const u8 *data, u16 len);

// The trainer port and the USB joystick send nothing; these see the pulse train given to
// PPM_Enable (zero-terminated, microseconds) and every report given to HID_Write (pins.cpp,
// stubs.cpp).
extern void (*emu_ppm_hook)(unsigned low_time, const volatile u16 *pulses);
extern void (*emu_hid_hook)(const s8 *pkt, u8 size);

// Count the protocol's delays in microseconds of `clock` (nullptr: as milliseconds of the
// tick, the default). The protocol timer then leaves the tick: the host calls
// EMU_RunProtoTimer when the clock reaches EMU_ProtoDeadlineUs (false while it is stopped).
// EMU_ResetTimers goes back to milliseconds.
void EMU_SetMicrosecondClock(uint64_t (*clock)());
bool EMU_ProtoDeadlineUs(uint64_t *us);
void EMU_RunProtoTimer();

// Called after every run of the protocol callback with the delay it returned (clock.cpp).
extern void (*emu_proto_timer_hook)(u16 delay);

// How often each of the tick's timers has run (index: MEDIUM_PRIORITY, LOW_PRIORITY, then the
// protocol timer), for the tick statistics of the window host.
u32 EMU_AlarmRuns(int timer);

// The window host's tick thread (ticker.cpp). The main thread holds the firmware lock while it
// runs firmware code; the tick thread takes it for each whole tick, so a tick never overlaps
// main-thread code. Only the main thread calls these, except the statistics.
//
// Start calling `tick` on a 1 ms grid, the first time `first_ms` from now; the calling thread
// holds the lock from here on. With `next_deadline` (in EMU_MonotonicMs milliseconds, false
// for none) only the grid ticks at or after a deadline run; without it, every one. False if
// the thread could not be started (or runs already).
bool EMU_StartTicker(u32 first_ms, void (*tick)(), bool (*next_deadline)(u32 *ms) = nullptr);
// End the thread and let go of the lock (tests).
void EMU_StopTicker();
// Milliseconds since the process started, on the clock the tick thread sleeps by.
u32 EMU_MonotonicMs();
// Take the lock back before running firmware code (nothing if held already).
void EMU_HoldTicks();
// Let ticks run while the main thread waits; returns whether it held the lock.
bool EMU_ReleaseTicks();
// The main thread holds the lock now.
bool EMU_HoldingTicks();
// One turn of a busy wait: let one tick run (or wait at most 2 ms), then hold again.
void EMU_TickerSpin();

// Runs firmware code from a window callback: holds the ticks off for the scope.
struct EmuTicksHeld {
    bool taken;
    EmuTicksHeld() : taken(!EMU_HoldingTicks()) { EMU_HoldTicks(); }
    ~EmuTicksHeld() {
        if (taken) EMU_ReleaseTicks();
    }
    EmuTicksHeld(const EmuTicksHeld &) = delete;
    EmuTicksHeld &operator=(const EmuTicksHeld &) = delete;
};
// A wait in the middle of firmware code (a modal dialog): ticks run meanwhile.
struct EmuTicksReleased {
    bool held = EMU_ReleaseTicks();
    ~EmuTicksReleased() {
        if (held) EMU_HoldTicks();
    }
    EmuTicksReleased() = default;
    EmuTicksReleased(const EmuTicksReleased &) = delete;
    EmuTicksReleased &operator=(const EmuTicksReleased &) = delete;
};

struct EmuTickerStats {
    u32 ticks;       // ticks run
    u32 max_late_us; // the latest a tick started after its due time
    u32 regrids;     // ticks so late that the next one was rescheduled from now
};
EmuTickerStats EMU_TickerStats();
