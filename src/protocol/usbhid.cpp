// The transmitter as a USB joystick: every 50 ms a 9-byte report of eight axes and four
// buttons taken from the channels. No transceiver.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"

namespace {
constexpr u16 FIRST_DELAY = 1000;
constexpr u16 PERIOD = 50000;
constexpr int REPORT_LEN = 9;
constexpr int NUM_AXES = 8;
constexpr int NUM_BUTTONS = 4;
constexpr s32 AXIS_MAX = 127;

s8 packet[REPORT_LEN];
u8 num_channels;

void build_report() {
    for (int i = 0; i < NUM_AXES; i++) {
        s32 v = i < num_channels ? Channels[i] / 100 : 0;
        packet[i] = (s8)(v > AXIS_MAX ? AXIS_MAX : v < -AXIS_MAX ? -AXIS_MAX : v);
    }
    u8 buttons = 0;
    for (int i = 0; i < NUM_BUTTONS; i++)
        if (NUM_AXES + i < num_channels && Channels[NUM_AXES + i] / 100 > 0) buttons |= 1 << i;
    packet[NUM_AXES] = (s8)buttons;
}

u16 usbhid_cb() {
    // The report is handed over whole and nothing signals the end of a transfer here, so every
    // report is sent rather than waiting for a completion that never comes.
    build_report();
    HID_Write(packet, REPORT_LEN);
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    int n = Model.num_channels;
    num_channels = (u8)(n < 0 ? 0 : n > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : n);
    HID_Enable();
    CLOCK_StartTimer(FIRST_DELAY, usbhid_cb);
}
} // namespace

intptr_t USBHID_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        HID_Disable();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 6;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
