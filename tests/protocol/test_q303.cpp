// Q303 on a fake nRF24L01: hop lists of every format, four bind packets on channel 2, the
// packed and the pulse-width sticks, the format bytes, the CX35 start-up commands and button
// events, and the CX10D/CX10WD toggles.
#include "protocol/xn297_frames.h"

#include "sim_tones.h"
#include "target.h"

#include <algorithm>

namespace {
// The values stand for the format numbers in Model.proto_opts[0], so their order has to match the
// option texts that the Commands test expects.
enum { Q303, CX35, CX10D, CX10WD };
constexpr u32 FID = 0x0303ABCD;
const Bytes BIND_ADDR = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

// Splits the state low byte first, so id[0], which picks the hop channels, is its lowest byte.
Bytes q_txid(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)s, (u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24)};
}

// Builds the 16-entry hop list of the CX formats from the low three bits of t0, which give a step
// of 6 to 27. Each channel stays within 0x14..0x41.
std::vector<u8> cx_hops(u8 t0) {
    t0 &= 7;
    const u8 step = (u8)(t0 * 3 + 6);
    std::vector<u8> v;
    u8 ch = 0x14;
    for (int i = 0; i < 16; i++) {
        v.push_back(ch);
        ch = (u8)(ch + step);
        // Wrapping can land below 0x14, hence the second correction. With t0 = 0 the step is 6: 62
        // + 6 = 68 is over 65, 68 - 51 = 17 is under 20, and 17 + 6 gives 23.
        if (ch > 0x41) ch = (u8)(ch - 0x33);
        if (ch < 0x14) ch = (u8)(ch + step);
    }
    return v;
}

class Q303Test : public NrfTest {
  protected:
    Q303Test() : NrfTest(PROTOCOL_Q303) { Model.fixed_id = FID; }
    // Only the Q303 format sends its payload unscrambled; decoding with the wrong setting would
    // garble every byte compared.
    bool scrambled() const { return Model.proto_opts[0] != Q303; }
    Bytes payload(size_t i) const { return xn297::decode(chip.sent[i].data, scrambled()).payload; }
    // Sets the first 12 channels, zero where the list is short, so no value lingers from an
    // earlier call. One callback then sends one packet, which holds only once binding is over.
    Bytes data_packet(std::vector<s32> ch) {
        for (int i = 0; i < 12; i++)
            Channels[i] = i < (int)ch.size() ? ch[i] : 0;
        h.run_callbacks(1);
        return payload(chip.sent.size() - 1);
    }
    // The first callback sends nothing and the next four send the bind packets, so data starts at
    // sent[4]. A failed ASSERT here leaves only this helper, not the calling test.
    void bind() {
        start();
        ASSERT_TRUE(h.run_callbacks(5));
    }
};
} // namespace

TEST_F(Q303Test, Q303BindsOnChannelTwoThenHopsOverFour) {
    const Bytes id = q_txid(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    // The 6 matches the four bind packets at a delay of 1500 each, 6000 in all; the 0 expected
    // further down is added once binding has ended.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{6}));
    // One silent callback, four bind packets and eight data packets, enough for two rounds of the
    // four hops.
    ASSERT_TRUE(h.run_callbacks(13));
    ASSERT_EQ(chip.sent.size(), 12u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(payload(i), (Bytes{0xAA, id[0], id[1], id[2], id[3], 0, 0, 0, 0, 0}));
        EXPECT_EQ(xn297::decode(chip.sent[i].data, false).addr, BIND_ADDR);
        EXPECT_EQ(chip.sent[i].channel, 2);
    }
    for (int i = 4; i < 12; i++) {
        EXPECT_EQ(xn297::decode(chip.sent[i].data, false).addr, (Bytes{0x55, id[0], id[1], id[2], id[3]}));
        // The low two ID bits shift the whole list and the hops lie two apart: with id[0] & 3 = 1
        // they are 0x47, 0x49, 0x4B and 0x4D.
        EXPECT_EQ(chip.sent[i].channel, 0x46 + (id[0] & 3) + 2 * ((i - 4) % 4));
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{6, 0}));
    EXPECT_EQ(h.delays(), std::vector<u16>(13, 1500));
}

