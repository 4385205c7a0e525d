// Model timers and the inactivity alarm.
#pragma once

#include "common.h"

// Largest value a permanent timer holds: 99:59:59.899.
#define TIMER_PERMANENT_MAX 359999899

void TIMER_Init();
void TIMER_Update();
void TIMER_StartStop(unsigned timer);
void TIMER_Reset(unsigned timer);
s32 TIMER_GetValue(unsigned timer);
void TIMER_SetValue(unsigned timer, s32 value);
const char *TIMER_Name(char *str, unsigned timer);
void TIMER_SetString(char *str, s32 time);
void TIMER_Power();
