// FrSky two-way and FrskyX end to end: chip set-up and calibration, bind packets, data packets
// of known channel values and IDs, the hop tables, fail-safe frames, the callback timing and
// telemetry frames parsed into values, compared byte for byte on the bus. The expected packets
// were worked out separately from the packet layouts (CRC by the table's definition), not from
// the protocol code.
#include "protocol/fake_cc2500.h"
#include "protocol/harness.h"

#include "protocol/frsky_common.h"

#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace {

// With no transmitter ID (the fixed serial number) and no fixed ID both protocols derive the
// ID e0af2fc4; the low 16 bits go on the air as c4 2f.
constexpr u8 ID_LO = 0xC4, ID_HI = 0x2F;

bool updated(int idx) {
    return Telemetry.updated[idx / 32] & (1u << (idx % 32));
}

// A value index of the FrSky family, or a GPS field.
s32 raw(int idx) {
    switch (idx) {
    case TELEM_GPS_LAT:
        return Telemetry.gps.latitude;
    case TELEM_GPS_LONG:
        return Telemetry.gps.longitude;
    case TELEM_GPS_ALT:
        return Telemetry.gps.altitude;
    case TELEM_GPS_SPEED:
        return (s32)Telemetry.gps.velocity;
    case TELEM_GPS_TIME:
        return (s32)Telemetry.gps.time;
    default:
        return Telemetry.value[idx];
    }
}

struct Want {
    int idx;
    s32 value;
};

// What the serial port was asked to do.
std::vector<unsigned> uart_rates;
std::vector<Bytes> uart_sent;
void record_rate(unsigned bps) {
    uart_rates.push_back(bps);
}
void record_send(const u8 *data, u16 len) {
    uart_sent.emplace_back(data, data + len);
}

class FrskyTest : public ::testing::Test {
  protected:
    std::unique_ptr<ProtocolHarness> h;
    std::unique_ptr<FakeCc2500> chip;

    void use(enum Protocols p) {
        chip.reset();
        h.reset();
        h = std::make_unique<ProtocolHarness>(p);
    }
    void with_chip() { chip = std::make_unique<FakeCc2500>(); }
    // Only the frames a test hands to the chip: the built-in test telemetry cleared.
    void quiet() {
        memset(frsky_test_telemetry, 0, sizeof frsky_test_telemetry);
        memset(frskyx_test_telemetry, 0, sizeof frskyx_test_telemetry);
    }
    void SetUp() override {
        uart_rates.clear();
        uart_sent.clear();
        emu_uart_rate_hook = record_rate;
        emu_uart_send_hook = record_send;
    }
    void TearDown() override {
        chip.reset();
        h.reset();
        emu_uart_rate_hook = nullptr;
        emu_uart_send_hook = nullptr;
    }
    // Run callbacks until the next receive window has been read (one RXBYTES read).
    void window() {
        ASSERT_TRUE(chip) << "windows are counted by the chip model";
        int before = chip->rxbytes_reads;
        for (int i = 0; i < 10 && chip->rxbytes_reads == before; i++)
            ASSERT_TRUE(h->run_callbacks(1));
        ASSERT_EQ(chip->rxbytes_reads, before + 1);
    }
};

// ---------------------------------------------------------------- Frsky two-way

using Frsky = FrskyTest;

// The chip set-up, in order, with the given trims and for binding or data.
Ops frsky_setup(bool bind, u8 fine, u8 freq0, u8 power) {
    return {
        w(0x17, 0x0C),
        w(0x18, 0x18),
        w(0x06, 0x19),
        w(0x07, 0x04),
        w(0x08, 0x05),
        w(0x3E, 0xFF),
        w(0x0B, 0x08),
        w(0x0C, fine),
        w(0x0D, 0x5C),
        w(0x0E, 0x76),
        w(0x0F, freq0),
        w(0x10, 0xAA),
        w(0x11, 0x39),
        w(0x12, 0x11),
        w(0x13, 0x23),
        w(0x14, 0x7A),
        w(0x15, 0x42),
        w(0x19, 0x16),
        w(0x1A, 0x6C),
        w(0x1B, bind ? 0x43 : 0x03),
        w(0x1C, 0x40),
        w(0x1D, 0x91),
        w(0x21, 0x56),
        w(0x22, 0x10),
        w(0x23, 0xA9),
        w(0x24, 0x0A),
        w(0x25, 0x00),
        w(0x26, 0x11),
        w(0x29, 0x59),
        w(0x2C, 0x88),
        w(0x2D, 0x31),
        w(0x2E, 0x0B),
        w(0x03, 0x07),
        w(0x09, 0x00),
        w(0x00, 0x2F),
        w(0x02, 0x6F), // transmit: receive path low, amplifier high
        w(0x3E, power),
        "SIDLE",
        w(0x09, bind ? 0x03 : ID_LO),
        w(0x07, 0x04),
        "SIDLE",
        w(0x0A, 0),
        w(0x23, 0x89),
        "SFRX",
    };
}

// The hop channel of every index the bind packets teach: (i * 30) mod 235, one more at
// indices 3, 23 and 47, and channel 0 past the 47th.
const Bytes FRSKY_HOPS = {0,  30,  60,  91,  120, 150, 180, 210, 5,  35,  65,  95,  125, 155, 185, 215, 10,
                          40, 70,  100, 130, 160, 190, 221, 15,  45, 75,  105, 135, 165, 195, 225, 20,  50,
                          80, 110, 140, 170, 200, 230, 25,  55,  85, 115, 145, 175, 205, 1,   0,   0};

TEST_F(Frsky, SetUpOnTheEchoingBus) {
    use(PROTOCOL_FRSKY2WAY);
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[1] = -5; // Freq-Fine
    Model.proto_opts[2] = 3;  // Freq-Course, added to 0x27
    h->start();
    u32 started = SIM_Now();
    EXPECT_EQ(ops(h->frames()), frsky_setup(false, 0xFB, 0x2A, 0xA9)) << dump(h->frames());
    EXPECT_TRUE(h->bind_calls.empty());

    // The first callback sets the chip up again for data, ends any binding and sends the first
    // data packet on hop channel 1.
    h->clear();
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(h->callback_times()[0], started + 100);
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    Ops want =
        cat({frsky_setup(false, 0xFB, 0x2A, 0xA9), {"SIDLE", w(0x0A, 30), w(0x23, 0x89), "SFRX", "SFTX"}});
    Ops got = ops(h->frames());
    ASSERT_EQ(got.size(), want.size() + 2) << join(got);
    EXPECT_EQ(Ops(got.begin(), got.begin() + want.size()), want) << join(got);
    EXPECT_EQ(got[want.size()].substr(0, 8), "fifo 11 ");
    EXPECT_EQ(got.back(), "STX");
}

TEST_F(Frsky, IdsFromTheSerialNumberAndTheFixedId) {
    struct Case {
        u32 txid, fixed_id;
        u8 lo, hi;
    } cases[] = {
        {0, 0, 0xC4, 0x2F},
        {0, 123456, 0x24, 0x2E},
        {0x12345678, 0, 0x03, 0x82},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_FRSKY2WAY);
        Transmitter.txid = c.txid;
        Model.fixed_id = c.fixed_id;
        h->start();
        ASSERT_TRUE(h->run_callbacks(1));
        std::vector<Bytes> p = tx_packets(h->frames());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0][1], c.lo) << c.txid << " " << c.fixed_id;
        EXPECT_EQ(p[0][2], c.hi) << c.txid << " " << c.fixed_id;
        Ops o = ops(h->frames());
        EXPECT_NE(std::find(o.begin(), o.end(), w(0x09, c.lo)), o.end()) << "the receiver listens on its ID";
        EXPECT_EQ(PROTOCOL_CurrentID(), c.fixed_id);
    }
}

