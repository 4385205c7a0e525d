// Skyartec end to end: the chip set-up, the ID from the chip's part and version numbers or the
// fixed ID (never with a zero byte), bind and data packets of known channels with the address
// registers before each, and the 12-step cycle. The expected packets were worked out from the
// layouts with a scratch script, not from the protocol code.
#include "protocol/fake_cc2500.h"
#include "protocol/harness.h"

#include "mixer.h"
#include "protocol/nrf24l01_common.h"

#include <gtest/gtest.h>

namespace {
class Skyartec : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_SKYARTEC};
    FakeCc2500 chip;
    // The address register writes before the packet sent at callback run n (0-based).
    Ops address_before_packet() const {
        Ops o = ops(h.frames());
        auto f =
            std::find_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("fifo", 0) == 0; });
        return f - o.begin() >= 5 ? Ops(f - 5, f - 1) : Ops{};
    }
};
} // namespace

TEST_F(Skyartec, SetUpInItsOrder) {
    h.start();
    Ops o = ops(h.frames());
    const u8 pairs[41][2] = {
        {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
        {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
        {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
        {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
        {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
        {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
    };
    Ops want;
    for (const auto &p : pairs)
        want.push_back(w(p[0], p[1]));
    want.insert(want.end(), {w(0x00, 0x2F), w(0x02, 0x6F), w(0x3E, 0xC6), "SFTX", "SFRX", "? 32", "SIDLE",
                             "r 70", "r 71"});
    ASSERT_GE(o.size(), want.size());
    EXPECT_EQ(Ops(o.end() - (long)want.size(), o.end()), want) << join(o);
    EXPECT_TRUE(h.bind_calls.empty()) << "binding is not announced";
}

TEST_F(Skyartec, IdsNeverHaveAZeroByte) {
    struct Case {
        u32 fixed_id;
        u8 partnum, version;
        u32 id;
    };
    const Case cases[] = {
        {0, 0x00, 0x00, nrf::ID_SEED},
        {0, 0x80, 0x03, 0x32CE722F},
        {123456, 0, 0, 0x5084A86F},
        // 4a2f * 10001 cancels the constant's two low bytes, which then stand in for them.
        {0x4A2F, 0, 0, 0xF8EA4A2F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        ProtocolHarness h2(PROTOCOL_SKYARTEC);
        FakeCc2500 chip2;
        chip2.regs[0x30] = c.partnum;
        chip2.regs[0x31] = c.version;
        Model.fixed_id = c.fixed_id;
        h2.start();
        ASSERT_TRUE(h2.run_callbacks(1));
        ASSERT_EQ(chip2.sent.size(), 1u);
        const Bytes p = chip2.sent[0].packet;
        EXPECT_EQ((u32)p[4] << 24 | (u32)p[5] << 16 | (u32)p[6] << 8 | p[7], c.id);
    }
}

TEST_F(Skyartec, BindThenDataPacketsInTheCycle) {
    const s32 v[7] = {10000, -10000, 5000, -2500, 15000, -15000, 1};
    for (int i = 0; i < 7; i++)
        Channels[i] = v[i];
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(1));
    EXPECT_EQ(address_before_packet(), (Ops{w(0x04, 0x7D), w(0x05, 0x7D), w(0x09, 0x7D), w(0x0A, 0x7D)}));
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    EXPECT_EQ(address_before_packet(), (Ops{w(0x04, 0x2F), w(0x05, 0x4A), w(0x09, 0xC5), w(0x0A, 0xB2)}));
    ASSERT_TRUE(h.run_callbacks(10));
    ASSERT_EQ(chip.sent.size(), 7u);
    EXPECT_EQ(hex(chip.sent[0].packet), "0b 7d 01 01 b2 c5 4a 2f 00 00 c5 d6");
    // Channels big-endian, 0..1280, with the two XOR bytes and the sum of the high bytes.
    EXPECT_EQ(hex(chip.sent[1].packet), "13 c5 01 05 00 00 00 03 c0 01 e0 05 00 00 00 02 80 a0 22 0e");
    EXPECT_EQ(chip.sent[5].packet, chip.sent[1].packet);
    EXPECT_EQ(chip.sent[6].packet[0], 0x0B) << "a bind packet opens the next cycle";
    Ops o = ops(h.frames());
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x3E, 0xC6)), 1) << "the power once a cycle";
    for (u16 d : h.delays())
        EXPECT_EQ(d, 3000);
}
