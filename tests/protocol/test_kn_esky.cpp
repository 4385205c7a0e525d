// KN, ESky150 and ESky on a fake nRF24L01.
#include "protocol/nrf_test.h"

#include "target.h"

namespace {
// Checks three radio protocols by running their callbacks a counted number of times and comparing
// the packets that the fake chip recorded. Each fixture only picks the protocol. A test sets the
// options and fixed ID in Model, calls start(), sets the channels and then steps the callbacks.
// The counts matter: the place of a packet in chip.sent decides its channel, its counter bits and
// whether it belongs to the bind or the data phase. Expected addresses and hop channels are worked
// out again here or read back from the bind packet, so that bind and data are checked against each
// other.
enum { KN_REBIND = 0, KN_1MBPS = 1, KN_FORMAT = 2, KN_DYNTRIM = 3 };

class KN : public NrfTest {
  protected:
    KN() : NrfTest(PROTOCOL_KN) {}
};
class ESky150 : public NrfTest {
  protected:
    ESky150() : NrfTest(PROTOCOL_ESKY150) {}
};
class ESky : public NrfTest {
  protected:
    ESky() : NrfTest(PROTOCOL_ESKY) {}
};

// The WLToys address: the serial number's first four bytes, times the fixed ID, stepped 8 times.
Bytes kn_wltoys_addr(u32 fixed_id) {
    u8 serial[4];
    MCU_SerialNumber(serial, 4);
    u32 x = (u32)serial[0] | (u32)serial[1] << 8 | (u32)serial[2] << 16 | (u32)serial[3] << 24;
    // A fixed ID of zero means none is set; multiplying by it would wipe out the serial number and
    // give every unit the same address.
    if (fixed_id) x *= fixed_id;
    for (int i = 0; i < 8; i++)
        x = x * nrf::ID_MULT + 0xAD019660;
    // The low byte goes first, and the fifth byte is the same for every ID.
    return {(u8)x, (u8)(x >> 8), (u8)(x >> 16), (u8)(x >> 24), 0x4B};
}
} // namespace

TEST_F(KN, BindOnceAtStartThenFiveMoreThenData) {
    Model.proto_opts[KN_REBIND] = 1;
    Bytes addr = kn_wltoys_addr(0);
    start();
    ASSERT_EQ(chip.sent.size(), 1u) << "one bind packet at once";
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{5}));
    const FakeNrf::Packet &b = chip.sent[0];
    EXPECT_EQ(b.addr, (Bytes{'K', 'N', 'D', 'Z', 'K'}));
    EXPECT_EQ(b.channel, 0x53);
    // In RF_SETUP bit 0x20 selects 250 kbit/s and bit 0x08 selects 2 Mbit/s; with both clear the
    // chip runs at 1 Mbit/s. Binding uses that rate even though the data below goes out at 250
    // kbit/s.
    EXPECT_EQ(b.rf_setup & 0x28, 0x00) << "1 Mbit/s";
    EXPECT_EQ(Bytes(b.data.begin(), b.data.begin() + 8),
              (Bytes{'K', 'N', 'D', 'Z', addr[0], addr[1], addr[2], addr[3]}));
    std::vector<u8> hops(b.data.begin() + 8, b.data.begin() + 12);
    // The bind packet carries the four hop channels, so they are taken from it and used below to
    // predict the data channels. Any two must differ by at least 2, which also rules out
    // duplicates.
    for (int i = 0; i < 4; i++) {
        EXPECT_GE(hops[i], 1);
        EXPECT_LE(hops[i], 73);
        for (int j = 0; j < i; j++)
            EXPECT_GT(std::abs(hops[i] - hops[j]), 1) << "no neighbours";
    }
    EXPECT_EQ(Bytes(b.data.begin() + 12, b.data.end()), (Bytes{0, 0, 0, 0}));
    // Five callbacks finish the bind and 21 send data. Four channels of five packets make 20, so
    // the last packet shows the wrap back to the first channel.
    ASSERT_TRUE(h.run_callbacks(5 + 21));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{5, 0}));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 6),
              (std::vector<u16>{1000, 1000, 1000, 1000, 1000, 2000}));
    ASSERT_EQ(chip.sent.size(), 27u);
    for (int i = 6; i < 27; i++) {
        const FakeNrf::Packet &p = chip.sent[i];
        int n = i - 6;
        EXPECT_EQ(p.addr, addr);
        EXPECT_EQ(p.channel, hops[(n / 5) % 4]) << n;
        // Bits 2 and 3 hold the hop index and bits 5 to 7 the repeat on that channel. For n = 7
        // that is index 1 and repeat 2, giving 0x04 | 0x40 = 0x44.
        EXPECT_EQ(p.data[13], (u8)((((n / 5) % 4) << 2) | ((n % 5) << 5))) << n;
        EXPECT_EQ(p.rf_setup & 0x28, 0x20) << "250 kbit/s";
    }
}

