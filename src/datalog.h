// The data logger: selected timers, telemetry values, inputs and channels recorded at a fixed
// rate into the pre-allocated file "datalog.bin".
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

enum {
    DLOG_RATE_1SEC = 0,
    DLOG_RATE_5SEC,
    DLOG_RATE_10SEC,
    DLOG_RATE_30SEC,
    DLOG_RATE_1MIN,
    DLOG_RATE_LAST,
};

// File layout: a header states the selection of the records that follow it.
enum {
    DLOG_HEADER_SIZE = 18,
    DLOG_HEADER_BYTE0 = 2,
    DLOG_HEADER_BYTE1 = 10,
    DLOG_RECORD_MARK = 0xFF,
};

// Bytes item `idx` takes in a record (0 for an index that is no item).
constexpr int DATALOG_ItemSize(int idx) {
    if (idx < 0 || idx >= DLOG_LAST) return 0;
    if (idx < DLOG_INPUTS) return 2;
    if (idx < DLOG_GPSLOC) return 1;
    return idx == DLOG_GPSLOC ? 8 : 4;
}

// Interval of rate `idx` in ms (that of DLOG_RATE_1SEC for an unknown index).
u32 DATALOG_RateInterval(int idx);

void DATALOG_Init();
void DATALOG_Update();
// After a change of selection, rate or enable switch, and after every model or template load:
// a new header is due and logging pauses for 4 s.
void DATALOG_UpdateState();
void DATALOG_Reset();
int DATALOG_Remaining();
// Why nothing can be logged (untranslated), or null when logging can run or there is no file.
const char *DATALOG_Problem();
int DATALOG_GetSize(const u8 *src);
void DATALOG_ApplyMask(int idx, int set);
// Room `str` must have for an item name.
#define DATALOG_NAME_LEN 40
const char *DATALOG_Source(char *str, int idx);
const char *DATALOG_RateString(int idx);
