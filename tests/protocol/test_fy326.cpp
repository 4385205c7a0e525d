// FY326 on a fake nRF24L01: the ID and hop list, the one bind packet and the fixed receiver ID
// of "FY326", the "FY319" dialog with the receiver (and its end when the dialog is closed),
// data bytes of known channels, the printed packets.
#include "protocol/nrf_test.h"

namespace {
// The values are stored in proto_opts[0], so their order must match the choices of the Format
// option.
enum { FY326, FY319 };
constexpr u32 FID = 0x31415926;

// The first four bytes are the generator state, high byte first, and the fifth is the low byte of
// the state four rand32_r steps later. The four must be copied out before the loop, which changes
// s.
Bytes fy_txid(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    Bytes id = {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s, 0};
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    id[4] = (u8)s;
    return id;
}

class Fy326 : public NrfTest {
  protected:
    Fy326() : NrfTest(PROTOCOL_FY326) { Model.fixed_id = FID; }
};
} // namespace

// Nine callbacks send seven packets, one bind and six data, so two callbacks send nothing.
TEST_F(Fy326, OneBindPacketThenTheFixedReceiverIdAndFiveHops) {
    const Bytes id = fy_txid(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_03_SETUP_AW][0], 0x01) << "3-byte addresses";
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    EXPECT_EQ(chip.regs[NRF24L01_11_RX_PW_P0][0], 15);
    EXPECT_EQ(chip.regs[NRF24L01_1D_FEATURE][0], 0x07);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    std::string out = run_printing(9);
    ASSERT_EQ(chip.sent.size(), 7u);
    const Bytes bind = {id[3], 0x55, 100, 100, 100, 100, id[0], id[1], id[2], 0, 0, 0, 0, 0xAA, id[4]};
    EXPECT_EQ(chip.sent[0].data, bind);
    EXPECT_EQ(chip.sent[0].channel, 0x17);
    EXPECT_EQ(chip.sent[0].addr, (Bytes{0x15, 0x59, 0x23}));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 4), (std::vector<u16>{300, 1500, 1500, 1500}));
    // Each hop takes one nibble of the ID and has its own block of 16 channels, so no two can be
    // equal. An id[0] of A7 gives 07 and 1A.
    const u8 hops[5] = {(u8)(id[0] & 0xF), (u8)((id[0] >> 4) + 0x10), (u8)((id[1] & 0xF) + 0x20),
                        (u8)((id[1] >> 4) + 0x30), (u8)((id[2] >> 4) + 0x40)};
    // Packet 0 was the bind packet, hence i - 1; the sixth data packet is back on hops[0].
    for (size_t i = 1; i < chip.sent.size(); i++) {
        EXPECT_EQ(chip.sent[i].channel, hops[(i - 1) % 5]);
        EXPECT_EQ(chip.sent[i].data[13], 0x7E) << "the receiver's ID";
        EXPECT_EQ(chip.sent[i].data[6], 0xAA);
    }
    char want[80];
    snprintf(want, sizeof want, "chan 0x17, bind 1, data %02x 55 64 64 64 64", id[3]);
    EXPECT_NE(out.find(want), std::string::npos) << out;
}

TEST_F(Fy326, DataOfKnownChannels) {
    const Bytes id = fy_txid(FID);
    start();
    h.run_callbacks(3);
    // The 30000 on channel 4 shows the limit: at 100 + value / 100 it would be 400 and wrap to 90
    // in a byte, but no stick byte exceeds C8 = 200. A switch channel counts as on from 1.
    set_channels({-10000, 10000, 0, 30000, 0, 1, 0, 0, 1, 1, 1});
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent.back().data,
              (Bytes{id[3], 0xC7, 0xC8, 0xC8, 0x00, 0x64, 0xAA, id[1], id[2], 0x0A, 0x0A, 0xF6, 0, 0x7E, id[4]}));
    Model.proto_opts[1] = 1; // Expert off
    set_channels({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent.back().data[1], 0x00);
}

TEST_F(Fy326, Fy319WaitsForTheReceiverThenAnswersIt) {
    Model.proto_opts[0] = FY319;
    const Bytes id = fy_txid(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_03_SETUP_AW][0], 0x03) << "5-byte addresses";
    ASSERT_TRUE(h.run_callbacks(20));
    EXPECT_TRUE(chip.sent.empty()) << "listening";
    EXPECT_EQ(h.delays(), std::vector<u16>(20, 300)) << "polls let time move";
    // The filler 33 shows which bytes the answer copies from the receiver's packet; byte 13 is the
    // receiver ID that the data packets must carry later.
    Bytes hello(15, 0x33);
    hello[13] = 0x5A;
    chip.receive(hello);
    // 255 answers and the first data packet need 256 sends, which leaves one callback over.
    h.run_callbacks(257);
    ASSERT_GE(chip.sent.size(), 256u);
    const u8 ch0 = id[0] & 0x7F;
    Bytes answer = hello;
    answer[0] = id[3], answer[1] = 0x80, answer[14] = id[4];
    for (int i = 2; i <= 5; i++)
        answer[i] = ch0;
    for (int i = 0; i < 255; i++) {
        // The first five answers carry 80 in byte 1, the other 250 carry 40.
        answer[1] = i < 5 ? 0x80 : 0x40;
        ASSERT_EQ(chip.sent[i].data, answer) << i;
        EXPECT_EQ(chip.sent[i].channel, 0x17);
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    const Bytes &data = chip.sent[255].data;
    EXPECT_EQ(chip.sent[255].channel, ch0) << "all five hops alike";
    EXPECT_EQ(data[13], 0x5A);
    EXPECT_EQ(Bytes(data.begin() + 6, data.begin() + 9), (Bytes{128, 127, 128})) << "sticks, not the ID";
}

// Without a receiver the polling would go on, so clearing the bind state is what lets data start.
// Byte 13 then keeps AA, and the 300 delay of the polls gives way to 1500.
TEST_F(Fy326, Fy319StopsWaitingWhenTheBindDialogIsClosed) {
    Model.proto_opts[0] = FY319;
    start();
    h.run_callbacks(5);
    PROTOCOL_SetBindState(0);
    h.run_callbacks(3);
    ASSERT_FALSE(chip.sent.empty());
    EXPECT_EQ(chip.sent.back().data[13], 0xAA) << "no receiver ID came";
    EXPECT_EQ(h.delays().back(), 1500);
}

TEST_F(Fy326, Commands) {
    EXPECT_EQ(FY326_Cmds(PROTOCMD_NUMCHAN), 11);
    EXPECT_EQ(option_texts(FY326_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "FY326", "FY319", "|", "Expert", "On", "Off", "|", "|"}));
}
