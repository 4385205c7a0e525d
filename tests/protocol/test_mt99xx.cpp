// MT99XX on a fake nRF24L01: the ID and offsets from the records, the channel table stepped
// per packet, bind and data bytes of every format, the LS114 channel and mystery bytes, the
// unscrambled YZ i6S link.
#include "protocol/xn297_frames.h"

namespace {
// Runs the four formats on a fake chip and checks each packet by its place in the sequence,
// because channel, mystery byte and trim mode all follow packet counts. The fixture sets one fixed
// ID, from which the helpers work out the expected ID bytes, channel offset and checksum. A test
// picks the format before start() or bind(); the first 20 packets are bind packets, and
// data_packet() then sends one with known channels. Frames are decoded by the format selected at
// the time of reading.
enum { MT9916, H7, YZ, LS114 };
constexpr u32 FID = 0x5EED1234;
const u8 FREQ[16] = {0x02, 0x48, 0x0C, 0x3E, 0x16, 0x34, 0x20, 0x2A, 0x2A, 0x20, 0x34, 0x16, 0x3E, 0x0C, 0x48, 0x02};
const u8 H7_MYS[16] = {0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14, 0x05, 0x15, 0x06, 0x16, 0x07, 0x17, 0x00, 0x10};
const u8 LS_MYS[24] = {0x05, 0x15, 0x25, 0x06, 0x16, 0x26, 0x07, 0x17, 0x27, 0x00, 0x10, 0x20,
                       0x01, 0x11, 0x21, 0x02, 0x12, 0x22, 0x03, 0x13, 0x23, 0x04, 0x14, 0x24};
const Bytes BIND_ADDR = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

Bytes mt_txid(u32 fixed_id) {
    u8 b[4] = {(u8)fixed_id, (u8)(fixed_id >> 8), (u8)(fixed_id >> 16), (u8)(fixed_id >> 24)};
    // The CRC runs over the fixed ID low byte first, and its 16 bits become the two ID bytes, high
    // byte first.
    u16 c = (u16)Crc(b, 4);
    return {(u8)(c >> 8), (u8)c};
}

Bytes with_check(Bytes b, u8 offset) {
    // The sum starts from the ID's own check value instead of zero and keeps only the low eight
    // bits.
    u8 s = offset;
    for (u8 x : b)
        s = (u8)(s + x);
    b.push_back(s);
    return b;
}

class Mt99xx : public NrfTest {
  protected:
    Mt99xx() : NrfTest(PROTOCOL_MT99XX) { Model.fixed_id = FID; }
    // It reads the option as it is now, so a format may only be switched mid-test between
    // scrambled ones, as from MT9916 to H7.
    bool scrambled() const { return Model.proto_opts[0] != YZ; }
    xn297::Frame frame(size_t i) const { return xn297::decode(chip.sent[i].data, scrambled()); }
    Bytes data_packet(std::vector<s32> ch) {
        for (int i = 0; i < 12; i++)
            Channels[i] = i < (int)ch.size() ? ch[i] : 0;
        h.run_callbacks(1);
        return frame(chip.sent.size() - 1).payload;
    }
    void bind() {
        start();
        ASSERT_TRUE(h.run_callbacks(21));
    }
};
} // namespace

TEST_F(Mt99xx, BindThenDataOverTheTableWithTheIdOffset) {
    const Bytes id = mt_txid(FID);
    const u8 o = (u8)(id[0] + id[1]);
    // The two nibbles are added and cut to 0..7: 0x5A would give 5 + 10 = 15, so 7.
    const u8 offset = (u8)((((o & 0xF0) >> 4) + (o & 0xF)) & 7);
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{52}));
    ASSERT_TRUE(h.run_callbacks(41));
    ASSERT_EQ(chip.sent.size(), 40u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(frame(i).addr, BIND_ADDR);
        EXPECT_EQ(frame(i).payload, (Bytes{0x20, 0x14, 0x03, 0x25, id[0], id[1], 0x00, o, 0xAA}));
        EXPECT_EQ(chip.sent[i].channel, FREQ[i % 16]);
    }
    for (int i = 20; i < 40; i++) {
        EXPECT_EQ(frame(i).addr, (Bytes{id[0], id[1], 0x00, 0xCC, 0xCC}));
        // The table position runs on from the bind phase, so the first data packet uses entry 4,
        // not entry 0. Only data packets add the offset.
        EXPECT_EQ(chip.sent[i].channel, FREQ[i % 16] + offset) << i;
        EXPECT_EQ(frame(i).payload[7], H7_MYS[i % 16]);
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{52, 0}));
    EXPECT_EQ(h.delays().back(), 2625);
}

