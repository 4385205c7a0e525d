// The page framework.
#pragma once

#include "common.h"

void PAGE_Init();
void PAGE_Event();
void PAGE_Test();
void PAGE_ShowLowBattDialog();
