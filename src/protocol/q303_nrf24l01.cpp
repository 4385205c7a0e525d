// Q303 on the nRF24L01 through the XN297 emulation: 10- or 11-byte packets over four RF
// channels (16 for "CX10D"), four bind packets on channel 2. "Q303" runs unscrambled at
// 250 kbit/s. The camera formats send button commands, "CX35" after a start-up sequence.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
// Sends Q303-family packets from a timer callback. The entry function runs initialize for both
// INIT and BIND, which derives the id and channel list, sets up the radio and starts the timer;
// q303_callback then sends the bind packets, switches address and goes on with data packets.
// build_data reads the format option afresh for each packet, whereas packet_size, packet_period
// and the channels are fixed in initialize, so a change of format needs a new initialize. The
// button state and command persist from packet to packet.
enum { FMT_Q303, FMT_CX35, FMT_CX10D, FMT_CX10WD };
enum { OPT_FORMAT };
enum { Q303_BIND, Q303_DATA };

constexpr u16 Q303_PERIOD = 1500;
constexpr u16 PACKET_PERIOD = 3000;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 4;
constexpr u8 BIND_CHANNEL = 0x02;
constexpr int MAX_PACKET = 11;
constexpr int MAX_CHANS = 16;
// Packets sent before the buttons are read; "CX35" sends its start-up commands meanwhile.
constexpr u32 CX10_QUIET_PACKETS = 50;
constexpr u32 CX35_STARTUP_PACKETS = 250;

// clang-format off
const char *const q303_opts[] = {
    _tr_noop("Format"), "Q303", "CX35", "CX10D", "CX10WD", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {11, 11, 1, q303_opts};

constexpr u8 BIND_ADDR[5] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

enum { BTN_CH5, BTN_CH6, BTN_CH7, BTN_CH8, BTN_CH10, NUM_BUTTONS };
constexpr int BUTTON_CHANNEL[NUM_BUTTONS] = {5, 6, 7, 8, 10};

u8 phase;
u8 packet[MAX_PACKET];
u8 packet_size;
u16 packet_period;
u8 txid[4];
u8 chans[MAX_CHANS];
u8 num_chans;
u8 current_chan;
u16 bind_counter;
u32 packet_counter;
bool button_on[NUM_BUTTONS];
u8 command;
u8 video_counter;
u8 tx_power;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}

// Whether the button's switch has changed since it was last taken, and its new state.
bool button_changed(int b, bool &on) {
    // The change is consumed by this call, so a caller that ignores the result loses it.
    on = nrf::channel_on(BUTTON_CHANNEL[b]);
    if (on == button_on[b]) return false;
    button_on[b] = on;
    return true;
}

// A command that repeats carries 0x20 so that the receiver sees a change.
u8 repeatable(u8 cmd) {
    return command == cmd ? (u8)(cmd | 0x20) : cmd;
}

// One change is taken per packet: the first branch that matches leaves the later buttons unread,
// so their changes wait for the following packets. command repeats until another replaces it.
void cx35_command() {
    if (packet_counter < CX35_STARTUP_PACKETS) {
        // Packets 0 to 49 carry 0x00, 50 to 149 carry 0x09 and 150 to 249 carry 0x29. The switches
        // are not read meanwhile, so one left in a new position counts as changed afterwards.
        command = packet_counter < 50 ? 0x00 : packet_counter < 150 ? 0x09 : 0x29;
        return;
    }
    bool on;
    if (button_changed(BTN_CH5, on)) {
        command = on ? 0x0E : 0x0F;
    } else if (button_changed(BTN_CH10, on)) {
        command = repeatable(0x11);
    } else if (button_changed(BTN_CH8, on)) {
        command = repeatable(0x0C);
    } else if (button_changed(BTN_CH7, on)) {
        if (on) command = repeatable(0x0B);
    } else if (button_changed(BTN_CH6, on)) {
        if (on) {
            command = repeatable(0x10);
            video_counter++;
            MUSIC_Beep("d2", 100, 100, (u8)((video_counter & 7) + 1));
        }
    }
}

