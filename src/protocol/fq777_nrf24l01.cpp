// FQ777 on the nRF24L01 at 250 kbit/s. The receiver expects Enhanced ShockBurst frames with a
// dynamic payload length, which the chip cannot send with this address; so the packet control
// field, the whitened payload and the CRC are assembled here and sent raw, the chip's CRC off.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include <cstring>

namespace {
enum { FQ_BIND, FQ_DATA };

constexpr u16 PACKET_PERIOD = 2000;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 BIND_COUNT = 20;
constexpr int PAYLOAD_SIZE = 8;
constexpr int FRAME_SIZE = PAYLOAD_SIZE + 4;
constexpr int FRAME_COPIES = 3;

// clang-format off
const char *const fq777_opts[] = {
    _tr_noop("Format"), "124 SSV", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {10, 10, 1, fq777_opts};

constexpr u8 BIND_ADDR[5] = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
constexpr u8 CHANS[4] = {0x4D, 0x43, 0x27, 0x07};
// The receiver's whitening of payload (8 bytes) and CRC (2 bytes).
constexpr u8 ssv_xor[10] = {0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1};
// The CRC register after seven zero pad bits from 0xFFFF, so that the header can be fed whole.
constexpr u16 CRC_START = 0x3C18;

u8 phase;
u8 payload[PAYLOAD_SIZE];
u8 frame[FRAME_SIZE];
u8 data_addr[5];
u8 hop;
u32 packet_counter;
u16 bind_counter;
u8 tx_power;

void build_payload(bool bind) {
    if (bind) {
        payload[0] = 0x20;
        payload[1] = 0x15;
        payload[2] = 0x05;
        payload[3] = 0x06;
        memcpy(&payload[4], data_addr, 3);
        payload[7] = nrf::sum(data_addr, 0, 2);
        return;
    }
    payload[0] = (u8)nrf::scale_channel(3, 0, 100);
    payload[1] = (u8)nrf::scale_channel(4, 100, 0);
    payload[2] = (u8)nrf::scale_channel(2, 0, 100);
    payload[3] = (u8)nrf::scale_channel(1, 100, 0);
    const u32 n = packet_counter % 144;
    payload[4] = (n >= 36 && n <= 71) ? 0x20 : (n >= 109) ? 0xA0 : 0x60;
    u8 f = nrf::channel_on(6) ? 0xC1 : 0x41;
    if (nrf::channel_on(9)) f |= 0x04;
    if (nrf::channel_on(10)) f &= (u8)~0x40;
    payload[5] = f;
    payload[6] = 0;
    payload[7] = nrf::sum(payload, 0, 6);
}

// Appends `n` bits of `v`, most significant first, to the frame at bit position `pos`.
void put_bits(u8 *out, int &pos, u32 v, int n) {
    for (int i = n - 1; i >= 0; i--) {
        if (v & (1u << i)) out[pos / 8] |= (u8)(0x80 >> (pos % 8));
        pos++;
    }
}

// An Enhanced ShockBurst frame with dynamic payload length and no acknowledgement, from the
// packet control field on (the chip adds preamble and address): length + 4 bytes.
int ssv_pack_dpl(const u8 addr[5], u8 pid, u8 length, const u8 *data, u8 *out) {
    const u16 pcf = (u16)((length << 3) | (pid << 1));
    u8 header[7] = {};
    int pos = 7; // the pad bits
    for (int i = 4; i >= 0; i--)
        put_bits(header, pos, addr[i], 8);
    put_bits(header, pos, pcf, 9);
    u16 crc = CRC_START;
    for (u8 b : header)
        crc = crc16_update(crc, b);
    for (int i = 0; i < length; i++)
        crc = crc16_update(crc, data[i]);
    const int size = length + 4;
    memset(out, 0, size);
    out[0] = (u8)(pcf >> 1);
    pos = 8;
    put_bits(out, pos, pcf & 1, 1);
    for (int i = 0; i < length; i++)
        put_bits(out, pos, (u8)(data[i] ^ ssv_xor[i]), 8);
    put_bits(out, pos, (u8)((crc >> 8) ^ ssv_xor[8]), 8);
    put_bits(out, pos, (u8)((crc & 0xFF) ^ ssv_xor[9]), 8);
    return size;
}

void send_packet(bool bind) {
    build_payload(bind);
    const int n = ssv_pack_dpl(bind ? BIND_ADDR : data_addr, hop, PAYLOAD_SIZE, payload, frame);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, CHANS[hop]);
    hop = (u8)((hop + 1) % 4);
    packet_counter++;
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x02); // powered up, no CRC of the chip's own
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    for (int i = 0; i < FRAME_COPIES; i++)
        NRF24L01_WritePayload(frame, (u8)n);
    nrf::follow_power(tx_power);
}

void fq777_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x00);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x00);
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    NRF24L01_SetPower(tx_power);
    nrf::set_features(0x00, 0x01);
    nrf::probe_bk2421(nullptr, 0);
}

void initialize_address() {
    const u32 s = nrf::id_state();
    data_addr[0] = (u8)(s >> 8);
    data_addr[1] = (u8)s;
    data_addr[2] = 0x00;
    data_addr[3] = 0xE7;
    data_addr[4] = 0x67;
}

u16 fq777_callback() {
    switch (phase) {
    case FQ_BIND:
        if (bind_counter == 0) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, data_addr, 5);
            phase = FQ_DATA;
            PROTOCOL_SetBindState(0);
        } else {
            send_packet(true);
            bind_counter--;
        }
        break;
    case FQ_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_address();
    fq777_init();
    hop = 0;
    packet_counter = 0;
    bind_counter = BIND_COUNT;
    phase = FQ_BIND;
    PROTOCOL_SetBindState((u32)PACKET_PERIOD * BIND_COUNT / 1000);
    CLOCK_StartTimer(FIRST_DELAY, fq777_callback);
}
} // namespace

intptr_t FQ777_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
