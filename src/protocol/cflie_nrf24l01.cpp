// CFlie on the nRF24L01: commander packets (roll, pitch and yaw as floats, thrust) every 10 ms
// over auto-acknowledge with acknowledge payloads, which carry the craft's answers back. The
// link (RF channel and bit rate) comes from the fixed ID, or is searched until the craft answers.
// With telemetry on, the craft's log is set up to report its two battery voltages.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "mixer.h"
#include "music.h"
#include "telemetry.h"

#include <cstring>
#include <initializer_list>

namespace {
enum { CFLIE_SEARCH = 0, CFLIE_INIT_TELEMETRY, CFLIE_INIT_DATA, CFLIE_SEARCH_WAIT, CFLIE_DATA };
enum { OPT_TELEMETRY };
enum PacketAck { PKT_PENDING, PKT_ACKED, PKT_LOST };

constexpr u16 FIRST_DELAY = 50000;
constexpr u16 PACKET_PERIOD = 10000;
constexpr u16 PENDING_DELAY = 500;
constexpr u8 LAST_CHANNEL = 125;
constexpr int COMMANDER_SIZE = 15;
constexpr int STATUS_PRINT_EVERY = 51;
// A chip answering with both TX_DS and MAX_RT set (as the echoing bus does) would never leave
// "pending": after this many checks in a row the packet counts as lost.
constexpr int MAX_PENDING_CHECKS = 20;
constexpr u8 ADDRESS[5] = {0xE7, 0xE7, 0xE7, 0xE7, 0xE7};

// CRTP headers: port in the high nibble, channel in the low two bits.
constexpr u8 PORT_COMMANDER = 3, PORT_LOG = 5;
constexpr u8 LOG_CH_TOC = 0, LOG_CH_CONTROL = 1, LOG_CH_DATA = 2;
constexpr u8 TOC_CMD_ITEM = 0, TOC_CMD_INFO = 1;
constexpr u8 CONTROL_CREATE_BLOCK = 0, CONTROL_START_BLOCK = 3;
constexpr u8 LOG_BLOCK = 1;
constexpr u8 LOG_PERIOD = 0x32; // in 10 ms
constexpr u8 LOG_TYPE_UINT16 = 2;
// A log packet: header, block, 3-byte time stamp, then vbatMV and extVbatMV.
constexpr int LOG_PACKET_SIZE = 9;

// clang-format off
const char *const cflie_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on

enum TelemState : u8 {
    T_TOC_INFO,
    T_TOC_INFO_WAIT,
    T_TOC_ITEM,
    T_TOC_ITEM_WAIT,
    T_CREATE_BLOCK,
    T_CREATE_BLOCK_WAIT,
    T_START_BLOCK,
    T_START_BLOCK_WAIT,
    T_DONE,
};

u8 phase;
u8 tx_power;
u8 data_rate;
u8 rf_channel;
u8 packet[NRF24L01_MAX_PAYLOAD];
u8 rx_payload[NRF24L01_MAX_PAYLOAD];
u8 rx_len; // 0: no acknowledge payload waiting
u32 packet_count;
u32 ack_checks;
int pending_checks;
u8 frame_loss;
TelemState telem_state;
u8 toc_size;
u8 toc_index;
u8 vbat_index, ext_vbat_index;

constexpr u8 header(u8 port, u8 channel) {
    return (u8)(port << 4 | channel);
}
bool is_from(const u8 *p, int len, u8 port, u8 channel) {
    return len >= 1 && (p[0] >> 4) == port && (p[0] & 3) == channel;
}

bool telemetry_on() {
    return Model.proto_opts[OPT_TELEMETRY] == 1;
}

void set_link() {
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
    NRF24L01_SetBitrate(data_rate);
}

void choose_link() {
    if (Model.fixed_id) {
        static const u8 rates[] = {NRF24L01_BR_250K, NRF24L01_BR_1M, NRF24L01_BR_2M};
        u32 r = Model.fixed_id / 100;
        // The model page allows IDs up to 999999; rates past the table's end take its last.
        data_rate = rates[r < 3 ? r : 2];
        rf_channel = (u8)(Model.fixed_id % 100);
    } else {
        data_rate = NRF24L01_BR_250K;
        rf_channel = 0;
    }
}

void cflie_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x13);
    set_link();
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, ADDRESS, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, ADDRESS, 5);
    NRF24L01_Activate(0x73); // the feature registers
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x06); // dynamic payloads, acknowledge payloads
    nrf::probe_bk2421_full();
    tfp_printf("cflie init\n");
}

// The interrupt bits stay as the chip set them until the next packet goes out.
void send(u8 len) {
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, len);
    pending_checks = 0;
}

