// The headless host: virtual time, scripted keys, recorded outputs.
#pragma once

#include "common.h"

#include <string>

// Run `ms` milliseconds of virtual time: every due tick runs, in order, on the calling thread.
void SIM_Advance(u32 ms);
// Milliseconds of virtual time since the process started.
u32 SIM_Now();
// Move the virtual clock to `ms` without running any tick (tests of the 32-bit roll-over).
void SIM_SetNow(u32 ms);
// Start the 1 ms tick now, as CLOCK_Init does (for tests that do not boot the firmware).
void SIM_StartTicks();

// The display as 64 lines of 128 characters, '#' for a pixel that is on and '.' for off.
std::string SIM_LcdText();
// Write the display as text (".txt") or as an enlarged picture (".png"); false on failure.
bool SIM_WriteLcd(const char *path);

// Called once per virtual millisecond, after the tick (sound.cpp plays its notes here).
void SIM_SoundAdvance(u32 now);

// Script runner (script.cpp).
// Process the scripted events that are due at the current virtual time.
void SIM_RunDueEvents();
// Virtual time of the next scripted event, or now + limit when there is none before.
u32 SIM_NextEventTime(u32 now, u32 limit);

// Bus log: every transceiver transfer, one a line, written to `path` (radio.cpp).
bool SIM_SpiLogOpen(const char *path);
