// MJXq on a fake nRF24L01: each format's address, ID and bind and data channels (the MJX and
// E010 tables), two packets per channel, the sign-magnitude packet with trims, and the switch
// and camera bits of every format.
#include "protocol/xn297_frames.h"

namespace {
// Drives one protocol through its six formats and compares what the fake chip recorded. The enum
// value goes into Model.proto_opts[0] before the start, and the same option later tells the
// fixture whether to read a packet as it stands or to decode it as an XN297 frame first. Most
// tests call bind() to get past the 20 bind packets and then data_packet() to send one packet with
// known channels. Links and switch bits are table driven, one named case per row.
enum { WLH08, X600, X800, H26D, H26WH, E010 };
const Bytes MJWWW = {0x6D, 0x6A, 0x77, 0x77, 0x77};
const Bytes MJSSS = {0x6D, 0x6A, 0x73, 0x73, 0x73};

class Mjxq : public NrfTest {
  protected:
    Mjxq() : NrfTest(PROTOCOL_MJXQ) {}
    // These two formats use the chip's own addressing, so address and payload are read directly.
    // The option must not change between sending a packet and reading it, or it is read the wrong
    // way.
    bool plain() const { return Model.proto_opts[0] == H26D || Model.proto_opts[0] == H26WH; }
    Bytes payload(size_t i) const {
        return plain() ? chip.sent[i].data : xn297::decode(chip.sent[i].data).payload;
    }
    Bytes addr(size_t i) const { return plain() ? chip.sent[i].addr : xn297::decode(chip.sent[i].data).addr; }
    // Channels left out of the list are set to 0, so nothing carries over from an earlier packet.
    // Call it after bind(), because it takes the newest packet to be the one just sent.
    Bytes data_packet(std::vector<s32> ch) {
        for (int i = 0; i < 12; i++)
            Channels[i] = i < (int)ch.size() ? ch[i] : 0;
        h.run_callbacks(1);
        return payload(chip.sent.size() - 1);
    }
    void bind() {
        start();
        // After these 21 callbacks 20 bind packets are out, and the next callback sends the first
        // data packet.
        ASSERT_TRUE(h.run_callbacks(21));
    }
};

struct LinkCase {
    const char *name;
    int format;
    u32 fixed_id;
    Bytes addr, bind_chans, data_chans, txid;
};

class MjxqLinks : public Mjxq, public ::testing::WithParamInterface<LinkCase> {};

// The row in a name equals the fixed ID modulo 3 for X600, X800 and H26D (5 gives row 2) and
// modulo 8 for E010 (13 gives row 5). E010 rows 5 and 6 share their channels, so only the ID bytes
// tell them apart.
const LinkCase link_cases[] = {
    {"X600Row0", X600, 3, MJSSS, {0x0A, 0x35, 0x42, 0x3D}, {0x0A, 0x46, 0x3A, 0x42}, {0xF8, 0x4F, 0x1C}},
    {"X800Row1", X800, 4, MJSSS, {0x0A, 0x35, 0x42, 0x3D}, {0x0A, 0x3C, 0x36, 0x3F}, {0xC8, 0x6E, 0x02}},
    {"H26DRow2", H26D, 5, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x32, 0x3E, 0x42, 0x4E}, {0x48, 0x6A, 0x40}},
    {"H26WH", H26WH, 5, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x47, 0x42, 0x37, 0x32}, {0xA4, 0x03, 0x00}},
    {"E010Row0", E010, 8, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x3A, 0x35, 0x4A, 0x45}, {0x4F, 0x1C, 0x00}},
    {"E010Row1", E010, 9, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x2E, 0x36, 0x3E, 0x46}, {0x90, 0x1C, 0x00}},
    {"E010Row2", E010, 10, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x32, 0x3E, 0x42, 0x4E}, {0x24, 0x36, 0x00}},
    {"E010Row3", E010, 11, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x2E, 0x3C, 0x3E, 0x4C}, {0x7A, 0x40, 0x00}},
    {"E010Row4", E010, 12, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x2F, 0x3B, 0x3F, 0x4B}, {0x61, 0x31, 0x00}},
    {"E010Row5", E010, 13, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x33, 0x3B, 0x43, 0x4B}, {0x5D, 0x37, 0x00}},
    {"E010Row6", E010, 14, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x33, 0x3B, 0x43, 0x4B}, {0xFD, 0x4F, 0x00}},
    {"E010Row7", E010, 15, MJWWW, {0x36, 0x3E, 0x46, 0x2E}, {0x34, 0x3E, 0x44, 0x4E}, {0x86, 0x3C, 0x00}},
};

