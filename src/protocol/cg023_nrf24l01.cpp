// CG023 on the nRF24L01 through the XN297 emulation: 15-byte packets at 1 Mbit/s on one RF
// channel derived from the ID, 20 bind packets on channel 0x2D. "YD-829" mirrors the aileron,
// has its own switch bits and sends twice as often.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
// These are the stored values of the "Format" option, so their order has to match the choices in
// cg023_opts.
enum { FMT_CG023, FMT_YD829 };
enum { OPT_FORMAT, OPT_DYNTRIMS };
enum { CG023_INIT1, CG023_BIND, CG023_DATA };

constexpr u16 CG023_PERIOD = 8200;
constexpr u16 YD829_PERIOD = 4100;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 20;
constexpr u8 BIND_CHANNEL = 0x2D;
constexpr int PACKET_SIZE = 15;

// clang-format off
const char *const cg023_opts[] = {
    _tr_noop("Format"), "CG023", "YD-829", nullptr,
    _tr_noop("Dyn Trims"), _tr_noop("Off"), _tr_noop("On"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {9, 9, 1, cg023_opts};

// Every transmitter and receiver of this kind uses it.
constexpr u8 ADDRESS[5] = {0x26, 0xA8, 0x67, 0x35, 0xCC};

u8 phase;
u8 packet[PACKET_SIZE];
u8 txid[2];
u8 data_channel;
u16 bind_counter;
u16 packet_period;
u8 tx_power;

bool yd829() {
    return Model.proto_opts[OPT_FORMAT] == FMT_YD829;
}

// Writes all 15 bytes on each call, so nothing carries over from one packet to the next. Bind and
// data packets differ only in byte 0.
void build_packet(bool bind) {
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = txid[0];
    packet[2] = txid[1];
    packet[3] = packet[4] = 0;
    packet[5] = (u8)nrf::scale_channel(3, 0, 255);
    // The two halves of the stick use separate ranges: midway between 0x3C and -0x3C is 0, midway
    // between 0x44 and 0xBC is 0x80. Bit 7 thus tells the side and the low bits the deflection.
    packet[6] = nrf::channel(4) <= 0 ? (u8)nrf::scale_channel(4, 0x3C, -0x3C)
                                     : (u8)nrf::scale_channel(4, 0x44, 0xBC);
    packet[7] = (u8)nrf::scale_channel(2, 0xBB, 0x43);
    packet[8] = (u8)nrf::scale_channel(1, 0x43, 0xBB);
    packet[9] = 0x20;
    if (Model.proto_opts[OPT_DYNTRIMS]) {
        packet[10] = (u8)nrf::scale_channel(4, 0x10, 0x30);
        packet[11] = (u8)nrf::scale_channel(2, 0x60, 0x20);
        packet[12] = (u8)nrf::scale_channel(1, 0x60, 0x20);
    } else {
        // The fixed values are the midpoints of the ranges above, 0x10 to 0x30 and 0x60 to 0x20.
        packet[10] = 0x20;
        packet[11] = packet[12] = 0x40;
    }
    u8 flags;
    if (yd829()) {
        // 0x43 and 0xBB add up to 0xFE, so the subtraction swaps the two ends and leaves the
        // middle, 0x7F, in place.
        packet[8] = (u8)(0xFE - packet[8]);
        // The same channel drives different bits in the two formats: channel 7 gives 0x80 here and
        // 0x08 below.
        flags = nrf::channel_on(6) ? 0x09 : 0x08;
        if (nrf::channel_on(7)) flags |= 0x80;
        if (nrf::channel_on(8)) flags |= 0x40;
        if (nrf::channel_on(9)) flags |= 0x20;
    } else {
        flags = nrf::channel_on(5) ? 0x50 : 0x40;
        if (nrf::channel_on(6)) flags |= 0x01;
        if (nrf::channel_on(7)) flags |= 0x08;
        if (nrf::channel_on(8)) flags |= 0x04;
        if (nrf::channel_on(9)) flags |= 0x02;
    }
    packet[13] = flags;
    packet[14] = 0;
}

void send_packet(bool bind) {
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, bind ? BIND_CHANNEL : data_channel);
    nrf::xn297_send(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void cg023_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    XN297_SetTXAddr(ADDRESS, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    // Sets the whole register, which also holds the bit rate and power bits, so it has to come
    // before the two calls that set those.
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, 0x07);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x00);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_txid() {
    const u16 c = (u16)nrf::records_id();
    // With c = 0x1234 the ID bytes are 0xB4 and 0x12, and the channel is 0x37 (0xB4 + 0x83 =
    // 0x137, cut to a byte).
    txid[0] = (u8)((c & 0x3F) | 0x80);
    if (txid[0] == 0xAA) txid[0] = 0xAB; // 0xAA marks bind packets
    txid[1] = (u8)(c >> 8);
    // Left at 0xAA, the first ID byte would give 0x2D here, the bind channel; 0xAB gives 0x2E.
    data_channel = (u8)(txid[0] + 0x83);
}

u16 cg023_callback() {
    switch (phase) {
    case CG023_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = CG023_BIND;
        [[fallthrough]];
    case CG023_BIND:
        // The call that finds the counter at zero sends nothing; the first data packet follows one
        // period later.
        if (bind_counter == 0) {
            phase = CG023_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case CG023_DATA:
        send_packet(false);
        break;
    }
    return packet_period;
}

// The timer stops first because the callback uses the variables set here. tx_power has to be set
// before cg023_init, which passes it to the chip.
void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    packet_period = yd829() ? YD829_PERIOD : CG023_PERIOD;
    initialize_txid();
    cg023_init();
    bind_counter = BIND_COUNT;
    phase = CG023_INIT1;
    // In milliseconds: 164 for CG023 and 82 for YD-829.
    PROTOCOL_SetBindState((u32)packet_period * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, cg023_callback);
}
} // namespace

intptr_t CG023_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
