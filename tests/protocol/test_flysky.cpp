// Flysky and AFHDS-2A end to end: the chip set-up and its calibration, hop sequences, packets
// from known channel values and IDs, the extension flags, binding, the callback timing and
// AFHDS-2A telemetry, compared byte for byte on the bus.
//
// The expected bytes were worked out independently of this code, with a scratch script.
#include "protocol/fake_a7105.h"
#include "scratch.h"
#include "protocol/harness.h"

#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <sstream>
#include <string>

namespace {

// Splits on whitespace and reads each token as base 16, so the tables can be spaced freely. A
// token that is not hex makes std::stoul throw, which fails the test. The cast keeps only the low
// byte of a token above FF.
Bytes parse_hex(const std::string &s) {
    Bytes b;
    std::istringstream in(s);
    std::string tok;
    while (in >> tok)
        b.push_back((u8)std::stoul(tok, nullptr, 16));
    return b;
}

// The register tables as the chips are set up, 0x00 upward, FF not written.
const char FLYSKY_REGS[] =
    "FF 42 00 14 00 FF FF 00 00 00 00 01 21 05 00 50 9E 4B 00 02 16 2B 12 00 62 80 80 00 "
    "0A 32 C3 0F 13 C3 00 FF 00 00 3B 00 17 47 80 03 01 45 18 00 01 0F FF";
// An entry's position is its register number, so an entry can be changed but never dropped: the 62
// is register 0x01 because one FF stands before it. This table ends at 0x31, the Flysky one at
// 0x32 with an FF.
const char AFHDS2A_REGS[] =
    "FF 62 00 25 00 FF FF 00 00 00 00 01 3C 05 00 50 9E 4B 00 02 16 2B 12 4F 62 80 FF FF "
    "2A 32 C3 1F 1E FF 00 FF 00 00 3B 00 17 47 80 03 01 45 18 00 01 0F";

// Turns a table into the expected single-byte writes in ascending register order. "FF 42 00" gives
// W(0x01, {0x42}) and W(0x02, {0x00}). Since FF means not written, a real write of 0xFF could not
// be expressed here.
std::vector<A7Access> table_writes(const char *table) {
    std::vector<A7Access> v;
    Bytes t = parse_hex(table);
    for (size_t r = 0; r < t.size(); r++)
        if (t[r] != 0xFF) v.push_back(W((u8)r, {t[r]}));
    return v;
}

// Joins the parts in the order given, so an expected bus sequence reads from top to bottom as it
// happens.
std::vector<A7Access> cat(std::initializer_list<std::vector<A7Access>> parts) {
    std::vector<A7Access> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// One four-byte burst into register 0x06. It opens each start attempt, so the tests count
// WRITE_ID[0] in the recorded accesses to learn how many attempts were made.
const std::vector<A7Access> WRITE_ID = {W(0x06, {0x54, 0x75, 0xC5, 0x2A})};
const std::vector<A7Access> TX_MODE = {W(0x0B, {0x33}), W(0x0C, {0x31})};
// The same two registers as TX_MODE with the values exchanged. A mix-up of the two directions
// therefore shows up as a difference in both writes.
const std::vector<A7Access> RX_MODE = {W(0x0B, {0x31}), W(0x0C, {0x33})};
// IF calibration, then the VCO on channels 0x00 and 0xA0, each poll done at the first read.
const std::vector<A7Access> CALIBRATION = {
    W(0x02, {0x01}), R(0x02, {0}),    R(0x22, {0}), W(0x24, {0x13}), W(0x26, {0x3B}),
    W(0x0F, {0x00}), W(0x02, {0x02}), R(0x02, {0}), R(0x25, {0}),    W(0x0F, {0xA0}),
    W(0x02, {0x02}), R(0x02, {0}),    R(0x25, {0}),
};

// Returns what the start prints. The flush has to run inside the captured call: text still waiting
// in stdout's buffer would otherwise come out after the capture has ended.
std::string capture_start(ProtocolHarness &h) {
    return console_of([&] {
        h.start();
        fflush(stdout);
    });
}

// Shared base of both protocol fixtures. While chip is null the harness works on the echoing bus;
// with_chip() puts the fake A7105 there instead. chip is declared after h, so it is also destroyed
// before it.
class A7105Test : public ::testing::Test {
  protected:
    std::unique_ptr<ProtocolHarness> h;
    std::unique_ptr<FakeA7105> chip;

    // The explicit h.reset() matters: a plain assignment would build the new harness first and
    // destroy the old one afterwards, so the old destructor would run while the new harness is
    // already in place. The chip goes first, so a test that needs one calls with_chip() again
    // after use().
    void use(enum Protocols p) {
        chip.reset();
        h.reset(); // the old harness stops recording when it goes
        h = std::make_unique<ProtocolHarness>(p);
    }
    // Call it before the start under test, because the start already talks to the chip during
    // calibration.
    void with_chip() { chip = std::make_unique<FakeA7105>(); }
    // Keeps the order of use(): the chip goes before the harness it was created under.
    void TearDown() override {
        chip.reset();
        h.reset();
    }
    // Decodes the recorded frames afresh at each call and returns a copy, so a vector taken
    // earlier does not grow when more callbacks run. Tests that index from the first data packet
    // clear the recording after the start.
    std::vector<Sent> sent() const { return a7_sent(h->frames()); }
    std::vector<A7Access> accesses() const { return a7_accesses(h->frames()); }
    // Fills Channels from index 0 and leaves the entries past the list as they were. 10000 stands
    // for +100 %.
    void set_channels(std::initializer_list<s32> v) {
        int i = 0;
        for (s32 x : v)
            Channels[i++] = x;
    }
};

// ---- Flysky ----

enum { EXT_OFF, EXT_V9X9, EXT_V6X6, EXT_V912, EXT_CX20 };

// ID 0x12345: row 2, offset 4, odd, so the sequence is stored back to front.
const Bytes HOPS_12345 = {146, 66, 126, 46, 136, 56, 106, 26, 96, 16, 156, 76, 86, 6, 116, 36};
// +100 %, -100 %, 0, +50 %, -50 %, +150 %, a value that scales below 0, and 1.
const std::initializer_list<s32> CH_VALUES = {10000, -10000, 0, 5000, -5000, 15000, -30200, 1};

class Flysky : public A7105Test {
  protected:
    // Selects the protocol but does not start it. IDs, options and power are set by the test
    // first, because the start already uses them.
    void SetUp() override { use(PROTOCOL_FLYSKY); }
};
} // namespace

// Pins the whole start, order included: ID, register table, standby strobe, calibration, transmit
// mode, power. With a fixed ID no bind is announced and the automatic bind is off.
TEST_F(Flysky, SetUpOnTheEchoingBus) {
    Model.fixed_id = 0x12345;
    // Register 0x28 is expected to hold PAC times 8 plus TBG: 1 * 8 + 5 = 0x0D. The same value is
    // expected twice, before and after the last standby strobe.
    Model.tx_power = TXPOWER_10mW; // PAC 1, TBG 5
    h->start();
    // Flysky reads register 0x02 twice after starting the IF calibration, AFHDS-2A once. So the
    // write and the first read are spelled out here, and CALIBRATION is joined from its second
    // element, which is the other read.
    std::vector<A7Access> want = cat({WRITE_ID,
                                      table_writes(FLYSKY_REGS),
                                      {S(0xA0)},
                                      {W(0x02, {0x01}), R(0x02, {0})},
                                      std::vector<A7Access>(CALIBRATION.begin() + 1, CALIBRATION.end()),
                                      {W(0x25, {0x08})},
                                      TX_MODE,
                                      {W(0x28, {0x0D}), S(0xA0), W(0x28, {0x0D})}});
    EXPECT_EQ(accesses(), want) << print(accesses());
    EXPECT_TRUE(h->bind_calls.empty()) << "a fixed ID starts bound";
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x12345u);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
}

