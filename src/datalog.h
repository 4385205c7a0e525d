// The data logger.
#pragma once

#include "common.h"

// Items, in the order they appear in a record; item i is selected by bit i % 8 of byte i / 8
// of Model.datalog.source.
enum {
    DLOG_TIMERS = 0,     // timers 1-4, 2 bytes each
    DLOG_TELEMETRY = 4,  // telemetry values 1-58 of the active family, 2 bytes each
    DLOG_INPUTS = 62,    // input sources 1-20, 1 byte each
    DLOG_CHANNELS = 82,  // output and virtual channels (sources 21-42), 1 byte each
    DLOG_PPM = 104,      // PPM inputs (sources 43-50), 1 byte each
    DLOG_GPSLOC = 112,   // latitude and longitude, 8 bytes
    DLOG_GPSALT = 113,   // 4 bytes
    DLOG_GPSSPEED = 114, // 4 bytes
    DLOG_GPSTIME = 115,  // 4 bytes
    DLOG_LAST = 116,
};

void DATALOG_Init();
void DATALOG_Update();
void DATALOG_ApplyMask(int idx, int set);
const char *DATALOG_Source(char *str, int idx);
