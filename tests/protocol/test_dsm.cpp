// DSM2 and DSMX end to end: the chip set-up, the bind packet, data packets from known channel
// values, the hop sequences and their codes, the callback timing and telemetry frames parsed
// into values, compared byte for byte on the bus.
#include "protocol/harness.h"

#include "inputs.h"

#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {
using Bytes = std::vector<u8>;

enum { OPT_TELEMETRY, OPT_ORANGERX, OPT_HIGHSPEED, OPT_FLOG_FILTER };

// With no transmitter ID the protocol's own ID 4B 9E 27 D1 is used: CRC seed 0xB461 (and NOT
// that, 0x4B9E), SOP column (4B + 9E + 27 + 2) AND 7 = 2, data columns 5 and 6.
const std::vector<u8> DSMX_DEFAULT_HOPS = {13, 55, 51, 35, 17, 23, 65, 45, 5,  25, 33, 41,
                                           7,  69, 63, 71, 3,  19, 61, 37, 29, 57, 75};
// The board's serial number for txid 0x12345678 starts ae 1f 40 18 (pinned in the DEVO test).
const std::vector<u8> DSMX_TXID_HOPS = {30, 42, 36, 26, 38, 16, 6,  4,  24, 66, 62, 22,
                                        68, 74, 56, 18, 72, 48, 34, 54, 12, 64, 44};