TEST_F(KN, DataOfKnownChannelsRebuiltOnlyOnANewChannel) {
    Model.num_channels = 11;
    start();
    EXPECT_TRUE(h.bind_calls.empty()) << "INIT without Re-bind starts with data";
    // The first four channels become 10-bit values, high byte first: 0 gives 512 (02 00), and
    // 20000 is held at 1023 (03 FF) like 10000. The last three become bytes centred on 100: 199, 1
    // and 100.
    set_channels({-10000, 10000, 0, 20000, 1, 0, 0, 1, 10000, -10000, 0});
    h.run_callbacks(1);
    ASSERT_EQ(chip.sent.size(), 1u);
    EXPECT_EQ(chip.sent[0].data,
              (Bytes{0x00, 0x01, 0x03, 0xFF, 0x02, 0x00, 0x03, 0xFF, 199, 1, 100, 100, 0x41, 0, 0, 0}));
    Channels[0] = 0;
    h.run_callbacks(4);
    EXPECT_EQ(chip.sent[4].data[1], 0x01) << "the same channel keeps the values";
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent[5].data[0], 0x02) << "a new channel reads them again";
    EXPECT_EQ(chip.sent[5].data[1], 0x00);
    // Packet 5 is already out, so packet 10, the first on the third channel, is the first that can
    // show the option. Its bytes 9 to 11 then match channels 1 to 3 (10000, 0, 20000) instead of
    // the trim channels.
    Model.proto_opts[KN_DYNTRIM] = 1;
    h.run_callbacks(5);
    EXPECT_EQ(Bytes(chip.sent[10].data.begin() + 9, chip.sent[10].data.begin() + 12), (Bytes{199, 100, 199}));
}

TEST_F(KN, FeilunEightPacketsPerChannelAndItsAddress) {
    for (u32 id = 0; id < 60; id++) {
        SCOPED_TRACE(id);
        // A new harness and chip for every ID keep the packet list starting at zero; the options
        // are set again after that and before the start.
        ProtocolHarness hh(PROTOCOL_KN);
        FakeNrf nrf;
        Model.fixed_id = id;
        Model.proto_opts[KN_FORMAT] = 1;
        Model.proto_opts[KN_1MBPS] = 1;
        hh.start();
        hh.run_callbacks(17);
        ASSERT_EQ(nrf.sent.size(), 17u);
        const Bytes &a = nrf.sent[0].addr;
        EXPECT_EQ(a[4], 0x4B);
        EXPECT_GE(a[1], 1);
        EXPECT_LE(a[1], 40);
        int sum = a[0] + a[1] + a[2] + a[3];
        // The sum is kept as an int so that passing 256 can be seen. Otherwise byte 3 must be at
        // least 216, where another 40 would no longer fit in a byte.
        EXPECT_TRUE(sum > 256 || a[3] + 40 > 255) << "byte 3 grows past 256 or stops short of wrapping";
        u8 c = (u8)sum;
        for (int i = 0; i < 17; i++) {
            // The low byte of the address sum is the first channel and the second lies 32 above
            // it: a sum of 300 gives 44 and 76. Packet 16 is back on the first.
            EXPECT_EQ(nrf.sent[i].channel, (i / 8) % 2 ? (u8)(c + 32) : c) << i;
            EXPECT_EQ(nrf.sent[i].data[13], 0);
            EXPECT_EQ(nrf.sent[i].rf_setup & 0x28, 0x00) << "1Mbps";
        }
        std::vector<u16> d = hh.delays();
        EXPECT_EQ(d[0], 1200);
    }
}

