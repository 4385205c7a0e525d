// HonTai on a fake nRF24L01: the X.25 check value, 20 bind packets on channel 0, the data
// address looked up from the ID, the three fixed channels, the scaled sticks and each format's
// bits, over the XN297 emulation and the plain link.
#include "protocol/xn297_frames.h"

namespace {
// These values go into Model.proto_opts[0], and the Commands test expects the option texts in the
// same order. Tests that leave the option alone expect the HONTAI behaviour.
enum { HONTAI, JJRCX1, FQ777_951 };
constexpr u32 FID = 0x0BADF00D;
const Bytes BIND_ADDR = {0xD2, 0xB5, 0x99, 0xB3, 0x4A};
// Each of the four tables has 16 entries because a four-bit half of an ID byte is the index, so no
// ID can reach past the end.
const u8 T0[16] = {0x24, 0x26, 0x2A, 0x2C, 0x32, 0x34, 0x36, 0x4A, 0x4C, 0x4E, 0x54, 0x56, 0x5A, 0x64, 0x66, 0x6A};
const u8 T1[16] = {0x92, 0x94, 0x96, 0x9A, 0xA4, 0xA6, 0xAC, 0xB2, 0xB4, 0xB6, 0xCA, 0xCC, 0xD2, 0xD4, 0xD6, 0xDA};
const u8 T2[16] = {0x93, 0x95, 0x99, 0x9B, 0xA5, 0xA9, 0xAB, 0xAD, 0xB3, 0xB5, 0xC9, 0xCB, 0xCD, 0xD3, 0xD5, 0xD9};
const u8 T3[16] = {0x25, 0x29, 0x2B, 0x2D, 0x33, 0x35, 0x49, 0x4B, 0x4D, 0x59, 0x5B, 0x65, 0x69, 0x6B, 0x6D, 0x6E};

// The check value is taken before anything is appended, so it covers the payload alone; the 8 bind
// bytes become 10 and the 10 data bytes become 12.
Bytes with_crc(Bytes b) {
    u16 crc = nrf::crc_x25(b.data(), (int)b.size());
    b.push_back((u8)crc);
    b.push_back((u8)(crc >> 8));
    return b;
}

class HonTai : public NrfTest {
  protected:
    HonTai() : NrfTest(PROTOCOL_HONTAI) { Model.fixed_id = FID; }
    // The payload of a sent packet, by link.
    Bytes payload(size_t i) const {
        // The format is read at the time of the call, so the option must still hold the value the
        // packet was sent under. JJRCX1 bytes are compared as sent, while the other two formats
        // are decoded from the XN297 emulation first.
        return Model.proto_opts[0] == JJRCX1 ? chip.sent[i].data : xn297::decode(chip.sent[i].data).payload;
    }
    Bytes data_packet(std::initializer_list<s32> ch) {
        set_channels(ch);
        h.run_callbacks(1);
        return payload(chip.sent.size() - 1);
    }
};
} // namespace

TEST(HonTaiCrc, IsTheX25CheckValue) {
    const u8 text[] = "123456789";
    EXPECT_EQ(nrf::crc_x25(text, 9), 0x906E);
    Bytes b = with_crc(Bytes(text, text + 9));
    EXPECT_EQ(Bytes(b.end() - 2, b.end()), (Bytes{0x6E, 0x90})) << "low byte first";
}

TEST_F(HonTai, BindsOnChannelZeroThenUsesTheLookedUpAddress) {
    const u32 s = family_state(FID);
    const u8 id3 = (u8)(s >> 8), id4 = (u8)s;
    std::string out = start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{3}));
    out += run_printing(24);
    std::vector<xn297::Frame> f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 23u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(chip.sent[i].channel, 0);
        EXPECT_EQ(f[i].addr, BIND_ADDR);
        EXPECT_EQ(f[i].payload, with_crc({0x4C, 0x4B, 0x3A, id3, id4, 0, 0, 0}));
    }
    // The low half of each ID byte picks from the first table of its pair and the high half from
    // the second: an id3 of 0x5A would give T0[10] = 0x54 and T1[5] = 0xA6. The fifth byte is
    // fixed.
    const Bytes data_addr = {T0[id3 & 0xF], T1[id3 >> 4], T2[id4 & 0xF], T3[id4 >> 4], 0x24};
    const u8 chans[3] = {5, 25, 40};
    for (int i = 20; i < 23; i++) {
        EXPECT_EQ(f[i].addr, data_addr);
        EXPECT_EQ(chip.sent[i].channel, chans[i - 20]);
        EXPECT_EQ(f[i].payload.size(), 12u);
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{3, 0}));
    EXPECT_EQ(h.delays().back(), 150);
    EXPECT_NE(out.find("next chan 0x00, bind 1, data 4c\n"), std::string::npos) << out;
    // 0x19 is 25, the second data channel, and 0b is the first byte of both HONTAI rows in
    // ht_cases.
    EXPECT_NE(out.find("next chan 0x19, bind 0, data 0b\n"), std::string::npos);
}

