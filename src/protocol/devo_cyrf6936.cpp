// DEVO on the CYRF6936: 16-byte packets carrying up to 12 channels in groups of four, hopping
// over the three quietest channels, a fail-safe beacon every tenth packet, and optional
// telemetry received between transmissions.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback (the fixed-ID bind only changes words the callback reads whole).
#include "protocol/interface.h"

#include "mixer.h"
#include "telemetry.h"

namespace {
constexpr int PKT_LEN = 16;
constexpr int NUM_HOPS = 3;
constexpr int BIND_PACKETS = 4;
constexpr u32 BIND_TIME_MS = 12000;
constexpr u16 FIRST_DELAY = 2400;
constexpr u16 PLAIN_STEP = 1200;   // send, then check the transmission: one packet per 2400
constexpr u16 TELEM_SEND = 900;    // send, then check ...
constexpr u16 TELEM_LISTEN = 1300; // ... then listen ...
constexpr u16 TELEM_READ = 200;    // ... then read what came in
constexpr u16 TELEM_HOP = 1500;    // or hop instead of listening
constexpr int TX_POLLS_PLAIN = 21;
constexpr int TX_POLLS_TELEM = 20;
constexpr u8 TX_IRQ_TXC = 0x02;
constexpr u32 ID_MODULUS = 1000000; // receivers show the ID as six decimal digits
constexpr s32 CHANNEL_FULL = 1600;  // +-100 % on the air

enum PktState {
    DEVO_BIND,
    DEVO_BIND_SENDCH,
    DEVO_BOUND,
    DEVO_BOUND_1,
    DEVO_BOUND_2,
    DEVO_BOUND_3,
    DEVO_BOUND_4,
    DEVO_BOUND_5,
    DEVO_BOUND_6,
    DEVO_BOUND_7,
    DEVO_BOUND_8,
    DEVO_BOUND_9,
    DEVO_BOUND_10,
};

// Values of the option "Telemetry".
enum { TELEM_OPT_ON = 0, TELEM_OPT_OFF = 1 };

// clang-format off
const char *const devo_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("On"), _tr_noop("Off"), nullptr,
    nullptr,
};
// clang-format on

constexpr u8 sopcodes[10][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

// Chip set-up, register and value in the order written.
constexpr u8 init_vals[][2] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x0F},         {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_27_CLK_OVERRIDE, 0x02},  {CYRF_28_CLK_EN, 0x02},
};

u8 packet[PKT_LEN];
PktState state;
u8 txState;
s16 bind_counter;
u32 fixed_id;
u8 use_fixed_id;
// The hop channels followed by copies of the first two, so that the current channel and the
// two after it are always three consecutive entries.
u8 radio_ch[NUM_HOPS + 2];
u8 radio_ch_idx; // the current channel, 0..2
u8 pkt_num;      // 0..3, position among the four packets sent on one channel
u8 cyrfmfg_id[6];
u8 num_channels; // the model's channel count rounded up to a whole group of four
u8 ch_idx;       // the group of four the next data packet carries
u8 failsafe_pkt; // which half the next beacon describes

void cyrf_init() {
    for (const auto &rv : init_vals)
        CYRF_WriteRegister(rv[0], rv[1]);
}

// Bytes 1..15 are whitened with the manufacturing ID; doing it twice restores them.
void scramble_pkt() {
    for (int i = 1; i < PKT_LEN; i++)
        packet[i] ^= cyrfmfg_id[(i - 1) % 4];
}

void add_pkt_suffix() {
    u8 flags = !use_fixed_id ? 0x00 : bind_counter > 0 ? 0xC0 : 0x80; // 0xC0: asks to re-bind
    packet[10] = flags | (3 - pkt_num);
    packet[11] = radio_ch[radio_ch_idx + 1];
    packet[12] = radio_ch[radio_ch_idx + 2];
    packet[13] = fixed_id & 0xFF;
    packet[14] = (fixed_id >> 8) & 0xFF;
    packet[15] = (fixed_id >> 16) & 0xFF;
}

