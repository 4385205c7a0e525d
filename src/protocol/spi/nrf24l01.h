// Register-level driver of the nRF24L01 transceiver (module NRF24L01), and on top of it an
// emulation of the XN297: its frame (preamble, address, bit order, whitening, CRC) is built in
// software and sent as a plain nRF24L01 payload without the nRF24L01's own CRC.
#pragma once

#include "common.h"
#include "protocol/spi/txrx.h"

enum {
    NRF24L01_00_CONFIG = 0x00,
    NRF24L01_01_EN_AA = 0x01,
    NRF24L01_02_EN_RXADDR = 0x02,
    NRF24L01_03_SETUP_AW = 0x03,
    NRF24L01_04_SETUP_RETR = 0x04,
    NRF24L01_05_RF_CH = 0x05,
    NRF24L01_06_RF_SETUP = 0x06,
    NRF24L01_07_STATUS = 0x07,
    NRF24L01_08_OBSERVE_TX = 0x08,
    NRF24L01_09_CD = 0x09,
    NRF24L01_0A_RX_ADDR_P0 = 0x0A,
    NRF24L01_0B_RX_ADDR_P1 = 0x0B,
    NRF24L01_0C_RX_ADDR_P2 = 0x0C,
    NRF24L01_0D_RX_ADDR_P3 = 0x0D,
    NRF24L01_0E_RX_ADDR_P4 = 0x0E,
    NRF24L01_0F_RX_ADDR_P5 = 0x0F,
    NRF24L01_10_TX_ADDR = 0x10,
    NRF24L01_11_RX_PW_P0 = 0x11,
    NRF24L01_12_RX_PW_P1 = 0x12,
    NRF24L01_13_RX_PW_P2 = 0x13,
    NRF24L01_14_RX_PW_P3 = 0x14,
    NRF24L01_15_RX_PW_P4 = 0x15,
    NRF24L01_16_RX_PW_P5 = 0x16,
    NRF24L01_17_FIFO_STATUS = 0x17,
    NRF24L01_1C_DYNPD = 0x1C,
    NRF24L01_1D_FEATURE = 0x1D,

    // Commands.
    NRF24L01_20_WRITE_REG = 0x20, // OR the register number
    NRF24L01_50_ACTIVATE = 0x50,
    NRF24L01_60_R_RX_PL_WID = 0x60,
    NRF24L01_61_RX_PAYLOAD = 0x61,
    NRF24L01_A0_TX_PAYLOAD = 0xA0,
    NRF24L01_B0_TX_PYLD_NOACK = 0xB0,
    NRF24L01_E1_FLUSH_TX = 0xE1,
    NRF24L01_E2_FLUSH_RX = 0xE2,
    NRF24L01_E3_REUSE_TX_PL = 0xE3,
    NRF24L01_FF_NOP = 0xFF,
};

// Bit numbers within the registers.
enum {
    NRF24L01_00_PRIM_RX = 0,
    NRF24L01_00_PWR_UP = 1,
    NRF24L01_00_CRCO = 2,
    NRF24L01_00_EN_CRC = 3,
    NRF24L01_00_MASK_MAX_RT = 4,
    NRF24L01_00_MASK_TX_DS = 5,
    NRF24L01_00_MASK_RX_DR = 6,

    NRF24L01_06_RF_PWR = 1, // two bits
    NRF24L01_06_RF_DR_HIGH = 3,
    NRF24L01_06_PLL_LOCK = 4,
    NRF24L01_06_RF_DR_LOW = 5,
    NRF24L01_06_CONT_WAVE = 7,

    NRF24L01_07_TX_FULL = 0,
    NRF24L01_07_RX_P_NO = 1, // three bits
    NRF24L01_07_MAX_RT = 4,
    NRF24L01_07_TX_DS = 5,
    NRF24L01_07_RX_DR = 6,

    NRF24L01_17_RX_EMPTY = 0,
    NRF24L01_17_RX_FULL = 1,
    NRF24L01_17_TX_EMPTY = 4,
    NRF24L01_17_TX_FULL = 5,
    NRF24L01_17_TX_REUSE = 6,

    NRF24L01_1D_EN_DYN_ACK = 0,
    NRF24L01_1D_EN_ACK_PAY = 1,
    NRF24L01_1D_EN_DPL = 2,
};

// Bit rates (NRF24L01_SetBitrate).
enum {
    NRF24L01_BR_1M = 0,
    NRF24L01_BR_2M = 1,
    NRF24L01_BR_250K = 2,
};

// The longest payload the chip sends or receives.
constexpr int NRF24L01_MAX_PAYLOAD = 32;

// Resets the driver's shadow of RF_SETUP and turns XN297 scrambling back on; every protocol
// calls it first, then sets bit rate, power and XN297 mode.
void NRF24L01_Initialize();
// Unless stated, an operation answers the STATUS byte clocked in with its command byte.
u8 NRF24L01_WriteReg(u8 reg, u8 data);
u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length);
u8 NRF24L01_WritePayload(const u8 *data, u8 length);
// Answers the register's value.
u8 NRF24L01_ReadReg(u8 reg);
u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length);
u8 NRF24L01_ReadPayload(u8 *data, u8 length);
u8 NRF24L01_FlushTx();
u8 NRF24L01_FlushRx();
u8 NRF24L01_GetStatus();
// Answers the width of the received payload as the chip reports it (above 32: corrupt).
u8 NRF24L01_GetDynamicPayloadSize();
u8 NRF24L01_Activate(u8 code);
u8 NRF24L01_SetBitrate(u8 bitrate);
u8 NRF24L01_SetPower(u8 power);
void NRF24L01_SetTxRxMode(enum TXRX_State mode);
// Flushes, powers down; always 1, since the chip has no identity register to check.
int NRF24L01_Reset();

// ---- XN297 emulation ----
enum {
    XN297_UNSCRAMBLED = 0,
    XN297_SCRAMBLED = 1,
};

void XN297_SetScrambledMode(u8 mode);
// CONFIG = flags without EN_CRC and CRCO; an EN_CRC in flags turns on the XN297 CRC instead.
void XN297_Configure(u8 flags);
// len is clamped to 3..5 and becomes the address length of both directions.
void XN297_SetTXAddr(const u8 *addr, int len);
// Set after the transmit address, with the same length.
void XN297_SetRXAddr(const u8 *addr, int len);
// Builds and sends one frame; answers STATUS. A payload longer than a frame can carry
// (25 to 28 bytes, by address length and CRC) is cut to what fits.
u8 XN297_WritePayload(const u8 *msg, int len);
// Reads and decodes len payload bytes (no CRC check); answers STATUS. At most 32 bytes are
// read, fewer when scrambled with a long address (the whitening covers 35 bytes of
// address and payload); the bytes of msg beyond them are left as they were.
u8 XN297_ReadPayload(u8 *msg, int len);

// The XN297's bit order and CRC, for protocols that assemble frames themselves.
constexpr u8 bit_reverse(u8 b) {
    b = (u8)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (u8)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (u8)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
// CRC-16 with polynomial 0x1021, most significant bit first, no reflection.
constexpr u16 crc16_update(u16 crc, u8 byte) {
    crc ^= (u16)(byte << 8);
    for (int i = 0; i < 8; i++)
        crc = (u16)((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    return crc;
}
