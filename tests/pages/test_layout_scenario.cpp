// The main-page layout edited in the headless emulator on the shipped file system, as a user
// would: delete, move and load, then the main page and the model file written at power-off.
#include "golden.h"
#include "screen/screen_test.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

namespace {
class LayoutScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    void run(const std::string &script) {
        SimRun r = run_sim(dir, script);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string screen(const std::string &name) { return read_file(dir + "/" + name + ".txt"); }
    std::string model() { return read_file(fs() + "models/model1.ini"); }
    std::string fs() const { return dir + "/filesystem/varo10/"; }
    static std::string keys(const char *key, int times) {
        std::string s;
        for (int i = 0; i < times; i++)
            s += std::string("tap ") + key + "\nwait 100\n";
        return s;
    }
    std::string dir;
};

// After the splash; then the main menu, the model menu and its seventh entry.
const std::string TO_MAIN_CONFIG =
    "wait 4500\n" + std::string("tap Return\nwait 100\ntap Return\nwait 100\n") +
    "tap Down\nwait 100\ntap Down\nwait 100\ntap Down\nwait 100\n" +
    "tap Down\nwait 100\ntap Down\nwait 100\ntap Down\nwait 100\n" + "tap Return\nwait 200\n";
} // namespace

TEST_F(LayoutScenario, DeleteAndMoveChangeTheMainPageAndTheModelFile) {
    ASSERT_NE(model().find("Big-box=64,10,Timer1\n"), std::string::npos);
    ASSERT_NE(model().find("Model=6,10\n"), std::string::npos);
    // Box1 (the big timer box): Timer1 -> None -> Delete, pressed.
    std::string s = TO_MAIN_CONFIG + "lcd config.txt\n" + keys("Left", 2) + "tap Return\nwait 200\n" +
                    "lcd deleted.txt\n" +
                    // The editor: the model picture (the first element) 3 pixels right.
                    "tap Return 800\nwait 200\ntap Return\nwait 100\n" + keys("Right", 3) +
                    "lcd moved.txt\n" + keys("Escape", 5) + "wait 200\nlcd main.txt\npower\n";
    run(s);
    EXPECT_TRUE(MatchesGolden("scenario_maincfg", screen("config")));
    EXPECT_TRUE(MatchesGolden("scenario_maincfg_deleted", screen("deleted")));
    EXPECT_TRUE(MatchesGolden("scenario_layout_moved", screen("moved")));
    EXPECT_TRUE(MatchesGolden("scenario_main_edited", screen("main")));
    std::string file = model();
    EXPECT_EQ(file.find("Big-box="), std::string::npos) << file;
    EXPECT_NE(file.find("Model=9,10\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Small-box=64,26,Timer2\n"), std::string::npos) << file;

    // The file read back at the next start gives the same main page.
    run("wait 4500\nlcd again.txt\n");
    EXPECT_EQ(screen("again"), screen("main"));
}

TEST_F(LayoutScenario, LoadingALayoutReplacesTheElements) {
    // Up from the first row wraps to "Load"; the chooser opens on default.ini.
    run(TO_MAIN_CONFIG + "tap Up\nwait 100\ntap Return\nwait 200\nlcd chooser.txt\ntap Return\nwait 200\n" +
        keys("Escape", 3) + "wait 200\nlcd main.txt\npower\n");
    EXPECT_TRUE(MatchesGolden("scenario_main_default_layout", screen("main")));
    std::string file = model();
    EXPECT_EQ(file.find("Toggle="), std::string::npos) << file;
    EXPECT_EQ(file.find("Bargraph="), std::string::npos) << file;
    EXPECT_NE(file.find("Big-box=64,10,Timer1\n"), std::string::npos) << file;
}

TEST_F(LayoutScenario, TrimStepAndSwitchAreSavedAndReadBack) {
    // The model menu's fifth entry is "Trims"; the first trim's step 0.1 -> 0.3; its editor
    // takes the GEAR switch as it is flipped; Save; two presses of the trim on the main page.
    const std::string to_trims = "wait 4500\ntap Return\nwait 100\ntap Return\nwait 100\n" + keys("Down", 4) +
                                 "tap Return\nwait 200\n";
    run(to_trims + "tap Down\nwait 100\n" + keys("Right", 2) + "tap Up\nwait 100\ntap Return\nwait 200\n" +
        keys("Down", 4) + "tap z\nwait 300\nlcd edit.txt\n" + keys("Up", 5) + "tap Return\nwait 200\n" +
        "lcd list.txt\n" + keys("Escape", 3) + "tap shift+Q\nwait 200\ntap shift+Q\nwait 200\npower\n");
    EXPECT_TRUE(MatchesGolden("scenario_trim_edit", screen("edit")));
    std::string file = model();
    size_t at = file.find("[trim1]\n");
    ASSERT_NE(at, std::string::npos) << file;
    EXPECT_EQ(file.substr(at, file.find("[trim2]") - at),
              "[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=3\nswitch=GEAR\nvalue=2,0,0\n");

    run(to_trims + "lcd again.txt\n");
    EXPECT_EQ(screen("again"), screen("list")) << "the file read back shows the same trims";
}

TEST_F(LayoutScenario, AToggleIconChosenInItsEditorShowsOnTheMainPage) {
    // Toggle1 (AIL DR, icons 1 and 2) is the third row; its editor opens on position 0. RIGHT
    // passes Revert and the first icons to icon 5.
    run(TO_MAIN_CONFIG + keys("Down", 2) + "tap Return\nwait 200\n" + keys("Right", 7) + "lcd editor.txt\n" +
        "tap Return\nwait 200\n" + keys("Escape", 4) + "wait 200\nlcd main.txt\npower\n");
    EXPECT_TRUE(MatchesGolden("scenario_toggle_edit", screen("editor")));
    EXPECT_TRUE(MatchesGolden("scenario_main_toggle_icon", screen("main")));
    EXPECT_NE(model().find("Toggle=64,40,5,2,0,AIL DR\n"), std::string::npos) << model();
    run("wait 4500\nlcd again.txt\n");
    EXPECT_EQ(screen("again"), screen("main"));
}

TEST_F(LayoutScenario, ASheetOffersNoMoreIconsThanAnIconNumberAddresses) {
    // A second sheet 75 icons wide: an icon number holds 64 positions, so the editor lists 64 of
    // them and then the third sheet. LEFT with nothing focused goes to the last icon, whose row is
    // then the list's last; past Revert and 16 + 64 + 11 icons lies the third sheet's twelfth.
    std::vector<std::string> rows(11, std::string(75 * 8, '#'));
    WriteFile(fs() + "media/toggle1.bmp", MakeBmp(rows, BmpKind::Opaque565));
    run(TO_MAIN_CONFIG + keys("Down", 2) + "tap Return\nwait 200\ntap Left\nwait 100\nlcd end.txt\n" +
        "tap Escape\nwait 100\ntap Return\nwait 200\n" + keys("Right", 1 + 16 + 64 + 12) +
        "tap Return\nwait 200\n" + keys("Escape", 4) + "power\n");
    std::string end = screen("end");
    ASSERT_EQ(end.size(), 64u * 129u);
    // The symbol list's bottom row (y 48-58) holds icons: no empty rows follow the last icon.
    int ink = 0;
    for (int y = 48; y < 59; y++)
        for (int x = 22; x < 118; x++)
            ink += end[(size_t)y * 129 + (size_t)x] == '#';
    EXPECT_GT(ink, 0) << end;
    EXPECT_NE(model().find("Toggle=64,40,139,2,0,AIL DR\n"), std::string::npos) << model();
}
