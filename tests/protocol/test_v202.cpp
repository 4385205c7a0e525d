// V202 on a fake nRF24L01: set-up, the ID's hop table, bind and data packets of known channel
// values, the LED blinking from channel 5, waiting for the chip, power at the hop wrap.
#include "protocol/nrf_test.h"

namespace {
// These are indices into Model.proto_opts, unlike the SymaX enum, which lists values of one
// option.
enum { OPT_FORMAT = 0, OPT_REBIND = 1, OPT_250K = 2 };

// Base channels, one row per value of the low two bits of the ID sum. hops_of() turns a row into
// the channels expected on air.
const u8 freq_hopping[4][16] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

Bytes tx_id_of(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    // The middle byte order is fixed: state bits 16..23 first, 0..7 last, and the top eight bits
    // are dropped. The packets carry these three bytes at positions 7 to 9.
    return {(u8)(s >> 16), (u8)(s >> 8), (u8)s};
}
std::vector<u8> hops_of(u32 fixed_id) {
    Bytes id = tx_id_of(fixed_id);
    u8 sum = (u8)(id[0] + id[1] + id[2]);
    std::vector<u8> v;
    for (int i = 0; i < 16; i++) {
        // The low two bits pick the row and bits 2 to 4 the offset 0..7; bit 1 passes the mask but
        // is shifted out. A sum of 0x1E means row 2 with offset 7, so the first channel is 0x2E +
        // 7 = 0x35.
        u8 ch = (u8)(freq_hopping[sum & 3][i] + ((sum & 0x1E) >> 2));
        // Multiples of 16 move down by three. With sum 8 the row is 0 and the offset 2, so 0x2E
        // becomes 0x30 and is sent as 0x2D.
        v.push_back((ch & 0x0F) ? ch : (u8)(ch - 3));
    }
    return v;
}

class V202 : public NrfTest {
  protected:
    V202() : NrfTest(PROTOCOL_V202) {}
};
} // namespace

TEST_F(V202, SetUpAndTimingWithoutBinding) {
    // Taken before start(), so the 50000 wait below is measured from initialisation.
    u32 t0 = SIM_Now();
    EXPECT_EQ(start(), "Trying to switch banks\nnRF24L01 detected\n");
    // Register 06 is written twice: 07 with full power bits, then 01 for the model's power.
    // Registers 11 to 16 set the payload width to 0x10, the 16 bytes of a V202 packet.
    EXPECT_EQ(setup_ops(), (std::vector<std::string>{"W00 0c",
                                                     "W01 00",
                                                     "W02 3f",
                                                     "W03 03",
                                                     "W04 ff",
                                                     "W05 08",
                                                     "W06 07",
                                                     "W06 01",
                                                     "W07 70",
                                                     "W0c c3",
                                                     "W0d c4",
                                                     "W0e c5",
                                                     "W0f c6",
                                                     "W11 10",
                                                     "W12 10",
                                                     "W13 10",
                                                     "W14 10",
                                                     "W15 10",
                                                     "W16 10",
                                                     "W0a 66 88 68 68 68",
                                                     "W0b 88 66 86 86 86",
                                                     "W10 66 88 68 68 68",
                                                     "50 53",
                                                     "R07",
                                                     "50 53"}));
    EXPECT_TRUE(h.bind_calls.empty()) << "INIT without Re-bind does not bind";
    h.clear();
    ASSERT_TRUE(h.run_callbacks(4));
    EXPECT_EQ(h.callback_times()[0] - t0, 50000u) << "the first run comes 50000 later";
    EXPECT_EQ(ops()[0], "e1") << "the send phase starts with a flush";
    // The first callback just enters the send phase and asks for 150, so four callbacks yield
    // three packets.
    EXPECT_EQ(h.delays(), (std::vector<u16>{150, 4000, 4000, 4000}));
    ASSERT_EQ(chip.sent.size(), 3u);
    EXPECT_EQ(chip.sent[0].addr, (Bytes{0x66, 0x88, 0x68, 0x68, 0x68}));
}

TEST_F(V202, TwoPacketsPerChannelOfTheIdsTableRow) {
    for (u32 id : {0u, 1u, 2u, 3u, 77u, 999999u}) {
        SCOPED_TRACE(id);
        ProtocolHarness hh(PROTOCOL_V202);
        FakeNrf nrf;
        Model.fixed_id = id;
        hh.start();
        // One callback without a packet and 33 with one: a full round of 16 channels at two
        // packets each, plus one to prove the wrap.
        hh.run_callbacks(34);
        ASSERT_EQ(nrf.sent.size(), 33u);
        std::vector<u8> want = hops_of(id);
        // Packets 0 and 1 share want[0], packet 31 uses want[15], and packet 32 is back on
        // want[0].
        for (int i = 0; i < 33; i++)
            EXPECT_EQ(nrf.sent[i].channel, want[(i % 32) / 2]) << i;
        Bytes tx = tx_id_of(id);
        EXPECT_EQ(Bytes(nrf.sent[0].data.begin() + 7, nrf.sent[0].data.begin() + 10), tx);
    }
}

