// FY326 on a plain nRF24L01 at 250 kbit/s: 15-byte packets over five RF channels from the ID.
// "FY326" sends one bind packet and takes the receiver's ID as fixed; "FY319" waits on
// channel 0x17 for the receiver to announce itself, then answers it 255 times.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <cstring>

namespace {
enum { FMT_FY326, FMT_FY319 };
enum { OPT_FORMAT, OPT_EXPERT };
enum { EXPERT_ON, EXPERT_OFF };
// FY326 steps through INIT1, BIND2, BIND1, DATA, and FY319 through INIT1, BIND1, BIND2, DATA. Both
// formats share the FY326_DATA phase, so the values don't follow the running order.
enum {
    FY326_INIT1 = 0,
    FY326_BIND1 = 1,
    FY326_BIND2 = 2,
    FY326_DATA = 3,
    FY319_INIT1 = 4,
    FY319_BIND1 = 5,
    FY319_BIND2 = 6,
};

constexpr u16 PACKET_PERIOD = 1500;
constexpr u16 BIND_STEP = 300;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 FY319_BIND_COUNT = 255;
constexpr u8 BIND_CHANNEL = 0x17;
constexpr int PACKET_SIZE = 15;
constexpr int NUM_CHANS = 5;

// clang-format off
const char *const fy326_opts[] = {
    _tr_noop("Format"), "FY326", "FY319", nullptr,
    _tr_noop("Expert"), _tr_noop("On"), _tr_noop("Off"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {11, 11, 1, fy326_opts};

constexpr u8 ADDRESS[5] = {0x15, 0x59, 0x23, 0xC6, 0x29};

u8 phase;
// During FY319 binding this holds the receiver's own payload, edited and resent, so build_packet
// must not run until that binding is over.
u8 packet[PACKET_SIZE];
u8 txid[5];
// Goes out as byte 13 of each built packet. It is 0xAA until binding sets it, and stays so if an
// FY319 bind is abandoned.
u8 rxid;
u8 chans[NUM_CHANS];
u8 current_chan;
u16 bind_counter;
u8 tx_power;

bool fy319() {
    return Model.proto_opts[OPT_FORMAT] == FMT_FY319;
}

void build_packet(bool bind) {
    packet[0] = txid[3];
    if (bind) {
        packet[1] = 0x55;
    } else {
        u8 f = 0;
        if (nrf::channel_on(9)) f |= 0x80;
        if (nrf::channel_on(10)) f |= 0x40;
        if (nrf::channel_on(6)) f |= 0x02;
        if (nrf::channel_on(11)) f |= 0x01;
        if (Model.proto_opts[OPT_EXPERT] == EXPERT_ON) f |= 0x04;
        packet[1] = f;
    }
    // Channels 1 and 4 run backwards: a scaled 0 is sent as 200 and a scaled 200 as 0.
    packet[2] = (u8)(200 - nrf::scale_channel(1, 0, 200));
    packet[3] = (u8)nrf::scale_channel(2, 0, 200);
    packet[4] = (u8)(200 - nrf::scale_channel(4, 0, 200));
    packet[5] = (u8)nrf::scale_channel(3, 0, 200);
    // FY319 repeats three of the sticks here on a 0..255 scale, reversed as above, where FY326
    // carries the first three ID bytes.
    if (fy319()) {
        packet[6] = (u8)(255 - nrf::scale_channel(1, 0, 255));
        packet[7] = (u8)nrf::scale_channel(2, 0, 255);
        packet[8] = (u8)(255 - nrf::scale_channel(4, 0, 255));
    } else {
        memcpy(&packet[6], txid, 3);
    }
    // Derived from bytes 2..4, so those must be filled first. 0 gives -10, sent as 0xF6, 100 gives
    // 0 and 200 gives 10.
    for (int i = 0; i < 3; i++)
        packet[9 + i] = (u8)(packet[2 + i] / 10 - 10);
    packet[12] = 0;
    packet[13] = rxid;
    packet[14] = txid[4];
}

void write_packet(u8 ch, bool bind) {
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, ch);
    // Writing ones clears the three interrupt flags. With the flush, no earlier packet is left
    // queued ahead of this one.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    tfp_printf("chan 0x%02x, bind %d, data %02x", ch, bind ? 1 : 0, packet[0]);
    nrf::print_packet(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void send_packet(bool bind) {
    build_packet(bind);
    const u8 ch = bind ? BIND_CHANNEL : chans[current_chan];
    // Moves on only after the channel is picked, so the first data packet goes out on chans[0].
    if (!bind) current_chan = (u8)((current_chan + 1) % NUM_CHANS);
    write_packet(ch, bind);
}

void fy326_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    // 0x03 selects 5-byte addresses and 0x01 selects 3-byte ones, so FY326 uses only part of
    // ADDRESS.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, fy319() ? 0x03 : 0x01);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, ADDRESS, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, ADDRESS, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x3F, 0x07);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    u32 s = nrf::id_state();
    // Top byte first: 0x12345678 gives 12 34 56 78. The fifth byte is the low byte of the state
    // after four rand32_r calls.
    for (int i = 0; i < 4; i++)
        txid[i] = (u8)(s >> (24 - 8 * i));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    txid[4] = (u8)s;
    // FY319 doesn't really hop: all five entries are equal, so current_chan turns without changing
    // the frequency.
    if (fy319()) {
        for (u8 &c : chans)
            c = txid[0] & 0x7F;
    } else {
        // Each entry has its own band of 16, so the five never coincide. An ID starting 12 34 56
        // gives 0x02, 0x11, 0x24, 0x33, 0x45.
        chans[0] = txid[0] & 0x0F;
        chans[1] = (u8)((txid[0] >> 4) + 0x10);
        chans[2] = (u8)((txid[1] & 0x0F) + 0x20);
        chans[3] = (u8)((txid[1] >> 4) + 0x30);
        chans[4] = (u8)((txid[2] >> 4) + 0x40);
    }
}

void end_binding() {
    current_chan = 0;
    phase = FY326_DATA;
    PROTOCOL_SetBindState(0);
    MUSIC_Play(MUSIC_DONE_BINDING);
}

void listen() {
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(RX_EN);
    // Drops payloads received earlier, so that RX data read afterwards comes from this listening
    // period.
    NRF24L01_FlushRx();
}

u16 fy326_callback() {
    switch (phase) {
    case FY326_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        send_packet(true);
        phase = FY326_BIND2;
        return BIND_STEP;
    case FY326_BIND2:
        listen();
        phase = FY326_BIND1;
        return PACKET_PERIOD;
    case FY326_BIND1:
        // These receivers answer with a fixed ID.
        rxid = 0x7E;
        packet[13] = rxid;
        // Changes byte 6 of later FY326 packets. The hop channels were already computed from the
        // old value and stay as they are; initialize() restores the ID byte.
        txid[0] = 0xAA;
        NRF24L01_SetTxRxMode(TX_EN);
        end_binding();
        return PACKET_PERIOD;
    case FY319_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        listen();
        phase = FY319_BIND1;
        return BIND_STEP;
    case FY319_BIND1:
        // Polled every BIND_STEP with no limit on the number of tries. Only a payload or a closed
        // bind dialog leads out of this phase.
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & nrf::bv(NRF24L01_07_RX_DR)) {
            NRF24L01_ReadPayload(packet, PACKET_SIZE);
            // Must be taken before the packet is reused. Bytes 6..13 go back just as the receiver
            // sent them; the others are overwritten below.
            rxid = packet[13];
            packet[0] = txid[3];
            packet[1] = 0x80;
            packet[14] = txid[4];
            for (int i = 2; i <= 5; i++)
                packet[i] = chans[0];
            NRF24L01_SetTxRxMode(TX_EN);
            bind_counter = FY319_BIND_COUNT;
            phase = FY319_BIND2;
            return 1;
        }
        if (nrf::bind_dialog_closed()) {
            NRF24L01_SetTxRxMode(TX_EN);
            end_binding();
        }
        return BIND_STEP;
    case FY319_BIND2:
        // The counter is 255 at the first answer and 250 at the sixth, where this matches once.
        // The value lasts because the packet isn't rebuilt between answers.
        if (FY319_BIND_COUNT - bind_counter == 5) packet[1] = 0x40; // from the sixth on
        write_packet(BIND_CHANNEL, true);
        if (--bind_counter == 0) end_binding();
        return PACKET_PERIOD;
    case FY326_DATA:
        send_packet(false);
        return PACKET_PERIOD;
    }
    return PACKET_PERIOD;
}

void initialize() {
    // Keeps the callback from running on half-reset state; the timer starts again once phase, IDs
    // and radio are set.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    rxid = 0xAA;
    memset(packet, 0, sizeof packet);
    // Has to precede binding, as the bind packets and the FY319 answer use txid and chans.
    initialize_txid();
    current_chan = 0;
    fy326_init();
    phase = fy319() ? FY319_INIT1 : FY326_INIT1;
    PROTOCOL_SetBindState(0xFFFFFFFF);
    CLOCK_StartTimer(FIRST_DELAY, fy326_callback);
}
} // namespace

intptr_t FY326_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    // INIT binds just like BIND, so each start goes through the bind phases again.
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
