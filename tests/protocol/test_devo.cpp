// DEVO end to end: the chip set-up, binding, data packets from the live channel values, hopping,
// the fail-safe beacon, timing and telemetry, compared byte for byte on the bus.
#include "protocol/harness.h"

#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
using Bytes = std::vector<u8>;

const u8 MFG[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// The ID DEVO derives from MFG and the hop channels 4, 8, 12:
// ((11^44^04) << 16 | (22^55^08) << 8 | (33^66^0C)) mod 1000000 = 0x517F59 mod 1000000.
constexpr u32 MFG_ID = 341017; // 0x053419

// The board's serial number for txid 0x12345678 (serial generator started at 0x2F6A1C53) and
// the ID DEVO derives from its first six bytes with the hop channels 4, 8, 12. Both change
// with the generator's start value, and with them the IDs bound receivers know.
const char SERIAL_OF_12345678[] = "ae 1f 40 18 1e 40";
constexpr u32 ID_OF_12345678 = 667724; // (ae^18^04, 1f^1e^08, 40^40^0c) = 0xB2090C mod 1000000

enum { OPT_TELEM_ON = 0, OPT_TELEM_OFF = 1 };

// The register writes that set the chip up, in order.
const std::vector<std::pair<u8, u8>> chip_setup = {
    {0x1D, 0x38}, {0x03, 0x0F}, {0x06, 0x4A}, {0x0B, 0x00}, {0x10, 0xA4}, {0x11, 0x05},
    {0x12, 0x0E}, {0x1B, 0x55}, {0x1C, 0x05}, {0x32, 0x3C}, {0x35, 0x14}, {0x39, 0x01},
    {0x1E, 0x10}, {0x1F, 0x00}, {0x01, 0x10}, {0x27, 0x02}, {0x28, 0x02},
};

CyrfAccess W(u8 reg, Bytes data) {
    return CyrfAccess{true, reg, data};
}
CyrfAccess R(u8 reg, Bytes data) {
    return CyrfAccess{false, reg, data};
}

// Bytes 1..15 of a frame on the air are whitened with the first four ID bytes.
Bytes whiten(Bytes p, const u8 *mfg) {
    for (size_t i = 1; i < p.size(); i++)
        p[i] ^= mfg[(i - 1) % 4];
    return p;
}

class Devo : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_DEVO};
    FakeCyrf *chip = nullptr;

    void with_chip() {
        chip = new FakeCyrf;
        memcpy(chip->mfg_id, MFG, 6);
    }
    void TearDown() override { delete chip; }

    // The register accesses of the callback runs so far that sent a packet.
    std::vector<Bytes> packets() const { return cyrf_tx_packets(h.frames()); }
    std::vector<u8> channels_tuned() const {
        std::vector<u8> v;
        for (auto [reg, val] : cyrf_writes(h.frames()))
            if (reg == CYRF_00_CHANNEL) v.push_back(val);
        return v;
    }
};
} // namespace

TEST_F(Devo, SetUpOnTheEchoingBus) {
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();

    std::vector<CyrfAccess> want;
    for (auto [reg, val] : chip_setup)
        want.push_back(W(reg, {val}));
    // Manufacturing ID: the echoing bus reads zeros.
    want.push_back(W(0x25, {0xFF}));
    want.push_back(R(0x25, {0, 0, 0, 0, 0, 0}));
    want.push_back(W(0x25, {0x00}));
    // Transmit mode, CRC seed 0, SOP code row 0.
    want.push_back(W(0x0F, {0x28}));
    want.push_back(W(0x0E, {0x80}));
    want.push_back(W(0x15, {0x00}));
    want.push_back(W(0x16, {0x00}));
    want.push_back(W(0x22, {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}));
    // The quietest-channel scan over all 80 channels, in receive mode.
    want.push_back(W(0x15, {0x00}));
    want.push_back(W(0x16, {0x00}));
    want.push_back(W(0x0F, {0x2C}));
    want.push_back(W(0x0E, {0x20}));
    for (u8 ch = 0; ch < 80; ch++) {
        want.push_back(W(0x00, {ch}));
        want.push_back(R(0x05, {0}));
        want.push_back(W(0x05, {0x80}));
        want.push_back(R(0x13, {0}));
        want.push_back(R(0x13, {0}));
    }
    want.push_back(W(0x0F, {0x28}));
    want.push_back(W(0x0E, {0x80}));
    // All channels equally quiet: 4, 8 and 12; the first is tuned at once.
    want.push_back(W(0x00, {0x04}));

    std::vector<CyrfAccess> got = cyrf_accesses(h.frames());
    ASSERT_EQ(got.size(), want.size()) << dump(h.frames());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(got[i], want[i]) << "access " << i;

    // Without a fixed ID: ID from the zero chip ID and the hop channels, binding for 12 s.
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x04080Cu);
    EXPECT_EQ(h.bind_calls, std::vector<u32>{12000});
    EXPECT_EQ(PROTOCOL_Binding(), 12000u);
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
}