TEST_F(Frsky, BindSendsTenPacketsOfTheHopTable) {
    use(PROTOCOL_FRSKY2WAY);
    h->start();
    h->clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h->bind_calls, std::vector<u32>{BIND_FOREVER});
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER);
    EXPECT_EQ(ops(h->frames()), frsky_setup(true, 0, 0x27, 0xC6)) << "gain and address for binding";

    h->clear();
    ASSERT_TRUE(h->run_callbacks(10));
    EXPECT_EQ(h->delays(), std::vector<u16>(10, 90));
    std::vector<Bytes> p = tx_packets(h->frames());
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(hex(p[0]), "11 03 01 c4 2f 00 00 1e 3c 5b 78 00 00 00 00 00 00 01");
    EXPECT_EQ(hex(p[1]), "11 03 01 c4 2f 05 96 b4 d2 05 23 00 00 00 00 00 00 01");
    EXPECT_EQ(hex(p[9]), "11 03 01 c4 2f 2d af cd 01 00 00 00 00 00 00 00 00 01");
    Bytes hops;
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i][5], i * 5);
        hops.insert(hops.end(), p[i].begin() + 6, p[i].begin() + 11);
    }
    EXPECT_EQ(hops, FRSKY_HOPS);
    // Each on the bind channel 0.
    Ops o = ops(h->frames());
    for (size_t i = 0; i < o.size(); i++)
        if (o[i].rfind("fifo", 0) == 0) {
            ASSERT_GE(i, 3u);
            EXPECT_EQ(Ops(o.begin() + i - 3, o.begin() + i), (Ops{"SIDLE", w(0x0A, 0), "SFTX"}));
        }
    EXPECT_TRUE(h->bind_calls.empty());
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER) << "still binding";

    // Then the data set-up, and binding ends.
    h->clear();
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    Ops data = frsky_setup(false, 0, 0x27, 0xC6);
    o = ops(h->frames());
    ASSERT_GE(o.size(), data.size());
    EXPECT_EQ(Ops(o.begin(), o.begin() + data.size()), data);
    EXPECT_EQ(tx_packets(h->frames())[0][3], 1) << "the first data packet has counter 1";
}

TEST_F(Frsky, DataPacketsOfKnownChannelValues) {
    struct Case {
        int channels;
        std::vector<s32> values;
        const char *packet;
    } cases[] = {
        // 2250 + value * 600 / 10000: 2850 1650 2550 1950 | 2250 3150 1350 2250, low bytes then
        // high nibbles of pairs.
        {8,
         {10000, -10000, 5000, -5000, 0, 15000, -15000, 1},
         "11 c4 2f 01 08 01 22 72 f6 9e 6b 79 ca 4e 46 ca c8 85"},
        // Channels beyond the model's are centred.
        {6,
         {10000, -10000, 5000, -5000, 0, 15000, -15000, 1},
         "11 c4 2f 01 08 01 22 72 f6 9e 6b 79 ca 4e ca ca c8 88"},
        // Truncation toward zero: 9999 -> 2849, -9999 -> 1651, +-16 -> 2250.
        {8,
         {-1, 1, 9999, -9999, 20000, -20000, 16, -16},
         "11 c4 2f 01 08 01 ca ca 21 73 88 6b 7a 1a ca ca 4d 88"},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_FRSKY2WAY);
        Model.num_channels = c.channels;
        for (size_t i = 0; i < c.values.size(); i++)
            Channels[i] = c.values[i];
        h->start();
        ASSERT_TRUE(h->run_callbacks(1));
        std::vector<Bytes> p = tx_packets(h->frames());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(hex(p[0]), c.packet) << c.channels;
    }
}

TEST_F(Frsky, ThreePacketsThenAReceiveWindowWhileHopping) {
    use(PROTOCOL_FRSKY2WAY);
    with_chip();
    h->start();
    ASSERT_TRUE(h->run_callbacks(2)); // the first, short round: counters 1 and 2
    EXPECT_EQ(h->delays(), (std::vector<u16>{90, 75}));
    h->clear();
    ASSERT_TRUE(h->run_callbacks(5 * 60));
    std::vector<u16> d = h->delays();
    for (size_t i = 0; i < d.size(); i++)
        EXPECT_EQ(d[i], (std::vector<u16>{13, 92, 90, 90, 75})[i % 5]) << i;

    // Every counter value but the receive windows' (3 mod 4) goes out once, on its hop channel,
    // and the count wraps at 188.
    std::vector<int> counters;
    for (const FakeCc2500::Sent &s : chip->sent) {
        counters.push_back(s.packet[3]);
        EXPECT_EQ(s.channel, FRSKY_HOPS[s.packet[3] % 47]) << "counter " << (int)s.packet[3];
    }
    std::vector<int> want;
    for (int c = 1; want.size() < counters.size(); c = (c + 1) % 188)
        if (c % 4 != 3) want.push_back(c);
    EXPECT_EQ(counters, want);
    EXPECT_NE(std::find(counters.begin(), counters.end(), 0), counters.end()) << "wrapped";

    // The receive window: tune to the next hop channel, listen, read.
    h->clear();
    ASSERT_TRUE(h->run_callbacks(3));
    Ops o = ops(h->frames());
    int c = (chip->sent.back().packet[3] + 187) % 188; // the one before the packet after it
    ASSERT_GE(o.size(), 8u) << join(o);
    EXPECT_EQ(Ops(o.begin(), o.begin() + 7), (Ops{w(0x02, 0x2F), w(0x00, 0x6F), "SIDLE",
                                                  w(0x0A, FRSKY_HOPS[c % 47]), w(0x23, 0x89), "SRX", "r 7b"}))
        << join(o);
    EXPECT_EQ(Ops(o.begin() + 7, o.begin() + 10), (Ops{w(0x00, 0x2F), w(0x02, 0x6F), w(0x3E, 0xC6)}))
        << "nothing to read, back to transmitting";
}

TEST_F(Frsky, ChangedTrimsAreWrittenAtTheNextPacket) {
    use(PROTOCOL_FRSKY2WAY);
    h->start();
    ASSERT_TRUE(h->run_callbacks(1));
    h->clear();
    ASSERT_TRUE(h->run_callbacks(1));
    Ops o = ops(h->frames());
    EXPECT_EQ(std::count_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("w 0c", 0) == 0; }),
              0);

    Model.proto_opts[1] = 16;
    Model.proto_opts[2] = -2;
    h->clear();
    ASSERT_TRUE(h->run_callbacks(4)); // receive tune, listen, two packets
    o = ops(h->frames());
    auto at = std::find(o.begin(), o.end(), w(0x0C, 0x10));
    ASSERT_NE(at, o.end()) << join(o);
    EXPECT_EQ(*(at - 1), "SIDLE");
    EXPECT_EQ(*(at + 1), w(0x0F, 0x25));
    EXPECT_EQ(*(at + 2), w(0x0A, FRSKY_HOPS[4]));
    EXPECT_EQ(std::count(o.begin(), o.end(), w(0x0C, 0x10)), 1) << "only when changed";
}

// A telemetry frame of the two-way receiver carrying hub stream bytes: length, ID, A1, A2,
// RSSI, count, sequence, the bytes, then our signal strength and the quality with CRC-OK.
Bytes frsky_frame(const Bytes &data, u8 seq, u8 a1 = 0x45, u8 a2 = 0x20, u8 rssi = 0x4B, u8 lrssi = 0x40,
                  u8 lqi = 0xAD) {
    Bytes f = {(u8)(data.size() + 7), ID_LO, ID_HI, a1, a2, rssi, (u8)data.size(), seq};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(lrssi);
    f.push_back(lqi);
    return f;
}

struct Rec {
    u8 id;
    u16 value;
};

