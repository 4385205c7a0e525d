// What the nRF24L01 toy protocols share: the transmitter ID from the generator, the ID from the
// model and transmitter records, the probe for a BK2421 clone, the stick scalings, power
// following and the on/off reading of switch channels.
//
// Channel numbers here count from 1, as the receivers' manuals do: channel n is Channels[n-1].
#pragma once

#include "protocol/interface.h"

#include <cstddef>

namespace nrf {

// The mask of a register bit.
constexpr u8 bv(int bit) {
    return (u8)(1u << bit);
}

// Full deflection of a channel.
constexpr s32 FULL = 10000;

// Start value of the ID generator shared by the protocols that draw their ID from it.
constexpr u32 ID_SEED = 0xB2C54A2F;
// A second start value, for the protocols whose IDs must not match the first family's.
constexpr u32 ID_SEED2 = 0x0A2D34F5;
// Multiplier of the ID steppers that are not the generator (KN, ESky).
constexpr u32 ID_MULT = 0x5F3564F5;

// The generator state for this model: ID_SEED (or `seed`), the fixed ID's four bytes fed in
// lowest first when it is set, then four plain steps. Models without a fixed ID share one ID.
u32 id_state(u32 seed = ID_SEED);
// The five-byte address of the second family (fixed ID fed in, five plain steps, then each
// byte the state's low byte followed by a step with its index), printed; answers the state
// after four more plain steps, which seeds the hop list.
u32 address_from_seed2(u8 addr[5]);
// Crc of the Model plus Crc of the Transmitter record, or of the fixed ID's four bytes when set.
u32 records_id();

// The value of channel n (1-based), clamped to full deflection so that no scaled field wraps.
s32 channel(int n);
// A switch channel is on above 0.
bool channel_on(int n);

// Clamped value as (0x80 for negative) | |v| * 127 / 10000.
u8 sign_magnitude(s32 value);
// A sign-magnitude byte as a 0..255 throttle.
u8 throttle_from_sign_magnitude(u8 b);
// (v + 10000) * (max - min) / 20000 + min, on the clamped value; min above max inverts.
s32 scale_channel(int ch, s32 min, s32 max);
// 1000..2000 from the clamped value.
s32 pulse_width(s32 value);

// One register of the BK2421's bank 1, with the bytes written in order.
struct Bk2421Reg {
    u8 reg;
    u8 len;
    u8 data[11];
};
// The full bank-1 set-up, and the one-register variant (register 14 only).
extern const Bk2421Reg BK2421_FULL[];
extern const size_t BK2421_FULL_LEN;
extern const Bk2421Reg BK2421_REG14[];
extern const size_t BK2421_REG14_LEN;

// Switches to bank 1; when STATUS answers from there (bit 7), writes `regs`; switches back.
// Prints which chip answered. Answers whether a BK2421 was found.
bool probe_bk2421(const Bk2421Reg *regs, size_t n);
inline bool probe_bk2421_full() {
    return probe_bk2421(BK2421_FULL, BK2421_FULL_LEN);
}
inline bool probe_bk2421_reg14() {
    return probe_bk2421(BK2421_REG14, BK2421_REG14_LEN);
}

// After a packet: when the model's power differs from what the chip was given, set it.
void follow_power(u8 &tx_power);

// The answers to the informational commands that the family gives alike.
struct Info {
    u8 max_channels;
    u8 default_channels;
    u8 autobind; // PROTOCMD_CHECK_AUTOBIND
    const char *const *options;
};
// DEINIT and RESET stop the callback and reset the chip (1, or -1 when it failed); CURRENT_ID is
// the fixed ID; no telemetry; unknown commands 0. INIT and BIND are the protocol's own.
intptr_t answer(enum ProtoCmds cmd, const Info &info);

// Eight 0..1000 values into ten bytes: their low bytes, then their top two bits, four to a
// byte, the first value in the lowest bits.
void pack_10bit(const u16 v[8], u8 *out);

// Sum of bytes [from, to] mod 256.
u8 sum(const u8 *data, int from, int to);

// NRF24L01_Activate(0x73), then the dynamic-payload and feature registers.
void set_features(u8 dynpd, u8 feature);
// One XN297 packet: CRC on and powered up, status cleared, TX flushed, the payload written.
void xn297_send(const u8 *packet, int len);
// The X.25 CRC-16 (reflected 0x8408, start 0xFFFF, inverted at the end).
u16 crc_x25(const u8 *data, int len);
// Prints bytes 1.. of a packet as " %02x" each and ends the line (the caller printed byte 0).
void print_packet(const u8 *packet, int len);
// A handshake that waits for a receiver without a time limit gives up once the user has
// closed the bind dialog.
bool bind_dialog_closed();

} // namespace nrf
