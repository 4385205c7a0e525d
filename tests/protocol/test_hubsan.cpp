// Hubsan4 end to end: the chip start (and giving up on a dead chip), the bind handshake with a
// receiver's answers, the ID swap to the other receiver generation, data packets of known
// channels in the three formats, the video-frequency announcement, the timing and the voltage
// received as telemetry, compared byte for byte on the bus. The expected packets were worked
// out from the layouts with a scratch script, not from the protocol code.
#include "protocol/fake_a7105.h"
#include "protocol/harness.h"

#include "mixer.h"
#include "telemetry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Without a fixed ID the session ID is the generator's ad9244d5; ad9244d5 mod 12 = 9 picks
// channel 0x6e. Both change with the generator's start value.
constexpr u8 CHANNEL = 0x6E;

enum { H107, H301, H501 };
enum { TELEM_ON, TELEM_OFF };

// Channels 1..12: sticks, then 5 on, 6 off, 7 on, 8 off, 9..11 on, 12 off.
constexpr s32 VALUES[12] = {10000, -10000, 5000, -2500, 1, 0, 1, -1, 1, 1, 1, 0};

Bytes frame(std::initializer_list<u8> head) {
    Bytes f(head);
    f.resize(16);
    u8 sum = 0;
    for (int i = 0; i < 15; i++)
        sum += f[i];
    f[15] = (u8)-sum;
    return f;
}

class Hubsan : public ::testing::Test {
  protected:
    std::unique_ptr<ProtocolHarness> h = std::make_unique<ProtocolHarness>(PROTOCOL_HUBSAN);
    FakeA7105 chip;

    void SetUp() override {
        chip.idle_mode = 0x01; // nothing received
        for (int i = 0; i < 12; i++)
            Channels[i] = VALUES[i];
    }
    std::vector<Sent> sent() const { return a7_sent(h->frames()); }
    int id_writes(const Bytes &id) const { return count(a7_accesses(h->frames()), W(0x06, id)); }
    // Runs the callback until the next packet has gone out, and returns it.
    Bytes next_packet() {
        h->clear();
        for (int i = 0; i < 8 && sent().empty(); i++)
            EXPECT_TRUE(h->run_callbacks(1));
        std::vector<Sent> s = sent();
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? Bytes{} : s.back().data;
    }
};
} // namespace

TEST_F(Hubsan, ChipStartThenBindPacketsOnTheSessionChannel) {
    h->start();
    std::vector<A7Access> a = a7_accesses(h->frames());
    const std::vector<A7Access> want = {
        W(0x06, {0x55, 0x20, 0x10, 0x41}),
        W(0x01, {0x63}),
        W(0x03, {0x0F}),
        W(0x0D, {0x05}),
        W(0x0E, {0x04}),
        W(0x15, {0x2B}),
        W(0x18, {0x62}),
        W(0x19, {0x80}),
        W(0x1C, {0x0A}),
        W(0x1F, {0x07}),
        W(0x20, {0x17}),
        W(0x29, {0x47}),
        S(A7105_STANDBY),
        W(0x02, {0x01}),
        R(0x02, {0}),
        R(0x22, {0}),
        W(0x0F, {0x00}),
        W(0x02, {0x02}),
        R(0x02, {0}),
        R(0x25, {0}),
        W(0x0F, {0xA0}),
        W(0x02, {0x02}),
        R(0x02, {0}),
        R(0x25, {0}),
        W(0x0B, {0x33}),
        W(0x0C, {0x31}),
        W(0x28, {0x00}),
        S(A7105_STANDBY),
    };
    ASSERT_GE(a.size(), want.size()) << print(a);
    // The board's reset comes first; the set-up follows it.
    EXPECT_EQ(std::vector<A7Access>(a.end() - (long)want.size(), a.end()), want) << print(a);
    EXPECT_EQ(h->bind_calls, std::vector<u32>{BIND_FOREVER}) << "H107 binds at every start";
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(Model.proto_opts[1], 5885) << "the vTX default";

    h->clear();
    ASSERT_TRUE(h->run_callbacks(3));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].ch, CHANNEL);
    EXPECT_EQ(hex(s[0].data), "01 6e ad 92 44 d5 08 e4 ea 9e 50 db 04 26 79 f7");
    EXPECT_EQ(h->delays(), (std::vector<u16>{3000, 4500, 4500})) << "nothing answered: start again";
}

