// CFlie on a fake nRF24L01: link from the fixed ID or searched, commander packets of known
// channel values, the log set-up dialogue over acknowledge payloads, telemetry, and a chip
// whose answers would otherwise keep it waiting.
#include "protocol/nrf_test.h"
#include "scratch.h"

#include "telemetry.h"

#include <cstring>

namespace {
// Starts nothing by itself, so a test can still set Model fields, acknowledge payloads or the
// chip's outcome before it calls start().
class CFlie : public NrfTest {
  protected:
    CFlie() : NrfTest(PROTOCOL_CFlie) {}
    std::string quiet_start() {
        std::string out = start();
        h.clear();
        return out;
    }
};

// Casts each byte before the shift, since a byte of 0x80 or more moved up 24 bits would not fit a
// signed int. Bytes A3 F0 C7 C3 give 0xC3C7F0A3.
u32 le32(const Bytes &p, int at) {
    return (u32)p[at] | (u32)p[at + 1] << 8 | (u32)p[at + 2] << 16 | (u32)p[at + 3] << 24;
}
u32 float_bits(float f) {
    u32 u;
    memcpy(&u, &f, 4);
    return u;
}
// The flags are packed 32 to a word: index 35 is bit 3 of word 1.
bool updated(int idx) {
    return Telemetry.updated[idx / 32] & (1u << (idx % 32));
}
// Builds a variable description: the head bytes, then both names, each closed by a zero. With
// terminated false just the last zero goes, so the second name runs to the very end of the
// payload.
Bytes str(std::initializer_list<u8> head, const char *a, const char *b, bool terminated = true) {
    Bytes v(head);
    for (const char *s : {a, b}) {
        v.insert(v.end(), s, s + strlen(s));
        v.push_back(0);
    }
    if (!terminated) v.pop_back();
    return v;
}
} // namespace

TEST_F(CFlie, SetUpAndTheLinkFromTheFixedId) {
    struct Case {
        u32 fixed_id;
        u8 channel;
        u8 rate_bits; // RF_SETUP bits 5 and 3
    };
    // The last two decimal digits of the ID are the channel and the hundreds choose the rate: 0
    // gives 0x20 (250 kbit/s), 1 gives 0x00 (1 Mbit/s), 2 gives 0x08 (2 Mbit/s). 999999 has 9999
    // hundreds and still ends at 2 Mbit/s.
    const Case cases[] = {{17, 17, 0x20}, {105, 5, 0x00}, {242, 42, 0x08}, {999999, 99, 0x08}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        // A harness and a chip for each case, so that sent packets, bind calls and delays start
        // empty.
        ProtocolHarness hh(PROTOCOL_CFlie);
        FakeNrf nrf;
        Model.fixed_id = c.fixed_id;
        std::string out = console_of([&] { hh.start(); });
        EXPECT_NE(out.find("CFlie_Cmds 0\n"), std::string::npos);
        EXPECT_NE(out.find("cflie init\n"), std::string::npos);
        EXPECT_TRUE(hh.bind_calls.empty()) << "a fixed ID needs no search";
        hh.run_callbacks(2);
        ASSERT_EQ(nrf.sent.size(), 2u);
        EXPECT_EQ(nrf.sent[0].channel, c.channel);
        EXPECT_EQ(nrf.sent[0].rf_setup & 0x28, c.rate_bits);
        EXPECT_EQ(nrf.sent[0].data.size(), 15u);
        EXPECT_EQ(nrf.sent[0].addr, Bytes(5, 0xE7));
        std::vector<u16> d = hh.delays();
        EXPECT_EQ(d, (std::vector<u16>{10000, 10000}));
    }
}

TEST_F(CFlie, SetUpFrames) {
    Model.fixed_id = 17;
    start();
    // The framework's de-initialisation first: CFlie powers the chip down.
    std::vector<std::string> o = ops();
    ASSERT_GE(o.size(), 10u);
    // After the power-down: clear the three interrupt flags, power up with a 2-byte CRC (0x0E),
    // auto-acknowledge and receive on pipe 0, 5-byte addresses, 3 retries 500 µs apart (0x13), and
    // channel 17 (0x11) from the fixed ID.
    EXPECT_EQ(std::vector<std::string>(o.begin(), o.begin() + 9),
              (std::vector<std::string>{"W00 00", "W07 70", "W00 0e", "W00 0e", "W01 01", "W02 01", "W03 03",
                                        "W04 13", "W05 11"}));
    // FEATURE gets dynamic payload length (0x04) and acknowledge payloads (0x02), which telemetry
    // answers depend on. Its place in the sequence is left open.
    EXPECT_NE(std::find(o.begin(), o.end(), "W1d 06"), o.end());
}

