// WK2801, WK2601 and WK2401 on the CYRF6936: 16-byte packets with an ID and checksum trailer,
// four packets per channel over the three quietest channels, bind packets at the start until a
// count runs out or the sticks move, and (WK2801) a fail-safe beacon every eighth packet.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback (the fixed-ID bind only changes words the callback reads whole).
#include "protocol/interface.h"

#include "mixer.h"

namespace {
// INIT resets the radio, scans for channels, derives the ID and starts a timer callback that
// alternates between two halves: build and send a packet, then wait for it to finish and hop if
// due. The packet builder chooses between bind, data and beacon packets by protocol and by the
// bind countdown, and the shared trailer closes each of them. The scan must come before the ID,
// which can depend on the channels found. A later BIND changes just the ID and the countdown, and
// the running callback picks them up.
constexpr int PKT_LEN = 16;
constexpr int NUM_HOPS = 3;
constexpr u16 FIRST_DELAY = 2800;
constexpr u16 SEND_STEP = 1600; // send, then check the transmission: one packet per 2800
constexpr u16 CHECK_STEP = 1200;
// Bounds the wait, so a transmission that never reports completion cannot hold up the tick.
constexpr int TX_POLLS = 21;
constexpr u8 TX_IRQ_TXC = 0x02;
constexpr u8 BIND_COUNT = 3;
constexpr u32 BIND_TIME_MS = 8344;
// Three hops of four packets, so the packet number and the channel index wrap together. Twelve is
// also a multiple of the three-packet WK2601 cycle.
constexpr u8 PACKETS_PER_CYCLE = 12;
constexpr u8 PACKETS_PER_HOP = 4;
constexpr s32 FULL_SCALE = 10000;

// Only WK2801 steps through these: seven data packets in WK_BOUND_1..7, then the beacon in
// WK_BOUND_8. The values must stay consecutive because the state advances by increment.
enum PktState {
    WK_BIND,
    WK_BOUND_1,
    WK_BOUND_2,
    WK_BOUND_3,
    WK_BOUND_4,
    WK_BOUND_5,
    WK_BOUND_6,
    WK_BOUND_7,
    WK_BOUND_8,
};

// Values of the WK2601 options.
enum { CHAN_MODE, COL_INV, COL_LIMIT };
enum { MODE_5PLUS1, MODE_HELI, MODE_6PLUS1 };
enum { COL_NORMAL, COL_INVERTED };

// clang-format off
const char *const wk2601_opts[] = {
    _tr_noop("Chan mode"), "5+1", _tr_noop("Heli"), "6+1", nullptr,
    _tr_noop("COL Inv"), _tr_noop("Normal"), _tr_noop("Inverted"), nullptr,
    _tr_noop("COL Limit"), "-100", "100", nullptr,
    nullptr,
};
// clang-format on

constexpr u8 sopcode[8] = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};

// The bind packet's template bytes t0..t4 per variant.
constexpr u8 bind_wk2801[5] = {0xC5, 0x34, 0x60, 0x00, 0x25};
// The last byte is not sent as such: it seeds the check bytes, and the variant's data packets use
// the same seed.
constexpr u8 bind_wk2601[5] = {0xB9, 0x45, 0xB0, 0xF1, 0x3A};
constexpr u8 bind_wk2401[5] = {0xA5, 0x23, 0xD0, 0xF0, 0x00};

// The channels whose fail-safe values each half of the beacon carries, 0-based.
constexpr u8 beacon_channels[2][4] = {{2, 1, 0, 3}, {4, 5, 6, 7}};

u8 packet[PKT_LEN];
u8 radio_ch[NUM_HOPS];
u8 chan_idx;
u8 pkt_num; // 0..11, every packet counts
u8 state;
u8 txState;
// Bind packets still to send. In a fixed-ID WK2801 bind it is 1 until the next beacon has been
// built.
u8 bind_counter;
u32 fixed_id;
u8 last_beacon; // the half the last beacon described

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A channel scaled: value * scale / 10000 (truncating), then limited.
s32 scaled(int ch, s32 scale, s32 lo, s32 hi) {
    // The product is taken in 64 bits. Truncation is towards zero, so both directions scale alike:
    // 5000 at scale 400 gives 200, -5000 gives -200.
    return clamp((s32)((int64_t)Channels[ch] * scale / FULL_SCALE), lo, hi);
}

