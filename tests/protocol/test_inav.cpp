// iNAV on a fake nRF24L01: the address kept in the options, the set-up with acknowledge
// payloads, binding cut short by an acknowledgement, the whitening, the data packet of known
// channels, and telemetry from acknowledge payloads (GPS, status, attitude, link quality),
// with the frames that are too short, too wide or report more losses than packets.
#include "protocol/nrf_test.h"

#include "telemetry.h"

namespace {
constexpr u32 FID = 0x1AB0CAFE;

Bytes inav_addr(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    Bytes a(5);
    for (u8 i = 0; i < 4; i++) {
        a[i] = (u8)s;
        rand32_r(&s, i);
    }
    a[1] &= 0x7F;
    a[3] &= 0x7F;
    a[4] = 0xD2;
    return a;
}

// The receiver's whitening, bit by bit.
Bytes whiten(Bytes b) {
    u8 w = 0x6B;
    for (u8 &x : b)
        for (int bit = 0; bit < 8; bit++) {
            if (w & 0x80) {
                w ^= 0x11;
                x ^= (u8)(1 << bit);
            }
            w = (u8)(w << 1);
        }
    return b;
}

bool updated(int idx) {
    return (Telemetry.updated[idx / 32] >> (idx % 32)) & 1;
}

void put32(Bytes &b, int at, s32 v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)((u32)v >> (8 * i));
}

class Inav : public NrfTest {
  protected:
    Inav() : NrfTest(PROTOCOL_INAV) { Model.fixed_id = FID; }
    Bytes last() const { return whiten(chip.sent.back().data); }
    // Bound (the first bind packet is acknowledged) and the first data packet sent.
    void bind() {
        start();
        ASSERT_TRUE(h.run_callbacks(4));
    }
    // The model's answer to the next packet, read on the callback after it.
    void answer(const Bytes &frame) {
        chip.acks.push_back(whiten(frame));
        h.run_callbacks(2);
    }
};
} // namespace

TEST(InavWhitening, WorkedValue) {
    // 0x6B shifted out: the first mask with bit 7 set is 0x02, then 0x04, 0x20, 0x40, 0x80.
    EXPECT_EQ(whiten(Bytes(1, 0))[0], 0xE6);
    EXPECT_EQ(whiten(whiten({1, 2, 3, 4})), (Bytes{1, 2, 3, 4})) << "its own inverse";
}

TEST_F(Inav, SetUpAndAnAcknowledgedBind) {
    chip.bk2421 = true;
    chip.outcome = FakeNrf::PENDING;
    const Bytes addr = inav_addr(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_01_EN_AA][0], 0x01);
    EXPECT_EQ(chip.regs[NRF24L01_04_SETUP_RETR][0], 0x91);
    EXPECT_EQ(chip.regs[NRF24L01_05_RF_CH][0], 0x4C);
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    EXPECT_EQ(chip.regs[NRF24L01_1C_DYNPD][0], 0x01);
    EXPECT_EQ(chip.regs[NRF24L01_1D_FEATURE][0], 0x06);
    EXPECT_EQ(chip.bank1_writes.size(), 1u);
    EXPECT_EQ(chip.bank1_writes[0][0], 14);
    EXPECT_EQ(Model.proto_opts[1], addr[0] + addr[1] * 256);
    EXPECT_EQ(Model.proto_opts[2], addr[2] + addr[3] * 256);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{17}));
    std::string out = run_printing(3);
    ASSERT_EQ(chip.sent.size(), 2u);
    Bytes bind = {0xAD, 0xC9, addr[0], addr[1], addr[2], addr[3], addr[4], 4, 16, 16};
    bind.resize(16, 0);
    EXPECT_EQ(whiten(chip.sent[0].data), bind);
    EXPECT_EQ(chip.sent[0].addr, (Bytes{0x4B, 0x5C, 0x6D, 0x7E, 0x8F}));
    EXPECT_EQ(chip.sent[1].channel, 0x4C) << "no hopping while binding";
    EXPECT_NE(out.find("pkt 0: chan 0x4c, bind 1, data ad c9"), std::string::npos) << out;
    // Acknowledged: binding ends on the next callback.
    chip.status |= 0x20;
    h.run_callbacks(1);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{17, 0}));
    EXPECT_EQ(h.delays(), (std::vector<u16>{1, 4000, 4000, 4000}));
}

TEST_F(Inav, UnansweredBindSendsFourPackets) {
    chip.outcome = FakeNrf::PENDING;
    start();
    h.run_callbacks(7);
    EXPECT_EQ(chip.sent.size(), 5u) << "four bind packets, then data";
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{17, 0}));
}

