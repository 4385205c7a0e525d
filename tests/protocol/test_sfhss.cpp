// S-FHSS end to end: the chip set-up, the calibration of all 30 channels, the ID with its runs
// broken up, packets of known channels, the channel step for every hop code and the cycle's
// timing, compared byte for byte on the bus. The expected packets were worked out from the
// bit layout with a scratch script, not from the protocol code.
#include "protocol/fake_cc2500.h"
#include "protocol/harness.h"

#include "mixer.h"

#include <gtest/gtest.h>

#include <set>

namespace {
class Sfhss : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_SFHSS};
    FakeCc2500 chip;
    // Draws from the shared generator until its next draw gives hop code `code` (each draw
    // returns the state, from which the next one follows).
    static void next_code(u8 code) {
        for (;;) {
            u32 t = rand32();
            if (rand32_r(&t, 0) % 28 == code) return;
        }
    }
    // Runs the calibration and returns the channels of the next n packets.
    std::vector<u8> hops(int n) {
        h.start();
        EXPECT_TRUE(h.run_callbacks(31));
        chip.sent.clear();
        EXPECT_TRUE(h.run_callbacks(n * 3 / 2 + 3));
        std::vector<u8> v;
        for (const auto &s : chip.sent)
            v.push_back((u8)((s.channel - 16) / 6));
        v.resize((size_t)n);
        return v;
    }
};
} // namespace

TEST_F(Sfhss, SetUpThenEveryChannelCalibratedOnce) {
    h.start();
    Ops o = ops(h.frames());
    const u8 table[0x27] = {0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00,
                            0x5C, 0x4E, 0xC4, 0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D,
                            0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B, 0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11};
    Ops want = {"SIDLE"};
    for (u8 r = 0; r < 0x27; r++)
        want.push_back(w(r, table[r]));
    want.insert(want.end(), {w(0x00, 0x2F), w(0x02, 0x6F), w(0x3E, 0xC6)});
    ASSERT_GE(o.size(), want.size());
    EXPECT_EQ(Ops(o.end() - (long)want.size(), o.end()), want) << join(o);
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());

    h.clear();
    ASSERT_TRUE(h.run_callbacks(31));
    o = ops(h.frames());
    EXPECT_EQ(std::count(o.begin(), o.end(), "SCAL"), 30);
    EXPECT_EQ(o[1], w(0x0A, 16));
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x0A, 29 * 6 + 16)), 1);
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d, std::vector<u16>(31, 2000));
    EXPECT_TRUE(chip.sent.empty());

    // The first packet goes out on channel 0 with the calibration stored for it.
    h.clear();
    ASSERT_TRUE(h.run_callbacks(1));
    o = ops(h.frames());
    const Ops fast = {
        "SIDLE", w(0x0A, 16),
        "? " + hex({0x63, FakeCc2500::fscal(0, 16), FakeCc2500::fscal(1, 16), FakeCc2500::fscal(2, 16)})};
    EXPECT_EQ(Ops(o.begin(), o.begin() + 3), fast) << join(o);
}

TEST_F(Sfhss, PacketsOfKnownChannels) {
    next_code(13);
    const s32 v[8] = {10000, -10000, 5000, -2500, 15000, -15000, 1, 0};
    for (int i = 0; i < 8; i++)
        Channels[i] = v[i];
    h.start();
    ASSERT_TRUE(h.run_callbacks(31 + 2));
    ASSERT_EQ(chip.sent.size(), 2u);
    // ID 23 f4 from e0af2fc4; a = 0x56, b = 0x38a, c = 0x123, d = 0x259 (channels 1..4).
    EXPECT_EQ(hex(chip.sent[0].packet), "81 23 f4 00 00 02 2b 3c 52 91 b2 b3 42");
    EXPECT_EQ(chip.sent[1].channel, chip.sent[0].channel) << "both halves on one channel";
    EXPECT_EQ(chip.sent[1].packet[12], 0x4B) << "state 11, code 13 << 6";
    // The second half: +-150 % go out as +-100 %.
    Bytes p = chip.sent[1].packet;
    EXPECT_EQ(hex(Bytes(p.begin() + 5, p.begin() + 11)), "02 2b 3c 52 f8 2f");
    ASSERT_TRUE(h.run_callbacks(3));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.end() - 5, d.end()), (std::vector<u16>{1650, 2000, 3150, 1650, 2000}));
    EXPECT_EQ(chip.sent[2].packet[5] >> 3, 15) << "0 + 13 + 2";
}

TEST_F(Sfhss, HopCodeZeroVisitsEvenThenOddChannels) {
    next_code(0);
    std::vector<u8> want;
    for (int pass = 0; pass < 2; pass++) {
        for (u8 c = 0; c < 30; c += 2)
            want.insert(want.end(), {c, c});
        for (u8 c = 1; c < 30; c += 2)
            want.insert(want.end(), {c, c});
    }
    EXPECT_EQ(hops(120), want);
}

TEST_F(Sfhss, EveryHopCodeKeepsWithinTheThirtyChannels) {
    for (u8 code = 0; code < 28; code++) {
        SCOPED_TRACE((int)code);
        ProtocolHarness h2(PROTOCOL_SFHSS);
        FakeCc2500 chip2;
        next_code(code);
        h2.start();
        ASSERT_TRUE(h2.run_callbacks(31 + 300));
        std::set<int> seen;
        for (const auto &s : chip2.sent) {
            int ch = (s.channel - 16) / 6;
            ASSERT_EQ((s.channel - 16) % 6, 0);
            ASSERT_LT(ch, 30) << "channel 30 is never used";
            seen.insert(ch);
            EXPECT_EQ(s.packet[11] & 7, (code >> 2) & 7);
        }
        EXPECT_GT(seen.size(), 1u);
    }
}

TEST_F(Sfhss, ChangedTuningAndPowerApplyInTheTuneStep) {
    h.start();
    ASSERT_TRUE(h.run_callbacks(31 + 2));
    h.clear();
    Model.proto_opts[0] = 5;
    Model.proto_opts[1] = -4;
    Model.tx_power = TXPOWER_1mW;
    ASSERT_TRUE(h.run_callbacks(1));
    Ops o = ops(h.frames());
    EXPECT_EQ(o, (Ops{w(0x0C, 0x05), w(0x0F, 0xC0), w(0x3E, 0x6E)}));
}
