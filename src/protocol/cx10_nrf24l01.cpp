// CX10 on the nRF24L01 through the XN297 emulation: pulse-width sticks at 1 Mbit/s over four RF
// channels from the ID, eight formats that differ in mirrored sticks and switch bits. "Blue-A"
// carries the receiver's ID and binds through a handshake; the others send four bind packets.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
// These are the stored values of the "Format" option, in the order of the choices in cx10_opts.
enum { FMT_GREEN, FMT_BLUE, FMT_DM007, FMT_Q282, FMT_JC3015_1, FMT_JC3015_2, FMT_MK33041, FMT_Q242 };
enum { OPT_FORMAT };
enum { CX10_INIT1, CX10_BIND1, CX10_BIND2, CX10_DATA };

constexpr u16 PACKET_PERIOD = 1316;
constexpr u16 BLUE_PACKET_PERIOD = 6000;
constexpr u16 BLUE_RX_SWITCH = 300;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 4;
constexpr u8 BIND_CHANNEL = 0x02;
constexpr int MAX_PACKET = 21;

// clang-format off
const char *const cx10_opts[] = {
    _tr_noop("Format"), "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {12, 5, 1, cx10_opts};

constexpr u8 ADDRESS[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

u8 phase;
// Shared by sending and receiving, and kept between packets: in Blue-A, bytes 5 to 8 of the
// receiver's answer stay here and go out again with each later packet.
u8 packet[MAX_PACKET];
u8 packet_size;
u16 packet_period;
u8 txid[4];
u8 chans[4];
u8 current_chan;
u16 bind_counter;
u8 tx_power;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}

// Low byte first: 1500 (0x05DC) is stored as DC 05.
void put_u16(u8 *p, s32 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
}

// Rewrites the packet in place. For Blue-A, k moves everything after the transmitter's ID up four
// bytes to leave room for the receiver's. The stick values and bytes 13 + k and 14 + k are stored
// afresh before switch bits are ORed in, which clears the bits of the previous packet.
void build_packet(bool bind) {
    const u8 fmt = format();
    const int k = fmt == FMT_BLUE ? 4 : 0;
    packet[0] = bind ? 0xAA : 0x55;
    memcpy(&packet[1], txid, 4);
    // Blue-A: bytes 5..8 hold the receiver's ID, left as the handshake put them.
    s32 aileron = nrf::pulse_width(nrf::channel(1));
    // Subtracting from 3000 mirrors a value about 1500, so 1000 becomes 2000. A case below that
    // subtracts again undoes this: Q282 and Q242 send the rudder unmirrored.
    s32 elevator = 3000 - nrf::pulse_width(nrf::channel(2));
    s32 throttle = nrf::pulse_width(nrf::channel(3));
    s32 rudder = 3000 - nrf::pulse_width(nrf::channel(4));
    switch (fmt) {
    case FMT_DM007:
        aileron = 3000 - aileron;
        break;
    case FMT_Q282:
    case FMT_Q242:
        aileron = 3000 - aileron;
        rudder = 3000 - rudder;
        break;
    case FMT_JC3015_1:
    case FMT_JC3015_2:
        aileron = 3000 - aileron;
        elevator = 3000 - elevator;
        break;
    case FMT_MK33041:
        elevator = 3000 - elevator;
        break;
    default:
        break;
    }
    put_u16(&packet[5 + k], aileron);
    put_u16(&packet[7 + k], elevator);
    put_u16(&packet[9 + k], throttle);
    put_u16(&packet[11 + k], rudder);
    // This byte is also the high byte of the rudder value. A value up to 2000 (0x07D0) needs only
    // its low three bits, which leaves 0x10 free.
    if (nrf::channel_on(6)) packet[12 + k] |= 0x10; // flip
    const s32 rate = nrf::channel(5);
    // Three steps: 0 and below gives 0, 1 to 4999 gives 1, and 5000 and above gives 2.
    packet[13 + k] = rate <= 0 ? 0 : rate < 5000 ? 1 : 2;
    packet[14 + k] = 0;
    switch (fmt) {
    case FMT_BLUE:
        // Inverted, unlike the other switch bits: set while channel 7 is off.
        if (!nrf::channel_on(7)) packet[17] |= 0x10;
        if (nrf::channel_on(8)) packet[17] |= 0x08;
        break;
    case FMT_DM007:
        if (nrf::channel_on(9)) packet[13] |= 0x04;
        if (nrf::channel_on(7)) packet[14] |= 0x04;
        if (nrf::channel_on(8)) packet[14] |= 0x02;
        break;
    case FMT_JC3015_1:
        if (nrf::channel_on(7)) packet[14] |= 0x08;
        if (nrf::channel_on(8)) packet[14] |= 0x10;
        break;
    case FMT_JC3015_2:
        if (nrf::channel_on(7)) packet[14] |= 0x08;
        // Above 5000, channel 6 sets 0x10 in byte 14 in place of the flip bit, so the two never go
        // out together.
        if (nrf::channel(6) > 5000) {
            packet[12] &= (u8)~0x10;
            packet[14] |= 0x10;
        }
        break;
    case FMT_MK33041:
        if (nrf::channel_on(7)) packet[13] |= 0x80;
        if (nrf::channel_on(10)) packet[13] |= 0x04;
        if (nrf::channel_on(8)) packet[14] |= 0x01;
        if (nrf::channel_on(9)) packet[14] |= 0x20;
        break;
    case FMT_Q282:
    case FMT_Q242: {
        if (nrf::channel_on(6)) packet[14] |= 0x80;
        if (nrf::channel_on(5)) packet[14] |= 0x40;
        if (nrf::channel_on(9)) packet[14] |= 0x08;
        if (nrf::channel_on(11)) packet[14] |= 0x04;
        if (nrf::channel_on(12)) packet[14] |= 0x02;
        const bool q282 = fmt == FMT_Q282;
        // Replaces the rate stored above, so it has to come before the bits ORed into byte 13. In
        // these two formats channel 5 acts as a switch instead, bit 0x40 of byte 14.
        packet[13] = q282 ? 0x03 : 0x02;
        if (nrf::channel_on(10)) packet[13] |= 0x80;
        if (nrf::channel_on(7)) packet[14] |= q282 ? 0x10 : 0x01;
        if (nrf::channel_on(8)) packet[14] |= q282 ? 0x21 : 0x10;
        const u8 tail282[6] = {0x10, 0x10, 0xAA, 0xAA, 0x00, 0x00};
        const u8 tail242[6] = {0x10, 0x10, 0x00, 0x00, 0x00, 0x00};
        memcpy(&packet[15], q282 ? tail282 : tail242, 6);
        break;
    }
    default:
        break;
    }
}

void send_packet(bool bind) {
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : chans[current_chan]);
    // The index moves on after its channel has been written, so data packets use entries 0, 1, 2,
    // 3 and then 0 again. Bind packets leave it alone.
    if (!bind) current_chan = (u8)((current_chan + 1) % 4);
    nrf::xn297_send(packet, packet_size);
    nrf::follow_power(tx_power);
}

