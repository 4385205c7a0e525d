// iNAV on a plain nRF24L01 at 250 kbit/s: whitened 16-byte packets with automatic
// acknowledgement over four RF channels from the address. The receiver's acknowledge payloads
// carry telemetry: GPS, status and attitude frames, and the lost packets give link quality.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"
#include "telemetry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
// The callback binds first, then sends one data packet every 4 ms. A bind packet, on a fixed
// address and channel, hands over the address; data packets then use that address and its four
// channels. The result of a packet is read one period later, at the start of the next callback:
// loss count first, then the acknowledge flags and payload, then the next packet is loaded, which
// clears those flags. All state is file-level and is rewritten by initialize() while the timer is
// stopped.
enum { OPT_TELEMETRY, OPT_ADDR1, OPT_ADDR2 };
enum { TELEMETRY_ON, TELEMETRY_OFF };
enum : u32 { PHASE_INIT = 0, PHASE_BIND = 1, PHASE_DATA = 2 };

constexpr u16 PACKET_PERIOD = 4000;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 4;
// Covers the whole bind: packets go out at about 0.5, 4.5, 8.5 and 12.5 ms, and the callback at
// about 16.5 ms switches to data.
constexpr u32 BIND_TIME_MS = 17;
constexpr int PACKET_SIZE = 16;
constexpr int NUM_CHANS = 4;
constexpr u8 RATE_LOW = 0, RATE_MID = 1, RATE_HIGH = 2;
enum { FLAG_FLIP = 0x01, FLAG_PICTURE = 0x02, FLAG_VIDEO = 0x04, FLAG_RTH = 0x08, FLAG_HEADLESS = 0x10 };

// clang-format off
const char *const inav_opts[] = {
    _tr_noop("Telemetry"), _tr_noop("On"), _tr_noop("Off"), nullptr,
    _tr_noop("RxTx Addr1"), "-32768", "32767", "1", nullptr,
    _tr_noop("RxTx Addr2"), "-32768", "32767", "1", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {16, 16, 1, inav_opts};

constexpr u8 BIND_ADDR[5] = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};
constexpr u8 BIND_CHANNEL = 0x4C;

u32 phase;
// Whitened in place by send_packet(), so it is rebuilt from scratch for the next packet.
u8 packet[PACKET_SIZE];
u8 ack_payload[NRF24L01_MAX_PAYLOAD];
u8 rx_tx_addr[5];
u8 chans[NUM_CHANS];
u8 current_chan;
u16 bind_counter;
u32 packet_count;
u32 lost_packets;
u32 sent_packets;
u8 tx_power;

bool telemetry() {
    return Model.proto_opts[OPT_TELEMETRY] == TELEMETRY_ON;
}

// The receiver's whitening, its own inverse.
void inav_whiten(u8 *data, int len) {
    // The register restarts here for each packet, so both directions use the same mask and no
    // state is carried over. Bits are taken lowest first: from 0x6B the register runs 0xD6, 0x8E,
    // 0x3E and so on, and the first byte is XORed with 0xE6.
    u8 w = 0x6B;
    for (int i = 0; i < len; i++)
        for (u8 m = 0x01; m; m = (u8)(m << 1)) {
            if (w & 0x80) {
                w ^= 0x11;
                data[i] ^= m;
            }
            w = (u8)(w << 1);
        }
}

// 0..1000 from the clamped value of channel n.
u16 stick(int n) {
    return (u16)(nrf::channel(n) * 500 / nrf::FULL + 500);
}

// Four 0..1000 values: their top eight bits, then a byte of their low two bits.
void pack4(u8 *out, int first) {
    // Must be cleared first, as the loop ORs the low bits in, the first channel lowest. A value of
    // 501 in second place gives out[1] = 125 and adds 1 << 2 to this byte.
    out[4] = 0;
    for (int i = 0; i < 4; i++) {
        const u16 v = stick(first + i);
        out[i] = (u8)(v >> 2);
        out[4] |= (u8)((v & 3) << (2 * i));
    }
}

// Builds the plain packet. In a data packet bytes 0 and 1 stay zero from the memset, where a bind
// packet has 0xAD and 0xC9.
void build_packet(bool bind) {
    memset(packet, 0, PACKET_SIZE);
    if (bind) {
        packet[0] = 0xAD;
        packet[1] = 0xC9;
        memcpy(&packet[2], rx_tx_addr, 5);
        // Only the number of channels is sent; the channels themselves follow from the low three
        // bits of the address's first byte.
        packet[7] = NUM_CHANS;
        packet[8] = PACKET_SIZE;
        packet[9] = 16; // RC channels
        return;
    }
    pack4(&packet[2], 1);
    const s32 rate = nrf::channel(5);
    // Three positions: the middle rate needs a value of exactly zero, and the smallest deflection
    // selects low or high.
    packet[7] = rate < 0 ? RATE_LOW : rate == 0 ? RATE_MID : RATE_HIGH;
    u8 f = 0;
    if (nrf::channel_on(6)) f |= FLAG_FLIP;
    if (nrf::channel_on(7)) f |= FLAG_PICTURE;
    if (nrf::channel_on(8)) f |= FLAG_VIDEO;
    if (nrf::channel_on(10)) f |= FLAG_RTH;
    if (nrf::channel_on(9)) f |= FLAG_HEADLESS;
    packet[8] = f;
    // Channels 9 and 10 therefore travel twice, as flags above and as full values here.
    pack4(&packet[9], 9); // channels 9..12, the last the packet has room for
    // No room for the low two bits: 0..1000 becomes 0..250.
    packet[14] = (u8)(stick(7) >> 2);
    packet[15] = (u8)(stick(8) >> 2);
}

