// XN297 frames as the emulation sends them over a plain nRF24L01, taken apart again (and built,
// for frames a receiver sends back), so that protocol tests compare the payloads themselves.
#pragma once

#include "protocol/nrf_test.h"

namespace xn297 {

// The XN297's whitening sequence over address and payload.
constexpr u8 SCRAMBLE[35] = {
    0xe3, 0xb1, 0x4b, 0xea, 0x85, 0xbc, 0xe5, 0x66, 0x0d, 0xae, 0x8c, 0x88,
    0x12, 0x69, 0xee, 0x1f, 0xc7, 0x62, 0x97, 0xd5, 0x0b, 0x79, 0xca, 0xcc,
    0x1b, 0x5d, 0x19, 0x10, 0x24, 0xd3, 0xdc, 0x3f, 0x8e, 0xc5, 0x2f,
};

inline u8 reverse(u8 b) {
    u8 r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i)) r |= (u8)(0x80 >> i);
    return r;
}

struct Frame {
    Bytes addr;    // as given to XN297_SetTXAddr
    Bytes payload; // as given to XN297_WritePayload
};

// A frame with a 5-byte address and the XN297 CRC (two trailing bytes, not checked here).
inline Frame decode(const Bytes &raw, bool scrambled = true) {
    Frame f;
    if (raw.size() < 7) return f;
    f.addr.resize(5);
    for (int i = 0; i < 5; i++)
        f.addr[4 - i] = (u8)(raw[i] ^ (scrambled ? SCRAMBLE[i] : 0));
    for (size_t i = 5; i + 2 < raw.size(); i++)
        f.payload.push_back(reverse((u8)(raw[i] ^ (scrambled ? SCRAMBLE[i] : 0))));
    return f;
}

// What the chip holds after receiving `payload` from an XN297 (5-byte address).
inline Bytes encode_received(const Bytes &payload, bool scrambled = true) {
    Bytes raw;
    for (size_t i = 0; i < payload.size(); i++)
        raw.push_back((u8)(reverse(payload[i]) ^ (scrambled ? SCRAMBLE[5 + i] : 0)));
    return raw;
}

// Every sent packet decoded.
inline std::vector<Frame> frames(const FakeNrf &chip, bool scrambled = true) {
    std::vector<Frame> v;
    for (const FakeNrf::Packet &p : chip.sent)
        v.push_back(decode(p.data, scrambled));
    return v;
}

} // namespace xn297
