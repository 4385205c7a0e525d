// SLT on a fake nRF24L01: the ID and its 15 distinct hop channels, three copies per frame,
// the bind packet before every 100th frame, packets of known channel values, a chip that never
// reports the end of a transmission.
#include "protocol/nrf_test.h"
#include "scratch.h"

#include <set>

namespace {
// High byte first, the order in which the ID goes into the address register and the bind packet.
Bytes slt_id(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)(s >> 24), (u8)(s >> 16), (u8)(s >> 8), (u8)s};
}
// The hop channels before collisions are resolved.
std::vector<u8> raw_hops(const Bytes &id) {
    std::vector<u8> f;
    for (int i = 0; i < 4; i++) {
        // Each value is six bits, 0 to 63, so base 3 gives 3..66 and base 16 gives 16..79. The
        // last byte borrows its missing bits from the first. For b = 0xC5, n = 0x3A and base 3 the
        // four channels are 8, 52, 47 and 46.
        u8 b = id[i], n = id[(i + 1) % 4], base = i < 2 ? 3 : 16;
        f.push_back((u8)((b & 0x3F) + base));
        f.push_back((u8)((b >> 2) + base));
        f.push_back((u8)((b >> 4) + (n & 3) * 16 + base));
        // Four bytes would give 16 values; the test leaves out the last to end at 15.
        if (4 * i + 3 < 15) f.push_back((u8)((b >> 6) + (n & 0xF) * 4 + base));
    }
    return f;
}

class Slt : public NrfTest {
  protected:
    Slt() : NrfTest(PROTOCOL_SLT) {}
    // The RF channel of each frame's first copy, from the data packets.
    std::vector<u8> frame_channels() const {
        std::vector<u8> v;
        // Steps by the three copies of a frame, so entries are frames only up to the first bind
        // packet, which is a single packet and shifts the ones behind it.
        for (size_t i = 0; i + 2 < chip.sent.size(); i += 3)
            v.push_back(chip.sent[i].channel);
        return v;
    }
};
} // namespace

TEST_F(Slt, SetUpPrintsTheIdAndHops) {
    Model.fixed_id = 5;
    Bytes id = slt_id(5);
    std::string out = start();
    std::vector<std::string> o = setup_ops();
    char addr[32];
    snprintf(addr, sizeof addr, "W10 %02x %02x %02x %02x", id[0], id[1], id[2], id[3]);
    // Compares just the opening writes, which end with the ID going into register 10.
    std::vector<std::string> head(o.begin(), o.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::string>{"W00 0c", "W01 00", "W02 01", "W03 02", "W04 00", "W07 70",
                                              "W11 04", "W06 27", "W06 21", "W0a c3 c3 aa 55", addr}));
    char want[64];
    snprintf(want, sizeof want, "Using id:%02X%02X%02X%02X fh: ", id[0], id[1], id[2], id[3]);
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix.
    EXPECT_EQ(out.rfind(want, 0), 0u) << out;
    EXPECT_TRUE(h.bind_calls.empty()) << "never announces binding";
}

TEST_F(Slt, FifteenDistinctChannelsCollisionsMoveUpBySeven) {
    int collided = 0;
    for (u32 id = 1; id < 400; id++) {
        SCOPED_TRACE(id);
        ProtocolHarness hh(PROTOCOL_SLT);
        FakeNrf nrf;
        Model.fixed_id = id;
        std::string out = console_of([&] { hh.start(); });
        std::vector<u8> raw = raw_hops(slt_id(id));
        // The printed list: "Using id:XXXXXXXX fh: " then 15 "%02X ".
        size_t at = out.find("fh: ");
        ASSERT_NE(at, std::string::npos);
        std::vector<u8> got;
        // Skips the four characters of "fh: ", then reads two hex digits out of every three
        // characters.
        for (int i = 0; i < 15; i++)
            got.push_back((u8)strtoul(out.substr(at + 4 + 3 * i, 2).c_str(), nullptr, 16));
        EXPECT_EQ(std::set<u8>(got.begin(), got.end()).size(), 15u);
        for (int i = 0; i < 15; i++) {
            EXPECT_GE(got[i], 3);
            EXPECT_LE(got[i], 79);
            bool dup = std::find(raw.begin(), raw.begin() + i, raw[i]) != raw.begin() + i;
            if (!dup) continue;
            collided++;
            // The range 3..79 has 77 channels, so a move past 79 wraps by 77: 75 + 7 = 82 becomes
            // 5.
            u8 once = (u8)(raw[i] + 7 > 79 ? raw[i] + 7 - 77 : raw[i] + 7);
            // The exact channel is checked only where one move of 7 reaches a free one. If that is
            // taken as well, the checks for range and distinctness still apply.
            if (std::find(got.begin(), got.begin() + i, once) == got.begin() + i) {
                EXPECT_EQ(got[i], once);
            }
        }
        // Stops at the first failing ID, rather than repeating the failure for hundreds more.
        if (HasFailure()) break;
    }
    // Without a single collision the check of the moved channel would never have run, and the test
    // would prove nothing about it.
    EXPECT_GT(collided, 0) << "some ID in the range collides";
}

