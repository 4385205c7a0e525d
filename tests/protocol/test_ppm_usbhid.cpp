// The two outputs without a transceiver: the PPM pulse train on the trainer port (widths,
// channel count from the options, odd options from a model file) and the USB joystick report.
#include "protocol/harness.h"

#include "mixer.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

namespace {
struct Train {
    unsigned notch;
    std::vector<u16> pulses;
};
std::vector<Train> *trains;
void record_train(unsigned low_time, const volatile u16 *pulses) {
    Train t{low_time, {}};
    for (int i = 0; pulses[i]; i++)
        t.pulses.push_back((u16)pulses[i]);
    trains->push_back(t);
}
std::vector<std::vector<s8>> *reports;
void record_report(const s8 *pkt, u8 size) {
    reports->emplace_back(pkt, pkt + size);
}

class Ppm : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_PPM};
    std::vector<Train> seen;
    void SetUp() override {
        trains = &seen;
        emu_ppm_hook = record_train;
    }
    void TearDown() override {
        emu_ppm_hook = nullptr;
        trains = nullptr;
    }
};

class UsbHid : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_USBHID};
    std::vector<std::vector<s8>> seen;
    void SetUp() override {
        reports = &seen;
        emu_hid_hook = record_report;
    }
    void TearDown() override {
        emu_hid_hook = nullptr;
        reports = nullptr;
    }
};
} // namespace

TEST_F(Ppm, DefaultOptionsAndPulseWidths) {
    Model.num_channels = 4;
    Channels[0] = 10000;
    Channels[1] = -10000;
    Channels[2] = 0;
    Channels[3] = 15000; // beyond full scale: limited like +100 %
    EXPECT_EQ(PROTOCOL_NumChannels(), 10) << "no options yet";
    h.start();
    EXPECT_EQ(Model.proto_opts[0], 1100);
    EXPECT_EQ(Model.proto_opts[1], 400);
    EXPECT_EQ(Model.proto_opts[2], 400);
    EXPECT_EQ(Model.proto_opts[3], 22500);
    EXPECT_EQ(PROTOCOL_NumChannels(), 11) << "(22500 - 400) / (1100 + 400 + 400)";
    ASSERT_TRUE(h.run_callbacks(3));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].notch, 400u);
    EXPECT_EQ(seen[0].pulses, (std::vector<u16>{1500, 700, 1100, 1500}));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d, (std::vector<u16>{3000, 3000, 3000}));
}

TEST_F(Ppm, OddOptionsNeverEndTheTrainEarlyNorDivideByZero) {
    struct Case {
        s16 center, delta, notch, frame;
        int channels;
    };
    const Case cases[] = {
        {1000, 700, 100, 10000, 5},  // (10000 - 100) / 1800
        {1800, 700, 500, 30000, 9},  // (30000 - 500) / 3000
        {100, -100, 0, 22500, 1},    // no slot width at all
        {-500, 100, 100, 22500, 1},  // a negative slot
        {1100, 400, 400, 300, 1},    // a frame shorter than the notch
        {1000, 100, 100, 30000, 12}, // more than there are outputs
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.center);
        Model.proto_opts[0] = c.center;
        Model.proto_opts[1] = c.delta;
        Model.proto_opts[2] = c.notch;
        Model.proto_opts[3] = c.frame;
        EXPECT_EQ(PROTOCOL_NumChannels(), c.channels);
    }
    // A centre below the travel would give negative widths; every pulse stays at least 1 µs.
    Model.proto_opts[0] = 100;
    Model.proto_opts[1] = 700;
    Model.proto_opts[2] = 100;
    Model.proto_opts[3] = 22500;
    Model.num_channels = 3;
    Channels[0] = -10000;
    Channels[1] = -1430;
    Channels[2] = 10000;
    h.start();
    ASSERT_TRUE(h.run_callbacks(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pulses, (std::vector<u16>{1, 1, 800})) << "all three channels are in the train";
}

TEST_F(Ppm, SilentWhileThePortCarriesTheTrainerInput) {
    Model.num_ppmin = (u8)(PPM_IN_TRAIN1 << 6);
    h.start();
    h.advance(100);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(h.delays().empty());
}

TEST_F(UsbHid, ReportsOfAxesAndButtonsKeepComing) {
    struct Case {
        u8 num_channels;
        std::vector<s8> report;
    };
    const Case cases[] = {
        // Six channels: axes 7 and 8 are 0 and no button follows channels 9..12.
        {6, {100, -100, 127, -127, 0, 1, 0, 0, 0}},
        // Twelve: channel 9 on, 10 off, 11 just above 0 but 0 after the division, 12 on.
        {12, {100, -100, 127, -127, 0, 1, -1, 50, 0x09}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.num_channels);
        ProtocolHarness h2(PROTOCOL_USBHID);
        seen.clear();
        const s32 values[12] = {10000, -10000, 20000, -20000, 99, 100, -100, 5000, 5000, -5000, 99, 10000};
        for (int i = 0; i < 12; i++)
            Channels[i] = values[i];
        Model.num_channels = c.num_channels;
        h2.start();
        ASSERT_TRUE(h2.run_callbacks(3));
        ASSERT_EQ(seen.size(), 3u) << "every report goes out, not only the first";
        EXPECT_EQ(seen[0], c.report);
        EXPECT_EQ(h2.delays(), (std::vector<u16>{50000, 50000, 50000}));
    }
}

TEST_F(UsbHid, StopsOnDeinit) {
    h.start();
    ASSERT_TRUE(h.run_callbacks(1));
    PROTOCOL_DeInit();
    h.advance(200000);
    EXPECT_EQ(seen.size(), 1u);
}