TEST_F(Hubsan, HandshakeTakesTheReceiversIdThenSendsData) {
    chip.rx = {{0x00, frame({0x02})},
               {0x00, frame({0x04, CHANNEL, 0x12, 0x34, 0x56, 0x78})},
               {0x00, frame({0x06})},
               {0x00, frame({0x0A, 0x09})}};
    Model.proto_opts[2] = TELEM_OFF;
    h->start();
    h->clear();
    ASSERT_TRUE(h->run_callbacks(12 + 8));
    const std::vector<u16> d = h->delays();
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + 12),
              (std::vector<u16>{3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 500, 3000, 4500, 28000}));
    EXPECT_EQ(id_writes({0x12, 0x34, 0x56, 0x78}), 1) << "the chip takes the receiver's ID";
    EXPECT_EQ(count(a7_accesses(h->frames()), W(0x1F, {0x0F})), 1);
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(hex(s[1].data), "03 6e ad 92 44 d5 08 e4 ea 9e 50 db 04 26 79 f5");
    EXPECT_EQ(s[2].data[0], 1);
    EXPECT_EQ(s[3].data[0], 9);
    // The first data packet: throttle 5000 -> c0, NOT rudder, NOT elevator, aileron; start flags.
    EXPECT_EQ(hex(s[4].data), "20 00 c0 00 9f 00 ff 00 ff 0e 64 db 04 26 79 93");
    EXPECT_EQ(std::vector<u16>(d.end() - 8, d.end()),
              (std::vector<u16>{3000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}))
        << "one packet every 10 ms";
    ASSERT_TRUE(h->run_callbacks(5 * 8));
    s = sent();
    ASSERT_EQ(s.size(), 10u);
    std::vector<u8> ch;
    for (size_t i = 4; i < 10; i++)
        ch.push_back(s[i].ch);
    EXPECT_EQ(ch, (std::vector<u8>{CHANNEL, CHANNEL, CHANNEL, CHANNEL, CHANNEL + 0x23, CHANNEL}))
        << "every fifth packet 0x23 higher";
}

TEST_F(Hubsan, OtherGenerationEndsBindingByItsCounterAndSendsCentredSticks) {
    h->start();
    ASSERT_TRUE(h->run_callbacks(3 * 19)); // nothing answers: 19 passes
    // The 20th pass swaps the ID; three answers, the last read back with 9 as its byte 2.
    chip.rx = {{0x00, frame({0x02})},
               {0x00, frame({0x04, CHANNEL, 0x12, 0x34, 0x56, 0x78})},
               {0x00, frame({0x06, CHANNEL, 0x09})}};
    h->clear();
    ASSERT_TRUE(h->run_callbacks(11 + 1));
    EXPECT_EQ(id_writes({0xAA, 0x20, 0x10, 0x41}), 1);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 5u);
    // Bind packets of this generation: no tail, 62 16 from the third step on, and in the
    // seventh the handshake counter in byte 2.
    EXPECT_EQ(hex(s[1].data), "03 6e ad 92 44 d5 00 62 16 00 00 00 00 00 00 bf");
    EXPECT_EQ(hex(s[3].data), "09 6e 01 92 44 d5 00 62 16 00 00 00 00 00 00 65");
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    EXPECT_EQ(count(a7_accesses(h->frames()), W(0x1F, {0x0F})), 1);
    // H107 under this ID: centred sticks with 100 between them for the first hundred packets.
    EXPECT_EQ(hex(s[4].data), "20 00 80 64 80 64 80 64 80 06 19 00 5c 00 49 f0");
}