struct HtCase {
    const char *name;
    int format;
    std::vector<s32> channels;
    // In the HONTAI rows throttle sits above bit 0 of byte 3, so full throttle is 127 << 1 = FE.
    // Bytes 4 to 6 carry sticks in the low six bits, centred at 0x20, with switch bits on top:
    // 0x20 | 0xC0 = E0.
    Bytes bytes; // 0..9, before the CRC
};

class HonTaiFormats : public HonTai, public ::testing::WithParamInterface<HtCase> {};

// Sticks: throttle and elevator full, aileron full left, rudder centred; then switch bits.
const HtCase ht_cases[] = {
    {"Hontai", HONTAI, {-10000, 10000, 10000, 0}, {0x0B, 0, 0, 0xFE, 0x3F, 0x3F, 0x20, 0xF0, 0x00, 0x10}},
    {"HontaiSwitches", HONTAI, {0, 0, -10000, 0, 0, 1, 1, 1, 1, 1, 1},
     {0x0B, 0, 0, 0x01, 0xE0, 0xE0, 0xA0, 0x00, 0x00, 0x00}},
    {"Jjrcx1", JJRCX1, {-10000, 10000, 10000, 0, 1}, {0x02, 0, 0, 0xFE, 0xBF, 0x3F, 0x20, 0xF0, 0xC0, 0x10}},
    {"Jjrcx1Switches", JJRCX1, {0, 0, -10000, 0, 0, 1, 1, 1, 1, 1, 1},
     {0x00, 0, 0, 0x01, 0xA0, 0xE0, 0xA0, 0x00, 0xC3, 0x00}},
    {"Fq777951", FQ777_951, {-10000, -10000, 10000, 0, 0, 1, 1, 1, 1},
     {0x03, 0, 0, 0xFF, 0xFF, 0x81, 0x60, 0xF0, 0x00, 0xF0}},
};

TEST_P(HonTaiFormats, DataBytes) {
    const HtCase &c = GetParam();
    // The format has to be set before start(), which already sets the chip up for it.
    Model.proto_opts[0] = (s16)c.format;
    start();
    // These callbacks use up the bind phase, so the one run after the channels are set sends a
    // data packet built from them.
    h.run_callbacks(21);
    set_channels({});
    for (size_t i = 0; i < c.channels.size(); i++)
        Channels[i] = c.channels[i];
    h.run_callbacks(1);
    EXPECT_EQ(payload(chip.sent.size() - 1), with_crc(c.bytes));
}

// The case name becomes part of the test name, so it must be unique and may hold no spaces or
// hyphens.
INSTANTIATE_TEST_SUITE_P(HonTai, HonTaiFormats, ::testing::ValuesIn(ht_cases),
                         [](const ::testing::TestParamInfo<HtCase> &i) { return std::string(i.param.name); });

TEST_F(HonTai, Jjrcx1IsAPlainLinkWithItsOwnChannels) {
    Model.proto_opts[0] = JJRCX1;
    start();
    EXPECT_EQ(chip.regs[NRF24L01_04_SETUP_RETR][0], 0xFF);
    EXPECT_EQ(chip.regs[NRF24L01_1C_DYNPD][0], 0x3F);
    EXPECT_EQ(chip.regs[NRF24L01_1D_FEATURE][0], 0x07);
    h.run_callbacks(24);
    const u32 s = family_state(FID);
    EXPECT_EQ(chip.sent[0].addr, BIND_ADDR);
    EXPECT_EQ(chip.sent[0].data, with_crc({0x4B, 0x59, 0x3A, (u8)(s >> 8), (u8)s, 0, 0, 0}));
    std::vector<u8> c = chip.channels();
    // The first 20 entries are the bind packets, skipped here to leave the three data channels.
    EXPECT_EQ(std::vector<u8>(c.begin() + 20, c.end()), (std::vector<u8>{10, 30, 45}));
    // 0x0E is power-up plus a two-byte hardware CRC, which comes on top of the X.25 bytes inside
    // the payload.
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0], 0x0E) << "the chip's own CRC";
}

TEST_F(HonTai, Commands) {
    EXPECT_EQ(HonTai_Cmds(PROTOCMD_NUMCHAN), 11);
    // A "|" closes each option's texts, and one more closes the list.
    EXPECT_EQ(option_texts(HonTai_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "Hontai", "JJRCX1", "FQ777-951", "|", "|"}));
}
