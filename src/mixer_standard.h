// Standard (template) mixer mode for helicopters: the fixed mixer layout that the standard
// pages edit through simple settings, and the roles of its channels.
#pragma once

#include "common.h"

// The functions that a switch drives, indexing mapped_std_channels.switches.
typedef enum {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST,
} FunctionSwitch;

// The output channels (Ch5, Ch7) that may carry the gyro gain.
typedef enum {
    GYROOUTPUT_GEAR = 4,
    GYROOUTPUT_AUX2 = 6,
} GyroOutputChannel;

// Channel roles are mixer destinations (0-11 output channels, 12-21 virtual channels);
// switches are source numbers.
typedef struct {
    u8 aile;        // aileron input of the swash mix (virtual channel 1)
    u8 elev;        // elevator input of the swash mix (virtual channel 2)
    u8 throttle;    // throttle output channel
    u8 rudd;        // rudder output channel
    u8 pitch;       // collective pitch, the third swash input (virtual channel 3)
    u8 gear;        // first gyro output
    u8 aux2;        // second gyro output
    u8 actual_aile; // output channel that carries aileron in the protocol's order
    u8 actual_elev; // output channel that carries elevator in the protocol's order
    u8 switches[SWITCHFUNC_LAST];
} MappedSimpleChannels;

extern MappedSimpleChannels mapped_std_channels;

// After a model or template load, in standard mode only: the preset roles, the switches read
// back from the mixers, and the switch-dependent mixers rebuilt from them.
void STDMIXER_Preset();
// Moves the roles, throttle hold, templates, throttle mixers and timer sources to the channel
// order of the model's protocol.
void STDMIXER_SetChannelOrderByProtocol();
// 1 when the current mixers have the standard layout. Also loads the preset roles and the
// model's own switch assignments into mapped_std_channels, so that a switch to standard mode
// (STDMIXER_SetChannelOrderByProtocol, then STDMIXER_SaveSwitches) works on them.
unsigned STDMIXER_ValidateTraditionModel();
// Reads the switch assignments back from the mixers.
void STDMIXER_InitSwitches();
// Rebuilds the switch-dependent mixers from the switch assignments.
void STDMIXER_SaveSwitches();
// Translated "Advanced" for MIXER_ADVANCED, else "Standard".
const char *STDMIXER_ModeName(int mode);
