// AFHDS-2A on the A7105: two-way, 38-byte packets of 14 channels on a 16-channel hop sequence
// drawn from the transmitter ID, periodic settings and fail-safe packets, a receive window
// after every packet for the receiver's telemetry, and a bind dialogue that learns the
// receiver's ID into the model's options.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"
#include "telemetry.h"

#include <array>

namespace {
constexpr u32 A7105_ID = 0x5475C52A;
constexpr int PKT_LEN = 38;
constexpr int RX_LEN = 37;
constexpr int NUM_HOPS = 16;
constexpr int PKT_CHANNELS = 14;
constexpr int MAX_CHANNEL = 168;
constexpr int BAND_LIMIT = 5; // hop channels per quarter of the band at most
constexpr u8 BIND_CHANNEL_ODD = 13;
constexpr u8 BIND_CHANNEL_EVEN = 140;
constexpr u8 BIND_REPLIES = 4;
constexpr s32 SETTINGS_EVERY = 1313;
constexpr s32 FAILSAFE_EVERY = 1569;
// A chip that never calibrates would otherwise hold the main thread for good.
constexpr int MAX_START_TRIES = 5;
// Any start value serves; the IDs and hop sequences bound receivers know follow from it.
constexpr u32 TXID_SEED = 0x5A3C96E1;
// Only keeps a start from ever spinning: every one of the 2^32 seeds completes its hop
// sequence within 169 draws (checked exhaustively).
constexpr int MAX_HOP_DRAWS = 1000;

// Callback delays in microseconds: send, then listen; 3850 per packet.
constexpr u16 FIRST_DELAY = 50000;
constexpr u16 SEND_DELAY = 1700;
constexpr u16 RECEIVE_DELAY = 2150;
constexpr u16 PACKET_DELAY = 3850;

enum { OPT_OUTPUTS, OPT_SERVO_HZ, OPT_RXID, OPT_RXID2 };
enum { PWM_IBUS = 0, PPM_IBUS, PWM_SBUS, PPM_SBUS };
constexpr s16 SERVO_HZ_MIN = 50;
constexpr s16 SERVO_HZ_MAX = 400;

enum { PACKET_STICKS, PACKET_SETTINGS, PACKET_FAILSAFE };
enum { BIND1, BIND2, BIND3, BIND4, DATA1 };
constexpr u8 RECEIVE = 0x80; // in `state`: the next call opens the receive window

enum {
    SENSOR_RX_VOLTAGE = 0x00,
    SENSOR_RX_SNR = 0xFA,
    SENSOR_RX_NOISE = 0xFB,
    SENSOR_RX_RSSI = 0xFC,
    SENSOR_RX_ERR_RATE = 0xFE,
    SENSOR_END = 0xFF,
};
constexpr int SENSOR_RECORDS = 7;

// clang-format off
const char *const afhds2a_opts[] = {
    _tr_noop("Outputs"), "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
    _tr_noop("Servo Hz"), "50", "400", "5", nullptr,
    _tr_noop("RX ID"), "-32768", "32767", "1", nullptr,
    _tr_noop("RX ID2"), "-32768", "32767", "1", nullptr,
    nullptr,
};

// Registers 0x00 upward; 0xFF is not written.
constexpr std::array<u8, 50> AFHDS2A_regs = {
    0xFF, 0x62, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, 0xFF, 0xFF, 0x2A, 0x32, 0xC3, 0x1F,
    0x1E, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F,
};
// clang-format on

u8 packet[PKT_LEN];
u8 txid[4];
u8 rxid[4];
u8 hopping_frequency[NUM_HOPS];
u8 packet_type;
s32 packet_count;
u8 bind_reply;
u8 state;
u8 channel; // hop index

bool afhds2a_init() {
    A7105_WriteID(A7105_ID);
    for (size_t r = 0; r < AFHDS2A_regs.size(); r++)
        if (AFHDS2A_regs[r] != 0xFF) A7105_WriteReg((u8)r, AFHDS2A_regs[r]);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);

    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalc()) return false;
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF) return false;

    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    if (!A7105_CalibrateVCO(0x00)) return false;
    if (!A7105_CalibrateVCO(0xA0)) return false;

    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x0A);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    A7105_SetTxRxMode(TX_EN);
    return true;
}

int band_of(u8 ch) {
    return ch <= 42 ? 0 : ch <= 85 ? 1 : ch <= 128 ? 2 : 3;
}

struct HopDraw {
    u32 seed;
    int count = 0;
    u8 used[MAX_CHANNEL + 1] = {};
    u8 per_band[4] = {};