// Seventeen callbacks make one more packet than the sequence has hops, so the last one shows the
// wrap: packet 16 is back on channel 146.
TEST_F(Flysky, DataPacketsHopOncePerPacket) {
    Model.fixed_id = 0x12345;
    // The expected values fit 1497 + v * 497 / 10000, with the division cut toward zero: 5000
    // gives 1497 + 248 = 1745 and -5000 gives 1497 - 248 = 1249. For -30200 the sum is 1497 - 1500
    // = -3, which is sent as 0. A value of 1 adds nothing and gives 1497.
    set_channels(CH_VALUES);
    h->start();
    u32 started = SIM_Now();
    h->clear();
    ASSERT_TRUE(h->run_callbacks(17));
    // The first packet has its own delay of 2400 after the start; the period of 1510 applies from
    // then on.
    EXPECT_EQ(h->callback_times()[0], started + 2400);
    for (u16 d : h->delays())
        EXPECT_EQ(d, 1510);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 17u);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(s[i].ch, HOPS_12345[i % 16]) << "packet " << i;
    // 55, the ID low byte first, then 1994 1000 1497 1745 1249 2242 0 1497 (low byte first).
    EXPECT_EQ(hex(s[0].data), "55 45 23 01 00 ca 07 e8 03 d9 05 d1 06 e1 04 c2 08 00 00 d9 05");
    // A packet load is one burst after the write-pointer reset, then the channel and TX.
    std::vector<A7Access> a = accesses();
    // Must be an ASSERT: the lines below index the vector, and after a mere EXPECT they would read
    // past its end.
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[0], S(0xE0));
    // Only the register is compared, as the payload of this burst has been checked above through
    // s[0].data.
    EXPECT_EQ(a[1].reg, 0x05);
    EXPECT_EQ(a[2], W(0x0F, {146}));
    EXPECT_EQ(a[3], S(0xD0));
}

// The hop channels are the row's values minus the offset, which is bits 4-7 of the ID. For 0x95
// that is 150 - 9 = 141. The CX20 substitutes go through the same subtraction: 65 - 9 = 56 and 41
// - 9 = 32, while 0x176 with offset 7 gives 45 - 7 = 38.
TEST_F(Flysky, HopSequencesFromTheId) {
    struct Case {
        u32 fixed_id;
        s16 ext;
        u32 id;
        Bytes hops;
    } cases[] = {
        // Bits 4-7 of 0xA6 exceed 9: 0x70 comes off. Row 3, offset 3, even: front to back.
        {0x1234A6, EXT_OFF, 0x123436, {77, 157, 37, 117, 7, 87, 27, 107, 57, 137, 47, 127, 67, 147, 17, 97}},
        // CX20 replaces 10 by 65 and 160 by 41 (offset 9), 45 (4..8) or 55 (below 4).
        {0x95, EXT_OFF, 0x95, {141, 61, 121, 41, 131, 51, 101, 21, 91, 11, 151, 71, 81, 1, 111, 31}},
        {0x95, EXT_CX20, 0x95, {141, 61, 121, 41, 131, 51, 101, 21, 91, 11, 32, 71, 81, 56, 111, 31}},
        {0x1E6, EXT_CX20, 0x176, {73, 38, 33, 113, 58, 83, 23, 103, 53, 133, 43, 123, 63, 143, 13, 93}},
        {0x22, EXT_CX20, 0x22, {63, 88, 78, 53, 18, 98, 68, 148, 28, 108, 58, 138, 38, 118, 48, 128}},
    };
    for (const Case &c : cases) {
        // Each case starts on a fresh harness, so neither the hop position nor the recording of
        // the previous case carries over. The settings follow use(), ahead of the start that reads
        // them.
        use(PROTOCOL_FLYSKY);
        Model.fixed_id = c.fixed_id;
        Model.proto_opts[0] = c.ext;
        h->start();
        EXPECT_EQ(PROTOCOL_CurrentID(), c.id);
        h->clear();
        // Sixteen callbacks send sixteen packets, which is exactly one pass through the sequence
        // from its first hop.
        ASSERT_TRUE(h->run_callbacks(16));
        Bytes got;
        for (const Sent &s : sent())
            got.push_back(s.ch);
        EXPECT_EQ(got, c.hops) << std::hex << c.fixed_id << " ext " << c.ext;
    }
}

