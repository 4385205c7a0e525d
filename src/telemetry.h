// Telemetry record and alarms.
#pragma once

#include "common.h"

// Telemetry families; one is active, chosen by the protocol.
enum {
    TELEM_FRSKY = 0,
    TELEM_DEVO = 1,
    TELEM_DSM = 2,
};

struct gps {
    s32 latitude;  // thousandths of an arc-second, positive north
    s32 longitude; // same unit, positive east
    s32 altitude;  // millimetres
    u32 velocity;  // millimetres per second
    u32 time;      // packed date and time
    u16 heading;   // tenths of a degree
    u8 satcount;
};

#define TELEM_VALUES 59

struct Telemetry {
    struct gps gps;
    s32 value[TELEM_VALUES];
    u16 capabilities;
    volatile u32 updated[3];
};

extern struct Telemetry Telemetry;

void TELEMETRY_Alarm();
s32 TELEMETRY_GetValue(int idx);
const char *TELEMETRY_Name(char *str, int idx);
s32 TELEMETRY_GetMinValue(int idx);
void TELEMETRY_SetType(int type);
