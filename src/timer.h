// Model timers.
#pragma once

#include "common.h"

void TIMER_Update();
void TIMER_Init();
void TIMER_StartStop(unsigned timer);
void TIMER_Reset(unsigned timer);
s32 TIMER_GetValue(unsigned timer);
const char *TIMER_Name(char *str, unsigned timer);
void TIMER_SetString(char *str, s32 time);
