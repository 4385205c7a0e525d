// Language files and translation.
#pragma once

#include "common.h"

void CONFIG_ReadLang(u8 idx);
void CONFIG_EnableLanguage(int state);
