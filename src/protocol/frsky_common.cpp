// The FrSky transmitter ID and the sensor-hub records, shared by the two-way and the X protocol.
//
// Called from the protocol callbacks only (the entry functions reset the state after stopping
// the callback), so nothing here needs more than the plain globals.
#include "protocol/frsky_common.h"

#include "config/model.h"
#include "telemetry.h"

#include <cstdint>

struct s_fr_gps fr_gps;

namespace {
constexpr int SERIAL_LEN = 12;
constexpr int NUM_CELLS = 6;
constexpr u16 MS_PER_HOUR_DECI = 36000; // tenths of an ampere times ms per mAh

s32 ground_level;
bool ground_level_set; // an altitude of 0 is a ground level too
u32 discharge_time;
bool discharge_started;
u32 discharge_dAms;
// The first part of a reading in two records (altitude, the ampere sensor's voltage).
u8 last_id;
u16 last_value;
bool altitude_high_precision;
u8 highest_cell;

void store(int idx, s32 value) {
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

// Degrees and minutes as ddmm plus ten-thousandths of a minute, in thousandths of an arc-second.
s32 gps_position(s16 bp, s16 ap) {
    return ((bp / 100) * 60 + bp % 100) * 60000 + ap * 6;
}

u32 gps_time(u32 hour, u32 minute, u32 second) {
    return (second & 0x3F) | ((u32)fr_gps.year << 26) | (((u32)fr_gps.day_month >> 8 & 0x0F) << 22) |
           (((u32)fr_gps.day_month & 0x1F) << 17) | ((hour & 0x1F) << 12) | ((minute & 0x3F) << 6);
}
} // namespace

u32 get_tx_id() {
    u32 lfsr = FRSKY_ID_SEED;
    u8 serial[SERIAL_LEN];
    MCU_SerialNumber(serial, SERIAL_LEN);
    for (u8 b : serial)
        rand32_r(&lfsr, b);
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, (u8)(Model.fixed_id >> (8 * i)));
    return rand32_r(&lfsr, 0);
}

void FRSKY_ResetHub() {
    fr_gps = {};
    ground_level = 0;
    ground_level_set = false;
    discharge_time = 0;
    discharge_started = false;
    discharge_dAms = 0;
    last_id = 0;
    last_value = 0;
    altitude_high_precision = false;
    highest_cell = 0;
}

void FRSKY_UpdateCell(int cell, s32 volts) {
    if (cell < 0 || cell >= NUM_CELLS) return;
    int idx = TELEM_FRSKY_CELL1 + cell;
    store(TELEM_FRSKY_ALL_CELL, Telemetry.value[TELEM_FRSKY_ALL_CELL] + volts - Telemetry.value[idx]);
    store(idx, volts);
}

void FRSKY_UpdateMinCell(int cells) {
    if (cells > NUM_CELLS) cells = NUM_CELLS;
    if (cells < 1) return;
    s32 min = Telemetry.value[TELEM_FRSKY_CELL1];
    for (int i = 1; i < cells; i++)
        if (Telemetry.value[TELEM_FRSKY_CELL1 + i] < min) min = Telemetry.value[TELEM_FRSKY_CELL1 + i];
    store(TELEM_FRSKY_MIN_CELL, min);
}

void FRSKY_SetAltitude(s32 altitude) {
    if (!ground_level_set) {
        ground_level = altitude;
        ground_level_set = true;
    }
    store(TELEM_FRSKY_ALTITUDE, altitude - ground_level);
}

void FRSKY_SetCurrent(s32 current) {
    store(TELEM_FRSKY_CURRENT, current);
    u32 now = CLOCK_getms();
    if (discharge_started) discharge_dAms += (u32)current * (now - discharge_time);
    discharge_started = true;
    discharge_time = now;
    store(TELEM_FRSKY_DISCHARGE, (s32)(discharge_dAms / MS_PER_HOUR_DECI));
}

void processHubPacket(u8 id, u16 value) {
    switch (id) {
    case 0x01:
        fr_gps.altitude_bp = (s16)value;
        break;
    case 0x02:
        store(TELEM_FRSKY_TEMP1, (s16)value);
        break;
    case 0x03:
        store(TELEM_FRSKY_RPM, value);
        break;
    case 0x04:
        store(TELEM_FRSKY_FUEL, value);
        break;
    case 0x05:
        store(TELEM_FRSKY_TEMP2, (s16)value);
        break;
    case 0x06: { // cell number in bits 4-7, 12 bits of 2 mV: the top four in bits 0-3
        int cell = (value >> 4) & 0x0F;
        s32 volts = ((value & 0x0F) * 256 + (value >> 8)) / 5;
        FRSKY_UpdateCell(cell, volts);
        if (cell > highest_cell) highest_cell = cell;
        FRSKY_UpdateMinCell(highest_cell + 1);
        break;
    }
    case 0x09:
        Telemetry.gps.altitude = (fr_gps.altitude_bp * 100 + value) * 10;
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x10:
    case 0x3A:
        last_id = id;
        last_value = value;
        break;
    case 0x11:
        fr_gps.velocity_bp = (s16)value;
        break;
    case 0x12:
        fr_gps.longitude_bp = (s16)value;
        break;
    case 0x13:
        fr_gps.latitude_bp = (s16)value;
        break;
    case 0x15:
        fr_gps.day_month = value;
        break;
    case 0x16:
        fr_gps.year = value;
        break;
    case 0x17:
        fr_gps.hour_min = value;
        break;
    case 0x1A:
        fr_gps.longitude_ap = (s16)value;
        break;
    case 0x1B:
        fr_gps.latitude_ap = (s16)value;
        break;
    case 0x18: // hour in the low byte of hour_min here, minute in the high byte
        Telemetry.gps.time = gps_time(fr_gps.hour_min, fr_gps.hour_min >> 8, value);
        fr_gps.second = value;
        TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        break;
    case 0x19: // knots and hundredths into mm/s
        Telemetry.gps.velocity = (u32)(((int64_t)fr_gps.velocity_bp * 100 + value) * 5556 / 1080);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x21: {
        if (last_id != 0x10) break;
        // Older sensors send the decimals as one digit: until a value of 10 or more shows two
        // digits, a single one cannot be placed and counts as none.
        if (value >= 10) altitude_high_precision = true;
        s32 after = altitude_high_precision ? value : value / 100;
        s32 before = (s16)last_value;
        FRSKY_SetAltitude(before * 100 + (before < 0 ? -after : after));
        break;
    }
    case 0x22: {
        s32 v = gps_position(fr_gps.longitude_bp, fr_gps.longitude_ap);
        Telemetry.gps.longitude = value == 'W' ? -v : v;
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    }
    case 0x23: {
        s32 v = gps_position(fr_gps.latitude_bp, fr_gps.latitude_ap);
        Telemetry.gps.latitude = value == 'S' ? -v : v;
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    }
    case 0x28:
        FRSKY_SetCurrent(value);
        break;
    case 0x30:
        store(TELEM_FRSKY_VARIO, (s16)value);
        break;
    case 0x39:
        store(TELEM_FRSKY_VOLT3, value < 2000 ? value * 10 : value - 2000);
        break;
    case 0x3B:
        if (last_id == 0x3A) store(TELEM_FRSKY_VOLTA, ((s32)last_value * 21000 + (s32)value * 2100) / 110);
        break;
    default:
        break;
    }
}
