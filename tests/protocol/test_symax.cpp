// SymaX end to end on a fake nRF24L01: set-up, the preparation payload, binding, data packets of
// known channel values in both formats, hopping two packets per channel, delays and commands.
#include "protocol/nrf_test.h"

#include "music.h"

#include <algorithm>

namespace {
// These are values for Model.proto_opts[0], not indices. Tests that leave the option alone expect
// the standard format.
enum { OPT_STD = 0, OPT_X5C = 1 };

// The standard address for a fixed ID: the generator state's low byte, stepped with 0..3.
Bytes symax_addr(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    Bytes a(5);
    a[4] = 0xA2;
    for (u8 i = 0; i < 4; i++) {
        // The byte is taken before the step, so a[0] is the low byte of the untouched starting
        // state and the last step no longer affects the result.
        a[i] = (u8)s;
        rand32_r(&s, i);
    }
    return a;
}

// A fixed ID whose address byte 0 has the given low five bits.
u32 fixed_id_with(u8 low5) {
    // The search starts at 1 because 0 doubles as the "not found" result, which callers must
    // assert against before using the ID.
    for (u32 id = 1; id < 100000; id++)
        if ((symax_addr(id)[0] & 0x1F) == low5) return id;
    return 0;
}

class SymaX : public NrfTest {
  protected:
    SymaX() : NrfTest(PROTOCOL_SymaX) {}
    // Start and run until the first data packet has gone out.
    void bind() {
        start();
        // Eight callbacks give seven packets: the preparation payload, five bind packets and the
        // first data packet. One callback sends nothing. A failed assertion here returns from
        // bind() but does not stop the calling test.
        ASSERT_TRUE(h.run_callbacks(8));
    }
};

// W is a register write, R a register read, and the rest are raw command bytes. The order matters,
// and the X5C test patches entries 9, 10 and 25 by index, so adding or removing a line means
// adjusting those indices too.
const std::vector<std::string> STD_SETUP_HEAD = {
    "W07 70", "W00 0e", // transmit mode
    "R07",    "W00 0c", "W01 00", "W02 3f", "W03 03", "W04 ff", "W05 08", "W06 27",
    "W06 21", "W07 70", "W08 00", "W09 00", "W0c c3", "W0d c4", "W0e c5", "W0f c6",
    "W11 0a", "W12 0a", "W13 0a", "W14 0a", "W15 0a", "W16 0a", "W17 00", "W10 ab ac ad ae af",
    "R07",    "50 53",  "R07",    "50 53", // no clone
    "e1",     "R07",    "W07 0e", "R00",    "W00 0c", "W00 0e",
};
} // namespace

TEST_F(SymaX, SetUpOnAPlainNrf24l01) {
    std::string out = start();
    EXPECT_EQ(setup_ops(), STD_SETUP_HEAD);
    EXPECT_EQ(out, "Trying to switch banks\nnRF24L01 detected\n");
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{17}));
}

TEST_F(SymaX, X5cSetUpUsesOneMegabitAndTheFixedAddress) {
    Model.proto_opts[0] = OPT_X5C;
    start();
    std::vector<std::string> o = setup_ops();
    std::vector<std::string> want = STD_SETUP_HEAD;
    // Both rate writes lose bit 0x20, the 250 kbit/s bit: 27 becomes 07 here and 21 becomes 01
    // below. The power bits stay the same.
    want[9] = "W06 07"; // 1 Mbit/s
    want[10] = "W06 01";
    want[25] = "W10 6d 6a 73 73 73";
    EXPECT_EQ(o, want);
}

TEST_F(SymaX, CloneGetsTheBankOneValues) {
    chip.bk2421 = true;
    EXPECT_EQ(start(), "Trying to switch banks\nBK2421 detected\n");
    // Each row is the register number followed by the bytes written to it. Order and repeats
    // count: register 4 must be written again at the end as FF and then F9, which raises and drops
    // bits 1 and 2.
    const std::vector<Bytes> want = {
        {0, 0x40, 0x4B, 0x01, 0xE2},
        {1, 0xC0, 0x4B, 0x00, 0x00},
        {2, 0xD0, 0xFC, 0x8C, 0x02},
        {3, 0x99, 0x00, 0x39, 0x21},
        {4, 0xF9, 0x96, 0x82, 0x1B},
        {5, 0x24, 0x06, 0x7F, 0xA6},
        {6, 0, 0, 0, 0},
        {7, 0, 0, 0, 0},
        {8, 0, 0, 0, 0},
        {9, 0, 0, 0, 0},
        {10, 0, 0, 0, 0},
        {11, 0, 0, 0, 0},
        {12, 0x00, 0x12, 0x73, 0x00},
        {13, 0x46, 0xB4, 0x80, 0x00},
        {14, 0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF},
        {4, 0xFF, 0x96, 0x82, 0x1B},
        {4, 0xF9, 0x96, 0x82, 0x1B},
    };
    EXPECT_EQ(chip.bank1_writes, want);
}

