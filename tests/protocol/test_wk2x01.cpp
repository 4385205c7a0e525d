// WK2801, WK2601 and WK2401 end to end: the chip set-up, bind packets and how binding ends,
// data packets of known channel values in every format and mode, the WK2801 beacon, hopping
// and timing, compared byte for byte on the bus. The expected packets were worked out from the
// packet layouts with a scratch script, not from the protocol code.
#include "protocol/harness.h"

#include "inputs.h"
#include "mixer.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {
using Bytes = std::vector<u8>;

// The fake chip's manufacturer ID. Without a fixed ID the transmitter ID comes from it, which is
// where the 59 7f in the expected packets originates; changing a byte here can invalidate them.
const u8 MFG[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// The channel values every packet test sends.
constexpr s32 VALUES[8] = {10000, -10000, 5000, -2500, 0, 7777, -1, 10000};

// The harness is declared before the chip, so it is built first and destroyed last. Tests that
// loop over cases create their own pair in the same order.
class WkTest : public ::testing::Test {
  protected:
    explicit WkTest(enum Protocols p) : h(p) {}
    ProtocolHarness h;
    FakeCyrf chip;

    // The ID has to be in the chip before h.start(), which is why it is set here and not in the
    // tests.
    void SetUp() override { memcpy(chip.mfg_id, MFG, 6); }
    void set_values() {
        for (int i = 0; i < 8; i++)
            Channels[i] = VALUES[i];
    }
    // Collects from the frames recorded since the last h.clear(), so packet indices count from
    // there.
    std::vector<Bytes> packets() const { return cyrf_tx_packets(h.frames()); }
    std::vector<u8> channels_tuned() const {
        std::vector<u8> v;
        // Writes to other registers are skipped, leaving the tuned channels in order, repeats
        // included.
        for (auto [reg, val] : cyrf_writes(h.frames()))
            if (reg == CYRF_00_CHANNEL) v.push_back(val);
        return v;
    }
};
struct Wk2801 : WkTest {
    Wk2801() : WkTest(PROTOCOL_WK2801) {}
};
struct Wk2601 : WkTest {
    Wk2601() : WkTest(PROTOCOL_WK2601) {}
};
struct Wk2401 : WkTest {
    Wk2401() : WkTest(PROTOCOL_WK2401) {}
};
} // namespace

TEST_F(Wk2801, SetUpWritesTheRegistersThenScansForChannels) {
    Model.tx_power = TXPOWER_10mW;
    h.start();
    std::vector<std::pair<u8, u8>> w = cyrf_writes(h.frames());
    const std::vector<std::pair<u8, u8>> want = {
        {0x03, 0x2C}, {0x06, 0x4A}, {0x0B, 0x00}, {0x0C, 0xC0}, {0x0D, 0x04}, {0x0F, 0x2C},
        {0x10, 0xEE}, {0x1B, 0x55}, {0x1C, 0x05}, {0x1D, 0x18}, {0x32, 0x3C}, {0x35, 0x14},
        {0x1E, 0x90}, {0x1F, 0x00}, {0x01, 0x10}, {0x0F, 0x2C}, {0x28, 0x02}, {0x27, 0x02},
        {0x0F, 0x28}, {0x1E, 0x10}, {0x0E, 0x20}, {0x0F, 0x2C}, {0x0F, 0x28}, {0x0E, 0x80},
    };
    // The channel scan adds more writes after the fixed part, so the list may be longer and just
    // its head is compared.
    ASSERT_GE(w.size(), want.size());
    using Writes = std::vector<std::pair<u8, u8>>;
    EXPECT_EQ(Writes(w.begin(), w.begin() + (long)want.size()), want) << dump(h.frames());
    std::vector<CyrfAccess> a = cyrf_accesses(h.frames());
    // The code is eight bytes in one access, so it is searched for among the accesses, which keep
    // their full data, rather than among the register and value pairs.
    auto sop =
        std::find_if(a.begin(), a.end(), [](const CyrfAccess &x) { return x.reg == CYRF_22_SOP_CODE; });
    ASSERT_NE(sop, a.end());
    EXPECT_EQ(hex(sop->data), "df b1 c0 49 62 df c1 49");
    // The scan tunes channels too, so the last write is the one that tells where transmission
    // begins.
    EXPECT_EQ(channels_tuned().back(), 0x04) << "transmission starts on the first of 4, 8, 12";
    EXPECT_EQ(h.bind_calls, std::vector<u32>{8344});
}