TEST_F(KN, Commands) {
    EXPECT_EQ(KN_Cmds(PROTOCMD_NUMCHAN), 11);
    EXPECT_EQ(KN_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11);
    EXPECT_EQ(KN_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(option_texts(KN_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Re-bind", "No", "Yes", "|", "1Mbps", "No", "Yes", "|", "Format",
                                        "WLToys", "Feilun", "|", "DynTrim", "Off", "On", "|", "|"}));
}

TEST_F(ESky150, BindThenAlternatingDataOfKnownChannels) {
    Model.proto_opts[0] = 1;
    u32 s = family_state(0);
    Bytes addr = {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
    // The address is read low byte first here, though it was filled from the high byte down. The
    // remainder is at most 36, so the two data channels lie in 2..38 and 42..78 and never meet.
    u8 r = (u8)(((u32)addr[0] | (u32)addr[1] << 8 | (u32)addr[2] << 16 | (u32)addr[3] << 24) % 37);
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{10}));
    set_channels({10000, 10000, -10000, 0, -5000, 5000, 5000});
    ASSERT_TRUE(h.run_callbacks(5 + 3));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{10, 0}));
    ASSERT_EQ(chip.sent.size(), 9u);
    Bytes bind = addr;
    bind.insert(bind.end(), {0x73, 0x73, 0x74, 0x63});
    bind.insert(bind.end(), addr.begin(), addr.end());
    bind.insert(bind.end(), {0, 0, 0});
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(chip.sent[i].data, bind);
        EXPECT_EQ(chip.sent[i].channel, 1);
        EXPECT_EQ(chip.sent[i].addr, (Bytes{0x73, 0x73, 0x74, 0x63}));
    }
    // Bytes 0 and 1 repeat the two data channels. Each pair after them holds switch bits in the
    // top nibble and a 12-bit value below: 0x77D0 is 7 and 2000, 0x65DC is 6 and 1500.
    Bytes data = {(u8)(r + 2), (u8)(r + 42), 0x77, 0xD0, 0x63, 0xE8, 0xD3, 0xE8, 0x65, 0xDC, 0, 0, 0, 0};
    data.push_back(nrf::sum(data.data(), 0, 13));
    for (int i = 6; i < 9; i++) {
        EXPECT_EQ(chip.sent[i].data, data);
        EXPECT_EQ(chip.sent[i].addr, addr);
        EXPECT_EQ(chip.sent[i].channel, i % 2 ? r + 42 : r + 2);
        EXPECT_EQ(chip.sent[i].rf_setup & 0x28, 0x08) << "2 Mbit/s";
    }
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d, (std::vector<u16>{2000, 2000, 2000, 2000, 2000, 4800, 4800, 4800}));
}

TEST_F(ESky150, SwitchPositions) {
    start();
    EXPECT_TRUE(h.bind_calls.empty());
    // Both sides of each threshold are tried, since -5000, 0 and 5000 belong to the higher
    // position. Channel 4 shows up in the top two bits of byte 2.
    const std::pair<s32, u8> cases[] = {{-10000, 0}, {-5001, 0}, {-5000, 1}, {-1, 1},
                                        {0, 2},      {4999, 2},  {5000, 3}};
    for (auto [v, pos] : cases) {
        Channels[4] = v;
        h.run_callbacks(1);
        EXPECT_EQ(chip.sent.back().data[2] >> 6, pos) << v;
    }
    EXPECT_EQ(ESKY150_Cmds(PROTOCMD_NUMCHAN), 7);
    EXPECT_EQ(ESKY150_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 4);
}

