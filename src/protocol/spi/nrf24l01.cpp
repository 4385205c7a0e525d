// Register-level driver of the nRF24L01, framed by the module's chip select, with the XN297
// emulation on top: the XN297 preamble takes the place of the nRF24L01 address, and address,
// whitened and bit-reversed payload and CRC travel as the nRF24L01 payload.
#include "protocol/interface.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Turns a bit number from the header's enums into a mask, for example 6 into 0x40.
constexpr u8 BV(int bit) {
    return (u8)(1u << bit);
}

// Shadow of RF_SETUP, so that bit rate and power can be changed independently.
u8 rf_setup;

// The XN297 settings below are shared by all XN297_ functions: the setters store them, and the
// payload functions read them again for each frame.
u8 xn297_scramble_enabled = XN297_SCRAMBLED;
int xn297_addr_len = 5;
// Kept as given, unwhitened and in the caller's byte order; XN297_WritePayload reverses and
// whitens it for each frame.
u8 xn297_tx_addr[5];
u8 xn297_rx_addr[5];
u8 xn297_crc;

// Whitening sequence of the XN297, over address and payload.
constexpr u8 xn297_scramble[] = {
    0xe3, 0xb1, 0x4b, 0xea, 0x85, 0xbc, 0xe5, 0x66, 0x0d, 0xae, 0x8c, 0x88,
    0x12, 0x69, 0xee, 0x1f, 0xc7, 0x62, 0x97, 0xd5, 0x0b, 0x79, 0xca, 0xcc,
    0x1b, 0x5d, 0x19, 0x10, 0x24, 0xd3, 0xdc, 0x3f, 0x8e, 0xc5, 0x2f,
};
static_assert(std::size(xn297_scramble) == 35);

// What the XN297 XORs into its CRC, by address length - 3 + payload length.
constexpr u16 xn297_crc_xorout_scrambled[] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};
constexpr u16 xn297_crc_xorout[] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};
// XN297_WritePayload bounds the length for both tables by the size of the unscrambled one, so the
// two must stay equally long.
static_assert(std::size(xn297_crc_xorout_scrambled) == 28 && std::size(xn297_crc_xorout) == 28);

constexpr u16 XN297_CRC_INITIAL = 0xB5D2;
// The part of the XN297 preamble that does not fit into a 3-byte nRF24L01 address.
constexpr u8 XN297_PREAMBLE_LEAD = 0x55;

void CS_LO() {
    PROTO_CS_LO(NRF24L01);
}
void CS_HI() {
    PROTO_CS_HI(NRF24L01);
}

// Chip enable is a line of the multi-module switch, not a pin of its own.
void CE_LO() {
    PROTOCOL_SetSwitch(NRF24L01);
}
void CE_HI() {
    if (!Transmitter.module_enable[MULTIMOD].port) return; // as PROTOCOL_SetSwitch: no switch, no line
    unsigned csn = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, CSN_PIN);
    unsigned en = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, ENABLED_PIN);
    SPI_ConfigSwitch(0x0F | en, (csn ^ 0x0F) | en);
}

// Sends a command that has no data bytes. The chip shifts STATUS out while the command byte goes
// in, so one transfer gives both.
u8 command(u8 cmd) {
    CS_LO();
    u8 status = PROTOSPI_xfer(cmd);
    CS_HI();
    return status;
}

// SETUP_AW codes the widths 3 to 5 as 1 to 3, which is why the callers write len - 2. The clamp
// also keeps their memcpy within the 5-byte address buffers.
int clamp_addr_len(int len) {
    return std::clamp(len, 3, 5);
}
} // namespace

void NRF24L01_Initialize() {
    // Changes the shadow alone; the chip gets it with the next NRF24L01_SetBitrate or
    // NRF24L01_SetPower, each of which writes the whole byte.
    rf_setup = 0x0F;
    XN297_SetScrambledMode(XN297_SCRAMBLED);
}

u8 NRF24L01_WriteReg(u8 reg, u8 data) {
    return NRF24L01_WriteRegisterMulti(reg, &data, 1);
}

u8 NRF24L01_WriteRegisterMulti(u8 reg, const u8 *data, u8 length) {
    CS_LO();
    // The mask keeps the register number within the five bits the command has for it, so the write
    // opcode stays intact. For TX_ADDR, 0x10, the command byte is 0x30.
    u8 status = PROTOSPI_xfer(NRF24L01_20_WRITE_REG | (reg & 0x1F));
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
    return status;
}

