// MT99XX on the nRF24L01 through the XN297 emulation: 9-byte packets over a 16-entry channel
// table shifted by an offset from the ID, 20 bind packets. "YZ i6S" runs unscrambled at
// 250 kbit/s, "LS114" stays on channel 0x2D.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
// Sends stick and switch packets from a timer callback over shared file-level state. initialize()
// derives the ID, checksum offset and channel offset, sets the chip up on the bind address and
// arms mt99xx_callback(). Bind packets carry the ID and the checksum offset; when they are used
// up, set_data_address() moves the link to an address made from that ID and data packets follow.
// For MT9916 and H7, hop_index selects both the channel and a packet byte, so a packet is built
// before the index advances.
enum { FMT_MT9916, FMT_H7, FMT_YZ, FMT_LS114 };
enum { OPT_FORMAT };
enum { MT_INIT1, MT_BIND, MT_DATA };

constexpr u16 PACKET_PERIOD = 2625;
constexpr u16 YZ_PACKET_PERIOD = 3125;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 20;
constexpr int PACKET_SIZE = 9;
constexpr u8 LS114_CHANNEL = 0x2D;

// clang-format off
const char *const mt99xx_opts[] = {
    _tr_noop("Format"), "MT9916", "H7", "YZ i6S", "LS114", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {9, 9, 1, mt99xx_opts};

constexpr u8 BIND_ADDR[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
// The second half mirrors the first. With the largest offset, 7, the highest data channel is 0x4F.
constexpr u8 data_freq[16] = {0x02, 0x48, 0x0C, 0x3E, 0x16, 0x34, 0x20, 0x2A,
                              0x2A, 0x20, 0x34, 0x16, 0x3E, 0x0C, 0x48, 0x02};
constexpr u8 h7_mys_byte[16] = {0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14,
                                0x05, 0x15, 0x06, 0x16, 0x07, 0x17, 0x00, 0x10};
constexpr u8 ls_mys_byte[24] = {0x05, 0x15, 0x25, 0x06, 0x16, 0x26, 0x07, 0x17, 0x27, 0x00, 0x10, 0x20,
                                0x01, 0x11, 0x21, 0x02, 0x12, 0x22, 0x03, 0x13, 0x23, 0x04, 0x14, 0x24};
constexpr u8 yz_trim_mode[3] = {0xA0, 0x20, 0x60};

u8 phase;
u8 packet[PACKET_SIZE];
u8 txid[2];
u8 checksum_offset;
u8 channel_offset;
u8 hop_index;
// Kept apart from hop_index because its table has 24 entries instead of 16; it moves only with
// LS114 data packets.
u8 ls_index;
u32 packet_counter;
u16 bind_counter;
u16 packet_period;
u8 tx_power;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}

void build_bind() {
    static constexpr u8 head_mt[3] = {0x14, 0x03, 0x25};
    static constexpr u8 head_yz[3] = {0x15, 0x05, 0x06};
    static constexpr u8 head_ls[3] = {0x14, 0x05, 0x11};
    packet[0] = 0x20;
    const u8 fmt = format();
    memcpy(&packet[1], fmt == FMT_YZ ? head_yz : fmt == FMT_LS114 ? head_ls : head_mt, 3);
    if (fmt == FMT_LS114) {
        packet[4] = 0xCC;
        packet[5] = txid[0];
        packet[6] = txid[1];
    } else {
        packet[4] = txid[0];
        packet[5] = txid[1];
        packet[6] = 0x00;
    }
    // Hands over the value that data checksums start from; a bind packet itself ends in a
    // constant, not a checksum.
    packet[7] = checksum_offset;
    packet[8] = 0xAA;
}

void build_data() {
    const u8 fmt = format();
    // This format returns early because its layout is its own: sticks run 0..100, channel 2 comes
    // before channel 1, and byte 7 is a plain sum without checksum_offset.
    if (fmt == FMT_YZ) {
        packet[0] = (u8)nrf::scale_channel(3, 0, 100);
        packet[1] = (u8)nrf::scale_channel(4, 100, 0);
        packet[2] = (u8)nrf::scale_channel(2, 0, 100);
        packet[3] = (u8)nrf::scale_channel(1, 100, 0);
        // Each value is held for 24 packets, 75 ms at this format's period, and the cycle repeats
        // after 72.
        packet[4] = yz_trim_mode[(packet_counter / 24) % 3];
        u8 f = nrf::channel_on(8) ? 0x12 : 0x02;
        if (nrf::channel_on(6)) f |= 0x80;
        if (nrf::channel_on(9)) f |= 0x04;
        if (nrf::channel_on(7)) f |= 0x20;
        packet[5] = f;
        packet[6] = nrf::channel_on(5) ? 0x80 : 0x00;
        packet[7] = nrf::sum(packet, 0, 6);
        packet[8] = 0xFF;
        return;
    }
    // Swapped limits reverse an axis: channel 3 gives 225 at -10000, 113 at 0 and 0 at 10000.
    packet[0] = (u8)nrf::scale_channel(3, 0xE1, 0);
    packet[1] = (u8)nrf::scale_channel(4, 0, 0xE1);
    packet[2] = (u8)nrf::scale_channel(1, 0xE1, 0);
    packet[3] = (u8)nrf::scale_channel(2, 0, 0xE1);
    packet[4] = packet[5] = 0x20;
    u8 f = nrf::channel_on(6) ? 0x80 : 0x00;
    switch (fmt) {
    case FMT_MT9916:
        f |= 0x42;
        if (nrf::channel_on(7)) f |= 0x20;
        if (nrf::channel_on(8)) f |= 0x10;
        break;
    case FMT_H7:
        f |= 0x01;
        break;
    case FMT_LS114:
        f |= nrf::channel_on(9) ? 0x12 : 0x02;
        if (nrf::channel_on(5)) f |= 0x01;
        if (nrf::channel_on(7)) f |= 0x20;
        if (nrf::channel_on(8)) f |= 0x40;
        break;
    default:
        break;
    }
    packet[6] = f;
    if (fmt == FMT_LS114) {
        packet[7] = ls_mys_byte[ls_index];
        ls_index = (u8)((ls_index + 1) % sizeof ls_mys_byte);
    } else {
        // This is the index of the channel the packet goes out on, since send_packet() advances it
        // only after building.
        packet[7] = h7_mys_byte[hop_index];
    }
    packet[8] = (u8)(checksum_offset + nrf::sum(packet, 0, 7));
}

void send_packet(bool bind) {
    if (bind)
        build_bind();
    else
        build_data();
    // Bind packets use the bare table, because the offset follows from the ID that they are there
    // to announce.
    u8 ch;
    if (format() == FMT_LS114)
        ch = LS114_CHANNEL;
    else
        ch = (u8)(data_freq[hop_index] + (bind ? 0 : channel_offset));
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, ch);
    // Steps of 2 from 0 visit only the even entries, which climb from 0x02 to 0x48 by 10 each
    // time; the other formats step through all 16.
    hop_index = (u8)((hop_index + (format() == FMT_YZ ? 2 : 1)) % 16);
    packet_counter++;
    nrf::xn297_send(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void mt99xx_init() {
    NRF24L01_Initialize();
    if (format() == FMT_YZ) XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(BIND_ADDR, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(format() == FMT_YZ ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x00);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    if (format() == FMT_YZ) {
        txid[0] = 0x53;
        txid[1] = 0x00;
    } else {
        // Only the low 16 bits are kept. Without a fixed ID they depend on the model and
        // transmitter records, so editing either can change the ID at the next start.
        const u16 c = (u16)nrf::records_id();
        txid[0] = (u8)(c >> 8);
        txid[1] = (u8)c;
    }
    checksum_offset = (u8)(txid[0] + txid[1] + (format() == FMT_LS114 ? 0xCC : 0));
    // Adds the two hex digits of the checksum offset and keeps 0..7: 0x46 gives 4 + 6 = 10, so 2.
    // The constant YZ ID gives 5 + 3 = 8, so 0.
    channel_offset = (u8)((((checksum_offset & 0xF0) >> 4) + (checksum_offset & 0x0F)) & 7);
}

void set_data_address() {
    u8 addr[5];
    if (format() == FMT_LS114) {
        const u8 a[5] = {0xCC, txid[0], txid[1], 0xCC, 0xCC};
        memcpy(addr, a, 5);
    } else {
        const u8 a[5] = {txid[0], txid[1], 0x00, 0xCC, 0xCC};
        memcpy(addr, a, 5);
    }
    XN297_SetTXAddr(addr, 5);
}

u16 mt99xx_callback() {
    switch (phase) {
    case MT_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = MT_BIND;
        [[fallthrough]];
    case MT_BIND:
        if (bind_counter == 0) {
            // The address changes in a call that sends nothing, a full period after the last bind
            // packet was written. hop_index is not reset, so it enters the data phase at 20 mod 16
            // = 4, or at 8 with the double steps of YZ.
            set_data_address();
            packet_counter = 0;
            phase = MT_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case MT_DATA:
        send_packet(false);
        break;
    }
    return packet_period;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_period = format() == FMT_YZ ? YZ_PACKET_PERIOD : PACKET_PERIOD;
    initialize_txid();
    mt99xx_init();
    hop_index = 0;
    ls_index = 0;
    packet_counter = 0;
    bind_counter = BIND_COUNT;
    phase = MT_INIT1;
    // Needs packet_period from above: 20 packets take 52 ms, or 62 ms for YZ, rounded down.
    PROTOCOL_SetBindState((u32)packet_period * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, mt99xx_callback);
}
} // namespace

intptr_t MT99XX_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