// Hub records, each opened by 0x5E, 0x5E and 0x5D escaped; a last 0x5E closes the last one.
Bytes hub(std::initializer_list<Rec> recs, bool close = true) {
    Bytes s;
    auto put = [&](u8 b) {
        if (b == 0x5E || b == 0x5D) {
            s.push_back(0x5D);
            s.push_back(b ^ 0x60);
        } else {
            s.push_back(b);
        }
    };
    for (const Rec &r : recs) {
        s.push_back(0x5E);
        put(r.id);
        put(r.value & 0xFF);
        put(r.value >> 8);
    }
    if (close) s.push_back(0x5E);
    return s;
}

TEST_F(Frsky, ReceivedFrameIntoValues) {
    const Bytes good = frsky_frame({}, 0, 0x45, 0xC8, 0x4B, 0xC1, 0xAD);
    struct Case {
        const char *what;
        Bytes frame;
        int rxbytes; // -1: the frame's length
        bool accepted;
    } cases[] = {
        {"accepted", good, -1, true},
        {"CRC bit clear", frsky_frame({}, 0, 0x45, 0xC8, 0x4B, 0xC1, 0x2D), -1, false},
        {"other ID",
         [&] {
             Bytes f = good;
             f[2] ^= 1;
             return f;
         }(),
         -1, false},
        {"length byte disagrees", good, (int)good.size() - 1, false},
        {"too short", Bytes{0x04, ID_LO, ID_HI, 1, 2, 3, 0xAD}, -1, false},
        {"longer than a frame", good, 40, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        use(PROTOCOL_FRSKY2WAY);
        with_chip();
        quiet();
        Model.proto_opts[3] = 100; // AD2GAIN
        h->start();
        chip->rx.push_back(c.frame);
        chip->rxbytes = c.rxbytes;
        window();
        if (!c.accepted) {
            for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
                EXPECT_EQ(Telemetry.updated[i], 0u);
            continue;
        }
        struct Want want[] = {
            {TELEM_FRSKY_VOLT1, 0x45 * 52 / 10},          // 358
            {TELEM_FRSKY_VOLT2, 0xC8 * 100 * 132 / 1000}, // 2640
            {TELEM_FRSKY_RSSI, 0x4B},
            {TELEM_FRSKY_LQI, 0x2D},
            {TELEM_FRSKY_LRSSI, -31 - 70}, // 0xC1 is -63, halved toward zero
        };
        for (const Want &x : want) {
            EXPECT_EQ(raw(x.idx), x.value) << x.idx;
            EXPECT_TRUE(updated(x.idx)) << x.idx;
        }
    }
    // A count beyond the packet buffer is not read at all.
    Ops o = ops(h->frames());
    EXPECT_EQ(
        std::count_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("rxfifo", 0) == 0; }), 0);
}

TEST_F(Frsky, HubRecordsIntoValues) {
    auto cell = [](int c, int mv2) { return (u16)((mv2 & 0xFF) << 8 | c << 4 | (mv2 >> 8 & 0x0F)); };
    const u32 time = 30 | 24u << 26 | 6u << 22 | 15u << 17 | 13u << 12 | 45u << 6;
    struct Case {
        Bytes stream;
        std::vector<Want> want;
        std::vector<int> untouched;
    } cases[] = {
        {hub({{0x04, 0x5E}}), {{TELEM_FRSKY_FUEL, 0x5E}}, {}}, // escaped value bytes
        {hub({{0x03, 0x5D}}), {{TELEM_FRSKY_RPM, 0x5D}}, {}},
        {hub({{0x02, 0xFFF4}, {0x05, 31}, {0x30, 0xFF6A}}),
         {{TELEM_FRSKY_TEMP1, -12}, {TELEM_FRSKY_TEMP2, 31}, {TELEM_FRSKY_VARIO, -150}},
         {}},
        {hub({{0x39, 1999}}), {{TELEM_FRSKY_VOLT3, 19990}}, {}},
        {hub({{0x39, 2000}}), {{TELEM_FRSKY_VOLT3, 0}}, {}},
        {hub({{0x39, 2345}}), {{TELEM_FRSKY_VOLT3, 345}}, {}},
        {hub({{0x3A, 12}, {0x3B, 34}}), {{TELEM_FRSKY_VOLTA, (12 * 21000 + 34 * 2100) / 110}}, {}},
        {hub({{0x3B, 34}}), {}, {TELEM_FRSKY_VOLTA}}, // no first part
        {hub({{0x10, 12}, {0x3A, 1}, {0x21, 50}}), {}, {TELEM_FRSKY_ALTITUDE}},
        // Cells 1, 3, 2 at 4.10, 3.92, 4.08 V: the sum and the lowest of the cells seen so far.
        {hub({{0x06, cell(0, 2050)}, {0x06, cell(2, 1960)}, {0x06, cell(1, 2040)}}),
         {{TELEM_FRSKY_CELL1, 410},
          {TELEM_FRSKY_CELL2, 408},
          {TELEM_FRSKY_CELL3, 392},
          {TELEM_FRSKY_ALL_CELL, 1210},
          {TELEM_FRSKY_MIN_CELL, 392}},
         {}},
        {hub({{0x06, cell(0, 2050)}, {0x06, cell(2, 1960)}}),
         {{TELEM_FRSKY_MIN_CELL, 0}},
         {}}, // cell 2 unknown
        // Six cells kept, the lowest of all six; a cell number beyond them only widens the search.
        {hub({{0x06, cell(0, 2050)},
              {0x06, cell(1, 2040)},
              {0x06, cell(2, 2030)},
              {0x06, cell(3, 2020)},
              {0x06, cell(4, 2010)},
              {0x06, cell(5, 1900)},
              {0x06, cell(7, 2000)}}),
         {{TELEM_FRSKY_CELL6, 380},
          {TELEM_FRSKY_MIN_CELL, 380},
          {TELEM_FRSKY_ALL_CELL, 410 + 408 + 406 + 404 + 402 + 380}},
         {}},
        // Altitude: the first is the ground; a single decimal counts as none until two are seen.
        {hub({{0x10, 12}, {0x21, 5}}), {{TELEM_FRSKY_ALTITUDE, 0}}, {}},
        {hub({{0x10, 12}, {0x21, 5}, {0x10, 12}, {0x21, 50}}), {{TELEM_FRSKY_ALTITUDE, 50}}, {}},
        {hub({{0x10, 12}, {0x21, 50}, {0x10, 12}, {0x21, 7}}), {{TELEM_FRSKY_ALTITUDE, -43}}, {}},
        {hub({{0x10, 2}, {0x21, 10}, {0x10, 0xFFFD}, {0x21, 25}}), {{TELEM_FRSKY_ALTITUDE, -325 - 210}}, {}},
        {hub({{0x01, 545}, {0x09, 20}}), {{TELEM_GPS_ALT, 545200}}, {}},
        {hub({{0x13, 4807}, {0x1B, 380}, {0x23, 'S'}, {0x12, 1131}, {0x1A, 250}, {0x22, 'W'}}),
         {{TELEM_GPS_LAT, -(2887 * 60000 + 380 * 6)}, {TELEM_GPS_LONG, -(691 * 60000 + 250 * 6)}},
         {}},
        {hub({{0x13, 4807}, {0x1B, 380}, {0x23, 'N'}}), {{TELEM_GPS_LAT, 2887 * 60000 + 380 * 6}}, {}},
        {hub({{0x11, 10}, {0x19, 50}}), {{TELEM_GPS_SPEED, 1050 * 5556 / 1080}}, {}},
        {hub({{0x15, 0x060F}, {0x16, 24}, {0x17, 0x2D0D}, {0x18, 30}}), {{TELEM_GPS_TIME, (s32)time}}, {}},
        {hub({{0x28, 123}}), {{TELEM_FRSKY_CURRENT, 123}, {TELEM_FRSKY_DISCHARGE, 0}}, {}},
        // Not taken: an ID of 0x40 or more (its bytes are skipped up to the next 0x5E), an
        // unknown ID, a record left open at the end.
        {Bytes{0x5E, 0x44, 0x04, 0x07, 0x5E, 0x07, 0x01, 0x00, 0x5E, 0x04, 0x09, 0x00},
         {},
         {TELEM_FRSKY_FUEL, TELEM_FRSKY_RPM}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + hex(c.stream));
        use(PROTOCOL_FRSKY2WAY);
        with_chip();
        quiet();
        h->start();
        ASSERT_LE(c.stream.size(), 29u);
        chip->rx.push_back(frsky_frame(c.stream, 5));
        window();
        for (const Want &x : c.want) {
            EXPECT_EQ(raw(x.idx), x.value) << "index " << x.idx;
            EXPECT_TRUE(updated(x.idx)) << "index " << x.idx;
        }
        for (int idx : c.untouched) {
            EXPECT_EQ(raw(idx), 0) << "index " << idx;
            EXPECT_FALSE(updated(idx)) << "index " << idx;
        }
    }
}