// Uses packet_size and tx_power, which initialize has to set first.
void cx10_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(ADDRESS, 5);
    XN297_SetRXAddr(ADDRESS, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, packet_size);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x00);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    u32 s = nrf::id_state();
    txid[0] = (u8)(s >> 24);
    // At most 47 (0x2F), so the high nibble is 0 to 2 and chans[3] stays within 0x40 to 0x42.
    txid[1] = (u8)(((s >> 16) & 0xFF) % 48);
    txid[2] = (u8)(s >> 8);
    txid[3] = (u8)s;
    switch (format()) {
    case FMT_Q282:
    case FMT_Q242: {
        // Q282 gets 0x46, 0x48, 0x4A and 0x4C, Q242 gets 0x48 to 0x4E; the ID plays no part.
        const u8 base = format() == FMT_Q282 ? 0x46 : 0x48;
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(base + 2 * i);
        break;
    }
    default:
        // Each nibble picks a channel in a band of its own: ID bytes 0x12 and 0x04 give 0x05,
        // 0x17, 0x31 and 0x40. The bands do not overlap, and they start above the bind channel.
        chans[0] = (u8)((txid[0] & 0x0F) + 0x03);
        chans[1] = (u8)((txid[0] >> 4) + 0x16);
        chans[2] = (u8)((txid[1] & 0x0F) + 0x2D);
        chans[3] = (u8)((txid[1] >> 4) + 0x40);
        break;
    }
}

