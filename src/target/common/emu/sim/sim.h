// The headless host: virtual time, scripted keys, recorded outputs.
#pragma once

#ifdef CORVANE_FIRMWARE
#error "a host header: firmware code sees the host through target.h only"
#endif

#include "common.h"

#include <string>
#include <vector>

// Run `ms` milliseconds of virtual time: every due tick runs, in order, on the calling thread.
void SIM_Advance(u32 ms);
// Milliseconds of virtual time since the process started.
u32 SIM_Now();
// Move the virtual clock to `ms` without running any tick (tests of the 32-bit roll-over).
void SIM_SetNow(u32 ms);
// The real radio rate: the protocol's delays count as microseconds of virtual time (the
// protocol timer then runs between the milliseconds); off, as SIM_Reset leaves it, they count
// as milliseconds. SIM_NowUs is the virtual time in microseconds since the start.
void SIM_RadioRateReal(bool on);
bool SIM_RadioRateIsReal();
uint64_t SIM_NowUs();
// Start the 1 ms tick now, as CLOCK_Init does (for tests that do not boot the firmware).
void SIM_StartTicks();
// The whole host as a fresh process finds it: clock at 0 and not ticking, no timer, no tone,
// no script, no bus recording or chip model, controls and display zeroed (between tests).
void SIM_Reset();
void SIM_ResetSound();
void SIM_ResetRadio();
void SIM_ResetScript();
// In the test program, the writable globals of the firmware and both host layers lie between
// these (globals/begin.cpp and end.cpp are linked around them): initialised ones between the
// two _data markers, zeroed ones between the two _bss markers.
extern "C" char sim_globals_begin_data[], sim_globals_end_data[];
extern "C" char sim_globals_begin_bss[], sim_globals_end_bss[];

// The display as 64 lines of 128 characters, '#' for a pixel that is on and '.' for off.
std::string SIM_LcdText();
// Write the display as text (".txt") or as an enlarged picture (".png"); false on failure.
bool SIM_WriteLcd(const char *path);

// Called after the tick at every virtual millisecond where something may happen (sound.cpp
// plays its notes here); SIM_SoundNextEnd tells when the sounding note ends (false if none).
void SIM_SoundAdvance(u32 now);
bool SIM_SoundNextEnd(u32 *at);
// Every tone played since the start (or the last SIM_ClearTones), in order. A rest has
// frequency and volume 0; `msec` is the length the tone was started with.
struct SimTone {
    unsigned freq;
    unsigned volume;
    unsigned msec;
    u32 start; // virtual time
    bool operator==(const SimTone &) const = default;
};
const std::vector<SimTone> &SIM_Tones();
void SIM_ClearTones();
// A tone is sounding now.
bool SIM_SoundPlaying();
// Whether the emulated machine has an output device; takes effect at SOUND_Init.
void SIM_SoundDevice(bool present);

// Script runner (script.cpp).
// Process the scripted events that are due at the current virtual time.
void SIM_RunDueEvents();
// Virtual time of the next scripted event, or now + limit when there is none before.
u32 SIM_NextEventTime(u32 now, u32 limit);

// ---- Transceiver bus (radio.cpp) ----
// Bus log: every transceiver transfer, one a line naming the chip, written to `path`
// ("<ms> <chip> select", "<ms> <chip> out <hex> in <hex>", "<ms> <chip> read3wire in <hex>",
// "<ms> <chip> deselect").
bool SIM_SpiLogOpen(const char *path);

struct SimSpiEvent {
    enum Kind : u8 { SELECT, DESELECT, XFER, READ3WIRE };
    Kind kind;
    u8 module; // enum TxModule; TX_MODULE_LAST when no chip was selected
    u8 out;    // the byte sent (XFER)
    u8 in;     // the byte received (XFER, READ3WIRE)
    u32 time;  // virtual milliseconds
};
struct SimTimerRun {
    u32 time;  // when the protocol callback ran
    u16 delay; // what it returned
};
// Start recording bus events and protocol callback runs (clearing what was recorded), or stop.
void SIM_SpiRecord(bool on);
const std::vector<SimSpiEvent> &SIM_SpiEvents();
const std::vector<SimTimerRun> &SIM_ProtoTimerRuns();
void SIM_SpiClear();

// A model of the chips on the bus, answering in place of the echoing stub.
class SimChip {
  public:
    virtual ~SimChip() = default;
    virtual void select(int module, bool selected) { (void)module, (void)selected; }
    virtual u8 xfer(int module, u8 out) { return (void)module, out; }
    virtual u8 read3wire(int module) { return (void)module, 0; }
};
// Install a chip model (nullptr: the echo again). The caller keeps it alive while installed.
void SIM_SpiSetChip(SimChip *chip);
// What the chip of `module` answers to its reset: 1 (found, the default) or 0 (missing).
void SIM_SetChipReset(int module, int answer);
