// HiSky, H377 and BlueFly on a fake nRF24L01: their step cycles, IDs and hop lists, bind
// records and data packets of known channel values.
#include "protocol/nrf_test.h"
#include "scratch.h"

#include "config/model.h"

#include <set>

namespace {
// Indices into the Format option, as stored in proto_opts[0].
enum { FORMAT_DEFAULT = 0, FORMAT_HK310 = 1 };

class HiSky : public NrfTest {
  protected:
    HiSky() : NrfTest(PROTOCOL_HiSky) {}
    // Bind and data packets go to different addresses, so filtering by address separates the two
    // streams, which overlap while binding. The order of sending is kept.
    std::vector<FakeNrf::Packet> to(const Bytes &addr) const {
        std::vector<FakeNrf::Packet> v;
        for (const FakeNrf::Packet &p : chip.sent)
            if (p.addr == addr) v.push_back(p);
        return v;
    }
};
class H377 : public NrfTest {
  protected:
    H377() : NrfTest(PROTOCOL_H377) {}
};
class BlueFly : public NrfTest {
  protected:
    BlueFly() : NrfTest(PROTOCOL_BLUEFLY) {}
};

// Formats a five-byte address the way the protocols print it; the ten digits and the terminator
// fit the 16-byte buffer.
std::string hexid(const Bytes &a) {
    char b[16];
    snprintf(b, sizeof b, "%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4]);
    return b;
}
// Splits the channels into below 27, 27 to 50 and above 50. With 20 hops and at most 8 in a band,
// each band must hold at least 4.
int band(u8 ch) {
    return ch < 27 ? 0 : ch <= 50 ? 1 : 2;
}
} // namespace

TEST_F(HiSky, AddressAndDefaultHopsFromTheId) {
    for (u32 id : {0u, 1u, 4242u, 999999u}) {
        SCOPED_TRACE(id);
        // A harness and chip of its own for each ID keep the packets of one ID out of the checks
        // of the next.
        ProtocolHarness hh(PROTOCOL_HiSky);
        FakeNrf nrf;
        Model.fixed_id = id;
        u32 seed;
        Bytes addr = seed2_address(id, &seed);
        std::string out = console_of([&] { hh.start(); });
        ASSERT_EQ(out.rfind("Effective id: " + hexid(addr) + "\r\nFH Seq: ", 0), 0u) << out;
        std::vector<int> hops;
        size_t at = out.find("FH Seq: ") + 8;
        // atoi stops at the comma, and the search then moves to the next number. After the
        // twentieth number the position is no longer used, so it does not matter whether another
        // comma follows.
        for (int i = 0; i < 20; i++) {
            hops.push_back(atoi(out.c_str() + at));
            at = out.find(", ", at) + 2;
        }
        std::set<int> distinct(hops.begin(), hops.end());
        EXPECT_EQ(distinct.size(), 20u);
        int per_band[3] = {};
        for (int ch : hops) {
            // Hop channels have the opposite parity to the seed: an even seed gives odd channels.
            EXPECT_EQ((ch ^ seed) & 1, 1u) << ch;
            EXPECT_GE(ch, 2);
            EXPECT_LE(ch, 74);
            per_band[band((u8)ch)]++;
        }
        for (int n : per_band)
            EXPECT_LE(n, 8);
        // Data goes to the address on the hop channels in order.
        console_of([&] { hh.run_callbacks(9 * 25); });
        std::vector<u8> data_chans;
        for (const FakeNrf::Packet &p : nrf.sent)
            if (p.addr == addr) data_chans.push_back(p.channel);
        // One packet more than the 20 hops, so that the return to the first hop is checked too.
        ASSERT_GE(data_chans.size(), 21u);
        for (int i = 0; i < 21; i++)
            EXPECT_EQ(data_chans[i], hops[i % 20]) << i;
    }
}

TEST_F(HiSky, BindRecordsInRotationWhenInitHasNoFixedId) {
    u32 seed;
    Bytes addr = seed2_address(0, &seed);
    start();
    // A cycle has nine steps. Six cycles run but five bind packets go out, because binding ends
    // after the fifth, long before the 8000 given to the dialog.
    ASSERT_TRUE(h.run_callbacks(9 * 6));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{8000, 0}));
    std::vector<FakeNrf::Packet> b = to({0x12, 0x23, 0x23, 0x45, 0x78});
    ASSERT_EQ(b.size(), 5u);
    // Five bytes can add up to 1275, so the sum needs 16 bits; records 1 to 3 carry it low byte
    // first.
    u16 sum = (u16)(addr[0] + addr[1] + addr[2] + addr[3] + addr[4]);
    EXPECT_EQ(b[0].data, (Bytes{0xFF, 0xAA, 0x55, addr[0], addr[1], addr[2], addr[3], addr[4], 0, 0}));
    EXPECT_EQ(b[4].data, b[0].data) << "four records in rotation";
    // After the sum and the record index, seven bytes remain for hop channels. Three records hold
    // 21 and there are 20 hops, so the last byte of the last record stays 0.
    for (int r = 1; r < 4; r++) {
        EXPECT_EQ(b[r].data[0], (u8)sum);
        EXPECT_EQ(b[r].data[1], (u8)(sum >> 8));
        EXPECT_EQ(b[r].data[2], r - 1);
    }
    EXPECT_EQ(b[3].data[9], 0) << "the last record carries six channels";
    for (const FakeNrf::Packet &p : b)
        EXPECT_EQ(p.channel, 81);
    std::vector<u16> d = h.delays();
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](u16 x) { return x == 100; }));

    ProtocolHarness hh(PROTOCOL_HiSky);
    FakeNrf nrf;
    Model.fixed_id = 3;
    hh.start();
    EXPECT_TRUE(hh.bind_calls.empty()) << "a fixed ID starts without binding";
    // The bind command starts binding even with a fixed ID, which INIT alone does not.
    HiSky_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(hh.bind_calls, (std::vector<u32>{8000}));
}

