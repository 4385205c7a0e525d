// The shipped standard-mode helicopter, and the shipped templates, read from the file system:
// the standard layout survives loading, and the channels follow the sticks through the
// throttle and pitch curves of each flight mode and the hold.
#include "engine_fixture.h"

#include "config/model.h"
#include "mixer_standard.h"
#include "protocol/protocol.h"
#include "scratch.h"
#include "sim_runner.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr int SHIPPED_HELI = 2; // models/model2.ini, "Heli 450" on DSMX

// The shipped file system as the current folder.
class StdMixerFiles : public Engine, public ScratchFolder {
  protected:
    void SetUp() override {
        Engine::SetUp();
        ASSERT_TRUE(enter());
        std::filesystem::copy(CORVANE_SOURCE_DIR "/filesystem/varo10", dir_,
                              std::filesystem::copy_options::recursive);
        Transmitter.module_poweramp = 0x0F;
    }
    void TearDown() override { leave(); }
    // Controls: sticks and knobs 0-10 (5 is centre), switch positions by count.
    void set_controls(int throttle, int fmode, int gear, int rudder = 5) {
        gui.throttle = throttle;
        gui.fmod = fmode;
        gui.gear = gear;
        gui.rudder = rudder;
        MIXER_CalcChannels();
    }
};

// Channel values the shipped heli gives, in the value scale: the throttle curve's point on
// Ch1; the pitch curve's point through the 120-degree swash at 60 % on Ch2, Ch3 and Ch6.
struct Expect {
    int throttle_stick; // gui position
    int fmode, gear;
    s32 ch1, swash;
};
} // namespace

TEST_F(StdMixerFiles, ShippedHeliLoadsInStandardModeUnchanged) {
    CONFIG_ReadModel(SHIPPED_HELI);
    EXPECT_STREQ(Model.name, "Heli 450");
    ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    // Reading the switches back and rebuilding the mixers from them changed nothing.
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);
    const MappedSimpleChannels &c = mapped_std_channels;
    EXPECT_EQ(c.throttle, 0);
    EXPECT_EQ(c.actual_aile, 1);
    EXPECT_EQ(c.actual_elev, 2);
    EXPECT_EQ(c.switches[SWITCHFUNC_FLYMODE], INP_FMOD1);
    EXPECT_EQ(c.switches[SWITCHFUNC_HOLD], INP_GEAR0);
    EXPECT_EQ(c.switches[SWITCHFUNC_GYROSENSE], INP_MIX1);
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);
}

TEST_F(StdMixerFiles, ShippedHeliFollowsTheCurvesOfEveryFlightModeAndTheHold) {
    CONFIG_ReadModel(SHIPPED_HELI);
    const Expect cases[] = {
        // normal: throttle -100, 0, 35 (between 20 and 45), 100; pitch -30, 15, 47, 100
        {0, 0, 0, -10000, -1800},
        {5, 0, 0, 0, 900},
        {7, 0, 0, 3500, 2820},
        {10, 0, 0, 10000, 6000},
        // idle up 1: throttle 20, 40, 64, 100; pitch -100, 0, 40, 100
        {0, 1, 0, 2000, -6000},
        {5, 1, 0, 4000, 0},
        {7, 1, 0, 6400, 2400},
        {10, 1, 0, 10000, 6000},
        // idle up 2: throttle 60, 70, 81, 100; pitch as idle up 1
        {0, 2, 0, 6000, -6000},
        {5, 2, 0, 7000, 0},
        {7, 2, 0, 8100, 2400},
        {10, 2, 0, 10000, 6000},
        // hold: throttle at its safety value -100 %, pitch on the hold curve, in every mode
        {5, 0, 1, -10000, 0},
        {7, 0, 1, -10000, 2400},
        {10, 1, 1, -10000, 6000},
        {0, 2, 1, -10000, -6000},
    };
    for (const Expect &e : cases) {
        set_controls(e.throttle_stick, e.fmode, e.gear);
        std::ostringstream what;
        what << "stick " << e.throttle_stick << ", FMODE" << e.fmode << ", GEAR" << e.gear;
        EXPECT_EQ(Channels[0], e.ch1) << what.str();
        EXPECT_EQ(Channels[1], e.swash) << what.str();
        EXPECT_EQ(Channels[2], e.swash) << what.str();
        EXPECT_EQ(Channels[5], e.swash) << what.str();
    }
}

