// The transmit test on each of the four chips: set-up, the counting packet on the chosen
// channel at the chosen rate and power, nothing when the chip is absent, and a restart on every
// option change.
#include "protocol/fake_a7105.h"
#include "scratch.h"
#include "protocol/fake_cc2500.h"
#include "protocol/harness.h"

#include <gtest/gtest.h>

namespace {
enum { OPT_RADIO, OPT_POWER, OPT_CHANNEL, OPT_RATE };

std::string capture(void (*fn)()) {
    return console_of([&] {
        fn();
        fflush(stdout);
    });
}

// The packets a chip was given to send, in order.
std::vector<Bytes> sent_by(int module, const std::vector<BusFrame> &frames) {
    std::vector<Bytes> v;
    switch (module) {
    case CYRF6936:
        return cyrf_tx_packets(frames);
    case A7105:
        for (const Sent &s : a7_sent(frames))
            v.push_back(s.data);
        return v;
    case CC2500:
        return tx_packets(frames);
    default:
        for (const BusFrame &f : frames)
            if (f.module == NRF24L01 && !f.out.empty() && f.out[0] == 0xA0)
                v.emplace_back(f.out.begin() + 1, f.out.end());
        return v;
    }
}

void set_options(s16 radio, s16 power, s16 channel, s16 rate) {
    Model.proto_opts[OPT_RADIO] = radio;
    Model.proto_opts[OPT_POWER] = power;
    Model.proto_opts[OPT_CHANNEL] = channel;
    Model.proto_opts[OPT_RATE] = rate;
}
} // namespace

TEST(TestRf, EachChipSendsTheCountingPacket) {
    struct Case {
        int radio;
        const char *console;
        // How the chosen channel and power show on the bus.
        std::string channel_op;
    };
    const Case cases[] = {
        {CYRF6936, "TestRF: Proto: 0\n", "cyrf 80 2a"},
        {A7105, "TestRF: Proto: 1\n", "a7105 0f 2a"},
        {CC2500, "TestRF: Proto: 2\n", "cc2500 0a 2a"},
        // The echoing bus answers the status read with the byte sent, 0xff: bank 1.
        {NRF24L01, "TestRF: Proto: 3\nTrying to switch banks\nBK2421 detected\n", "nrf 25 2a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio);
        ProtocolHarness h(PROTOCOL_TESTRF);
        set_options((s16)c.radio, 5, 42, 20);
        EXPECT_EQ(capture([] { PROTOCOL_Init(0); }), c.console);
        ASSERT_TRUE(h.run_callbacks(3));
        EXPECT_EQ(h.delays(), (std::vector<u16>{20000, 20000, 20000})) << "rate 20 ms";
        std::vector<Bytes> p = sent_by(c.radio, h.frames());
        ASSERT_EQ(p.size(), 3u);
        for (u8 i = 0; i < 3; i++) {
            Bytes want(16, 0);
            want[0] = (u8)(i + 1);
            EXPECT_EQ(p[i], want);
        }
        // The chosen channel reaches the chip as its own register write.
        bool seen = false;
        for (const BusFrame &f : h.frames()) {
            if (f.module != c.radio || f.out.size() != 2) continue;
            const char *names[] = {"cyrf", "a7105", "cc2500", "nrf"};
            char op[32];
            snprintf(op, sizeof op, "%s %02x %02x", names[c.radio], f.out[0], f.out[1]);
            seen |= c.channel_op == op;
        }
        EXPECT_TRUE(seen) << dump(h.frames());
    }
}

TEST(TestRf, PowerOnTheFirstPacketOnly) {
    ProtocolHarness h(PROTOCOL_TESTRF);
    FakeCc2500 chip;
    set_options(CC2500, 6, 1, 5);
    PROTOCOL_Init(0);
    h.clear();
    ASSERT_TRUE(h.run_callbacks(4));
    Ops o = ops(h.frames());
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x3E, 0xFE)), 1);
    EXPECT_EQ(h.delays(), (std::vector<u16>{5000, 5000, 5000, 5000}));
}

TEST(TestRf, AbsentChipOrOddOptions) {
    struct Case {
        s16 radio, rate;
        bool fitted;
        u16 delay; // 0: nothing is sent
    };
    const Case cases[] = {
        {A7105, 20, false, 0},
        {4, 20, true, 0},
        {-1, 20, true, 0},
        {CC2500, 50, true, 50000},
        {CC2500, 0, true, 5000}, // a rate below the range would run the callback
                                 // at once
        {CC2500, 1000, true, 50000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.radio << " " << c.rate);
        ProtocolHarness h(PROTOCOL_TESTRF);
        if (!c.fitted) Transmitter.module_enable[c.radio].port = 0;
        set_options(c.radio, 0, 10, c.rate);
        PROTOCOL_Init(0);
        h.advance(60000);
        if (c.delay == 0) {
            EXPECT_TRUE(h.delays().empty());
        } else {
            ASSERT_FALSE(h.delays().empty());
            EXPECT_EQ(h.delays()[0], c.delay);
        }
    }
}

TEST(TestRf, OptionChangeRestartsAndDeinitStops) {
    ProtocolHarness h(PROTOCOL_TESTRF);
    set_options(CYRF6936, 0, 10, 20);
    PROTOCOL_Init(0);
    ASSERT_TRUE(h.run_callbacks(2));
    Model.proto_opts[OPT_RATE] = 10;
    Model.proto_opts[OPT_RADIO] = NRF24L01;
    console_of([&] { PROTOCOL_SetOptions(); });
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    EXPECT_EQ(h.delays(), (std::vector<u16>{10000, 10000}));
    std::vector<Bytes> p = sent_by(NRF24L01, h.frames());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0][0], 1) << "the count starts again";
    EXPECT_TRUE(sent_by(CYRF6936, h.frames()).empty());

    h.clear();
    PROTOCOL_DeInit();
    // The nRF24L01's reset is the one that shows on the bus: flush, flush, status, power down.
    std::vector<BusFrame> f = h.frames();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0].module, NRF24L01);
    EXPECT_EQ(f[0].out, Bytes{0xE1});
    h.advance(100000);
    EXPECT_TRUE(h.delays().empty());
}
