// YD717 and HM830 on a fake nRF24L01: both bind by the receiver's acknowledgement.
#include "protocol/nrf_test.h"

namespace {
// The order matches the choices of the Format option, so a constant can go straight into
// proto_opts[0]: Ni Hui, the fourth choice, is 3.
enum { FMT_YD717, FMT_SKYWLKR, FMT_XINXUN, FMT_NIHUI, FMT_SYMAX4 };

// The state goes in top byte first, with 0xC1 as the fifth byte: 0x11223344 gives 11 22 33 44 C1.
// The HM830 tests take the same state lowest byte first.
Bytes yd717_addr(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s, 0xC1};
}

class YD717 : public NrfTest {
  protected:
    YD717() : NrfTest(PROTOCOL_YD717) {}
};
class HM830 : public NrfTest {
  protected:
    HM830() : NrfTest(PROTOCOL_HM830) {}
};

// A bit shifted out at the top comes back in at the bottom, so eight steps leave the register as
// it was. The result is 0xA5 XORed with each byte in turn; for EE C2 it is 0xA5 ^ 0xEE ^ 0xC2 =
// 0x89.
u8 crc8(const Bytes &d) {
    u8 crc = 0xA5;
    for (u8 b : d) {
        crc ^= b;
        for (int i = 0; i < 8; i++)
            crc = (crc & 0x80) ? (u8)((crc << 1) ^ 1) : (u8)(crc << 1);
    }
    return crc;
}
} // namespace

TEST_F(YD717, AcknowledgedFirstPacketMeansBound) {
    Bytes addr = yd717_addr(0);
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    std::vector<std::string> o = setup_ops();
    EXPECT_EQ(std::vector<std::string>(o.begin(), o.begin() + 8),
              (std::vector<std::string>{"W07 70", "W00 0e", "W00 0a", "W01 3f", "W02 3f", "W03 03", "W04 1a",
                                        "W05 3c"}));
    // 50 73 unlocks registers 1C and 1D of the nRF24L01, so it has to come before the writes to
    // them. Registers 0A and 10 get the same address because the chip takes acknowledgements on
    // pipe 0, at the address it sends to.
    EXPECT_EQ(
        std::vector<std::string>(o.end() - 5, o.end()),
        (std::vector<std::string>{"50 73", "W1c 3f", "W1d 07", "W0a " + hex(addr), "W10 " + hex(addr)}));
    ASSERT_TRUE(h.run_callbacks(4));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    EXPECT_EQ(chip.sent.size(), 4u) << "a data packet every callback";
    for (const FakeNrf::Packet &p : chip.sent) {
        EXPECT_EQ(p.addr, addr);
        EXPECT_EQ(p.channel, 0x3C);
        EXPECT_EQ(p.data.size(), 8u);
    }
    EXPECT_EQ(h.delays(), (std::vector<u16>{1000, 1000, 1000, 1000}));
}

TEST_F(YD717, LostFirstPacketSendsBindPackets) {
    Model.proto_opts[0] = FMT_NIHUI;
    Bytes addr = yd717_addr(0);
    chip.outcome = FakeNrf::LOST;
    start();
    // Eight callbacks give one data packet, six bind packets and another data packet: indexes 0, 1
    // to 6 and 7.
    ASSERT_TRUE(h.run_callbacks(8));
    ASSERT_EQ(chip.sent.size(), 8u);
    // A bind packet names the address that data will use, but goes to the fixed address checked
    // below. Its ninth byte is the low eight bits of the inverted sum.
    Bytes bind = {addr[0], addr[1], addr[2], addr[3], 0x56, 0xAA, 0x00, 0x00};
    bind.push_back((u8)~nrf::sum(bind.data(), 0, 7));
    for (int i = 1; i <= 6; i++) {
        EXPECT_EQ(chip.sent[i].data, bind) << i;
        EXPECT_EQ(chip.sent[i].addr, (Bytes{0x64, 0x64, 0x64, 0x64, 0x64}));
    }
    EXPECT_EQ(chip.sent[7].addr, addr) << "back to data after the bind packets";
    EXPECT_EQ(h.bind_calls.size(), 1u) << "still binding";
    chip.outcome = FakeNrf::SENT;
    h.run_callbacks(1);
    EXPECT_EQ(h.bind_calls.size(), 1u) << "the data packet sent while lost is checked first";
    h.run_callbacks(8);
    EXPECT_EQ(h.bind_calls.back(), 0u);
}