TEST_F(Inav, DataOfKnownChannelsHopsOverFourChannels) {
    const Bytes addr = inav_addr(FID);
    bind();
    set_channels({-10000, 10000, 0, 5000, 1, 1, 1, 1, 1, 1, 0, 0});
    for (int i = 12; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = -10000; // never read
    h.run_callbacks(1);
    EXPECT_EQ(last(), (Bytes{0, 0, 0x00, 0xFA, 0x7D, 0xBB, 0x80, 2, 0x1F, 0x7D, 0x7D, 0x7D, 0x7D, 0x00, 0x7D, 0x7D}));
    EXPECT_EQ(chip.sent.back().addr, addr);
    set_channels({0, 0, 0, 0, -1});
    h.run_callbacks(1);
    EXPECT_EQ(last()[7], 0) << "rate low";
    h.run_callbacks(6);
    std::vector<u8> c = chip.channels();
    const u8 base = (u8)((addr[0] & 7) + 0x10);
    for (size_t i = 1; i < c.size(); i++)
        EXPECT_EQ(c[i], base + 12 * ((i - 1) % 4)) << i;
}

TEST_F(Inav, GpsStatusAndAttitudeFrames) {
    bind();
    Bytes g(17, 0);
    g[2] = 'G';
    put32(g, 3, 48000000);
    put32(g, 7, -122000000); // times 18 no longer fits 32 bits
    g[11] = 12;
    put32(g, 12, 3456);
    g[16] = 9 << 2;
    answer(g);
    EXPECT_EQ(Telemetry.gps.latitude, 172800000);
    EXPECT_EQ(Telemetry.gps.longitude, -439200000);
    EXPECT_EQ(Telemetry.gps.velocity, 12000u);
    EXPECT_EQ(Telemetry.gps.altitude, 34560);
    EXPECT_EQ(Telemetry.gps.satcount, 9);
    EXPECT_TRUE(updated(TELEM_GPS_LONG));
    EXPECT_TRUE(updated(TELEM_GPS_SATCOUNT));

    answer({0, 0, 'S', 0x34, 0x12, 0x10, 0x00, 0, 77});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0x1234);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0x10);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AIRSPEED], 77);

    answer({0, 0, 'A', 0xFE, 0xFF, 0x05, 0x00, 0x10, 0x0E});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], -2);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESR], 5);
    EXPECT_EQ(Telemetry.gps.heading, 0x0E10);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 0x0E10);
    EXPECT_TRUE(updated(TELEM_GPS_HEADING));
}

TEST_F(Inav, FramesShorterThanTheirFieldsOrTooWideAreIgnored) {
    bind();
    Bytes g(12, 0x11);
    g[2] = 'G';
    answer(g); // the altitude and satellites would lie beyond it
    EXPECT_EQ(Telemetry.gps.latitude, 0);
    EXPECT_FALSE(updated(TELEM_GPS_LAT));
    answer({0, 0, 'S', 1, 2, 3});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0);
    chip.rx_width = 40;
    Bytes s(9, 0);
    s[2] = 'S', s[3] = 9;
    answer(s);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0);
    std::vector<std::string> o = ops();
    EXPECT_NE(std::find(o.begin(), o.end(), "e2"), o.end()) << "flushed";
}

TEST_F(Inav, LinkQualityFromLostPackets) {
    start();
    h.run_callbacks(3); // the bind packet, then the data phase begins
    h.run_callbacks(1);
    EXPECT_FALSE(updated(TELEM_DSM_FLOG_FRAMELOSS)) << "no data packet sent yet";
    h.run_callbacks(3); // three data packets sent
    chip.regs[NRF24L01_08_OBSERVE_TX][0] = 0x10; // one lost
    h.run_callbacks(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100 - 100 / 4);
    EXPECT_TRUE(updated(TELEM_DSM_FLOG_FRAMELOSS));
    EXPECT_EQ(chip.regs[NRF24L01_08_OBSERVE_TX][0] >> 4, 0) << "cleared by rewriting the channel";
    for (int i = 0; i < 3; i++) {
        chip.regs[NRF24L01_08_OBSERVE_TX][0] = 0xF0; // more lost than ever sent
        h.run_callbacks(1);
    }
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
}

TEST_F(Inav, LostAnswersClearTheChip) {
    bind();
    chip.outcome = FakeNrf::LOST;
    h.run_callbacks(2);
    std::vector<std::string> o = ops();
    auto cleared = std::find(o.begin(), o.end(), "W07 10");
    ASSERT_NE(cleared, o.end()) << "MAX_RT cleared";
    EXPECT_EQ(*(cleared + 1), "e1") << "and the packet flushed";
}

TEST_F(Inav, Commands) {
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYTYPE), TELEM_DSM);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_CURRENT_ID), 0);
    EXPECT_EQ(option_texts(INAV_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Telemetry", "On", "Off", "|", "RxTx Addr1", "-32768", "32767", "1", "|",
                                        "RxTx Addr2", "-32768", "32767", "1", "|", "|"}));
}
