// Model timers.
#pragma once

#include "common.h"

void TIMER_Update();
void TIMER_Init();
const char *TIMER_Name(char *str, unsigned timer);
