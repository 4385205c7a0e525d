// CG023 on a fake nRF24L01: the ID from the records with 0xAA avoided, 20 bind packets on
// channel 0x2D to the fixed address, the data channel, packet bytes of both formats with and
// without dynamic trims.
#include "protocol/xn297_frames.h"

namespace {
// Values of the Format option in proto_opts[0], in the order of its option texts.
enum { CG023, YD829 };
constexpr u32 FID = 0x00C0FFEE;
const Bytes ADDR = {0x26, 0xA8, 0x67, 0x35, 0xCC};

// Takes the ID low byte first by shifting, so the result does not depend on the host's byte order.
u16 records_id(u32 fixed_id) {
    u8 b[4] = {(u8)fixed_id, (u8)(fixed_id >> 8), (u8)(fixed_id >> 16), (u8)(fixed_id >> 24)};
    return (u16)Crc(b, 4);
}

class Cg023 : public NrfTest {
  protected:
    Cg023() : NrfTest(PROTOCOL_CG023) { Model.fixed_id = FID; }
    // Call it once binding is over, after at least 21 runs; from then on each run sends one data
    // packet.
    Bytes data_packet(std::initializer_list<s32> ch) {
        set_channels(ch);
        h.run_callbacks(1);
        return xn297::decode(chip.sent.back().data).payload;
    }
};
} // namespace

TEST_F(Cg023, BindsOnChannel2dThenSendsOnTheIdChannel) {
    const u16 c = records_id(FID);
    // Keeps six bits and sets bit 7, giving 0x80 to 0xBF. Adding 0x83 in eight bits then gives
    // data channels 3 to 66.
    const u8 id0 = (u8)((c & 0x3F) | 0x80);
    // 0xAA would be sent as 0xAB, and the expected bytes below would not match.
    ASSERT_NE(id0, 0xAA);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x00) << "1 Mbit/s";
    // 20 bind packets 8.2 ms apart take 164 ms.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{164}));
    // 20 bind packets, one run to switch over, then two data packets.
    ASSERT_TRUE(h.run_callbacks(23));
    std::vector<xn297::Frame> f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 22u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(chip.sent[i].channel, 0x2D);
        EXPECT_EQ(f[i].addr, ADDR);
        EXPECT_EQ(Bytes(f[i].payload.begin(), f[i].payload.begin() + 3), (Bytes{0xAA, id0, (u8)(c >> 8)}));
    }
    for (int i = 20; i < 22; i++) {
        EXPECT_EQ(chip.sent[i].channel, (u8)(id0 + 0x83));
        EXPECT_EQ(f[i].payload[0], 0x55);
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{164, 0}));
    EXPECT_EQ(h.delays().back(), 8200);
}

TEST_F(Cg023, AnIdOf0xAaBecomes0xAbAndTheChannelFollows) {
    u32 fid = 1;
    // 0xAA needs 0x2A in the low six bits of the CRC; the loop takes the first ID that has it.
    while ((((records_id(fid) & 0x3F) | 0x80)) != 0xAA)
        fid++;
    Model.fixed_id = fid;
    start();
    h.run_callbacks(22);
    EXPECT_EQ(xn297::decode(chip.sent[0].data).payload[1], 0xAB);
    EXPECT_EQ(chip.sent.back().channel, (u8)(0xAB + 0x83));
}

TEST_F(Cg023, DataOfKnownChannels) {
    start();
    h.run_callbacks(21);
    const u16 c = records_id(FID);
    const u8 id0 = (u8)((c & 0x3F) | 0x80), id1 = (u8)(c >> 8);
    // Throttle is clamped to 0xFF. Half left rudder is 0x1E, and bit 7 is added on the right side.
    // Elevator and aileron lie around 0x7F: 127 - 30 = 0x61 and 127 - 60 = 0x43.
    EXPECT_EQ(data_packet({-10000, 5000, 30000, -5000, 1, 1, 0, 0, 1}),
              (Bytes{0x55, id0, id1, 0, 0, 0xFF, 0x1E, 0x61, 0x43, 0x20, 0x20, 0x40, 0x40, 0x53, 0x00}));
    EXPECT_EQ(data_packet({0, 0, 0, 5000, 0, 0, 1, 1})[6], 0x9E) << "rudder right of centre";
    EXPECT_EQ(data_packet({0, 0, 0, 5000, 0, 0, 1, 1, 0})[13], 0x4C);
    Model.proto_opts[1] = 1; // Dyn Trims on
    Bytes p = data_packet({-10000, 5000, 0, -5000});
    // The resting values 0x20, 0x40, 0x40 now move with the sticks: by -8, -16 and +32.
    EXPECT_EQ(Bytes(p.begin() + 10, p.begin() + 13), (Bytes{0x18, 0x30, 0x60}));
}

TEST_F(Cg023, Yd829MirrorsTheAileronAndSendsTwiceAsOften) {
    Model.proto_opts[0] = YD829;
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{82}));
    h.run_callbacks(21);
    Bytes p = data_packet({-10000, 0, 0, 0, 0, 1, 0, 0, 1});
    // Mirrored about 0x7F: 127 + 60, where CG023 sends 127 - 60 = 0x43.
    EXPECT_EQ(p[8], 0xBB);
    EXPECT_EQ(p[13], 0x29);
    EXPECT_EQ(data_packet({0, 0, 0, 0, 0, 0, 1, 1, 0})[13], 0xC8);
    EXPECT_EQ(h.delays().back(), 4100);
}

TEST_F(Cg023, Commands) {
    EXPECT_EQ(CG023_Cmds(PROTOCMD_NUMCHAN), 9);
    EXPECT_EQ(CG023_Cmds(PROTOCMD_CURRENT_ID), FID);
    EXPECT_EQ(option_texts(CG023_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "CG023", "YD-829", "|", "Dyn Trims", "Off", "On", "|", "|"}));
}