// Without a fixed ID the start itself announces a bind. Three packets with first byte 0xAA follow
// on channel 1, and the fourth packet is already data.
TEST_F(Flysky, BindsAtEveryStartWithoutAFixedId) {
    set_channels(CH_VALUES);
    h->start();
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(h->bind_calls, std::vector<u32>{3775}) << "1510 x 2500 / 1000 ms";
    // The ID comes from the model and the transmitter settings.
    u32 id = (Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter)) % 999999;
    // Folds bits 4-7 from A..F down to 3..8, so a low byte of 0xC8 becomes 0x58. The hop offset
    // thus stays at 9 or below, and the lowest table channel, 10, still gives at least 1. The
    // checksums above are taken after the start, so they match only if the start leaves Model and
    // Transmitter unchanged.
    if ((id & 0xF0) > 0x90) id -= 0x70;
    EXPECT_EQ(PROTOCOL_CurrentID(), id);
    ASSERT_TRUE(h->run_callbacks(4));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 4u);
    // The ID goes out low byte first. It is below 999999, so the fourth of these bytes is 0.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(s[i].ch, 1) << "bind packets go out on channel 1";
        EXPECT_EQ(s[i].data[0], 0xAA);
        EXPECT_EQ(Bytes(s[i].data.begin() + 1, s[i].data.begin() + 5),
                  (Bytes{(u8)id, (u8)(id >> 8), (u8)(id >> 16), (u8)(id >> 24)}));
    }
    EXPECT_EQ(s[3].data[0], 0x55);
    // bind_calls records the announcements in order: first the bind time, then 0 when the bind is
    // over.
    EXPECT_EQ(h->bind_calls, (std::vector<u32>{3775, 0})) << "binding ends with the third";
}

// A fixed ID skips the bind at the start but not the command. A bind packet differs from the data
// packet for the same channels in its first byte alone, AA instead of 55.
TEST_F(Flysky, BindCommandWithAFixedIdSendsTheSameBindPackets) {
    Model.fixed_id = 0x12345;
    set_channels(CH_VALUES);
    h->start();
    h->clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h->bind_calls, std::vector<u32>{3775});
    ASSERT_TRUE(h->run_callbacks(4));
    std::vector<Sent> s = sent();
    // The next packet after the three bind packets uses hop 3, channel 46, and not hop 0: the
    // index moved on although those packets went out on channel 1.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(hex(s[0].data), "aa 45 23 01 00 ca 07 e8 03 d9 05 d1 06 e1 04 c2 08 00 00 d9 05");
    EXPECT_EQ(s[0].ch, 1);
    // The hop index counts the bind packets too.
    EXPECT_EQ(s[3].ch, HOPS_12345[3]);
}

// With four channels in the model the packet carries five values, the last being 1249 (e1 04) from
// channel 5. The places after it hold 0, not the centre value 1497.
TEST_F(Flysky, OneChannelBeyondTheModelIsSent) {
    Model.fixed_id = 0x12345;
    Model.num_channels = 4;
    set_channels(CH_VALUES);
    h->start();
    ASSERT_TRUE(h->run_callbacks(1));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(hex(sent()[0].data), "55 45 23 01 00 ca 07 e8 03 d9 05 d1 06 e1 04 00 00 00 00 00 00");
}

// Compares the first data packet of each extension. The V9x9 flags share the high byte of a stick
// value: byte 12 holds 05 for 1497, and 05 with 0x20 and 0x10 gives 35. A flag channel counts as
// on at 1 and as off at -1.
TEST_F(Flysky, ExtensionFlags) {
    struct Case {
        s16 ext;
        u8 num_channels;
        std::vector<s32> ch; // channels 1..12
        const char *packet;
    } cases[] = {
        // V9x9: channel 5 -> byte 12 bit 0x20, 8 -> 0x10; 6 -> byte 10 bit 0x40, 7 -> 0x80.
        {EXT_V9X9,
         8,
         {2000, 0, 0, 0, 1, -1, 1, 1},
         "55 45 23 01 00 3c 06 d9 05 d9 85 d9 35 d9 05 d9 05 d9 05 d9 05"},
        {EXT_V9X9,
         8,
         {0, 0, 0, 0, 1, 1, 1, 1},
         "55 45 23 01 00 d9 05 d9 05 d9 c5 d9 35 d9 05 d9 05 d9 05 d9 05"},
        // V6x6: bytes 13-20 replaced; channels 9-12 count only when the model has them.
        {EXT_V6X6,
         12,
         {0, 0, 0, 0, 1, -1, 1, 1, 1, 1, -1, 1},
         "55 45 23 01 00 d9 05 d9 05 d9 05 d9 05 83 7b 10 10 aa aa 60 02"},
        {EXT_V6X6,
         8,
         {0, 0, 0, 0, 1, -1, 1, 1, 1, 1, -1, 1},
         "55 45 23 01 00 d9 05 d9 05 d9 05 d9 05 03 51 10 10 aa aa 60 02"},
        {EXT_V6X6,
         10,
         {0, 0, 0, 0, 1, -1, 1, 1, 1, 1, 1, 1},
         "55 45 23 01 00 d9 05 d9 05 d9 05 d9 05 83 79 10 10 aa aa 60 02"},
        // V912, first packet: counter 1.
        {EXT_V912, 8, {0, 0, 0, 0, -1, 1}, "55 45 23 01 00 d9 05 d9 05 d9 05 d9 25 00 40 27 03 31 00 00 00"},
        // CX20: channel 2 mirrored (3000 - 1994 = 1006), byte 20 = hop number 0 << 4 | 0x0A.
        {EXT_CX20, 8, {0, 10000}, "55 45 23 01 00 d9 05 ee 03 d9 05 d9 05 d9 05 d9 05 d9 05 00 0a"},
    };
    // In the third V6x6 case channels 11 and 12 are on, but the model has only ten. Byte 14 is
    // therefore 79, without the 0x02 that channel 12 adds in the first V6x6 case (7B).
    for (const Case &c : cases) {
        use(PROTOCOL_FLYSKY);
        Model.fixed_id = 0x12345;
        Model.proto_opts[0] = c.ext;
        Model.num_channels = c.num_channels;
        // Writes just the channels a case lists; the others are not set by this loop.
        for (size_t i = 0; i < c.ch.size(); i++)
            Channels[i] = c.ch[i];
        h->start();
        h->clear();
        ASSERT_TRUE(h->run_callbacks(1));
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(hex(sent()[0].data), c.packet)
            << "ext " << c.ext << ", " << (int)c.num_channels << " channels";
    }
}