TEST_F(Devo, BindPacketsAlternateWithDataThenTheBoundCodeIsSet) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_OFF;
    Channels[0] = 10000;  // +100 % -> 1600
    Channels[1] = -10000; // -100 % -> 1600 with its sign bit
    Channels[2] = -1;     // rounds to 0, no sign bit
    Channels[3] = 5000;   // 800
    h.start();
    EXPECT_EQ(PROTOCOL_CurrentID(), MFG_ID);
    h.clear();

    ASSERT_TRUE(h.run_callbacks(8));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 4u);
    // Bind packet: channel count, counter 3, hop channels, chip ID, packet position, ID ^ chip ID.
    EXPECT_EQ(hex(p[0]), "8a 03 00 04 08 0c 11 22 33 44 03 08 0c 08 16 36");
    // Data packet of channels 1-4, whitened. Before whitening:
    // 8b 40 06 40 06 00 00 20 03 4b 02 08 0c 19 34 05.
    EXPECT_EQ(hex(p[1]), "8b 51 24 73 42 11 22 13 47 5a 20 3b 48 08 16 36");
    EXPECT_EQ(hex(p[2]), "8a 01 00 04 08 0c 11 22 33 44 01 08 0c 08 16 36");
    EXPECT_EQ(p[3][0], 0x8C) << "the second data packet carries channels 5-8";
    EXPECT_EQ(h.bind_calls, std::vector<u32>{0}) << "binding ends after four packets";
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // The completed fourth transmission: bound CRC seed 0x4444, SOP row 3, power, hop to 8.
    // The power keeps the set-up's upper bits of TX_CFG (0x0F): 0x08 | TXPOWER_100uW.
    std::vector<CyrfAccess> a = cyrf_accesses(h.frames());
    std::vector<CyrfAccess> writes;
    for (const CyrfAccess &x : a)
        if (x.write) writes.push_back(x);
    std::vector<CyrfAccess> want = {W(0x0F, {0x28}),
                                    W(0x0E, {0x80}),
                                    W(0x15, {0x44}),
                                    W(0x16, {0x44}),
                                    W(0x22, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50}),
                                    W(0x03, {0x08}),
                                    W(0x03, {0x08}),
                                    W(0x00, {0x08})};
    ASSERT_GE(writes.size(), want.size());
    EXPECT_EQ(std::vector<CyrfAccess>(writes.end() - want.size(), writes.end()), want) << dump(h.frames());
}

TEST_F(Devo, PacketFramingOnTheBus) {
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    std::vector<CyrfAccess> a = cyrf_accesses(h.frames());
    // Load: length 16, clear the buffer, 16 bytes, TX GO; then 21 polls of the status on the
    // echoing bus, which never shows the transmission complete.
    ASSERT_EQ(a.size(), 4u + 21u) << dump(h.frames());
    EXPECT_EQ(a[0], W(0x01, {0x10}));
    EXPECT_EQ(a[1], W(0x02, {0x40}));
    EXPECT_EQ(a[2].reg, 0x20);
    EXPECT_EQ(a[2].data.size(), 16u);
    EXPECT_EQ(a[3], W(0x02, {0x80}));
    for (size_t i = 4; i < a.size(); i++)
        EXPECT_EQ(a[i], R(0x04, {0x00}));
}

TEST_F(Devo, HopsEveryFourPacketsOverThreeChannels) {
    with_chip();
    // Three quiet channels, all equally quiet: the lowest-numbered wins each choice.
    for (int c = 0; c < 80; c++)
        chip->rssi[c] = (c == 20 || c == 50 || c == 70) ? 0 : 9;
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2 * 4 * 4));
    EXPECT_EQ(channels_tuned(), (std::vector<u8>{50, 70, 20, 50}))
        << "after the first three hops, back to the first";
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 16u);
    // Bind packets list the current channel and the two after it; with no whitening on them
    // the bytes show directly: 20, 50, 70.
    EXPECT_EQ(hex(Bytes(p[0].begin() + 3, p[0].begin() + 6)), "14 32 46");
}