// Cells of the PN code table: column 2 of every row (the SOP codes of the default ID) and a few
// data-code cells.
const Bytes SOP_COL2[5] = {
    {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9}, {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
    {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE}, {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
    {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
};
const Bytes PN_1_5 = {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95};
const Bytes PN_1_6 = {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4};
const Bytes PN_3_5 = {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80};
const Bytes PN_3_6 = {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88};
const Bytes PN_3_7 = {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88};
const Bytes PN_3_8 = {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93};
const Bytes PN_0_8 = {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86};
const Bytes ORANGERX = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

CyrfAccess W(u8 reg, Bytes data) {
    return CyrfAccess{true, reg, data};
}
CyrfAccess R(u8 reg, Bytes data) {
    return CyrfAccess{false, reg, data};
}

const std::vector<CyrfAccess> chip_setup = {
    W(0x03, {0x3F}), W(0x06, {0x4A}), W(0x12, {0x0A}), W(0x1B, {0x55}), W(0x1C, {0x05}),
    W(0x32, {0x3C}), W(0x35, {0x14}), W(0x01, {0x10}), W(0x28, {0x02}), W(0x24, {0x04, 0x33, 0x33}),
};
const std::vector<CyrfAccess> transfer_setup = {W(0x03, {0x2F}), W(0x10, {0xEA}), W(0x1E, {0x00}),
                                                W(0x1F, {0x00})};
const std::vector<CyrfAccess> tx_mode = {W(0x0F, {0x28}), W(0x0E, {0x80})};

std::vector<CyrfAccess> cat(std::initializer_list<std::vector<CyrfAccess>> parts) {
    std::vector<CyrfAccess> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// One transmission's set-up: channel, CRC seed, SOP code and the two halves of the data code.
struct Hop {
    u8 ch;
    u16 crc;
    Bytes sop, data1, data2;
};

std::vector<Hop> hops_of(const std::vector<CyrfAccess> &a) {
    std::vector<Hop> v;
    for (size_t i = 0; i + 5 < a.size(); i++) {
        if (!(a[i].write && a[i].reg == 0x00 && a[i + 1].reg == 0x15 && a[i + 2].reg == 0x16 &&
              a[i + 3].reg == 0x22 && a[i + 4].reg == 0x23 && a[i + 5].reg == 0x23))
            continue;
        v.push_back(Hop{a[i].data[0], (u16)(a[i + 2].data[0] << 8 | a[i + 1].data[0]), a[i + 3].data,
                        a[i + 4].data, a[i + 5].data});
    }
    return v;
}

int band_of(u8 ch) {
    return ch <= 27 ? 0 : ch <= 51 ? 1 : 2;
}

bool updated(int idx) {
    return Telemetry.updated[idx / 32] & (1u << (idx % 32));
}

Bytes frame(Bytes head) {
    head.resize(16, 0);
    return head;
}

class Dsm : public ::testing::Test {
  protected:
    std::unique_ptr<ProtocolHarness> h;
    std::unique_ptr<FakeCyrf> chip;

    void use(enum Protocols p, int num_channels) {
        chip.reset();
        h.reset(); // the old harness stops recording when it goes
        h = std::make_unique<ProtocolHarness>(p);
        Model.num_channels = num_channels;
    }
    void with_chip() { chip = std::make_unique<FakeCyrf>(); }
    void TearDown() override {
        chip.reset();
        h.reset();
    }
    std::vector<Bytes> packets() const { return cyrf_tx_packets(h->frames()); }
    std::vector<Hop> hops() const { return hops_of(cyrf_accesses(h->frames())); }
    // Every queued frame received and parsed.
    void feed(const std::vector<Bytes> &frames) {
        for (const Bytes &f : frames)
            chip->rx_frames.push_back(f);
        while (!chip->rx_frames.empty())
            ASSERT_TRUE(h->run_callbacks(1));
        ASSERT_TRUE(h->run_callbacks(1)); // the read after the last receive start
    }
};
} // namespace

TEST_F(Dsm, SetUpAndFirstFrameOnTheEchoingBus) {
    use(PROTOCOL_DSMX, 7);
    Model.tx_power = TXPOWER_10mW;
    h->start();
    u32 started = SIM_Now();
    std::vector<CyrfAccess> got = cyrf_accesses(h->frames());
    EXPECT_EQ(got, cat({chip_setup, tx_mode})) << dump(h->frames());
    EXPECT_TRUE(h->bind_calls.empty());

    h->clear();
    ASSERT_TRUE(h->run_callbacks(5));
    EXPECT_EQ(h->callback_times()[0], started + 10000);
    std::vector<CyrfAccess> want = cat({transfer_setup, tx_mode});
    // First transmission on channel 13 (row (13 - 2) mod 5 = 1) with the plain CRC seed.
    std::vector<CyrfAccess> hop1 = {W(0x00, {13}),        W(0x15, {0x61}), W(0x16, {0xB4}),
                                    W(0x22, SOP_COL2[1]), W(0x23, PN_1_5), W(0x23, PN_1_6)};
    want.insert(want.end(), hop1.begin(), hop1.end());
    got = cyrf_accesses(h->frames());
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<CyrfAccess>(got.begin(), got.begin() + want.size()), want) << dump(h->frames());

    // Second transmission on 55 (row 3) with NOT the seed; the power is set after it.
    std::vector<Hop> hp = hops();
    ASSERT_EQ(hp.size(), 3u);
    EXPECT_EQ(hp[1].ch, 55);
    EXPECT_EQ(hp[1].crc, 0x4B9E);
    EXPECT_EQ(hp[1].sop, SOP_COL2[3]);
    EXPECT_EQ(hp[1].data1, PN_3_5);
    EXPECT_EQ(hp[1].data2, PN_3_6);
    EXPECT_EQ(hp[2].ch, 51);
    EXPECT_EQ(hp[2].crc, 0xB461);
    int power_writes = 0;
    for (const CyrfAccess &a : got)
        power_writes += a == W(0x03, {0x28 | TXPOWER_10mW});
    EXPECT_EQ(power_writes, 1);
    // The transmissions are polled 20 and 21 times on a bus that never shows them complete.
    int polls = 0;
    for (const CyrfAccess &a : got)
        polls += a == R(0x04, {0});
    EXPECT_EQ(polls, 20 + 21);
}

TEST_F(Dsm, BindSendsOneBindPacketThenData) {
    use(PROTOCOL_DSMX, 7);
    h->start();
    h->clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h->bind_calls, std::vector<u32>{2000});
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    std::vector<CyrfAccess> bind_setup = {W(0x03, {0x3F}), W(0x10, {0x4A}), W(0x1E, {0x14}), W(0x1F, {0x04}),
                                          W(0x14, {0x02}), W(0x00, {13}),   W(0x23, PN_0_8), W(0x23, PN_0_8)};
    EXPECT_EQ(cyrf_accesses(h->frames()), cat({chip_setup, bind_setup, tx_mode})) << dump(h->frames());

    h->clear();
    ASSERT_TRUE(h->run_callbacks(4));
    EXPECT_EQ(h->delays(), (std::vector<u16>{8500, 1500, 10000, 1550}));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 2u);
    // CRC, NOT id2, NOT id3, their copy, the sum from 0x170, 1, channels, DSMX with 7 channels and
    // no telemetry, 0, the sum continued.
    EXPECT_EQ(hex(p[0]), "b4 61 d8 2e b4 61 d8 2e 05 a6 01 07 a2 00 06 fb");
    EXPECT_EQ(p[1][0], 0x27) << "then a DSMX data packet";
    std::vector<CyrfAccess> a = cyrf_accesses(h->frames());
    EXPECT_NE(std::find(a.begin(), a.end(), R(0x04, {0})), a.end())
        << "the bind transmission's status is read";
}