TEST_F(SymaX, StandardBindThenDataHoppingEverySecondPacket) {
    // Low bits 6 pick an address outside the four special cases below, so the hop channels are
    // calculated from it.
    Model.fixed_id = fixed_id_with(6);
    ASSERT_NE(Model.fixed_id, 0u);
    Bytes addr = symax_addr(Model.fixed_id);
    bind();
    ASSERT_GE(chip.sent.size(), 7u);
    // The preparation payload on channel 8, to the bind address.
    EXPECT_EQ(chip.sent[0].data,
              (Bytes{0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(chip.sent[0].channel, 8);
    // The address goes out reversed, from byte 4 down to byte 0, because binding is how the
    // receiver learns it.
    Bytes bind_pkt = {addr[4], addr[3], addr[2], addr[1], addr[0], 0xAA, 0xAA, 0xAA, 0};
    u8 x = 0;
    for (u8 b : bind_pkt)
        x ^= b;
    // The check byte is the XOR of the nine bytes before it plus 0x55, cut to eight bits. The data
    // packet of the known-channels test shows it: its XOR is 0x10, so it ends in 0x65.
    bind_pkt.push_back((u8)(x + 0x55));
    // Channels change after two packets, but binding stops at five, so 0x40 is used once.
    const u8 bind_chans[] = {0x4B, 0x4B, 0x30, 0x30, 0x40};
    for (int i = 1; i <= 5; i++) {
        EXPECT_EQ(chip.sent[i].data, bind_pkt) << i;
        EXPECT_EQ(chip.sent[i].channel, bind_chans[i - 1]) << i;
        EXPECT_EQ(chip.sent[i].addr, (Bytes{0xAB, 0xAC, 0xAD, 0xAE, 0xAF}));
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{17, 0}));
    // Data: to the own address, on 10, 26, 42, 58 plus 7 (6 is skipped), two packets each.
    h.run_callbacks(9);
    std::vector<u8> data_chans;
    for (size_t i = 6; i < chip.sent.size(); i++) {
        data_chans.push_back(chip.sent[i].channel);
        EXPECT_EQ(chip.sent[i].addr, addr);
        EXPECT_EQ(chip.sent[i].data.size(), 10u);
    }
    EXPECT_EQ(data_chans, (std::vector<u8>{17, 17, 33, 33, 49, 49, 65, 65, 17, 17}));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 8),
              (std::vector<u16>{1, 4000, 4000, 4000, 4000, 4000, 4000, 4000}));
}

TEST_F(SymaX, StandardHopListsOfTheSpecialAddresses) {
    struct Case {
        u8 low5;
        std::vector<u8> chans;
    };
    const Case cases[] = {
        {0x16, {0x31, 0x31, 0x11, 0x11, 0x48, 0x48, 0x28, 0x28}},
        {0x1E, {0x21, 0x21, 0x41, 0x41, 0x40, 0x40, 0x20, 0x20}},
        {0x1A, {28, 28, 60, 60, 20, 20, 52, 52}},
        {0x13, {45, 45, 13, 13, 69, 69, 37, 37}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.low5);
        // A fresh harness and chip per address restart binding and the hop position, so index 6 is
        // the first data packet in each case.
        ProtocolHarness hh(PROTOCOL_SymaX);
        FakeNrf nrf;
        Model.fixed_id = fixed_id_with(c.low5);
        ASSERT_NE(Model.fixed_id, 0u);
        hh.start();
        // Fifteen callbacks give fourteen packets: six before the data and the eight that are
        // compared.
        hh.run_callbacks(15);
        std::vector<u8> got;
        for (size_t i = 6; i < nrf.sent.size() && got.size() < 8; i++)
            got.push_back(nrf.sent[i].channel);
        EXPECT_EQ(got, c.chans);
    }
}

