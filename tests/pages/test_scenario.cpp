// The pages in the headless emulator on the shipped file system, driven by key scripts as a
// user would: start-up, the menus, the quick pages and a stick moving a bar.
#include "golden.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
class PagesScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    // Runs the script; the screens it wrote are read with screen().
    void run(const std::string &script) {
        SimRun r = run_sim(dir, script);
        ASSERT_EQ(r.status, 0) << r.output;
        output = r.output;
    }
    std::string screen(const std::string &name) {
        return read_file(dir + "/" + name + ".txt");
    }
    std::string fs() const { return dir + "/filesystem/varo10/"; }

    std::string dir, output;
};

// The first `n` rows of a screen.
std::string rows(const std::string &screen, int n) {
    return screen.substr(0, (size_t)n * 129);
}

// After the splash delay of the shipped settings (3.5 s).
const char BOOT[] = "wait 4500\n";
} // namespace

TEST_F(PagesScenario, StartsWithTheSplashThenShowsTheMainPage) {
    run(std::string("wait 1000\nlcd splash.txt\n") + BOOT + "lcd main.txt\n");
    std::string splash = screen("splash"), main = screen("main");
    ASSERT_EQ(main.size(), 64u * 129u);
    EXPECT_TRUE(MatchesGolden("main_page", main));
    EXPECT_NE(splash, main);
    EXPECT_NE(splash.find('#'), std::string::npos);
}

TEST_F(PagesScenario, EachMenuOpensAndItsEntriesAreWalked) {
    std::string s = BOOT;
    auto key = [&](const char *k, int times = 1) {
        for (int i = 0; i < times; i++)
            s += std::string("tap ") + k + "\nwait 100\n";
    };
    key("Return");
    s += "lcd main_menu.txt\n";
    key("Down", 4);
    s += "lcd main_menu_last.txt\n";
    key("Down"); // wraps to the first entry, the model menu
    key("Return");
    s += "lcd model_menu.txt\n";
    key("Up"); // wraps to the last entry; the list scrolls
    s += "lcd model_menu_last.txt\n";
    key("Escape");
    key("Down");
    key("Return");
    s += "lcd tx_menu.txt\n";
    key("Escape");
    key("Escape");
    s += "lcd back.txt\n";
    run(s);
    EXPECT_TRUE(MatchesGolden("main_menu", screen("main_menu")));
    EXPECT_TRUE(MatchesGolden("main_menu_last", screen("main_menu_last")));
    EXPECT_TRUE(MatchesGolden("model_menu", screen("model_menu")));
    EXPECT_TRUE(MatchesGolden("model_menu_last", screen("model_menu_last")));
    EXPECT_TRUE(MatchesGolden("tx_menu", screen("tx_menu")));
    EXPECT_TRUE(MatchesGolden("main_page", screen("back")));
}

TEST_F(PagesScenario, ALongUpOrDownCyclesTheQuickPages) {
    // The shipped model's quick pages: the timers, then the channel monitor (its mixer-output view).
    std::string s = BOOT;
    auto hold = [&](const char *k, const char *name) {
        s += std::string("press ") + k + "\nwait 700\nrelease " + k + "\nwait 200\nlcd " + name + ".txt\n";
    };
    hold("Up", "q1");
    hold("Up", "q2");
    hold("Up", "q3");
    hold("Down", "q4");
    hold("Down", "q5");
    s += "tap Escape\nwait 200\nlcd back.txt\n";
    run(s);
    // The pages are known by their titles.
    const int title = 11;
    EXPECT_EQ(rows(screen("q1"), title), rows(Golden("title_timers"), title));
    EXPECT_EQ(rows(screen("q2"), title), rows(Golden("syspage_chanmon_mixer"), title));
    EXPECT_TRUE(MatchesGolden("main_page", screen("q3")));
    EXPECT_EQ(rows(screen("q4"), title), rows(Golden("syspage_chanmon_mixer"), title));
    EXPECT_EQ(rows(screen("q5"), title), rows(Golden("title_timers"), title));
    EXPECT_TRUE(MatchesGolden("main_page", screen("back"))) << "quick pages are not stacked";
}

TEST_F(PagesScenario, AStickMovesItsChannelBar) {
    // The shipped model shows channels 1-4 as bars; the elevator is channel 3, its bar at
    // (113, 34), 24 high, so 22 rows inside the frame.
    run(std::string(BOOT) +
        "lcd before.txt\ntap e\nwait 100\ntap e\nwait 100\ntap e\nwait 300\nlcd after.txt\n" +
        "print channels\n");
    std::string before = screen("before"), after = screen("after");
    EXPECT_TRUE(MatchesGolden("main_page", before));
    size_t at = output.find("channels: ");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream values(output.substr(at + 10));
    int ch[4] = {};
    values >> ch[0] >> ch[1] >> ch[2] >> ch[3];
    ASSERT_GT(ch[2], 0) << output;
    auto filled = [](const std::string &scr) {
        int n = 0;
        for (int y = 35; y < 57; y++)
            n += scr[(size_t)y * 129 + 114] == '#';
        return n;
    };
    EXPECT_EQ(filled(before), 11) << "centred";
    EXPECT_EQ(filled(after), 22 * (ch[2] + 10000) / 20000);
    // Nothing else on the page changed.
    for (size_t i = 0; i < after.size(); i++) {
        int x = (int)(i % 129), y = (int)(i / 129);
        if (after[i] != before[i]) {
            EXPECT_TRUE(x >= 113 && x <= 121 && y >= 34 && y <= 57) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(PagesScenario, SysPageUsbHoldsTheFirmwareUntilEnterAgain) {
    // Main menu, third entry; ENTER turns the drive on, the next ENTER off.
    run(std::string(BOOT) + "tap Return\nwait 200\ntap Down\nwait 200\ntap Down\nwait 200\ntap Return\nwait "
                            "300\nlcd usb_off.txt\n"
                            "tap Return\nwait 500\nlcd usb_on.txt\nwait 2000\nlcd usb_still_on.txt\n"
                            "tap Return\nwait 300\nlcd usb_back.txt\ntap Escape\nwait 300\nlcd menu.txt\n");
    EXPECT_TRUE(MatchesGolden("syspage_usb_off", screen("usb_off")));
    EXPECT_TRUE(MatchesGolden("syspage_usb_on", screen("usb_on")));
    EXPECT_EQ(screen("usb_still_on"), screen("usb_on"));
    EXPECT_EQ(screen("usb_back"), screen("usb_off"));
    EXPECT_EQ(rows(screen("menu"), 11), rows(Golden("main_menu"), 11)) << "EXIT goes back to the menu";
    // The firmware waited in the drive mode for ENTER to be pressed and let go again.
    EXPECT_NE(output.find("Wait Press\nPressed\nWait Release\n"), std::string::npos) << output;
}
