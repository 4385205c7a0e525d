// HM830 on the nRF24L01: 7-byte packets with a CRC-8, auto-acknowledged. Binding sweeps the
// bind packet over seven channels, alternately to the data and the bind addresses, until the
// receiver acknowledges; then data every 20 ms, stepping back to channel 8 when unanswered.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include <cstdlib>

namespace {
constexpr int PACKET_SIZE = 7;
constexpr u16 FIRST_DELAY = 50000;
constexpr u16 PERIOD = 20000;
constexpr u16 RETRY_PERIOD = 14000;
constexpr u8 DATA_PHASE = 7, LAST_DATA_PHASE = 13;
// Set as a flag on top of the step number, so the sweep runs through phases 0-6, then 0x80-0x86,
// then 0 again. Phases 7 to 13 are left for data.
constexpr u8 BIND_ALT = 0x80; // the second half of the sweep, on the bind addresses
constexpr u16 POWER_EVERY = 98;
constexpr u8 BIND_CHANS[6] = {0x35, 0x12, 0x3F, 0x1C, 0x49, 0x26};
constexpr u8 BIND_TX_ADDR[5] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
constexpr u8 BIND_P1_ADDR[5] = {0xBB, 0xCC, 0xDD, 0xEE, 0xC2};

constexpr nrf::Info INFO = {5, 5, 1, nullptr};

u8 phase;
u8 packet[PACKET_SIZE];
// Bytes 0-4 are the address of pipe 0 and of the transmitter, bytes 1-5 that of pipe 1. All six go
// into the bind packet.
u8 rx_addr[6];
u8 tx_power;
u16 ack_count;
bool packet_outstanding;

// With 0x01 as polynomial each inner step rotates the byte left by one bit, and eight steps bring
// it back. The result equals 0xA5 XORed with every data byte: the single byte 0x01 gives 0xA4.
u8 crc8(const u8 *data, int len) {
    u8 crc = 0xA5;
    for (int i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 0x80) ? (u8)((crc << 1) ^ 0x01) : (u8)(crc << 1);
    }
    return crc;
}

// Pipe 0 must hold the transmit address, because the chip receives the automatic acknowledgement
// there. The same holds for data_addresses().
void bind_addresses() {
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, BIND_TX_ADDR, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, BIND_P1_ADDR, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_TX_ADDR, 5);
}

void data_addresses() {
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rx_addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, rx_addr + 1, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rx_addr, 5);
}

void hm830_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x3F);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    // Waits 1000 µs between attempts and retries up to 15 times by itself before giving up.
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x18);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PACKET_SIZE);
    // Pipes 2 to 5 have only a lowest byte of their own and share the others with pipe 1.
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // Must come before the two writes below, since the plain nRF24L01 ignores them until these
    // registers are activated.
    NRF24L01_Activate(0x73); // the feature registers
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    bind_addresses();
    nrf::probe_bk2421_full();
}

void build_bind_packet() {
    for (int i = 0; i < 6; i++)
        packet[i] = rx_addr[i];
    packet[6] = crc8(packet, 6);
}

// Channel 1 becomes 0 to 100. Channels 2 and 4 are sent as a magnitude plus the sign bit 0x20:
// channel 2 at minus half gives 4 | 0x20 = 0x24, and channel 4 at full negative 31 | 0x20 = 0x3F.
void build_data_packet() {
    s32 t = nrf::channel(1) * 50 / nrf::FULL + 50;
    packet[0] = (u8)(t < 0 ? 0 : t);
    s32 e = nrf::channel(2), r = nrf::channel(4);
    s32 em = std::abs(e * 8 / nrf::FULL), rm = std::abs(r * 31 / nrf::FULL);
    // The magnitude is held to three bits so that it can't spill into the sign and switch bits
    // above it.
    packet[1] = (u8)((em > 7 ? 7 : em) | (e < 0 ? 0x20 : 0) | (nrf::channel_on(3) ? 0x40 : 0) |
                     (nrf::channel_on(5) ? 0x80 : 0));
    for (int i = 2; i < 5; i++)
        packet[i] = rx_addr[i];
    packet[5] = (u8)((rm > 31 ? 31 : rm) | (r < 0 ? 0x20 : 0));
    packet[6] = crc8(packet, 6);
}

// Clearing the flags first makes the next acked() report on this packet alone. The flush is needed
// because a payload that ran out of retries stays in the FIFO.
void send() {
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_outstanding = true;
}

// With auto-acknowledge on, TX_DS is set only once the receiver has answered. Before the first
// send there is nothing to ask about, so the result is false.
bool acked() {
    return packet_outstanding && (NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS));
}

// Each call first judges the packet sent by the call before, then sends the next one.
u16 hm830_cb() {
    if (phase >= DATA_PHASE && phase <= LAST_DATA_PHASE) {
        build_data_packet();
        if (acked()) {
            phase = DATA_PHASE;
            if (++ack_count % POWER_EVERY == 0) {
                tx_power = (u8)Model.tx_power;
                NRF24L01_SetPower(tx_power);
            }
            send();
            return PERIOD;
        }
        // Unanswered data cycles through phases 7 to 13 and never returns to the bind sweep. An
        // acknowledgement puts it back to 7 and leaves the RF channel as it is.
        phase = phase < LAST_DATA_PHASE ? (u8)(phase + 1) : DATA_PHASE;
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 8);
        send();
        return RETRY_PERIOD;
    }
    // The answer may have come during the half on the bind addresses, so the data addresses are
    // written before the first data packet. The RF channel stays the one that was answered.
    if (acked()) {
        phase = DATA_PHASE;
        PROTOCOL_SetBindState(0);
        data_addresses();
        build_data_packet();
        send();
        return RETRY_PERIOD;
    }
    build_bind_packet();
    u8 step = phase & 0x7F;
    // The addresses change only at the start of each half, and the other six steps just change the
    // channel. Both halves take 14 x 20 ms = 280 ms.
    if (step == 0) {
        if (phase == 0) {
            tx_power = (u8)Model.tx_power;
            NRF24L01_SetPower(tx_power);
            data_addresses();
        } else {
            bind_addresses();
        }
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, 8);
    } else {
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANS[step - 1]);
    }
    send();
    if (step < 6)
        phase++;
    else
        phase = phase == 6 ? BIND_ALT : 0;
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    // The ID goes in low byte first: 0x12345678 gives 78 56 34 12, followed by two fixed bytes.
    u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++)
        rx_addr[i] = (u8)(s >> (8 * i));
    rx_addr[4] = 0xEE;
    rx_addr[5] = 0xC2;
    ack_count = 0;
    packet_outstanding = false;
    hm830_init();
    phase = 0;
    PROTOCOL_SetBindState(BIND_FOREVER);
    CLOCK_StartTimer(FIRST_DELAY, hm830_cb);
}
} // namespace

intptr_t HM830_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