TEST_F(Dsm, BindPacketBytes) {
    struct Case {
        enum Protocols protocol;
        int channels;
        int telemetry;
        const char *packet;
    } cases[] = {
        {PROTOCOL_DSMX, 7, 1, "b4 61 d8 2e b4 61 d8 2e 05 a6 01 07 b2 00 07 0b"},
        {PROTOCOL_DSMX, 8, 0, "b4 61 d8 2e b4 61 d8 2e 05 a6 01 08 b2 00 07 0c"},
        {PROTOCOL_DSM2, 12, 0, "b4 61 d8 2e b4 61 d8 2e 05 a6 01 0c 02 00 06 60"},
        {PROTOCOL_DSM2, 4, 0, "b4 61 d8 2e b4 61 d8 2e 05 a6 01 06 01 00 06 59"}, // 4 channels count as 6
    };
    for (const Case &c : cases) {
        use(c.protocol, c.channels);
        Model.proto_opts[OPT_TELEMETRY] = c.telemetry;
        DSM2_Cmds(PROTOCMD_BIND);
        ASSERT_TRUE(h->run_callbacks(1));
        std::vector<Bytes> p = packets();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(hex(p[0]), c.packet) << c.protocol << " " << c.channels;
    }
}

TEST_F(Dsm, DataPacketsOfKnownChannelValues) {
    struct Case {
        enum Protocols protocol;
        int channels;
        int highspeed;
        std::vector<s32> values;
        const char *a, *b;
    } cases[] = {
        // 11 bits: +-100 % is +-682 around 1024, +150 % the largest value 2047, beyond clamps.
        // Slots carry channels 1 5 2 3 0 4 6.
        {PROTOCOL_DSMX,
         7,
         0,
         {10000, -10000, 15000, 20000, -15000, -20000, 5000},
         "27 d1 09 56 28 00 17 ff 1f ff 06 aa 20 01 35 55",
         nullptr},
        // 10 bits: +100 % is 341 + 512 = 853; packet B starts with the 0x8000 flag; the last
        // slot of each packet is empty.
        {PROTOCOL_DSM2,
         12,
         0,
         {10000, -10000, 5000, -1, 1, -5000, 2500, 7500, -7500, 100, -100, 9999},
         "d8 2e 04 ab 15 56 0a aa 12 00 1a 55 29 fd ff ff",
         "d8 2e 83 55 1e ff 0e 00 21 01 26 03 2f 54 ff ff"},
        // HighSpeed goes only up to 10 channels; 12 are sent as without it.
        {PROTOCOL_DSM2,
         12,
         1,
         {10000, -10000, 5000, -1, 1, -5000, 2500, 7500, -7500, 100, -100, 9999},
         "d8 2e 04 ab 15 56 0a aa 12 00 1a 55 29 fd ff ff",
         "d8 2e 83 55 1e ff 0e 00 21 01 26 03 2f 54 ff ff"},
        // HighSpeed with 9 channels: the slot of channel index 9 is empty.
        {PROTOCOL_DSMX,
         9,
         1,
         {10000, -10000, 5000, -1, 1, -5000, 2500, 7500, -7500, 100, -100, 9999},
         "27 d1 09 56 2a ab 15 55 1c 00 24 00 34 aa 42 01",
         "27 d1 89 56 2a ab 15 55 1c 00 06 aa 3d ff ff ff"},
        // 4 channels count as 6, and the single packet still carries channel index 6.
        {PROTOCOL_DSM2,
         4,
         0,
         {10000, -10000, 5000, -1, 1, -5000, 2500},
         "d8 2e 04 ab 15 56 0a aa 0e 00 03 55 12 00 1a 55",
         nullptr},
    };
    for (const Case &c : cases) {
        use(c.protocol, c.channels);
        Model.proto_opts[OPT_HIGHSPEED] = c.highspeed;
        for (size_t i = 0; i < c.values.size(); i++)
            Channels[i] = c.values[i];
        h->start();
        ASSERT_TRUE(h->run_callbacks(c.b ? 8 : 4));
        std::vector<Bytes> p = packets();
        ASSERT_EQ(p.size(), c.b ? 4u : 2u);
        EXPECT_EQ(hex(p[0]), c.a) << c.protocol << " " << c.channels;
        EXPECT_EQ(p[1], p[0]) << "sent twice";
        if (c.b) {
            EXPECT_EQ(hex(p[2]), c.b) << c.protocol << " " << c.channels;
            EXPECT_EQ(p[3], p[2]);
        }
    }
}