void build_bind_pkt() {
    packet[0] = (num_channels << 4) | 0x0A;
    packet[1] = bind_counter & 0xFF;
    packet[2] = (bind_counter >> 8) & 0xFF;
    packet[3] = radio_ch[radio_ch_idx];
    packet[4] = radio_ch[radio_ch_idx + 1];
    packet[5] = radio_ch[radio_ch_idx + 2];
    packet[6] = cyrfmfg_id[0];
    packet[7] = cyrfmfg_id[1];
    packet[8] = cyrfmfg_id[2];
    packet[9] = cyrfmfg_id[3];
    add_pkt_suffix();
    // The receiver learns the ID from a bind packet, which is sent without whitening.
    packet[13] ^= cyrfmfg_id[0];
    packet[14] ^= cyrfmfg_id[1];
    packet[15] ^= cyrfmfg_id[2];
}

void build_data_pkt() {
    packet[0] = (num_channels << 4) | (0x0B + ch_idx);
    u8 sign = 0x0B;
    for (int i = 0; i < 4; i++) {
        s32 value = (s32)((int64_t)Channels[ch_idx * 4 + i] * CHANNEL_FULL / 10000);
        if (value < 0) {
            value = -value;
            sign |= 0x80 >> i;
        }
        packet[2 * i + 1] = value & 0xFF;
        packet[2 * i + 2] = (value >> 8) & 0xFF;
    }
    packet[9] = sign;
    ch_idx++;
    if (ch_idx * 4 >= num_channels) ch_idx = 0;
    add_pkt_suffix();
}

// The fail-safe values of channels 1-8 (lower) or 9-12 (upper); bytes 5-8 of an upper beacon
// keep what the previous packet left there.
void build_beacon_pkt(bool upper) {
    int first = upper ? 8 : 0;
    int count = upper ? 4 : 8;
    packet[0] = (num_channels << 4) | (upper ? 0x08 : 0x07);
    u8 enable = 0;
    for (int i = 0; i < count; i++) {
        int ch = first + i;
        s8 value = 0;
        if (ch < Model.num_channels && (Model.limits[ch].flags & CH_FAILSAFE_EN)) {
            value = Model.limits[ch].failsafe;
            enable |= 0x80 >> i;
        }
        packet[i + 1] = (u8)value;
    }
    packet[9] = enable;
    add_pkt_suffix();
}

void DEVO_BuildPacket() {
    switch (state) {
    case DEVO_BIND:
        bind_counter--;
        build_bind_pkt();
        state = DEVO_BIND_SENDCH;
        break;
    case DEVO_BIND_SENDCH:
        bind_counter--;
        build_data_pkt();
        scramble_pkt();
        if (bind_counter <= 0) {
            state = DEVO_BOUND;
            PROTOCOL_SetBindState(0);
        } else {
            state = DEVO_BIND;
        }
        break;
    case DEVO_BOUND_10:
        build_beacon_pkt(num_channels > 8 && failsafe_pkt);
        failsafe_pkt = !failsafe_pkt;
        scramble_pkt();
        state = DEVO_BOUND_1;
        break;
    default: // DEVO_BOUND .. DEVO_BOUND_9
        build_data_pkt();
        scramble_pkt();
        state = (PktState)(state + 1);
        if (bind_counter > 0) {
            bind_counter--;
            if (bind_counter == 0) PROTOCOL_SetBindState(0);
        }
        break;
    }
    pkt_num = (pkt_num + 1) % 4;
}

void set_bound_sop_code() {
    const u8 *m = cyrfmfg_id;
    CYRF_SetTxRxMode(TX_EN);
    u8 crc = (m[0] + (m[1] >> 6) + m[2]) & 0xFF;
    if (crc == 0) crc = 1;
    u8 sopidx = ((m[0] * 4 + m[1] + m[2]) & 0xFF) % 10;
    CYRF_ConfigCRCSeed(crc * 257);
    CYRF_ConfigSOPCode(sopcodes[sopidx]);
    CYRF_SetPower(Model.tx_power);
}

void hop() {
    radio_ch_idx = radio_ch_idx + 1 >= NUM_HOPS ? 0 : radio_ch_idx + 1;
    CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
}

// After binding the first completed transmission switches to the bound SOP code.
void check_bound() {
    if (state == DEVO_BOUND) {
        state = DEVO_BOUND_3;
        set_bound_sop_code();
    }
}