TEST_F(CFlie, SearchSweepsChannelsAndRatesUntilTheCraftAnswers) {
    chip.outcome = FakeNrf::LOST;
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    // One probe per run: 126 on channels 0 to 125 at 250 kbit/s, then channels 0 and 1 at 1
    // Mbit/s.
    ASSERT_TRUE(h.run_callbacks(1 + 127));
    ASSERT_EQ(chip.sent.size(), 128u);
    for (int i = 0; i < 128; i++) {
        EXPECT_EQ(chip.sent[i].data, Bytes{0xFF});
        EXPECT_EQ(chip.sent[i].channel, i % 126) << i;
        EXPECT_EQ(chip.sent[i].rf_setup & 0x28, i < 126 ? 0x20 : 0x00) << "250 kbit/s, then 1 Mbit/s";
    }
    // The next probe has index 128, so it goes out on channel 128 % 126 = 2 and is the first to be
    // acknowledged.
    chip.outcome = FakeNrf::SENT;
    h.run_callbacks(3);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF, 0}));
    EXPECT_EQ(chip.sent.back().data.size(), 15u) << "commander packets once connected";
    EXPECT_EQ(chip.sent.back().channel, 2) << "the channel that answered";
}

TEST_F(CFlie, CommanderPacketsOfKnownChannels) {
    Model.fixed_id = 1;
    start();
    struct Case {
        const char *name;
        std::initializer_list<s32> ch;
        u32 roll, pitch, yaw;
        u16 thrust;
    };
    // Full deflection is 50 degrees of roll or pitch and 400 of yaw, with the sign turned round:
    // -10000 gives roll +50. Thrust is 35535 + 3 * channel: -9845 gives 6000, while -9846 would
    // give 5997 and is cut to 0. A negative fifth channel selects X mode, where 181 / 256
    // approximates 1 / sqrt(2) for the 45 degree turn.
    const Case cases[] = {
        {"plus",
         {-10000, 5000, 10000, 10000, 0},
         float_bits(50.0f),
         float_bits(-25.0f),
         float_bits(-400.0f),
         65535},
        {"centre", {0, 0, 0, 0, 0}, 0, 0, 0, 35535},
        {"thrust edge", {0, 0, -9845, 0, 0}, 0, 0, 0, 6000},
        {"thrust cut", {0, 0, -9846, 0, 0}, 0, 0, 0, 0},
        {"beyond full", {-30000, 0, 30000, 0, 0}, float_bits(50.0f), 0, 0, 65535},
        // 9997 * -65536 / 25 has 25 bits: the last one is dropped, not rounded.
        {"truncated", {0, 0, 0, 9997, 0}, 0, 0, 0xC3C7F0A3, 35535},
        // X: roll' = (50 - 25) * 181 / 256, pitch' = (-25 - 50) * 181 / 256 in 16.16.
        {"x mode",
         {-10000, 5000, 0, 0, -1},
         float_bits(1158400 / 65536.0f),
         float_bits(-3475200 / 65536.0f),
         0,
         35535},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_channels(c.ch);
        h.run_callbacks(1);
        const Bytes &p = chip.sent.back().data;
        ASSERT_EQ(p.size(), 15u);
        // One header byte, three 4-byte floats and two thrust bytes make 15 with no padding, so
        // the thrust starts at byte 13.
        EXPECT_EQ(p[0], 0x30);
        EXPECT_EQ(le32(p, 1), c.roll);
        EXPECT_EQ(le32(p, 5), c.pitch);
        EXPECT_EQ(le32(p, 9), c.yaw);
        EXPECT_EQ(p[13] | p[14] << 8, c.thrust);
    }
}

