// Bayang on a fake nRF24L01: ID and hop list, three bind packets in ten steps, data every second
// step, the 10-bit stick packing, and with telemetry the five-step cycle, the model's frames
// decoded into the record, and the reception count per period.
#include "protocol/xn297_frames.h"

#include "telemetry.h"

#include <cstring>

namespace {
constexpr u32 FID = 0x600DCAFE;
const Bytes ZERO_ADDR = {0, 0, 0, 0, 0};

struct BayangId {
    Bytes txid, addr, chans;
};
// Derives the expected ID, address and hops from one generator state. The four draws between the
// parts belong to the sequence: leaving one out changes everything after it.
BayangId bayang_id(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    BayangId id;
    id.txid = {(u8)(s >> 8), (u8)(s >> 16), (u8)(s >> 24)};
    id.addr = {(u8)s};
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (int i = 0; i < 4; i++)
        id.addr.push_back((u8)(s >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&s, 0);
    // Five bits place the last three hops in separate bands: c = 0 gives 0x10, 0x30, 0x50 and c =
    // 0x1F gives 0x2F, 0x4F, 0x6F. The first hop is always 0.
    u8 c = s & 0x1F;
    id.chans = {0, (u8)(c + 0x10), (u8)(c + 0x30), (u8)(c + 0x50)};
    return id;
}

// Appends the sum of all bytes modulo 256, so {0xFF, 0x02} gets 0x01. Fourteen bytes become the 15
// of a payload.
Bytes with_sum(Bytes b) {
    u8 s = 0;
    for (u8 x : b)
        s = (u8)(s + x);
    b.push_back(s);
    return b;
}

bool updated(int idx) {
    // One flag bit per telemetry index, in 32-bit words: index 33 is bit 1 of word 1.
    return (Telemetry.updated[idx / 32] >> (idx % 32)) & 1;
}

class Bayang : public NrfTest {
  protected:
    Bayang() : NrfTest(PROTOCOL_BAYANG) { Model.fixed_id = FID; }
    // Needs at least one packet sent, since back() on an empty list is undefined.
    Bytes last() const { return xn297::decode(chip.sent.back().data).payload; }
    // One five-step cycle in which the model answers the packet with `frame`.
    void answered_cycle(const Bytes &frame) {
        // The first step sends the packet and the other four check for an answer, so the frame has
        // to arrive between them. 1 + 4 steps make a whole cycle, which lets calls follow one
        // another if the first begins on a cycle boundary.
        h.run_callbacks(1);
        chip.receive(xn297::encode_received(frame));
        h.run_callbacks(4);
    }
    // Runs until the data phase has begun.
    void bind() {
        start();
        ASSERT_TRUE(h.run_callbacks(11));
    }
};
} // namespace

TEST_F(Bayang, ThreeBindPacketsInTenStepsThenDataEverySecondStep) {
    const BayangId id = bayang_id(FID);
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{4}));
    EXPECT_EQ(chip.regs[NRF24L01_11_RX_PW_P0][0], 15);
    EXPECT_EQ(chip.regs[NRF24L01_1D_FEATURE][0], 0x01);
    ASSERT_TRUE(h.run_callbacks(11));
    std::vector<xn297::Frame> f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 3u);
    // 1 + 5 + 4 + 3 + 1 bytes and the sum fill the payload width of 15.
    Bytes bind = {0xA4};
    bind.insert(bind.end(), id.addr.begin(), id.addr.end());
    bind.insert(bind.end(), id.chans.begin(), id.chans.end());
    bind.insert(bind.end(), id.txid.begin(), id.txid.end());
    bind.push_back(0x0A);
    for (const xn297::Frame &b : f) {
        EXPECT_EQ(b.payload, with_sum(bind));
        EXPECT_EQ(b.addr, ZERO_ADDR);
    }
    EXPECT_EQ(chip.channels(), (std::vector<u8>{0, 0, 0}));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{4, 0}));
    // Sixteen steps add 8 data packets to the 3 bind packets; they go round the four hops twice,
    // starting at the first.
    h.run_callbacks(16);
    f = xn297::frames(chip);
    ASSERT_EQ(f.size(), 11u) << "one packet per two steps";
    for (size_t i = 3; i < f.size(); i++) {
        EXPECT_EQ(f[i].addr, id.addr);
        EXPECT_EQ(chip.sent[i].channel, id.chans[(i - 3) % 4]);
    }
    EXPECT_EQ(h.delays(), std::vector<u16>(27, 450));
}