TEST_F(Hubsan, EveryTwentiethPassSwapsToTheOtherGeneration) {
    h->start();
    h->clear();
    ASSERT_TRUE(h->run_callbacks(3 * 19));
    EXPECT_EQ(id_writes({0xAA, 0x20, 0x10, 0x41}), 0);
    ASSERT_TRUE(h->run_callbacks(3));
    EXPECT_EQ(id_writes({0xAA, 0x20, 0x10, 0x41}), 1);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 20u);
    EXPECT_EQ(hex(s.back().data), "01 6e ad 92 44 d5 00 00 00 00 00 00 00 00 00 39") << "without the tail";
}

TEST_F(Hubsan, DataPacketsOfEachFormat) {
    struct Case {
        int format;
        const char *first, *announce, *after;
    };
    const Case cases[] = {
        {H301, "20 00 c0 00 9f 00 ff 00 ff 02 18 00 5c 00 f6 17",
         "40 16 fd 82 9f 00 ff 00 ff 50 18 00 5c 00 f6 d4",
         "20 00 c0 00 9f 00 ff 00 ff 50 18 00 5c 00 f6 c9"},
        // Centred sticks for the first hundred; LED, RTH, GPS hold, headless; snapshot.
        {H501, "20 00 80 00 80 00 80 00 80 06 1a 00 5c 00 49 1b",
         "40 16 fd 82 9f 00 ff 00 ff e6 1a 00 5c 03 49 e6",
         "20 00 c0 00 9f 00 ff 00 ff e6 1a 00 5c 03 49 db"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        h.reset();
        h = std::make_unique<ProtocolHarness>(PROTOCOL_HUBSAN);
        SIM_SpiSetChip(&chip);
        Model.proto_opts[0] = (s16)c.format;
        Model.proto_opts[2] = TELEM_OFF;
        for (int i = 0; i < 12; i++)
            Channels[i] = VALUES[i];
        h->start();
        EXPECT_TRUE(h->bind_calls.empty()) << "no binding on INIT";
        EXPECT_EQ(id_writes({0xAD, 0x92, 0x44, 0xD5}), 1) << "the chip takes the session ID";
        EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
        EXPECT_EQ(hex(next_packet()), c.first);
        ASSERT_TRUE(h->run_callbacks(7 + 99 * 8));
        std::vector<Sent> s = sent();
        ASSERT_EQ(s.size(), 100u); // the first again, and the 99 after it
        if (c.format == H501) {
            EXPECT_EQ(hex(s[9].data), "e8 00 00 00 00 00 00 00 00 00 00 00 00 00 00 18");
            EXPECT_EQ(hex(s[19].data), "e9 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17");
        }
        for (const Sent &x : s)
            EXPECT_EQ(x.ch, CHANNEL);
        EXPECT_EQ(hex(next_packet()), c.announce) << "the packet after the first hundred";
        EXPECT_EQ(hex(next_packet()), c.after);
    }
}

TEST_F(Hubsan, ChangedVideoFrequencyIsAnnouncedOnce) {
    Model.proto_opts[0] = H301;
    Model.proto_opts[2] = TELEM_OFF;
    h->start();
    next_packet();
    Model.proto_opts[1] = 5705; // 0x1649
    Bytes p = next_packet();
    EXPECT_EQ(hex(Bytes(p.begin(), p.begin() + 4)), "40 16 49 82");
    EXPECT_EQ(next_packet()[0], 0x20);
}

TEST_F(Hubsan, VoltageFromValidTelemetryPackets) {
    Model.proto_opts[0] = H301;
    Bytes bad = frame({0xE1});
    bad[13] = 0x55; // breaks the checksum
    Bytes other = frame({0xE0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66});
    chip.rx = {{0x00, bad}, {0x00, other}, {0x00, frame({0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2A})}};
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    h->start();
    ASSERT_TRUE(h->run_callbacks(3));
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0) << "a broken checksum";
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0) << "not a telemetry packet";
    EXPECT_FALSE(Telemetry.updated[0] & (1u << TELEM_DEVO_VOLT1));
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 0x2A);
    EXPECT_TRUE(Telemetry.updated[0] & (1u << TELEM_DEVO_VOLT1));
    EXPECT_EQ(count(a7_accesses(h->frames()), W(0x0B, {0x33})) > 0, true) << "back to transmit mode";
}
