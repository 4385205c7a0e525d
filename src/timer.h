// Model timers.
#pragma once

#include "common.h"

void TIMER_Update();