void end_binding() {
    phase = CX10_DATA;
    current_chan = 0;
    PROTOCOL_SetBindState(0);
    MUSIC_Play(MUSIC_DONE_BINDING);
}

// Blue-A alternates between sending in CX10_BIND1 and turning to receive in CX10_BIND2, until an
// answer is accepted or the dialog is closed. The other formats count down their bind packets and
// never enter CX10_BIND2.
u16 cx10_callback() {
    switch (phase) {
    case CX10_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = CX10_BIND1;
        [[fallthrough]];
    case CX10_BIND1:
        if (format() == FMT_BLUE) {
            // Listening since the last bind packet: has the receiver answered?
            if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & nrf::bv(NRF24L01_07_RX_DR)) {
                // The answer lands in the transmit buffer, which is how bytes 5 to 8 get the
                // receiver's ID. build_packet rewrites the remaining bytes before the next
                // transmission.
                XN297_ReadPayload(packet, packet_size);
                // Clears the received flag; left set, it would make the next pass read again
                // without a new answer.
                NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
                NRF24L01_FlushRx();
                if (packet[9] == 1) {
                    NRF24L01_SetTxRxMode(TX_EN);
                    end_binding();
                    return packet_period;
                }
            }
            // Binding can end without an accepted answer; bytes 5 to 8 are then still 0xFF if
            // nothing was read.
            if (nrf::bind_dialog_closed()) {
                NRF24L01_SetTxRxMode(TX_EN);
                end_binding();
                return packet_period;
            }
            NRF24L01_SetTxRxMode(TX_EN);
            send_packet(true);
            phase = CX10_BIND2;
            // Gives the bind packet time to go out before CX10_BIND2 switches the chip to receive.
            return BLUE_RX_SWITCH;
        }
        if (bind_counter == 0) {
            end_binding();
            return packet_period;
        }
        send_packet(true);
        bind_counter--;
        return packet_period;
    case CX10_BIND2:
        NRF24L01_SetTxRxMode(RX_EN);
        NRF24L01_FlushRx();
        XN297_Configure(0x0F);
        phase = CX10_BIND1;
        // The remaining 5700 is the listening time, which keeps the whole cycle at 6000.
        return packet_period - BLUE_RX_SWITCH;
    case CX10_DATA:
        send_packet(false);
        return packet_period;
    }
    return packet_period;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    const u8 fmt = format();
    packet_size = fmt == FMT_BLUE ? 19 : (fmt == FMT_Q282 || fmt == FMT_Q242) ? 21 : 15;
    packet_period = fmt == FMT_BLUE ? BLUE_PACKET_PERIOD : PACKET_PERIOD;
    // Bytes left from an earlier run or another format are cleared, including an old receiver's
    // ID.
    memset(packet, 0, sizeof packet);
    if (fmt == FMT_BLUE) memset(&packet[5], 0xFF, 4); // no receiver ID yet
    initialize_txid();
    current_chan = 0;
    bind_counter = BIND_COUNT;
    cx10_init();
    phase = CX10_INIT1;
    // Four packets at 1316 microseconds take 5264, rounded up to 6 ms. Blue-A has no fixed length,
    // as it waits for an answer.
    PROTOCOL_SetBindState(fmt == FMT_BLUE ? 0xFFFFFFFF : 6);
    CLOCK_StartTimer(FIRST_DELAY, cx10_callback);
}
} // namespace

intptr_t CX10_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