TEST_F(HiSky, DefaultDataOfKnownChannels) {
    Model.fixed_id = 9;
    Model.num_channels = 7;
    Bytes addr = seed2_address(9);
    start();
    // Sticks are sent as 500 + value * 450 / 10000, so 5000 gives 725, and 20000 is held at 950.
    // Channel 7 is a switch here: 1 is sent as 3. Channel 8 lies beyond num_channels and goes out
    // as 500 despite its 9000.
    set_channels({-10000, 10000, 0, 20000, 5000, -5000, 1, 9000});
    std::string out = console_of([&] { h.run_callbacks(9 * 2); });
    std::vector<FakeNrf::Packet> d = to(addr);
    ASSERT_GE(d.size(), 1u);
    // Bytes 0 to 7 are the low bytes of the eight channels; bytes 8 and 9 hold their upper two
    // bits, channel 1 lowest. DC is 11 01 11 00 in binary, read from the right: 032, 3B6, 1F4,
    // 3B6, or 50, 950, 500, 950.
    EXPECT_EQ(d[0].data, (Bytes{0x32, 0xB6, 0xF4, 0xB6, 0xD5, 0x13, 0x03, 0xF4, 0xDC, 0x46}));
    EXPECT_NE(out.find("ch[0]=50,  payload[0]=50\n"), std::string::npos) << out;
    EXPECT_NE(out.find("payload[8]=220\npayload[9]=70\n"), std::string::npos);
}