// Eleven packets cover a whole round of the counter and the first step of the next. The tenth
// packet has counter 0 and is the one with 14 in byte 17 and 02 in byte 18; the eleventh shows 31
// again, the value for counter 1.
TEST_F(Flysky, V912CounterRunsOneToNineThenZero) {
    Model.fixed_id = 0x12345;
    Model.proto_opts[0] = EXT_V912;
    h->start();
    ASSERT_TRUE(h->run_callbacks(11));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 11u);
    Bytes b17, b18;
    for (const Sent &x : s) {
        b17.push_back(x.data[17]);
        b18.push_back(x.data[18]);
    }
    EXPECT_EQ(hex(b17), "31 40 49 49 49 49 49 49 49 14 31");
    EXPECT_EQ(hex(b18), "00 00 00 00 00 00 00 00 00 02 00");
}

// No fixed ID is set, so the run begins with a bind, and its announced time follows the longer
// CX20 period of 3984.
TEST_F(Flysky, Cx20TimingRegistersAndHopNumber) {
    Model.proto_opts[0] = EXT_CX20;
    Channels[1] = -10000;
    h->start();
    EXPECT_EQ(h->bind_calls, std::vector<u32>{9960}) << "3984 x 2500 / 1000 ms";
    std::vector<A7Access> a = accesses();
    // These three register writes are checked by count rather than by place, so each must appear
    // exactly once in the whole start.
    EXPECT_EQ(count(a, W(0x0E, {0x01})), 1);
    EXPECT_EQ(count(a, W(0x1F, {0x1F})), 1);
    EXPECT_EQ(count(a, W(0x20, {0x1E})), 1);
    h->clear();
    ASSERT_TRUE(h->run_callbacks(18));
    for (u16 d : h->delays())
        EXPECT_EQ(d, 3984);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 18u);
    // Three bind packets, then data; byte 20 carries the hop number (8 bits, so 17 -> 0x1A).
    EXPECT_EQ(s[0].data[20], 0x0A);
    // Hop number 3, because the three bind packets were counted: 3 << 4 | 0x0A = 0x3A. For the
    // last packet 17 << 4 is 0x110, of which 8 bits leave 0x10, hence 0x1A.
    EXPECT_EQ(s[3].data[20], 0x3A);
    // The ID here comes from the model and transmitter settings, so its four bytes are copied from
    // the packet itself and only the rest is compared with fixed values. Channel 2 is 3000 - 1000
    // = 2000, sent as d0 07.
    EXPECT_EQ(hex(s[17].data), "55 " + hex(Bytes(s[17].data.begin() + 1, s[17].data.begin() + 5)) +
                                   " d9 05 d0 07 d9 05 d9 05 d9 05 d9 05 d9 05 00 1a")
        << "channel 2 at -100 %: 3000 - 1000";
}

// The power is changed while the protocol runs, with no new start. A count of 1 over three packets
// shows that register 0x28 is written on a change only, not with each packet.
TEST_F(Flysky, PowerChangeIsAppliedAfterTheNextPacket) {
    Model.fixed_id = 0x12345;
    h->start();
    ASSERT_TRUE(h->run_callbacks(2));
    h->clear();
    Model.tx_power = TXPOWER_150mW;
    ASSERT_TRUE(h->run_callbacks(3));
    std::vector<A7Access> a = accesses();
    EXPECT_EQ(count(a, W(0x28, {0x1F})), 1) << print(a);
    // Index 4 because a packet takes four accesses: pointer reset, payload, channel, TX strobe.
    // The value is again PAC times 8 plus TBG: 3 * 8 + 7 = 0x1F.
    EXPECT_EQ(a[4], W(0x28, {0x1F})) << "right after the first packet's TX strobe";
}

// A retry begins again with the ID write, so two of them mean one failed attempt and one good one.
// The callback at the end shows that the protocol is running after the retry.
TEST_F(Flysky, FailedCalibrationIsRetried) {
    with_chip();
    chip->bad_vco = 1; // the first start's VCO check fails
    Model.fixed_id = 0x12345;
    h->start();
    EXPECT_EQ(count(accesses(), WRITE_ID[0]), 2);
    ASSERT_TRUE(h->run_callbacks(1));
}

// Five attempts are made, then the start gives up with one console line and schedules no callback.
// The start must return instead of polling forever.
TEST_F(Flysky, DeadChipStartGivesUp) {
    with_chip();
    chip->calc_stuck = true;
    Model.fixed_id = 0x12345;
    u32 before = SIM_Now();
    EXPECT_EQ(capture_start(*h), "Flysky: the A7105 did not start\n");
    EXPECT_EQ(count(accesses(), WRITE_ID[0]), 5);
    EXPECT_EQ(SIM_Now() - before, 5u * 500) << "each start waits 500 ms for the IF calibration";
    // Well past the 2400 after which a working start sends its first packet, so an empty list
    // means that no callback was scheduled.
    h->advance(10000);
    EXPECT_TRUE(h->delays().empty()) << "nothing is sent";
}