TEST_F(Devo, TimingPlainAndWithTelemetry) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();
    u32 started = SIM_Now();
    ASSERT_TRUE(h.run_callbacks(8));
    EXPECT_EQ(h.callback_times()[0], started + 2400) << "first run 2400 after the start";
    for (u16 d : h.delays())
        EXPECT_EQ(d, 1200);

    // With telemetry, once bound: three packets with a receive window, the fourth with the hop.
    Model.proto_opts[0] = OPT_TELEM_ON;
    PROTOCOL_SetOptions(); // DEVO restarts itself
    ASSERT_TRUE(PROTOCOL_GetTelemetryState() == PROTO_TELEM_ON);
    ASSERT_TRUE(h.run_callbacks(8)); // the four bind packets: send and hop or check
    h.clear();
    ASSERT_TRUE(h.run_callbacks(11));
    EXPECT_EQ(h.delays(), (std::vector<u16>{900, 1300, 200, 900, 1300, 200, 900, 1300, 200, 900, 1500}));
}

TEST_F(Devo, ChannelGroupsAndBeacons) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_OFF;
    Model.fixed_id = 123456; // starts bound: a beacon after the first nine data packets
    Model.num_channels = 12;
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[2].flags = CH_FAILSAFE_EN;
    Model.limits[2].failsafe = 30;
    Model.limits[9].flags = CH_FAILSAFE_EN;
    Model.limits[9].failsafe = 100;
    h.start();
    EXPECT_TRUE(h.bind_calls.empty());
    EXPECT_EQ(PROTOCOL_CurrentID(), 123456u);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2 * 20));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 20u);
    std::vector<u8> kinds;
    for (const Bytes &x : p)
        kinds.push_back(x[0]);
    // 12 channels: groups 0x0B, 0x0C, 0x0D; beacon 0x07 (channels 1-8), then 0x08 (9-12).
    EXPECT_EQ(kinds, (std::vector<u8>{0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xC7,
                                      0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xCB, 0xCC, 0xCD, 0xC8}));
    // Lower beacon, unwhitened: fail-safe of channels 1-8 and their enable bits, the fixed-ID
    // flag with packet position 1 (3 - 1), the two hop channels after the third (4, 8), the ID.
    Bytes lower = whiten(p[9], MFG);
    EXPECT_EQ(hex(lower), "c7 ce 00 1e 00 00 00 00 00 a0 82 04 08 40 e2 01");
    Bytes upper = whiten(p[19], MFG);
    EXPECT_EQ(hex(Bytes(upper.begin(), upper.begin() + 5)), "c8 00 64 00 00");
    EXPECT_EQ(upper[9], 0x40) << "channel 10 is the second of the upper half";
    // A data packet with a fixed ID: flag 0x80, the ID in plain bytes.
    Bytes d = whiten(p[0], MFG);
    EXPECT_EQ(d[10], 0x80 | 3);
    EXPECT_EQ(hex(Bytes(d.begin() + 13, d.end())), "40 e2 01");
}

TEST_F(Devo, FiveChannelsAreSentAsTwoGroups) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_OFF;
    Model.fixed_id = 1;
    Model.num_channels = 5;
    Channels[4] = 2500;
    Channels[7] = -2500;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2 * 3));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0][0], 0x8B);
    EXPECT_EQ(p[1][0], 0x8C);
    EXPECT_EQ(p[2][0], 0x8B);
    Bytes d = whiten(p[1], MFG);
    EXPECT_EQ(hex(Bytes(d.begin() + 1, d.begin() + 10)), "90 01 00 00 00 00 90 01 1b") << "400, 0, 0, -400";
}

TEST_F(Devo, FixedIdBindAsksFourPackets) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_OFF;
    Model.fixed_id = 4242;
    h.start();
    ASSERT_TRUE(h.run_callbacks(4));
    h.clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h.bind_calls, std::vector<u32>{12000});
    ASSERT_TRUE(h.run_callbacks(2 * 6));
    std::vector<Bytes> p = packets();
    ASSERT_EQ(p.size(), 6u);
    std::vector<u8> flags;
    for (const Bytes &x : p)
        flags.push_back(whiten(x, MFG)[10] & 0xC0);
    EXPECT_EQ(flags, (std::vector<u8>{0xC0, 0xC0, 0xC0, 0xC0, 0x80, 0x80}));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{12000, 0}));
}

