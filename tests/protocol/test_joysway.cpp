// Joysway end to end: the chip start, the packets of known channels and the 255-packet cycle
// of IDs and channels, compared byte for byte on the bus, and the bounded chip start of both
// A7105 protocols written here. The expected packets were worked out by hand from the layout.
#include "protocol/fake_a7105.h"
#include "scratch.h"
#include "protocol/harness.h"

#include "mixer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Without a fixed ID: (ad9244d5 >> 8) | f8000000 from the generator.
const Bytes COMMON = {0x54, 0x75, 0xC5, 0x2A};
const Bytes ID = {0xF8, 0xAD, 0x92, 0x44};

class Joysway : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_JOYSWAY};
    FakeA7105 chip;
    std::vector<Sent> sent() const { return a7_sent(h.frames()); }
};

std::string capture_start(ProtocolHarness &h) {
    return console_of([&] {
        h.start();
        fflush(stdout);
    });
}
} // namespace

TEST_F(Joysway, ChipStartWithBothIds) {
    // The register table, 0x00 upward, FF not written.
    const u8 table[51] = {0x00, 0x62, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00,
                          0xF5, 0x00, 0x15, 0x9E, 0x4B, 0x00, 0x03, 0x56, 0x2B, 0x12, 0x4A, 0x02, 0x80,
                          0x80, 0x00, 0x0E, 0x91, 0x03, 0x0F, 0x16, 0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x3A,
                          0x06, 0x1F, 0x47, 0x80, 0x01, 0x05, 0x45, 0x18, 0x00, 0x01, 0x0F, 0x00};
    std::vector<A7Access> want;
    for (u8 r = 0; r < 51; r++)
        if (table[r] != 0xFF) want.push_back(W(r, {table[r]}));
    const std::vector<A7Access> calib = {S(A7105_PLL), W(0x02, {0x01}), R(0x02, {0}),   S(A7105_STANDBY),
                                         R(0x22, {0}), W(0x24, {0x13}), W(0x25, {0x09})};
    want.push_back(W(0x06, COMMON));
    want.insert(want.end(), calib.begin(), calib.end());
    want.push_back(W(0x06, ID));
    want.insert(want.end(), calib.begin(), calib.end());
    want.insert(want.end(), {W(0x0B, {0x33}), W(0x0C, {0x31}), W(0x28, {0x00}), S(A7105_STANDBY)});
    h.start();
    std::vector<A7Access> a = a7_accesses(h.frames());
    ASSERT_GE(a.size(), want.size());
    // The board's reset comes first; the set-up follows it.
    EXPECT_EQ(std::vector<A7Access>(a.end() - (long)want.size(), a.end()), want) << print(a);
}

TEST_F(Joysway, CycleOfIdsAndChannels) {
    Model.num_channels = 3;
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 5000;
    Channels[3] = -2500; // beyond the model's three channels
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(258));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 258u);
    // The cycle's first packet: 204, 0, 153 and 100 for the fourth.
    EXPECT_EQ(hex(s[0].data), "dd f8 ad 92 44 00 cc 00 64 64 99 64 64 64 30 e1");
    EXPECT_EQ(hex(s[1].data), "ff f8 ad 92 44 00 cc 00 64 64 99 64 64 64 aa 7d");
    EXPECT_EQ(s[255].data, s[0].data) << "255 packets to a cycle";
    std::vector<u8> ch;
    for (const Sent &x : s)
        ch.push_back(x.ch);
    EXPECT_EQ(std::vector<u8>(ch.begin(), ch.begin() + 8),
              (std::vector<u8>{0x0A, 0x30, 0x30, 0x30, 0x32, 0x30, 0x33, 0x30}));
    EXPECT_EQ(ch[254], 0x30 + (127 % 21)) << "the hop wraps from 0x44 to 0x30";
    EXPECT_EQ(ch[255], 0x0A);
    // IDs: common for packets 0 and 1, the model's from 2, common again at 255.
    std::vector<A7Access> a = a7_accesses(h.frames());
    std::vector<Bytes> ids;
    for (const A7Access &x : a)
        if (x.kind == 'W' && x.reg == 0x06) ids.push_back(x.data);
    EXPECT_EQ(ids, (std::vector<Bytes>{COMMON, ID, COMMON, ID}));
    for (u16 d : h.delays())
        ASSERT_EQ(d, 6000);
}

TEST_F(Joysway, FixedIdChangesTheId) {
    Model.fixed_id = 123456; // generator state c6cf010f
    h.start();
    EXPECT_EQ(PROTOCOL_CurrentID(), 123456u);
    ASSERT_TRUE(h.run_callbacks(1));
    const Bytes p = sent().at(0).data;
    EXPECT_EQ(hex(Bytes(p.begin() + 1, p.begin() + 5)), "f8 c6 cf 01");
}

TEST(A7105Start, DeadChipIsReportedAndTheProtocolStaysStopped) {
    struct Case {
        enum Protocols protocol;
        const char *message;
    };
    const Case cases[] = {
        {PROTOCOL_HUBSAN, "Hubsan: the A7105 did not start\n"},
        {PROTOCOL_JOYSWAY, "Joysway: the A7105 did not start\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        ProtocolHarness h(c.protocol);
        FakeA7105 chip;
        chip.calc_stuck = true;
        u32 t0 = SIM_Now();
        EXPECT_EQ(capture_start(h), c.message);
        EXPECT_GE(SIM_Now() - t0, 5u * 500u) << "five tries, each calibration waited out";
        EXPECT_LT(SIM_Now() - t0, 6u * 500u);
        h.advance(100000);
        EXPECT_TRUE(h.delays().empty()) << "nothing is sent";
    }
}