TEST_F(Dsm, FailSafeValuesWhileBindingUntilTheSticksMove) {
    use(PROTOCOL_DSMX, 8);
    for (int in : {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER})
        EMU_HoldInput(in, 0);
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = -50;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 30;
    Model.limits[7].flags = CH_FAILSAFE_EN;
    Model.limits[7].failsafe = 100;
    Channels[0] = 5000;
    Channels[1] = 10000; // replaced by its fail-safe value
    DSM2_Cmds(PROTOCMD_BIND);
    ASSERT_TRUE(h->run_callbacks(3 + 8));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(hex(p[1]), "27 d1 0a ab 2c 00 14 cc 24 00 34 00 ff ff ff ff") << "-50 % and 30 %";
    EXPECT_EQ(hex(p[3]), "27 d1 85 55 3e aa 1c 00 ff ff ff ff ff ff ff ff") << "100 %";
    EXPECT_EQ(h->bind_calls, std::vector<u32>{2000});

    // Closing the dialog only clears the dialog: fail-safe values go on.
    PROTOCOL_SetBindState(0);
    h->clear();
    ASSERT_TRUE(h->run_callbacks(8));
    EXPECT_EQ(hex(packets()[0]), "27 d1 0a ab 2c 00 14 cc 24 00 34 00 ff ff ff ff");

    EMU_HoldInput(INP_AILERON, 4000);
    EMU_HoldInput(INP_ELEVATOR, 4000);
    EMU_HoldInput(INP_THROTTLE, 4000);
    h->clear();
    ASSERT_TRUE(h->run_callbacks(8));
    p = packets();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(hex(p[0]), "27 d1 0e aa 2c 00 14 00 24 00 34 00 ff ff ff ff") << "live values again";
    EXPECT_EQ(hex(p[2]), "27 d1 85 55 3c 00 1c 00 ff ff ff ff ff ff ff ff");
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Dsm, CallbackDelays) {
    struct Case {
        int channels;
        int telemetry;
        std::vector<u16> delays; // 44000 of packet A alone, or 22000 of packets A and B
    } cases[] = {
        {7, 0, {1550, 2460, 1550, 16440, 1550, 2460, 1550, 16440}},
        {12, 0, {1550, 2460, 1550, 5440, 1550, 2460, 1550, 5440}},
        {7, 1, {1550, 2460, 1550, 4840, 11000, 600, 1550, 2460, 1550, 4840, 11000, 600}},
        {12, 1, {1550, 2460, 1550, 4840, 600, 1550, 2460, 1550, 4840, 600}},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_DSM2, c.channels);
        Model.proto_opts[OPT_TELEMETRY] = c.telemetry;
        h->start();
        ASSERT_TRUE(h->run_callbacks(1)); // the channel set-up
        EXPECT_EQ(h->delays(), std::vector<u16>{10000});
        h->clear();
        ASSERT_TRUE(h->run_callbacks(c.delays.size()));
        EXPECT_EQ(h->delays(), c.delays) << c.channels << " channels, telemetry " << c.telemetry;
        EXPECT_EQ(packets().size(), 4u);
    }
}

TEST_F(Dsm, DsmxHopSequencesOfKnownIds) {
    struct Case {
        u32 txid;
        const std::vector<u8> &hops;
        u16 crc;
    } cases[] = {
        {0, DSMX_DEFAULT_HOPS, 0xB461}, {0x12345678, DSMX_TXID_HOPS, 0x51E0}, // NOT ae1f
    };
    for (const Case &c : cases) {
        use(PROTOCOL_DSMX, 12);
        Transmitter.txid = c.txid;
        h->start();
        ASSERT_TRUE(h->run_callbacks(1 + 4 * 12));
        std::vector<Hop> hp = hops();
        ASSERT_GE(hp.size(), 25u);
        std::vector<u8> seq;
        for (int i = 0; i < 23; i++)
            seq.push_back(hp[i].ch);
        EXPECT_EQ(seq, c.hops) << c.txid;
        EXPECT_EQ(hp[23].ch, c.hops[0]) << "the sequence repeats";
        for (size_t i = 0; i < hp.size(); i++)
            EXPECT_EQ(hp[i].crc, i % 2 ? (u16)~c.crc : c.crc) << "seeds alternate, " << i;
    }
}

