// The mixer pages in the headless emulator on the shipped file system: the plane's throttle
// channel gets a three-point curve through the template and curve editors, the channel follows,
// the model file written at power-off holds it, and a second start from that file shows the
// same screens.
#include "golden.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class MixerScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    void run(const std::string &script) {
        SimRun r = run_sim(dir, script);
        ASSERT_EQ(r.status, 0) << r.output;
        output = r.output;
    }
    // The runner writes screens beside the file system, in the folder it was started in.
    std::string screen(const std::string &name) { return read_file(dir + "/" + name + ".txt"); }
    std::string fs() const { return dir + "/filesystem/varo10/"; }

    std::string dir, output;
};

std::string keys(const char *key, int times = 1) {
    std::string s;
    for (int i = 0; i < times; i++)
        s += std::string("tap ") + key + "\nwait 200\n";
    return s;
}

// From start-up to the mixer list: the main menu, the model menu, its second entry.
const std::string BOOT = "wait 4500\n";
const std::string OPEN_MIXER_LIST = keys("Return", 2) + keys("Down") + keys("Return");
} // namespace

TEST_F(MixerScenario, ACurveEditedAndSavedDrivesTheChannelAndIsWrittenAtPowerOff) {
    std::string s = BOOT + OPEN_MIXER_LIST + "lcd list.txt\n";
    // Ch1's template, its curve from none ("1-to-1") to 3 points, then the curve editor.
    s += keys("Down") + keys("Return") + keys("Down") + keys("Right", 9) + keys("Return");
    // Name, Save, Smooth, Point, Value: the first point down by eight long steps of 5.
    s += keys("Down", 5) + "press Left\nwait 1400\nrelease Left\nwait 200\nlcd curve.txt\n";
    // Back up to Save; then the template editor's Save, above its first row.
    s += keys("Up", 3) + keys("Return") + keys("Up", 2) + keys("Return") + "lcd saved.txt\nprint channels\n";
    s += keys("Return") + "lcd reopened.txt\n";
    run(s);
    EXPECT_TRUE(MatchesGolden("mixer_plane_list", screen("list")));
    EXPECT_TRUE(MatchesGolden("mixer_plane_curve", screen("curve")));
    // The throttle stick is at the bottom: the first point, -40 %.
    EXPECT_NE(output.find("channels: -4000 0 0 0 -10000 10000 "), std::string::npos) << output;
    std::string model = read_file(fs() + "models/model1.ini");
    EXPECT_NE(model.find("[channel1]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch1\ncurvetype=3point\n"
                         "points=-40,0,0\n"),
              std::string::npos)
        << model;

    // A second start reads that file back. The throttle channel no longer starts at its
    // minimum, so the safety check asks first.
    std::string saved = screen("saved"), reopened = screen("reopened");
    run(BOOT + "lcd safety.txt\n" + keys("Return") + OPEN_MIXER_LIST + keys("Down") + keys("Return") +
        "lcd reopened2.txt\n" + keys("Escape") + "lcd saved2.txt\n");
    EXPECT_NE(screen("safety"), Golden("main_page"));
    EXPECT_EQ(screen("reopened2"), reopened);
    EXPECT_EQ(screen("saved2"), saved);
}