void cyrf_init() {
    constexpr u8 regs_a[][2] = {
        {CYRF_06_RX_CFG, 0x4A},        {CYRF_0B_PWR_CTRL, 0x00},       {CYRF_0C_XTAL_CTRL, 0xC0},
        {CYRF_0D_IO_CFG, 0x04},        {CYRF_0F_XACT_CFG, 0x2C},       {CYRF_10_FRAMING_CFG, 0xEE},
        {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_1C_TX_OFFSET_MSB, 0x05},  {CYRF_1D_MODE_OVERRIDE, 0x18},
        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_1E_RX_OVERRIDE, 0x90},
        {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_01_TX_LENGTH, 0x10},      {CYRF_0F_XACT_CFG, 0x2C},
        {CYRF_28_CLK_EN, 0x02},        {CYRF_27_CLK_OVERRIDE, 0x02},
    };
    // Order matters: CYRF_0F_XACT_CFG is written twice here and must end at 0x2C.
    constexpr u8 regs_b[][2] = {
        {CYRF_0F_XACT_CFG, 0x28},
        {CYRF_1E_RX_OVERRIDE, 0x10},
        {CYRF_0E_GPIO_CTRL, 0x20},
        {CYRF_0F_XACT_CFG, 0x2C},
    };
    CYRF_WriteRegister(CYRF_03_TX_CFG, 0x28 | (Model.tx_power & 0x07));
    for (const auto &rv : regs_a)
        CYRF_WriteRegister(rv[0], rv[1]);
    CYRF_ConfigSOPCode(sopcode);
    for (const auto &rv : regs_b)
        CYRF_WriteRegister(rv[0], rv[1]);
    CYRF_SetTxRxMode(TX_EN);
}

// The fixed ID as the receivers expect it: bits 8..17 move up by two, bits 8..9 come from 10..11.
u32 convert_fixed_id(u32 f) {
    // Bits 18..19 of the argument land in bits 8..9, and bits above 19 are dropped, so the result
    // fits the 20 bits the trailer sends. For example 0x12345 becomes 0x48C45, and 0x40000 becomes
    // 0x100.
    return (f & 0xFF) | ((f & 0x3FF00) << 2) | ((f >> 10) & 0x300);
}

// Without a fixed ID the chip's manufacturing data is mixed with the radio channels, so the ID can
// differ after another scan; radio_ch must already be filled.
void set_id() {
    if (Model.fixed_id == 0) {
        u8 m[6];
        CYRF_GetMfgData(m);
        fixed_id = (u32)(m[5] ^ radio_ch[2] ^ m[2]) | (u32)(m[4] ^ radio_ch[1] ^ m[1]) << 8 |
                   (u32)(m[3] ^ radio_ch[0] ^ m[0]) << 16;
    } else {
        fixed_id = convert_fixed_id(Model.fixed_id);
    }
    if (Model.protocol == PROTOCOL_WK2401) fixed_id |= 1;
}

// Bytes 10..12 and the two check bytes over 0..13, starting from s.
void add_trailer(u8 s, bool keep_byte10 = false) {
    // Callers must have filled bytes 0..9 and 13, as the check bytes cover them. WK2401 keeps its
    // own byte 10, which mixes ID bits with a packet-type marker.
    if (!keep_byte10) packet[10] = fixed_id & 0xFF;
    packet[11] = (fixed_id >> 8) & 0xFF;
    // With ID 0x48C45 and packet number 5, bytes 10..12 are 0x45, 0x8C and 0x45: the last holds ID
    // bits 16..19 above the number.
    packet[12] = (u8)(pkt_num | (((fixed_id >> 16) & 0x0F) << 4));
    u8 sum = s, x = s;
    for (int i = 0; i < 14; i++) {
        sum += packet[i];
        x ^= packet[i];
    }
    packet[14] = x;
    packet[15] = sum;
}