// Fills the transmit FIFO. In transmit mode with chip enable high the chip starts sending by
// itself, so channel and address must be set before this call.
u8 NRF24L01_WritePayload(const u8 *data, u8 length) {
    CS_LO();
    u8 status = PROTOSPI_xfer(NRF24L01_A0_TX_PAYLOAD);
    for (u8 i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    CS_HI();
    return status;
}

u8 NRF24L01_ReadReg(u8 reg) {
    CS_LO();
    // A register read has opcode 0, so the masked number is the whole command. The byte that
    // returns with it is STATUS and is dropped; the value follows with the NOP.
    PROTOSPI_xfer(reg & 0x1F);
    u8 data = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return data;
}

u8 NRF24L01_ReadRegisterMulti(u8 reg, u8 *data, u8 length) {
    CS_LO();
    u8 status = PROTOSPI_xfer(reg & 0x1F);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return status;
}

u8 NRF24L01_ReadPayload(u8 *data, u8 length) {
    CS_LO();
    u8 status = PROTOSPI_xfer(NRF24L01_61_RX_PAYLOAD);
    for (u8 i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return status;
}

u8 NRF24L01_FlushTx() {
    return command(NRF24L01_E1_FLUSH_TX);
}
u8 NRF24L01_FlushRx() {
    return command(NRF24L01_E2_FLUSH_RX);
}
u8 NRF24L01_GetStatus() {
    return command(NRF24L01_FF_NOP);
}

u8 NRF24L01_GetDynamicPayloadSize() {
    CS_LO();
    PROTOSPI_xfer(NRF24L01_60_R_RX_PL_WID);
    u8 width = PROTOSPI_xfer(NRF24L01_FF_NOP);
    CS_HI();
    return width;
}

u8 NRF24L01_Activate(u8 code) {
    CS_LO();
    u8 status = PROTOSPI_xfer(NRF24L01_50_ACTIVATE);
    PROTOSPI_xfer(code);
    CS_HI();
    return status;
}

// Replaces the two rate bits in the shadow and leaves power alone. From the initial 0x0F,
// NRF24L01_BR_250K (2) clears bit 3 and sets bit 5, giving 0x27, while NRF24L01_BR_1M (0) gives
// 0x07.
u8 NRF24L01_SetBitrate(u8 bitrate) {
    // RF_DR_LOW is bit 1 of the rate code, RF_DR_HIGH bit 0.
    rf_setup = (u8)((rf_setup & ~(BV(NRF24L01_06_RF_DR_LOW) | BV(NRF24L01_06_RF_DR_HIGH))) |
                    ((bitrate & 0x02) << (NRF24L01_06_RF_DR_LOW - 1)) |
                    ((bitrate & 0x01) << NRF24L01_06_RF_DR_HIGH));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

// Folds the power levels into the chip's four steps; a level above TXPOWER_10mW other than
// TXPOWER_30mW gets the highest. With the shadow at 0x27, TXPOWER_10mW gives step 1 and 0x23, so
// the rate bits survive.
u8 NRF24L01_SetPower(u8 power) {
    u8 rf_pwr = power <= TXPOWER_1mW ? 0 : power <= TXPOWER_10mW ? 1 : power == TXPOWER_30mW ? 2 : 3;
    rf_setup = (u8)((rf_setup & ~(0x03 << NRF24L01_06_RF_PWR)) | (rf_pwr << NRF24L01_06_RF_PWR));
    return NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

// Rewrites CONFIG as a whole: 0x0E for transmitting, 0x0F for receiving, 0x08 for off. That turns
// the chip's own CRC on, so an XN297 protocol has to call XN297_Configure after this, not before.
void NRF24L01_SetTxRxMode(enum TXRX_State mode) {
    const u8 clear_irqs = BV(NRF24L01_07_RX_DR) | BV(NRF24L01_07_TX_DS) | BV(NRF24L01_07_MAX_RT);
    const u8 powered_up = BV(NRF24L01_00_EN_CRC) | BV(NRF24L01_00_CRCO) | BV(NRF24L01_00_PWR_UP);
    if (mode == TX_EN) {
        CE_LO();
        // These STATUS flags are cleared by writing ones to them.
        NRF24L01_WriteReg(NRF24L01_07_STATUS, clear_irqs);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, powered_up);
        // The radio needs about 130 microseconds to settle, and chip enable goes up after that.
        _usleep(130);
        CE_HI();
    } else if (mode == RX_EN) {
        CE_LO();
        for (int i = 0; i < 2; i++) {
            NRF24L01_WriteReg(NRF24L01_07_STATUS, clear_irqs);
            NRF24L01_WriteReg(NRF24L01_00_CONFIG, powered_up | BV(NRF24L01_00_PRIM_RX));
        }
        _usleep(130);
        CE_HI();
    } else {
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, BV(NRF24L01_00_EN_CRC)); // powered down
        CE_LO();
    }
}

// Leaves the RF_SETUP shadow and the XN297 settings as they are; those belong to
// NRF24L01_Initialize and the XN297 setters.
int NRF24L01_Reset() {
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}

// Set the mode before XN297_SetRXAddr, which works the whitening into the address register. The
// transmit side looks at the mode anew for each frame.
void XN297_SetScrambledMode(u8 mode) {
    xn297_scramble_enabled = mode;
}

void XN297_Configure(u8 flags) {
    xn297_crc = (flags & BV(NRF24L01_00_EN_CRC)) ? 1 : 0;
    // The chip's CRC must be off because the XN297 CRC travels inside the payload. Flags of 0x0E,
    // for instance, turn the software CRC on and write 0x02, leaving just the power bit.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, (u8)(flags & ~(BV(NRF24L01_00_EN_CRC) | BV(NRF24L01_00_CRCO))));
}

void XN297_SetTXAddr(const u8 *addr, int len) {
    // The nRF24L01 listens for the XN297 preamble in place of an address.
    static constexpr u8 preamble[5] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
    // Address registers are written low byte first but sent high byte first. Width 3 therefore
    // puts 0x0C 0x71 0x0F on the air, and XN297_WritePayload adds the missing 0x55 as its first
    // payload byte; widths 4 and 5 end in 0x55 already.
    static constexpr u8 preamble_3[5] = {0x0F, 0x71, 0x0C, 0x00, 0x00};
    len = clamp_addr_len(len);
    xn297_addr_len = len;
    memcpy(xn297_tx_addr, addr, len);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, len == 3 ? preamble_3 : preamble, 5);
}

void XN297_SetRXAddr(const u8 *addr, int len) {
    len = clamp_addr_len(len);
    memcpy(xn297_rx_addr, addr, len);
    u8 buf[5] = {};
    // Runs over the length stored by XN297_SetTXAddr, hence the call order the header asks for.
    for (int i = 0; i < xn297_addr_len; i++) {
        buf[i] = xn297_rx_addr[i];
        // The register holds the last byte on the air first, so the whitening index runs
        // backwards. With five bytes, buf[0] takes entry 4 and buf[4] entry 0, matching the
        // address that XN297_WritePayload sends.
        if (xn297_scramble_enabled) buf[i] ^= xn297_scramble[xn297_addr_len - 1 - i];
    }
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, (u8)(len - 2));
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 5);
}

