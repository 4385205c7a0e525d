// Joysway on the A7105: a 16-byte packet of four channels every 6 ms, most on the model's own ID
// and a hopping channel, with a cycle of 255 packets that starts with two under the common ID
// so that a receiver waiting to bind can pick the model's ID up.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback. The chip start runs on the main thread.
#include "protocol/interface.h"

#include "mixer.h"
#include "protocol/nrf24l01_common.h"

#include <array>

namespace {
constexpr int PKT_LEN = 16;
constexpr int NUM_SENT = 4;
constexpr u16 FIRST_DELAY = 2400;
constexpr u16 PERIOD = 6000;
constexpr u32 COMMON_ID = 0x5475C52A;
constexpr u8 CYCLE = 255;
constexpr u8 BIND_CHANNEL = 0x0A;
constexpr u8 BASE_CHANNEL = 0x30;
constexpr u8 LAST_HOP = 0x44;
constexpr u8 UNUSED_VALUE = 100;
// A chip that never calibrates would otherwise hold the main thread for good.
constexpr int MAX_START_TRIES = 5;
constexpr s32 FULL_SCALE = 10000;

// Registers 0x00 upward; 0xFF is not written.
// clang-format off
constexpr std::array<u8, 51> A7105_regs = {
    0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF5, 0x00, 0x15,
    0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80, 0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F,
    0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A, 0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0x00,
};
// clang-format on

u32 id;
u8 packet[PKT_LEN];
u8 counter; // 0..254 within the cycle
u8 hop;     // the hopping channel, 0x30..0x44

// The IF calibration, as run after each ID is set.
bool calibrate() {
    A7105_Strobe(A7105_PLL);
    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalc()) return false;
    A7105_Strobe(A7105_STANDBY);
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF) return false;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x09);
    return true;
}

bool joysway_init() {
    for (size_t r = 0; r < A7105_regs.size(); r++)
        if (A7105_regs[r] != 0xFF) A7105_WriteReg((u8)r, A7105_regs[r]);
    A7105_WriteID(COMMON_ID);
    if (!calibrate()) return false;
    A7105_WriteID(id);
    if (!calibrate()) return false;
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

void build_packet() {
    bool first = counter == 0;
    packet[0] = first ? 0xDD : 0xFF;
    packet[1] = (id >> 24) & 0xFF;
    packet[2] = (id >> 16) & 0xFF;
    packet[3] = (id >> 8) & 0xFF;
    packet[4] = id & 0xFF;
    packet[5] = 0x00;
    constexpr u8 pos[NUM_SENT] = {6, 7, 10, 11};
    for (int i = 0; i < NUM_SENT; i++) {
        s32 v = UNUSED_VALUE;
        if (i < Model.num_channels) {
            v = (s32)((int64_t)Channels[i] * 102 / FULL_SCALE + 102);
            v = v < 0 ? 0 : v > 255 ? 255 : v;
        }
        packet[pos[i]] = (u8)v;
    }
    packet[8] = packet[9] = packet[12] = packet[13] = UNUSED_VALUE;
    packet[14] = first ? 0x30 : 0xAA;
    u8 sum = 0;
    for (int i = 0; i < PKT_LEN - 1; i++)
        sum += packet[i];
    packet[15] = sum;
}

u16 joysway_cb() {
    u8 ch;
    if (counter == 0) {
        A7105_WriteID(COMMON_ID);
        ch = BIND_CHANNEL;
    } else if (counter == 2) {
        A7105_WriteID(id);
        ch = BASE_CHANNEL;
    } else {
        ch = (counter & 1) ? BASE_CHANNEL : hop;
    }
    if (!(counter & 1)) hop = hop >= LAST_HOP ? BASE_CHANNEL : hop + 1;
    build_packet();
    A7105_WriteData(packet, PKT_LEN, ch);
    counter = counter + 1 >= CYCLE ? 0 : counter + 1;
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    id = (nrf::id_state() >> 8) | 0xF8000000;
    bool started = false;
    for (int i = 0; i < MAX_START_TRIES && !started; i++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        started = joysway_init();
    }
    if (!started) {
        tfp_printf("Joysway: the A7105 did not start\n");
        return;
    }
    counter = 0;
    hop = BASE_CHANNEL;
    CLOCK_StartTimer(FIRST_DELAY, joysway_cb);
}
} // namespace

intptr_t JOYSWAY_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 4;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
