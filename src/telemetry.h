// Telemetry record and alarms.
#pragma once

#include "common.h"

void TELEMETRY_Alarm();
