// Bayang on the nRF24L01 through the XN297 emulation: 15-byte packets with 10-bit sticks at
// 1 Mbit/s over four RF channels from the ID, in steps of 450 us. With telemetry the model
// answers between packets with its battery voltages and reception count.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"
#include "telemetry.h"

#include <cstring>

namespace {
// Index into Model.proto_opts. The values in the next enum follow the order of the strings in
// bayang_opts, so the two must change together.
enum { OPT_TELEMETRY };
enum { TELEMETRY_OFF, TELEMETRY_ON };
// Every start passes through all three phases, since INIT and BIND both call initialize.
// BAYANG_INIT1 takes no step of its own: it falls through and sends the first bind packet in the
// same call.
enum { BAYANG_INIT1, BAYANG_BIND, BAYANG_DATA };

constexpr u16 STEP = 450;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_STEPS = 10;
constexpr u16 TELEMETRY_PERIOD_STEPS = 1000;
constexpr int PACKET_SIZE = 15;
constexpr u8 TELEMETRY_MARK = 0x85;
// Put into both voltage values at the start, where it stays until an answer passes the check in
// check_telemetry.
constexpr s32 NO_VOLTAGE = 888;

// clang-format off
const char *const bayang_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {11, 11, 1, bayang_opts};

constexpr u8 BIND_ADDR[5] = {0, 0, 0, 0, 0};

u8 phase;
u8 packet[PACKET_SIZE];
u8 txid[3];
u8 rx_tx_addr[5];
u8 chans[4];
u8 current_chan;
// Counts the steps of the bind phase, then marks the place in the data cycle, where 0 is the step
// that sends.
u16 step;
u16 telemetry_steps;
u16 received;
u16 received_before;
u8 tx_power;

bool telemetry() {
    return Model.proto_opts[OPT_TELEMETRY] == TELEMETRY_ON;
}

// A 10-bit stick as the receivers read it: its top bits beside a marker, then its low byte.
void put_stick(u8 *p, s32 v) {
    // The low two bits are bits 8 and 9 of the value, and the upper six repeat its bits 4 to 9. So
    // 0x200 becomes 0x82 0x00 and 0x3FF becomes 0xFF 0xFF.
    p[0] = (u8)((v >> 8) + ((v >> 2) & 0xFC));
    p[1] = (u8)v;
}

void build_packet(bool bind) {
    if (bind) {
        // The bind packet hands over what the data phase will use: address, RF channels and ID,
        // filling bytes 1 to 12. Its first byte depends on the telemetry option.
        packet[0] = telemetry() ? 0xA3 : 0xA4;
        memcpy(&packet[1], rx_tx_addr, 5);
        memcpy(&packet[6], chans, 4);
        memcpy(&packet[10], txid, 3);
    } else {
        packet[0] = 0xA5;
        packet[1] = 0xFA;
        u8 f = 0;
        if (nrf::channel_on(6)) f |= 0x08;
        if (nrf::channel_on(7)) f |= 0x20;
        if (nrf::channel_on(8)) f |= 0x10;
        if (nrf::channel_on(9)) f |= 0x02;
        if (nrf::channel_on(10)) f |= 0x01;
        packet[2] = f;
        packet[3] = nrf::channel_on(5) ? 0x80 : 0x00;
        // Channels 1 and 4 are scaled with the end points swapped, so they run the opposite way to
        // channels 2 and 3.
        put_stick(&packet[4], nrf::scale_channel(1, 0x3FF, 0));
        put_stick(&packet[6], nrf::scale_channel(2, 0, 0x3FF));
        const s32 t = nrf::scale_channel(3, 0, 0x3FF);
        // Unlike put_stick, the upper six bits are fixed here. 0x7C leaves the low two bits clear,
        // so the sum cannot carry: 0x3FF gives 0x7F 0xFF.
        packet[8] = (u8)((t >> 8) + 0x7C);
        packet[9] = (u8)t;
        put_stick(&packet[10], nrf::scale_channel(4, 0x3FF, 0));
        packet[12] = txid[2];
    }
    packet[13] = 0x0A;
    // Computed last, because it covers bytes filled in above; check_telemetry tests answers with
    // the same sum.
    packet[14] = nrf::sum(packet, 0, 13);
}

void send_packet(bool bind) {
    build_packet(bind);
    // Taken before current_chan moves on, so the first data packet uses chans[0].
    const u8 ch = bind ? chans[0] : chans[current_chan]; // binding on channel 0
    if (!bind) current_chan = (u8)((current_chan + 1) % 4);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, ch);
    // Through standby back to transmit.
    NRF24L01_SetTxRxMode(TXRX_OFF);
    NRF24L01_SetTxRxMode(TX_EN);
    nrf::xn297_send(packet, PACKET_SIZE);
    // 0x03 sets power-up and receive mode with the radio's own CRC off. The next send_packet
    // brings the radio back to transmit.
    if (telemetry()) NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x03); // listen for the answer
    tfp_printf("next chan 0x%02x, bind %d, data %02x\n", ch, bind ? 1 : 0, packet[0]);
    nrf::follow_power(tx_power);
}