void cx10_command(u8 off_bit) {
    bool on;
    // The switch is read before the quiet test, so a change in the first 50 packets is absorbed
    // without a command. Later changes flip bits: with off_bit 0x80, on, off, on, off gives 0x40,
    // 0xC0, 0x80, 0x00.
    const bool changed = button_changed(BTN_CH5, on);
    if (packet_counter < CX10_QUIET_PACKETS) return;
    if (changed) command ^= on ? 0x40 : off_bit;
}

void build_bind() {
    memset(packet, 0, packet_size);
    packet[0] = 0xAA;
    memcpy(&packet[1], txid, 4);
}

void build_data() {
    memset(packet, 0, packet_size);
    packet[0] = 0x55;
    const u8 fmt = format();
    if (fmt == FMT_Q303 || fmt == FMT_CX35) {
        s32 a = nrf::scale_channel(1, 1000, 0);
        if (fmt == FMT_CX35) a = 1000 - a;
        const s32 e = nrf::scale_channel(2, 1000, 0);
        const s32 t = nrf::scale_channel(3, 0, 1000);
        const s32 r = nrf::scale_channel(4, 0, 1000);
        // Four 10-bit values are packed high bits first into five bytes. With all four at 500
        // (0x1F4) the bytes are 7D 1F 47 D1 F4. A value above 1023 would spill into its
        // neighbour's bits.
        packet[1] = (u8)(a >> 2);
        packet[2] = (u8)(((a & 3) << 6) | (e >> 4));
        packet[3] = (u8)(((e & 0x0F) << 4) | (t >> 6));
        packet[4] = (u8)(((t & 0x3F) << 2) | (r >> 8));
        packet[5] = (u8)r;
    } else {
        const s32 v[4] = {nrf::scale_channel(1, 1000, 2000), nrf::scale_channel(2, 2000, 1000),
                          nrf::scale_channel(3, 1000, 2000), nrf::scale_channel(4, 2000, 1000)};
        // Low byte first: 1500 is 0x05DC and goes out as DC 05. Values up to 2000 leave bit 0x10
        // of packet[8] free for the channel 6 flag below.
        for (int i = 0; i < 4; i++) {
            packet[1 + 2 * i] = (u8)v[i];
            packet[2 + 2 * i] = (u8)(v[i] >> 8);
        }
    }
    switch (fmt) {
    case FMT_Q303: {
        packet[6] = 0x10;
        packet[7] = 0x10;
        u8 b8 = nrf::channel_on(5) ? 0x43 : 0x03;
        if (nrf::channel_on(10)) b8 |= 0x80;
        packet[8] = b8;
        u8 b9 = nrf::channel_on(9) ? 0x48 : 0x40;
        if (nrf::channel_on(6)) b9 |= 0x80;
        if (nrf::channel_on(7)) b9 |= 0x10;
        if (nrf::channel_on(8)) b9 |= 0x01;
        if (nrf::channel(11) < -5000)
            b9 |= 0x04;
        else if (nrf::channel(11) > 5000)
            b9 |= 0x20;
        packet[9] = b9;
        break;
    }
    case FMT_CX35: {
        // Another 10-bit value, split over two bytes beside fixed low bits: 0x2DB gives 0xB6 and
        // 0xFE.
        const s32 g = nrf::scale_channel(11, 0x2DB, 0x156); // gimbal
        packet[6] = (u8)(g >> 2);
        packet[7] = (u8)(((g & 3) << 6) | 0x3E);
        packet[8] = 0x80;
        cx35_command();
        packet[9] = command;
        break;
    }
    case FMT_CX10D:
        if (nrf::channel_on(6)) packet[8] |= 0x10;
        packet[9] = 0x02;
        cx10_command(0x80);
        packet[10] = command;
        break;
    case FMT_CX10WD:
        if (nrf::channel_on(6)) packet[8] |= 0x10;
        cx10_command(0x20);
        packet[9] = (u8)(command | 0x02);
        packet[10] = 0;
        break;
    default:
        break;
    }
}