// Bytes 2, 3 and 5 carry the three hop channels, in hop order.
void build_bind_pkt(const u8 *t) {
    packet[0] = t[0];
    packet[1] = t[1];
    packet[2] = radio_ch[0];
    packet[3] = radio_ch[1];
    packet[4] = t[2];
    packet[5] = radio_ch[2];
    packet[6] = 0xFF;
    packet[7] = 0x00;
    packet[8] = 0x00;
    packet[9] = 0x32;
    bool wk2401 = Model.protocol == PROTOCOL_WK2401;
    if (wk2401) packet[10] = (u8)((fixed_id & 0x0E) | 0x10);
    packet[13] = t[3];
    add_trailer(t[4], wk2401);
}

// Sends eight channels as ten-bit magnitudes with separate signs. Channel 1 at -10000 gives 400 =
// 0x190: byte 0 is 0x90, the upper bits 01 go to the top of byte 4, and sign bit 0 is set.
void build_data_pkt_2801() {
    u16 msb = 0;
    u8 signs = 0;
    for (int i = 0; i < 8; i++) {
        s32 v = scaled(i, 400, -1023, 1023);
        u32 a = (u32)(v < 0 ? -v : v);
        // Skips byte 4, which holds upper bits of the first four channels.
        packet[i < 4 ? i : i + 1] = a & 0xFF;
        msb |= (u16)(((a >> 8) & 0x03) << (14 - 2 * i));
        if (v < 0) signs |= 1 << i;
    }
    packet[4] = msb >> 8;
    packet[9] = msb & 0xFF;
    packet[13] = signs;
    add_trailer(0x25);
}

void build_beacon_pkt_2801() {
    // Flipped first, so that it names the half being sent. The two halves alternate.
    last_beacon = !last_beacon;
    u8 half = last_beacon;
    u8 mask = 0;
    u8 values[4];
    for (int i = 0; i < 4; i++) {
        int ch = beacon_channels[half][i];
        values[i] = 0;
        // A channel without fail-safe sends value 0 with its mask bit clear, which sets it apart
        // from an enabled fail-safe of -128.
        if (Model.limits[ch].flags & CH_FAILSAFE_EN) {
            mask |= 1 << i;
            values[i] = (u8)clamp(Model.limits[ch].failsafe + 128, 0, 255);
        }
    }
    packet[0] = mask;
    packet[1] = values[0];
    packet[2] = values[1];
    packet[3] = values[2];
    packet[4] = (u8)(half << 6);
    packet[5] = values[3];
    packet[6] = radio_ch[0];
    packet[7] = radio_ch[1];
    packet[8] = radio_ch[2];
    // Reads bind_counter, so the caller may count it down only after this packet is built.
    packet[9] = Model.fixed_id == 0 ? 0x99 : bind_counter ? 0xE4 : 0x1B;
    packet[13] = 0x00;
    add_trailer(0x1C);
}

