// Register-level driver of the CC2500 transceiver (module CC2500).
#pragma once

#include "common.h"
#include "protocol/spi/txrx.h"

enum {
    CC2500_00_IOCFG2 = 0x00,
    CC2500_01_IOCFG1 = 0x01,
    CC2500_02_IOCFG0 = 0x02,
    CC2500_03_FIFOTHR = 0x03,
    CC2500_04_SYNC1 = 0x04,
    CC2500_05_SYNC0 = 0x05,
    CC2500_06_PKTLEN = 0x06,
    CC2500_07_PKTCTRL1 = 0x07,
    CC2500_08_PKTCTRL0 = 0x08,
    CC2500_09_ADDR = 0x09,
    CC2500_0A_CHANNR = 0x0A,
    CC2500_0B_FSCTRL1 = 0x0B,
    CC2500_0C_FSCTRL0 = 0x0C,
    CC2500_0D_FREQ2 = 0x0D,
    CC2500_0E_FREQ1 = 0x0E,
    CC2500_0F_FREQ0 = 0x0F,
    CC2500_10_MDMCFG4 = 0x10,
    CC2500_11_MDMCFG3 = 0x11,
    CC2500_12_MDMCFG2 = 0x12,
    CC2500_13_MDMCFG1 = 0x13,
    CC2500_14_MDMCFG0 = 0x14,
    CC2500_15_DEVIATN = 0x15,
    CC2500_16_MCSM2 = 0x16,
    CC2500_17_MCSM1 = 0x17,
    CC2500_18_MCSM0 = 0x18,
    CC2500_19_FOCCFG = 0x19,
    CC2500_1A_BSCFG = 0x1A,
    CC2500_1B_AGCCTRL2 = 0x1B,
    CC2500_1C_AGCCTRL1 = 0x1C,
    CC2500_1D_AGCCTRL0 = 0x1D,
    CC2500_1E_WOREVT1 = 0x1E,
    CC2500_1F_WOREVT0 = 0x1F,
    CC2500_20_WORCTRL = 0x20,
    CC2500_21_FREND1 = 0x21,
    CC2500_22_FREND0 = 0x22,
    CC2500_23_FSCAL3 = 0x23,
    CC2500_24_FSCAL2 = 0x24,
    CC2500_25_FSCAL1 = 0x25,
    CC2500_26_FSCAL0 = 0x26,
    CC2500_27_RCCTRL1 = 0x27,
    CC2500_28_RCCTRL0 = 0x28,
    CC2500_29_FSTEST = 0x29,
    CC2500_2A_PTEST = 0x2A,
    CC2500_2B_AGCTEST = 0x2B,
    CC2500_2C_TEST2 = 0x2C,
    CC2500_2D_TEST1 = 0x2D,
    CC2500_2E_TEST0 = 0x2E,

    // Status registers share their numbers with the strobes; the burst bit (0x40) is what
    // makes a read of them a register read.
    CC2500_30_PARTNUM = 0x70,
    CC2500_31_VERSION = 0x71,
    CC2500_32_FREQEST = 0x72,
    CC2500_33_LQI = 0x73,
    CC2500_34_RSSI = 0x74,
    CC2500_35_MARCSTATE = 0x75,
    CC2500_36_WORTIME1 = 0x76,
    CC2500_37_WORTIME0 = 0x77,
    CC2500_38_PKTSTATUS = 0x78,
    CC2500_39_VCO_VC_DAC = 0x79,
    CC2500_3A_TXBYTES = 0x7A,
    CC2500_3B_RXBYTES = 0x7B,

    CC2500_3E_PATABLE = 0x3E,
    CC2500_3F_FIFO = 0x3F,
};

// Command strobes.
enum {
    CC2500_SRES = 0x30,    // reset
    CC2500_SFSTXON = 0x31, // start the synthesizer for a quick transmit
    CC2500_SXOFF = 0x32,   // crystal off
    CC2500_SCAL = 0x33,    // calibrate the synthesizer
    CC2500_SRX = 0x34,     // receive
    CC2500_STX = 0x35,     // transmit
    CC2500_SIDLE = 0x36,   // idle
    CC2500_SWOR = 0x38,    // wake-on-radio
    CC2500_SPWD = 0x39,    // power down
    CC2500_SFRX = 0x3A,    // flush the RX FIFO
    CC2500_SFTX = 0x3B,    // flush the TX FIFO
    CC2500_SWORRST = 0x3C, // reset the wake-on-radio timer
    CC2500_SNOP = 0x3D,    // no operation
};

// Address bits of a register access.
constexpr u8 CC2500_READ_SINGLE = 0x80;
constexpr u8 CC2500_WRITE_BURST = 0x40;
constexpr u8 CC2500_READ_BURST = 0xC0;

// Transmitter.module_config[CC2500]: the board wires the amplifier controls the other way
// round (GDO2 switches the transmit amplifier, GDO0 the receive path).
constexpr u8 CC2500_REVERSE_GD02 = 1;

// Bytes the chip's receive FIFO holds; longer reads are cut to this.
constexpr int CC2500_FIFO_SIZE = 64;

void CC2500_WriteReg(u8 address, u8 data);
u8 CC2500_ReadReg(u8 address);
void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length);
void CC2500_ReadRegisterMulti(u8 address, u8 *data, u8 length);
void CC2500_Strobe(u8 state);
// Flush the TX FIFO, load len bytes and transmit them.
void CC2500_WriteData(const u8 *buf, u8 len);
// Read len bytes (at most CC2500_FIFO_SIZE; none when len is not positive) from the RX FIFO.
void CC2500_ReadData(u8 *buf, int len);
void CC2500_SetTxRxMode(enum TXRX_State mode);
void CC2500_SetPower(int power);
// Resets the chip; 1 when it answered (supplied by the board layer).
int CC2500_Reset();