TEST_F(Frsky, HubStreamRunsAcrossFramesUntilOneIsMissing) {
    use(PROTOCOL_FRSKY2WAY);
    with_chip();
    quiet();
    h->start();
    Bytes s = hub({{0x04, 77}, {0x03, 1234}, {0x28, 100}});
    // 77 and 1234 split over three frames in sequence: both complete.
    chip->rx.push_back(frsky_frame(Bytes(s.begin(), s.begin() + 3), 20));
    chip->rx.push_back(frsky_frame(Bytes(s.begin() + 3, s.begin() + 6), 21));
    chip->rx.push_back(frsky_frame(Bytes(s.begin() + 6, s.begin() + 9), 22));
    for (int i = 0; i < 3; i++)
        window();
    EXPECT_EQ(raw(TELEM_FRSKY_FUEL), 77);
    EXPECT_EQ(raw(TELEM_FRSKY_RPM), 1234);
    // The current's record continues in a frame whose sequence skips one: it is dropped.
    chip->rx.push_back(frsky_frame(Bytes(s.begin() + 9, s.end()), 24));
    window();
    EXPECT_FALSE(updated(TELEM_FRSKY_CURRENT));
    // Frames without user data do not count in the sequence.
    chip->rx.push_back(frsky_frame({}, 0));
    chip->rx.push_back(frsky_frame(hub({{0x28, 100}}), 25));
    window();
    window();
    EXPECT_EQ(raw(TELEM_FRSKY_CURRENT), 100);

    // The charge drawn: the new reading of 200 dA over the 360 ms since the last one, in mAh.
    chip->rx.push_back(frsky_frame(hub({{0x28, 200}}), 26));
    window();
    EXPECT_EQ(raw(TELEM_FRSKY_DISCHARGE), 200 * 360 / 36000);
    for (int i = 0; i < 9; i++) {
        chip->rx.push_back(frsky_frame(hub({{0x28, 200}}), 27 + i));
        window();
    }
    EXPECT_EQ(raw(TELEM_FRSKY_DISCHARGE), 10 * 200 * 360 / 36000);
}

TEST_F(Frsky, BuiltInTestFramesCountFromTheirSecondUse) {
    use(PROTOCOL_FRSKY2WAY);
    with_chip();
    h->start();
    for (int i = 0; i < 17; i++)
        window();
    for (int i = 0; i < TELEM_UPDATE_WORDS; i++)
        EXPECT_EQ(Telemetry.updated[i], 0u) << "not our ID yet";
    for (int i = 0; i < 17; i++)
        window();
    // One round of the 17 frames: three voltages, the hub stream's sensors.
    struct Want want[] = {
        {TELEM_FRSKY_VOLT1, 0x45 * 52 / 10},
        {TELEM_FRSKY_RSSI, 0x4B},
        {TELEM_FRSKY_LQI, 0x2D},
        {TELEM_FRSKY_LRSSI, 32 - 70},
        {TELEM_FRSKY_FUEL, 100},
        {TELEM_FRSKY_TEMP1, 26},
        {TELEM_FRSKY_TEMP2, 31},
        {TELEM_FRSKY_RPM, 1500},
        {TELEM_FRSKY_CELL1, 410},
        {TELEM_FRSKY_CELL2, 408},
        {TELEM_FRSKY_CELL3, 392},
        {TELEM_FRSKY_MIN_CELL, 392},
        {TELEM_FRSKY_ALL_CELL, 1210},
        {TELEM_FRSKY_ALTITUDE, 1315 - 1240},
        {TELEM_GPS_ALT, 545200},
        {TELEM_GPS_LAT, 2887 * 60000 + 380 * 6},
        {TELEM_GPS_LONG, 691 * 60000 + 250 * 6},
        {TELEM_GPS_SPEED, 1050 * 5556 / 1080},
        {TELEM_GPS_TIME, (s32)(30 | 24u << 26 | 6u << 22 | 15u << 17 | 13u << 12 | 45u << 6)},
        {TELEM_FRSKY_CURRENT, 125},
        {TELEM_FRSKY_VARIO, 150},
        {TELEM_FRSKY_VOLT3, 1110},
        {TELEM_FRSKY_VOLTA, (12 * 21000 + 3 * 2100) / 110},
    };
    for (const Want &x : want) {
        EXPECT_EQ(raw(x.idx), x.value) << "index " << x.idx;
        EXPECT_TRUE(updated(x.idx)) << "index " << x.idx;
    }
}

TEST_F(Frsky, CommandsAndModuleReset) {
    use(PROTOCOL_FRSKY2WAY);
    Model.fixed_id = 4711;
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_RESET), 1);
    EXPECT_EQ(PROTOCOL_NumChannels(), 8);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 8);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_CurrentID(), 4711u);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_FRSKY);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF);
    SIM_SetChipReset(CC2500, 0);
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_RESET), -1);
    h->start();
    EXPECT_EQ(FRSKY2WAY_Cmds(PROTOCMD_DEINIT), -1);
    h->clear();
    h->advance(500);
    EXPECT_TRUE(h->delays().empty()) << "the callback is stopped";
}

// ---------------------------------------------------------------- FrskyX

using FrskyX = FrskyTest;

const Bytes HOP_DATA = {2,  212, 187, 162, 137, 112, 87,  62,  37,  12,  222, 197, 172, 147, 122, 97,  72,
                        47, 22,  232, 207, 182, 157, 132, 107, 82,  57,  32,  7,   217, 192, 167, 142, 117,
                        92, 67,  42,  17,  227, 202, 177, 152, 127, 102, 77,  52,  27,  0,   29,  3};

Ops frskyx_setup(u8 fine) {
    return {
        w(0x02, 0x06), w(0x00, 0x06), w(0x17, 0x0C), w(0x18, 0x18), w(0x06, 0x1E), w(0x07, 0x04),
        w(0x08, 0x01), w(0x3E, 0xFF), w(0x0B, 0x0A), w(0x0C, 0x00), w(0x0D, 0x5C), w(0x0E, 0x76),
        w(0x0F, 0x27), w(0x10, 0x7B), w(0x11, 0x61), w(0x12, 0x13), w(0x13, 0x23), w(0x14, 0x7A),
        w(0x15, 0x51), w(0x19, 0x16), w(0x1A, 0x6C), w(0x1B, 0x43), w(0x1C, 0x40), w(0x1D, 0x91),
        w(0x21, 0x56), w(0x22, 0x10), w(0x23, 0xA9), w(0x24, 0x0A), w(0x25, 0x00), w(0x26, 0x11),
        w(0x29, 0x59), w(0x2C, 0x88), w(0x2D, 0x31), w(0x2E, 0x0B), w(0x03, 0x07), w(0x09, 0x00),
        w(0x07, 0x04), w(0x0C, fine), "SIDLE",
    };
}