TEST_F(Devo, IdFromTheSerialNumberWhenTheTransmitterHasAnId) {
    Transmitter.txid = 0x12345678;
    u8 serial[6];
    MCU_SerialNumber(serial, 6);
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();
    for (const CyrfAccess &a : cyrf_accesses(h.frames()))
        EXPECT_NE(a.reg, CYRF_25_MFG_ID) << "the chip's own ID is not read";
    EXPECT_EQ(hex(Bytes(serial, serial + 6)), SERIAL_OF_12345678);
    EXPECT_EQ(PROTOCOL_CurrentID(), ID_OF_12345678);
}

TEST_F(Devo, ReceivedTelemetryIsParsed) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_ON;
    Model.fixed_id = 77;
    h.start();
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    ASSERT_EQ(TELEMETRY_Type(), TELEM_DEVO);
    auto frame = [](Bytes head) {
        head.resize(16, 0);
        head[13] = 77;
        return whiten(head, MFG);
    };
    // Voltages and RPM ("0"); temperatures with the second sensor absent ("1"); altitude text.
    chip->rx_frames.push_back(frame({'0', 123, 0, 0, 0, 42, 0, 10, 0, 0}));
    chip->rx_frames.push_back(frame({'1', 45, 0xFF, 20, 21}));
    chip->rx_frames.push_back(frame({'4', '1', '2', '.', '5', 0}));
    ASSERT_TRUE(h.run_callbacks(3 * 3));
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT1], 123);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_VOLT3], 42);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_RPM1], 1200);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP1], 45);
    EXPECT_EQ(Telemetry.value[TELEM_DEVO_TEMP2], 255) << "stored although not marked";
    EXPECT_EQ(Telemetry.gps.altitude, 12500);
}

TEST_F(Devo, ReceivedLengthIsCappedAtThePacket) {
    with_chip();
    Model.proto_opts[0] = OPT_TELEM_ON;
    Model.fixed_id = 77;
    chip->rx_count = 200;
    Bytes f(40, 0x30);
    chip->rx_frames.push_back(f);
    h.start();
    ASSERT_TRUE(h.run_callbacks(3));
    bool read = false;
    for (const CyrfAccess &a : cyrf_accesses(h.frames()))
        if (!a.write && a.reg == CYRF_21_RX_BUFFER) {
            EXPECT_EQ(a.data.size(), 16u);
            read = true;
        }
    EXPECT_TRUE(read) << dump(h.frames());
}

TEST_F(Devo, DesktopFrameFillsTelemetryOnTheEchoingBus) {
    Model.proto_opts[0] = OPT_TELEM_ON;
    Model.fixed_id = 5;
    h.start();
    ASSERT_TRUE(h.run_callbacks(3)); // send, check, read
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Telemetry.updated[i], 0xFFu);
    EXPECT_EQ(h.delays(), (std::vector<u16>{900, 1300, 200}));
}

TEST_F(Devo, TelemetryErrorRestartsTheChip) {
    with_chip();
    chip->tx_completes = false; // TX GO stays set: the transmission did not end
    Model.proto_opts[0] = OPT_TELEM_ON;
    Model.fixed_id = 5;
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(2));
    std::vector<std::pair<u8, u8>> w = cyrf_writes(h.frames());
    // After the packet and 20 status polls: the chip set-up again, then the bound code, retune.
    auto it = std::search(w.begin(), w.end(), chip_setup.begin(), chip_setup.end());
    EXPECT_NE(it, w.end()) << dump(h.frames());
    EXPECT_EQ(w.back(), (std::pair<u8, u8>{0x00, 0x04}));
    int polls = 0;
    for (const CyrfAccess &a : cyrf_accesses(h.frames()))
        polls += !a.write && a.reg == CYRF_04_TX_IRQ_STATUS;
    EXPECT_EQ(polls, 20) << "the status poll runs to its limit";
    EXPECT_EQ(h.delays().back(), 1500);
}

TEST_F(Devo, ModuleResetAnswers) {
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_RESET), 1);
    SIM_SetChipReset(CYRF6936, 0);
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_RESET), -1);
    EXPECT_EQ(DEVO_Cmds(PROTOCMD_DEINIT), -1);
}

TEST_F(Devo, BusLogNamesTheChip) {
    char path[] = "/tmp/corvane-spilog-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(SIM_SpiLogOpen(path));
    Model.proto_opts[0] = OPT_TELEM_OFF;
    h.start();
    fflush(nullptr);
    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    u32 now = SIM_Now();
    EXPECT_EQ(first, std::to_string(now) + " CYRF6936 select");
    EXPECT_EQ(second, std::to_string(now) + " CYRF6936 out 9d in 9d");
    EXPECT_EQ(third, std::to_string(now) + " CYRF6936 out 38 in 38");
    unlink(path);
}