void send_packet(bool bind) {
    build_packet(bind);
    tfp_printf("pkt %d: chan 0x%02x, bind %d, data %02x", (int)packet_count,
               bind ? BIND_CHANNEL : chans[current_chan], bind ? 1 : 0, packet[0]);
    // Printed before whitening, while the bytes are still readable.
    nrf::print_packet(packet, PACKET_SIZE);
    inav_whiten(packet, PACKET_SIZE);
    // Writing ones clears the three interrupt flags. The chip sends nothing more while MAX_RT is
    // set, and an unacknowledged payload would stay queued ahead of the new one, hence the flush
    // as well.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_count++;
    if (!bind) {
        sent_packets++;
        current_chan = (u8)((current_chan + 1) % NUM_CHANS);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[current_chan]);
    }
    nrf::follow_power(tx_power);
}

s32 get_s32(const u8 *p) {
    // Lowest byte first. The casts to u32 come before the shifts because a byte promoted to int
    // could be shifted into the sign bit.
    return (s32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24);
}
u16 get_u16(const u8 *p) {
    return (u16)(p[0] | p[1] << 8);
}
// v * num / den, saturated to the s32 range.
s32 scaled(s32 v, int64_t num, int64_t den) {
    // The product needs 64 bits: 2147483647 * 18 / 5 is 7730941129, which is then clamped to
    // 2147483647.
    const int64_t r = (int64_t)v * num / den;
    return (s32)std::clamp<int64_t>(r, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max());
}

// One telemetry frame from the receiver, `len` bytes; fields beyond it are not there.
void parse_telemetry(const u8 *p, int len) {
    if (len < 3) return;
    switch (p[2]) {
    case 'G':
        // Each case checks for its highest byte before storing anything, here p[16], so a short
        // frame leaves the old values and update marks alone.
        if (len < 17) return;
        Telemetry.gps.latitude = scaled(get_s32(&p[3]), 18, 5);
        Telemetry.gps.longitude = scaled(get_s32(&p[7]), 18, 5);
        Telemetry.gps.velocity = p[11] * 1000u;
        Telemetry.gps.altitude = scaled(get_s32(&p[12]), 10, 1);
        Telemetry.gps.satcount = (u8)(p[16] >> 2);
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    case 'S':
        if (len < 9) return;
        // The values go into DSM slots because the entry function reports TELEM_DSM as the
        // telemetry type.
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = get_u16(&p[3]);
        Telemetry.value[TELEM_DSM_AMPS1] = get_u16(&p[5]);
        Telemetry.value[TELEM_DSM_AIRSPEED] = p[8];
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
        TELEMETRY_SetUpdated(TELEM_DSM_AMPS1);
        TELEMETRY_SetUpdated(TELEM_DSM_AIRSPEED);
        break;
    case 'A':
        if (len < 9) return;
        Telemetry.gps.heading = get_u16(&p[7]);
        // The s16 cast keeps the sign when the value widens: 0xFFF6 becomes -10, not 65526.
        Telemetry.value[TELEM_DSM_FLOG_FADESL] = (s16)get_u16(&p[3]);
        Telemetry.value[TELEM_DSM_FLOG_FADESR] = (s16)get_u16(&p[5]);
        Telemetry.value[TELEM_DSM_FLOG_HOLDS] = Telemetry.gps.heading;
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FADESL);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FADESR);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_HOLDS);
        break;
    default:
        break;
    }
}