// The reset command answers 1 when the chip responds and -1 when it does not, and the module probe
// relies on that answer. After a failed probe the module's port is 0, while the protocol chosen in
// the model stays selected.
TEST_F(Flysky, ResetAnswersAndTheModuleProbe) {
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_RESET), 1);
    SIM_SetChipReset(A7105, 0);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_RESET), -1);
    EXPECT_EQ(FLYSKY_Cmds(PROTOCMD_DEINIT), -1);
    PROTOCOL_InitModules();
    EXPECT_EQ(Transmitter.module_enable[A7105].port, 0u) << "the first A7105 protocol tells";
    EXPECT_EQ(Model.protocol, PROTOCOL_FLYSKY);
}

// ---- AFHDS-2A ----

namespace {
enum { OPT_OUTPUTS, OPT_SERVO_HZ, OPT_RXID, OPT_RXID2 };

// With the board's serial for no transmitter ID (3C 8A 51 E2 07 9D 64 B3 1F C8 2E 75) and the
// generator started at 0x5A3C96E1; both change the IDs bound receivers know.
const Bytes TXID = {0x63, 0x47, 0xC5, 0x38};
// HOPS and HOPS_HEX are the same sixteen channels, once for comparing and once for building packet
// text; 98 is 62 in hex. Change both together.
const Bytes HOPS = {98, 102, 52, 78, 68, 88, 168, 40, 36, 94, 42, 154, 76, 112, 150, 134};
const char HOPS_HEX[] = "62 66 34 4e 44 58 a8 28 24 5e 2a 9a 4c 70 96 86";
const s16 RXID1 = 0x1234;
// Model options are s16, so 0xABCD is stored as -21555. In the packets it must appear as its two
// raw bytes, high byte first: ab cd.
const s16 RXID2 = (s16)0xABCD;

// Stores receiver IDs before the start, as if a bind had already taken place, so the tests can go
// straight to data packets. A test that calls use() again has to set the options it needs once
// more.
class Afhds2a : public A7105Test {
  protected:
    void SetUp() override {
        use(PROTOCOL_AFHDS2A);
        Model.proto_opts[OPT_SERVO_HZ] = 50;
        Model.proto_opts[OPT_RXID] = RXID1;
        Model.proto_opts[OPT_RXID2] = RXID2;
    }
    // Hides the base name with a form that captures the console, because a good start prints the
    // chip's serial number. Most tests drop the text.
    std::string start() { return capture_start(*h); }
    // A reply frame: 37 bytes, the given head, the rest 0xFF.
    static Bytes reply(Bytes head) {
        // Pads the head with 0xFF, which also serves as the end mark for telemetry records: a
        // frame with one record needs no explicit end. A head longer than 37 bytes would be cut.
        head.resize(37, 0xFF);
        return head;
    }
};

// The flags are packed 32 to a word: index 35 is bit 3 of word 1.
bool updated(int idx) {
    return Telemetry.updated[idx / 32] & (1u << (idx % 32));
}
} // namespace

// The serial is printed as two upper-case hex digits per byte. It is also compared with a literal,
// because TXID and HOPS hold for this one serial only; if the simulated board's serial changed,
// this line would tell why the packets differ.
TEST_F(Afhds2a, SetUpOnTheEchoingBus) {
    Model.tx_power = TXPOWER_1mW; // PAC 0, TBG 2
    Model.fixed_id = 4242;
    u8 serial[12];
    MCU_SerialNumber(serial, 12);
    std::string want_console = "Manufacturer id: ";
    for (u8 b : serial) {
        char t[3];
        snprintf(t, sizeof t, "%02X", b);
        want_console += t;
    }
    EXPECT_EQ(start(), want_console + "\n");
    EXPECT_EQ(want_console, "Manufacturer id: 3C8A51E2079D64B31FC82E75");
    // CALIBRATION is used whole here. Transmit mode is set three times: after the register table,
    // after the calibration and after the last standby strobe. The power value is 0 * 8 + 2 =
    // 0x02.
    std::vector<A7Access> want = cat({WRITE_ID,
                                      table_writes(AFHDS2A_REGS),
                                      {S(0xA0)},
                                      TX_MODE,
                                      CALIBRATION,
                                      {W(0x25, {0x0A})},
                                      TX_MODE,
                                      {W(0x28, {0x02}), S(0xA0)},
                                      TX_MODE});
    EXPECT_EQ(accesses(), want) << print(accesses());
    EXPECT_EQ(PROTOCOL_CurrentID(), 4242u);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_TRUE(h->bind_calls.empty());
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);
}