TEST_F(Wk2801, BindPacketsThenDataThenTheBeacon) {
    set_values();
    // Index 2 is channel 3. Channels 1 and 2 get no fail-safe, so their mask bits and values in
    // the beacon stay 0.
    Model.limits[2].flags |= CH_FAILSAFE_EN;
    Model.limits[2].failsafe = -50;
    Model.limits[3].flags |= CH_FAILSAFE_EN;
    Model.limits[3].failsafe = 100;
    h.start();
    h.clear();
    // A packet takes two callbacks. Eleven packets are three for binding and eight bound ones, the
    // last of which is the beacon.
    ASSERT_TRUE(h.run_callbacks(2 * 11));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 11u);
    // Template, hop channels, ID 59 7f, packet 0 with ID bits 16..19 above it, check bytes.
    EXPECT_EQ(hex(p[0]), "c5 34 04 08 60 0c ff 00 00 32 59 7f 10 00 4f af");
    EXPECT_EQ(p[2][12], 0x12) << "the third bind packet";
    // Magnitudes 400, 400, 200, 100, 0, 311, 0, 400; top bits 1 1 0 0 0 1 0 1; signs of 2 and 4.
    EXPECT_EQ(hex(p[3]), "90 90 c8 64 50 00 37 00 90 11 59 7f 13 0a 50 8e");
    EXPECT_EQ(h.bind_calls, std::vector<u32>{0}) << "three bind packets";
    // The eighth bound packet: fail-safe mask and values of channels 3, 2, 1, 4 (-50 and 100
    // + 128), half 0, the hop channels, 0x99 without a fixed ID.
    EXPECT_EQ(hex(p[10]), "09 4e 00 00 00 e4 04 08 0c 99 59 7f 1a 00 1a fa");
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
}

TEST_F(Wk2801, BeaconsAlternateHalves) {
    Model.limits[7].flags |= CH_FAILSAFE_EN;
    // The lowest value encodes as 0, the same as no fail-safe, so the mask bit is what tells them
    // apart.
    Model.limits[7].failsafe = -128;
    h.start();
    h.clear();
    // Three bind packets and two groups of eight put the beacons at indices 10 and 18.
    ASSERT_TRUE(h.run_callbacks(2 * 19));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 19u);
    EXPECT_EQ(p[10][4], 0x00);
    // Half 1: channel 8 is the fourth of channels 5..8, its value -128 + 128 = 0.
    EXPECT_EQ(hex(p[18]), "08 00 00 00 40 00 04 08 0c 99 59 7f 16 00 fd 03");
}

TEST_F(Wk2801, FixedIdStartsBoundAndItsBindLastsOneBeacon) {
    Model.fixed_id = 0xC1234; // bits 8..17 up by two, bits 8..9 from 18..19: 0x4B34
    h.start();
    EXPECT_TRUE(h.bind_calls.empty());
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    h.clear();
    // With a fixed ID there are no bind packets in front, so the eighth packet, index 7, is
    // already the beacon.
    ASSERT_TRUE(h.run_callbacks(2 * 8));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 8u);
    // The low byte 34 is unchanged. Bits 8..17 are 0x012, times four 0x48, plus the top two bits 3
    // gives 4B. Nothing reaches bits 16..19, so the last byte is just packet number 0.
    EXPECT_EQ(hex(Bytes(p[0].begin() + 10, p[0].begin() + 13)), "34 4b 00");
    EXPECT_EQ(p[7][9], 0x1B) << "bound";

    PROTOCOL_Bind();
    EXPECT_EQ(h.bind_calls, std::vector<u32>{8344});
    ASSERT_TRUE(h.run_callbacks(2 * 16));
    // The frames were not cleared, so the first eight packets are still in front: the next beacons
    // are at 15 and 23.
    p = packets();
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(p[15][9], 0xE4) << "the beacon asks to bind";
    EXPECT_EQ(p[23][9], 0x1B);
    // The closing 0 is recorded after the beacon that asked to bind, and the following beacon is
    // back to 0x1B.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{8344, 0}));
}

