// Frsky-V8 end to end: the chip set-up, the ID and its CRC start, bind packets, data packets of
// known channels with their seed hopping, selectors and CRCs, compared byte for byte on the
// bus. The expected packets were worked out from the layouts with a scratch script (CRCs by
// their definitions), not from the protocol code.
#include "protocol/fake_cc2500.h"
#include "scratch.h"
#include "protocol/harness.h"

#include "mixer.h"

#include <gtest/gtest.h>

namespace {
// Without a transmitter ID or fixed ID the FrSky generator gives e0af2fc4: ID 2fc4, whose
// reflected CRC-8 is 1c.
class FrskyV8 : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_FRSKY1WAY};
    FakeCc2500 chip;
    void set_values() {
        const s32 v[8] = {10000, -10000, 5000, -2500, 15000, -15000, 1, 0};
        for (int i = 0; i < 8; i++)
            Channels[i] = v[i];
    }
};

std::string capture_start(ProtocolHarness &h) {
    return console_of([&] {
        h.start();
        fflush(stdout);
    });
}
} // namespace

TEST_F(FrskyV8, SetUpAndTheIdOnTheConsole) {
    EXPECT_EQ(capture_start(h), "2fc4 - 1c\n");
    Ops o = ops(h.frames());
    const Ops want = {w(0x17, 0x0C), w(0x18, 0x18), w(0x06, 0xFF), w(0x07, 0x04), w(0x08, 0x05),
                      w(0x3E, 0xFE), w(0x0B, 0x08), w(0x0C, 0x00), w(0x0D, 0x5C), w(0x0E, 0x58),
                      w(0x0F, 0x9D), w(0x10, 0xAA), w(0x11, 0x10), w(0x12, 0x93), w(0x13, 0x23),
                      w(0x14, 0x7A), w(0x15, 0x41), w(0x19, 0x16), w(0x1A, 0x6C), w(0x1B, 0x43),
                      w(0x1C, 0x40), w(0x1D, 0x91), w(0x21, 0x56), w(0x22, 0x10), w(0x23, 0xA9),
                      w(0x24, 0x0A), w(0x25, 0x00), w(0x26, 0x11), w(0x29, 0x59), w(0x2C, 0x88),
                      w(0x2D, 0x31), w(0x2E, 0x0B), w(0x03, 0x07), w(0x09, 0x00), w(0x00, 0x2F),
                      w(0x02, 0x6F), w(0x3E, 0xC6), "SIDLE"};
    ASSERT_GE(o.size(), want.size());
    EXPECT_EQ(Ops(o.end() - (long)want.size(), o.end()), want) << join(o);
    EXPECT_TRUE(h.bind_calls.empty()) << "no binding on INIT";
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
}

TEST_F(FrskyV8, DataPacketsHopBySeedAndCycleFiveSelectors) {
    set_values();
    Model.tx_power = TXPOWER_10mW;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(6));
    ASSERT_EQ(chip.sent.size(), 6u);
    const struct {
        u8 ch;
        const char *packet;
    } want[] = {
        {0x6A, "0e c4 2f aa 00 0f c8 0e c8 02 c8 0b 48 07 f7"},
        // Channels 5..8; +-150 % are sent as +-100 %.
        {0x92, "0e c4 2f e4 70 f0 c8 0e c8 02 c8 08 c8 08 46"},
        {0x42, "0e c4 2f a2 02 0f c8 0e c8 02 c8 0b 48 07 df"},
        {0x33, "0e c4 2f 3b 5c f0 c8 0e c8 02 c8 08 c8 08 a1"},
        {0x88, "0e c4 2f e2 2b 00 c8 0e c8 02 c8 0b 48 07 a1"},
        {0x2E, "0e c4 2f 3a 74 0f c8 0e c8 02 c8 0b 48 07 fd"},
    };
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(chip.sent[i].channel, want[i].ch) << i;
        EXPECT_EQ(hex(chip.sent[i].packet), want[i].packet) << i;
    }
    Ops o = ops(h.frames());
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x3E, 0xA9)), 1) << "the power once every five packets";
    for (u16 d : h.delays())
        EXPECT_EQ(d, 9006);
}

TEST_F(FrskyV8, TwoHundredBindPacketsThenData) {
    h.start();
    h.clear();
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER);
    ASSERT_TRUE(h.run_callbacks(201));
    ASSERT_EQ(chip.sent.size(), 201u);
    EXPECT_EQ(hex(chip.sent[0].packet), "0e 03 01 c4 2f 00 06 0b 10 15 1a 00 00 00 2d");
    EXPECT_EQ(hex(chip.sent[199].packet), "0e 03 01 c4 2f 2d e7 ec f1 f6 fb 00 00 00 7f");
    for (size_t i = 0; i < 200; i++)
        ASSERT_EQ(chip.sent[i].channel, 0) << i;
    EXPECT_EQ(chip.sent[200].packet[5], 0x0F) << "data after the last";
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{BIND_FOREVER, 0}));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d[0], 53460);
    EXPECT_EQ(d[199], 53460);
    EXPECT_EQ(d[200], 9006);
}

TEST_F(FrskyV8, ChangedTuningIsWrittenBeforeTheNextPacket) {
    h.start();
    ASSERT_TRUE(h.run_callbacks(1));
    h.clear();
    Model.proto_opts[0] = -3;
    Model.proto_opts[1] = 2;
    ASSERT_TRUE(h.run_callbacks(2));
    Ops o = ops(h.frames());
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x0C, 0xFD)), 1);
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x0F, 0x9F)), 1);
}
