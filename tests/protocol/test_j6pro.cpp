// J6Pro end to end: the chip set-up, the bind handshake with a receiver's answer (refused when
// it does not echo our ID), the channel choice with SOP code and CRC seed from the chip ID, and
// the data frames, compared byte for byte on the bus. The expected values were worked out from
// the layouts by hand, not from the protocol code.
#include "protocol/harness.h"

#include "mixer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
using Bytes = std::vector<u8>;

const u8 MFG[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// A CYRF6936 whose receive status shows a clean packet of 15 bytes.
class ReceivingCyrf : public FakeCyrf {
  public:
    void select(int module, bool selected) override {
        if (selected) first = true;
        FakeCyrf::select(module, selected);
    }
    u8 xfer(int module, u8 out) override {
        if (module == CYRF6936 && first) {
            first = false;
            reg = out;
        } else if (module == CYRF6936 && reg == CYRF_07_RX_IRQ_STATUS) {
            FakeCyrf::xfer(module, out);
            return 0x1A;
        }
        return FakeCyrf::xfer(module, out);
    }

  private:
    bool first = false;
    u8 reg = 0;
};

class J6Pro : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_J6PRO};
    ReceivingCyrf chip;
    void SetUp() override {
        memcpy(chip.mfg_id, MFG, 6);
        chip.regs[CYRF_0A_RX_LENGTH] = 0x0F;
    }
    std::vector<Bytes> packets() const { return cyrf_tx_packets(h.frames()); }
    std::vector<u8> written(u8 reg) const {
        std::vector<u8> v;
        for (auto [r, val] : cyrf_writes(h.frames()))
            if (r == reg) v.push_back(val);
        return v;
    }
    Bytes multi(u8 reg) const {
        Bytes last;
        for (const CyrfAccess &a : cyrf_accesses(h.frames()))
            if (a.write && a.reg == reg) last = a.data;
        return last;
    }
};
} // namespace

TEST_F(J6Pro, SetUpThenFramesOfFourPacketsOnThreeChannels) {
    Channels[0] = 10000;  // 1023
    Channels[1] = -10000; // 0
    Channels[2] = 5000;   // 768
    Model.num_channels = 4;
    h.start();
    std::vector<std::pair<u8, u8>> w = cyrf_writes(h.frames());
    const std::vector<std::pair<u8, u8>> want = {
        {0x28, 0x02}, {0x32, 0x3C}, {0x35, 0x14}, {0x1C, 0x05}, {0x1B, 0x55}, {0x06, 0x4A},
        {0x03, 0x2F}, {0x12, 0x0E}, {0x10, 0xEE}, {0x1F, 0x00}, {0x1E, 0x00},
    };
    ASSERT_GE(w.size(), want.size());
    using Writes = std::vector<std::pair<u8, u8>>;
    EXPECT_EQ(Writes(w.begin(), w.begin() + (long)want.size()), want);
    EXPECT_EQ(hex(multi(CYRF_23_DATA_CODE)), "02 f9 93 97 02 fa 5c e3 01 2b f1 db 01 32 be 6f");
    EXPECT_EQ(hex(multi(CYRF_24_PREAMBLE)), "02 33 33");
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());

    h.clear();
    ASSERT_TRUE(h.run_callbacks(8));
    EXPECT_EQ(h.bind_calls, std::vector<u32>{0});
    // SOP row (11 + 22 + 33 + 44 - 66) mod 19 = 11; seed (33 + 44 - 55 + 66) << 8 | (22 - 55 + 66).
    EXPECT_EQ(hex(multi(CYRF_22_SOP_CODE)), "e2 f8 cc 91 3c 37 cc 91");
    EXPECT_EQ(written(CYRF_15_CRC_SEED_LSB).back(), 0x33);
    EXPECT_EQ(written(CYRF_16_CRC_SEED_MSB).back(), 0x88);
    // Quiet everywhere: 8, 13, 18 (five apart from 8), the first used again fourth.
    std::vector<u8> tuned = written(CYRF_00_CHANNEL);
    ASSERT_GE(tuned.size(), 8u);
    EXPECT_EQ(std::vector<u8>(tuned.end() - 8, tuned.end()), (std::vector<u8>{8, 13, 18, 8, 8, 13, 18, 8}));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 8u);
    // Eight channels sent whatever the model's count; slots 9..12 all ones. Top bits:
    // 3, 0, 3, 2 | 2, 2, 2, 2 | 3, 3, 3, 3 -> b3 aa ff.
    EXPECT_EQ(hex(p[0]), "aa ff 00 00 00 00 00 00 00 ff ff ff ff b3 aa ff");
    EXPECT_EQ(p[4], p[0]);
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.end() - 4, d.end()), (std::vector<u16>{3550, 3550, 3550, 13900}));
}

TEST_F(J6Pro, SeedFromAChipIdWhoseSumsGoBelowZero) {
    const u8 mfg[6] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00};
    memcpy(chip.mfg_id, mfg, 6);
    h.start();
    ASSERT_TRUE(h.run_callbacks(1));
    // (0 + 0 - 255 + 0) and (0 - 255 + 0) both wrap to 1.
    EXPECT_EQ(written(CYRF_15_CRC_SEED_LSB).back(), 0x01);
    EXPECT_EQ(written(CYRF_16_CRC_SEED_MSB).back(), 0x01);
}

TEST_F(J6Pro, BindHandshakeAcceptsOnlyAnAnswerEchoingOurId) {
    Model.fixed_id = 0x01020304; // XORed into the first four ID bytes, lowest first
    const Bytes id = {0x15, 0x21, 0x31, 0x45, 0x55, 0x66};
    Bytes wrong = {0x03, 0xAB, 0xCD, 0x15, 0x21, 0x31, 0x45, 0x55, 0x67, 0, 0, 0, 0, 0, 0};
    Bytes good = wrong;
    good[8] = 0x66;
    chip.rx_frames = {wrong, good};
    h.start();
    h.clear();
    PROTOCOL_Bind();
    ASSERT_TRUE(h.run_callbacks(1));
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER);
    ASSERT_TRUE(h.run_callbacks(5 + 6 + 4));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 2u + 6u + 4u);
    Bytes bind = {0x01, 0x01, 0x56};
    bind.insert(bind.end(), id.begin(), id.end());
    EXPECT_EQ(p[0], bind);
    EXPECT_EQ(p[1], bind) << "the wrong echo sent us back to the start";
    Bytes confirm = good;
    confirm[0] = 0x05;
    for (int i = 2; i < 8; i++)
        EXPECT_EQ(p[i], confirm) << i;
    EXPECT_EQ(p[8][0], 0xAA) << "then data";
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 12),
              (std::vector<u16>{3000, 30000, 500, 3000, 30000, 2000, 4600, 4600, 4600, 4600, 4600, 4600}));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{BIND_FOREVER, 0}));
    // Bind channels 0x52 (send), 0x53 (listen), 0x54 (confirm), at full power on the bind code.
    std::vector<u8> tuned = written(CYRF_00_CHANNEL);
    EXPECT_EQ(std::vector<u8>(tuned.begin(), tuned.begin() + 5),
              (std::vector<u8>{0x52, 0x53, 0x52, 0x53, 0x54}));
}
