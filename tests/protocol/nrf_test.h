// Helpers shared by the nRF24L01 protocol tests.
#pragma once

#include "protocol/fake_nrf.h"
#include "scratch.h"
#include "protocol/nrf24l01_common.h"

#include "mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<u8>;

// The family's generator state for a fixed ID, derived here step by step from rand32_r.
inline u32 family_state(u32 fixed_id, u32 seed = nrf::ID_SEED) {
    u32 s = seed;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    return s;
}

// A protocol on the harness with a fake nRF24L01 (declared after the harness, which removes
// any chip model when it is made).
class NrfTest : public ::testing::Test {
  protected:
    explicit NrfTest(enum Protocols p) : h(p) {}
    ProtocolHarness h;
    FakeNrf chip;

    std::vector<std::string> ops() const { return nrf_ops(h.frames()); }
    // What the protocol's start sent after the framework's de-initialisation (a chip reset).
    std::vector<std::string> setup_ops() const {
        std::vector<std::string> o = ops();
        const std::vector<std::string> reset = {"e1", "e2", "ff", "R07", "W00 08"};
        if (o.size() >= reset.size() && std::equal(reset.begin(), reset.end(), o.begin()))
            o.erase(o.begin(), o.begin() + reset.size());
        return o;
    }
    // Starts the protocol and returns what it printed.
    std::string start() {
        return console_of([&] {
            h.start();
            fflush(stdout);
        });
    }
    std::string run_printing(int n) {
        return console_of([&] {
            h.run_callbacks(n);
            fflush(stdout);
        });
    }
    static void set_channels(std::initializer_list<s32> v) {
        int i = 0;
        for (s32 x : v)
            Channels[i++] = x;
    }
};

// The register writes (as "Wrr vv ...") that follow the first payload after `from`.
inline std::vector<std::string> writes_of(const std::vector<std::string> &ops, const std::string &prefix) {
    std::vector<std::string> v;
    for (const std::string &o : ops)
        if (o.rfind(prefix, 0) == 0) v.push_back(o);
    return v;
}

// An option table as texts, "|" for each null (the one after each option and the final one).
inline std::vector<std::string> option_texts(intptr_t table) {
    auto o = reinterpret_cast<const char *const *>(table);
    std::vector<std::string> v;
    if (!o) return v;
    for (int i = 0; !(i > 0 && o[i] == nullptr && o[i - 1] == nullptr); i++)
        v.push_back(o[i] ? o[i] : "|");
    v.push_back("|");
    return v;
}

// The five-byte address drawn from the second start value, and the state that seeds the hops.
inline Bytes seed2_address(u32 fixed_id, u32 *seed_out = nullptr) {
    u32 s = nrf::ID_SEED2;
    if (fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&s, (u8)(fixed_id >> (8 * i)));
    for (int i = 0; i < 5; i++)
        rand32_r(&s, 0);
    Bytes a(5);
    for (u8 i = 0; i < 5; i++) {
        a[i] = (u8)s;
        rand32_r(&s, i);
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    if (seed_out) *seed_out = s;
    return a;
}
