// H8-3D on the nRF24L01 through the XN297 emulation: 20-byte packets at 1 Mbit/s over four RF
// channels from the ID, one address for binding and data, ten bind packets on the first channel.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
enum { H8_INIT1, H8_BIND, H8_DATA };

constexpr u16 PACKET_PERIOD = 450;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 10;
constexpr int PACKET_SIZE = 20;
// Rudder deflections this close to centre are sent as none.
constexpr s32 RUDDER_DEAD_BAND = 166;

enum {
    FLAG_FLIP = 0x01,
    FLAG_RATE_HIGH = 0x04,
    FLAG_LED = 0x08,
    FLAG_HEADLESS = 0x10,
    FLAG_RTH = 0x20,
};
enum {
    FLAG_CAM_UP = 0x04,
    FLAG_CAM_DOWN = 0x08,
    FLAG_CALIBRATE2 = 0x10,
    FLAG_CALIBRATE = 0x20,
    FLAG_SNAPSHOT = 0x40,
    FLAG_VIDEO = 0x80,
};

constexpr nrf::Info INFO = {11, 11, 1, nullptr};

constexpr u8 ADDRESS[5] = {0xC4, 0x57, 0x09, 0x65, 0x21};

u8 phase;
u8 packet[PACKET_SIZE];
u8 txid[4];
u8 chans[4];
// Index of the next data channel, also sent in byte 5 of data packets.
u8 current_chan;
u16 bind_counter;
u8 tx_power;

void build_packet(bool bind) {
    memset(packet, 0, PACKET_SIZE);
    packet[0] = 0x13;
    memcpy(&packet[1], txid, 4);
    packet[8] = nrf::sum(txid, 0, 3);
    if (bind) {
        packet[6] = 0x00;
        packet[7] = 0x01;
        return; // bytes 9..19 stay zero, their checksum included
    }
    // Matches the channel this packet goes out on, because send_packet advances the index only
    // after building.
    packet[5] = current_chan;
    packet[6] = 0x08;
    packet[7] = 0x03;
    const u8 throttle = (u8)nrf::scale_channel(3, 0, 255);
    const s32 r = nrf::channel(4);
    u8 rudder = 0;
    // Rudder has two separate ranges: right runs from about 0x80 to 0xBC, left from about 0 to
    // 0x3C as the stick moves out. Between them it is sent as 0.
    if (r > RUDDER_DEAD_BAND)
        rudder = (u8)nrf::scale_channel(4, 0x44, 0xBC);
    else if (r < -RUDDER_DEAD_BAND)
        rudder = (u8)nrf::scale_channel(4, 0x3C, -0x3C);
    // The centre lands on 0x7F, halfway between 0x43 and 0xBB.
    const u8 elevator = (u8)nrf::scale_channel(2, 0x43, 0xBB);
    const u8 aileron = (u8)nrf::scale_channel(1, 0x43, 0xBB);
    packet[9] = throttle;
    packet[10] = rudder;
    packet[11] = elevator;
    packet[12] = aileron;
    packet[13] = packet[14] = packet[15] = packet[16] = 0x20;
    u8 f = FLAG_RATE_HIGH;
    if (nrf::channel_on(5)) f |= FLAG_LED;
    if (nrf::channel_on(6)) f |= FLAG_FLIP;
    if (nrf::channel_on(9)) f |= FLAG_HEADLESS;
    if (nrf::channel_on(10)) f |= FLAG_RTH;
    packet[17] = f;
    u8 g = 0;
    if (nrf::channel_on(7)) g |= FLAG_SNAPSHOT;
    if (nrf::channel_on(8)) g |= FLAG_VIDEO;
    // Works as a three-way switch: between -5000 and 5000 neither camera flag is set.
    if (nrf::channel(11) < -5000)
        g |= FLAG_CAM_DOWN;
    else if (nrf::channel(11) > 5000)
        g |= FLAG_CAM_UP;
    // Stick gestures, tested on the scaled bytes: throttle at the bottom, elevator low, and rudder
    // and aileron both high, or both low for the second flag. The rudder ranges don't overlap, so
    // at most one flag is set, and a centred rudder, sent as 0, sets neither.
    if (throttle < 6 && rudder > 0xA6 && elevator < 0x58 && aileron > 0xA6) g |= FLAG_CALIBRATE;
    if (throttle < 6 && rudder > 0x26 && rudder < 0x3D && elevator < 0x58 && aileron < 0x58)
        g |= FLAG_CALIBRATE2;
    packet[18] = g;
    // Comes last, because the flag bytes have to be in place before they are summed.
    packet[19] = nrf::sum(packet, 9, 18);
}

void send_packet(bool bind) {
    build_packet(bind);
    // Bind packets stay on chans[0] and leave the index alone.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[bind ? 0 : current_chan]);
    if (!bind) current_chan = (u8)((current_chan + 1) % 4);
    nrf::xn297_send(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void h8_3d_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(ADDRESS, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    // Selects 5-byte addresses, the length of ADDRESS.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x01);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    const u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++) {
        txid[i] = (u8)(s >> (24 - 8 * i));
        // Adds the two nibbles, modulo 15, inside a separate band for each entry: 6..20, 21..35,
        // 36..50 and 51..65, so the four always differ. A first byte of 0x9C gives 9 + 12 = 21,
        // then 6, and so channel 12.
        chans[i] = (u8)(i * 15 + (((txid[i] >> 4) + (txid[i] & 0x0F)) % 15) + 6);
    }
}

u16 h8_3d_callback() {
    switch (phase) {
    case H8_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = H8_BIND;
        // The first call already sends a bind packet, so no period is lost on the tune.
        [[fallthrough]];
    case H8_BIND:
        // Calls 1 to 10 send bind packets. Call 11 only switches over and sends nothing, and call
        // 12 sends the first data packet, on chans[0].
        if (bind_counter == 0) {
            current_chan = 0;
            phase = H8_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case H8_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    // Stops the callback while the IDs, radio and counters are being reset.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_txid();
    h8_3d_init();
    current_chan = 0;
    bind_counter = BIND_COUNT;
    phase = H8_INIT1;
    // Integer arithmetic: 450 * 10 / 1000 gives 4. The callback reports 0 itself after the tenth
    // bind packet.
    PROTOCOL_SetBindState((u32)PACKET_PERIOD * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, h8_3d_callback);
}
} // namespace

intptr_t H8_3D_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    // Both commands restart from the bind phase, so INIT can't resume data directly.
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
