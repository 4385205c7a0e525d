// Register-level driver of the A7105: register access framed by the module's chip select,
// strobes, FIFO loads and reads (three-wire), the ID word and the power table.
#include "protocol/interface.h"

namespace {
void CS_LO() {
    PROTO_CS_LO(A7105);
}
void CS_HI() {
    PROTO_CS_HI(A7105);
}

// Power amplifier current (PAC) and buffer gain (TBG) per enum TxPower.
struct PowerSetting {
    u8 pac, tbg;
};
constexpr PowerSetting power_table[TXPOWER_LAST] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 5}, {2, 7}, {3, 7}, {3, 7},
};
} // namespace

void A7105_WriteReg(u8 address, u8 data) {
    CS_LO();
    PROTOSPI_xfer(address);
    PROTOSPI_xfer(data);
    CS_HI();
}

u8 A7105_ReadReg(u8 address) {
    CS_LO();
    PROTOSPI_xfer(A7105_READ | address);
    u8 data = PROTOSPI_read3wire();
    CS_HI();
    return data;
}

void A7105_Strobe(enum A7105_State state) {
    CS_LO();
    PROTOSPI_xfer(state);
    CS_HI();
}

void A7105_WriteData(const u8 *buf, u8 len, u8 channel) {
    CS_LO();
    PROTOSPI_xfer(A7105_RST_WRPTR);
    PROTOSPI_xfer(A7105_05_FIFO_DATA);
    for (u8 i = 0; i < len; i++)
        PROTOSPI_xfer(buf[i]);
    CS_HI();
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    CS_LO();
    PROTOSPI_xfer(A7105_TX);
    CS_HI();
}

void A7105_ReadData(u8 *buf, u8 len) {
    A7105_Strobe(A7105_RST_RDPTR);
    for (u8 i = 0; i < len; i++)
        buf[i] = A7105_ReadReg(A7105_05_FIFO_DATA);
}

void A7105_WriteID(u32 id) {
    CS_LO();
    PROTOSPI_xfer(A7105_06_ID_DATA);
    PROTOSPI_xfer((id >> 24) & 0xFF);
    PROTOSPI_xfer((id >> 16) & 0xFF);
    PROTOSPI_xfer((id >> 8) & 0xFF);
    PROTOSPI_xfer(id & 0xFF);
    CS_HI();
}

void A7105_SetTxRxMode(enum TXRX_State mode) {
    u8 gpio1 = 0x33, gpio2 = 0x33;
    if (mode == TX_EN)
        gpio2 = 0x31;
    else if (mode == RX_EN)
        gpio1 = 0x31;
    A7105_WriteReg(A7105_0B_GPIO1_PIN1, gpio1);
    A7105_WriteReg(A7105_0C_GPIO2_PIN_II, gpio2);
}

void A7105_SetPower(int power) {
    PowerSetting s = (power >= 0 && power < TXPOWER_LAST) ? power_table[power] : PowerSetting{0, 0};
    A7105_WriteReg(A7105_28_TX_TEST, (s.pac << 3) | s.tbg);
}

int A7105_WaitCalc() {
    // A dead chip must not hold the caller for ever; each turn lets a tick in.
    constexpr u32 CALIB_TIMEOUT_MS = 500;
    CLOCK_ResetWatchdog();
    u32 start = CLOCK_getms();
    while (A7105_ReadReg(A7105_02_CALC)) {
        if (CLOCK_getms() - start >= CALIB_TIMEOUT_MS) return 0;
        CLOCK_Spin();
    }
    return 1;
}

int A7105_CalibrateVCO(u8 channel) {
    A7105_WriteReg(A7105_0F_PLL_I, channel);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    if (!A7105_WaitCalc()) return 0;
    return !(A7105_ReadReg(A7105_25_VCO_SBCAL_I) & A7105_MASK_VBCF);
}
