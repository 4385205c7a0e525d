// The protocols whose modules are not written yet.
//
// Each one already answers every informational command with its real values and option table,
// so that a model using it loads, saves, shows its options and gets the right channel count.
// It transmits nothing: INIT, BIND, DEINIT and RESET only stop the protocol timer, and RESET
// answers 0 ("cannot tell") so that the module probe asks the next protocol of the module.
//
// To write one of these protocols: create its module (named after protocol and chip), move its
// row and option table there, and delete its entry function below.
#include "protocol/interface.h"

#include "telemetry.h"

namespace {
// Whether the protocol binds by itself on every start.
enum Autobind : u8 {
    AUTOBIND_NEVER,
    AUTOBIND_ALWAYS,
    AUTOBIND_WITHOUT_FIXED_ID, // binds only when the model has no fixed ID
    AUTOBIND_WHEN_OPT0_ZERO,
};

// What PROTOCMD_CURRENT_ID answers.
enum IdAnswer : u8 {
    ID_NONE,     // no ID, or one the protocol only chooses when it runs
    ID_FIXED_ID, // the model's fixed ID
};

constexpr s8 TELEM_NONE = -2;   // telemetry unsupported
constexpr s8 TELEM_ALWAYS = -1; // always on

struct Pending {
    enum Protocols protocol;
    u8 max_channels;
    u8 default_channels;
    enum Autobind autobind;
    enum IdAnswer id;
    s8 telem_opt; // the option that switches telemetry, or TELEM_NONE / TELEM_ALWAYS
    s8 telem_on;  // the value of that option that means "on"
    u8 telem_type;
    const char *const *options;
    void (*set_defaults)();   // puts defaults into unset options on PROTOCMD_GETOPTIONS
    int (*max_channels_fn)(); // when the channel count follows from the options
};

// One option a line: its name, its value texts, the null that ends it.
// clang-format off
const char *const cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr,
};
const char *const cg023_opts[] = {
    "Format", "CG023", "YD-829", nullptr,
    "Dyn Trims", "Off", "On", nullptr,
    nullptr,
};
const char *const hontai_opts[] = {
    "Format", "Hontai", "JJRCX1", "FQ777-951", nullptr,
    nullptr,
};
const char *const fy326_opts[] = {
    "Format", "FY326", "FY319", nullptr,
    "Expert", "On", "Off", nullptr,
    nullptr,
};
const char *const bayang_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    nullptr,
};
const char *const mjxq_opts[] = {
    "Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr,
    nullptr,
};
const char *const mt99xx_opts[] = {
    "Format", "MT9916", "H7", "YZ i6S", "LS114", nullptr,
    nullptr,
};
const char *const fq777_opts[] = {
    "Format", "124 SSV", nullptr,
    nullptr,
};
const char *const inav_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "RxTx Addr1", "-32768", "32767", "1", nullptr,
    "RxTx Addr2", "-32768", "32767", "1", nullptr,
    nullptr,
};
const char *const q303_opts[] = {
    "Format", "Q303", "CX35", "CX10D", "CX10WD", nullptr,
    nullptr,
};

// clang-format on


constexpr Pending pending[] = {
    {PROTOCOL_CX10, 12, 5, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, cx10_opts, nullptr, nullptr},
    {PROTOCOL_CG023, 9, 9, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, cg023_opts, nullptr, nullptr},
    {PROTOCOL_HONTAI, 11, 11, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, hontai_opts, nullptr, nullptr},
    {PROTOCOL_FY326, 11, 11, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, fy326_opts, nullptr, nullptr},
    {PROTOCOL_BAYANG, 11, 11, AUTOBIND_ALWAYS, ID_FIXED_ID, 0, 1, TELEM_DSM, bayang_opts, nullptr, nullptr},
    {PROTOCOL_H8_3D, 11, 11, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, nullptr, nullptr, nullptr},
    {PROTOCOL_MJXQ, 12, 12, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, mjxq_opts, nullptr, nullptr},
    {PROTOCOL_MT99XX, 9, 9, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, mt99xx_opts, nullptr, nullptr},
    {PROTOCOL_ASSAN, 8, 8, AUTOBIND_NEVER, ID_FIXED_ID, TELEM_NONE, 0, 0, nullptr, nullptr, nullptr},
    {PROTOCOL_FQ777, 10, 10, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, fq777_opts, nullptr, nullptr},
    {PROTOCOL_INAV, 16, 16, AUTOBIND_ALWAYS, ID_NONE, 0, 0, TELEM_DSM, inav_opts, nullptr, nullptr},
    {PROTOCOL_Q303, 11, 11, AUTOBIND_ALWAYS, ID_FIXED_ID, TELEM_NONE, 0, 0, q303_opts, nullptr, nullptr},
};

const Pending *find_pending() {
    for (const Pending &p : pending)
        if (p.protocol == Model.protocol) return &p;
    return nullptr;
}

intptr_t pending_cmds(enum ProtoCmds cmd) {
    const Pending *p = find_pending();
    if (!p) return 0;
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        switch (p->autobind) {
        case AUTOBIND_NEVER:
            return 0;
        case AUTOBIND_ALWAYS:
            return 1;
        case AUTOBIND_WITHOUT_FIXED_ID:
            return Model.fixed_id == 0;
        case AUTOBIND_WHEN_OPT0_ZERO:
            return Model.proto_opts[0] == 0;
        }
        return 0;
    case PROTOCMD_NUMCHAN:
        return p->max_channels_fn ? p->max_channels_fn() : p->max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return p->default_channels;
    case PROTOCMD_CURRENT_ID:
        return p->id == ID_FIXED_ID ? (intptr_t)Model.fixed_id : 0;
    case PROTOCMD_GETOPTIONS:
        if (p->set_defaults) p->set_defaults();
        return reinterpret_cast<intptr_t>(p->options);
    case PROTOCMD_TELEMETRYSTATE:
        if (p->telem_opt == TELEM_NONE) return PROTO_TELEM_UNSUPPORTED;
        if (p->telem_opt == TELEM_ALWAYS) return PROTO_TELEM_ON;
        return Model.proto_opts[p->telem_opt] == p->telem_on ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return p->telem_type;
    default:
        return 0;
    }
}
} // namespace

intptr_t CX10_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t CG023_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t HonTai_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t FY326_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t Bayang_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t H8_3D_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t MJXq_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t MT99XX_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t ASSAN_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t FQ777_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t INAV_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
intptr_t Q303_Cmds(enum ProtoCmds cmd) {
    return pending_cmds(cmd);
}