// Channels 1-4 go out in each packet, while the ten-bit fields A and B change meaning with f over
// three packets. Channel 7 travels in the f = 0 packet.
void build_data_pkt_2601() {
    u8 f = pkt_num % 3;
    u8 flags = 0;
    for (int i = 0; i < 4; i++) {
        s32 v = scaled(i, 400, -511, 511);
        u32 a = (u32)(v < 0 ? -v : v);
        packet[i] = a & 0xFF;
        // Two bits per channel, sign above the ninth magnitude bit, with channel 1 on top: -400
        // gives byte 0x90 and the pair 11.
        flags |= (u8)(((v < 0 ? 2 : 0) | ((a >> 8) & 1)) << (6 - 2 * i));
    }
    s32 A = 512, B = 512;
    if (f == 0) {
        A = clamp((s32)((int64_t)Channels[6] * 512 / FULL_SCALE + 512), 0, 1023);
        B = 0;
    }
    s32 p = scaled(5, 1024, -1024, 1024);
    s32 ap = p < 0 ? -p : p;
    switch (Model.proto_opts[CHAN_MODE]) {
    case MODE_HELI:
        if (f == 1) {
            A = ap;
            // A limit of -100 gives 0. A limit of 0 gives 1024 and 100 gives 2048, both cut to
            // 1023 below.
            B = Model.proto_opts[COL_LIMIT] * 1024 / 100 + 1024;
        }
        packet[7] = Model.proto_opts[COL_INV] == COL_INVERTED ? 0x04 : 0x00;
        packet[8] = p < 0 ? 0 : 2;
        break;
    case MODE_6PLUS1: {
        s32 t = scaled(2, 1000, -1000, 1000);
        s32 a = t < 0 ? -t : t;
        s32 T, X;
        // Below 780, T rests at 218 and X follows channel 3: t = -390 gives 511, t = 390 gives
        // 1023 - 511 = 512. From 780 to 1000 X stays at its end value and T climbs from 218 to
        // 511.
        if (a < 780) {
            T = 218;
            X = t <= 0 ? a * 1023 / 780 : 1023 - a * 1023 / 780;
        } else {
            T = (a * 293 - 228540) / 220 + 218;
            if (T > 511) T = 511;
            X = t <= 0 ? 1023 : 0;
        }
        packet[2] = T & 0xFF;
        // T replaces channel 3's magnitude, so its ninth bit replaces the old one and the sign bit
        // is cleared.
        flags = (u8)((flags & ~0x0C) | ((T >> 8) & 1) << 2);
        if (f == 1) {
            A = 0;
            B = ap;
            // Reduces B as T climbs, by 16 % at the top: with ap = 1000 and T = 511 it loses 160
            // and becomes 840.
            if (T > 218) B -= ap * 16 * (T - 218) / 29300;
        } else if (f == 2) {
            A = X;
            B = 512;
        }
        packet[7] = (u8)((p < 0 ? 1 : 0) << 2 | (t <= 0 ? 1 : 0) << 5);
        packet[8] = 0;
        break;
    }
    default: // 5+1
        if (f == 1) B = 0;
        packet[7] = 0;
        packet[8] = 0;
        break;
    }
    // Byte 9 has room for two upper bits of A and B, so 1024 would wrap to 0 without the cap.
    if (A > 1023) A = 1023;
    if (B > 1023) B = 1023;
    packet[4] = flags;
    packet[5] = B & 0xFF;
    packet[6] = A & 0xFF;
    // Has to follow the switch, whose cases assign byte 8.
    if (Channels[4] > 0) packet[8] |= 0x01;
    // With f = 2, A = 512 and B = 1023 this is 0x02 | 0xC0 | 0x20 | 0x04 = 0xE6.
    packet[9] = (u8)(f | ((B >> 2) & 0xC0) | ((A >> 4) & 0x30) | 0x04);
    packet[13] = 0xFF;
    add_trailer(0x3A);
}

void build_data_pkt_2401() {
    constexpr u8 pos[4] = {0, 2, 5, 7};
    u16 msb = 0;
    for (int i = 0; i < 4; i++) {
        s32 v = scaled(i, 2048, -2560, 2560);
        s32 m = v < 0 ? -v : v;
        s32 coarse = m >> 2, fine = m & 3;
        // At 2048 and above the coarse part stays at 511 and the fine part takes the excess in
        // steps of four: 2100 gives 52.
        if (coarse > 511) {
            coarse = 511;
            fine = (m & ~3) - 2048;
        }
        // The split works on the magnitude and the sign comes back afterwards, so both directions
        // mirror. For v = -1001 the parts are -250 and -1, sent as 262 and 511.
        if (v < 0) {
            coarse = -coarse;
            fine = -fine;
        }
        u32 A = (u32)(coarse + 512), B = (u32)(fine + 512);
        packet[pos[i]] = A & 0xFF;
        packet[pos[i] + 1] = B & 0xFF;
        msb |= (u16)((((A >> 8) & 3) << 2 | ((B >> 8) & 3)) << (12 - 4 * i));
    }
    packet[4] = msb >> 8;
    packet[9] = msb & 0xFF;
    packet[10] = (u8)((fixed_id & 0x0E) | 0xE0);
    packet[13] = 0xF0;
    add_trailer(0x00, true);
}

void end_binding() {
    bind_counter = 0;
    PROTOCOL_SetBindState(0);
}