TEST_F(Slt, FramesOfThreeCopiesAndTheBindPacket) {
    Model.fixed_id = 77;
    Bytes id = slt_id(77);
    start();
    set_channels({-10000, 10000, 0, 20000, -10000, 10000});
    // One callback that sends nothing, 100 frames of three, the bind packet and one more frame:
    // 305 callbacks and 304 packets.
    ASSERT_TRUE(h.run_callbacks(1 + 3 * 100 + 1 + 3));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d[0], 150);
    for (int f = 0; f < 100; f++) {
        EXPECT_EQ(d[1 + 3 * f], 1000);
        EXPECT_EQ(d[2 + 3 * f], 1000);
        // The frame before the bind packet waits 1000 instead of 20000, and the 19000 after the
        // bind packet makes up the rest.
        EXPECT_EQ(d[3 + 3 * f], f == 99 ? 1000 : 20000) << f;
    }
    EXPECT_EQ(d[301], 19000) << "the bind packet keeps the frame rate";
    ASSERT_EQ(chip.sent.size(), 304u);
    // The first four channels are 10-bit, with their top bits in the fifth byte, first channel
    // lowest. 0xEC is 11 10 11 00, giving 1, 1023, 512 and 1023, with 20000 limited. The last two
    // channels have eight bits each.
    const Bytes data = {0x01, 0xFF, 0x00, 0xFF, 0xEC, 0x01, 0xFF};
    for (int i = 0; i < 300; i++) {
        EXPECT_EQ(chip.sent[i].data, data) << i;
        EXPECT_EQ(chip.sent[i].addr, id);
    }
    const FakeNrf::Packet &b = chip.sent[300];
    EXPECT_EQ(b.data, id);
    EXPECT_EQ(b.channel, 0x50);
    EXPECT_EQ(b.addr, (Bytes{0x7E, 0xB8, 0x63, 0xA9}));
    EXPECT_EQ(b.rf_setup & 0x06, 0) << "at the lowest power";
    EXPECT_EQ(chip.sent[301].addr, id) << "address restored";
    std::vector<u8> fc = frame_channels();
    EXPECT_NE(fc[0], fc[1]);
    EXPECT_EQ(fc[0], fc[15]) << "15 channels, one per frame";
}

TEST_F(Slt, AChipThatNeverFinishesDoesNotHoldTheTick) {
    start();
    h.run_callbacks(1);
    chip.outcome = FakeNrf::PENDING;
    // Neither the sent bit (0x20) nor the retry-limit bit (0x10) is set, so polling the status
    // never sees an end.
    chip.status = 0x0E;
    ASSERT_TRUE(h.run_callbacks(6));
    EXPECT_EQ(chip.sent.size(), 6u) << "each packet still goes out after a bounded wait";
}

TEST_F(Slt, PowerFollowsOncePerHopRound) {
    start();
    h.run_callbacks(1 + 3 * 3);
    Model.tx_power = TXPOWER_30mW;
    // Makes 3 + 11 = 14 frames, one short of a full round of 15 hops. The two frames after that
    // pass the point where the new power is written.
    h.run_callbacks(3 * 11);
    EXPECT_EQ(chip.sent.back().rf_setup, 0x21) << "not before the fifteenth frame";
    h.run_callbacks(3 * 2);
    EXPECT_EQ(chip.sent.back().rf_setup, 0x25);
}

TEST_F(Slt, Commands) {
    EXPECT_EQ(SLT_Cmds(PROTOCMD_CHECK_AUTOBIND), 1);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_NUMCHAN), 6);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    EXPECT_EQ(SLT_Cmds(PROTOCMD_GETOPTIONS), 0);
}
