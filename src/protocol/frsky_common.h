// What the FrSky protocols on the CC2500 share: the transmitter ID derived from the board's
// serial number, and the sensor-hub records that both the two-way and the X receivers pass on
// from the model (the two-way receiver in a byte stream of its own, the X receiver wrapped in
// sensor-port packets).
#pragma once

#include "common.h"

// Start value of the ID generator. Receivers are bound to the IDs it gives, so it never changes;
// the other protocols of the family derive their IDs from it too.
constexpr u32 FRSKY_ID_SEED = 0x6B3F25D1;

// The 12 serial-number bytes, then the model's fixed ID (lowest byte first), then one more
// step, through the generator started at FRSKY_ID_SEED.
u32 get_tx_id();

// GPS fields that arrive in parts and are combined when the last part comes.
struct s_fr_gps {
    s16 latitude_bp; // ddmm, degrees and whole minutes
    s16 latitude_ap; // ten-thousandths of a minute
    s16 longitude_bp;
    s16 longitude_ap;
    s16 altitude_bp; // metres
    s16 velocity_bp; // knots
    u16 day_month;
    u16 year;
    u16 hour_min;
    u16 second;
};
extern struct s_fr_gps fr_gps;

// Back to the state of a fresh start: no ground level, no discharge clock, no partial readings.
void FRSKY_ResetHub();
// One hub record: a data ID below 0x40 and its 16-bit value, into the Telemetry record.
void processHubPacket(u8 id, u16 value);
// Cell `cell` (0-based; only 0..5 are kept) reads `volts` (hundredths), and the sum follows.
void FRSKY_UpdateCell(int cell, s32 volts);
// The lowest of the first `cells` cells (at most six).
void FRSKY_UpdateMinCell(int cells);
// An altitude in centimetres; the first one seen is the ground level.
void FRSKY_SetAltitude(s32 altitude);
// A current in tenths of an ampere; the charge drawn since the first reading follows (mAh).
void FRSKY_SetCurrent(s32 current);

// The desktop build's test telemetry of the two-way protocol: after every receive window the
// next frame is parsed as if received, and then given our ID, so that it is accepted from its
// second use on. A frame of length 0 wraps to the first. Tests clear it to see only their own.
constexpr int FRSKY_TEST_FRAMES = 17;
constexpr int FRSKY_TEST_FRAME_LEN = 20;
extern u8 frsky_test_telemetry[FRSKY_TEST_FRAMES + 1][FRSKY_TEST_FRAME_LEN];

// The desktop build's test telemetry of the X protocol: one frame of it is checked after every
// receive window in place of a received one (the ID is put in first). Tests write their own
// frames here to drive the telemetry path end to end.
constexpr int FRSKYX_TEST_FRAMES = 19;
constexpr int FRSKYX_TELEM_LEN = 17;
extern u8 frskyx_test_telemetry[FRSKYX_TEST_FRAMES][FRSKYX_TELEM_LEN];
