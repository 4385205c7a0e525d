// CX10 on a fake nRF24L01: the XN297 set-up, four bind packets on channel 2, the hop list from
// the ID, the pulse-width packet of every format, the rate byte, and the Blue-A handshake.
#include "protocol/xn297_frames.h"

namespace {
// Values of the Format option in proto_opts[0], in the order of its option texts.
enum { GREEN, BLUE_A, DM007, Q282, JC3015_1, JC3015_2, MK33041, Q242 };
constexpr u32 FID = 0x12345678;
const Bytes ADDR = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

// Takes the state high byte first. The second byte is reduced to 0 to 47, so its upper nibble is
// at most 2, which bounds the last hop channel.
Bytes cx10_txid(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)(s >> 24), (u8)(((s >> 16) & 0xFF) % 48), (u8)(s >> 8), (u8)s};
}

class Cx10 : public NrfTest {
  protected:
    Cx10() : NrfTest(PROTOCOL_CX10) { Model.fixed_id = FID; }
    // The packet of the next data callback after setting the channels.
    Bytes data_packet(std::initializer_list<s32> ch) {
        // Needs binding to be over, or the run may send a bind packet or nothing.
        set_channels(ch);
        h.run_callbacks(1);
        return xn297::decode(chip.sent.back().data).payload;
    }
};
} // namespace

TEST_F(Cx10, BindsOnChannelTwoThenHopsOverTheIdChannels) {
    Bytes id = cx10_txid(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_01_EN_AA][0], 0x00);
    EXPECT_EQ(chip.regs[NRF24L01_02_EN_RXADDR][0], 0x01);
    EXPECT_EQ(chip.regs[NRF24L01_11_RX_PW_P0][0], 15);
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x00) << "1 Mbit/s";
    // Four packets at 1316 µs take about 5.3 ms, announced as 6.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{6}));
    ASSERT_TRUE(h.run_callbacks(10));
    std::vector<xn297::Frame> f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 9u) << "four bind packets, a callback to switch, then data";
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(f[i].addr, ADDR);
        EXPECT_EQ(chip.sent[i].channel, 2);
        // The four stick values are 0x05DC = 1500 µs, the centre, low byte first.
        EXPECT_EQ(f[i].payload, (Bytes{0xAA, id[0], id[1], id[2], id[3], 0xDC, 0x05, 0xDC, 0x05, 0xDC, 0x05,
                                       0xDC, 0x05, 0x00, 0x00}));
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{6, 0}));
    // Each nibble picks a channel in a band of its own: 3 to 18, 22 to 37, 45 to 60 and 64 to 66.
    // The bands do not overlap, so the four hops always differ.
    const u8 hops[4] = {(u8)((id[0] & 0xF) + 3), (u8)((id[0] >> 4) + 0x16), (u8)((id[1] & 0xF) + 0x2D),
                        (u8)((id[1] >> 4) + 0x40)};
    // Hopping starts at the first entry with the first data packet; the fifth one wraps round to
    // it.
    for (size_t i = 4; i < f.size(); i++) {
        EXPECT_EQ(chip.sent[i].channel, hops[(i - 4) % 4]) << i;
        EXPECT_EQ(f[i].payload[0], 0x55);
    }
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 6), (std::vector<u16>(6, 1316)));
}

TEST_F(Cx10, GreenDataOfKnownChannelsClampedBeforeScaling) {
    start();
    // Four bind packets, the run that switches, and one data packet, so the next run is sure to
    // send data.
    h.run_callbacks(6);
    Bytes id = cx10_txid(FID);
    // Aileron beyond full deflection is clamped to 1000 µs, not wrapped.
    EXPECT_EQ(data_packet({-20000, 5000, 0, 10000, 0, 1}),
              (Bytes{0x55, id[0], id[1], id[2], id[3], 0xE8, 0x03, 0xE2, 0x04, 0xDC, 0x05, 0xE8, 0x13, 0x00, 0x00}));
}

