// MJXq on the nRF24L01: 16-byte sign-magnitude packets every 150 us, two per RF channel over
// four channels, 20 bind packets on the format's bind channels. Most formats go through the
// XN297 emulation; "H26D" and "H26WH" are plain nRF24L01 links; "E010" runs at 250 kbit/s.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
// Runs the radio from a timer callback over file-level state. PROTOCMD_INIT and PROTOCMD_BIND
// enter initialize(), which picks the ID and both channel sets, configures the chip and arms
// mjxq_callback(). The callback goes through send_packet(), which builds a packet from the sticks,
// tunes, advances the hop and transmits. Bind and data packets differ in byte 14 and in the
// channels: chans is overwritten with data_chans once bind_counter reaches 0, while the radio
// address stays the same throughout.
enum { FMT_WLH08, FMT_X600, FMT_X800, FMT_H26D, FMT_H26WH, FMT_E010 };
enum { OPT_FORMAT };
enum { MJXQ_INIT1, MJXQ_BIND, MJXQ_DATA };

constexpr u16 PACKET_PERIOD = 150;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 20;
constexpr int PACKET_SIZE = 16;

// clang-format off
const char *const mjxq_opts[] = {
    _tr_noop("Format"), "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {12, 12, 1, mjxq_opts};

constexpr u8 ADDR_MJWWW[5] = {0x6D, 0x6A, 0x77, 0x77, 0x77};
constexpr u8 ADDR_MJSSS[5] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
constexpr u8 WLH08_CHANS[4] = {0x12, 0x22, 0x32, 0x42};
constexpr u8 X600_BIND_CHANS[4] = {0x0A, 0x35, 0x42, 0x3D};
constexpr u8 H26_BIND_CHANS[4] = {0x36, 0x3E, 0x46, 0x2E};
constexpr u8 H26D_CHANS[4] = {0x32, 0x3E, 0x42, 0x4E};
constexpr u8 H26WH_CHANS[4] = {0x47, 0x42, 0x37, 0x32};
constexpr u8 H26WH_TXID[3] = {0xA4, 0x03, 0x00};
// The IDs and data channels of the X600, X800 and H26D receivers: 3 ID bytes, 4 channels.
constexpr u8 MJX_TABLE[3][7] = {
    {0xF8, 0x4F, 0x1C, 0x0A, 0x46, 0x3A, 0x42},
    {0xC8, 0x6E, 0x02, 0x0A, 0x3C, 0x36, 0x3F},
    {0x48, 0x6A, 0x40, 0x0A, 0x43, 0x36, 0x3F},
};
// The E010's: 2 ID bytes, 4 channels.
constexpr u8 E010_TABLE[8][6] = {
    {0x4F, 0x1C, 0x3A, 0x35, 0x4A, 0x45}, {0x90, 0x1C, 0x2E, 0x36, 0x3E, 0x46},
    {0x24, 0x36, 0x32, 0x3E, 0x42, 0x4E}, {0x7A, 0x40, 0x2E, 0x3C, 0x3E, 0x4C},
    {0x61, 0x31, 0x2F, 0x3B, 0x3F, 0x4B}, {0x5D, 0x37, 0x33, 0x3B, 0x43, 0x4B},
    {0xFD, 0x4F, 0x33, 0x3B, 0x43, 0x4B}, {0x86, 0x3C, 0x34, 0x3E, 0x44, 0x4E},
};

u8 phase;
u8 packet[PACKET_SIZE];
u8 txid[3];
// The set in use now: bind channels until binding ends, then a copy of data_chans, so
// send_packet() needs no case for the phase.
u8 chans[4];
u8 data_chans[4];
// Counts 0..7, two steps for each entry of chans; send_packet() halves it for the lookup.
u8 hop_index;
u32 packet_counter;
u16 bind_counter;
u8 tx_power;

// The option value serves directly as the format, so the texts in mjxq_opts must stay in the order
// of the FMT_ values.
u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}
bool plain() {
    return format() == FMT_H26D || format() == FMT_H26WH;
}

