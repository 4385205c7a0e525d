// The data logger.
#pragma once

#include "common.h"

void DATALOG_Init();
void DATALOG_Update();