TEST_F(Dsm, DsmxSequenceRulesForOtherIds) {
    for (u32 txid : {1u, 2u, 0x80000000u, 0xFFFFFFFFu, 0x00C0FFEEu, 4242u}) {
        use(PROTOCOL_DSMX, 12);
        Transmitter.txid = txid;
        u8 serial[6];
        MCU_SerialNumber(serial, 6);
        h->start();
        ASSERT_TRUE(h->run_callbacks(1 + 4 * 12));
        std::vector<Hop> hp = hops();
        ASSERT_GE(hp.size(), 24u);
        std::set<u8> distinct;
        int bands[3] = {};
        for (int i = 0; i < 23; i++) {
            u8 ch = hp[i].ch;
            distinct.insert(ch);
            bands[band_of(ch)]++;
            EXPECT_TRUE(ch >= 3 && ch <= 75) << (int)ch;
            // (ch XOR NOT id) is odd: every channel has the parity of the ID's last byte.
            EXPECT_EQ(ch & 1, serial[3] & 1) << (int)ch;
        }
        EXPECT_EQ(distinct.size(), 23u) << txid;
        EXPECT_EQ(bands[0], 8);
        EXPECT_EQ(bands[1], 7);
        EXPECT_EQ(bands[2], 8);
        EXPECT_EQ(hp[23].ch, hp[0].ch);
    }
}

TEST_F(Dsm, Dsm2UsesTwoOfTheTenQuietestChannels) {
    use(PROTOCOL_DSM2, 7);
    with_chip();
    // Ten quiet channels at least five apart: the search returns exactly these.
    const std::set<u8> quiet = {6, 13, 20, 27, 34, 41, 48, 55, 62, 69};
    for (int c = 0; c < 80; c++)
        chip->rssi[c] = quiet.count(c) ? 0 : 20;
    h->start();
    ASSERT_TRUE(h->run_callbacks(1 + 4 * 3));
    std::vector<Hop> hp = hops();
    ASSERT_GE(hp.size(), 6u);
    u8 a = hp[0].ch, b = hp[1].ch;
    EXPECT_NE(a, b);
    EXPECT_TRUE(quiet.count(a) && quiet.count(b)) << (int)a << " " << (int)b;
    for (size_t i = 0; i < hp.size(); i++) {
        EXPECT_EQ(hp[i].ch, i % 2 ? b : a) << i;
        EXPECT_EQ(hp[i].crc, i % 2 ? 0x4B9E : 0xB461) << i;
        EXPECT_EQ(hp[i].sop, SOP_COL2[hp[i].ch % 5]) << "DSM2 rows are the channel mod 5";
    }
    EXPECT_EQ(packets()[0][0], 0xD8) << "NOT id2";
}

TEST_F(Dsm, Dsm2OnTheEchoingBusScansAndAlternates) {
    use(PROTOCOL_DSM2, 7);
    h->start();
    int scanned = 0;
    for (const CyrfAccess &a : cyrf_accesses(h->frames()))
        scanned += !a.write && a.reg == CYRF_13_RSSI;
    EXPECT_EQ(scanned, 2 * 80) << "the quietest-channel search covers the band";
    ASSERT_TRUE(h->run_callbacks(1 + 4 * 2));
    std::vector<Hop> hp = hops();
    ASSERT_EQ(hp.size(), 5u);
    // All equally quiet: the ten candidates are 4, 9, ... 49.
    EXPECT_EQ(hp[0].ch % 5, 4);
    EXPECT_EQ(hp[1].ch % 5, 4);
    EXPECT_LE(hp[0].ch, 49);
    EXPECT_NE(hp[0].ch, hp[1].ch);
    EXPECT_EQ(hp[2].ch, hp[0].ch);
}

TEST_F(Dsm, OrangeRxSecondHalfOfTheDataCodeInRowThree) {
    // An ID whose SOP column is 0, so its data code uses columns 7 and 8.
    u32 txid = 1;
    u8 s[6];
    for (;; txid++) {
        Transmitter.txid = txid;
        MCU_SerialNumber(s, 6);
        if (((s[0] + s[1] + s[2] + 2) & 7) == 0) break;
    }
    for (int orange : {0, 1}) {
        use(PROTOCOL_DSMX, 12);
        Transmitter.txid = txid;
        Model.proto_opts[OPT_ORANGERX] = orange;
        h->start();
        ASSERT_TRUE(h->run_callbacks(1 + 4 * 12));
        int row3 = 0;
        for (const Hop &x : hops()) {
            if ((x.ch - 2) % 5 != 3) continue;
            row3++;
            EXPECT_EQ(x.data1, PN_3_7);
            EXPECT_EQ(x.data2, orange ? ORANGERX : PN_3_8);
        }
        EXPECT_GT(row3, 0) << "txid " << txid;
    }
}

