// Language files and translation.
#pragma once

#include "common.h"

void CONFIG_ReadLang(u8 idx);
void CONFIG_EnableLanguage(int state);
// Translation off for the length of one file read: returns the state that
// CONFIG_RestoreLanguage puts back. Unlike CONFIG_EnableLanguage, such pairs nest.
u16 CONFIG_SuspendLanguage();
void CONFIG_RestoreLanguage(u16 state);
