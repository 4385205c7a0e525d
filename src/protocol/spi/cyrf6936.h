// Register-level driver of the CYRF6936 transceiver (module CYRF6936).
#pragma once

#include "common.h"
#include "protocol/spi/txrx.h"

// Registers and calls with which a protocol sets up the chip and moves packets. The driver keeps
// no copy of the registers, so a partial change such as the power reads the chip first.
enum {
    CYRF_00_CHANNEL = 0x00,
    CYRF_01_TX_LENGTH = 0x01,
    CYRF_02_TX_CTRL = 0x02,
    CYRF_03_TX_CFG = 0x03,
    CYRF_04_TX_IRQ_STATUS = 0x04,
    CYRF_05_RX_CTRL = 0x05,
    CYRF_06_RX_CFG = 0x06,
    CYRF_07_RX_IRQ_STATUS = 0x07,
    CYRF_08_RX_STATUS = 0x08,
    CYRF_09_RX_COUNT = 0x09,
    CYRF_0A_RX_LENGTH = 0x0A,
    CYRF_0B_PWR_CTRL = 0x0B,
    CYRF_0C_XTAL_CTRL = 0x0C,
    CYRF_0D_IO_CFG = 0x0D,
    CYRF_0E_GPIO_CTRL = 0x0E,
    CYRF_0F_XACT_CFG = 0x0F,
    CYRF_10_FRAMING_CFG = 0x10,
    CYRF_11_DATA32_THOLD = 0x11,
    CYRF_12_DATA64_THOLD = 0x12,
    CYRF_13_RSSI = 0x13,
    CYRF_14_EOP_CTRL = 0x14,
    CYRF_15_CRC_SEED_LSB = 0x15,
    CYRF_16_CRC_SEED_MSB = 0x16,
    CYRF_17_TX_CRC_LSB = 0x17,
    CYRF_18_TX_CRC_MSB = 0x18,
    CYRF_19_RX_CRC_LSB = 0x19,
    CYRF_1A_RX_CRC_MSB = 0x1A,
    CYRF_1B_TX_OFFSET_LSB = 0x1B,
    CYRF_1C_TX_OFFSET_MSB = 0x1C,
    CYRF_1D_MODE_OVERRIDE = 0x1D,
    CYRF_1E_RX_OVERRIDE = 0x1E,
    CYRF_1F_TX_OVERRIDE = 0x1F,
    CYRF_20_TX_BUFFER = 0x20,
    CYRF_21_RX_BUFFER = 0x21,
    CYRF_22_SOP_CODE = 0x22,
    CYRF_23_DATA_CODE = 0x23,
    CYRF_24_PREAMBLE = 0x24,
    CYRF_25_MFG_ID = 0x25,
    CYRF_26_XTAL_CFG = 0x26,
    CYRF_27_CLK_OVERRIDE = 0x27,
    CYRF_28_CLK_EN = 0x28,
    CYRF_29_RX_ABORT = 0x29,
    CYRF_32_AUTO_CAL_TIME = 0x32,
    CYRF_35_AUTOCAL_OFFSET = 0x35,
    CYRF_39_ANALOG_CTRL = 0x39,
};

// Board variants of a CYRF6936 on the multi-module switch (high byte of its enable pin).
enum {
    CYRF6936_DEVO = 0,
    CYRF6936_AWA24S = 1,
    CYRF6936_BUYCHINA = 2,
};

enum CYRF_PWR {
    CYRF_PWR_100MW = 0,
    CYRF_PWR_10MW = 1,
    CYRF_PWR_DEFAULT = 2,
};

// A register address with this bit set is written, without it read.
constexpr u8 CYRF_WRITE = 0x80;

void CYRF_WriteRegister(u8 address, u8 data);
u8 CYRF_ReadRegister(u8 address);
// Resets the chip; 1 when it answered (supplied by the board layer).
int CYRF_Reset();
void CYRF_ConfigRFChannel(u8 ch);
// Replaces only the low three bits of TX_CFG and keeps the upper five; a power of 9 is masked to
// 1.
void CYRF_SetPower(u8 power);
void CYRF_ConfigCRCSeed(u16 crc);
void CYRF_ConfigSOPCode(const u8 *sopcodes);
void CYRF_ConfigDataCode(const u8 *datacodes, u8 len);
// Sends only the low 24 bits, least significant byte first: 0x333304 goes out as 04 33 33.
void CYRF_WritePreamble(u32 preamble);
void CYRF_StartReceive();
void CYRF_ReadDataPacketLen(u8 *buf, u8 length);
// Length and buffer clear precede the data, and the start bit comes last. Returns without waiting
// for the transmission to end.
void CYRF_WriteDataPacketLen(const u8 *buf, u8 len);
void CYRF_WriteDataPacket(const u8 *buf);
// A nonzero argument discards one reading first; the result is 0 to 31.
u8 CYRF_ReadRSSI(u32 dodummyread);
void CYRF_SetTxRxMode(enum TXRX_State mode);
// Fills 6 bytes, from the MCU serial number instead of the chip when Transmitter.txid is set.
void CYRF_GetMfgData(u8 *data);
// Blocks for over 22 ms while it measures all 80 channels, then picks the lowest level len times,
// the lower channel on a tie. max is exclusive and min is raised to at least 4. A pick of 40 with
// minspace 5 bars 35 to 44 from later picks; once the whole range is barred, min is returned. The
// CRC seed is left at 0, the channel at 79 and the mode at TX_EN, so set seed and channel
// afterwards.
void CYRF_FindBestChannels(u8 *channels, u8 len, u8 minspace, u8 min, u8 max);