// At most seven characters of decimal text, with up to three decimals, in thousandths.
s32 text_to_thousandths(const u8 *s) {
    constexpr int MAX_CHARS = 7;
    int64_t v = 0;
    for (int i = 0; i < MAX_CHARS && s[i]; i++) {
        if (s[i] == '.') {
            v *= 1000;
            int mult = 100;
            for (i++; i < MAX_CHARS && s[i] && mult; i++, mult /= 10)
                v += (s[i] - '0') * mult;
            return (s32)v;
        }
        v = v * 10 + (s[i] - '0');
    }
    return (s32)v;
}

int digits(const u8 *s, int n) {
    int v = 0;
    for (int i = 0; i < n; i++)
        v = v * 10 + (s[i] - '0');
    return v;
}

void store(int idx, s32 value, bool received) {
    Telemetry.value[idx] = value;
    if (received) TELEMETRY_SetUpdated(idx);
}

void parse_telemetry_packet() {
    scramble_pkt(); // descramble
    if ((packet[0] & 0xF0) != 0x30) return;
    if (packet[13] != (fixed_id & 0xFF) || packet[14] != ((fixed_id >> 8) & 0xFF) ||
        packet[15] != ((fixed_id >> 16) & 0xFF))
        return;
    const u8 *p = packet;
    switch (p[0]) {
    case '0':
        store(TELEM_DEVO_VOLT1, p[1], p[1]);
        store(TELEM_DEVO_VOLT2, p[3], p[3]);
        store(TELEM_DEVO_VOLT3, p[5], p[5]);
        store(TELEM_DEVO_RPM1, p[7] * 120, p[7]);
        store(TELEM_DEVO_RPM2, p[9] * 120, p[9]);
        break;
    case '1':
        for (int i = 0; i < 4; i++)
            store(TELEM_DEVO_TEMP1 + i, p[1 + i], p[1 + i] != 0xFF);
        break;
    // The GPS records are text; an empty text means no fix, and then nothing is stored.
    case '2':
        if (p[1]) {
            int64_t v = (int64_t)digits(&p[1], 3) * 3600000 + digits(&p[4], 2) * 60000 + digits(&p[7], 4) * 6;
            Telemetry.gps.longitude = (s32)(p[11] == 'W' ? -v : v);
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        }
        break;
    case '3':
        if (p[1]) {
            int64_t v = (int64_t)digits(&p[1], 2) * 3600000 + digits(&p[3], 2) * 60000 + digits(&p[6], 4) * 6;
            Telemetry.gps.latitude = (s32)(p[10] == 'S' ? -v : v);
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        }
        break;
    case '4':
        if (p[1]) {
            Telemetry.gps.altitude = text_to_thousandths(&p[1]);
            TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        }
        break;
    case '5':
        if (p[7]) {
            Telemetry.gps.velocity = (u32)text_to_thousandths(&p[7]);
            TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        }
        break;
    case '6':
        if (p[1]) {
            u32 hour = digits(&p[1], 2), minute = digits(&p[3], 2), second = digits(&p[5], 2);
            u32 day = digits(&p[7], 2), month = digits(&p[9], 2), year = digits(&p[11], 2);
            Telemetry.gps.time = (year << 26) | ((month & 0x0F) << 22) | ((day & 0x1F) << 17) |
                                 ((hour & 0x1F) << 12) | ((minute & 0x3F) << 6) | (second & 0x3F);
            TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        }
        break;
    default:
        break;
    }
}

// No receiver answers on the desktop: a made-up frame under the ID of the last packet sent
// (bytes 13-15 are left as sent) stands in for one, so the telemetry pages have data. Once a
// receiver has been heard (a simulated one) the stand-in keeps quiet, or it would overwrite
// what the receiver sent and hide its silence.
bool receiver_heard;

void parse_synthetic_frame() {
    packet[0] = '0' + rand32() % 7;
    for (int i = 1; i < 13; i++)
        packet[i] = rand32() & 0xFF;
    parse_telemetry_packet();
    for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
        Telemetry.updated[i] = 0xFF;
}

bool wait_tx_complete(int polls, u8 *status) {
    u8 s = 0;
    for (int i = 0; i < polls; i++) {
        s = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (s & TX_IRQ_TXC) break;
    }
    if (status) *status = s;
    return s & TX_IRQ_TXC;
}

