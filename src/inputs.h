// Source numbering, names and switch grouping; input-change detection.
#pragma once

#include "common.h"

enum {
    INP_NONE = 0,
    INP_AILERON,
    INP_ELEVATOR,
    INP_THROTTLE,
    INP_RUDDER,
    INP_AUX4,
    INP_AUX5,
    INP_RUD_DR0,
    INP_RUD_DR1,
    INP_ELE_DR0,
    INP_ELE_DR1,
    INP_AIL_DR0,
    INP_AIL_DR1,
    INP_GEAR0,
    INP_GEAR1,
    INP_MIX0,
    INP_MIX1,
    INP_MIX2,
    INP_FMOD0,
    INP_FMOD1,
    INP_FMOD2,
    INP_LAST,
};

// Bit 7 of a stored source byte marks it inverted; bits 0-6 are the source number.
#define SRC_INVERT 0x80
#define SRC_NUM(src) ((src)&0x7F)
#define SRC_IS_INVERTED(src) (((src)&SRC_INVERT) != 0)

// First source number of each group after the physical inputs.
#define SRC_CHANNEL_BASE 21
#define SRC_VIRT_BASE 33
#define SRC_PPM_BASE 43

// Room a caller gives a source name; longer (translated) names are cut to fit.
#define SOURCE_NAME_LEN 32

const char *INPUT_SourceName(char *str, unsigned src);
const char *INPUT_SourceNameReal(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);

int INPUT_SwitchPos(unsigned src);
int INPUT_NumSwitchPos(unsigned src);
int INPUT_GetFirstSwitch(int sw);

int INPUT_SelectSource(int src, int dir, u8 *changed);
int INPUT_SelectAbbrevSource(int src, int dir);
int INPUT_GetAbbrevSource(int origval, int newval, int dir);
int INPUT_SelectInput(int src, int new_source, u8 *changed);

const char *INPUT_MapSourceName(unsigned idx, unsigned *val);
const char *INPUT_ButtonName(unsigned button);

// The input moved since the previous call (a stick function or a switch position that became
// active), with its value in *value; 0 when nothing moved. Called on every main-loop pass by
// INPUT_CheckChanges, which hands the source to the GUI.
int INPUT_FindChange(s32 *value);
void INPUT_CheckChanges();