// Trim of a sign-magnitude stick byte.
u8 trim(u8 b) {
    if (nrf::channel_on(9)) return 0x40;
    // Falls as the stick byte rises: 0x7F gives 0, 0x00 gives 0x3F, 0x80 gives 0x40 and 0xFF gives
    // 0x7F, so the two zeros of the sign-magnitude form land side by side.
    return (b & 0x80) ? (u8)(b >> 1) : (u8)((0x7F - b) >> 1);
}

// The pan/tilt bits of the H26 cameras, pulsing with the packet counter.
u8 pan_tilt() {
    // Bit 4 of the counter flips every 16 packets, so the bits are held off for 2.4 ms and then
    // let through for 2.4 ms.
    if (!(packet_counter & 0x10)) return 0;
    u8 b = 0;
    const s32 pan = nrf::channel(11), tilt = nrf::channel(12);
    if (pan < -5000)
        b |= 0x08;
    else if (pan > 5000)
        b |= 0x04;
    if (tilt < -5000)
        b |= 0x20;
    else if (tilt > 5000)
        b |= 0x10;
    return b;
}

void build_packet(bool bind) {
    // The format cases below OR into byte 10 or set bytes only when a switch is on, so they rely
    // on a zeroed buffer.
    memset(packet, 0, PACKET_SIZE);
    packet[0] = nrf::throttle_from_sign_magnitude(nrf::sign_magnitude(nrf::channel(3)));
    packet[1] = nrf::sign_magnitude(nrf::channel(4));
    packet[2] = (u8)(nrf::sign_magnitude(nrf::channel(2)) ^ 0x80);
    packet[3] = nrf::sign_magnitude(nrf::channel(1));
    packet[4] = 0x40;
    // Taken from the finished stick byte, so this trim follows the reversed sign of byte 2.
    packet[5] = trim(packet[2]);
    packet[6] = trim(packet[3]);
    memcpy(&packet[7], txid, 3);
    packet[14] = 0xC0;
    u8 data14 = 0;
    // A centred channel 5 is not low here, yet channel_on(5) is false for it too.
    const bool rate_low = nrf::channel(5) < 0;
    switch (format()) {
    case FMT_WLH08:
    case FMT_E010:
    case FMT_H26D:
    case FMT_H26WH:
        if (nrf::channel_on(10)) packet[10] |= 0x02;
        if (nrf::channel_on(9)) packet[10] |= 0x01;
        data14 = nrf::channel_on(6) ? 0x05 : 0x04;
        if (nrf::channel_on(7)) data14 |= 0x08;
        if (nrf::channel_on(8)) data14 |= 0x10;
        if (rate_low) data14 |= 0x20;
        if (plain()) packet[10] |= pan_tilt();
        if (format() == FMT_H26WH) {
            packet[10] |= 0x40;
            // This format reports channel 5 as 0x02 when on instead of 0x20 when low, and drops
            // the constant 0x04; with channel 6 on, 0x05 shrinks to 0x01.
            data14 &= (u8)~(0x04 | 0x20);
            if (nrf::channel_on(5)) data14 |= 0x02;
        }
        break;
    case FMT_X600:
        if (rate_low) packet[10] = 0x02;
        if (nrf::channel_on(10)) packet[11] = 0x01;
        data14 = nrf::channel_on(6) ? 0x06 : 0x02;
        if (nrf::channel_on(11)) data14 |= 0x10;
        if (nrf::channel_on(9)) data14 |= 0x20;
        break;
    case FMT_X800:
        packet[10] = rate_low ? 0x12 : 0x10;
        if (nrf::channel_on(11)) packet[10] |= 0x01;
        data14 = nrf::channel_on(6) ? 0x06 : 0x02;
        if (nrf::channel_on(7)) data14 |= 0x08;
        if (nrf::channel_on(8)) data14 |= 0x10;
        break;
    default:
        break;
    }
    // A bind packet keeps the 0xC0 set above, though bytes 10 and 11 carry the switches in both
    // kinds.
    if (!bind) packet[14] = data14;
    // The sum covers byte 14, so it has to come after the bind or data value is in place.
    packet[15] = nrf::sum(packet, 0, 14);
}