TEST_F(YD717, DataOfKnownChannelsInEachLayout) {
    struct Case {
        int format;
        Bytes data;
    };
    // Bytes 2 and 6 trade places between the first two layouts, and the third inverts byte 1 (0x40
    // becomes 0xBF). The ninth byte is the inverted sum of the eight before it: in the second row
    // they add up to 0x46B, and ~0x6B is 0x94.
    const Case cases[] = {
        {FMT_YD717, {0x80, 0x40, 0x7F, 0xFF, 0xFF, 0x7F, 0x20, 0x8F}},
        {FMT_SKYWLKR, {0x80, 0x40, 0x20, 0xFF, 0xFF, 0x7F, 0x7F, 0x8F, 0x94}},
        {FMT_XINXUN, {0x80, 0xBF, 0x20, 0xFF, 0xFF, 0x7F, 0x7F, 0x8F, 0x15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // A new harness and radio for each format make sent[1] count from that format's own start.
        ProtocolHarness hh(PROTOCOL_YD717);
        FakeNrf nrf;
        Model.proto_opts[0] = (s16)c.format;
        set_channels({-10000, 10000, 0, 5000, 1, 1});
        hh.start();
        hh.run_callbacks(3);
        ASSERT_GE(nrf.sent.size(), 2u);
        EXPECT_EQ(nrf.sent[1].data, c.data);
    }
}

TEST_F(YD717, WithoutAcknowledgementEveryPacketCountsAsSent) {
    Model.proto_opts[1] = 1; // "USE A.ACK" "No"
    chip.outcome = FakeNrf::LOST;
    start();
    EXPECT_NE(std::find(setup_ops().begin(), setup_ops().end(), "W01 00"), setup_ops().end());
    h.run_callbacks(3);
    EXPECT_EQ(h.bind_calls.back(), 0u);
    EXPECT_EQ(option_texts(YD717_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", "|",
                                        "USE A.ACK", "Yes", "No", "|", "|"}));
    EXPECT_EQ(YD717_Cmds(PROTOCMD_NUMCHAN), 9);
    EXPECT_EQ(YD717_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5);
    EXPECT_EQ(YD717_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
}

TEST_F(HM830, Crc8OfKnownBytes) {
    EXPECT_EQ(crc8(Bytes(6, 0)), 0xA5) << "each bit step rotates the register";
    Model.fixed_id = 31;
    u32 s = family_state(31);
    Bytes id = {(u8)s, (u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24), 0xEE, 0xC2};
    chip.outcome = FakeNrf::LOST;
    start();
    h.run_callbacks(1);
    ASSERT_EQ(chip.sent.size(), 1u);
    Bytes want = id;
    want.push_back(crc8(id));
    EXPECT_EQ(chip.sent[0].data, want);
}

TEST_F(HM830, BindSweepUntilAcknowledgedThenData) {
    u32 s = family_state(0);
    Bytes data_addr = {(u8)s, (u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24), 0xEE};
    const Bytes bind_addr = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    chip.outcome = FakeNrf::LOST;
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    ASSERT_TRUE(h.run_callbacks(15));
    const std::vector<u8> chans = {8,    0x35, 0x12, 0x3F, 0x1C, 0x49, 0x26, 8,
                                   0x35, 0x12, 0x3F, 0x1C, 0x49, 0x26, 8};
    ASSERT_EQ(chip.channels(), chans);
    // The address changes with each sweep of seven channels: packets 0 to 6 use the data address,
    // 7 to 13 the bind address, and 14 the data address again, as 14 / 7 is 2.
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(chip.sent[i].addr, (i / 7) % 2 ? bind_addr : data_addr) << i;
    std::vector<u16> d = h.delays();
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](u16 x) { return x == 20000; }));

    chip.outcome = FakeNrf::SENT;
    h.run_callbacks(1); // the last bind packet is answered
    h.run_callbacks(3);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    d = h.delays();
    // These are the four callbacks since the outcome changed; 14000 falls to the second, the first
    // that can find an acknowledged packet.
    EXPECT_EQ(std::vector<u16>(d.end() - 4, d.end()), (std::vector<u16>{20000, 14000, 20000, 20000}));
    EXPECT_EQ(chip.sent.back().addr, data_addr);
}

TEST_F(HM830, DataOfKnownChannelsAndRetries) {
    Model.fixed_id = 31;
    u32 s = family_state(31);
    start();
    h.run_callbacks(2);
    struct Case {
        std::initializer_list<s32> ch;
        u8 b0, b1, b5;
    };
    // A straight scale from 0 at -10000 and 50 at 0 would give 150 at 20000, so the 100 in byte 0
    // shows a limit. Byte 5 gives the fourth channel's 5000 as 15, half of 31 rounded down, and
    // -10000 as 31 with 0x20 added.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 50, 0x00, 0x00},
        {{-10000, -10000, 1, 5000, 1}, 0, 0xE7, 0x0F},
        {{20000, 5000, 0, -10000, 0}, 100, 0x04, 0x3F},
    };
    for (const Case &c : cases) {
        set_channels(c.ch);
        h.run_callbacks(1);
        Bytes p = chip.sent.back().data;
        EXPECT_EQ(p[0], c.b0);
        EXPECT_EQ(p[1], c.b1);
        EXPECT_EQ(p[2], (u8)(s >> 16));
        EXPECT_EQ(p[4], 0xEE);
        EXPECT_EQ(p[5], c.b5);
        EXPECT_EQ(p[6], crc8(Bytes(p.begin(), p.begin() + 6)));
    }
    chip.outcome = FakeNrf::LOST;
    h.run_callbacks(1); // the last one was still answered
    // With the earlier operations dropped, the two writes of channel 8 below belong to the two
    // callbacks after a loss: a lost packet does not move the channel on.
    h.clear();
    h.run_callbacks(2);
    EXPECT_EQ(h.delays(), (std::vector<u16>{14000, 14000}));
    EXPECT_EQ(writes_of(ops(), "W05"), (std::vector<std::string>{"W05 08", "W05 08"}));
}

TEST_F(HM830, PowerIsReappliedEvery98thAnsweredPacket) {
    start();
    h.run_callbacks(2);
    h.clear();
    // Register 06 holds the output power. A window of 97 is shorter than the interval of 98, so
    // the second window can hold one write but not two.
    h.run_callbacks(97);
    EXPECT_TRUE(writes_of(ops(), "W06").empty()) << "not within the first 97 answered packets";
    h.clear();
    h.run_callbacks(97);
    EXPECT_EQ(writes_of(ops(), "W06").size(), 1u);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_NUMCHAN), 5);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
}