Ops calibration() {
    Ops o;
    for (int c = 0; c <= 47; c++) {
        Ops one = {"SIDLE", w(0x0A, c == 47 ? 0 : HOP_DATA[c]), "SCAL", "r 23", "r 24", "r 25"};
        o.insert(o.end(), one.begin(), one.end());
    }
    return o;
}

Ops addressing(u8 fine, u8 addr) {
    return {w(0x0C, fine), w(0x18, 0x08), w(0x09, addr), w(0x07, 0x05)};
}

// The frame's CRC as the receiver checks it: the reflected 0x8408 table, used shifting left.
u16 x_crc(const u8 *d, int len) {
    u16 t[256];
    for (int i = 0; i < 256; i++) {
        u16 c = (u16)i;
        for (int b = 0; b < 8; b++)
            c = (c & 1) ? (c >> 1) ^ 0x8408 : c >> 1;
        t[i] = c;
    }
    u16 crc = 0;
    for (int i = 0; i < len; i++)
        crc = (u16)(crc << 8 ^ t[(crc >> 8 ^ d[i]) & 0xFF]);
    return crc;
}

// A telemetry frame of the X receiver: 0x0E, ID, a byte, A1 or RSSI, sequence nibble, count,
// six stream bytes, CRC of bytes 3..12, our signal strength, the link quality.
Bytes x_frame(const Bytes &data, u8 seq, u8 b4 = 0xC6, u8 b15 = 0x50, u8 b16 = 0xE4) {
    Bytes f = {0x0E, ID_LO, ID_HI, 0x02, b4, (u8)(seq << 4), (u8)data.size()};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(13, 0);
    u16 c = x_crc(&f[3], 10);
    f.push_back(c >> 8);
    f.push_back(c & 0xFF);
    f.push_back(b15);
    f.push_back(b16);
    return f;
}

struct Sport {
    u8 phys;
    u16 id;
    u32 value;
};

// The eight bytes of a sensor-port packet.
Bytes sport_bytes(const Sport &p) {
    return {p.phys,
            0x10,
            (u8)(p.id & 0xFF),
            (u8)(p.id >> 8),
            (u8)p.value,
            (u8)(p.value >> 8),
            (u8)(p.value >> 16),
            (u8)(p.value >> 24)};
}

// Packets on the sensor bus: 0x7E, the bytes and a checksum byte, 0x7E and 0x7D escaped.
Bytes sport_stream(const std::vector<Sport> &pkts, u8 primary = 0x10) {
    Bytes s;
    for (const Sport &p : pkts) {
        Bytes b = sport_bytes(p);
        b[1] = primary;
        b.push_back(0x00); // the checksum byte is not checked on the way in
        s.push_back(0x7E);
        for (u8 x : b) {
            if (x == 0x7E || x == 0x7D) {
                s.push_back(0x7D);
                s.push_back(x ^ 0x20);
            } else {
                s.push_back(x);
            }
        }
    }
    return s;
}

class FrskyXTelemetry : public FrskyX {
  protected:
    int windows = 0;
    u8 next_seq = 8; // the first frame starts the count
    void start() {
        use(PROTOCOL_FRSKYX);
        with_chip();
        quiet();
        h->start();
    }
    // One receive window, in which `frame` is the frame read.
    void feed(const Bytes &frame) {
        ASSERT_EQ(frame.size(), (size_t)FRSKYX_TELEM_LEN);
        memcpy(frskyx_test_telemetry[windows % FRSKYX_TEST_FRAMES], frame.data(), FRSKYX_TELEM_LEN);
        windows++;
        window();
    }
    // A stream cut into frames of up to six bytes, their sequence numbers counting on.
    void feed_stream(const Bytes &s) {
        for (size_t i = 0; i < s.size(); i += 6) {
            feed(x_frame(Bytes(s.begin() + i, s.begin() + std::min(s.size(), i + 6)), next_seq));
            next_seq = next_seq == 8 ? 1 : (next_seq + 1) % 4;
        }
    }
};

TEST_F(FrskyX, SetUpCalibratesEveryChannelOnce) {
    use(PROTOCOL_FRSKYX);
    with_chip();
    Model.tx_power = TXPOWER_30mW;
    Model.proto_opts[2] = -3; // Freq-Fine
    h->start();
    Ops want =
        cat({frskyx_setup(0xFD), calibration(), {w(0x00, 0x2F), w(0x02, 0x6F)}, addressing(0xFD, ID_LO)});
    EXPECT_EQ(ops(h->frames()), want) << join(ops(h->frames()));
    EXPECT_EQ(uart_rates, (std::vector<unsigned>{0, 57600})) << "stopped, then started";
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 500) << "no cell lower yet";

    // A frame tunes with the stored calibration of its channel.
    h->clear();
    ASSERT_TRUE(h->run_callbacks(1));
    Ops o = ops(h->frames());
    u8 ch = HOP_DATA[0];
    Ops tune = {w(0x00, 0x2F),
                w(0x02, 0x6F),
                "SIDLE",
                w(0x23, FakeCc2500::fscal(0, ch)),
                w(0x24, FakeCc2500::fscal(1, ch)),
                w(0x25, FakeCc2500::fscal(2, ch)),
                w(0x0A, ch),
                w(0x3E, 0xBB),
                "SFRX",
                "SIDLE",
                "SFTX"};
    ASSERT_EQ(o.size(), tune.size() + 2) << join(o);
    EXPECT_EQ(Ops(o.begin(), o.begin() + tune.size()), tune) << join(o);
    EXPECT_EQ(o.back(), "STX");
}

TEST_F(FrskyX, BindSendsFiftyPacketsOnChannelZero) {
    use(PROTOCOL_FRSKYX);
    with_chip();
    FRSKYX_Cmds(PROTOCMD_BIND);
    EXPECT_EQ(h->bind_calls, std::vector<u32>{BIND_FOREVER});
    Ops o = ops(h->frames());
    ASSERT_GE(o.size(), 4u);
    EXPECT_EQ(Ops(o.end() - 4, o.end()), addressing(0, 0x03));

    h->clear();
    ASSERT_TRUE(h->run_callbacks(50));
    EXPECT_EQ(h->delays(), std::vector<u16>(50, 90));
    ASSERT_EQ(chip->sent.size(), 50u);
    EXPECT_EQ(hex(chip->sent[0].packet),
              "1d 03 01 c4 2f 00 02 d4 bb a2 89 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 81 fb");
    EXPECT_EQ(hex(chip->sent[1].packet),
              "1d 03 01 c4 2f 05 70 57 3e 25 0c 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 93");
    EXPECT_EQ(hex(chip->sent[49].packet),
              "1d 03 01 c4 2f 2d 34 1b 00 1d 03 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 b8 e9");
    for (const FakeCc2500::Sent &s : chip->sent)
        EXPECT_EQ(s.channel, 0);
    Ops tune = {"SIDLE", w(0x23, FakeCc2500::fscal(0, 0)), w(0x24, FakeCc2500::fscal(1, 0)),
                w(0x25, FakeCc2500::fscal(2, 0)), w(0x0A, 0)};
    o = ops(h->frames());
    EXPECT_EQ(Ops(o.begin(), o.begin() + tune.size()), tune) << "channel 0's calibration";
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER) << "still binding";

    h->clear();
    ASSERT_TRUE(h->run_callbacks(2));
    EXPECT_EQ(h->delays(), (std::vector<u16>{1, 55}));
    EXPECT_EQ(h->bind_calls, std::vector<u32>{0});
    o = ops(h->frames());
    EXPECT_EQ(Ops(o.begin(), o.begin() + 4), addressing(0, ID_LO));
    EXPECT_EQ(chip->sent.back().channel, HOP_DATA[0]) << "data from the first hop index";
}

