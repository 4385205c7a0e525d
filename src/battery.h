// Battery supervision.
#pragma once

#include "common.h"

u8 BATTERY_Check();
