// Simulated receivers (receiver.cpp): the model's receiver, seen from the transceiver bus.
//
// A receiver model per telemetry family answers the protocol's receive reads on the bus with
// the frames a real receiver of that family sends, carrying the values set here. The values
// then travel the protocol's own receive and parse path into the telemetry record, so every
// page, alarm and the data log see them. While no value is set the bus stub answers as it
// always did (it echoes), so nothing changes for a user who never sets one.
//
// A value is given as the telemetry record reads it (TELEMETRY_GetValue of its index): a DEVO
// voltage of 5.0 V is 50, a FrSky one of 5.00 V is 500, GPS positions are in thousandths of an
// arc-second, altitudes in millimetres, and so on. EMU_RxParseValue and EMU_RxFormatValue turn
// the form a user types (the value as the telemetry pages show it) into that and back. A
// receiver sends only what its radio link can carry: a value is rounded to the frame's
// resolution on the way, and one beyond what the frame can hold is refused.
//
// Called from the main thread of either host (the window's telemetry panel, the runner's
// script); the protocol reads the frames from its timer callback, which the hosts never run at
// the same time as main-thread code.
#pragma once

#ifdef CORVANE_FIRMWARE
#error "a host header: firmware code sees the host through target.h only"
#endif

#include "common.h"

extern "C" {
// Set the value of telemetry index `idx` (1..58 of the receiver's family, or a GPS index
// 59..65). Returns 0 when the receiver of the model's protocol cannot send that index, else 1.
int EMU_RxSetValue(int idx, s32 value);
// As EMU_RxSetValue, with the index named by its short name as the transmitter shows it
// ("Volt1", "RSSI", "Temp1", "Latitude"; letter case ignored). 0 for an unknown name.
int EMU_RxSetNamed(const char *name, s32 value);
// The value set for `idx` in *value; 0 when none is set (then *value is left alone).
int EMU_RxGetValue(int idx, s32 *value);
// Forget the value of `idx`, or of every index (which also brings the link back up); with none
// left the stub echoes again.
void EMU_RxClearValue(int idx);
void EMU_RxClearAll();
// Link on (the default) or off: with the link off the receiver stays silent (link loss) and
// keeps its values for when the link comes back.
void EMU_RxSetLink(int on);
int EMU_RxLinkOn();
// The indices the receiver of the active family can send, in the order a panel should list
// them, into `out` (at most `max`); returns how many there are (which may exceed `max`).
// Name them with TELEMETRY_ShortName and format them with TELEMETRY_GetValueStrByValue.
int EMU_RxIndices(int *out, int max);
// Why the receiver of the model's protocol cannot send `value` for `idx` (one line, no line
// end), or null when it can. EMU_RxSetValue refuses such a value.
const char *EMU_RxRefusal(int idx, s32 value);
// The text of a value as the telemetry pages show index `idx` of `family`, into record units:
// numbers with at most the shown decimals (a DEVO "5.0V" is 5.0 or 5, an optional unit letter
// may follow), temperatures in degrees Celsius, altitudes in metres, GPS positions in decimal
// degrees (negative south and west), GPS speed in km/h, GPS time as hh:mm:ss with an optional
// date YYYY-MM-DD after a space, On/Off (or 1/0) for alarm flags, status codes as numbers.
// Returns 0 for a malformed text or an index the family does not have.
int EMU_RxParseValue(int family, int idx, const char *text, s32 *value);
// The record value `value` of `idx` in `family` written in the form EMU_RxParseValue reads.
const char *EMU_RxFormatValue(int family, int idx, s32 value, char *out, int len);
// The telemetry family of the receiver of the model's protocol (TELEM_DEVO, TELEM_DSM,
// TELEM_FRSKY: what TELEMETRY_Type() becomes once the protocol is loaded), or -1 when the
// protocol has no simulated receiver (or no model is loaded yet).
int EMU_RxFamily();
}

// The bus stub itself, under whatever hooks a host installs (radio.cpp calls these when no
// hook answers; the sim host's hooks call them in place of a chip model): the receiver's
// answer when it has one, else the echo.
void EMU_StubSelect(int module, bool selected);
// The chip of `module` was reset: its receiver hears a transmitter starting over.
void EMU_StubReset(int module);
u8 EMU_StubXfer(int module, u8 out);
u8 EMU_StubRead3wire(int module);
