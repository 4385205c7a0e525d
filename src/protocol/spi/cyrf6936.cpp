// Register-level driver of the CYRF6936: register and FIFO access framed by the module's chip
// select, mode changes, the manufacturing ID and the quietest-channel search.
#include "protocol/interface.h"

#include <cstring>

namespace {
constexpr int CHANNELS = 80; // 2400..2479 MHz in 1 MHz steps

void CS_LO() {
    PROTO_CS_LO(CYRF6936);
}
void CS_HI() {
    PROTO_CS_HI(CYRF6936);
}

void WriteRegisterMulti(u8 address, const u8 *data, u8 length) {
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE | address);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

void ReadRegisterMulti(u8 address, u8 *data, u8 length) {
    CS_LO();
    PROTOSPI_xfer(address);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    CS_HI();
}

// The board variant, when the chip sits on the multi-module switch.
int board_variant() {
    const struct mcu_pin &pin = Transmitter.module_enable[CYRF6936];
    return pin.port == SWITCH_ADDRESS ? pin.pin >> 8 : CYRF6936_DEVO;
}
} // namespace

void CYRF_WriteRegister(u8 address, u8 data) {
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE | address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 CYRF_ReadRegister(u8 address) {
    CS_LO();
    PROTOSPI_xfer(address);
    u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

void CYRF_ConfigRFChannel(u8 ch) {
    CYRF_WriteRegister(CYRF_00_CHANNEL, ch);
}

void CYRF_SetPower(u8 power) {
    u8 val = CYRF_ReadRegister(CYRF_03_TX_CFG) & 0xF8;
    CYRF_WriteRegister(CYRF_03_TX_CFG, val | (power & 0x07));
}

void CYRF_ConfigCRCSeed(u16 crc) {
    CYRF_WriteRegister(CYRF_15_CRC_SEED_LSB, crc & 0xFF);
    CYRF_WriteRegister(CYRF_16_CRC_SEED_MSB, crc >> 8);
}

void CYRF_ConfigSOPCode(const u8 *sopcodes) {
    WriteRegisterMulti(CYRF_22_SOP_CODE, sopcodes, 8);
}

void CYRF_ConfigDataCode(const u8 *datacodes, u8 len) {
    WriteRegisterMulti(CYRF_23_DATA_CODE, datacodes, len);
}

void CYRF_WritePreamble(u32 preamble) {
    CS_LO();
    PROTOSPI_xfer(CYRF_WRITE | CYRF_24_PREAMBLE);
    PROTOSPI_xfer(preamble & 0xFF);
    PROTOSPI_xfer((preamble >> 8) & 0xFF);
    PROTOSPI_xfer((preamble >> 16) & 0xFF);
    CS_HI();
}

void CYRF_StartReceive() {
    CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
}

void CYRF_ReadDataPacketLen(u8 *buf, u8 length) {
    ReadRegisterMulti(CYRF_21_RX_BUFFER, buf, length);
}

void CYRF_WriteDataPacketLen(const u8 *buf, u8 len) {
    CYRF_WriteRegister(CYRF_01_TX_LENGTH, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x40); // clear the TX buffer
    WriteRegisterMulti(CYRF_20_TX_BUFFER, buf, len);
    CYRF_WriteRegister(CYRF_02_TX_CTRL, 0x80); // TX GO
}

void CYRF_WriteDataPacket(const u8 *buf) {
    CYRF_WriteDataPacketLen(buf, 16);
}

u8 CYRF_ReadRSSI(u32 dodummyread) {
    if (dodummyread) CYRF_ReadRegister(CYRF_13_RSSI);
    u8 result = CYRF_ReadRegister(CYRF_13_RSSI);
    if (result & 0x80) // a reading was in progress; one more gives the settled value
        result = CYRF_ReadRegister(CYRF_13_RSSI);
    return result & 0x1F;
}

void CYRF_SetTxRxMode(enum TXRX_State mode) {
    // Force the end state of a transaction: idle, transmit or receive synthesizer.
    CYRF_WriteRegister(CYRF_0F_XACT_CFG, mode == TX_EN ? 0x28 : mode == RX_EN ? 0x2C : 0x24);
    switch (board_variant()) {
    case CYRF6936_AWA24S:
        if (mode == TX_EN) {
            CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x40);
            SPI_ConfigSwitch(0x8F, 0x8E);
        } else {
            CYRF_WriteRegister(CYRF_0D_IO_CFG, 0x00);
            SPI_ConfigSwitch(0x0F, 0x0E);
        }
        break;
    case CYRF6936_BUYCHINA:
        CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x20 : mode == RX_EN ? 0x80 : 0x00);
        break;
    default:
        // XOUT enables the transmit amplifier, PACTL the receive path.
        CYRF_WriteRegister(CYRF_0E_GPIO_CTRL, mode == TX_EN ? 0x80 : mode == RX_EN ? 0x20 : 0x00);
        break;
    }
}

void CYRF_GetMfgData(u8 *data) {
    if (Transmitter.txid) {
        MCU_SerialNumber(data, 6);
        return;
    }
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0xFF); // enable the ID
    ReadRegisterMulti(CYRF_25_MFG_ID, data, 6);
    CYRF_WriteRegister(CYRF_25_MFG_ID, 0x00);
}

void CYRF_FindBestChannels(u8 *channels, u8 len, u8 minspace, u8 min, u8 max) {
    u8 rssi[CHANNELS];
    if (min < 4) min = 4;
    if (max > CHANNELS) max = CHANNELS;
    // A lower bound beyond the band would index past the levels.
    if (min > CHANNELS - 1) min = CHANNELS - 1;
    memset(channels, 0, len);
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_SetTxRxMode(RX_EN);
    _usleep(1000);
    for (int i = 0; i < CHANNELS; i++) {
        CYRF_ConfigRFChannel(i);
        _usleep(270);
        if (!(CYRF_ReadRegister(CYRF_05_RX_CTRL) & 0x80)) {
            CYRF_StartReceive();
            _usleep(10);
            CYRF_ReadRegister(CYRF_13_RSSI);
            _usleep(15);
        }
        rssi[i] = CYRF_ReadRegister(CYRF_13_RSSI) & 0x1F;
    }
    for (int k = 0; k < len; k++) {
        int best = min;
        for (int j = min; j < max; j++)
            if (rssi[j] < rssi[best]) best = j;
        channels[k] = best;
        // Later choices keep their distance from this one.
        for (int j = best - minspace; j < best + minspace; j++)
            if (j >= 0 && j < CHANNELS) rssi[j] = 0xFF;
    }
    CYRF_SetTxRxMode(TX_EN);
}