TEST_F(Wk2801, MovedSticksEndBindingAtOnce) {
    h.start();
    // The inputs move after h.start(), so they differ from the positions the protocol began with.
    EMU_HoldInput(INP_ELEVATOR, 8000);
    EMU_HoldInput(INP_AILERON, 8000);
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0][0], 0xC5) << "a data packet, not the bind packet";
    EXPECT_EQ(h.bind_calls, std::vector<u32>{0});
    // Held inputs belong to the emulator, not to the fixture, and would otherwise carry over into
    // later tests.
    EMU_ReleaseInputs();
}

TEST_F(Wk2801, TimingPollsAndHops) {
    // Three quiet channels among noisy ones leave the scan one sensible choice, which makes the
    // hop list predictable.
    for (int c = 0; c < 80; c++)
        chip.rssi[c] = (c == 20 || c == 50 || c == 70) ? 0 : 9;
    Model.tx_power = TXPOWER_1mW;
    u32 t0 = SIM_Now();
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2 * 12));
    std::vector<u16> d = h.delays();
    ASSERT_EQ(d.size(), 24u);
    // The two delays add up to 2800 per packet. The 1600 follows the transmission and the 1200 the
    // callback that polls for its end, or the reverse order would show here.
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], i % 2 ? 1200 : 1600) << i;
    EXPECT_EQ(h.callback_times()[0], t0 + 2800u) << "first packet 2800 after the start";
    // Twelve packets make three hops, and the third one wraps to 20.
    EXPECT_EQ(channels_tuned(), (std::vector<u8>{50, 70, 20})) << "a hop after every fourth packet";
    // A completed transmission ends the polling at once; the power is rewritten at each hop.
    std::vector<CyrfAccess> a = cyrf_accesses(h.frames());
    int polls = 0, power = 0;
    for (const CyrfAccess &x : a) {
        polls += !x.write && x.reg == CYRF_04_TX_IRQ_STATUS;
        power += x.write && x.reg == CYRF_03_TX_CFG && x.data == Bytes{0x2A};
    }
    // One status read for each of the twelve packets, since the fake chip reports completion at
    // the first.
    EXPECT_EQ(polls, 12);
    EXPECT_EQ(power, 3);
}

TEST_F(Wk2801, UnfinishedTransmissionsArePolledTwentyOneTimes) {
    chip.tx_completes = false;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    int polls = 0;
    for (const CyrfAccess &x : cyrf_accesses(h.frames()))
        polls += !x.write && x.reg == CYRF_04_TX_IRQ_STATUS;
    // The polling is bounded, so a chip that does not finish cannot hold the callback for ever.
    EXPECT_EQ(polls, 21);
    ASSERT_TRUE(h.run_callbacks(1));
    EXPECT_EQ(packets().size(), 2u) << "the next packet goes anyway";
}