TEST_F(Bayang, DataOfKnownChannels) {
    const BayangId id = bayang_id(FID);
    bind();
    set_channels({-10000, 20000, 0, 5000, 1, 1, 1, 1, 1, 1});
    std::string out = run_printing(2);
    // Each stick is ten bits: the low two bits of one byte, then the whole next byte. 0xFF 0xFF is
    // 1023, 0x7D 0xFF is 511 and 0x41 0x00 is 256. The upper six bits repeat the value divided by
    // 16, as 0x7D holds 31. -10000 gives 1023 and 5000 gives 256, so those two sticks run
    // backwards; 20000 is clipped to 1023.
    EXPECT_EQ(last(), with_sum({0xA5, 0xFA, 0x3B, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x7D, 0xFF, 0x41, 0x00,
                                id.txid[2], 0x0A}));
    char want[64];
    snprintf(want, sizeof want, "next chan 0x%02x, bind 0, data a5\n", chip.sent.back().channel);
    EXPECT_EQ(out, want);
}

TEST_F(Bayang, TelemetryFramesFillTheRecord) {
    // Set before bind(), because the option already changes the first byte of the bind packet from
    // 0xA4 to 0xA3.
    Model.proto_opts[0] = 1;
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_TELEMETRYTYPE), TELEM_DSM);
    bind();
    EXPECT_EQ(xn297::decode(chip.sent[0].data).payload[0], 0xA3);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 888);
    size_t n = chip.sent.size();
    h.run_callbacks(10);
    EXPECT_EQ(chip.sent.size(), n + 2) << "a packet, then four receive checks";
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0], 0x03) << "listening for the model";
    // A frame with a wrong checksum is dropped.
    Bytes frame = with_sum({0x85, 0, 0, 0x0A, 0x34, 0x01, 0x90, 21, 0, 0, 0, 0, 0, 0});
    Bytes bad = frame;
    // Index 14 is the sum that with_sum appended, so the data stays right and only the check
    // fails.
    bad[14] ^= 1;
    answered_cycle(bad);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    answered_cycle(frame);
    // The low two bits of 0x0A are the top of the first voltage: 2 and 0x34 make 0x234. Likewise
    // 0x01 and 0x90 make 0x190, and 21 is stored doubled as 42.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x234);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0x190);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 42);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], 100);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_VOLT1));
    // 0x02 instead of 0x0A clears bit 3, which turns the 100 into 0 and leaves the voltage bits
    // alone.
    frame = with_sum({0x85, 0, 0, 0x02, 0x34, 0x01, 0x90, 21, 0, 0, 0, 0, 0, 0});
    answered_cycle(frame);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], 0);
}

TEST_F(Bayang, ReceptionCountIsMarkedOnlyWhenItDrops) {
    Model.proto_opts[0] = 1;
    bind();
    const Bytes frame = with_sum({0x85, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0});
    // One period of 1000 steps with `n` frames from the model.
    auto period = [&](int n) {
        for (int i = 0; i < n; i++)
            answered_cycle(frame);
        // Fills up to 1000 steps, so each call ends on a period boundary: 3 answers take 15 steps
        // and leave 985. n may be at most 200.
        h.run_callbacks(1000 - 5 * n);
    };
    period(3);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 3);
    // Clearing the flags makes the next check show only what the following period marks.
    memset((void *)Telemetry.updated, 0, sizeof Telemetry.updated);
    period(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 1);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_FRAMELOSS)) << "fewer than before";
    memset((void *)Telemetry.updated, 0, sizeof Telemetry.updated);
    period(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 1);
    EXPECT_FALSE(updated(TELEM_DSM_FLOG_FRAMELOSS)) << "as many as before";
    // The flags need no clearing here, as the check above found this one unset.
    period(2);
    EXPECT_FALSE(updated(TELEM_DSM_FLOG_FRAMELOSS)) << "more than before";
}

TEST_F(Bayang, Commands) {
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_NUMCHAN), 11);
    // The values stand in the order of their stored numbers: the cleared model's 0 is Off, and the
    // 1 set by the telemetry tests is On.
    EXPECT_EQ(option_texts(Bayang_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Telemetry", "Off", "On", "|", "|"}));
}