TEST_F(Dsm, TelemetryFramesIntoValues) {
    use(PROTOCOL_DSMX, 7);
    with_chip();
    Model.proto_opts[OPT_TELEMETRY] = 1;
    h->start();
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    ASSERT_EQ(TELEMETRY_Type(), TELEM_DSM);
    feed({
        frame({0x7E, 0, 0x0B, 0xB8, 0x01, 0xF4, 0x00, 0x64}),             // 3000 rpm period, 5.00 V, 100 F
        frame({0x7F, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0x02, 0x00}), // flight log
        frame({0x03, 0, 0x00, 0x64}),
        frame({0x12, 0, 0x12, 0x34, 0xFF, 0xFF}), // no maximum altitude
        frame({0x0A, 0, 0x01, 0xF4, 0x01, 0xF5, 0x03, 0xE8, 0x07, 0xD0, 0, 0, 0, 0, 0, 0x0B}),
        frame({0x15, 0, 0x0B, 0x99, 0x34, 0x12, 0x67, 0x05, 0x76, 0x98, 0, 0, 0x50, 0x06, 0, 0x02}),
        frame({0x20, 0, 0x04, 0x00, 0x04, 0xB0, 0x01, 0x00, 0x00, 0x32, 0x02, 0x00, 7, 10, 20, 30}),
        frame({0x18, 0, 0x02, 0x01, 0xFF, 0xFF, 0x10, 0x00}), // little-endian words
        frame({0x40, 0, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x07}),
    });
    struct Want {
        int idx;
        s32 value;
        bool marked;
    } want[] = {
        {TELEM_DSM_FLOG_RPM1, 20000, true},
        {TELEM_DSM_FLOG_VOLT2, 500, true},
        {TELEM_DSM_FLOG_TEMP1, 37, true}, // (100 * 5 - 160) / 9
        {TELEM_DSM_FLOG_FADESA, 1, true},
        {TELEM_DSM_FLOG_FADESR, 4, true},
        {TELEM_DSM_FLOG_FRAMELOSS, 5, true},
        {TELEM_DSM_FLOG_HOLDS, 0, true},
        {TELEM_DSM_FLOG_VOLT1, 512, true},
        {TELEM_DSM_AMPS1, 100, true},
        {TELEM_DSM_ALTITUDE, 0x1234, true},
        {TELEM_DSM_ALTITUDE_MAX, 0xFFFF, false}, // stored, but no reading
        {TELEM_DSM_PBOX_VOLT1, 500, true},
        {TELEM_DSM_PBOX_VOLT2, 501, true},
        {TELEM_DSM_PBOX_CAPACITY1, 1000, true},
        {TELEM_DSM_PBOX_CAPACITY2, 2000, true},
        {TELEM_DSM_PBOX_ALARMV1, 1, true},
        {TELEM_DSM_PBOX_ALARMV2, 2, true},
        {TELEM_DSM_PBOX_ALARMC1, 0, true},
        {TELEM_DSM_PBOX_ALARMC2, 8, true},
        {TELEM_DSM_JETCAT_STATUS, 0x0B, true},
        {TELEM_DSM_JETCAT_THROTTLE, 99, true},
        {TELEM_DSM_JETCAT_PACKVOLT, 1234, true},
        {TELEM_DSM_JETCAT_PUMPVOLT, 567, true},
        {TELEM_DSM_JETCAT_RPM, 876, true}, // the top digit is not part of it
        {TELEM_DSM_JETCAT_TEMPEGT, 650, true},
        {TELEM_DSM_JETCAT_OFFCOND, 2, true},
        {TELEM_DSM_ESC_RPM, 10240, true},
        {TELEM_DSM_ESC_VOLT1, 1200, true},
        {TELEM_DSM_ESC_TEMP1, 256, true},
        {TELEM_DSM_ESC_AMPS1, 50, true},
        {TELEM_DSM_ESC_TEMP2, 512, true},
        {TELEM_DSM_ESC_AMPS2, 7, true},
        {TELEM_DSM_ESC_VOLT2, 50, true},
        {TELEM_DSM_ESC_THROTTLE, 100, true},
        {TELEM_DSM_ESC_OUTPUT, 150, true},
        {TELEM_DSM_RXPCAP_AMPS, 258, true},
        {TELEM_DSM_RXPCAP_CAPACITY, 0xFFFF, false},
        {TELEM_DSM_RXPCAP_VOLT, 16, true},
        {TELEM_DSM_VARIO_ALTITUDE, 256, true},
        {TELEM_DSM_VARIO_CLIMBRATE6, 7, true},
    };
    for (const Want &w : want) {
        EXPECT_EQ(Telemetry.value[w.idx], w.value) << "index " << w.idx;
        EXPECT_EQ(updated(w.idx), w.marked) << "index " << w.idx;
    }
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_ALTITUDE_MAX), 0) << "0xFFFF reads as no data";

    // Slow readings and absent sensors read 0, also under the other type numbers.
    feed({frame({0xFE, 0, 0x00, 0x96, 0x00, 0x00, 0x7F, 0xFF})});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_RPM1], 0);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_TEMP1], 0);
    feed({frame({0xFF, 0, 0, 9})});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], 9);

    // Unknown types change nothing.
    struct Telemetry before;
    memcpy(&before, &Telemetry, sizeof before);
    feed({frame({0x55, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});
    EXPECT_EQ(memcmp(&before, &Telemetry, sizeof before), 0);
}

TEST_F(Dsm, GpsFramesIntoThePosition) {
    use(PROTOCOL_DSMX, 12);
    with_chip();
    Model.proto_opts[OPT_TELEMETRY] = 1;
    h->start();
    feed({
        // 123 (BCD) speed, 12:30:45, 9 satellites, altitude high byte 01.
        frame({0x17, 0, 0x23, 0x01, 0, 0x45, 0x30, 0x12, 0x09, 0x01}),
        // Altitude 0123 45 (01 from the status frame), 48 deg 22.1234 min, 123 deg 05.5 min,
        // heading 180.5; flags: altitude negative, north, longitude 100 or more, west.
        frame({0x16, 0, 0x45, 0x23, 0x34, 0x12, 0x22, 0x48, 0x00, 0x50, 0x05, 0x23, 0x05, 0x18, 0, 0x85}),
    });
    const struct gps &g = Telemetry.gps;
    EXPECT_EQ(g.velocity, 123u * 5556 / 108);
    EXPECT_EQ(g.time, (12u << 12) | (30u << 6) | 45u);
    EXPECT_EQ(g.satcount, 9);
    EXPECT_EQ(g.altitude, -1234500);
    EXPECT_EQ(g.latitude, 48 * 3600000 + 221234 * 6);
    EXPECT_EQ(g.longitude, -(123 * 3600000 + 55000 * 6));
    EXPECT_EQ(g.heading, 1805);
    for (int idx : {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_ALT, TELEM_GPS_SPEED, TELEM_GPS_TIME,
                    TELEM_GPS_SATCOUNT, TELEM_GPS_HEADING})
        EXPECT_TRUE(updated(idx)) << idx;

    // South and east, altitude positive, no high byte change.
    feed({frame({0x16, 0, 0x00, 0x10, 0x00, 0x00, 0x30, 0x10, 0x00, 0x00, 0x00, 0x05, 0, 0, 0, 0x02})});
    EXPECT_EQ(g.altitude, 1100000);
    EXPECT_EQ(g.latitude, -(10 * 3600000 + 300000 * 6));
    EXPECT_EQ(g.longitude, 5 * 3600000);
}

TEST_F(Dsm, FlightLogFilter) {
    use(PROTOCOL_DSMX, 7);
    with_chip();
    Model.proto_opts[OPT_TELEMETRY] = 1;
    Model.proto_opts[OPT_FLOG_FILTER] = 1;
    h->start();
    auto flog = [](std::vector<u16> w) {
        Bytes f = {0x7F, 0};
        for (u16 x : w) {
            f.push_back(x >> 8);
            f.push_back(x & 0xFF);
        }
        return f;
    };
    struct Step {
        std::vector<u16> words;
        s32 fades_a, fades_b, loss, holds;
    } steps[] = {
        {{10, 10, 10, 10, 20, 0, 500}, 10, 10, 20, 0},                 // accepted
        {{11, 11, 11, 11, 21, 16, 500}, 10, 10, 20, 0},                // more than 15 holds
        {{521, 11, 11, 11, 21, 0, 500}, 10, 10, 20, 0},                // fades A jumped by 511
        {{520, 11, 11, 11, 21, 0, 500}, 520, 11, 21, 0},               // by 510: accepted
        {{0xFFFF, 12, 12, 12, 22, 0, 500}, 0xFFFF, 12, 22, 0},         // no reading is not a jump
        {{2000, 2000, 2000, 2000, 2000, 1, 500}, 2000, 2000, 2000, 1}, // more holds: at once
        {{2000, 2000, 2000, 2000, 2511, 1, 500}, 2000, 2000, 2000, 1}, // frame losses jumped
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        const Step &s = steps[i];
        feed({flog(s.words)});
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESA], s.fades_a) << "step " << i;
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESB], s.fades_b) << "step " << i;
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], s.loss) << "step " << i;
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], s.holds) << "step " << i;
    }
    // Without the filter every frame counts.
    Model.proto_opts[OPT_FLOG_FILTER] = 0;
    feed({flog({1, 1, 1, 1, 1, 16, 1})});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 16);
}

