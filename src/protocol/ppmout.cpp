// PPM on the trainer port: one pulse per channel, its width following the channel, with the
// centre, travel, notch and frame size of the options. No transceiver.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"

namespace {
constexpr u16 FIRST_DELAY = 1000;
constexpr u16 PERIOD = 3000;
constexpr int NO_OPTIONS_CHANNELS = 10;
constexpr s32 FULL_SCALE = 10000;

enum { CENTER_PW, DELTA_PW, NOTCH_PW, PERIOD_PW };

// clang-format off
const char *const ppm_opts[] = {
    _tr_noop("Center PW"), "1000", "1800", "3276810", nullptr,
    _tr_noop("Delta PW"), "100", "700", "3276810", nullptr,
    _tr_noop("Notch PW"), "100", "500", "3276810", nullptr,
    _tr_noop("Frame Size"), "10000", "30000", "32768100", nullptr,
    nullptr,
};
// clang-format on

// Widths in microseconds; the 0 after the last one ends the train.
volatile u16 pulses[NUM_OUT_CHANNELS + 1];
u8 num_channels;

void set_defaults() {
    if (Model.proto_opts[CENTER_PW] == 0) {
        Model.proto_opts[CENTER_PW] = 1100;
        Model.proto_opts[DELTA_PW] = 400;
        Model.proto_opts[NOTCH_PW] = 400;
        Model.proto_opts[PERIOD_PW] = 22500;
    }
}

int max_channels() {
    const s16 *o = Model.proto_opts;
    if (o[CENTER_PW] == 0) return NO_OPTIONS_CHANNELS;
    // Options come from the model file unchecked: a slot of no width would divide by zero.
    int slot = o[CENTER_PW] + o[DELTA_PW] + o[NOTCH_PW];
    if (slot <= 0) return 1;
    int n = (o[PERIOD_PW] - o[NOTCH_PW]) / slot;
    if (n < 1) return 1;
    return n > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : n;
}

u16 ppmout_cb() {
    for (int i = 0; i < num_channels; i++) {
        s32 v = Channels[i];
        if (v > FULL_SCALE) v = FULL_SCALE;
        if (v < -FULL_SCALE) v = -FULL_SCALE;
        s32 w = v * Model.proto_opts[DELTA_PW] / FULL_SCALE + Model.proto_opts[CENTER_PW];
        // A width of 0 would end the train early; odd options must not wrap either.
        if (w < 1) w = 1;
        if (w > 0xFFFF) w = 0xFFFF;
        pulses[i] = (u16)w;
    }
    pulses[num_channels] = 0;
    PPM_Enable((unsigned)Model.proto_opts[NOTCH_PW], pulses);
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    if (PPMin_Mode() != PPM_IN_OFF) return; // the port carries the trainer input
    PWM_Initialize();
    int n = Model.num_channels;
    num_channels = (u8)(n < 1 ? 1 : n > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : n);
    set_defaults();
    CLOCK_StartTimer(FIRST_DELAY, ppmout_cb);
}
} // namespace

intptr_t PPMOUT_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        PWM_Stop();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return max_channels();
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 6;
    case PROTOCMD_GETOPTIONS:
        set_defaults();
        return reinterpret_cast<intptr_t>(ppm_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