u16 devo_cb() {
    if (txState == 0) {
        txState = 1;
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        return PLAIN_STEP;
    }
    txState = 0;
    if (wait_tx_complete(TX_POLLS_PLAIN, nullptr)) {
        check_bound();
        if (pkt_num == 0) {
            CYRF_SetPower(Model.tx_power);
            hop();
        }
    }
    return PLAIN_STEP;
}

u16 devo_telemetry_cb() {
    if (txState == 0) {
        DEVO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        txState = 1;
        return TELEM_SEND;
    }
    if (txState == 1) {
        u8 status;
        wait_tx_complete(TX_POLLS_TELEM, &status);
        if ((status & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80)) {
            // A transmit error or a transmission still running: start the chip again.
            CYRF_Reset();
            cyrf_init();
            set_bound_sop_code();
            CYRF_ConfigRFChannel(radio_ch[radio_ch_idx]);
        } else {
            check_bound();
            if (pkt_num != 0 && bind_counter == 0) {
                CYRF_SetTxRxMode(RX_EN);
                CYRF_StartReceive();
                txState = 2;
                return TELEM_LISTEN;
            }
        }
        if (pkt_num == 0) {
            CYRF_SetPower(Model.tx_power);
            hop();
        }
        txState = 0;
        return TELEM_HOP;
    }
    u8 reg = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x03) == 0x02) reg |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((reg & 0x07) == 0x02) { // received, no error
        CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
        u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
        if (len > PKT_LEN) // the chip's count is not trusted beyond the packet buffer
            len = PKT_LEN;
        CYRF_ReadDataPacketLen(packet, len);
        parse_telemetry_packet();
        receiver_heard = true;
    }
    CYRF_SetTxRxMode(TX_EN);
    if (!receiver_heard) parse_synthetic_frame();
    txState = 0;
    return TELEM_READ;
}

u8 round_up_channels() {
    int n = Model.num_channels;
    // The count indexes Channels; keep it within the output channels.
    if (n < 1) n = 1;
    if (n > NUM_OUT_CHANNELS) n = NUM_OUT_CHANNELS;
    return (n + 3) / 4 * 4;
}

void devo_init() {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(TX_EN);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(sopcodes[0]);
    CYRF_FindBestChannels(radio_ch, NUM_HOPS, 4, 4, 80);
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];
    radio_ch_idx = 0;
    CYRF_ConfigRFChannel(radio_ch[0]);

    use_fixed_id = 0;
    failsafe_pkt = 0;
    pkt_num = 0;
    ch_idx = 0;
    txState = 0;
    receiver_heard = false;
    num_channels = round_up_channels();

    if (!Model.fixed_id) {
        const u8 *m = cyrfmfg_id;
        fixed_id = ((u32)(m[0] ^ m[3] ^ radio_ch[0]) << 16) | ((u32)(m[1] ^ m[4] ^ radio_ch[1]) << 8) |
                   (u32)(m[2] ^ m[5] ^ radio_ch[2]);
        fixed_id %= ID_MODULUS;
        bind_counter = BIND_PACKETS;
        state = DEVO_BIND;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    } else {
        fixed_id = Model.fixed_id;
        use_fixed_id = 1;
        state = DEVO_BOUND_1;
        bind_counter = 0;
        set_bound_sop_code();
    }
    CLOCK_StartTimer(FIRST_DELAY, Model.proto_opts[0] == TELEM_OPT_ON ? devo_telemetry_cb : devo_cb);
}

// With a fixed ID the receiver is asked to learn it again: the next four packets say so.
void devo_bind() {
    if (!Model.fixed_id) {
        devo_init(); // without a fixed ID every start binds
        return;
    }
    fixed_id = Model.fixed_id;
    bind_counter = BIND_PACKETS;
    use_fixed_id = 1;
    PROTOCOL_SetBindState(BIND_TIME_MS);
}
} // namespace

intptr_t DEVO_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        devo_init();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return Model.fixed_id ? 0 : 1;
    case PROTOCMD_BIND:
        devo_bind();
        return 0;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return fixed_id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(devo_opts);
    case PROTOCMD_SETOPTIONS:
        PROTOCOL_Init(0);
        return 0; // telemetry on or off takes effect at once
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[0] == TELEM_OPT_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DEVO;
    default:
        return 0;
    }
}
