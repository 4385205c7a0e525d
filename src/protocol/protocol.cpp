// The protocol framework: the one place where the rest of the firmware meets the protocols.
//
// Everything a protocol offers is asked through its entry function. The protocol's callback
// runs in the tick while the main thread is held off, and may call PROTOCOL_SetBindState, so
// the main thread changes proto_state only with indivisible bit operations.
#include "protocol/interface.h"

#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/pages.h"
#include "telemetry.h"

#include <cstdlib>
#include <cstring>

// Loads the protocol of the current model and carries its answers to the callers. PROTOCOL_Load
// puts the entry function in PROTO_Cmds; the queries go through it and fall back to fixed answers
// when have_entry finds none. PROTOCOL_Init stops what was running, loads, checks the controls and
// then sends PROTOCMD_INIT, while proto_state records how far the start got. PROTOCOL_CheckDialogs
// must be called repeatedly, since it turns those state bits into dialogs and resumes a start that
// waited for the module dialog.
constexpr u8 EATRG[PROTO_MAP_LEN] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
constexpr u8 TAERG[PROTO_MAP_LEN] = {INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_GEAR1};
constexpr u8 AETRG[PROTO_MAP_LEN] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_GEAR1};

namespace {
constexpr const u8 *NO_MAP = nullptr;

// Entry 0 stands for None and the rest expand from the same rows as the Protocols enum, so a
// protocol number indexes this table directly.
constexpr proto_cmds_t proto_cmds[PROTOCOL_COUNT] = {
    nullptr,
#define PROTODEF(id, name, module, map, cmds) cmds,
#include "protocol/protocols.h"
#undef PROTODEF
};

constexpr int proto_module[PROTOCOL_COUNT] = {
    TX_MODULE_LAST,
#define PROTODEF(id, name, module, map, cmds) module,
#include "protocol/protocols.h"
#undef PROTODEF
};

// The module a protocol needs, by the ranges of protocol numbers; TX_MODULE_LAST for none.
constexpr int get_module(int protocol) {
    if (protocol >= PROTOCOL_DEVO && protocol <= PROTOCOL_J6PRO) return CYRF6936;
    if (protocol >= PROTOCOL_FLYSKY && protocol <= PROTOCOL_JOYSWAY) return A7105;
    if (protocol >= PROTOCOL_FRSKY2WAY && protocol <= PROTOCOL_SFHSS) return CC2500;
    if (protocol >= PROTOCOL_V202 && protocol <= PROTOCOL_Q303) return NRF24L01;
    return TX_MODULE_LAST;
}

// Compares the module named in each table row with the ranges of get_module at compile time, so a
// protocol numbered outside its module's range stops the build.
constexpr bool modules_match_table() {
    for (int p = 0; p < PROTOCOL_COUNT; p++)
        if (proto_module[p] != get_module(p)) return false;
    return get_module(-1) == TX_MODULE_LAST && get_module(PROTOCOL_COUNT) == TX_MODULE_LAST;
}
static_assert(modules_match_table(), "every protocol row names the module of its number range");

enum {
    PROTOSTATE_LOADED = 0x01,
    PROTOSTATE_READY = 0x02,
    PROTOSTATE_BINDING = 0x04,
    PROTOSTATE_BINDDLG = 0x08,
    PROTOSTATE_MODULEDLG = 0x10,
};

constexpr s32 STICK_MOVE_LIMIT = 3000;               // 15 % of the input range
constexpr int THROTTLE_CHANNEL_SRC = NUM_INPUTS + 2; // output channel 3, zero-based source index

proto_cmds_t PROTO_Cmds;
volatile u8 proto_state;
volatile u32 bind_time;
s32 stick_start_ele, stick_start_ail;

void set_state(u8 flags) {
    __atomic_fetch_or(&proto_state, flags, __ATOMIC_SEQ_CST);
}
void clear_state(u8 flags) {
    __atomic_fetch_and(&proto_state, (u8)~flags, __ATOMIC_SEQ_CST);
}

// Model.protocol may hold a number outside the table; it becomes None here so that the array
// lookups stay in range.
int current_protocol() {
    int p = Model.protocol;
    return (p >= 0 && p < PROTOCOL_COUNT) ? p : PROTOCOL_NONE;
}

// True when the model's protocol answers for itself; otherwise the "none" answers apply.
bool have_entry() {
    // PROTO_Cmds is null after a load whose module is not enabled, although Model.protocol still
    // names a protocol, so both are tested. ask() makes no such test and relies on its callers.
    return current_protocol() != PROTOCOL_NONE && PROTO_Cmds;
}

intptr_t ask(enum ProtoCmds cmd) {
    return PROTO_Cmds(cmd);
}

s32 read_stick(int input) {
    return CHAN_ReadInput(MIXER_MapChannel(input));
}

// The value the safety check compares, of zero-based source index s, as the mixer reads its
// sources: inputs and PPM inputs from the source array, channels through the output stage.
s32 safety_value(int s) {
    volatile s32 *raw = MIXER_GetInputs();
    if (s >= NUM_INPUTS && s < NUM_INPUTS + NUM_CHANNELS)
        return MIXER_GetChannel(s - NUM_INPUTS, APPLY_SAFETY);
    return raw[s + 1];
}

// Number of texts from `p` up to the null that ends them.
int count_texts(const char *const *p) {
    int n = 0;
    while (p[n])
        n++;
    return n;
}
} // namespace