PacketAck packet_ack() {
    u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (++ack_checks % STATUS_PRINT_EVERY == 0) tfp_printf("S: %02x\n", status);
    switch (status & 0x30) {
    case 0x10:
        return PKT_LOST;
    case 0x20: {
        rx_len = 0;
        if (status & (1 << NRF24L01_07_RX_DR)) {
            u8 width = NRF24L01_GetDynamicPayloadSize();
            if (width > NRF24L01_MAX_PAYLOAD) width = NRF24L01_MAX_PAYLOAD;
            NRF24L01_ReadPayload(rx_payload, width);
            rx_len = width;
        }
        return PKT_ACKED;
    }
    default:
        if (++pending_checks > MAX_PENDING_CHECKS) return PKT_LOST;
        return PKT_PENDING;
    }
}

void send_search_packet() {
    set_link();
    packet[0] = 0xFF;
    send(1);
}

void next_search_link() {
    if (++rf_channel > LAST_CHANNEL) {
        rf_channel = 0;
        data_rate = data_rate == NRF24L01_BR_250K ? NRF24L01_BR_1M
                    : data_rate == NRF24L01_BR_1M ? NRF24L01_BR_2M
                                                  : NRF24L01_BR_250K;
    }
}

// 16.16 fixed point to an IEEE-754 single: the magnitude normalised, the mantissa truncated.
u32 fixed_to_float(s32 v) {
    if (v == 0) return 0;
    u32 sign = v < 0 ? 0x80000000u : 0;
    u32 a = v < 0 ? 0u - (u32)v : (u32)v;
    int top = 31;
    while (!(a & (1u << top)))
        top--;
    u32 mantissa = top <= 23 ? a << (23 - top) : a >> (top - 23);
    return sign | (u32)(127 + top - 16) << 23 | (mantissa & 0x7FFFFF);
}

void put_u32(u8 *p, u32 v) {
    for (int i = 0; i < 4; i++)
        p[i] = (u8)(v >> (8 * i));
}

void send_cmd_packet() {
    s32 roll = nrf::channel(1) * -65536 / 200;
    s32 pitch = nrf::channel(2) * -65536 / 200;
    s32 yaw = nrf::channel(4) * -65536 / 25;
    if (nrf::channel(5) < 0) { // X mode: the axes turned by 45 degrees
        s32 r = (roll + pitch) * 181 / 256;
        s32 p = (pitch - roll) * 181 / 256;
        roll = r;
        pitch = p;
    }
    s32 thrust = nrf::channel(3) * 3 + 35535;
    if (thrust < 6000) thrust = 0;
    packet[0] = header(PORT_COMMANDER, 0);
    put_u32(packet + 1, fixed_to_float(roll));
    put_u32(packet + 5, fixed_to_float(pitch));
    put_u32(packet + 9, fixed_to_float(yaw));
    packet[13] = (u8)thrust;
    packet[14] = (u8)(thrust >> 8);
    if (++packet_count % 256 == 0) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Roll %d, pitch %d, yaw %d, thrust %d\n", (int)roll, (int)pitch, (int)yaw, (int)thrust);
    }
    send(COMMANDER_SIZE);
    nrf::follow_power(tx_power);
}

void send_log_request(const u8 *req, u8 len) {
    memcpy(packet, req, len);
    send(len);
}

// Whether the answer's group and name, two zero-terminated strings from byte 4, are these;
// neither may run past what was received.
bool names_are(const u8 *p, int len, const char *group, const char *name) {
    int i = 4;
    for (const char *want : {group, name}) {
        size_t n = strlen(want);
        if (i + (int)n + 1 > len || memcmp(p + i, want, n) != 0 || p[i + n] != 0) return false;
        i += (int)n + 1;
    }
    return true;
}