void send_packet(bool bind) {
    if (bind) {
        build_bind();
    } else {
        build_data();
        packet_counter++;
    }
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : chans[current_chan]);
    // Advancing after the channel is written makes chans[0] the first data channel; bind packets
    // leave the position alone.
    if (!bind) current_chan = (u8)((current_chan + 1) % num_chans);
    nrf::xn297_send(packet, packet_size);
    nrf::follow_power(tx_power);
}

void q303_init() {
    NRF24L01_Initialize();
    if (format() == FMT_Q303) XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(BIND_ADDR, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(format() == FMT_Q303 ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x01);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    const u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++)
        txid[i] = (u8)(s >> (8 * i));
    const u8 fmt = format();
    if (fmt == FMT_Q303 || fmt == FMT_CX10WD) {
        num_chans = 4;
        for (int i = 0; i < 4; i++)
            chans[i] = (u8)(0x46 + (txid[0] & 3) + 2 * i);
        return;
    }
    // The reduced byte is also the one sent in bind packets and used in the data address. It
    // limits step to 6..27.
    txid[0] &= 7;
    const u8 step = (u8)(txid[0] * 3 + 6);
    u8 ch = 0x14;
    for (int i = 0; i < MAX_CHANS; i++) {
        chans[i] = ch;
        ch = (u8)(ch + step);
        // Keeps the channels within 0x14..0x41. With step 9, 0x41 goes to 0x4A and wraps to 0x17;
        // with step 6, 0x3E goes to 0x44, wraps to 0x11, which is too low, and moves on to 0x17.
        if (ch > 0x41) ch = (u8)(ch - 0x33);
        if (ch < 0x14) ch = (u8)(ch + step);
    }
    if (fmt == FMT_CX35) {
        // Takes entries 0, 3, 6 and 9 in place; the read index is never behind the write index, so
        // no entry is overwritten before its use.
        for (int i = 0; i < 4; i++)
            chans[i] = chans[3 * i];
        num_chans = 4;
    } else {
        num_chans = MAX_CHANS;
    }
}

u16 q303_callback() {
    switch (phase) {
    case Q303_BIND:
        // After four bind packets the fifth call sends nothing: it switches to the address made of
        // 0x55 and the id, and the first data packet follows one period later.
        if (bind_counter == 0) {
            u8 addr[5] = {0x55, txid[0], txid[1], txid[2], txid[3]};
            XN297_SetTXAddr(addr, 5);
            current_chan = 0;
            packet_counter = 0;
            phase = Q303_DATA;
            PROTOCOL_SetBindState(0);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case Q303_DATA:
        send_packet(false);
        break;
    }
    return packet_period;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    const u8 fmt = format();
    packet_size = (fmt == FMT_Q303 || fmt == FMT_CX35) ? 10 : 11;
    packet_period = fmt == FMT_Q303 ? Q303_PERIOD : PACKET_PERIOD;
    initialize_txid();
    q303_init();
    current_chan = 0;
    packet_counter = 0;
    command = 0;
    video_counter = 0;
    // Taking the current positions as the starting state keeps a switch that is already on from
    // counting as a change.
    for (int b = 0; b < NUM_BUTTONS; b++)
        button_on[b] = nrf::channel_on(BUTTON_CHANNEL[b]);
    bind_counter = BIND_COUNT;
    phase = Q303_BIND;
    // Four periods come to 6 ms for "Q303" and 12 ms for the other formats.
    PROTOCOL_SetBindState((u32)packet_period * BIND_COUNT / 1000);
    // The timer starts last because the callback uses the state set above.
    CLOCK_StartTimer(FIRST_DELAY, q303_callback);
}
} // namespace

intptr_t Q303_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
