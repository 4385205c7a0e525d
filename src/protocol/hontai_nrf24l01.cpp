// HonTai on the nRF24L01: 12-byte packets ending in an X.25 CRC at 1 Mbit/s over three fixed RF
// channels, 20 bind packets on channel 0, then an address looked up from the ID. "Hontai" and
// "FQ777-951" go through the XN297 emulation, "JJRCX1" is a plain nRF24L01 link.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

#include <algorithm>
#include <cstring>

namespace {
enum { FMT_HONTAI, FMT_JJRCX1, FMT_FQ777_951 };
enum { OPT_FORMAT };
enum { HT_INIT1, HT_BIND, HT_DATA };

constexpr u16 PACKET_PERIOD = 150;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 20;
constexpr int BIND_SIZE = 10;
constexpr int DATA_SIZE = 12;

// clang-format off
const char *const hontai_opts[] = {
    _tr_noop("Format"), "Hontai", "JJRCX1", "FQ777-951", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {11, 11, 1, hontai_opts};

constexpr u8 BIND_ADDR[5] = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};
constexpr u8 XN297_CHANS[3] = {5, 25, 40};
constexpr u8 JJRCX1_CHANS[3] = {10, 30, 45};
// The data address: one byte per ID nibble, then 0x24.
constexpr u8 ADDR_T0[16] = {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A,
                            0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A};
constexpr u8 ADDR_T1[16] = {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2,
                            0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA};
constexpr u8 ADDR_T2[16] = {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD,
                            0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9};
constexpr u8 ADDR_T3[16] = {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B,
                            0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E};

u8 phase;
u8 packet[DATA_SIZE];
// Three fixed bytes chosen by format, then the low 16 bits of the ID. Bind packets carry it whole,
// and ht_init2() derives the data address from the last two bytes.
u8 txid[5];
u8 current_chan;
u16 bind_counter;
u8 tx_power;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}
bool plain() {
    return format() == FMT_JJRCX1;
}
const u8 *chans() {
    return plain() ? JJRCX1_CHANS : XN297_CHANS;
}

// a + ((v + 10000 + r) * (b - a)) / 20000 as a signed byte, r rounding the steps.
u8 scale(int ch, s32 a, s32 b) {
    const s32 d = b - a;
    const s32 r = d < 0 ? 0 : a < 0 ? 10000 / d : 20000 / d;
    return (u8)(s8)(a + ((nrf::channel(ch) + nrf::FULL + r) * d) / (2 * nrf::FULL));
}

void build_data() {
    memset(packet, 0, DATA_SIZE);
    // The shift keeps bit 0 free for a switch.
    packet[3] = (u8)(scale(3, 0, 127) << 1);
    // Values of 1 to 63 fill six bits, so bits 6 and 7 of bytes 4 to 6 can take the switches added
    // below.
    packet[4] = scale(1, 63, 1);
    packet[5] = scale(2, 1, 63);
    packet[6] = scale(4, 63, 1);
    packet[7] = scale(1, -16, 16);
    packet[8] = scale(4, -16, 16);
    packet[9] = scale(2, -16, 16);
    switch (format()) {
    case FMT_HONTAI:
        packet[0] = 0x0B;
        if (nrf::channel_on(7)) packet[3] |= 0x01;
        if (nrf::channel_on(10)) packet[4] |= 0x80;
        if (nrf::channel_on(9)) packet[4] |= 0x40;
        if (nrf::channel_on(11)) packet[5] |= 0x80;
        if (nrf::channel_on(6)) packet[5] |= 0x40;
        if (nrf::channel_on(8)) packet[6] |= 0x80;
        break;
    case FMT_JJRCX1:
        if (nrf::channel_on(5)) packet[0] = 0x02;
        if (nrf::channel_on(7)) packet[3] |= 0x01;
        packet[4] |= 0x80;
        if (nrf::channel_on(11)) packet[5] |= 0x80;
        if (nrf::channel_on(6)) packet[5] |= 0x40;
        if (nrf::channel_on(8)) packet[6] |= 0x80;
        // Replaces the channel 4 value stored above, since this format uses the byte for switches.
        packet[8] = 0xC0;
        if (nrf::channel_on(10)) packet[8] |= 0x02;
        if (nrf::channel_on(9)) packet[8] |= 0x01;
        break;
    case FMT_FQ777_951: {
        if (nrf::channel_on(8)) packet[0] |= 0x02;
        if (nrf::channel_on(7)) packet[0] |= 0x01;
        if (nrf::channel_on(6)) packet[3] |= 0x01;
        const u8 aileron = packet[4] & 0x3F;
        packet[4] |= 0xC0;
        if (nrf::channel_on(9)) packet[6] |= 0x40;
        // True only when channels 1 and 2 are both near their negative ends: at full negative they
        // give 63 and 1, and the bit is set.
        if (aileron > 0x3D && (packet[5] & 0x3F) < 3) packet[5] |= 0x80;
        break;
    }
    default:
        break;
    }
}