TEST_F(StdMixerFiles, ShippedHeliGyroAndRudderRatesFollowTheirSwitches) {
    CONFIG_ReadModel(SHIPPED_HELI);
    // Gyro gain on Ch5 by MIX: 40 %, 20 %, 0 %.
    const s32 gain[3] = {4000, 2000, 0};
    for (int mix = 0; mix < 3; mix++) {
        gui.mix = mix;
        set_controls(5, 0, 0);
        EXPECT_EQ(Channels[4], gain[mix]) << "MIX" << mix;
    }
    // Rudder rate on Ch4 by flight mode: 70 %, 85 %, 100 % at full stick.
    const s32 rate[3] = {7000, 8500, 10000};
    for (int fmode = 0; fmode < 3; fmode++) {
        set_controls(5, fmode, 0, 10);
        EXPECT_EQ(Channels[3], rate[fmode]) << "FMODE" << fmode;
    }
}

TEST_F(StdMixerFiles, StandardTemplateFollowsTheProtocolsOrder) {
    CONFIG_ReadModel(SHIPPED_HELI);
    const struct Model heli = Model;
    // The template is laid out for the DEVO order; loaded on the DSMX model it lands on the
    // DSMX channels, and gives the same mixers as the shipped heli.
    ASSERT_EQ(CONFIG_ReadTemplate("heli_std.ini"), 1);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
    EXPECT_EQ(memcmp(Model.mixers, heli.mixers, sizeof heli.mixers), 0);
    EXPECT_EQ(memcmp(Model.templates, heli.templates, sizeof heli.templates), 0);
    EXPECT_EQ(Model.limits[0].safetysw, 0x80 | INP_GEAR0);
    EXPECT_EQ(Model.limits[0].safetyval, -100);
    EXPECT_EQ(Model.limits[2].safetysw, 0);
    EXPECT_EQ(Model.timer[0].src, 21);
}

TEST_F(StdMixerFiles, AutomapTemplateMovesToTheProtocolsOrder) {
    CONFIG_ReadModel(SHIPPED_HELI); // DSMX: throttle, aileron, elevator, rudder, gear
    ASSERT_EQ(CONFIG_ReadTemplate("plane.ini"), 1);
    auto sources_of = [](int dest) {
        std::vector<int> out;
        for (const struct Mixer &m : Model.mixers)
            if ((m.src & 0x7F) && m.dest == dest) out.push_back(m.src);
        return out;
    };
    EXPECT_EQ(sources_of(0), std::vector<int>{INP_THROTTLE});
    EXPECT_EQ(sources_of(1), (std::vector<int>{INP_AILERON, INP_AILERON}));
    EXPECT_EQ(sources_of(2), (std::vector<int>{INP_ELEVATOR, INP_ELEVATOR}));
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_EXPO_DR);
}

// The shipped heli as the current model of the headless runner: boot, switches and sticks
// from the keyboard, channels printed.
TEST(StdMixerSim, ShippedHeliOnTheHeadlessRunner) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    // The heli is the current model; stick mode 1.
    std::istringstream tx(read_file(dir + "/filesystem/varo10/tx.ini"));
    std::ostringstream edited;
    for (std::string line; std::getline(tx, line);) {
        if (line.rfind("current_model=", 0) == 0) line = "current_model=" + std::to_string(SHIPPED_HELI);
        if (line.rfind("mode=", 0) == 0) line = "mode=1";
        edited << line << "\n";
    }
    std::ofstream(dir + "/filesystem/varo10/tx.ini") << edited.str();
    // Mode 1: "e" raises the throttle stick, which starts at the bottom; "n" steps FMODE,
    // "z" flips GEAR.
    SimRun run = run_sim(dir, "wait 500\n"
                              "print channels\n"
                              "tap e\ntap e\ntap e\ntap e\ntap e\n"
                              "wait 100\nprint channels\n"
                              "tap n\nwait 100\nprint channels\n"
                              "tap n\nwait 100\nprint channels\n"
                              "tap z\nwait 100\nprint channels\n");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<long>> printed;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("channels:", 0) != 0) continue;
        std::istringstream values(line.substr(9));
        std::vector<long> v;
        for (long x; values >> x;)
            v.push_back(x);
        printed.push_back(v);
    }
    ASSERT_EQ(printed.size(), 5u) << run.output;
    // (Ch1 throttle, swash servos Ch2 Ch3 Ch6): stick at the bottom in normal mode, centred in
    // normal, idle up 1, idle up 2, then held.
    const long expected[5][2] = {{-10000, -1800}, {0, 900}, {4000, 0}, {7000, 0}, {-10000, 0}};
    for (int i = 0; i < 5; i++) {
        ASSERT_GE(printed[i].size(), 6u);
        EXPECT_EQ(printed[i][0], expected[i][0]) << "print " << i;
        EXPECT_EQ(printed[i][1], expected[i][1]) << "print " << i;
        EXPECT_EQ(printed[i][2], expected[i][1]) << "print " << i;
        EXPECT_EQ(printed[i][5], expected[i][1]) << "print " << i;
    }
}
