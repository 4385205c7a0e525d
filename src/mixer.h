// Mixer evaluation, trims and the output stage: turns inputs into output and virtual channels
// every 5 ms.
#pragma once

#include "config/model.h"

extern volatile s32 Channels[NUM_OUT_CHANNELS];

// ---- Evaluation ----
void MIXER_Init();
void MIXER_CalcChannels();
volatile s32 *MIXER_GetInputs();
void MIXER_UpdateRawInputs();
void MIXER_EvalMixers(volatile s32 *raw);
void MIXER_ApplyMixer(struct Mixer *mixer, volatile s32 *raw, s32 *orig_value);
s32 MIXER_CreateCyclicOutput(volatile s32 *raw, unsigned cycnum);
s32 MIXER_GetChannel(unsigned channel, enum LimitMask flags);
int MIXER_GetSourceVal(int idx, u32 opts);
int MIXER_SourceAsBoolean(unsigned src);
unsigned MIXER_MapChannel(unsigned channel);
int MIXER_GetCachedInputs(s32 *cache, unsigned threshold);
unsigned switch_is_on(unsigned sw, volatile s32 *raw);

// ---- The mixer list ----
struct Mixer *MIXER_GetAllMixers();
int MIXER_GetMixers(int ch, struct Mixer *mixers, int count);
int MIXER_SetMixers(struct Mixer *mixers, int count);
void MIXER_InitMixer(struct Mixer *mixer, unsigned ch);
enum TemplateType MIXER_GetTemplate(int ch);
void MIXER_SetTemplate(int ch, enum TemplateType value);
const char *MIXER_TemplateName(enum TemplateType tmpl);
const char *MIXER_SwashType(enum SwashType swash_type);

// ---- Trims and the output stage ----
s32 MIXER_ApplyLimits(unsigned channel, struct Limit *limit, volatile s32 *raw, volatile s32 *Channels,
                      enum LimitMask flags);
void MIXER_SetDefaultLimit(struct Limit *limit);
struct Limit *MIXER_GetLimit(int ch);
void MIXER_SetLimit(int ch, struct Limit *limit);
s32 get_trim(unsigned src);
s8 *MIXER_GetTrim(unsigned i);
s32 MIXER_GetTrimValue(int i);
unsigned MIXER_SourceHasTrim(unsigned src);
struct Trim *MIXER_GetAllTrims();
// (Re)registers the trim-button handler for the buttons the current model's trims use; call
// after a model or template is loaded and after the trims are edited.
void MIXER_RegisterTrimButtons();
// The trim-button handler; the main page also hands it the buttons it does not use itself.
unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data);