TEST_F(Mt99xx, DataBytesOfMt9916AndH7) {
    const Bytes id = mt_txid(FID);
    const u8 o = (u8)(id[0] + id[1]);
    bind();
    Bytes p = data_packet({-10000, 10000, 10000, 0, 0, 1, 1, 1});
    EXPECT_EQ(p, with_check({0x00, 0x70, 0xE1, 0xE1, 0x20, 0x20, 0xF2, H7_MYS[20 % 16]}, o));
    Model.proto_opts[0] = H7;
    p = data_packet({0, 0, 0, 0, 0, 1, 1, 1});
    EXPECT_EQ(p[6], 0x81);
}

TEST_F(Mt99xx, Ls114StaysOnChannel2dAndStepsItsMysteryBytes) {
    Model.proto_opts[0] = LS114;
    const Bytes id = mt_txid(FID);
    const u8 o = (u8)(id[0] + id[1] + 0xCC);
    bind();
    EXPECT_EQ(frame(0).payload, (Bytes{0x20, 0x14, 0x05, 0x11, 0xCC, id[0], id[1], o, 0xAA}));
    // A stick byte runs from 0 to 0xE1. Centre is 0x70, or 0x71 (0xE1 - 0x70) where the direction
    // is reversed.
    Bytes p = data_packet({0, 0, 0, 0, 1, 0, 1, 1, 1});
    EXPECT_EQ(p, with_check({0x71, 0x70, 0x71, 0x70, 0x20, 0x20, 0x73, LS_MYS[0]}, o));
    h.run_callbacks(30);
    for (size_t i = 0; i < chip.sent.size(); i++)
        EXPECT_EQ(chip.sent[i].channel, 0x2D);
    for (size_t i = 20; i < chip.sent.size(); i++)
        EXPECT_EQ(frame(i).payload[7], LS_MYS[(i - 20) % 24]);
    EXPECT_EQ(frame(20).addr, (Bytes{0xCC, id[0], id[1], 0xCC, 0xCC}));
}

TEST_F(Mt99xx, YzI6sIsUnscrambledAtSlowRate) {
    Model.proto_opts[0] = YZ;
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{62}));
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    ASSERT_TRUE(h.run_callbacks(21));
    // The ID is constant in this format and ignores the fixed ID. Its nibbles add up to 8, so the
    // offset comes out as 0.
    const u8 o = 0x53;
    const u8 offset = (u8)((((o & 0xF0) >> 4) + (o & 0xF)) & 7);
    EXPECT_EQ(frame(0).payload, (Bytes{0x20, 0x15, 0x05, 0x06, 0x53, 0x00, 0x00, 0x53, 0xAA}));
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(chip.sent[i].channel, FREQ[(2 * i) % 16]) << "every second entry";
    Bytes p = data_packet({-10000, 10000, 10000, 0, 1, 1, 1, 1, 1});
    Bytes want = {0x64, 0x32, 0x64, 0x64, 0xA0, 0xB6, 0x80};
    // The checksum starts from zero here, and the closing 0xFF is added after it and not counted.
    want = with_check(want, 0);
    want.push_back(0xFF);
    EXPECT_EQ(p, want);
    EXPECT_EQ(chip.sent.back().channel, FREQ[40 % 16] + offset);
    // The trim mode byte changes every 24 packets.
    h.run_callbacks(71);
    const u8 modes[3] = {0xA0, 0x20, 0x60};
    for (size_t i = 20; i < chip.sent.size(); i++)
        EXPECT_EQ(frame(i).payload[4], modes[((i - 20) / 24) % 3]) << i;
    EXPECT_EQ(h.delays().back(), 3125);
}

TEST_F(Mt99xx, Commands) {
    EXPECT_EQ(MT99XX_Cmds(PROTOCMD_NUMCHAN), 9);
    EXPECT_EQ(option_texts(MT99XX_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "MT9916", "H7", "YZ i6S", "LS114", "|", "|"}));
}