// The CRC covers all but the last two bytes and is stored there low byte first. Bind packets have
// 8 bytes before it, data packets 10.
void send_packet(bool bind) {
    int len;
    if (bind) {
        memcpy(packet, txid, 5);
        packet[5] = packet[6] = packet[7] = 0;
        len = BIND_SIZE;
    } else {
        build_data();
        len = DATA_SIZE;
    }
    const u16 crc = nrf::crc_x25(packet, len - 2);
    packet[len - 2] = (u8)crc;
    packet[len - 1] = (u8)(crc >> 8);
    // Bind packets stay on channel 0 and do not move current_chan, so the data rotation starts at
    // the first entry of the table.
    const u8 ch = bind ? 0 : chans()[current_chan];
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, ch);
    if (plain()) {
        NRF24L01_SetTxRxMode(TX_EN);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
        // Clears the interrupt flags and any old payload, so that only the new packet is in the
        // FIFO.
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, (u8)len);
    } else {
        nrf::xn297_send(packet, len);
    }
    tfp_printf("next chan 0x%02x, bind %d, data %02x\n", ch, bind ? 1 : 0, packet[0]);
    if (!bind) current_chan = (u8)((current_chan + 1) % 3);
    nrf::follow_power(tx_power);
}

// Must choose the same way as send_packet(): a plain packet uses the chip's own address register,
// the others the address given to the XN297 emulation.
void set_address(const u8 *addr) {
    if (plain()) {
        NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
    } else {
        XN297_SetTXAddr(addr, 5);
    }
}

// Uses tx_power and leaves the link on the bind address. ht_init2() replaces that address once the
// bind packets are out.
void ht_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    set_address(BIND_ADDR);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, plain() ? 0xFF : 0x00);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    if (plain())
        nrf::set_features(0x3F, 0x07);
    else
        nrf::set_features(0x00, 0x00);
    nrf::probe_bk2421(nullptr, 0);
}

// Each nibble picks one entry: txid[3] = 0x5A takes entry 10 of ADDR_T0 and entry 5 of ADDR_T1.
// The masks and shifts keep every index within 0 to 15.
void ht_init2() {
    const u8 addr[5] = {ADDR_T0[txid[3] & 0xF], ADDR_T1[txid[3] >> 4], ADDR_T2[txid[4] & 0xF],
                        ADDR_T3[txid[4] >> 4], 0x24};
    set_address(addr);
}

// The heads differ by format, so a change of format needs a new initialize(). Only 16 bits of the
// ID are used, so IDs equal in their low 16 bits share one address.
void initialize_txid() {
    const u32 s = nrf::id_state();
    static constexpr u8 head_xn297[3] = {0x4C, 0x4B, 0x3A};
    static constexpr u8 head_plain[3] = {0x4B, 0x59, 0x3A};
    memcpy(txid, plain() ? head_plain : head_xn297, 3);
    txid[3] = (u8)(s >> 8);
    txid[4] = (u8)s;
}

// The first call plays the sound and falls through to send the first bind packet. After 20 of
// them, one call sends nothing: it switches the address and ends the bind state, and data starts
// with the next call.
u16 ht_callback() {
    switch (phase) {
    case HT_INIT1:
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = HT_BIND;
        [[fallthrough]];
    case HT_BIND:
        if (bind_counter == 0) {
            ht_init2();
            current_chan = 0;
            phase = HT_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case HT_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

// The order matters: ht_init() writes tx_power to the radio, and the callback needs txid for its
// first bind packet. The timer is stopped first because the callback uses the same variables.
void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_txid();
    ht_init();
    current_chan = 0;
    bind_counter = BIND_COUNT;
    phase = HT_INIT1;
    PROTOCOL_SetBindState((u32)PACKET_PERIOD * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, ht_callback);
}
} // namespace

intptr_t HonTai_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