TEST_F(V202, BindPacketsThenDataOfKnownChannels) {
    Model.proto_opts[OPT_REBIND] = 1;
    Model.fixed_id = 4242;
    Bytes tx = tx_id_of(4242);
    start();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{20}));
    // The values are in place before binding, so the zero stick bytes expected below also show
    // that bind packets ignore the channels.
    set_channels({-10000, 10000, 0, 20000, -10000, 1, 1, 1, 1, 1, 1, 1});
    // One silent callback, five bind packets and the first data packet.
    ASSERT_TRUE(h.run_callbacks(7));
    ASSERT_EQ(chip.sent.size(), 6u);
    Bytes bind = {0, 0, 0, 0, 0, 0, 0, tx[0], tx[1], tx[2], 0x00, 0, 0, 0, 0xC0};
    bind.push_back(nrf::sum(bind.data(), 0, 14));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(chip.sent[i].data, bind) << i;
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{20, 0}));
    // 8 channels: channel 9 and up are not looked at.
    Bytes data = {0x80, 0xFF, 0xFF, 0x7F, 0x40, 0x40, 0x40, tx[0], tx[1], tx[2], 0x00, 0, 0, 0, 0x17};
    data.push_back(nrf::sum(data.data(), 0, 14));
    EXPECT_EQ(chip.sent[5].data, data);

    Model.num_channels = 12;
    h.run_callbacks(1);
    // Byte 10 is the high byte of the 16-bit flags: 0x02 + 0x08 + 0x20 = 0x2A.
    EXPECT_EQ(chip.sent[6].data[10], 0x2A) << "headless 0x200, calibration 0x800 and 0x2000";
    // The format is changed without a restart, so it has to be read again for each packet built.
    Model.proto_opts[OPT_FORMAT] = 1; // JXD-506
    Channels[11] = -5000;
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent[7].data[10], 0x82) << "headless, rotate 0x8000";
    EXPECT_EQ(Bytes(chip.sent[7].data.begin() + 11, chip.sent[7].data.begin() + 14),
              (Bytes{0x42, 0x40, 0x40}));
}

TEST_F(V202, LedFollowsChannelFive) {
    struct Case {
        s32 ch5;
        // Counted in packets, not in time.
        int toggle_every; // 0: steady
        bool steady_on;
    };
    // 0x120 - 9900 * 0x1C0 / 20000 = 288 - 221 = 67
    const Case cases[] = {{-10000, 0, true}, {-25000, 0, true}, {10000, 0, false}, {9900, 67, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ch5);
        ProtocolHarness hh(PROTOCOL_V202);
        FakeNrf nrf;
        Channels[4] = c.ch5;
        hh.start();
        // This gives 149 packets. Three toggles at 67 apart span 134, so the first has to come
        // within the first 15 packets.
        hh.run_callbacks(150);
        std::vector<int> toggles;
        for (size_t i = 0; i < nrf.sent.size(); i++) {
            bool on = nrf.sent[i].data[14] & 0x10;
            // Before the first packet the LED counts as off, so one that is lit at once is
            // recorded as a toggle at index 0.
            bool before = i ? (nrf.sent[i - 1].data[14] & 0x10) : false;
            if (c.toggle_every == 0)
                EXPECT_EQ(on, c.steady_on) << i;
            else if (on != before)
                toggles.push_back((int)i);
        }
        if (c.toggle_every) {
            ASSERT_GE(toggles.size(), 3u);
            EXPECT_EQ(toggles[1] - toggles[0], c.toggle_every);
            EXPECT_EQ(toggles[2] - toggles[1], c.toggle_every);
        }
    }
}

TEST_F(V202, WaitsForTheChipBeforeTheNextPacket) {
    start();
    h.run_callbacks(2);
    ASSERT_EQ(chip.sent.size(), 1u);
    chip.outcome = FakeNrf::PENDING;
    // Neither the sent bit 0x20 nor the retry-limit bit 0x10 is set, so the chip looks busy to the
    // driver.
    chip.status = 0x0E;
    h.clear();
    std::string out = run_printing(3);
    EXPECT_EQ(chip.sent.size(), 1u) << "nothing is queued over an unsent packet";
    // While waiting, the callback comes back after 100 instead of the usual 4000.
    EXPECT_EQ(h.delays(), (std::vector<u16>{100, 100, 100}));
    EXPECT_EQ(out, "Packet not sent yet\nPacket not sent yet\nPacket not sent yet\n");
    // Setting the sent bit ends the wait, and the very next callback transmits.
    chip.status |= 0x20;
    h.run_callbacks(1);
    EXPECT_EQ(chip.sent.size(), 2u);
}

TEST_F(V202, PowerFollowsAtTheEndOfEachHopRound) {
    start();
    h.run_callbacks(3);
    Model.tx_power = TXPOWER_150mW;
    // That makes 31 packets, one short of the 32 of a hop round, so the last one must still show
    // the old power.
    h.run_callbacks(29);
    EXPECT_EQ(chip.sent.back().rf_setup, 0x01) << "not before the round ends";
    h.run_callbacks(2);
    // The 33rd packet opens the next round. The fake chip notes the power setting with each
    // packet, so this proves what was in force when it was sent.
    EXPECT_EQ(chip.sent.back().rf_setup, 0x07);
}

TEST_F(V202, Commands) {
    EXPECT_EQ(V202_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
    EXPECT_EQ(V202_Cmds(PROTOCMD_NUMCHAN), 12);
    EXPECT_EQ(V202_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6);
    // A "|" stands for a null in the list: one closes each option, and the extra one at the end
    // closes the list.
    EXPECT_EQ(option_texts(V202_Cmds(PROTOCMD_GETOPTIONS)),
              (std::vector<std::string>{"Format", "V202", "JXD-506", "|", "Re-bind", "No", "Yes", "|",
                                        "250kbps", "No", "Yes", "|", "|"}));
    // The option has to be set before start(), because the rate is written during set-up: 07 gains
    // bit 0x20 and becomes 27.
    Model.proto_opts[OPT_250K] = 1;
    start();
    EXPECT_EQ(writes_of(setup_ops(), "W06")[0], "W06 27");
}
