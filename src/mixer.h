// Mixer evaluation: turns inputs into output and virtual channels every 5 ms.
#pragma once

#include "config/model.h"

extern volatile s32 Channels[NUM_OUT_CHANNELS];

void MIXER_Init();
void MIXER_CalcChannels();
volatile s32 *MIXER_GetInputs();
s32 MIXER_GetChannel(unsigned channel, enum LimitMask flags);
int MIXER_GetSourceVal(int idx, u32 opts);
int MIXER_SourceAsBoolean(unsigned src);
unsigned MIXER_MapChannel(unsigned channel);