TEST_F(Q303Test, Q303DataOfKnownChannels) {
    bind();
    // Bytes 1 to 5 hold four 10-bit sticks, high bits first: FA 00 0F A1 F4 splits into 1000, 0,
    // 1000 and 500. The first two sticks run backwards, as -10000 gives 1000 and 10000 gives 0.
    EXPECT_EQ(data_packet({-10000, 10000, 10000, 0, 1, 1, 1, 1, 1, 1, 6000}),
              (Bytes{0x55, 0xFA, 0x00, 0x0F, 0xA1, 0xF4, 0x10, 0x10, 0xC3, 0xF9}));
    EXPECT_EQ(data_packet({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6000})[9], 0x44);
}

TEST_F(Q303Test, Cx35HopsStartUpCommandsAndButtonEvents) {
    Model.proto_opts[0] = CX35;
    const Bytes id = q_txid(FID);
    bind();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{12, 0}));
    EXPECT_EQ(payload(0)[1], id[0] & 7) << "the ID byte keeps three bits";
    Channels[4] = 10000; // ignored during start-up
    // These are data packets n = 0 to 251, so the last two fall after the 250 of the start-up and
    // carry 0x0E, the command for ch 5 on.
    h.run_callbacks(252);
    std::vector<u8> hops = cx_hops(id[0]);
    for (size_t i = 4; i < chip.sent.size(); i++) {
        const size_t n = i - 4;
        // CX35 uses just four entries of the 16-entry list: 0, 3, 6 and 9.
        EXPECT_EQ(chip.sent[i].channel, hops[3 * (n % 4)]);
        const u8 want = n < 50 ? 0x00 : n < 150 ? 0x09 : n < 250 ? 0x29 : 0x0E;
        EXPECT_EQ(payload(i)[9], want) << n;
    }
    // Ch 5 stays above zero so that no event is raised here. The same -10000 gives 1000 in the
    // Q303 format, but 0 in this one.
    Bytes p = data_packet({-10000, 0, 0, 0, 1});
    EXPECT_EQ(p[1], 0x00) << "aileron reversed";
    EXPECT_EQ(Bytes(p.begin() + 6, p.begin() + 9), (Bytes{0x86, 0x7E, 0x80})) << "gimbal centred";
    // One event per packet, in order of priority; repeated commands alternate with 0x20.
    struct Step {
        std::vector<s32> ch;
        u8 command;
    };
    // The rows depend on their order, since each is an edge against the one before. Row 2 repeats
    // row 1's channels yet sends 0x11, the ch 10 change that had to wait; row 3 turns ch 10 off
    // and sends 0x11 | 0x20 = 0x31.
    const Step steps[] = {
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0x0F}, // ch 5 off, and ch 10 waits
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0x11},
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, 0x31},
        {{0, 0, 0, 0, -1, 0, 0, 1, 0, 0}, 0x0C},
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, 0x2C},
        {{0, 0, 0, 0, -1, 0, 1, 0, 0, 0}, 0x0B},
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, 0x0B}, // ch 7 off: no event
        {{0, 0, 0, 0, -1, 1, 0, 0, 0, 0}, 0x10},
        {{0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, 0x10},
        {{0, 0, 0, 0, -1, 1, 0, 0, 0, 0}, 0x30},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 0x0E},
    };
    for (const Step &s : steps)
        EXPECT_EQ(data_packet(s.ch)[9], s.command);
}

