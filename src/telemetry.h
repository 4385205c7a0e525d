// Telemetry record and alarms.
#pragma once

#include "common.h"

void TELEMETRY_Alarm();
const char *TELEMETRY_Name(char *str, int idx);
const char *TELEMETRY_ShortName(char *str, int idx);
int TELEMETRY_GetNumTelemSrc();