// A packet takes two callbacks, one that sends and one that follows 1700 later; the next packet
// comes 2150 after that, so the period is 3850. The first callback waits 50000.
TEST_F(Afhds2a, PacketsTimingAndHops) {
    Model.num_channels = 8;
    set_channels({10000, -10000, 0, 15000, -15000, 5000, 1, -1, 3000, -3000, 10000, 10000});
    start();
    u32 started = SIM_Now();
    h->clear();
    // Seventeen packets at two callbacks each, one more than the hop sequence is long, so the wrap
    // to HOPS[0] is covered.
    ASSERT_TRUE(h->run_callbacks(2 * 17));
    EXPECT_EQ(h->callback_times()[0], started + 50000);
    // The delays alternate, with even entries after a sending callback (1700) and odd ones before
    // the next send (2150).
    std::vector<u16> d = h->delays();
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], i % 2 ? 2150 : 1700) << i;
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 17u);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(s[i].ch, HOPS[i % 16]) << i;
    // Sticks: 1994 1000 1497 2125 (clamped) 875 (clamped) 1745 1497 1497, then 1500 for the
    // channels the model does not have.
    EXPECT_EQ(hex(s[0].data), "58 63 47 c5 38 12 34 ab cd ca 07 e8 03 d9 05 4d 08 6b 03 d1 06 d9 05 d9 05 "
                              "dc 05 dc 05 dc 05 dc 05 dc 05 dc 05 00");
    // The settings follow the first packet; then sticks again.
    EXPECT_EQ(hex(s[1].data), "aa 63 47 c5 38 12 34 ab cd fd ff 32 00 00 00 ff ff ff 05 dc 05 de ff ff ff ff "
                              "ff ff ff ff ff ff ff ff ff ff ff 00");
    for (int i = 2; i < 17; i++)
        EXPECT_EQ(s[i].data[0], 0x58) << i;

    // One packet's bus traffic: standby, transmit mode, load and send, the MODE check (an
    // empty frame on this bus: its first byte is read), then the receive window.
    std::vector<A7Access> a = accesses();
    // The packet's payload is taken from s[0], already compared above, so this list checks the
    // order of the accesses around it.
    std::vector<A7Access> want = cat({{S(0xA0)},
                                      TX_MODE,
                                      {S(0xE0), W(0x05, s[0].data), W(0x0F, {98}), S(0xD0)},
                                      {R(0x00, {0}), S(0xF0), R(0x05, {0})},
                                      RX_MODE,
                                      {S(0xC0)}});
    ASSERT_GE(a.size(), want.size());
    // Only the beginning is compared: the recording goes on with the sixteen packets that follow.
    EXPECT_EQ(std::vector<A7Access>(a.begin(), a.begin() + want.size()), want) << print(a);
}

TEST_F(Afhds2a, TwelveChannelsAndACountBeyondTheOutputs) {
    // The packet has room for 14 values in bytes 9 to 36, but only twelve channels are filled. A
    // count of 200 must give the same packet as 12 and must not write beyond it. Channel 9 at 3000
    // is 1497 + 149 = 1646, sent as 6e 06.
    for (u8 n : {12, 200}) { // 200: a count from a damaged model file
        use(PROTOCOL_AFHDS2A);
        Model.proto_opts[OPT_RXID] = RXID1;
        Model.proto_opts[OPT_RXID2] = RXID2;
        Model.num_channels = n;
        set_channels({10000, -10000, 0, 15000, -15000, 5000, 1, -1, 3000, -3000, 10000, 10000});
        start();
        ASSERT_TRUE(h->run_callbacks(1));
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(hex(sent()[0].data),
                  "58 63 47 c5 38 12 34 ab cd ca 07 e8 03 d9 05 4d 08 6b 03 d1 06 d9 05 d9 "
                  "05 6e 06 44 05 ca 07 ca 07 dc 05 dc 05 00")
            << (int)n << " channels: channels 13 and 14 stay at 1500";
    }
}

TEST_F(Afhds2a, SettingsPacketFollowsTheOptions) {
    struct Case {
        s16 outputs, hz;
        const char *bytes9to21; // bytes 9..21; 22..36 are 0xFF, 37 is 0
    } cases[] = {
        {0, 50, "fd ff 32 00 00 00 ff ff ff 05 dc 05 de"},  // PWM/IBUS
        {1, 50, "fd ff 32 00 01 00 ff ff ff 05 dc 05 de"},  // PPM/IBUS
        {2, 50, "fd ff 32 00 00 00 ff ff ff 05 dc 05 dd"},  // PWM/SBUS
        {3, 333, "fd ff 4d 01 01 00 ff ff ff 05 dc 05 dd"}, // PPM/SBUS
        {0, 0, "fd ff 32 00 00 00 ff ff ff 05 dc 05 de"},   // unset: sent as 50
        {0, 401, "fd ff 32 00 00 00 ff ff ff 05 dc 05 de"},
    };
    // The servo rate is in bytes 11 and 12, low byte first: 333 is 0x014D, sent as 4d 01. Byte 13
    // is 1 for the PPM choices, and byte 21 is de for IBUS and dd for SBUS. Both 0 and 401 are
    // sent as 50.
    for (const Case &c : cases) {
        use(PROTOCOL_AFHDS2A);
        Model.proto_opts[OPT_OUTPUTS] = c.outputs;
        Model.proto_opts[OPT_SERVO_HZ] = c.hz;
        start();
        // The first callback sends sticks, the second belongs to the same packet, and the third
        // sends the settings.
        ASSERT_TRUE(h->run_callbacks(3));
        std::vector<Sent> s = sent();
        ASSERT_EQ(s.size(), 2u);
        const Bytes &p = s[1].data;
        ASSERT_EQ(p.size(), 38u);
        EXPECT_EQ(p[0], 0xAA);
        EXPECT_EQ(hex(Bytes(p.begin() + 9, p.begin() + 22)), c.bytes9to21) << c.outputs << " " << c.hz;
        EXPECT_EQ(Bytes(p.begin() + 22, p.begin() + 37), Bytes(15, 0xFF));
        EXPECT_EQ(p[37], 0);
        EXPECT_EQ(Model.proto_opts[OPT_SERVO_HZ], c.hz) << "the model is left as it is";
    }
}