TEST_F(HiSky, Hk310TwoPacketsPerChannelAndFailsafeAtTheRoundStart) {
    Model.fixed_id = 9;
    Model.proto_opts[0] = FORMAT_HK310;
    Model.limits[0].flags |= CH_FAILSAFE_EN;
    Model.limits[0].failsafe = 25;
    u32 seed;
    Bytes addr = seed2_address(9, &seed);
    std::string out = start();
    // HK310 hops are consecutive channels from seed % 50, unlike the spread list of the default
    // format.
    EXPECT_NE(out.find("FH Seq: " + std::to_string(seed % 50) + ", " + std::to_string(seed % 50 + 1) + ", "),
              std::string::npos);
    EXPECT_EQ(writes_of(setup_ops(), "W06")[0], "W06 27") << "250 kbit/s";
    set_channels({0, 10000, -10000});
    h.run_callbacks(5 * 22);
    std::vector<FakeNrf::Packet> d = to(addr);
    ASSERT_GE(d.size(), 41u);
    // Channels are FFFF minus a pulse value, low byte first. F82F is FFFF - 2000, the centre, and
    // F7AA is FFFF - 2133: 25 % of the 533 for full travel. Channels 2 and 3 have no fail-safe set
    // and stay at the centre.
    const Bytes failsafe = {0xAA, 0xF7, 0x2F, 0xF8, 0x2F, 0xF8, 0x00, 0xAA, 0x5A, 0x00};
    // 10000 is sent as FFFF - 2533 = F61A, and -10000 as FFFF - 1466 = FA45. Bytes 7 and 8 tell
    // this packet from a fail-safe one: 55 67 against AA 5A.
    const Bytes data = {0x2F, 0xF8, 0x1A, 0xF6, 0x45, 0xFA, 0x00, 0x55, 0x67, 0x00};
    // Each hop: the new packet, then the same one again at the start of the next cycle.
    EXPECT_EQ(d[0].data, failsafe);
    EXPECT_EQ(d[1].data, failsafe);
    EXPECT_EQ(d[0].channel, d[1].channel);
    EXPECT_EQ(d[2].data, data);
    EXPECT_EQ(d[3].data, data);
    EXPECT_EQ(d[2].channel, d[3].channel);
    EXPECT_EQ(d[2].channel, d[0].channel + 1);
    // Twenty hops with two packets each make a round of 40.
    EXPECT_EQ(d[40].data, failsafe) << "hop index 0 again";
    Model.limits[0].flags = 0;
    // Twenty more cycles add 40 packets to the 41 or more already there, so d[80], the start of
    // the third round, exists and was built after the flags were cleared.
    h.run_callbacks(5 * 20);
    d = to(addr);
    EXPECT_EQ(d[80].data[8], 0x5B) << "no fail-safe at all";
    EXPECT_EQ(d[80].data[0], 0x2F);
    EXPECT_EQ(d[80].data[1], 0xF8);
    std::vector<u16> dl = h.delays();
    EXPECT_EQ(dl[0], 100);
}

TEST_F(HiSky, Commands) {
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_NUMCHAN), 7);
    EXPECT_EQ(HiSky_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    EXPECT_EQ(option_texts(HiSky_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "Default", "HK310 3Ch", "|", "|"}));
}

