/*
 * Supplies the steps that protocol drivers share while they set up the chip, fill packets and
 * answer commands. Stick values are clamped to full deflection and then scaled to a byte or a
 * pulse width. IDs come from a stepped generator or from a CRC, and both use the model's fixed ID
 * when it is not zero. No changing state is kept here: callers own the packets, the addresses and
 * the record of the chip's power level.
 */
#include "protocol/nrf24l01_common.h"

#include "mixer.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace nrf {

u32 id_state(u32 seed) {
    u32 state = seed;
    if (Model.fixed_id) {
        for (int i = 0; i < 4; i++)
            rand32_r(&state, (u8)(Model.fixed_id >> (8 * i)));
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&state, 0);
    return state;
}

u32 address_from_seed2(u8 addr[5]) {
    u32 s = ID_SEED2;
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(Model.fixed_id >> (8 * i)));
    for (int i = 0; i < 5; i++)
        rand32_r(&s, 0);
    for (u8 i = 0; i < 5; i++) {
        addr[i] = (u8)s;
        rand32_r(&s, i);
    }
    tfp_printf("Effective id: %02X%02X%02X%02X%02X\r\n", addr[0], addr[1], addr[2], addr[3], addr[4]);
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

u32 records_id() {
    if (Model.fixed_id) {
        u8 id[4];
        for (int i = 0; i < 4; i++)
            id[i] = (u8)(Model.fixed_id >> (8 * i));
        return Crc(id, 4);
    }
    return Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter);
}

s32 channel(int n) {
    // A channel number outside the outputs reads as centred, so a switch on it reads as off.
    if (n < 1 || n > NUM_OUT_CHANNELS) return 0;
    s32 v = Channels[n - 1];
    return std::clamp<s32>(v, -FULL, FULL);
}

bool channel_on(int n) {
    return channel(n) > 0;
}

u8 sign_magnitude(s32 value) {
    value = std::clamp<s32>(value, -FULL, FULL);
    // -5000 gives 63 plus the sign bit, 0xBF. The division truncates, so -1 to -78 give 0x80, a
    // negative zero.
    u8 b = (u8)(std::abs(value) * 127 / FULL);
    return value < 0 ? (u8)(b | 0x80) : b;
}

u8 throttle_from_sign_magnitude(u8 b) {
    // Joins the two halves into one rising range: 0xFF gives 0, 0x80 gives 0x7F, 0x00 gives 0x80
    // and 0x7F gives 0xFF.
    return (b & 0x80) ? (u8)~b : (u8)(b + 0x80);
}

s32 scale_channel(int ch, s32 min, s32 max) {
    // The first factor stays within 0..20000, so the product fits 32 bits for spans up to about
    // 107000.
    return (channel(ch) + FULL) * (max - min) / (2 * FULL) + min;
}

s32 pulse_width(s32 value) {
    return std::clamp<s32>(value, -FULL, FULL) * 500 / FULL + 1500;
}

// clang-format off
const Bk2421Reg BK2421_FULL[] = {
    {0, 4, {0x40, 0x4B, 0x01, 0xE2}},
    {1, 4, {0xC0, 0x4B, 0x00, 0x00}},
    {2, 4, {0xD0, 0xFC, 0x8C, 0x02}},
    {3, 4, {0x99, 0x00, 0x39, 0x21}},
    {4, 4, {0xF9, 0x96, 0x82, 0x1B}},
    {5, 4, {0x24, 0x06, 0x7F, 0xA6}},
    {6, 4, {0}}, {7, 4, {0}}, {8, 4, {0}}, {9, 4, {0}}, {10, 4, {0}}, {11, 4, {0}},
    {12, 4, {0x00, 0x12, 0x73, 0x00}},
    {13, 4, {0x46, 0xB4, 0x80, 0x00}},
    {14, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
    // Register 4 again, toggled: the clone needs it to start its PLL.
    {4, 4, {0xFF, 0x96, 0x82, 0x1B}},
    {4, 4, {0xF9, 0x96, 0x82, 0x1B}},
};
const size_t BK2421_FULL_LEN = std::size(BK2421_FULL);
const Bk2421Reg BK2421_REG14[] = {
    {14, 11, {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}},
};
const size_t BK2421_REG14_LEN = std::size(BK2421_REG14);
// clang-format on

bool probe_bk2421(const Bk2421Reg *regs, size_t n) {
    // On a BK2421 this command toggles the bank, so both branches must reach the second call
    // below, or later register writes would land in bank 1.
    NRF24L01_Activate(0x53); // bank switch
    tfp_printf("Trying to switch banks\n");
    bool bk2421 = NRF24L01_ReadReg(NRF24L01_07_STATUS) & 0x80;
    if (bk2421) {
        tfp_printf("BK2421 detected\n");
        // With n at 0 the loop never touches regs, so a null pointer is fine for a bare probe.
        for (size_t i = 0; i < n; i++)
            NRF24L01_WriteRegisterMulti(regs[i].reg, regs[i].data, regs[i].len);
    } else {
        tfp_printf("nRF24L01 detected\n");
    }
    NRF24L01_Activate(0x53); // back to bank 0
    return bk2421;
}

void follow_power(u8 &tx_power) {
    // tx_power is the caller's record of what the chip holds; updating it here limits the register
    // write to real changes.
    if (tx_power != Model.tx_power) {
        tx_power = (u8)Model.tx_power;
        NRF24L01_SetPower(tx_power);
    }
}

intptr_t answer(enum ProtoCmds cmd, const Info &info) {
    switch (cmd) {
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return info.autobind;
    case PROTOCMD_NUMCHAN:
        return info.max_channels;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return info.default_channels;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(info.options);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}

void pack_10bit(const u16 v[8], u8 *out) {
    // Cleared first because the loop ORs into both bytes. For example, v[5] = 0x2A5 puts 0xA5 in
    // out[5] and its top bits, 2, into bits 2 and 3 of out[9] as 0x08.
    out[8] = out[9] = 0;
    for (int i = 0; i < 8; i++) {
        out[i] = (u8)v[i];
        out[8 + i / 4] |= (u8)(((v[i] >> 8) & 3) << (2 * (i % 4)));
    }
}

u8 sum(const u8 *data, int from, int to) {
    u8 s = 0;
    for (int i = from; i <= to; i++)
        s = (u8)(s + data[i]);
    return s;
}

void set_features(u8 dynpd, u8 feature) {
    // Has to precede the writes, as the nRF24L01 keeps both registers locked until this command.
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, dynpd);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, feature);
}

void xn297_send(const u8 *packet, int len) {
    XN297_Configure(0x0E);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    // A payload still waiting in the chip would otherwise go out ahead of this one.
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, len);
}

u16 crc_x25(const u8 *data, int len) {
    // Empty input gives 0, the inverse of this start value.
    u16 crc = 0xFFFF;
    for (int i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (u16)((crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1);
    }
    return (u16)~crc;
}

void print_packet(const u8 *packet, int len) {
    for (int i = 1; i < len; i++)
        tfp_printf(" %02x", packet[i]);
    tfp_printf("\n");
}

bool bind_dialog_closed() {
    return PROTOCOL_Binding() == 0;
}

} // namespace nrf