std::vector<u8> twice_each(const Bytes &c, size_t n) {
    std::vector<u8> v;
    // For example, i = 5 gives entry 2 and i = 8 starts again at entry 0.
    for (size_t i = 0; i < n; i++)
        v.push_back(c[(i / 2) % 4]);
    return v;
}
} // namespace

TEST_P(MjxqLinks, AddressIdAndChannels) {
    const LinkCase &c = GetParam();
    Model.proto_opts[0] = (s16)c.format;
    Model.fixed_id = c.fixed_id;
    bind();
    h.run_callbacks(8);
    ASSERT_EQ(chip.sent.size(), 28u);
    std::vector<u8> ch = chip.channels();
    EXPECT_EQ(std::vector<u8>(ch.begin(), ch.begin() + 20), twice_each(c.bind_chans, 20));
    // Data starts at the first entry of its own list. Carrying the bind count on would start at
    // entry 2, as (20 / 2) % 4 = 2.
    EXPECT_EQ(std::vector<u8>(ch.begin() + 20, ch.end()), twice_each(c.data_chans, 8));
    for (size_t i = 0; i < chip.sent.size(); i++) {
        EXPECT_EQ(addr(i), c.addr);
        Bytes p = payload(i);
        ASSERT_EQ(p.size(), 16u);
        EXPECT_EQ(Bytes(p.begin() + 7, p.begin() + 10), c.txid);
        // This works in both directions: bind packets must have the value and data packets must
        // not.
        EXPECT_EQ(p[14] == 0xC0, i < 20) << "bind packets keep 0xC0";
    }
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, c.format == E010 ? 0x20 : 0x00);
}

INSTANTIATE_TEST_SUITE_P(Mjxq, MjxqLinks, ::testing::ValuesIn(link_cases),
                         [](const ::testing::TestParamInfo<LinkCase> &i) { return std::string(i.param.name); });

TEST_F(Mjxq, Wlh08IdFromTheGeneratorAndTimings) {
    Model.fixed_id = 77;
    const u32 s = family_state(77);
    bind();
    const Bytes first = payload(0);
    EXPECT_EQ(Bytes(first.begin() + 7, first.begin() + 10),
              (Bytes{(u8)((s >> 16) & 0xF8), (u8)(s >> 8), (u8)s}));
    EXPECT_EQ(addr(0), MJWWW);
    EXPECT_EQ(chip.channels(), twice_each({0x12, 0x22, 0x32, 0x42}, 20));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{3, 0}));
    EXPECT_EQ(h.delays().back(), 150);
}