TEST_F(Q303Test, Cx35VideoChannelIsAnnouncedByBeeps) {
    Model.proto_opts[0] = CX35;
    Transmitter.volume = 10;
    SOUND_Init();
    bind();
    // Uses up the 250 start-up packets, in which a switch would raise no event.
    h.run_callbacks(250);
    auto beeps_after_switching_on = [&] {
        SIM_ClearTones();
        Channels[5] = 10000;
        h.run_callbacks(1);
        Channels[5] = 0;
        h.run_callbacks(1); // ch 6 turning off is no event; meanwhile the beeps play out
        // The mask drops the alternating 0x20, so both 0x10 and 0x30 pass.
        EXPECT_EQ(payload(chip.sent.size() - 1)[9] & 0x1F, 0x10);
        return std::count_if(SIM_Tones().begin(), SIM_Tones().end(), [](const SimTone &t) { return t.freq == 1175; });
    };
    EXPECT_EQ(beeps_after_switching_on(), 2) << "video channel 1";
    EXPECT_EQ(beeps_after_switching_on(), 3) << "video channel 2";
    SOUND_Stop();
    SIM_ClearTones();
}

TEST_F(Q303Test, Cx10dSixteenHopsAndPulseWidths) {
    Model.proto_opts[0] = CX10D;
    const Bytes id = q_txid(FID);
    bind();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{12, 0}));
    EXPECT_EQ(payload(0).size(), 11u);
    Bytes p = data_packet({-10000, 10000, 0, 20000, 0, 1});
    // Sticks are 16-bit, low byte first: 1000, 1000, 1500 and 0x13E8, which is 1000 with bit 12
    // set. The 20000 is limited to full deflection.
    EXPECT_EQ(p, (Bytes{0x55, 0xE8, 0x03, 0xE8, 0x03, 0xDC, 0x05, 0xE8, 0x13, 0x02, 0x00}));
    // Makes 41 data packets, so the 16-entry list is seen to wrap twice.
    h.run_callbacks(40);
    std::vector<u8> hops = cx_hops(id[0]);
    for (size_t i = 4; i < chip.sent.size(); i++)
        EXPECT_EQ(chip.sent[i].channel, hops[(i - 4) % 16]);
    EXPECT_EQ(h.delays().back(), 3000);
}

TEST_F(Q303Test, CameraTogglesAfterFiftyPackets) {
    struct Case {
        int format;
        u8 off_bit;
        int at; // the byte that carries the command
    };
    for (const Case &c : {Case{CX10D, 0x80, 10}, Case{CX10WD, 0x20, 9}}) {
        const int format = c.format, at = c.at;
        const u8 off_bit = c.off_bit;
        SCOPED_TRACE(format);
        ProtocolHarness hh(PROTOCOL_Q303);
        FakeNrf nrf;
        Model.fixed_id = FID;
        Model.proto_opts[0] = (s16)format;
        hh.start();
        hh.run_callbacks(5);
        // Sends one packet and returns its command byte without 0x02, a bit that CX10WD keeps set
        // in that same byte.
        auto cmd = [&](s32 ch5) {
            Channels[4] = ch5;
            hh.run_callbacks(1);
            Bytes p = xn297::decode(nrf.sent.back().data).payload;
            return (u8)(p[at] & ~0x02);
        };
        EXPECT_EQ(cmd(1), 0) << "ignored in the first 50 packets";
        for (int i = 0; i < 50; i++)
            cmd(-1);
        EXPECT_EQ(cmd(-1), 0) << "nor is a change within them kept for later";
        // Switching on flips 0x40 and switching off flips off_bit, each keeping its state until
        // its next edge. For CX10D the bytes run 0x40, 0xC0, 0xC0, 0x80.
        EXPECT_EQ(cmd(1), 0x40);
        EXPECT_EQ(cmd(-1), off_bit | 0x40);
        EXPECT_EQ(cmd(-1), off_bit | 0x40) << "no change, no toggle";
        EXPECT_EQ(cmd(1), off_bit);
        Bytes p = xn297::decode(nrf.sent.back().data).payload;
        if (format == CX10WD) {
            EXPECT_EQ(p[9] & 0x02, 0x02);
            EXPECT_EQ(p[10], 0);
        } else {
            EXPECT_EQ(p[9], 0x02);
        }
    }
}

TEST_F(Q303Test, Commands) {
    EXPECT_EQ(Q303_Cmds(PROTOCMD_NUMCHAN), 11);
    EXPECT_EQ(option_texts(Q303_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "Q303", "CX35", "CX10D", "CX10WD", "|", "|"}));
}