// Sends the request of the current step, or checks the craft's answer to it and moves on; with
// no answer yet a commander packet keeps the craft flying.
void telemetry_setup_step() {
    switch (telem_state) {
    case T_TOC_INFO: {
        const u8 req[] = {header(PORT_LOG, LOG_CH_TOC), TOC_CMD_INFO};
        send_log_request(req, sizeof req);
        telem_state = T_TOC_INFO_WAIT;
        return;
    }
    case T_TOC_ITEM: {
        const u8 req[] = {header(PORT_LOG, LOG_CH_TOC), TOC_CMD_ITEM, toc_index};
        send_log_request(req, sizeof req);
        telem_state = T_TOC_ITEM_WAIT;
        return;
    }
    case T_CREATE_BLOCK: {
        const u8 req[] = {header(PORT_LOG, LOG_CH_CONTROL),
                          CONTROL_CREATE_BLOCK,
                          LOG_BLOCK,
                          LOG_TYPE_UINT16,
                          vbat_index,
                          LOG_TYPE_UINT16,
                          ext_vbat_index};
        send_log_request(req, sizeof req);
        telem_state = T_CREATE_BLOCK_WAIT;
        return;
    }
    case T_START_BLOCK: {
        const u8 req[] = {header(PORT_LOG, LOG_CH_CONTROL), CONTROL_START_BLOCK, LOG_BLOCK, LOG_PERIOD};
        send_log_request(req, sizeof req);
        telem_state = T_START_BLOCK_WAIT;
        return;
    }
    default:
        break;
    }
    // Waiting for an answer.
    const u8 *p = rx_payload;
    int len = rx_len;
    rx_len = 0;
    if (len >= 1 && (p[0] == 0xF3 || p[0] == 0xF7)) { // the craft had nothing for us: ask again
        telem_state = (TelemState)(telem_state - 1);
        telemetry_setup_step();
        return;
    }
    switch (telem_state) {
    case T_TOC_INFO_WAIT:
        if (is_from(p, len, PORT_LOG, LOG_CH_TOC) && len >= 3 && p[1] == TOC_CMD_INFO) {
            toc_size = p[2];
            toc_index = 0;
            telem_state = toc_size ? T_TOC_ITEM : T_CREATE_BLOCK;
            telemetry_setup_step();
            return;
        }
        break;
    case T_TOC_ITEM_WAIT:
        if (is_from(p, len, PORT_LOG, LOG_CH_TOC) && len >= 4 && p[1] == TOC_CMD_ITEM && p[2] == toc_index) {
            if (p[3] == LOG_TYPE_UINT16) {
                if (names_are(p, len, "pm", "vbatMV")) vbat_index = toc_index;
                if (names_are(p, len, "pm", "extVbatMV")) ext_vbat_index = toc_index;
            }
            telem_state = ++toc_index < toc_size ? T_TOC_ITEM : T_CREATE_BLOCK;
            telemetry_setup_step();
            return;
        }
        break;
    case T_CREATE_BLOCK_WAIT:
        if (is_from(p, len, PORT_LOG, LOG_CH_CONTROL) && len >= 3 && p[1] == CONTROL_CREATE_BLOCK &&
            p[2] == LOG_BLOCK) {
            telem_state = T_START_BLOCK;
            telemetry_setup_step();
            return;
        }
        break;
    case T_START_BLOCK_WAIT:
        if (is_from(p, len, PORT_LOG, LOG_CH_CONTROL) && len >= 3 && p[1] == CONTROL_START_BLOCK &&
            p[2] == LOG_BLOCK) {
            telem_state = T_DONE;
            return;
        }
        break;
    default:
        break;
    }
    send_cmd_packet();
}

void update_telemetry() {
    u8 observe = NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX);
    frame_loss = (u8)(frame_loss + (observe >> 4));
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel); // clears the lost-packet count
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = frame_loss;
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    if (rx_len >= LOG_PACKET_SIZE && is_from(rx_payload, rx_len, PORT_LOG, LOG_CH_DATA) &&
        rx_payload[1] == LOG_BLOCK) {
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = (rx_payload[5] | rx_payload[6] << 8) / 10;
        Telemetry.value[TELEM_DSM_FLOG_VOLT1] = (rx_payload[7] | rx_payload[8] << 8) / 10;
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT1);
    }
    rx_len = 0;
}

u16 cflie_callback() {
    switch (phase) {
    case CFLIE_SEARCH:
        send_search_packet();
        phase = CFLIE_SEARCH_WAIT;
        break;
    case CFLIE_SEARCH_WAIT:
        switch (packet_ack()) {
        case PKT_ACKED:
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            phase = CFLIE_DATA;
            break;
        case PKT_LOST:
            next_search_link();
            send_search_packet();
            break;
        case PKT_PENDING:
            return PENDING_DELAY;
        }
        break;
    case CFLIE_INIT_TELEMETRY:
        if (telem_state != T_TOC_INFO && packet_ack() == PKT_PENDING) return PENDING_DELAY;
        telemetry_setup_step();
        if (telem_state == T_DONE) phase = CFLIE_INIT_DATA;
        break;
    case CFLIE_INIT_DATA:
        send_cmd_packet();
        phase = CFLIE_DATA;
        break;
    case CFLIE_DATA:
        update_telemetry();
        if (packet_ack() == PKT_PENDING) return PENDING_DELAY;
        send_cmd_packet();
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_count = 0;
    ack_checks = 0;
    pending_checks = 0;
    frame_loss = 0;
    rx_len = 0;
    telem_state = T_TOC_INFO;
    toc_size = toc_index = 0;
    vbat_index = ext_vbat_index = 0;
    choose_link();
    cflie_init();
    if (Model.fixed_id) {
        phase = telemetry_on() ? CFLIE_INIT_TELEMETRY : CFLIE_INIT_DATA;
    } else {
        phase = CFLIE_SEARCH;
        PROTOCOL_SetBindState(BIND_FOREVER);
    }
    CLOCK_StartTimer(FIRST_DELAY, cflie_callback);
}
} // namespace

intptr_t CFlie_Cmds(enum ProtoCmds cmd) {
    tfp_printf("CFlie_Cmds %d\n", cmd);
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        CLOCK_StopTimer();
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x00); // powered down
        return 0;
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 5;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(cflie_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return telemetry_on() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return 0;
    }
}