TEST_F(Mjxq, Wlh08DataOfKnownChannelsAndTrims) {
    Model.fixed_id = 77;
    bind();
    Bytes p = data_packet({-10000, 5000, 10000, 0, -1, 1, 1, 1, 0, 1});
    // Stick size is in the low seven bits with the direction in 0x80: 5000 gives 63 with the bit
    // set, 0xBF. Its trim byte is 0x40 plus half the size, 0x5F. The ID bytes are copied from the
    // packet because another test checks them.
    Bytes want = {0xFF, 0x00, 0xBF, 0xFF, 0x40, 0x5F, 0x7F, p[7], p[8], p[9], 0x02, 0, 0, 0, 0x3D};
    u8 sum = 0;
    for (u8 b : want)
        sum = (u8)(sum + b);
    want.push_back(sum);
    EXPECT_EQ(p, want);
    // With the direction bit clear the trim runs the other way: -1260 gives 0x10, and (0x7F -
    // 0x10) >> 1 is 0x37.
    p = data_packet({0, -1260, 0, 0, 1});
    EXPECT_EQ(p[2], 0x10);
    EXPECT_EQ(p[5], 0x37) << "(0x7F - byte) >> 1";
    EXPECT_EQ(p[14], 0x04);
    // Channel 8 sets bit 0 of byte 10 and both trims rest at 0x40; the formula above would turn a
    // zero stick byte into 0x3F.
    p = data_packet({0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(p[5], 0x40);
    EXPECT_EQ(p[6], 0x40);
    EXPECT_EQ(p[10], 0x01);
}

struct BitsCase {
    const char *name;
    int format;
    std::vector<s32> channels;
    u8 b10, b11, b14;
};
class MjxqBits : public Mjxq, public ::testing::WithParamInterface<BitsCase> {};
// The Low cases hold channel 4 below zero and the High and On cases above it. X800 keeps 0x10 in
// byte 10 and H26WH keeps 0x40 at either rate.
const BitsCase bits_cases[] = {
    {"X600Low", X600, {0, 0, 0, 0, -1, 1, 0, 0, 1, 1, 1}, 0x02, 0x01, 0x36},
    {"X600High", X600, {0, 0, 0, 0, 1}, 0x00, 0x00, 0x02},
    {"X800Low", X800, {0, 0, 0, 0, -1, 1, 1, 1, 0, 0, 1}, 0x13, 0x00, 0x1E},
    {"X800High", X800, {0, 0, 0, 0, 1}, 0x10, 0x00, 0x02},
    {"E010", E010, {0, 0, 0, 0, -1, 0, 1, 0, 1, 1}, 0x03, 0x00, 0x2C},
    {"H26WHRateOn", H26WH, {0, 0, 0, 0, 1, 1, 1, 1}, 0x40, 0x00, 0x1B},
    {"H26WHRateLow", H26WH, {0, 0, 0, 0, -1}, 0x40, 0x00, 0x00},
};

TEST_P(MjxqBits, FormatBytes) {
    const BitsCase &c = GetParam();
    Model.proto_opts[0] = (s16)c.format;
    bind();
    Bytes p = data_packet(c.channels);
    EXPECT_EQ(p[10], c.b10);
    EXPECT_EQ(p[11], c.b11);
    EXPECT_EQ(p[14], c.b14);
}

INSTANTIATE_TEST_SUITE_P(Mjxq, MjxqBits, ::testing::ValuesIn(bits_cases),
                         [](const ::testing::TestParamInfo<BitsCase> &i) { return std::string(i.param.name); });

TEST_F(Mjxq, H26dPanAndTiltPulseWithThePacketCounter) {
    Model.proto_opts[0] = H26D;
    bind();
    for (int i = 0; i < 12; i++)
        Channels[i] = 0;
    Channels[10] = -6000; // pan
    Channels[11] = 6000;  // tilt
    // These 32 packets cover both states of the pulse: it is on up to packet 31, off from 32 to 47
    // and on again from 48.
    h.run_callbacks(32);
    // 20 bind packets and this many data packets counted: bit 4 of the counter is the pulse.
    for (size_t i = 21; i < chip.sent.size(); i++) {
        const u32 counter = (u32)i;
        EXPECT_EQ(payload(i)[10], (counter & 0x10) ? 0x18 : 0x00) << i;
    }
    // 0x0E powers the chip up as a transmitter with a two-byte CRC.
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0], 0x0E) << "plain link with the chip's CRC";
}

TEST_F(Mjxq, Commands) {
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ(option_texts(MJXq_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", "|", "|"}));
}