const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",
#define PROTODEF(id, name, module, map, cmds) name,
#include "protocol/protocols.h"
#undef PROTODEF
};

const u8 *const ProtocolChannelMap[PROTOCOL_COUNT] = {
    NO_MAP,
#define PROTODEF(id, name, module, map, cmds) map,
#include "protocol/protocols.h"
#undef PROTODEF
};

const char *const MODULE_NAME[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

void (*PROTOCOL_BindStateHook)(u32 msec);

// ---- Option tables ----

int PROTOCOL_GetOption(const char *const *opts, int n, struct ProtoOption *opt) {
    if (!opts || n < 0 || n >= NUM_PROTO_OPTS) return 0;
    const char *const *p = opts;
    // p stands on an option name at the top of each round and then moves past the values and their
    // null; a null where a name is due ends the table.
    for (int i = 0; *p; i++) {
        const char *name = *p++;
        int count = count_texts(p);
        if (i == n) {
            memset(opt, 0, sizeof *opt);
            opt->name = name;
            opt->values = p;
            opt->num_values = count;
            // Three texts form a range only if the third converts to a non-zero step; otherwise
            // they stay a list of names. A pair whose ends both convert to 0 is a list too.
            s32 step = count == 3 ? exact_atoi(p[2]) : 0;
            bool range = count == 2 || (count == 3 && step != 0);
            if (range && (exact_atoi(p[0]) != 0 || exact_atoi(p[1]) != 0)) {
                opt->numeric = 1;
                opt->min = exact_atoi(p[0]);
                opt->max = exact_atoi(p[1]);
                // The step text packs both steps: "3276810" is 50 * 65536 + 10, so small_step is
                // 10 and large_step 50. A plain "5" has a zero upper half and gives 5 for both.
                opt->small_step = count == 3 ? (u32)step & 0xFFFF : 1;
                opt->large_step = count == 3 ? (u32)step >> 16 : 1;
                if (opt->small_step == 0) opt->small_step = 1;
                if (opt->large_step == 0) opt->large_step = opt->small_step;
            }
            return 1;
        }
        p += count + 1;
    }
    return 0;
}

int PROTOCOL_NumOptions(const char *const *opts) {
    struct ProtoOption opt;
    int n = 0;
    while (n < NUM_PROTO_OPTS && PROTOCOL_GetOption(opts, n, &opt))
        n++;
    return n;
}

const char *PROTOCOL_OptionValueStr(char *str, int len, const struct ProtoOption *opt, s32 value) {
    if (!opt->numeric && value >= 0 && value < opt->num_values)
        tfp_snprintf(str, len, "%s", _tr(opt->values[value]));
    else
        tfp_snprintf(str, len, "%d", (int)value);
    return str;
}

// ---- Loading, starting and stopping ----

int PROTOCOL_HasModule(int protocol) {
    int m = get_module(protocol);
    return m == TX_MODULE_LAST || Transmitter.module_enable[m].port != 0;
}

int PROTOCOL_HasPowerAmp(int protocol) {
    int m = get_module(protocol);
    return m != TX_MODULE_LAST && (Transmitter.module_poweramp & (1 << m));
}

int PROTOCOL_SetSwitch(int module) {
    if (!Transmitter.module_enable[MULTIMOD].port) return 0;
    // The XOR flips the low four bits of the pattern, so 0x02 becomes 0x0D. PROTOCOL_InitModules
    // takes a result of 0 as a missing switch.
    unsigned pattern = (unsigned)SPI_ProtoGetPinConfig(module, CSN_PIN);
    return SPI_ConfigSwitch(0x0F, pattern ^ 0x0F);
}

void PROTO_CS_LO(int module) {
    if (module < 0 || module >= MULTIMOD) return;
    struct mcu_pin pin = Transmitter.module_enable[module];
    // A module behind the switch has no pin of its own, so the multi-module's pin is driven
    // instead; PROTOCOL_SetSwitch must have selected the module beforehand.
    if (Transmitter.module_enable[MULTIMOD].port && pin.port == SWITCH_ADDRESS) {
        PROTOSPI_pin_clear(module, Transmitter.module_enable[MULTIMOD]);
        Delay(20); // the switch settles
    } else {
        PROTOSPI_pin_clear(module, pin);
    }
}

void PROTO_CS_HI(int module) {
    if (module < 0 || module >= MULTIMOD) return;
    struct mcu_pin pin = Transmitter.module_enable[module];
    if (Transmitter.module_enable[MULTIMOD].port && pin.port == SWITCH_ADDRESS) {
        PROTOSPI_pin_set(module, Transmitter.module_enable[MULTIMOD]);
        Delay(20);
    } else {
        PROTOSPI_pin_set(module, pin);
    }
}

void PROTOCOL_Load(int no_dlg) {
    (void)no_dlg;
    if (!PROTOCOL_HasModule(Model.protocol)) {
        PROTO_Cmds = nullptr;
        tfp_printf("Module is not defined!\n");
        return;
    }
    int p = current_protocol();
    // The entry must be in place before the telemetry questions below, because they are put to the
    // protocol through PROTO_Cmds.
    PROTO_Cmds = proto_cmds[p];
    PROTOCOL_SetSwitch(get_module(p));
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        memset(&Telemetry, 0, sizeof Telemetry);
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    } else if (TELEMETRY_Type() != TELEM_DEVO) {
        // Without telemetry the kind is that of a fresh start, not whichever protocol was loaded
        // before: the model file names its alarm sources in this kind, and a start reads them
        // back in it.
        memset(&Telemetry, 0, sizeof Telemetry);
        TELEMETRY_SetType(TELEM_DEVO);
    }
}