TEST_F(Wk2601, BindPacketsThenDataInEachChannelMode) {
    struct Case {
        int mode;
        const char *pkts[3]; // packets 3, 4, 5 (f = 0, 1, 2)
    };
    // Byte 5 holds the low bits of B, byte 6 those of A, and the top nibble of byte 9 their upper
    // bits. In heli mode A = 796 = 0x31C and B = 1023 = 0x3FF appear as ff 1c with f in byte 9.
    const Case cases[] = {
        {0,
         {"90 90 c8 64 72 00 00 00 00 24 59 7f 13 ff 0a 06",
          "90 90 c8 64 72 00 00 00 00 25 59 7f 14 ff 0c 08",
          "90 90 c8 64 72 00 00 00 00 a6 59 7f 15 ff 8e 8a"}},
        // Heli, COL Inverted, COL Limit 50: A = |ch 6| 796, B = 1536 capped at 1023.
        {1,
         {"90 90 c8 64 72 00 00 04 02 24 59 7f 13 ff 0c 0c",
          "90 90 c8 64 72 ff 1c 04 02 f5 59 7f 14 ff 39 f9",
          "90 90 c8 64 72 00 00 04 02 a6 59 7f 15 ff 88 90"}},
        // 6+1: throttle 500 gives T 218 (da) and X 1023 - 500 * 1023 / 780 = 368.
        {2,
         {"90 90 da 64 72 00 00 00 00 24 59 7f 13 ff 18 18",
          "90 90 da 64 72 1c 00 00 00 c5 59 7f 14 ff e2 d6",
          "90 90 da 64 72 00 70 00 00 96 59 7f 15 ff dc fc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ProtocolHarness h2(PROTOCOL_WK2601);
        FakeCyrf chip2;
        // SetUp() prepared the fixture's own chip, so this one needs the ID as well or the
        // expected packets would not match.
        memcpy(chip2.mfg_id, MFG, 6);
        set_values();
        Model.proto_opts[0] = (s16)c.mode;
        // Options 1 and 2 are set in each mode, so modes 0 and 2 also show that they have no
        // effect there.
        Model.proto_opts[1] = 1;
        Model.proto_opts[2] = 50;
        h2.start();
        h2.clear();
        ASSERT_TRUE(h2.run_callbacks(2 * 6));
        // packets() reads the fixture's harness, so the frames of the local one are decoded
        // directly.
        std::vector<Bytes> p = cyrf_tx_packets(h2.frames());
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(hex(p[0]), "b9 45 04 08 b0 0c ff 00 00 32 59 7f 10 f1 7c 0a");
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(hex(p[3 + i]), c.pkts[i]) << "packet " << 3 + i;
        EXPECT_EQ(h2.bind_calls, std::vector<u32>{0});
    }
}

TEST_F(Wk2601, SixPlusOneThrottleCurve) {
    struct Case {
        s32 throttle;
        int T, X;
    };
    // X falls from 1023 at the bottom to 0 at centre, starts high again just above it and reaches
    // 0 at 780: 1023 - 780 * 1023 / 780. T is 511 at both ends and 218 between.
    const Case cases[] = {{-10000, 511, 1023}, {0, 218, 0}, {7800, 218, 0}, {10000, 511, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.throttle);
        ProtocolHarness h2(PROTOCOL_WK2601);
        Model.proto_opts[0] = 2;
        Channels[2] = c.throttle;
        h2.start();
        h2.clear();
        ASSERT_TRUE(h2.run_callbacks(2 * 6));
        const Bytes p = cyrf_tx_packets(h2.frames())[5]; // f = 2 carries X as A
        // T has nine bits, the top one in bit 2 of byte 4: 511 is FF with that bit set, 218 is DA
        // without it.
        EXPECT_EQ(p[2] | ((p[4] >> 2) & 1) << 8, c.T);
        // Bits 4 and 5 of byte 9, moved up by four, become bits 8 and 9 of X.
        EXPECT_EQ(p[6] | (p[9] & 0x30) << 4, c.X);
    }
}

TEST_F(Wk2401, IdWithBitZeroAndItsOwnByteTen) {
    set_values();
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2 * 4));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 4u);
    // Byte 10 is 18 here and e8 in the data packet: its low nibble 8 is the ID with bit 0 clear,
    // where the other two protocols send 59.
    EXPECT_EQ(hex(p[0]), "a5 23 04 08 d0 0c ff 00 00 32 18 7f 10 f0 1c 78");
    // Coarse and fine halves per channel: 512 +- 511 at full scale with fine 512 +- 512.
    EXPECT_EQ(hex(p[3]), "ff 00 01 00 e2 00 00 80 00 e6 e8 7f 13 f0 0e b2");
}

TEST_F(Wk2801, DeinitAndResetLeaveTheChipAlone) {
    h.start();
    h.clear();
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_RESET), 0) << "cannot tell: the probe asks the next protocol";
    PROTOCOL_DeInit();
    // Neither the reset nor the stop may touch the bus, so one check covers both calls.
    EXPECT_TRUE(h.frames().empty()) << dump(h.frames());
    // More than three packet periods of 2800, long enough for a leftover callback to appear.
    h.advance(10000);
    EXPECT_TRUE(h.delays().empty()) << "stopped";
}