    // Only channels whose parity differs from the seed's, each once, at most five per band.
    bool accept(u8 ch) {
        if (!((ch ^ seed) & 1) || used[ch] || per_band[band_of(ch)] >= BAND_LIMIT) return false;
        used[ch] = 1;
        per_band[band_of(ch)]++;
        hopping_frequency[count++] = ch;
        return true;
    }
};

void build_hops(u32 seed) {
    HopDraw d{seed};
    u32 r = seed;
    for (int draws = 0; d.count < NUM_HOPS && draws < MAX_HOP_DRAWS; draws++) {
        r = r * 0x0019660D + 0x3C6EF35F;
        d.accept((u8)(((r >> (d.count % 32)) % MAX_CHANNEL) + 1));
    }
    // Never needed (see MAX_HOP_DRAWS), but a sequence must be complete: each band has enough
    // channels of either parity.
    for (int ch = 1; d.count < NUM_HOPS && ch <= MAX_CHANNEL; ch++)
        d.accept((u8)ch);
}

void initialize_tx_id() {
    u32 s = TXID_SEED;
    u8 serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    tfp_printf("Manufacturer id: ");
    for (u8 b : serial) {
        tfp_printf("%02X", b);
        rand32_r(&s, b);
    }
    tfp_printf("\n");
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (Model.fixed_id >> (8 * i)) & 0xFF);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (int i = 0; i < 4; i++) {
        txid[i] = s & 0xFF;
        rand32_r(&s, i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    build_hops(s);
}

void put16(int pos, u16 v) {
    packet[pos] = v & 0xFF;
    packet[pos + 1] = v >> 8;
}

// Channels the model does not have are not sent: Channels and limits hold the outputs only.
int model_channels() {
    return Model.num_channels < NUM_OUT_CHANNELS ? Model.num_channels : NUM_OUT_CHANNELS;
}

s32 servo_hz() {
    s32 hz = Model.proto_opts[OPT_SERVO_HZ];
    return hz < SERVO_HZ_MIN || hz > SERVO_HZ_MAX ? SERVO_HZ_MIN : hz;
}

void build_sticks() {
    for (int i = 0; i < PKT_CHANNELS; i++) {
        s32 v = 1500;
        if (i < model_channels()) {
            v = (s32)((int64_t)Channels[i] * 497 / 10000 + 1497);
            if (v < 875) v = 875;
            if (v > 2125) v = 2125;
        }
        put16(9 + 2 * i, (u16)v);
    }
}

void build_failsafe() {
    for (int i = 0; i < PKT_CHANNELS; i++) {
        u16 v = 0xFFFF;
        if (i < model_channels() && (Model.limits[i].flags & CH_FAILSAFE_EN))
            v = (u16)(Model.limits[i].failsafe * 5 + 1500);
        put16(9 + 2 * i, v);
    }
}

void build_settings() {
    s16 outputs = Model.proto_opts[OPT_OUTPUTS];
    bool ppm = outputs == PPM_IBUS || outputs == PPM_SBUS;
    bool sbus = outputs == PWM_SBUS || outputs == PPM_SBUS;
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    put16(11, (u16)servo_hz());
    packet[13] = ppm ? 0x01 : 0x00;
    packet[14] = 0x00;
    for (int i = 15; i < 37; i++)
        packet[i] = 0xFF;
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = sbus ? 0xDD : 0xDE;
}

void build_bind() {
    int st = state & ~RECEIVE;
    packet[0] = st == BIND1 ? 0xBB : 0xBC;
    for (int i = 0; i < 4; i++)
        packet[5 + i] = st == BIND4 ? rxid[i] : 0xFF;
    packet[9] = st == BIND1 ? 0x01 : (u8)(st - 1 < 2 ? st - 1 : 2);
    packet[10] = 0x00;
    for (int i = 0; i < NUM_HOPS; i++)
        packet[11 + i] = st == BIND4 ? 0xFF : hopping_frequency[i];
    if (st == BIND1) {
        for (int i = 27; i < 37; i++)
            packet[i] = 0xFF;
    } else {
        packet[27] = 0x01;
        packet[28] = 0x80;
        for (int i = 29; i < 37; i++)
            packet[i] = 0xFF;
    }
}

void build_packet(u8 type) {
    for (int i = 0; i < 4; i++) {
        packet[1 + i] = txid[i];
        packet[5 + i] = rxid[i];
    }
    switch (type) {
    case PACKET_STICKS:
        packet[0] = 0x58;
        build_sticks();
        break;
    case PACKET_FAILSAFE:
        packet[0] = 0x56;
        build_failsafe();
        break;
    case PACKET_SETTINGS:
        packet[0] = 0xAA;
        build_settings();
        break;
    default:
        break;
    }
    packet[37] = 0x00;
}

void build_bind_packet() {
    for (int i = 0; i < 4; i++)
        packet[1 + i] = txid[i];
    build_bind();
    packet[37] = 0x00;
}

void store(int idx, s32 value) {
    Telemetry.value[idx] = value;
    TELEMETRY_SetUpdated(idx);
}

// Seven sensor records of four bytes from byte 9: type, number, value low, value high.
void update_telemetry() {
    for (int i = 0; i < SENSOR_RECORDS; i++) {
        const u8 *rec = &packet[9 + 4 * i];
        switch (rec[0]) {
        case SENSOR_RX_RSSI:
            store(TELEM_FRSKY_RSSI, -(s32)rec[2]);
            break;
        case SENSOR_RX_VOLTAGE:
            store(TELEM_FRSKY_VOLT1, rec[2] | (rec[3] << 8));
            break;
        case SENSOR_END:
            return;
        default: // error rate, noise, signal to noise: not shown
            break;
        }
    }
}

void send_packet(u8 ch) {
    A7105_WriteData(packet, PKT_LEN, ch);
}

u8 bind_channel() {
    return (packet_count & 1) ? BIND_CHANNEL_ODD : BIND_CHANNEL_EVEN;
}

u16 afhds2a_cb() {
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_bind_packet();
        send_packet(bind_channel());
        if (A7105_ReadReg(A7105_00_MODE) == 0x1B) {
            A7105_ReadData(packet, RX_LEN);
            if (packet[0] == 0xBC) {
                for (int i = 0; i < 4; i++)
                    rxid[i] = packet[5 + i];
                Model.proto_opts[OPT_RXID] = (s16)(rxid[0] << 8 | rxid[1]);
                Model.proto_opts[OPT_RXID2] = (s16)(rxid[2] << 8 | rxid[3]);
                if (packet[9] == 0x01) state = BIND4;
            }
        }
        packet_count++;
        state |= RECEIVE;
        return SEND_DELAY;
    case BIND4:
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_bind_packet();
        send_packet(bind_channel());
        packet_count++;
        bind_reply++;
        if (bind_reply >= BIND_REPLIES) {
            packet_count = 0;
            channel = 1;
            state = DATA1;
            PROTOCOL_SetBindState(0);
        }
        state |= RECEIVE;
        return SEND_DELAY;
    case DATA1: {
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_packet(packet_type);
        send_packet(hopping_frequency[channel]);
        channel = channel + 1 >= NUM_HOPS ? 0 : channel + 1;
        if (packet_count % SETTINGS_EVERY == 0)
            packet_type = PACKET_SETTINGS;
        else if (packet_count % FAILSAFE_EVERY == 0)
            packet_type = PACKET_FAILSAFE;
        else
            packet_type = PACKET_STICKS;
        // What arrived in the last receive window: bits 0x20 and 0x40 flag an error.
        if (!(A7105_ReadReg(A7105_00_MODE) & (0x20 | 0x40))) {
            A7105_ReadData(packet, 1);
            if (packet[0] == 0xAA) {
                A7105_ReadData(packet, RX_LEN);
                if (packet[9] == 0xFC)
                    packet_type = PACKET_SETTINGS; // the receiver asks for them
                else
                    update_telemetry();
            }
        }
        packet_count++;
        state |= RECEIVE;
        return SEND_DELAY;
    }
    default:
        break;
    }
    if (state & RECEIVE) {
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state &= ~RECEIVE;
        if (state <= BIND3) state = state == BIND3 ? BIND1 : state + 1;
        return RECEIVE_DELAY;
    }
    return PACKET_DELAY;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    bool started = false;
    for (int i = 0; i < MAX_START_TRIES && !started; i++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        started = afhds2a_init();
    }
    if (!started) {
        tfp_printf("AFHDS-2A: the A7105 did not start\n");
        return;
    }
    initialize_tx_id();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    if (bind) {
        state = BIND1;
        PROTOCOL_SetBindState(BIND_FOREVER);
    } else {
        state = DATA1;
        u16 id1 = (u16)Model.proto_opts[OPT_RXID], id2 = (u16)Model.proto_opts[OPT_RXID2];
        rxid[0] = id1 >> 8;
        rxid[1] = id1 & 0xFF;
        rxid[2] = id2 >> 8;
        rxid[3] = id2 & 0xFF;
    }
    channel = 0;
    CLOCK_StartTimer(FIRST_DELAY, afhds2a_cb);
}
} // namespace

intptr_t AFHDS2A_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(false);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return A7105_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        if (Model.proto_opts[OPT_SERVO_HZ] < SERVO_HZ_MIN || Model.proto_opts[OPT_SERVO_HZ] > SERVO_HZ_MAX)
            Model.proto_opts[OPT_SERVO_HZ] = SERVO_HZ_MIN;
        return reinterpret_cast<intptr_t>(afhds2a_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_ON;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_FRSKY;
    default:
        return 0;
    }
}