u8 XN297_WritePayload(const u8 *msg, int len) {
    const int addr_len = xn297_addr_len;
    const int lead = addr_len == 3 ? 1 : 0;
    // The frame must fit one nRF24L01 payload and the whitening and CRC tables.
    int max_len = NRF24L01_MAX_PAYLOAD - lead - addr_len - (xn297_crc ? 2 : 0);
    if (xn297_scramble_enabled) max_len = std::min(max_len, (int)std::size(xn297_scramble) - addr_len);
    // Keeps the CRC table index at 27 or below. With a 5-byte address both this bound and the
    // chip's payload size give 25; with 3 bytes the payload size is tighter, 26 against 27.
    if (xn297_crc) max_len = std::min(max_len, (int)std::size(xn297_crc_xorout) - 1 + 3 - addr_len);
    // A negative length becomes 0, which still sends a frame with the address and, if enabled, the
    // CRC.
    len = std::clamp(len, 0, max_len);

    u8 packet[NRF24L01_MAX_PAYLOAD];
    int n = 0;
    if (lead) packet[n++] = XN297_PREAMBLE_LEAD;
    for (int i = 0; i < addr_len; i++) {
        packet[n] = xn297_tx_addr[addr_len - 1 - i];
        if (xn297_scramble_enabled) packet[n] ^= xn297_scramble[i];
        n++;
    }
    for (int i = 0; i < len; i++) {
        // Bits are reversed before whitening, and the whitening sequence runs on from the address
        // without restarting.
        packet[n] = bit_reverse(msg[i]);
        if (xn297_scramble_enabled) packet[n] ^= xn297_scramble[addr_len + i];
        n++;
    }
    if (xn297_crc) {
        u16 crc = XN297_CRC_INITIAL;
        // The CRC covers address and payload as they go on the air, already whitened, but not the
        // preamble byte at the front.
        for (int i = lead; i < n; i++)
            crc = crc16_update(crc, packet[i]);
        // A 5-byte address with 15 payload bytes uses entry 2 + 15 = 17.
        int idx = addr_len - 3 + len;
        crc ^= xn297_scramble_enabled ? xn297_crc_xorout_scrambled[idx] : xn297_crc_xorout[idx];
        packet[n++] = (u8)(crc >> 8);
        packet[n++] = (u8)(crc & 0xFF);
    }
    return NRF24L01_WritePayload(packet, (u8)n);
}

u8 XN297_ReadPayload(u8 *msg, int len) {
    int max_len = NRF24L01_MAX_PAYLOAD;
    // With a 5-byte address this allows 35 - 5 = 30 bytes; with 3 bytes the full 32 remain.
    if (xn297_scramble_enabled) max_len = std::min(max_len, (int)std::size(xn297_scramble) - xn297_addr_len);
    len = std::clamp(len, 0, max_len);
    u8 status = NRF24L01_ReadPayload(msg, (u8)len);
    for (int i = 0; i < len; i++) {
        msg[i] = bit_reverse(msg[i]);
        // The sender reversed first and whitened second, so after undoing the reversal the
        // whitening byte must be reversed too. With a 5-byte address a first byte 0x01 is sent as
        // 0x80 ^ 0xBC = 0x3C; here that reverses to 0x3C, and 0x3C ^ 0x3D gives 0x01 again.
        if (xn297_scramble_enabled) msg[i] ^= bit_reverse(xn297_scramble[xn297_addr_len + i]);
    }
    return status;
}
