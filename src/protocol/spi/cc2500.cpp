// Register-level driver of the CC2500: register, strobe and FIFO access framed by the module's
// chip select, the amplifier control pins and the power table.
#include "protocol/interface.h"

#include <iterator>

namespace {
void CS_LO() {
    PROTO_CS_LO(CC2500);
}
void CS_HI() {
    PROTO_CS_HI(CC2500);
}

// PATABLE setting per enum TxPower.
constexpr u8 patable[] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
static_assert(std::size(patable) == TXPOWER_LAST);

// GDOx configuration values: the pin driven low or high.
constexpr u8 GDO_LOW = 0x2F;
constexpr u8 GDO_HIGH = 0x6F;
} // namespace

void CC2500_WriteReg(u8 address, u8 data) {
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 CC2500_ReadReg(u8 address) {
    CS_LO();
    PROTOSPI_xfer(CC2500_READ_SINGLE | address);
    u8 data = PROTOSPI_xfer(0);
    CS_HI();
    return data;
}

void CC2500_WriteRegisterMulti(u8 address, const u8 *data, u8 length) {
    CS_LO();
    PROTOSPI_xfer(CC2500_WRITE_BURST | address);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
}

void CC2500_ReadRegisterMulti(u8 address, u8 *data, u8 length) {
    CS_LO();
    PROTOSPI_xfer(CC2500_READ_BURST | address);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    CS_HI();
}

void CC2500_Strobe(u8 state) {
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

void CC2500_WriteData(const u8 *buf, u8 len) {
    CC2500_Strobe(CC2500_SFTX);
    CC2500_WriteRegisterMulti(CC2500_3F_FIFO, buf, len);
    CC2500_Strobe(CC2500_STX);
}

void CC2500_ReadData(u8 *buf, int len) {
    // The length usually comes from RXBYTES; a burst beyond the FIFO only reads underflow.
    if (len <= 0) return;
    if (len > CC2500_FIFO_SIZE) len = CC2500_FIFO_SIZE;
    CC2500_ReadRegisterMulti(CC2500_3F_FIFO, buf, (u8)len);
}

void CC2500_SetTxRxMode(enum TXRX_State mode) {
    u8 tx_pin = CC2500_02_IOCFG0, rx_pin = CC2500_00_IOCFG2;
    if (Transmitter.module_config[CC2500] == CC2500_REVERSE_GD02) {
        tx_pin = CC2500_00_IOCFG2;
        rx_pin = CC2500_02_IOCFG0;
    }
    // The path that goes off is switched first, so both amplifiers are never on together.
    if (mode == TX_EN) {
        CC2500_WriteReg(rx_pin, GDO_LOW);
        CC2500_WriteReg(tx_pin, GDO_HIGH);
    } else if (mode == RX_EN) {
        CC2500_WriteReg(tx_pin, GDO_LOW);
        CC2500_WriteReg(rx_pin, GDO_HIGH);
    } else {
        CC2500_WriteReg(tx_pin, GDO_LOW);
        CC2500_WriteReg(rx_pin, GDO_LOW);
    }
}

void CC2500_SetPower(int power) {
    if (power < 0) power = 0;
    if (power > TXPOWER_150mW) power = TXPOWER_150mW;
    CC2500_WriteReg(CC2500_3E_PATABLE, patable[power]);
}