TEST_F(Cx10, RateByteFollowsChannelFive) {
    start();
    h.run_callbacks(6);
    // Both sides of each threshold: up to 0 is rate 0, from 1 to 4999 rate 1, from 5000 rate 2.
    const std::pair<s32, u8> cases[] = {{-10000, 0}, {0, 0}, {1, 1}, {4999, 1}, {5000, 2}, {10000, 2}};
    for (auto [ch5, rate] : cases)
        EXPECT_EQ(data_packet({0, 0, 0, 0, ch5})[13], rate) << ch5;
}

struct FormatCase {
    const char *name;
    int format;
    std::vector<s32> channels;
    // Lists just the positions a format is checked at; the other bytes of the packet are not
    // compared.
    std::vector<std::pair<int, u8>> bytes; // index, value
};

class Cx10Formats : public Cx10, public ::testing::WithParamInterface<FormatCase> {};

// Aileron at -10000 (1000 µs), elevator at +10000 (2000 µs) and rudder at -10000 (1000 µs) show
// which of them each format mirrors; the rest are switch bits.
const FormatCase format_cases[] = {
    {"Green", GREEN, {-10000, 10000, 0, -10000}, {{5, 0xE8}, {6, 0x03}, {7, 0xE8}, {8, 0x03}, {11, 0xD0}, {12, 0x07}}},
    {"DM007", DM007, {-10000, 10000, 0, -10000, 0, 0, 1, 1, 1},
     {{5, 0xD0}, {6, 0x07}, {7, 0xE8}, {13, 0x04}, {14, 0x06}}},
    {"Q282", Q282, {-10000, 10000, 0, -10000, 1, 1, 1, 1, 1, 1, 1, 1},
     {{5, 0xD0}, {6, 0x07}, {7, 0xE8}, {11, 0xE8}, {12, 0x13}, {13, 0x83}, {14, 0xFF}, {15, 0x10}, {16, 0x10},
      {17, 0xAA}, {18, 0xAA}, {19, 0x00}, {20, 0x00}}},
    {"Q242", Q242, {0, 0, 0, 0, 0, 0, 1, 1, 0, 1},
     {{13, 0x82}, {14, 0x11}, {15, 0x10}, {16, 0x10}, {17, 0x00}, {18, 0x00}}},
    {"JC3015_1", JC3015_1, {-10000, 10000, 0, 0, 0, 0, 1, 1}, {{5, 0xD0}, {7, 0xD0}, {14, 0x18}}},
    {"JC3015_2FlipMoves", JC3015_2, {0, 0, 0, 0, 0, 6000, 1}, {{12, 0x05}, {14, 0x18}}},
    {"JC3015_2FlipStays", JC3015_2, {0, 0, 0, 0, 0, 4000}, {{12, 0x15}, {14, 0x00}}},
    {"MK33041", MK33041, {0, 10000, 0, 0, 0, 0, 1, 1, 1, 1}, {{7, 0xD0}, {13, 0x84}, {14, 0x21}}},
};

TEST_P(Cx10Formats, PacketBytes) {
    const FormatCase &c = GetParam();
    Model.proto_opts[0] = (s16)c.format;
    start();
    h.run_callbacks(6);
    set_channels({});
    for (size_t i = 0; i < c.channels.size(); i++)
        Channels[i] = c.channels[i];
    h.run_callbacks(1);
    Bytes p = xn297::decode(chip.sent.back().data).payload;
    // The two Q formats send six bytes more than the others in this table.
    ASSERT_EQ(p.size(), (c.format == Q282 || c.format == Q242) ? 21u : 15u);
    for (auto [i, v] : c.bytes)
        EXPECT_EQ(p[i], v) << "byte " << i;
}