void check_telemetry() {
    if (!(NRF24L01_ReadReg(NRF24L01_07_STATUS) & nrf::bv(NRF24L01_07_RX_DR))) return;
    u8 rx[PACKET_SIZE];
    // Read before the flush below, which would discard it. A payload that then fails the mark or
    // the sum is dropped without being counted.
    XN297_ReadPayload(rx, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0xFF);
    NRF24L01_FlushRx();
    if (rx[0] != TELEMETRY_MARK || nrf::sum(rx, 0, 13) != rx[14]) return;
    // Bytes 3 and 4 hold an 11-bit value, and bit 3 of byte 3 is a separate flag. With 0x0B and
    // 0x20 the value is 0x320 = 800 and the flag stores 100.
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = ((rx[3] & 7) << 8) | rx[4];
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = ((rx[5] & 7) << 8) | rx[6];
    Telemetry.value[TELEM_DSM_FLOG_HOLDS] = rx[7] * 2;
    Telemetry.value[TELEM_DSM_FLOG_FADESL] = (rx[3] & 0x08) ? 100 : 0;
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT1);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_HOLDS);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FADESL);
    received++;
}

// Once per period: how many answers came, marked only when fewer came than before.
void count_period() {
    if (++telemetry_steps < TELEMETRY_PERIOD_STEPS) return;
    // A period is 1000 steps of 450 us, or 450 ms. At one packet every five steps, 200 packets go
    // out in it.
    telemetry_steps = 0;
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = received;
    if (received < received_before) TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
    received_before = received;
    received = 0;
}

void bayang_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(BIND_ADDR, 5);
    XN297_SetRXAddr(BIND_ADDR, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x01);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    u32 s = nrf::id_state();
    txid[0] = (u8)(s >> 8);
    txid[1] = (u8)(s >> 16);
    txid[2] = (u8)(s >> 24);
    rx_tx_addr[0] = (u8)s;
    // The state is stirred between uses, so the address bytes and the channel offset are not
    // copies of the bytes already taken for txid.
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (int i = 0; i < 4; i++)
        rx_tx_addr[1 + i] = (u8)(s >> (8 * i));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    // The offset is 0 to 31 and the bases lie 32 apart, so the three ranges never overlap. An
    // offset of 5 gives channels 21, 53 and 85.
    const u8 c = s & 0x1F;
    chans[0] = 0;
    chans[1] = (u8)(c + 0x10);
    chans[2] = (u8)(c + 0x30);
    chans[3] = (u8)(c + 0x50);
}

u16 bayang_callback() {
    switch (phase) {
    case BAYANG_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = BAYANG_BIND;
        step = 0;
        [[fallthrough]];
    case BAYANG_BIND:
        if (step == BIND_STEPS) {
            // Both addresses leave the bind address together, otherwise the radio would send on
            // the new one and listen for answers on the old.
            XN297_SetTXAddr(rx_tx_addr, 5);
            XN297_SetRXAddr(rx_tx_addr, 5);
            current_chan = 0;
            step = 0;
            phase = BAYANG_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            break;
        }
        // Sends at steps 0, 4 and 8, so three bind packets go out before step 10 ends the phase.
        if (step % 4 == 0) send_packet(true);
        step++;
        break;
    case BAYANG_DATA:
        // With telemetry, one send and four checks make a cycle of 2250 us; without it, a packet
        // goes out every second step, 900 us apart.
        if (telemetry()) {
            if (step == 0)
                send_packet(false);
            else
                check_telemetry();
            step = (u16)((step + 1) % 5);
            count_period();
        } else {
            if (step == 0) send_packet(false);
            step ^= 1;
        }
        break;
    }
    return STEP;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_txid();
    current_chan = 0;
    telemetry_steps = 0;
    received = received_before = 0;
    Telemetry.value[TELEM_DSM_FLOG_VOLT1] = NO_VOLTAGE;
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = NO_VOLTAGE;
    bayang_init();
    phase = BAYANG_INIT1;
    // The product of 4500 us is divided down to 4. The callback ends the bind state itself when
    // the bind steps are done.
    PROTOCOL_SetBindState((u32)STEP * BIND_STEPS / 1000);
    CLOCK_StartTimer(FIRST_DELAY, bayang_callback);
}
} // namespace

intptr_t Bayang_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_TELEMETRYSTATE:
        return telemetry() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return nrf::answer(cmd, INFO);
    }
}
