// Skyartec on the CC2500: a 20-byte packet of seven channels every other 3 ms step, on a sync
// word, address and channel all taken from the ID, and a bind packet once per 12-step cycle for
// the first 10000 cycles.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/skyartec_cc2500.h"

#include "protocol/interface.h"

#include "mixer.h"
#include "protocol/nrf24l01_common.h"

namespace {
constexpr int PKT_LEN = 20;
constexpr int BIND_LEN = 12;
constexpr int NUM_SENT = 7;
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 STEP = 3000;
constexpr u16 BIND_COUNT = 10000;
constexpr u8 BIND_CODE = 0x7D;
constexpr s32 FULL_SCALE = 10000;
// Mixed into every ID; none of its bytes is zero, so it can stand in for one.
constexpr u32 ID_BASE = nrf::ID_SEED;
static_assert((ID_BASE & 0xFF) != 0 && (ID_BASE & 0xFF00) != 0 && (ID_BASE & 0xFF0000) != 0 &&
              (ID_BASE & 0xFF000000) != 0);

// Even states transmit and odd ones idle the radio, which the callback tests through the lowest
// bit. Inserting a state must keep that alternation, with SKYARTEC_LAST at the end. A cycle is 12
// steps of 3 ms, or 36 ms.
enum {
    SKYARTEC_PKT1 = 0,
    SKYARTEC_SLEEP1,
    SKYARTEC_PKT2,
    SKYARTEC_SLEEP2,
    SKYARTEC_PKT3,
    SKYARTEC_SLEEP3,
    SKYARTEC_PKT4,
    SKYARTEC_SLEEP4,
    SKYARTEC_PKT5,
    SKYARTEC_SLEEP5,
    SKYARTEC_PKT6,
    SKYARTEC_LAST,
};

// Shared by both packet kinds. Each builder fills every byte up to the length it sends, so nothing
// left from the other kind is transmitted.
u8 packet[PKT_LEN];
u8 state;
u16 bind_count;
u32 fixed_id;

void skyartec_init() {
    for (const auto &rv : SKYARTEC_REGS)
        CC2500_WriteReg(rv[0], rv[1]);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

// Sets the ID that supplies the sync word, address and channel. Without a fixed ID it comes from
// chip registers, so the chip must be reset and readable by then. A byte that comes out as zero is
// replaced by the same byte of ID_BASE.
void set_id() {
    u32 id;
    if (Model.fixed_id == 0) {
        u32 p = CC2500_ReadReg(CC2500_30_PARTNUM), v = CC2500_ReadReg(CC2500_31_VERSION);
        id = ID_BASE ^ (p << 24) ^ (v << 16) ^ (((p >> 4) | (v << 4)) << 8) ^ (((v >> 4) | (p << 4)) << 8);
    } else {
        // The multiplication repeats a 16-bit ID in both halves before the XOR: 0x1234 becomes
        // 0x12341234. Larger values add their upper half to the copy and wrap at 32 bits.
        id = Model.fixed_id * 0x10001 ^ ID_BASE;
    }
    // Receivers cannot take a zero byte.
    for (int i = 0; i < 32; i += 8)
        if (((id >> i) & 0xFF) == 0) id |= ID_BASE & (0xFFu << i);
    fixed_id = id;
}

void set_address(u8 sync1, u8 sync0, u8 addr, u8 chan) {
    CC2500_WriteReg(CC2500_04_SYNC1, sync1);
    CC2500_WriteReg(CC2500_05_SYNC0, sync0);
    CC2500_WriteReg(CC2500_09_ADDR, addr);
    CC2500_WriteReg(CC2500_0A_CHANNR, chan);
}

void send_data_packet() {
    packet[0] = PKT_LEN - 1;
    packet[1] = (fixed_id >> 16) & 0xFF;
    packet[2] = 0x01;
    for (int i = 0; i < NUM_SENT; i++) {
        // The result is 0 at -10000, 640 at centre and 1280 at 10000, sent high byte first. The
        // product is taken in 64 bits because the clamp comes only afterwards.
        s32 v = (s32)((int64_t)Channels[i] * 640 / FULL_SCALE + 640);
        v = v < 0 ? 0 : v > 1280 ? 1280 : v;
        packet[3 + 2 * i] = (u8)(v >> 8);
        packet[4 + 2 * i] = v & 0xFF;
    }
    // Three checks over different ranges: x17 covers all seven channels, x18 the first six, and
    // sum adds only the high bytes of those six. With every channel centred (0x02, 0x80) they are
    // 0x82, 0x00 and 0x0C.
    u8 x17 = 0, x18 = 0, sum = 0;
    for (int i = 3; i <= 16; i++) {
        x17 ^= packet[i];
        if (i <= 14) x18 ^= packet[i];
        if (i <= 13 && (i & 1)) sum += packet[i];
    }
    packet[17] = x17;
    packet[18] = x18;
    packet[19] = sum;
    // Bind packets use another address and channel, so these registers are set again before each
    // data packet. The address is the same ID byte as packet[1], the one after the length.
    set_address(fixed_id & 0xFF, (fixed_id >> 8) & 0xFF, (fixed_id >> 16) & 0xFF, (fixed_id >> 24) & 0xFF);
    CC2500_WriteData(packet, PKT_LEN);
}

void send_bind_packet() {
    packet[0] = BIND_LEN - 1;
    packet[1] = BIND_CODE;
    packet[2] = 0x01;
    packet[3] = 0x01;
    packet[4] = (fixed_id >> 24) & 0xFF;
    packet[5] = (fixed_id >> 16) & 0xFF;
    packet[6] = (fixed_id >> 8) & 0xFF;
    packet[7] = fixed_id & 0xFF;
    packet[8] = 0;
    packet[9] = 0;
    packet[10] = (fixed_id >> 16) & 0xFF;
    // The check covers bytes 3 to 10. ID byte 2 occurs twice there and cancels out: ID 0x11223344
    // gives 0x01 ^ 0x11 ^ 0x33 ^ 0x44 = 0x67.
    u8 x = 0;
    for (int i = 3; i <= 10; i++)
        x ^= packet[i];
    packet[11] = x;
    set_address(BIND_CODE, BIND_CODE, BIND_CODE, BIND_CODE);
    CC2500_WriteData(packet, BIND_LEN);
}

u16 skyartec_cb() {
    // This state is odd too, so it must be caught before the parity test; otherwise the state
    // would run past the end of the cycle.
    if (state == SKYARTEC_LAST) {
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_SetPower(Model.tx_power);
        state = SKYARTEC_PKT1;
        return STEP;
    }
    if (state & 1) {
        CC2500_Strobe(CC2500_SIDLE);
    } else if (state == SKYARTEC_PKT1 && bind_count) {
        // Binding takes only the first slot of a cycle, and the other five still carry data. 10000
        // cycles of 36 ms make six minutes, after which this slot sends data as well.
        send_bind_packet();
        if (--bind_count == 0) tfp_printf("Done binding\n");
    } else {
        send_data_packet();
    }
    state++;
    return STEP;
}

void initialize() {
    CLOCK_StopTimer();
    CC2500_Reset();
    skyartec_init();
    // This follows the reset and register setup because it may read the chip, and precedes the
    // timer because the first callback already sends the ID.
    set_id();
    bind_count = BIND_COUNT;
    state = SKYARTEC_PKT1;
    CLOCK_StartTimer(FIRST_DELAY, skyartec_cb);
}
} // namespace

// The header's extern declaration gives this const array external linkage, which C++ would
// otherwise not do. The entries for registers 0x04, 0x05, 0x09 and 0x0A are only starting values
// here, as set_address overwrites them before each packet.
const u8 SKYARTEC_REGS[41][2] = {
    {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
    {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
    {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
    {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
    {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
    {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
};

intptr_t SKYARTEC_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 7;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
