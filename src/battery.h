// Battery supervision.
#pragma once

#include "common.h"

// Bits of the state BATTERY_Check returns.
enum {
    BATTERY_CRITICAL = 0x01, // below the critical level; everything was saved once
    BATTERY_LOW = 0x02,      // below the alarm level
};

u8 BATTERY_Check();
