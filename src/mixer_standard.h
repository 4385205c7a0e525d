// Standard (template) mixer mode for helicopters.
#pragma once

#include "common.h"

void STDMIXER_Preset();
void STDMIXER_SetChannelOrderByProtocol();