TEST_F(FrskyX, DataFramesOfKnownChannelValues) {
    const std::vector<s32> values = {10000,  -10000, 5000, -5000, 0,    15000,
                                     -15000, 1,      2500, -2500, 7500, -7500};
    struct Case {
        int channels;
        const char *lower, *upper;
    } cases[] = {
        // 1024 + value * 751 / 10000 within 1..2046: 1775 273 1399 649 | 1024 2046 1 1024.
        // Eight channels: the upper slots repeat channels 1-8 without the 2048 mark.
        {8, "1d c4 2f 02 00 05 10 00 00 ef 16 11 77 95 28 00 e4 7f 01 00 40 08 00 00 00 00 00 00 52 91",
         "1d c4 2f 02 14 05 10 00 00 ef 16 11 77 95 28 00 e4 7f 01 00 40 08 00 00 00 00 00 00 a1 54"},
        // Twelve: channels 9-12 marked (3259 2885 ...), slots 13-16 repeat channels 5-8.
        {12, "1d c4 2f 02 00 05 10 00 00 ef 16 11 77 95 28 00 e4 7f 01 00 40 08 00 00 00 00 00 00 52 91",
         "1d c4 2f 02 14 05 10 00 00 bb 5c b4 33 de 9c 00 e4 7f 01 00 40 08 00 00 00 00 00 00 98 32"},
        // Four: unused slots are centred, 9-12 repeat 1-4.
        {4, "1d c4 2f 02 00 05 10 00 00 ef 16 11 77 95 28 00 04 40 00 04 40 08 00 00 00 00 00 00 16 50",
         "1d c4 2f 02 14 05 10 00 00 ef 16 11 77 95 28 00 04 40 00 04 40 08 00 00 00 00 00 00 e5 95"},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_FRSKYX);
        with_chip();
        quiet(); // nothing answers
        Model.num_channels = c.channels;
        for (size_t i = 0; i < values.size(); i++)
            Channels[i] = values[i];
        h->start();
        ASSERT_TRUE(h->run_callbacks(5));
        ASSERT_EQ(chip->sent.size(), 2u);
        EXPECT_EQ(hex(chip->sent[0].packet), c.lower) << c.channels;
        EXPECT_EQ(hex(chip->sent[1].packet), c.upper) << c.channels;
    }
}

TEST_F(FrskyX, HopsByTheStepItAnnounces) {
    struct Case {
        u32 fixed_id;
        int step;
        u8 ctr, counter_rst;
    } cases[] = {
        {0, 20, 0, 5},
        {123456, 2, 2, 0},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_FRSKYX);
        with_chip();
        Model.fixed_id = c.fixed_id;
        h->start();
        ASSERT_TRUE(h->run_callbacks(4 * 48));
        ASSERT_EQ(chip->sent.size(), 48u);
        int index = 0;
        for (const FakeCc2500::Sent &s : chip->sent) {
            EXPECT_EQ(s.packet[4], c.ctr * 64 + index);
            EXPECT_EQ(s.packet[5], c.counter_rst);
            EXPECT_EQ(s.channel, HOP_DATA[index]);
            index = (index + c.step) % 47;
        }
        EXPECT_EQ(chip->sent[47].packet[4], c.ctr * 64) << "the 48th frame is at index 0 again";
    }
}

TEST_F(FrskyX, CallbackDelays) {
    use(PROTOCOL_FRSKYX);
    h->start();
    ASSERT_TRUE(h->run_callbacks(8));
    EXPECT_EQ(h->delays(), (std::vector<u16>{55, 2, 30, 3, 55, 2, 30, 3}));
    Ops o = ops(h->frames());
    // Receive mode, listen, then the byte count.
    auto at = std::find(o.begin(), o.end(), "STX");
    ASSERT_NE(at, o.end());
    EXPECT_EQ(Ops(at + 1, at + 6), (Ops{w(0x02, 0x2F), w(0x00, 0x6F), "SIDLE", "SRX", "r 7b"}));
}

TEST_F(FrskyX, FailsafeValuesOneAFrameAfterMoreThan64Frames) {
    struct Case {
        int option; // Hold, NoPulse, RX
        int channels;
        std::vector<std::pair<int, std::vector<u16>>> frames; // frame number, its eight slots
    } cases[] = {
        {0,
         8,
         {{67, {273, 1099, 1099, 1099, 1099, 1099, 1099, 1099}},  // channel 1 at -100 %
          {68, {1099, 2047, 1099, 1099, 1099, 1099, 1099, 1099}}, // channel 2 has none: hold
          {70, {1099, 1099, 1099, 1399, 1099, 1099, 1099, 1099}}, // channel 4 at 50 %
          {74, {1099, 1099, 1099, 1099, 1099, 1099, 1099, 2047}},
          {141, {273, 1099, 1099, 1099, 1099, 1099, 1099, 1099}}}},
        {1,
         10,
         {{67, {273, 1099, 1099, 1099, 1099, 1099, 1099, 1099}},
          {68, {3147, 0, 1099, 1099, 1099, 1099, 1099, 1099}},    // no pulses
          {75, {2048, 1099, 1099, 1099, 1099, 1099, 1099, 1099}}, // channel 9 in a lower slot
          {76, {3147, 3222, 1099, 1099, 1099, 1099, 1099, 1099}}, // channel 10 at 20 %
          {143, {273, 1099, 1099, 1099, 1099, 1099, 1099, 1099}}}},
        {2, 8, {}},
    };
    for (const Case &c : cases) {
        use(PROTOCOL_FRSKYX);
        with_chip();
        quiet();
        Model.proto_opts[0] = c.option;
        Model.num_channels = c.channels;
        for (int i = 0; i < 12; i++)
            Channels[i] = 1000;
        for (auto [ch, pct] : {std::pair{0, -100}, {3, 50}, {9, 20}}) {
            Model.limits[ch].flags = CH_FAILSAFE_EN;
            Model.limits[ch].failsafe = pct;
        }
        h->start();
        ASSERT_TRUE(h->run_callbacks(4 * 160));
        std::vector<int> with_failsafe;
        for (size_t n = 0; n < chip->sent.size(); n++)
            if (chip->sent[n].packet[7]) with_failsafe.push_back(n + 1);
        std::vector<int> want;
        for (int first : {67, c.channels == 8 ? 141 : 143})
            for (int n = first; n < first + c.channels && c.option != 2; n++)
                want.push_back(n);
        EXPECT_EQ(with_failsafe, want) << "option " << c.option;
        for (auto &[n, slots] : c.frames) {
            const Bytes &p = chip->sent[n - 1].packet;
            std::vector<u16> got;
            for (int q = 0; q < 4; q++) {
                got.push_back(p[9 + 3 * q] | (p[10 + 3 * q] & 0x0F) << 8);
                got.push_back(p[10 + 3 * q] >> 4 | p[11 + 3 * q] << 4);
            }
            EXPECT_EQ(got, slots) << "frame " << n;
            EXPECT_EQ(p[7], 0x10 + 2 * ((n - (n < 141           ? 67
                                              : c.channels == 8 ? 141
                                                                : 143)) %
                                        8))
                << "frame " << n;
        }
    }
}

