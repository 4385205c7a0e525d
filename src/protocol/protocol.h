// The protocol framework: the protocol table, the command set every protocol answers, starting
// and stopping the model's protocol, the start-up safety check, binding and the module probe.
#pragma once

#include "common.h"
#include "config/model.h"
#include "config/tx.h"

#include <cstdint>

enum Protocols : int {
    PROTOCOL_NONE = 0,
#define PROTODEF(id, name, module, map, cmds) id,
#include "protocol/protocols.h"
#undef PROTODEF
    PROTOCOL_COUNT,
};
static_assert(PROTOCOL_COUNT == 44, "43 protocols and None");
static_assert(PROTOCOL_DEVO == 1 && PROTOCOL_Q303 == 40 && PROTOCOL_TESTRF == 43,
              "protocol numbers are stored");

// The command set: the argument of every protocol's entry function.
enum ProtoCmds {
    PROTOCMD_INIT = 0,
    PROTOCMD_DEINIT,
    PROTOCMD_BIND,
    PROTOCMD_CHECK_AUTOBIND,
    PROTOCMD_NUMCHAN,
    PROTOCMD_DEFAULT_NUMCHAN,
    PROTOCMD_CURRENT_ID,
    PROTOCMD_GETOPTIONS,
    PROTOCMD_SETOPTIONS,
    PROTOCMD_TELEMETRYSTATE,
    PROTOCMD_TELEMETRYTYPE,
    PROTOCMD_RESET,
};

// An entry function answers one pointer-sized value: an integer for every command except
// PROTOCMD_GETOPTIONS, which answers a pointer to the option table (or null).
typedef intptr_t (*proto_cmds_t)(enum ProtoCmds cmd);

enum {
    PROTO_TELEM_UNSUPPORTED = -1,
    PROTO_TELEM_OFF = 0,
    PROTO_TELEM_ON = 1,
};

// The start-up safety requirement of a source (Model.safety).
enum Safety {
    SAFE_NONE = 0,
    SAFE_MIN,
    SAFE_ZERO,
    SAFE_MAX,
};

// Pin roles asked of the board layer with SPI_ProtoGetPinConfig.
enum PinConfigState {
    CSN_PIN = 0,
    ENABLED_PIN,
    DISABLED_PIN,
    RESET_PIN,
};

// A module reached through the multi-module switch has this port code.
constexpr u32 SWITCH_ADDRESS = 0xFFFFFFFF;
// PROTOCOL_SetBindState / PROTOCOL_Binding: binding without a time limit.
constexpr u32 BIND_FOREVER = 0xFFFFFFFF;
// Entries of a channel order: which input the receiver expects on output channels 1..5.
constexpr int PROTO_MAP_LEN = 5;

extern const char *const ProtocolNames[PROTOCOL_COUNT];
extern const u8 *const ProtocolChannelMap[PROTOCOL_COUNT];
// The channel orders: elevator, aileron, throttle, rudder, gear and its rotations. Model and
// template files with "automap" are laid out as EATRG.
extern const u8 EATRG[PROTO_MAP_LEN];
extern const u8 TAERG[PROTO_MAP_LEN];
extern const u8 AETRG[PROTO_MAP_LEN];
extern const char *const MODULE_NAME[TX_MODULE_LAST];

// ---- Option tables ----
// A table is a flat array of texts: per option its name, its value texts, a null; one more null
// ends the table. An option is numeric when its value texts are "min", "max" and an optional
// "step" (small step in the low 16 bits, large step in the high 16 bits).
struct ProtoOption {
    const char *name;
    const char *const *values; // the value texts, num_values of them
    int num_values;
    u8 numeric;
    s32 min, max;
    u16 small_step, large_step;
};
// Number of options of a table that are shown and stored (at most NUM_PROTO_OPTS).
int PROTOCOL_NumOptions(const char *const *opts);
// Reads option n of a table; 0 when the table has no such option.
int PROTOCOL_GetOption(const char *const *opts, int n, struct ProtoOption *opt);
// The text of a value of an option: a translated value name, or the number.
const char *PROTOCOL_OptionValueStr(char *str, int len, const struct ProtoOption *opt, s32 value);

// ---- Framework operations (main thread) ----
void PROTOCOL_Init(u8 force);
void PROTOCOL_DeInit();
void PROTOCOL_Load(int no_dlg);
void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
u8 PROTOCOL_WaitingForSafe();
uint64_t PROTOCOL_CheckSafe();
int PROTOCOL_MapChannel(int input, int default_ch);
u32 PROTOCOL_Binding();
u8 PROTOCOL_AutoBindEnabled();
void PROTOCOL_Bind();
int PROTOCOL_NumChannels();
int PROTOCOL_DefaultNumChannels();
u32 PROTOCOL_CurrentID();
const char *const *PROTOCOL_GetOptions();
void PROTOCOL_SetOptions();
int PROTOCOL_GetTelemetryState();
int PROTOCOL_GetTelemetryType();
int PROTOCOL_HasModule(int protocol);
int PROTOCOL_HasPowerAmp(int protocol);
int PROTOCOL_SetSwitch(int module);

// ---- Called by protocols (also from their callbacks) ----
void PROTOCOL_SetBindState(u32 msec);
int PROTOCOL_SticksMoved(int init);

// Sees every PROTOCOL_SetBindState call; the protocol test harness records through it.
extern void (*PROTOCOL_BindStateHook)(u32 msec);