// Fail-safe values are 1500 + 5 * percent: -50 gives 1250 (e2 04), 100 gives 2000 (d0 07) and -100
// gives 1000 (e8 03). A channel without the flag is sent as ff ff, so channel 8 with the flag and
// 0 % is still told apart: it is sent as 1500 (dc 05).
TEST_F(Afhds2a, SettingsAndFailsafeSchedule) {
    Model.num_channels = 12;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 100;
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = 0;
    Model.limits[11].flags = CH_FAILSAFE_EN;
    Model.limits[11].failsafe = -100;
    start();
    // Just enough packets to reach the second settings packet at 1314 and the first fail-safe
    // packet at 1570. At n = 0 both rules apply and the settings win, which is why index 1 is not
    // a fail-safe packet.
    constexpr int N = 1572;
    ASSERT_TRUE(h->run_callbacks(2 * N));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), (size_t)N);
    // Packet n + 1 is the settings when n is a multiple of 1313, else the fail-safe when n is one
    // of 1569, else sticks.
    std::vector<int> settings, failsafe;
    for (int i = 0; i < N; i++) {
        if (s[i].data[0] == 0xAA) settings.push_back(i);
        if (s[i].data[0] == 0x56) failsafe.push_back(i);
    }
    EXPECT_EQ(settings, (std::vector<int>{1, 1314}));
    EXPECT_EQ(failsafe, (std::vector<int>{1570}));
    EXPECT_EQ(hex(s[1570].data), "56 63 47 c5 38 12 34 ab cd e2 04 ff ff d0 07 ff ff ff ff ff ff ff ff dc 05 "
                                 "ff ff ff ff ff ff e8 03 ff ff ff ff 00");
}

// Channel 12 has a fail-safe set, but the model has eight channels, so its place stays ff ff. The
// run stops right after packet 1570, the fail-safe one.
TEST_F(Afhds2a, FailsafeOnlyForTheModelsChannels) {
    Model.num_channels = 8;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[11].flags = CH_FAILSAFE_EN;
    Model.limits[11].failsafe = -100;
    start();
    ASSERT_TRUE(h->run_callbacks(2 * 1571));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1571u);
    EXPECT_EQ(hex(s[1570].data), "56 63 47 c5 38 12 34 ab cd e2 04 ff ff ff ff ff ff ff ff ff ff ff ff ff ff "
                                 "ff ff ff ff ff ff ff ff ff ff ff ff 00");
}

// Reads the sequence from a bind packet, which carries the transmitter ID in bytes 1 to 4 and the
// sixteen hops in bytes 11 to 26, so one packet is enough.
TEST_F(Afhds2a, HopSequenceFromTheFixedId) {
    Model.fixed_id = 123456;
    start();
    h->clear();
    PROTOCOL_Bind();
    ASSERT_TRUE(h->run_callbacks(1));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    const Bytes &p = s[0].data;
    EXPECT_EQ(hex(Bytes(p.begin() + 1, p.begin() + 5)), "b0 ef b1 bd");
    EXPECT_EQ(Bytes(p.begin() + 11, p.begin() + 27),
              (Bytes{138, 6, 20, 98, 154, 74, 156, 104, 84, 100, 4, 42, 160, 36, 110, 90}));
}

// Repeats the bind command on one harness for 300 IDs and checks the rules instead of fixed
// values: channels from 1 to 168, no repeats, a single parity.
TEST_F(Afhds2a, HopSequencesKeepTheirRules) {
    std::set<std::string> distinct;
    for (u32 fid = 1; fid <= 300; fid++) {
        Model.fixed_id = fid * 7919;
        console_of([&] { AFHDS2A_Cmds(PROTOCMD_BIND); });
        h->clear();
        ASSERT_TRUE(h->run_callbacks(1));
        std::vector<Sent> s = sent();
        ASSERT_EQ(s.size(), 1u);
        Bytes hops(s[0].data.begin() + 11, s[0].data.begin() + 27);
        distinct.insert(hex(hops));
        int band[4] = {};
        for (u8 ch : hops) {
            ASSERT_GE(ch, 1);
            ASSERT_LE(ch, 168);
            // The bands are 1-42, 43-85, 86-128 and 129-168. With at most 5 of the 16 hops in a
            // band, three bands hold no more than 15, so no band can stay empty.
            band[ch <= 42 ? 0 : ch <= 85 ? 1 : ch <= 128 ? 2 : 3]++;
            EXPECT_EQ(ch & 1, hops[0] & 1) << "one parity (the one the seed has not)";
        }
        for (int b : band)
            EXPECT_LE(b, 5) << hex(hops);
        EXPECT_EQ(std::set<u8>(hops.begin(), hops.end()).size(), 16u) << hex(hops);
    }
    // Leaves room for a few IDs that happen to share a sequence, but fails if the ID hardly
    // influences it.
    EXPECT_GT(distinct.size(), 290u) << "the ID changes the sequence";
}