void PROTOCOL_DeInit() {
    // The timer stops first so that the callback cannot run while the protocol shuts down.
    CLOCK_StopTimer();
    if (have_entry()) ask(PROTOCMD_DEINIT);
    __atomic_store_n(&proto_state, 0, __ATOMIC_SEQ_CST);
}

void PROTOCOL_Init(u8 force) {
    if (!force && (proto_state & PROTOSTATE_MODULEDLG)) return;
    // Stopping precedes loading because PROTO_Cmds still holds the earlier entry; after
    // PROTOCOL_Load a DEINIT would go to the new one.
    PROTOCOL_DeInit();
    PROTOCOL_Load(0);
    // This store has to come before PROTOCMD_INIT, which may set the BINDING bit through
    // PROTOCOL_SetBindState; a later store would erase it.
    __atomic_store_n(&proto_state, PROTOSTATE_LOADED, __ATOMIC_SEQ_CST);
    if (!force && PROTOCOL_CheckSafe()) return; // the safety dialog follows from PROTOCOL_CheckDialogs
    set_state(PROTOSTATE_READY);
    if (have_entry())
        ask(PROTOCMD_INIT);
    else
        CLOCK_StopTimer();
}

// Sends a reset through the protocols of each enabled radio module until one gives a definite
// answer: a negative one marks the module as missing, a positive one as present. If all answer 0,
// the module stays enabled.
void PROTOCOL_InitModules() {
    const char *missing[TX_MODULE_LAST] = {};
    bool any_missing = false;
    PROTOCOL_SetSwitch(TX_MODULE_LAST);
    // PROTOCOL_Load works on Model.protocol, so the probe borrows that field and must put the
    // model's own number back before the real start.
    enum Protocols saved = Model.protocol;

    for (int m = CYRF6936; m <= NRF24L01; m++) {
        if (!Transmitter.module_enable[m].port) continue;
        for (int p = PROTOCOL_DEVO; p < PROTOCOL_COUNT; p++) {
            if (get_module(p) != m) continue;
            Model.protocol = (enum Protocols)p;
            PROTOCOL_Load(1);
            if (!PROTO_Cmds) continue;
            intptr_t answer = ask(PROTOCMD_RESET);
            if (answer == 0) continue; // this protocol cannot tell; ask the next one of the module
            if (answer < 0) {
                missing[m] = MODULE_NAME[m];
                any_missing = true;
                // Clearing the port makes PROTOCOL_HasModule refuse the module's protocols.
                // FORCE_MODULES keeps them usable, though the dialog still lists the module.
                if (!(Transmitter.extra_hardware & FORCE_MODULES)) Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    if (Transmitter.module_enable[MULTIMOD].port && !PROTOCOL_SetSwitch(TX_MODULE_LAST)) {
        missing[MULTIMOD] = MODULE_NAME[MULTIMOD];
        any_missing = true;
    }

    Model.protocol = saved;
    if (any_missing) {
        // The probe left the last protocol it asked loaded; queries must answer for the model's.
        PROTOCOL_Load(1);
        set_state(PROTOSTATE_MODULEDLG);
        PAGE_ShowModuleDialog(missing);
    } else {
        PROTOCOL_Init(0);
    }
}

void PROTOCOL_CheckDialogs() {
    if (proto_state & PROTOSTATE_MODULEDLG) {
        if (!PAGE_DialogVisible()) {
            // The bit must go first, since PROTOCOL_Init(0) returns at once while it is set.
            clear_state(PROTOSTATE_MODULEDLG);
            PROTOCOL_Init(0);
        }
        return;
    }
    if (PROTOCOL_WaitingForSafe()) {
        PAGE_ShowSafetyDialog();
        return;
    }
    if (PROTOCOL_Binding()) {
        PAGE_ShowBindingDialog(proto_state & PROTOSTATE_BINDDLG);
        set_state(PROTOSTATE_BINDDLG);
        return;
    }
    // Reached when binding has ended but its dialog bit remains; clearing the bit makes the tune
    // play once per binding.
    if (proto_state & PROTOSTATE_BINDDLG) {
        PAGE_CloseBindingDialog();
        MUSIC_Play(MUSIC_DONE_BINDING);
        clear_state(PROTOSTATE_BINDDLG);
    }
}

// ---- Safety ----

u8 PROTOCOL_WaitingForSafe() {
    return (proto_state & (PROTOSTATE_LOADED | PROTOSTATE_READY)) == PROTOSTATE_LOADED;
}

// Bit i of the result stands for Model.safety[i]: entry 0 is the throttle wherever the protocol
// puts it, entry i the source i - 1. The 64 bits hold entries up to 63, so NUM_SOURCES must not
// exceed that.
uint64_t PROTOCOL_CheckSafe() {
    uint64_t unsafe = 0;
    for (int i = 0; i < NUM_SOURCES + 1; i++) {
        int mode = Model.safety[i];
        if (mode == SAFE_NONE) continue;
        int s = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, THROTTLE_CHANNEL_SRC) : i - 1;
        // The division truncates towards zero, which sets the tolerance: -9900 gives -99 and
        // passes SAFE_MIN, -9899 gives -98 and fails. SAFE_ZERO accepts -199 to 199.
        s32 pct = safety_value(s) / 100;
        bool bad = (mode == SAFE_MIN && pct > -99) || (mode == SAFE_ZERO && (pct < -1 || pct > 1)) ||
                   (mode == SAFE_MAX && pct < 99);
        if (bad) unsafe |= (uint64_t)1 << i;
    }
    return unsafe;
}

// Returns a zero-based source index: for the throttle, TAERG gives NUM_INPUTS and EATRG gives
// NUM_INPUTS + 2. Without a map, or for an input not in it, default_ch comes back unchanged.
int PROTOCOL_MapChannel(int input, int default_ch) {
    const u8 *map = ProtocolChannelMap[current_protocol()];
    if (map)
        for (int p = 0; p < PROTO_MAP_LEN; p++)
            if (map[p] == input) return NUM_INPUTS + p;
    return default_ch;
}

// ---- Binding ----

void PROTOCOL_SetBindState(u32 msec) {
    if (PROTOCOL_BindStateHook) PROTOCOL_BindStateHook(msec);
    if (msec) {
        u32 end = msec == BIND_FOREVER ? BIND_FOREVER : CLOCK_getms() + msec;
        if (msec != BIND_FOREVER && end == BIND_FOREVER)
            end--; // a deadline that happens to wrap onto the marker still ends
        // The deadline is written before the flag, so that a newly set flag is not paired with an
        // old time.
        bind_time = end;
        set_state(PROTOSTATE_BINDING);
        PROTOCOL_SticksMoved(1);
    } else {
        clear_state(PROTOSTATE_BINDING);
    }
}

u32 PROTOCOL_Binding() {
    if (!(proto_state & PROTOSTATE_BINDING)) return 0;
    if (bind_time == BIND_FOREVER) return BIND_FOREVER;
    // The signed difference survives the wrap of the millisecond counter: a deadline of 5 at time
    // 0xFFFFFFFB leaves 10. A passed deadline yields 1, not 0, because the BINDING bit goes when
    // the protocol calls PROTOCOL_SetBindState(0), not by time.
    s32 left = (s32)(bind_time - CLOCK_getms());
    return left > 0 ? (u32)left : 1;
}

int PROTOCOL_SticksMoved(int init) {
    s32 ele = read_stick(INP_ELEVATOR);
    s32 ail = read_stick(INP_AILERON);
    if (init) {
        stick_start_ele = ele;
        stick_start_ail = ail;
        return 0;
    }
    // The two axes add up, so 1600 on one and 1500 on the other count as moved, while a sum of
    // exactly 3000 does not.
    s32 moved = abs(ele - stick_start_ele) + abs(ail - stick_start_ail);
    return moved > STICK_MOVE_LIMIT;
}

u8 PROTOCOL_AutoBindEnabled() {
    if (!have_entry()) return 1;
    return (u8)ask(PROTOCMD_CHECK_AUTOBIND);
}

void PROTOCOL_Bind() {
    // This start may stop at the module dialog or the safety check; READY is then unset and the
    // bind request is dropped.
    if (!(proto_state & PROTOSTATE_LOADED)) PROTOCOL_Init(0);
    if (!(proto_state & PROTOSTATE_READY)) return;
    if (have_entry()) ask(PROTOCMD_BIND);
}

// ---- Questions answered by the protocol ----

namespace {
int channel_count(enum ProtoCmds cmd) {
    if (!have_entry()) return NUM_OUT_CHANNELS;
    intptr_t n = ask(cmd);
    // Keeps the count within 1..NUM_OUT_CHANNELS whatever the protocol answers, so 0 becomes 1.
    if (n > NUM_OUT_CHANNELS) return NUM_OUT_CHANNELS;
    return n < 1 ? 1 : (int)n;
}
} // namespace

int PROTOCOL_NumChannels() {
    return channel_count(PROTOCMD_NUMCHAN);
}
int PROTOCOL_DefaultNumChannels() {
    return channel_count(PROTOCMD_DEFAULT_NUMCHAN);
}

u32 PROTOCOL_CurrentID() {
    return have_entry() ? (u32)ask(PROTOCMD_CURRENT_ID) : 0;
}

const char *const *PROTOCOL_GetOptions() {
    if (!have_entry()) return nullptr;
    return reinterpret_cast<const char *const *>(ask(PROTOCMD_GETOPTIONS));
}

void PROTOCOL_SetOptions() {
    if (have_entry()) ask(PROTOCMD_SETOPTIONS);
}

int PROTOCOL_GetTelemetryState() {
    return have_entry() ? (int)ask(PROTOCMD_TELEMETRYSTATE) : PROTO_TELEM_UNSUPPORTED;
}

int PROTOCOL_GetTelemetryType() {
    return have_entry() ? (int)ask(PROTOCMD_TELEMETRYTYPE) : TELEM_DEVO;
}
