// Model timers.
#pragma once

#include "common.h"

void TIMER_Init();
void TIMER_Update();