const u8 *bind_template() {
    switch (Model.protocol) {
    case PROTOCOL_WK2601:
        return bind_wk2601;
    case PROTOCOL_WK2401:
        return bind_wk2401;
    default:
        return bind_wk2801;
    }
}

void build_packet() {
    if (Model.protocol == PROTOCOL_WK2801) {
        if (state == WK_BIND) {
            // When binding ends here, control falls through to a data packet, so this time slot is
            // still used. Three bind packets go out, and the fourth call ends the bind unless the
            // sticks moved earlier.
            if (bind_counter == 0 || PROTOCOL_SticksMoved(0)) {
                end_binding();
                state = WK_BOUND_1;
            } else {
                build_bind_pkt(bind_wk2801);
                bind_counter--;
                return;
            }
        }
        if (state == WK_BOUND_8) {
            build_beacon_pkt_2801();
            // A fixed-ID bind lasts until the beacon that announced it has gone out.
            if (bind_counter && --bind_counter == 0) PROTOCOL_SetBindState(0);
            state = WK_BOUND_1;
        } else {
            build_data_pkt_2801();
            state++;
        }
        return;
    }
    // Moved sticks end the bind before the choice below, so this very packet already carries data.
    if (bind_counter && PROTOCOL_SticksMoved(0)) end_binding();
    if (bind_counter) {
        build_bind_pkt(bind_template());
        if (--bind_counter == 0) PROTOCOL_SetBindState(0);
    } else if (Model.protocol == PROTOCOL_WK2601) {
        build_data_pkt_2601();
    } else {
        build_data_pkt_2401();
    }
}

u16 wk_cb() {
    if (txState == 0) {
        txState = 1;
        build_packet();
        CYRF_WriteDataPacket(packet);
        // Advanced after the packet was built with the old number, so the hop test in the other
        // half sees how many packets are done: it hops at 4, 8 and 0.
        pkt_num = (pkt_num + 1) % PACKETS_PER_CYCLE;
        return SEND_STEP;
    }
    txState = 0;
    for (int i = 0; i < TX_POLLS; i++)
        if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & TX_IRQ_TXC) break;
    if (pkt_num % PACKETS_PER_HOP == 0) {
        chan_idx = (chan_idx + 1) % NUM_HOPS;
        CYRF_ConfigRFChannel(radio_ch[chan_idx]);
        // Rewriting the configuration at a hop lets a changed power setting take effect without a
        // restart.
        CYRF_WriteRegister(CYRF_03_TX_CFG, 0x28 | (Model.tx_power & 0x07));
    }
    return CHECK_STEP;
}

void initialize() {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_FindBestChannels(radio_ch, NUM_HOPS, 4, 4, 80);
    tfp_printf("Radio Channels:");
    for (u8 ch : radio_ch)
        tfp_printf(" %02x", ch);
    tfp_printf("\n");
    set_id();
    chan_idx = 0;
    pkt_num = 0;
    txState = 0;
    last_beacon = 1; // the first beacon describes the first half
    CYRF_ConfigRFChannel(radio_ch[0]);
    // A WK2801 with a fixed ID starts straight with data and waits for an explicit BIND. The
    // others bind at the start.
    if (Model.protocol == PROTOCOL_WK2801 && Model.fixed_id) {
        state = WK_BOUND_1;
        bind_counter = 0;
    } else {
        state = WK_BIND;
        bind_counter = BIND_COUNT;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    }
    CLOCK_StartTimer(FIRST_DELAY, wk_cb);
}

// For the other cases this does nothing, as their binding happens in INIT. The ID is stored before
// the counter that makes the next beacon announce the bind.
void bind() {
    if (Model.protocol != PROTOCOL_WK2801 || !Model.fixed_id) return;
    fixed_id = convert_fixed_id(Model.fixed_id);
    bind_counter = 1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
}
} // namespace

intptr_t WK2x01_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize();
        return 0;
    case PROTOCMD_BIND:
        bind();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return Model.protocol == PROTOCOL_WK2801 && Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 7 : 4;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return Model.protocol == PROTOCOL_WK2801 ? 8 : Model.protocol == PROTOCOL_WK2601 ? 6 : 4;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(Model.protocol == PROTOCOL_WK2601 ? wk2601_opts : nullptr);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