TEST_F(Dsm, ReceivedLengthsAreCappedAndShortFramesIgnored) {
    use(PROTOCOL_DSMX, 7);
    with_chip();
    Model.proto_opts[OPT_TELEMETRY] = 1;
    h->start();
    // A count beyond the packet: only 16 bytes are read, and the frame is parsed.
    chip->rx_count = 200;
    Bytes big = frame({0x03, 0, 0x01, 0x02});
    big.resize(40, 0x03);
    feed({big});
    int reads = 0;
    for (const CyrfAccess &a : cyrf_accesses(h->frames()))
        if (!a.write && a.reg == CYRF_21_RX_BUFFER) {
            EXPECT_EQ(a.data.size(), 16u);
            reads++;
        }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0x0102);

    // A short frame is not parsed with the rest of the packet last sent.
    chip->rx_count = 4;
    feed({frame({0x03, 0, 0x05, 0x06})});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0x0102);
}

TEST_F(Dsm, ForcedEndOfTheReceiveIsPolledAtMost21Times) {
    use(PROTOCOL_DSMX, 7);
    with_chip(); // its transaction register keeps the force-end bit set
    Model.proto_opts[OPT_TELEMETRY] = 1;
    h->start();
    ASSERT_TRUE(h->run_callbacks(5)); // up to the listen after packet A
    h->clear();
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(h->delays(), std::vector<u16>{11000});
    std::vector<CyrfAccess> a = cyrf_accesses(h->frames());
    int polls = 0;
    for (const CyrfAccess &x : a)
        polls += !x.write && x.reg == CYRF_0F_XACT_CFG;
    EXPECT_EQ(polls, 1 + 21) << "the read before setting the bit, then the polls";
    EXPECT_EQ(a.back(), W(0x05, {0x80})) << "the receive starts again";
}

