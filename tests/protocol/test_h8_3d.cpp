// H8-3D on a fake nRF24L01: hop list from the ID, ten bind packets on the first channel, data
// bytes of known channels, the rudder dead band and the calibration stick positions.
#include "protocol/xn297_frames.h"

namespace {
constexpr u32 FID = 0x00FACADE;
const Bytes ADDR = {0xC4, 0x57, 0x09, 0x65, 0x21};

// The ID is the generator state itself, high byte first, with no further random steps.
Bytes h8_txid(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
}

class H83d : public NrfTest {
  protected:
    H83d() : NrfTest(PROTOCOL_H8_3D) { Model.fixed_id = FID; }
    // Sets all twelve channels, the missing ones to 0, so nothing is left over from an earlier
    // call, then returns the payload of the last packet sent. The bind phase must be over, which
    // takes 11 callbacks after start().
    Bytes data_packet(std::vector<s32> ch) {
        for (int i = 0; i < 12; i++)
            Channels[i] = i < (int)ch.size() ? ch[i] : 0;
        h.run_callbacks(1);
        return xn297::decode(chip.sent.back().data).payload;
    }
};
} // namespace

TEST_F(H83d, TenBindPacketsThenFourHops) {
    const Bytes id = h8_txid(FID);
    std::vector<u8> hops;
    // The nibble sum modulo 15 stays within a block of 15 channels, so the four hops differ: 6-20,
    // 21-35, 36-50 and 51-65. An ID byte A7 gives 17 % 15 = 2, so channel 8 as the first hop.
    for (int i = 0; i < 4; i++)
        hops.push_back((u8)(i * 15 + (((id[i] >> 4) + (id[i] & 0xF)) % 15) + 6));
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{4}));
    // Ten bind and four data packets in 15 callbacks: one callback sends nothing.
    ASSERT_TRUE(h.run_callbacks(15));
    std::vector<xn297::Frame> f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 14u);
    const u8 idsum = (u8)(id[0] + id[1] + id[2] + id[3]);
    Bytes bind = {0x13, id[0], id[1], id[2], id[3], 0, 0, 0x01, idsum};
    bind.resize(20, 0);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(f[i].payload, bind);
        EXPECT_EQ(f[i].addr, ADDR);
        EXPECT_EQ(chip.sent[i].channel, hops[0]);
    }
    for (int i = 10; i < 14; i++) {
        EXPECT_EQ(f[i].addr, ADDR);
        EXPECT_EQ(chip.sent[i].channel, hops[i - 10]);
        EXPECT_EQ(f[i].payload[5], i - 10) << "the hop index";
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{4, 0}));
    EXPECT_EQ(h.delays(), std::vector<u16>(15, 450));
}

TEST_F(H83d, DataOfKnownChannels) {
    const Bytes id = h8_txid(FID);
    start();
    h.run_callbacks(11);
    Bytes p = data_packet({-10000, 10000, 10000, 100, 1, 1, 1, 1, 1, 1, 10000});
    Bytes want = {0x13, id[0], id[1], id[2], id[3], 0, 0x08, 0x03, (u8)(id[0] + id[1] + id[2] + id[3]),
                  0xFF, 0x00, 0xBB, 0x43, 0x20, 0x20, 0x20, 0x20, 0x3D, 0xC4};
    u8 sum = 0;
    // The check covers bytes 9 to 18 and leaves out the header and ID. Here they add up to 894, so
    // the last byte is 7E.
    for (int i = 9; i < 19; i++)
        sum = (u8)(sum + want[i]);
    want.push_back(sum);
    EXPECT_EQ(p, want);
    EXPECT_EQ(data_packet({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10000})[18], 0x08) << "camera down";
}

TEST_F(H83d, RudderDeadBandAndCalibrationPositions) {
    start();
    h.run_callbacks(11);
    // Full deflection is BC = 80 + 60 steps, so one step is about 166.7: 166 still gives 0 and 167
    // gives 81. Negative values go without the 80 bit and begin at 2.
    const std::pair<s32, u8> rudder[] = {{166, 0}, {-166, 0}, {167, 0x81}, {-167, 2}, {10000, 0xBC}};
    for (auto [r, v] : rudder)
        EXPECT_EQ(data_packet({0, 0, 0, r})[10], v) << r;
    // Both calibration flags need channels 2 and 3 at their low ends; channels 1 and 4 together
    // choose the flag, both high for 20 and both low for 10.
    EXPECT_EQ(data_packet({10000, -10000, -10000, 10000})[18], 0x20);
    EXPECT_EQ(data_packet({-10000, -10000, -10000, -10000})[18], 0x10);
    EXPECT_EQ(data_packet({-10000, -10000, -9000, -10000})[18], 0x00) << "throttle not low enough";
}

TEST_F(H83d, Commands) {
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_NUMCHAN), 11);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_GETOPTIONS), 0);
    EXPECT_EQ(H8_3D_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
}