TEST_F(H377, NineIdentitiesFromTheFixedId) {
    // The bind packet is the address, the first hop channel and the four bytes of bind, ten bytes
    // in all.
    struct Case {
        u32 fixed_id;
        Bytes addr;
        u8 first;
        Bytes bind;
    };
    // The fixed ID modulo 9 selects the identity: 100 gives 1, 104 gives 5 and 17 gives 8. The
    // rows cover 0, 1, 3, 5, 6, 7 and 8.
    const Case cases[] = {
        {9, {0xAD, 0x9A, 0xA6, 0x69, 0xB2}, 0x1C, {0xCF, 0x1C, 0x19, 0x1A}},
        {100, {0x92, 0x9A, 0x9D, 0x69, 0x99}, 0x1B, {0xFF, 0x48, 0x19, 0x19}},
        {3, {0xAD, 0x9A, 0x5A, 0x69, 0x96}, 0x11, {0x9E, 0x1F, 0x19, 0x19}},
        {104, {0x52, 0x52, 0x52, 0x69, 0xB9}, 0x0D, {0xBD, 0x23, 0x19, 0x19}},
        {6, {0x52, 0x52, 0x52, 0x52, 0x55}, 0x01, {0xF3, 0x28, 0x19, 0x19}},
        {7, {0x92, 0xB2, 0x9D, 0x69, 0x9A}, 0x1D, {0xF3, 0x4D, 0x19, 0x19}},
        {17, {0x96, 0x9A, 0x45, 0x69, 0xB2}, 0x15, {0x82, 0x8D, 0x19, 0x19}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        ProtocolHarness hh(PROTOCOL_H377);
        FakeNrf nrf;
        Model.fixed_id = c.fixed_id;
        std::string out = console_of([&] {
            hh.start();
            // Most of these fixed IDs do not bind on INIT, so the command is sent explicitly.
            H377_Cmds(PROTOCMD_BIND);
            hh.run_callbacks(9 * 8);
        });
        EXPECT_NE(out.find("=>H377 : select_ch_id = " + std::to_string(c.fixed_id % 9) + " \n"),
                  std::string::npos);
        Bytes bind = c.addr;
        bind.push_back(c.first);
        bind.insert(bind.end(), c.bind.begin(), c.bind.end());
        std::vector<u8> data_chans;
        int binds = 0;
        for (const FakeNrf::Packet &p : nrf.sent) {
            if (p.addr == Bytes{0x32, 0xAA, 0x45, 0x45, 0x78}) {
                EXPECT_EQ(p.data, bind);
                EXPECT_EQ(p.channel, 0x50);
                binds++;
            } else {
                EXPECT_EQ(p.addr, c.addr);
                data_chans.push_back(p.channel);
            }
        }
        EXPECT_EQ(binds, 5);
        ASSERT_GE(data_chans.size(), 3u);
        // Hops are three channels apart. The expected value has no wrap, so the run must stay
        // shorter than the hop list.
        for (size_t i = 0; i < data_chans.size(); i++)
            EXPECT_EQ(data_chans[i], c.first + 3 * i);
    }
}

TEST_F(H377, InitBindsOnlyWithAFixedIdOf100To108) {
    // 99 and 109 lie just outside the binding range, 100 and 108 are its ends.
    for (u32 id : {0u, 99u, 100u, 108u, 109u}) {
        SCOPED_TRACE(id);
        ProtocolHarness hh(PROTOCOL_H377);
        FakeNrf nrf;
        Model.fixed_id = id;
        std::string out = console_of([&] { hh.start(); });
        EXPECT_EQ(out.rfind("=>H377 : cmd 0 PROTOCMD_INIT\n=>H377 : select_ch_id = ", 0), 0u) << out;
        bool binds = id >= 100 && id <= 108;
        EXPECT_EQ(hh.bind_calls, binds ? std::vector<u32>{8000} : std::vector<u32>{});
    }
    // For ID 0 the test pins just the range of the selection, 0 to 8, not its value.
    Model.fixed_id = 0;
    std::string out = console_of([&] { h.start(); });
    size_t at = out.find("select_ch_id = ");
    ASSERT_NE(at, std::string::npos);
    int sel = atoi(out.c_str() + at + 15);
    EXPECT_GE(sel, 0);
    EXPECT_LE(sel, 8);
}

TEST_F(H377, DataHasNoChannelSevenSwitch) {
    Model.fixed_id = 9;
    start();
    // With the top bits from 45 and 35, channel 7 reads 3B6 = 950 and channel 8 reads 032 = 50.
    set_channels({0, 0, 10000, 0, 0, 0, 10000, -10000});
    h.run_callbacks(9 * 2);
    ASSERT_GE(chip.sent.size(), 1u);
    // Channel 3 inverted (1000 - 950 = 50), channel 7 as a stick (950), channel 8 50.
    EXPECT_EQ(chip.sent[0].data, (Bytes{0xF4, 0xF4, 0x32, 0xF4, 0xF4, 0xF4, 0xB6, 0x32, 0x45, 0x35}));
    EXPECT_EQ(H377_Cmds(PROTOCMD_NUMCHAN), 6);
    EXPECT_EQ(H377_Cmds(PROTOCMD_GETOPTIONS), 0);
}

TEST_F(BlueFly, BindThenDataWithItsCheck) {
    u32 seed;
    Bytes addr = seed2_address(0, &seed);
    // The start lies in 2 to 48; with 15 hops two channels apart the highest possible channel is
    // 76.
    u8 start_ch = (u8)(((seed >> 8) % 47) + 2);
    EXPECT_EQ(start().rfind("Effective id: " + hexid(addr) + "\r\n", 0), 0u);
    set_channels({-10000, 10000, 0, 20000, 5000, -5000, 1, 0});
    Model.num_channels = 7;
    // A cycle is six steps with one data packet, so 120 steps give 20 of them, and the five bind
    // packets go out in between.
    ASSERT_TRUE(h.run_callbacks(6 * 20));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{8000, 0}));
    Bytes bind = addr;
    // Address, first channel and six bytes of 55 fill the same 12 bytes as a data packet with its
    // check.
    bind.push_back(start_ch);
    bind.insert(bind.end(), 6, 0x55);
    int binds = 0;
    std::vector<u8> chans;
    for (const FakeNrf::Packet &p : chip.sent) {
        if (p.addr == Bytes{0x32, 0xAA, 0x45, 0x45, 0x78}) {
            EXPECT_EQ(p.data, bind);
            EXPECT_EQ(p.channel, 0x51);
            binds++;
            continue;
        }
        EXPECT_EQ(p.addr, addr);
        chans.push_back(p.channel);
        // 200, 800, 500, 800, 650, 350, 500 (channel 7 as a stick: 1 * 300 / 10000 = 0), 500 beyond
        Bytes d(p.data.begin(), p.data.begin() + 10);
        EXPECT_EQ(d, (Bytes{0xC8, 0x20, 0xF4, 0x20, 0x8A, 0x5E, 0xF4, 0xF4, 0xDC, 0x56}));
        // The check, written as shifts: the byte-wise CRC-16 of polynomial 0x1021 from 0xFFFF
        // but with x >> 2 where that has x >> 3.
        u8 hi = 0xFF, lo = 0xFF;
        for (u8 b : d) {
            // For the first byte, C8, x is 37 and becomes 34 after the fold, which gives hi = FF ^
            // 0D ^ 40 = B2 and lo = 34 ^ 80 = B4. A shift by 3 would give B9 for hi.
            u8 x = hi ^ b;
            x ^= x >> 4;
            hi = (u8)(lo ^ ((x >> 2) & 0x1F) ^ (x << 4));
            lo = (u8)(x ^ (x << 5));
        }
        EXPECT_EQ(p.data[10], hi);
        EXPECT_EQ(p.data[11], lo);
    }
    EXPECT_EQ(binds, 5);
    // 20 packets pass the end of the 15-hop list, so the wrap back to start_ch is checked as well.
    ASSERT_EQ(chans.size(), 20u);
    for (size_t i = 0; i < chans.size(); i++)
        EXPECT_EQ(chans[i], start_ch + 2 * (i % 15)) << i;
    std::vector<u16> dl = h.delays();
    EXPECT_TRUE(std::all_of(dl.begin(), dl.end(), [](u16 x) { return x == 100; }));
    EXPECT_EQ(BlueFly_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(BlueFly_Cmds(PROTOCMD_NUMCHAN), 6);
}

TEST_F(BlueFly, FixedIdStartsWithoutBinding) {
    Model.fixed_id = 12;
    start();
    h.run_callbacks(12);
    EXPECT_TRUE(h.bind_calls.empty());
    EXPECT_EQ(chip.sent.size(), 2u) << "one data packet per six steps";
}