TEST_F(FrskyX, FailsafeFramesBitForBit) {
    use(PROTOCOL_FRSKYX);
    with_chip();
    quiet();
    for (int i = 0; i < 12; i++)
        Channels[i] = 1000;
    for (auto [ch, pct] : {std::pair{0, -100}, {3, 50}}) {
        Model.limits[ch].flags = CH_FAILSAFE_EN;
        Model.limits[ch].failsafe = pct;
    }
    h->start();
    ASSERT_TRUE(h->run_callbacks(4 * 75));
    const char *want[][2] = {
        {"66", "1d c4 2f 02 1f 05 10 00 00 4b b4 44 4b b4 44 4b b4 44 4b b4 44 08 00 00 00 00 00 00 38 5e"},
        {"67", "1d c4 2f 02 04 05 10 10 00 11 b1 44 4b b4 44 4b b4 44 4b b4 44 08 00 00 00 00 00 00 73 dd"},
        {"68", "1d c4 2f 02 18 05 10 12 00 4b f4 7f 4b b4 44 4b b4 44 4b b4 44 08 00 00 00 00 00 00 e7 91"},
        {"74", "1d c4 2f 02 03 05 10 1e 00 4b b4 44 4b b4 44 4b b4 44 4b f4 7f 08 00 00 00 00 00 00 28 3e"},
        {"75", "1d c4 2f 02 17 05 10 00 00 4b b4 44 4b b4 44 4b b4 44 4b b4 44 08 00 00 00 00 00 00 c1 f5"},
    };
    for (auto &[n, bytes] : want)
        EXPECT_EQ(hex(chip->sent[atoi(n) - 1].packet), bytes) << "frame " << n;
}

TEST_F(FrskyXTelemetry, CrcMatchesKnownFrames) {
    // Frames worked out separately; the helper above is checked against them.
    const Bytes known[] = {
        {0x0E, 0, 0, 0x02, 0xC6, 0x80, 0x06, 0x7E, 0x22, 0x10, 0x00, 0x03, 0x40, 0xBD, 0x1E, 0x50, 0xE4},
        {0x0E, 0, 0, 0x02, 0x2E, 0x10, 0x06, 0x9E, 0x47, 0x79, 0x5D, 0x7E, 0x22, 0x7A, 0xE1, 0x50, 0xE4},
    };
    for (const Bytes &k : known)
        EXPECT_EQ(x_crc(&k[3], 10), k[13] << 8 | k[14]);
}

TEST_F(FrskyXTelemetry, FrameCheckAndLinkValues) {
    start();
    struct Case {
        const char *what;
        Bytes frame;
        bool accepted;
    } cases[] = {
        {"RSSI in A1's place", x_frame({}, 8, 0x80 | 70, 0xA0, 0x80 | 100), true},
        {"bad CRC",
         [] {
             Bytes f = x_frame({}, 1, 0x33);
             f[14] ^= 1;
             return f;
         }(),
         false},
        {"not a telemetry frame",
         [] {
             Bytes f = x_frame({}, 1, 0x33);
             f[0] = 0x0F;
             return f;
         }(),
         false},
        {"A1", x_frame({}, 1, 0x33, 0x50, 0x64), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset((void *)Telemetry.updated, 0, sizeof Telemetry.updated);
        feed(c.frame);
        EXPECT_EQ(updated(TELEM_FRSKY_LQI), c.accepted);
    }
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 70);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 0x33 * 10);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 100);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], 0x50 / 2 - 70);
}

TEST_F(FrskyXTelemetry, SequenceNumbersBothWays) {
    start();
    // Our count in the high nibble of byte 21, the receiver's in the low one.
    auto seq_byte = [&] { return chip->sent.back().packet[21]; };
    ASSERT_TRUE(h->run_callbacks(1));
    EXPECT_EQ(seq_byte(), 0x08) << "the receiver has not started";
    struct Step {
        int nibble; // of the frame received; -1 none
        u8 next;    // byte 21 of the next frame
    } steps[] = {
        {-1, 0x08},                                   // nothing comes back: no count
        {8, 0x80},                                    // the receiver starts: ours restarts at 8, theirs at 0
        {-1, 0x10}, {1, 0x21}, {2, 0x32},  {2, 0x02}, // a repeated number is not counted
        {3, 0x13},  {0, 0x20}, {-1, 0x30},
    };
    for (const Step &s : steps) {
        memset(frskyx_test_telemetry, 0, sizeof frskyx_test_telemetry);
        if (s.nibble >= 0)
            for (auto &f : frskyx_test_telemetry) {
                Bytes b = x_frame({}, (u8)s.nibble);
                memcpy(f, b.data(), FRSKYX_TELEM_LEN);
            }
        ASSERT_TRUE(h->run_callbacks(4));
        EXPECT_EQ(seq_byte(), s.next) << "after nibble " << s.nibble;
    }
}