TEST_F(ESky, InitSendsSixPacketCyclesOfTwoChannels) {
    Model.fixed_id = 1;
    u32 id = 0x10001u ^ nrf::ID_MULT;
    Bytes tx = {(u8)(id >> 16), (u8)(id >> 8), (u8)id, 0xBB};
    start();
    EXPECT_TRUE(h.bind_calls.empty());
    set_channels({-10000, 10000, 0, 5000, -5000, 20000});
    ASSERT_TRUE(h.run_callbacks(4));
    Channels[0] = 0; // read only at the start of the next cycle
    ASSERT_TRUE(h.run_callbacks(9));
    ASSERT_EQ(chip.sent.size(), 12u);
    u8 c1 = chip.sent[0].channel, c2 = chip.sent[3].channel;
    int codes = 0;
    // Multiplying by 5 modulo 74 gives a different result for every code, so just one code may
    // fit. Code 20 gives 36 for the second channel and 73 for the first; the two are always 37
    // apart.
    for (int code = 0; code < 74; code++)
        if (c1 == (code * 5 + 37) % 74 + 10 && c2 == (code * 5) % 74 + 10) codes++;
    EXPECT_EQ(codes, 1) << "both channels from one code";
    // Byte 12 runs through a constant and both doubled channels every three packets, while the
    // channel itself changes only after three. The largest channel is 83, so the doubled value
    // fits in a byte.
    const u8 ends[6] = {6, (u8)(2 * c1), (u8)(2 * c2), 6, (u8)(2 * c1), (u8)(2 * c2)};
    const Bytes sticks = {0x03, 0xE8, 0x07, 0xD0, 0x05, 0xDC, 0x06, 0xD6, 0x04, 0xE2, 0x07, 0xD0};
    for (int i = 0; i < 12; i++) {
        const FakeNrf::Packet &p = chip.sent[i];
        EXPECT_EQ(p.channel, i % 6 < 3 ? c1 : c2) << i;
        EXPECT_EQ(p.addr, tx);
        EXPECT_EQ(p.data[12], ends[i % 6]) << i;
        if (i < 6) {
            EXPECT_EQ(Bytes(p.data.begin(), p.data.begin() + 12), sticks) << i;
        }
    }
    EXPECT_EQ(chip.sent[6].data[0], 0x05) << "the new value from the second cycle on";
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d[0], 150);
    EXPECT_EQ(d[1], 3333);
}

TEST_F(ESky, BindSendsAThousandPacketsOfTheChannelCode) {
    start();
    h.clear();
    ESKY_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{3333}));
    u32 id = nrf::records_id() % 999999;
    // The first callback sends nothing, the next 1000 send bind packets and the last six make one
    // data cycle, enough to see both channels.
    ASSERT_TRUE(h.run_callbacks(1 + 1000 + 6));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{3333, 0}));
    ASSERT_EQ(chip.sent.size(), 1006u);
    const FakeNrf::Packet &b = chip.sent[0];
    EXPECT_EQ(b.addr, (Bytes{0, 0, 0}));
    EXPECT_EQ(b.channel, 0x32);
    // Byte 3 is the channel code plus 10. A value below 10 would wrap to 246 or more here and fail
    // the range check.
    u8 code = (u8)(b.data[3] - 10);
    EXPECT_EQ(b.data,
              (Bytes{(u8)id, (u8)(id >> 8), (u8)(id >> 16), b.data[3], 0x18, 0x29, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_LT(code, 74);
    EXPECT_EQ(chip.sent[999].data, b.data);
    EXPECT_EQ(chip.sent[1000].channel, (code * 5 + 37) % 74 + 10);
    EXPECT_EQ(chip.sent[1003].channel, (code * 5) % 74 + 10);
    // The address takes the ID high byte first, whereas the bind packet carries it low byte first.
    EXPECT_EQ(chip.sent[1000].addr, (Bytes{(u8)(id >> 16), (u8)(id >> 8), (u8)id, 0xBB}));
}

TEST_F(ESky, WaitsForTheChipAndLeavesItOnReset) {
    start();
    h.run_callbacks(2);
    chip.outcome = FakeNrf::PENDING;
    // Neither the sent bit (0x20) nor the retry-limit bit (0x10) is set, so the protocol sees the
    // packet as still on its way and must look again after 100 instead of sending the next.
    chip.status = 0x0E;
    h.run_callbacks(1); // sent, now outstanding
    h.clear();
    std::string out = run_printing(2);
    EXPECT_EQ(out, "Packet not sent yet\nPacket not sent yet\n");
    EXPECT_EQ(h.delays(), (std::vector<u16>{100, 100}));
    h.clear();
    EXPECT_EQ(ESKY_Cmds(PROTOCMD_RESET), 0);
    EXPECT_EQ(ESKY_Cmds(PROTOCMD_DEINIT), 0);
    EXPECT_TRUE(h.frames().empty()) << "the chip is not touched";
    EXPECT_EQ(ESKY_Cmds(PROTOCMD_NUMCHAN), 6);
    EXPECT_EQ(ESKY_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
}