// The names become part of the test names, so they must be unique and hold no hyphen: hence
// JC3015_1 here and JC3015-1 in the option text.
INSTANTIATE_TEST_SUITE_P(Cx10, Cx10Formats, ::testing::ValuesIn(format_cases),
                         [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

TEST_F(Cx10, QFormatsHopOnFixedChannels) {
    for (auto [format, first] : {std::pair{Q282, 0x46}, std::pair{Q242, 0x48}}) {
        ProtocolHarness hh(PROTOCOL_CX10);
        FakeNrf nrf;
        Model.fixed_id = FID;
        Model.proto_opts[0] = (s16)format;
        hh.start();
        // Four bind packets, the switch and four data packets, exactly one round of the hop list.
        hh.run_callbacks(9);
        std::vector<u8> c = nrf.channels();
        // Skips the bind packets. The channels do not come from the ID: Q282 uses 0x46, 0x48,
        // 0x4A, 0x4C and Q242 starts two higher.
        EXPECT_EQ(std::vector<u8>(c.begin() + 4, c.end()),
                  (std::vector<u8>{(u8)first, (u8)(first + 2), (u8)(first + 4), (u8)(first + 6)}));
    }
}

TEST_F(Cx10, BlueAHandshakeTakesTheReceiverId) {
    Model.proto_opts[0] = BLUE_A;
    start();
    // No duration is known in advance, since this format waits for the receiver to answer.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    ASSERT_TRUE(h.run_callbacks(6));
    // Unanswered: a bind packet, 300 µs later listening, the rest of the 6 ms period.
    EXPECT_EQ(h.delays(), (std::vector<u16>{300, 5700, 300, 5700, 300, 5700}));
    ASSERT_EQ(chip.sent.size(), 3u);
    Bytes id = cx10_txid(FID);
    Bytes p = xn297::decode(chip.sent[0].data).payload;
    // Bytes 5 to 8 hold the receiver's ID, all 0xFF until an answer supplies it.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 9), (Bytes{0xAA, id[0], id[1], id[2], id[3], 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(p.size(), 19u);
    // Powered up and in receive mode, with the chip's own CRC off.
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0], 0x03) << "receiving";
    // An answer that is not the bind confirmation keeps the handshake going.
    Bytes answer(19, 0);
    // A receiver ID is present but byte 9 is still 0, so the answer does not count as a
    // confirmation.
    answer[5] = 0x11, answer[6] = 0x22, answer[7] = 0x33, answer[8] = 0x44;
    chip.receive(xn297::encode_received(answer));
    // Two runs make one period, so both the sending and the listening half take place.
    h.run_callbacks(2);
    EXPECT_EQ(h.bind_calls.size(), 1u);
    // Byte 9 set to 1 is what completes the binding.
    answer[9] = 1;
    chip.receive(xn297::encode_received(answer));
    h.run_callbacks(2);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    set_channels({0, 0, 0, 0, 0, 0, 0, 1});
    h.run_callbacks(1);
    p = xn297::decode(chip.sent.back().data).payload;
    EXPECT_EQ(p[0], 0x55);
    // The ID taken from the answer replaces the four 0xFF bytes.
    EXPECT_EQ(Bytes(p.begin() + 5, p.begin() + 9), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(p[17], 0x18) << "0x10 with ch 7 off, 0x08 with ch 8";
    // A data packet uses the whole period in one run, no longer split into 300 and 5700.
    EXPECT_EQ(h.delays().back(), 6000);
}

TEST_F(Cx10, BlueAGivesUpWhenTheBindDialogIsClosed) {
    Model.proto_opts[0] = BLUE_A;
    start();
    h.run_callbacks(4);
    // Clears the binding state from outside while no answer has come; the protocol has to notice
    // this in its callback and go on to data.
    PROTOCOL_SetBindState(0); // the dialog's OK
    h.run_callbacks(4);
    EXPECT_EQ(xn297::decode(chip.sent.back().data).payload[0], 0x55) << "sending data";
    EXPECT_EQ(h.delays().back(), 6000);
}

TEST_F(Cx10, Commands) {
    EXPECT_EQ(CX10_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5);
    EXPECT_EQ(CX10_Cmds(PROTOCMD_CURRENT_ID), FID);
    EXPECT_EQ(option_texts(CX10_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2",
                                        "MK33041", "Q242", "|", "|"}));
    start();
    EXPECT_EQ(CX10_Cmds(PROTOCMD_RESET), 1);
    h.clear();
    h.advance(100);
    // After the reset no callback may run, so no new delay is recorded as time passes.
    EXPECT_TRUE(h.delays().empty());
}
