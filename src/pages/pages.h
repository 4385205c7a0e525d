// The page framework.
#pragma once

#include "common.h"

void PAGE_Init();
void PAGE_Event();
void PAGE_Test();
const char *PAGE_GetName(int i);
int PAGE_GetNumPages();
// The untranslated name of what a main-page box shows.
const char *GetBoxSourceReal(char *str, int src);