void send_packet(bool bind) {
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[hop_index >> 1]);
    hop_index = (u8)((hop_index + 1) % 8);
    packet_counter++;
    if (plain()) {
        // The raw link does here what nrf::xn297_send() does for the other formats: it clears the
        // status flags and drops an unsent payload before writing the new one.
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_SIZE);
    } else {
        nrf::xn297_send(packet, PACKET_SIZE);
    }
    nrf::follow_power(tx_power);
}

void set_address(const u8 *addr) {
    if (plain()) {
        NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    } else {
        XN297_SetTXAddr(addr, 5);
    }
}

void mjxq_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    const u8 fmt = format();
    set_address(fmt == FMT_X600 || fmt == FMT_X800 ? ADDR_MJSSS : ADDR_MJWWW);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // With acknowledgement and retransmission off, packets go out blind at the pace of the
    // callback.
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_SetBitrate(fmt == FMT_E010 ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x00);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    switch (format()) {
    case FMT_WLH08: {
        const u32 s = nrf::id_state();
        txid[0] = (u8)((s >> 16) & 0xF8);
        txid[1] = (u8)(s >> 8);
        txid[2] = (u8)s;
        memcpy(chans, WLH08_CHANS, 4);
        memcpy(data_chans, WLH08_CHANS, 4);
        break;
    }
    case FMT_X600:
    case FMT_X800:
    case FMT_H26D: {
        // Fixed ID 7 picks row 1, and no fixed ID picks row 0. H26D takes only the three ID bytes
        // from the row and has its own data channels.
        const u8 *row = MJX_TABLE[Model.fixed_id % 3];
        memcpy(txid, row, 3);
        if (format() == FMT_H26D) {
            memcpy(chans, H26_BIND_CHANS, 4);
            memcpy(data_chans, H26D_CHANS, 4);
        } else {
            memcpy(chans, X600_BIND_CHANS, 4);
            memcpy(data_chans, row + 3, 4);
        }
        break;
    }
    case FMT_H26WH:
        memcpy(txid, H26WH_TXID, 3);
        memcpy(chans, H26_BIND_CHANS, 4);
        memcpy(data_chans, H26WH_CHANS, 4);
        break;
    case FMT_E010:
    default: {
        const u8 *row = E010_TABLE[Model.fixed_id & 7];
        txid[0] = row[0];
        txid[1] = row[1];
        txid[2] = 0;
        memcpy(chans, H26_BIND_CHANS, 4);
        memcpy(data_chans, row + 2, 4);
        break;
    }
    }
}

u16 mjxq_callback() {
    switch (phase) {
    case MJXQ_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = MJXQ_BIND;
        [[fallthrough]];
    case MJXQ_BIND:
        if (bind_counter == 0) {
            // Twenty bind packets leave hop_index at 20 mod 8 = 4, so it is reset to start the
            // data on the first channel. This call sends nothing, which leaves one idle period
            // between the last bind packet and the first data packet.
            memcpy(chans, data_chans, 4);
            hop_index = 0;
            phase = MJXQ_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case MJXQ_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_txid();
    mjxq_init();
    hop_index = 0;
    packet_counter = 0;
    bind_counter = BIND_COUNT;
    phase = MJXQ_INIT1;
    // 150 us * 20 / 1000 gives 3 ms of binding.
    PROTOCOL_SetBindState((u32)PACKET_PERIOD * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, mjxq_callback);
}
} // namespace

intptr_t MJXq_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
