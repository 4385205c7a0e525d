// The data logger.
#pragma once

#include "common.h"

void DATALOG_Init();
void DATALOG_Update();
const char *DATALOG_Source(char *str, int idx);