// Whether the last packet was acknowledged; an acknowledge payload that came with it is read.
bool packet_ack() {
    // With automatic acknowledgement TX_DS means the receiver answered, and RX_DR beside it means
    // the answer had a payload. With neither TX_DS nor MAX_RT set, as before the first bind
    // packet, the result is false.
    const u8 status = NRF24L01_ReadReg(NRF24L01_07_STATUS);
    if (status & nrf::bv(NRF24L01_07_TX_DS)) {
        if (status & nrf::bv(NRF24L01_07_RX_DR)) {
            const u8 width = NRF24L01_GetDynamicPayloadSize();
            // A width above 32 cannot be real and would overrun ack_payload.
            if (width <= NRF24L01_MAX_PAYLOAD) {
                NRF24L01_ReadPayload(ack_payload, width);
                inav_whiten(ack_payload, width);
                // During bind the payload is still read, which empties the FIFO, but it is not
                // interpreted.
                if (phase == PHASE_DATA) parse_telemetry(ack_payload, width);
            } else {
                NRF24L01_FlushRx(); // corrupt
            }
        }
        NRF24L01_WriteReg(NRF24L01_07_STATUS, nrf::bv(NRF24L01_07_TX_DS) | nrf::bv(NRF24L01_07_RX_DR));
        return true;
    }
    if (status & nrf::bv(NRF24L01_07_MAX_RT)) {
        NRF24L01_WriteReg(NRF24L01_07_STATUS, nrf::bv(NRF24L01_07_MAX_RT));
        NRF24L01_FlushTx();
    }
    return false;
}

// Link quality in percent from the packets the chip gave up on.
void update_telemetry() {
    // The upper four bits count packets given up after the retry. The count must be read before
    // the channel write below resets it.
    lost_packets += NRF24L01_ReadReg(NRF24L01_08_OBSERVE_TX) >> 4;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[current_chan]); // clears the loss count
    // True on the first data callback, since start_data() zeroes the counters; it also prevents a
    // division by zero.
    if (sent_packets == 0) return;
    const u32 lost = std::min(lost_packets, sent_packets);
    // Despite the slot's name this is the share that got through, over all data packets since the
    // bind: 5 lost of 200 gives 98. Capping lost at sent_packets keeps the unsigned subtraction
    // from wrapping, and 64 bits keep the product from overflowing.
    Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] = (s32)(100 - (uint64_t)lost * 100 / sent_packets);
    TELEMETRY_SetUpdated(TELEM_DSM_FLOG_FRAMELOSS);
}

void inav_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x01);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x91); // 2500 us, one retry
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
    // Acknowledgements come back on the transmit address, so pipe 0 must listen on that same
    // address; start_data() changes the two together.
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, BIND_ADDR, 5);
    // Dynamic payloads with acknowledge payloads.
    nrf::set_features(0x01, nrf::bv(NRF24L01_1D_EN_DPL) | nrf::bv(NRF24L01_1D_EN_ACK_PAY));
    nrf::probe_bk2421_reg14();
    NRF24L01_SetTxRxMode(TX_EN);
}

void initialize_address() {
    u32 s = nrf::id_state();
    for (u8 i = 0; i < 4; i++) {
        rx_tx_addr[i] = (u8)s;
        rand32_r(&s, i);
    }
    // Clearing the top bit keeps each byte pair within 0..32767, so the option values below never
    // turn negative.
    rx_tx_addr[1] &= 0x7F;
    rx_tx_addr[3] &= 0x7F;
    rx_tx_addr[4] = 0xD2;
    // The options are outputs here, overwritten at each start. Bytes 0x34 and 0x12 show as 0x1234
    // = 4660. The fifth byte is fixed and not shown.
    Model.proto_opts[OPT_ADDR1] = (s16)(rx_tx_addr[0] + rx_tx_addr[1] * 256);
    Model.proto_opts[OPT_ADDR2] = (s16)(rx_tx_addr[2] + rx_tx_addr[3] * 256);
    for (int k = 0; k < NUM_CHANS; k++)
        chans[k] = (u8)((rx_tx_addr[0] & 7) + 0x10 + 12 * k);
}

// Reached after an acknowledged bind packet and equally after four unanswered ones, so a receiver
// that is already bound needs no bind answer.
void start_data() {
    current_chan = 0;
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[0]);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_tx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_tx_addr, 5);
    lost_packets = sent_packets = 0;
    phase = PHASE_DATA;
    PROTOCOL_SetBindState(0);
    MUSIC_Play(MUSIC_DONE_BINDING);
}

u16 inav_callback() {
    switch (phase) {
    case PHASE_INIT:
        bind_counter = BIND_COUNT;
        phase = PHASE_BIND;
        return 1;
    case PHASE_BIND:
        // Looks at the packet sent one period earlier, so the fourth bind packet still gets its
        // check on the fifth pass.
        if (packet_ack()) bind_counter = 0;
        if (bind_counter == 0) {
            start_data();
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case PHASE_DATA:
        // The order matters: send_packet() clears the status flags and retunes, which would lose
        // both the acknowledgement and the loss count of the previous packet.
        update_telemetry();
        packet_ack();
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    // Set before inav_init(), which programs this power into the chip.
    tx_power = (u8)Model.tx_power;
    initialize_address();
    inav_init();
    current_chan = 0;
    packet_count = 0;
    lost_packets = sent_packets = 0;
    phase = PHASE_INIT;
    PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY, inav_callback);
}
} // namespace

intptr_t INAV_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_CURRENT_ID:
        return 0; // the address lives in the options
    case PROTOCMD_TELEMETRYSTATE:
        return telemetry() ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return nrf::answer(cmd, INFO);
    }
}