TEST_F(Dsm, TransmitErrorRestartsTheChipOnlyWithTelemetry) {
    for (int telemetry : {0, 1}) {
        use(PROTOCOL_DSMX, 7);
        with_chip();
        chip->tx_completes = false; // TX GO stays set
        Model.proto_opts[OPT_TELEMETRY] = telemetry;
        h->start();
        ASSERT_TRUE(h->run_callbacks(2)); // channel set-up, first packet
        h->clear();
        ASSERT_TRUE(h->run_callbacks(1)); // its check
        std::vector<CyrfAccess> a = cyrf_accesses(h->frames());
        std::vector<CyrfAccess> restart = cat({chip_setup, transfer_setup, tx_mode});
        bool restarted = std::search(a.begin(), a.end(), restart.begin(), restart.end()) != a.end();
        EXPECT_EQ(restarted, telemetry == 1) << dump(h->frames());
        int polls = 0;
        for (const CyrfAccess &x : a)
            polls += !x.write && x.reg == CYRF_04_TX_IRQ_STATUS;
        EXPECT_EQ(polls, 20);
        ASSERT_EQ(hops().size(), 1u) << "then the next transmission is set up";
        EXPECT_EQ(hops()[0].ch, DSMX_DEFAULT_HOPS[1]);
        EXPECT_EQ(h->delays(), std::vector<u16>{2460});
    }
}

TEST_F(Dsm, ModuleResetAndId) {
    use(PROTOCOL_DSM2, 7);
    Model.fixed_id = 4711;
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_RESET), 1);
    EXPECT_EQ(PROTOCOL_CurrentID(), 4711u);
    SIM_SetChipReset(CYRF6936, 0);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_RESET), -1);
    h->start();
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_DEINIT), -1);
    h->clear();
    h->advance(50);
    EXPECT_TRUE(h->delays().empty()) << "the callback is stopped";
}
