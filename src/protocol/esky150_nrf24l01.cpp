// ESky150 on the nRF24L01: 15-byte packets at 2 Mbit/s to a 4-byte address, alternating between
// two RF channels derived from it every 4.8 ms. Binds on BIND, or on INIT with "Re-bind".
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
enum : u32 { ESKY150_BIND = 0, ESKY150_DATA };
enum { OPT_REBIND };

constexpr int PACKET_SIZE = 15;
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 BIND_PERIOD = 2000;
constexpr u16 PACKET_PERIOD = 4800;
constexpr u16 BIND_COUNT = 5;
// BIND_COUNT packets spaced BIND_PERIOD apart take 5 * 2000 us = 10 ms, so the three values change
// together.
constexpr u32 BIND_TIME_MS = 10;
constexpr u8 BIND_CHANNEL = 1;
constexpr u8 BIND_ADDR[4] = {0x73, 0x73, 0x74, 0x63};

// clang-format off
const char *const esky150_opts[] = {
    _tr_noop("Re-bind"), _tr_noop("No"), _tr_noop("Yes"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {7, 4, 0, esky150_opts};

u32 phase;
u8 packet[PACKET_SIZE];
u8 tx_addr[4];
u8 hopping_frequency[2];
u8 hop_index;
u16 counter;
u8 tx_power;

// The address takes the ID bytes highest first, while the channels come from the same bytes read
// lowest first. The remainder r is 0 to 36, so the channels lie in 2 to 38 and 42 to 78, 40 apart.
// An ID state of 1 gives the address 00 00 00 01, le = 0x01000000, r = 10 and channels 12 and 52.
void calc_address() {
    u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(s >> (24 - 8 * i));
    u32 le = (u32)tx_addr[0] | (u32)tx_addr[1] << 8 | (u32)tx_addr[2] << 16 | (u32)tx_addr[3] << 24;
    u8 r = (u8)(le % 37);
    hopping_frequency[0] = (u8)(r + 2);
    hopping_frequency[1] = (u8)(r + 42);
}

void esky150_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_Activate(0x73); // the feature registers
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x01);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    nrf::probe_bk2421_reg14();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
}

void send(u8 channel) {
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // Drops a payload still queued from the slot before, which could otherwise go out on the new
    // channel.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

// Announces tx_addr twice, around the bind address. It relies on calc_address() having filled
// tx_addr and on initialize() having loaded BIND_ADDR as the transmit address.
void send_bind_packet() {
    for (int i = 0; i < 4; i++) {
        packet[i] = tx_addr[i];
        packet[4 + i] = BIND_ADDR[i];
        packet[8 + i] = tx_addr[i];
    }
    packet[12] = packet[13] = packet[14] = 0;
    send(BIND_CHANNEL);
}

// Turns the channel into a two-bit code. A value on a bound belongs to the upper step, so a
// centred 0 gives 2.
u8 switch_position(int ch) {
    s32 v = nrf::channel(ch);
    return v < -5000 ? 0 : v < 0 ? 1 : v < 5000 ? 2 : 3;
}

// The values a to d take 12 bits each, the high bits in the low nibble of the byte before. The
// spare high nibbles carry the two switches and e, split in three: e = 1500 = 0x5DC puts 5, D and
// C at the top of bytes 4, 6 and 8. So a to d must stay below 4096, or they run into these
// nibbles.
void build_data_packet() {
    u16 a = (u16)nrf::pulse_width(nrf::channel(1));
    u16 b = (u16)(3000 - nrf::pulse_width(nrf::channel(2)));
    u16 c = (u16)nrf::pulse_width(nrf::channel(3));
    u16 d = (u16)(3000 - nrf::pulse_width(nrf::channel(4)));
    u16 e = (u16)nrf::pulse_width(nrf::channel(6));
    packet[0] = hopping_frequency[0];
    packet[1] = hopping_frequency[1];
    packet[2] = (u8)((switch_position(5) << 6) | (switch_position(7) << 4) | (a >> 8));
    packet[3] = (u8)a;
    packet[4] = (u8)(((e >> 4) & 0xF0) | (b >> 8));
    packet[5] = (u8)b;
    packet[6] = (u8)((e & 0xF0) | (c >> 8));
    packet[7] = (u8)c;
    packet[8] = (u8)(((e << 4) & 0xF0) | (d >> 8));
    packet[9] = (u8)d;
    packet[10] = packet[11] = packet[12] = packet[13] = 0;
    packet[14] = nrf::sum(packet, 0, 13);
}

void data_mode() {
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, tx_addr, 4);
    hop_index = 0;
}

u16 esky150_callback() {
    if (phase == ESKY150_BIND) {
        send_bind_packet();
        if (--counter == 0) {
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            data_mode();
            phase = ESKY150_DATA;
        }
        // The last bind packet returns this too, so the first data packet follows after 2 ms
        // rather than 4.8.
        return BIND_PERIOD;
    }
    build_data_packet();
    send(hopping_frequency[hop_index]);
    hop_index ^= 1;
    return PACKET_PERIOD;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    calc_address();
    esky150_init();
    if (bind) {
        PROTOCOL_SetBindState(BIND_TIME_MS);
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 4);
        send_bind_packet();
        // Set after the packet sent just above, so the callback still sends five and a bind run
        // has six in all.
        counter = BIND_COUNT;
        phase = ESKY150_BIND;
    } else {
        data_mode();
        phase = ESKY150_DATA;
    }
    CLOCK_StartTimer(FIRST_DELAY, esky150_callback);
}
} // namespace

intptr_t ESKY150_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(Model.proto_opts[OPT_REBIND] != 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