TEST_F(CFlie, LogSetUpThenVoltagesAndFrameLoss) {
    Model.fixed_id = 1;
    Model.proto_opts[0] = 1;
    EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    // Each payload comes back with the acknowledgement of one sent packet and is handled in the
    // following run. The description of variable 2 therefore arrives with the commander packet at
    // index 5.
    chip.acks = {
        {0x50, 0x01, 4},                                // table of contents: four variables
        str({0x50, 0, 0, 1}, "pm", "state"),            // not a voltage
        {0xF3},                                         // nothing yet: ask again
        str({0x50, 0, 1, 2}, "pm", "vbatMV"),           // the battery
        {},                                             // no answer: a commander packet
        str({0x50, 0, 2, 2}, "pm", "extVbatMV", false), // cut short: not taken
        str({0x50, 0, 3, 2}, "pm", "extVbatMV"),        // the external battery
        {0x51, 0, 1, 0},                                // block created
        {0x51, 3, 1, 0},                                // block started
        {0x52, 1, 0, 0, 0, 0x10, 0x27, 0xB8, 0x0B},     // vbat 10000, ext 3000
        {0x52, 1, 0, 0, 0, 0x20},                       // too short to read
    };
    start();
    ASSERT_TRUE(h.run_callbacks(13));
    std::vector<Bytes> want = {
        {0x50, 0x01}, {0x50, 0x00, 0x00}, {0x50, 0x00, 0x01}, {0x50, 0x00, 0x01}, {0x50, 0x00, 0x02},
    };
    ASSERT_EQ(chip.sent.size(), 12u) << "nothing is sent in the run that finishes the set-up";
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(chip.sent[i].data, want[i]) << i;
    EXPECT_EQ(chip.sent[5].data[0], 0x30) << "a commander packet while no answer came";
    EXPECT_EQ(chip.sent[6].data, (Bytes{0x50, 0x00, 0x03}));
    // Create block 1 from pairs of type and variable number: type 2 with variable 1, type 2 with
    // variable 3. The unterminated variable 2 is missing.
    EXPECT_EQ(chip.sent[7].data, (Bytes{0x51, 0x00, 0x01, 0x02, 0x01, 0x02, 0x03}));
    EXPECT_EQ(chip.sent[8].data, (Bytes{0x51, 0x03, 0x01, 0x32}));
    for (size_t i = 9; i < chip.sent.size(); i++)
        EXPECT_EQ(chip.sent[i].data[0], 0x30) << i;
    // The values start at byte 5, low byte first, and are divided by ten: 10 27 is 0x2710 = 10000,
    // stored as 1000. The short packet that follows leaves both values as they were.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1000);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 300);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_VOLT1));
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_VOLT2));

    // The upper four bits of OBSERVE_TX count lost packets, so 0x30 means three.
    chip.regs[NRF24L01_08_OBSERVE_TX][0] = 0x30;
    h.run_callbacks(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 3);
    h.run_callbacks(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 3) << "rewriting RF_CH cleared the count";
    for (int i = 0; i < 17; i++) {
        // Set again before every run, because the run itself clears the count. 3 + 17 * 15 = 258
        // wraps to 2.
        chip.regs[NRF24L01_08_OBSERVE_TX][0] = 0xF0;
        h.run_callbacks(1);
    }
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], (3 + 17 * 15) % 256) << "an 8-bit total";
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_FRAMELOSS));
}

TEST_F(CFlie, PendingPacketsAreRetriedAfter500) {
    Model.fixed_id = 1;
    start();
    h.run_callbacks(1);
    chip.outcome = FakeNrf::PENDING;
    h.run_callbacks(1); // the first was sent; the second is not finished
    // Drops the delays of the two sending runs, leaving just the waiting ones to compare.
    h.clear();
    h.run_callbacks(5);
    EXPECT_EQ(h.delays(), (std::vector<u16>(5, 500)));
    EXPECT_EQ(chip.sent.size(), 2u);
}

TEST_F(CFlie, TheEchoingBusDoesNotKeepItWaitingForEver) {
    SIM_SpiSetChip(nullptr); // every STATUS read answers 0xFF: both "sent" and "lost"
    start();
    ASSERT_TRUE(h.run_callbacks(200));
    std::vector<u16> d = h.delays();
    // No fixed ID is set, so this is the channel search. Contradictory status bits must still let
    // it move on to the next probe.
    EXPECT_GT(std::count(d.begin(), d.end(), 10000), 5) << "the search goes on";
    std::vector<std::string> o = ops();
    EXPECT_GT(writes_of(o, "W05").size(), 5u);
}

TEST_F(CFlie, AnAcknowledgePayloadIsReadAtMost32Bytes) {
    Model.fixed_id = 1;
    chip.rx_width = 255;
    chip.acks = {Bytes(40, 0x52)};
    start();
    // This run sends the packet whose acknowledgement carries the payload; the run after the clear
    // reads it.
    h.run_callbacks(1);
    h.clear();
    h.run_callbacks(1);
    // Counted because the loop would also pass if no payload read were found.
    int reads = 0;
    for (const BusFrame &f : h.frames())
        if (f.module == NRF24L01 && !f.out.empty() && f.out[0] == NRF24L01_61_RX_PAYLOAD) {
            EXPECT_EQ(f.out.size(), 33u) << "the command and 32 bytes";
            reads++;
        }
    EXPECT_EQ(reads, 1);
}

TEST_F(CFlie, Commands) {
    // Each call prints its command number, so the expected text also fixes the order of the eight
    // calls.
    EXPECT_EQ(
        console_of(([&] {
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_NUMCHAN), 5);
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5);
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_TELEMETRYTYPE), TELEM_DSM);
            EXPECT_EQ(option_texts(CFlie_Cmds(PROTOCMD_GETOPTIONS)),
                      (std::vector<std::string>{"Telemetry", "Off", "On", "|", "|"}));
            // Empties the bus record, so that ops() shows the power-down write alone.
            h.clear();
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_DEINIT), 0);
            EXPECT_EQ(ops(), (std::vector<std::string>{"W00 00"}));
            EXPECT_EQ(CFlie_Cmds(PROTOCMD_RESET), 0);
        })),
        "CFlie_Cmds 4\nCFlie_Cmds 5\nCFlie_Cmds 3\nCFlie_Cmds 9\nCFlie_Cmds 10\nCFlie_Cmds 7\nCFlie_Cmds 1\n"
        "CFlie_Cmds 11\n");
}