TEST_F(SymaX, StandardDataOfKnownChannels) {
    bind();
    // ch4 beyond full deflection is clamped rather than wrapping into the sign bit.
    set_channels({-10000, 5000, 0, 20000, 0, 1, 0, 0, 10000});
    size_t n = chip.sent.size();
    std::string out = run_printing(1);
    ASSERT_EQ(chip.sent.size(), n + 1);
    // Bytes 1 to 3 hold sign and magnitude: 5000 is 3F, the clamped 20000 is 7F and -10000 is FF.
    // Bytes 5 to 7 repeat them shifted right by two (0F, 1F, 3F) with the flag bits C0, 40 and 80
    // on top.
    EXPECT_EQ(chip.sent.back().data, (Bytes{0x80, 0x3F, 0x7F, 0xFF, 0x00, 0xCF, 0x5F, 0xBF, 0x00, 0x65}));
    char want[96];
    // The channel is copied from the packet because it depends on the hop position, which this
    // test does not fix.
    snprintf(want, sizeof want, "pkt 1: chan 0x%02x, bind 0, data 80 3f 7f ff 00 cf 5f bf 00 65\n",
             chip.sent.back().channel);
    EXPECT_EQ(out, want);
    set_channels({0, 0, 0, 0, 0, 0, 1, 1, 0});
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent.back().data[4], 0xC0) << "video and picture";
}

TEST_F(SymaX, X5cBindAndDataOfKnownChannels) {
    Model.proto_opts[0] = OPT_X5C;
    bind();
    // X5C ends in a plain byte sum instead of the XOR: AE + A9 + C0 = 0x217, kept as 17.
    EXPECT_EQ(chip.sent[1].data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0xC0, 0x17}));
    EXPECT_EQ(chip.sent[1].addr, (Bytes{0x6D, 0x6A, 0x73, 0x73, 0x73}));
    const u8 bind_chans[] = {0x27, 0x27, 0x1B, 0x1B, 0x39};
    for (int i = 1; i <= 5; i++)
        EXPECT_EQ(chip.sent[i].channel, bind_chans[i - 1]);
    set_channels({-10000, 5000, 0, 10000, 0, 1, 0, 0, 0});
    // Thirty callbacks after the first data packet make 31, one more than two packets on each of
    // the 15 channels, so the wrap is covered.
    h.run_callbacks(30);
    // The packet of the first data callback after the new values.
    const FakeNrf::Packet &p = chip.sent[7];
    EXPECT_EQ(p.data,
              (Bytes{0x80, 0x7F, 0xBF, 0xFF, 0x20, 0x4F, 0x5F, 0xAE, 0xA9, 0, 0, 0, 0, 0, 0x05, 0xE7}));
    std::vector<u8> data_chans;
    for (size_t i = 6; i < chip.sent.size(); i++)
        data_chans.push_back(chip.sent[i].channel);
    const std::vector<u8> list = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24,
                                  0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22};
    // Packets 0 and 1 use list[0]. Packet 30 gives 30 / 2 = 15, which wraps to list[0] again.
    for (size_t i = 0; i < data_chans.size(); i++)
        EXPECT_EQ(data_chans[i], list[(i / 2) % 15]) << i;
    set_channels({0, 0, 0, 0, 0, 0, 1, 1, 0});
    h.run_callbacks(1);
    // Channel 6 is back at 0, so the 0x01 that made this byte 0x05 above has gone.
    EXPECT_EQ(chip.sent.back().data[14], 0x1C) << "video 0x10, picture 0x08, always 0x04";
}

TEST_F(SymaX, PowerChangeReachesTheChipAfterTheNextPacket) {
    bind();
    Model.tx_power = TXPOWER_150mW;
    h.clear();
    h.run_callbacks(2);
    std::vector<std::string> o = ops();
    auto tx = std::find_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("TX", 0) == 0; });
    // The iterator is dereferenced one past this position next, so a missing packet has to stop
    // the test here.
    ASSERT_NE(tx, o.end());
    EXPECT_EQ(*(tx + 1), "W06 27");
    // Two callbacks ran but there is one write, so an unchanged power is not sent again.
    EXPECT_EQ(writes_of(o, "W06").size(), 1u) << "set once";
}

TEST_F(SymaX, Commands) {
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_NUMCHAN), 9);
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    Model.fixed_id = 4711;
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_CURRENT_ID), 4711);
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    auto opts = reinterpret_cast<const char *const *>(SYMAX_Cmds(PROTOCMD_GETOPTIONS));
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "SymaX5C");
    EXPECT_STREQ(opts[1], "Off");
    EXPECT_STREQ(opts[2], "On");
    // The first null closes the values of the option, the second closes the whole list.
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
    start();
    h.clear();
    EXPECT_EQ(SYMAX_Cmds(PROTOCMD_RESET), 1);
    // Flush transmit, flush receive, a no-op, a status read, then a configuration value with the
    // power-up bit clear.
    EXPECT_EQ(ops(), (std::vector<std::string>{"e1", "e2", "ff", "R07", "W00 08"}));
    // This spans five packet periods of 4000, so a callback still scheduled would show up.
    h.advance(20000);
    EXPECT_TRUE(h.delays().empty()) << "the callback was stopped";
}
