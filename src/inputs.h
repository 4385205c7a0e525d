// Source numbering, names and switch grouping; input-change detection.
#pragma once

#include "common.h"

enum {
    INP_NONE = 0,
    INP_AILERON,
    INP_ELEVATOR,
    INP_THROTTLE,
    INP_RUDDER,
    INP_AUX4,
    INP_AUX5,
    INP_RUD_DR0,
    INP_RUD_DR1,
    INP_ELE_DR0,
    INP_ELE_DR1,
    INP_AIL_DR0,
    INP_AIL_DR1,
    INP_GEAR0,
    INP_GEAR1,
    INP_MIX0,
    INP_MIX1,
    INP_MIX2,
    INP_FMOD0,
    INP_FMOD1,
    INP_FMOD2,
    INP_LAST,
};

const char *INPUT_SourceName(char *str, unsigned src);
void INPUT_CheckChanges();
