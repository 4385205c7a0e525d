// The protocol framework.
#pragma once

#include "common.h"

void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
u8 PROTOCOL_WaitingForSafe();