TEST_F(FrskyXTelemetry, SensorPortPacketsIntoValues) {
    const u32 date = 24u << 24 | 6u << 16 | 15u << 8 | 0xFF, time = 13u << 24 | 45u << 16 | 30u << 8;
    struct Case {
        std::vector<Sport> packets;
        std::vector<Want> want;
        std::vector<int> untouched;
    } cases[] = {
        {{{0x00, 0x0100, 1000}, {0x00, 0x0101, 1234}}, {{TELEM_FRSKY_ALTITUDE, 234}}}, // first is the ground
        {{{0x00, 0x0110, (u32)-150}}, {{TELEM_FRSKY_VARIO, -150}}},
        {{{0x22, 0x0210, 1180}}, {{TELEM_FRSKY_VOLTA, 1180}}},
        // Four cells, two a packet: 3.88 3.92 | 3.90 3.85 V; the lowest over all four.
        {{{0x22, 0x0300, 1925u << 20 | 1950u << 8 | 4 << 4 | 2}},
         {{TELEM_FRSKY_CELL3, 390},
          {TELEM_FRSKY_CELL4, 385},
          {TELEM_FRSKY_MIN_CELL, 0},
          {TELEM_FRSKY_ALL_CELL, 775}}},
        {{{0x22, 0x0300, 1925u << 20 | 1950u << 8 | 4 << 4 | 2},
          {0x22, 0x0300, 1960u << 20 | 1940u << 8 | 4 << 4}},
         {{TELEM_FRSKY_CELL1, 388},
          {TELEM_FRSKY_CELL2, 392},
          {TELEM_FRSKY_MIN_CELL, 385},
          {TELEM_FRSKY_ALL_CELL, 1555}}},
        // The last cell of an odd count comes alone.
        {{{0x22, 0x0300, 1u << 20 | 1950u << 8 | 3 << 4 | 2}},
         {{TELEM_FRSKY_CELL3, 390}, {TELEM_FRSKY_MIN_CELL, 0}},
         {TELEM_FRSKY_CELL4}},
        {{{0x0B, 0x0400, 24}, {0x0B, 0x0410, (u32)-5}}, {{TELEM_FRSKY_TEMP1, 24}, {TELEM_FRSKY_TEMP2, -5}}},
        {{{0x0B, 0x0500, 0x7D7E}, {0x0B, 0x0600, 80}},
         {{TELEM_FRSKY_RPM, 0x7D7E}, {TELEM_FRSKY_FUEL, 80}}}, // escaped
        {{{0x83, 0x0800, 2887 * 10000 + 380}, {0x83, 0x0800, (691 * 10000 + 2500) | 0xC0000000}},
         {{TELEM_GPS_LAT, 48 * 3600000 + 7 * 60000 + 380 * 6},
          {TELEM_GPS_LONG, -(11 * 3600000 + 31 * 60000 + 2500 * 6)}}},
        {{{0x83, 0x0820, 54520}, {0x83, 0x0830, 10000}},
         {{TELEM_GPS_ALT, 545200}, {TELEM_GPS_SPEED, 10000 * 5556 / 10800}}},
        {{{0x83, 0x0850, date}, {0x83, 0x0850, time}},
         {{TELEM_GPS_TIME, (s32)(30 | 24u << 26 | 6u << 22 | 15u << 17 | 13u << 12 | 45u << 6)}}},
        {{{0x00, 0xF102, 100}, {0x00, 0xF103, 100}, {0x00, 0xF104, 50}},
         {{TELEM_FRSKY_VOLT3, 132}, {TELEM_FRSKY_VOLT2, 100 * 132 * 150 / 10000}, {TELEM_FRSKY_VOLTA, 66}}},
        // Hub records pass through with a data ID below 0x0100.
        {{{0x00, 0x0039, 1999}, {0x00, 0x0004, 55}}, {{TELEM_FRSKY_VOLT3, 19990}, {TELEM_FRSKY_FUEL, 55}}},
        {{{0x22, 0x0200, 157}}, {{TELEM_FRSKY_CURRENT, 157}, {TELEM_FRSKY_DISCHARGE, 0}}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE("case " + std::to_string(i));
        windows = 0;
        next_seq = 8;
        start();
        Model.proto_opts[1] = 150; // AD2GAIN
        feed_stream(sport_stream(cases[i].packets));
        for (const Want &x : cases[i].want) {
            EXPECT_EQ(raw(x.idx), x.value) << "index " << x.idx;
            EXPECT_TRUE(updated(x.idx)) << "index " << x.idx;
        }
        for (int idx : cases[i].untouched)
            EXPECT_FALSE(updated(idx)) << "index " << idx;
    }
}

TEST_F(FrskyXTelemetry, PacketsOfOtherSensorsOnlyEchoedAndLostOnesDropped) {
    start();
    feed_stream(sport_stream({{0x0B, 0x0400, 24}}, 0x32));
    EXPECT_FALSE(updated(TELEM_FRSKY_TEMP1)) << "not a data frame";
    ASSERT_EQ(uart_sent.size(), 1u);

    // A packet cut by a lost frame (its sequence number skipped) is dropped; the next one,
    // starting in that frame, counts. The receiver's count stays where it was.
    Bytes s = sport_stream({{0x0B, 0x0500, 3000}, {0x0B, 0x0600, 70}});
    ASSERT_EQ(s.size(), 20u);
    feed(x_frame(Bytes(s.begin(), s.begin() + 6), next_seq));
    next_seq = (next_seq + 1) % 4;
    feed(x_frame(Bytes(s.begin() + 6, s.begin() + 12), (next_seq + 1) % 4));
    feed_stream(Bytes(s.begin() + 12, s.end()));
    EXPECT_FALSE(updated(TELEM_FRSKY_RPM));
    EXPECT_EQ(raw(TELEM_FRSKY_FUEL), 70);
    EXPECT_EQ(uart_sent.size(), 2u);

    // More than six stream bytes in a frame: none taken, so the rest of that packet in the
    // next frame is not a packet either.
    Bytes big = x_frame({0x7E, 0x0B, 0x10, 0x00, 0x04, 0x19}, next_seq);
    next_seq = (next_seq + 1) % 4;
    big[6] = 7;
    u16 c = x_crc(&big[3], 10);
    big[13] = c >> 8;
    big[14] = c & 0xFF;
    feed(big);
    feed_stream({0x00, 0x00, 0x00, 0x00});
    EXPECT_FALSE(updated(TELEM_FRSKY_TEMP1));
    EXPECT_EQ(uart_sent.size(), 2u);
}

TEST_F(FrskyXTelemetry, PacketsAreEchoedOnTheSerialPortUnlessPpmInIsOn) {
    start();
    // The checksum: the sum of the bytes from the data ID on, carries folded back, inverted.
    feed_stream(sport_stream({{0x22, 0x0300, 1925u << 20 | 1950u << 8 | 4 << 4 | 2}}));
    ASSERT_EQ(uart_sent.size(), 1u);
    EXPECT_EQ(hex(uart_sent[0]), "7e 22 10 00 03 42 9e 57 78 4c");
    // A packet with 0x7E in it goes out unescaped, as read.
    feed_stream(sport_stream({{0x0B, 0x0500, 0x7D7E}}));
    ASSERT_EQ(uart_sent.size(), 2u);
    EXPECT_EQ(hex(uart_sent[1]), "7e 0b 10 00 05 7e 7d 00 00 fe");

    Model.num_ppmin = 0x40; // trainer input: the serial port is not ours
    feed_stream(sport_stream({{0x0B, 0x0400, 24}}));
    EXPECT_EQ(uart_sent.size(), 2u);
    EXPECT_EQ(raw(TELEM_FRSKY_TEMP1), 24);
}

TEST_F(FrskyXTelemetry, DischargeFromTheTimeBetweenReadings) {
    start();
    feed_stream(sport_stream({{0x22, 0x0200, 157}}));
    u32 first = SIM_Now();
    feed_stream(sport_stream({{0x22, 0x0200, 300}}));
    u32 dt = SIM_Now() - first;
    EXPECT_EQ(dt, 2 * 90u) << "two frames of the stream, one cycle each";
    EXPECT_EQ(raw(TELEM_FRSKY_CURRENT), 300);
    EXPECT_EQ(raw(TELEM_FRSKY_DISCHARGE), (s32)(300 * dt / 36000));
    for (int i = 0; i < 20; i++)
        feed_stream(sport_stream({{0x22, 0x0200, 300}}));
    EXPECT_EQ(raw(TELEM_FRSKY_DISCHARGE), (s32)(300 * 180 * 21 / 36000));
}

TEST_F(FrskyX, BuiltInTestTelemetryIsAccepted) {
    use(PROTOCOL_FRSKYX);
    with_chip();
    h->start();
    for (int i = 0; i < FRSKYX_TEST_FRAMES; i++)
        window();
    struct Want want[] = {
        {TELEM_FRSKY_RSSI, 70},
        {TELEM_FRSKY_VOLT1, 0x2E * 10},
        {TELEM_FRSKY_LQI, 100},
        {TELEM_FRSKY_LRSSI, 40 - 70},
        {TELEM_FRSKY_CELL1, 390},
        {TELEM_FRSKY_CELL2, 388},
        {TELEM_FRSKY_CELL3, 385},
        {TELEM_FRSKY_CELL4, 391},
        {TELEM_FRSKY_MIN_CELL, 385},
        {TELEM_FRSKY_ALL_CELL, 1554},
        {TELEM_FRSKY_ALTITUDE, 250},
        {TELEM_FRSKY_VARIO, 35},
        {TELEM_FRSKY_CURRENT, 157},
        {TELEM_FRSKY_TEMP1, 24},
        {TELEM_FRSKY_RPM, 4500},
        {TELEM_FRSKY_FUEL, 80},
        {TELEM_GPS_LAT, 2887 * 60000 + 380 * 6},
        {TELEM_GPS_LONG, 691 * 60000 + 2500 * 6},
    };
    for (const Want &x : want) {
        EXPECT_EQ(raw(x.idx), x.value) << "index " << x.idx;
        EXPECT_TRUE(updated(x.idx)) << "index " << x.idx;
    }
    EXPECT_EQ(uart_sent.size(), 11u) << "every packet echoed";
}

TEST_F(FrskyX, CommandsAndSerialRate) {
    use(PROTOCOL_FRSKYX);
    Model.fixed_id = 99;
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 8);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_CurrentID(), 99u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_FRSKY);
    EXPECT_NE(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(Model.proto_opts[1], 100) << "AD2GAIN defaults to 100";
    Model.proto_opts[1] = 7;
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[1], 7);

    h->start();
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_DEINIT), 1);
    SIM_SetChipReset(CC2500, 0);
    EXPECT_EQ(FRSKYX_Cmds(PROTOCMD_RESET), -1);
    EXPECT_EQ(uart_rates, (std::vector<unsigned>{0, 57600, 0, 0}));
    h->clear();
    h->advance(500);
    EXPECT_TRUE(h->delays().empty());
}
} // namespace