// Starts with both receiver IDs at 0, so whatever the options hold afterwards was learned from a
// reply. Bytes 5 to 8 of a bind reply give the two IDs, high byte first, and byte 9 set to 1
// accepts the bind.
TEST_F(Afhds2a, BindDialogueLearnsTheReceiver) {
    with_chip();
    Model.proto_opts[OPT_RXID] = 0;
    Model.proto_opts[OPT_RXID2] = 0;
    start();
    h->clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h->bind_calls, std::vector<u32>{BIND_FOREVER});
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    // Answers seen in the second, third and fourth bind packet's call: not a bind reply; a reply
    // that only tells its ID; a reply that accepts.
    chip->rx.push_back({0x1B, reply({0xAA})});
    chip->rx.push_back({0x1B, reply({0xBC, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x00})});
    chip->rx.push_back({0x1B, reply({0xBC, 0, 0, 0, 0, 0x12, 0x34, 0xAB, 0xCD, 0x01})});
    // Five callbacks reach into the third packet, whose call reads the second reply. The learned
    // 0x1122 and 0x3344 are provisional: the bind goes on, and the accepting reply replaces them.
    ASSERT_TRUE(h->run_callbacks(5));
    EXPECT_EQ(Model.proto_opts[OPT_RXID], 0x1122) << "taken from the first reply";
    EXPECT_EQ(Model.proto_opts[OPT_RXID2], 0x3344);
    // Fifteen more make twenty callbacks, which is ten packets: eight for the bind and two for
    // normal operation.
    ASSERT_TRUE(h->run_callbacks(15));
    EXPECT_EQ(Model.proto_opts[OPT_RXID], RXID1);
    EXPECT_EQ(Model.proto_opts[OPT_RXID2], RXID2);
    EXPECT_EQ(h->bind_calls, (std::vector<u32>{BIND_FOREVER, 0}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 10u);
    // BIND1, BIND2, BIND3, BIND1 (accepted there), four of BIND4, then data from hop 1.
    std::string hops = HOPS_HEX;
    EXPECT_EQ(hex(s[0].data),
              "bb 63 47 c5 38 ff ff ff ff 01 00 " + hops + " ff ff ff ff ff ff ff ff ff ff 00");
    EXPECT_EQ(hex(s[1].data),
              "bc 63 47 c5 38 ff ff ff ff 00 00 " + hops + " 01 80 ff ff ff ff ff ff ff ff 00");
    EXPECT_EQ(hex(s[2].data),
              "bc 63 47 c5 38 ff ff ff ff 01 00 " + hops + " 01 80 ff ff ff ff ff ff ff ff 00");
    EXPECT_EQ(s[3].data[0], 0xBB);
    // After acceptance the packets carry the receiver's IDs in place of ff, byte 9 is 2, and the
    // hop list is filled with ff.
    for (int i = 4; i < 8; i++)
        EXPECT_EQ(hex(s[i].data),
                  "bc 63 47 c5 38 12 34 ab cd 02 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff "
                  "ff 01 80 ff ff ff ff ff ff ff ff 00")
            << i;
    std::vector<u8> ch;
    for (const Sent &x : s)
        ch.push_back(x.ch);
    // Bind packets alternate between channels 140 and 13. Data then starts at HOPS[1], not at the
    // first hop.
    EXPECT_EQ(ch, (std::vector<u8>{140, 13, 140, 13, 140, 13, 140, 13, HOPS[1], HOPS[2]}));
    EXPECT_EQ(s[8].data[0], 0x58);
    EXPECT_EQ(hex(Bytes(s[8].data.begin() + 5, s[8].data.begin() + 9)), "12 34 ab cd");
    EXPECT_EQ(s[9].data[0], 0xAA) << "the settings follow the first data packet";
    EXPECT_EQ(h->delays(), (std::vector<u16>{1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150,
                                             1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150, 1700, 2150}));
}

// Records start at byte 9 with four bytes each: type, a second byte, then the value low byte
// first. D2 04 is 0x04D2 = 1234, and the RSSI of 70 is stored negated. The record behind the FF
// mark would give 0x2211 = 8721 if parsing did not stop there.
TEST_F(Afhds2a, TelemetryFramesAreParsed) {
    with_chip();
    start();
    // Voltage 12.34 V, RSSI 70, an error rate (not shown), the end mark, and a voltage after it.
    Bytes telem =
        reply({0xAA, 0,    0,    0,    0, 0,    0,    0,    0,    0x00, 0x00, 0xD2, 0x04, 0xFC, 0x00,
               70,   0x00, 0xFE, 0x00, 5, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x22});
    chip->rx.push_back({0x00, telem});
    ASSERT_TRUE(h->run_callbacks(3));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 1234);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], -70);
    EXPECT_TRUE(updated(TELEM_FRSKY_VOLT1));
    EXPECT_TRUE(updated(TELEM_FRSKY_RSSI));
    // Starts at 3 to pass over the low indices that hold the two expected values, and runs to the
    // end of the three flag words.
    for (int i = 3; i < 96; i++)
        EXPECT_FALSE(updated(i)) << i;
    EXPECT_EQ(chip->fifo_reads, 1 + 37 + 1)
        << "the first call's empty window, then the frame's first byte and the whole frame";
}

TEST_F(Afhds2a, BadFramesAreIgnoredAndASettingsRequestIsAnswered) {
    with_chip();
    start();
    // A voltage record of 0x0099 = 153. Taken from a damaged frame, it would show up in the checks
    // below.
    Bytes volt = reply({0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x99, 0x00});
    Bytes wrong_first = volt;
    // Changes the first byte alone, so this frame can be refused for no other reason than that
    // byte.
    wrong_first[0] = 0x58;
    chip->rx.push_back({0x20, volt}); // error bits
    chip->rx.push_back({0x40, volt});
    chip->rx.push_back({0x00, wrong_first});
    chip->rx.push_back({0x00, reply({0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0x00, 0x50, 0x00})});
    // The first packet's call sees no frame; the next four see one each, in order.
    ASSERT_TRUE(h->run_callbacks(2 * 6));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0) << "0xFC at byte 9 is the request, not a record";
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Telemetry.updated[i], 0u);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 6u);
    Bytes kinds;
    for (const Sent &x : s)
        kinds.push_back(x.data[0]);
    // The request is read during the fifth packet's call, and the sixth packet is the settings.
    // The other settings packet, at index 1, is the regular one after the start.
    EXPECT_EQ(hex(kinds), "58 aa 58 58 58 aa") << "the request's answer follows the call that read it";
}

// The console holds the failure line alone, so the start gives up before the serial number is
// printed.
TEST_F(Afhds2a, DeadChipStartGivesUp) {
    with_chip();
    chip->calc_stuck = true;
    EXPECT_EQ(start(), "AFHDS-2A: the A7105 did not start\n");
    EXPECT_EQ(count(accesses(), WRITE_ID[0]), 5);
    // Longer than the 50000 a good start waits before its first callback, so an empty list means
    // none was scheduled.
    h->advance(60000);
    EXPECT_TRUE(h->delays().empty());
}

// The same answers as Flysky: 1 with a responding chip, -1 without. The failure has to be set
// between the two calls.
TEST_F(Afhds2a, ResetAnswers) {
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_RESET), 1);
    SIM_SetChipReset(A7105, 0);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_RESET), -1);
    EXPECT_EQ(AFHDS2A_Cmds(PROTOCMD_DEINIT), -1);
}
