// The real emulator window on a private X display: layout, display, panels, keys, power key
// and the close dialog.
#include "desktop.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int WIN_W = 596, WIN_H = 306;
constexpr int BOX_X = 0, BOX_Y = 89, BOX_W = 256, BOX_H = 128;
constexpr Rgb OFF{0xAA, 0xAA, 0xAA}, ON{0, 0, 0};

class Window : public EmulatorWindowTest {
  protected:
    void SetUp() override {
        EmulatorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The first pass of the main loop puts the sticks to their start positions: until then
        // every analog input reads -100 %, as RUD DR1 does at rest; after it the right stick's
        // horizontal axis is centred, whatever the stick mode.
        ASSERT_TRUE(eventually([&] { return snap() && field(1) != field(8); })) << emu->console();
        desk->run("xdotool windowfocus --sync " + std::to_string(win));
    }

    bool snap() {
        shot = take_screenshot(*desk, win);
        return shot.ok() && shot.width == WIN_W && shot.height == WIN_H;
    }
    // The panel field of input 1..20, as it looks in the last screenshot.
    std::vector<Rgb> field(int input) const {
        int i = input - 1;
        return shot.crop(i < 10 ? 366 : 526, i < 10 ? 5 + 20 * i : 20 * i - 195, 60, 15);
    }
    void key(const std::string &k) { desk->run("xdotool key " + k); }

    Screenshot shot;
};
} // namespace

TEST_F(Window, LayoutDisplayAndPanelFollowTheKeys) {
    ASSERT_TRUE(snap());
    EXPECT_EQ(shot.width, WIN_W);
    EXPECT_EQ(shot.height, WIN_H);
    // At rest inputs 1 and 4 (the horizontal axes) are centred in every stick mode.
    EXPECT_EQ(field(4), field(1));

    // "r" moves the right stick right one step; "f" brings it back.
    key("r");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) != field(4); }));
    EXPECT_EQ(field(5), field(4)) << "only input 1 moves";
    key("f");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) == field(4); }));

    // "x" flips the rudder dual-rate switch: RUD DR0 now reads -100 % and RUD DR1 +100 %, as
    // ELE DR1 and ELE DR0 do at rest.
    key("x");
    EXPECT_TRUE(eventually([&] { return snap() && field(7) == field(10) && field(8) == field(9); }));

    // Escape is the EXIT button, not a way to close the window: keys still work after it.
    key("Escape");
    key("r");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) != field(4); }));
    EXPECT_EQ(desk->windows().size(), 1u) << "no dialog";
    EXPECT_TRUE(emu->running());

    // Each key press redraws the window, the display box with it: the cleared display, grey.
    auto box_drawn = [&] {
        if (!snap()) return false;
        int off = 0;
        for (int y = BOX_Y; y < BOX_Y + BOX_H; y++)
            for (int x = BOX_X; x < BOX_X + BOX_W; x++) {
                Rgb p = shot.at(x, y);
                if (!(p == OFF) && !(p == ON)) return false;
                off += p == OFF;
            }
        return off > 0;
    };
    EXPECT_TRUE(eventually(box_drawn));
    // Just outside the box is the window's own background.
    for (int x : {0, 100, 255}) {
        EXPECT_FALSE(shot.at(x, BOX_Y - 1) == OFF) << x;
        EXPECT_FALSE(shot.at(x, BOX_Y + BOX_H) == OFF) << x;
    }
    EXPECT_FALSE(shot.at(BOX_X + BOX_W, BOX_Y + 10) == OFF);

    key("apostrophe");
    EXPECT_EQ(emu->wait_exit(), 0) << emu->console();
    EXPECT_NE(emu->console().find("Start\n"), std::string::npos) << emu->console();
}

TEST_F(Window, BackslashIsThePowerKeyToo) {
    key("backslash");
    EXPECT_EQ(emu->wait_exit(), 0) << emu->console();
}

TEST_F(Window, ClosingAsksSaveOrExitFirst) {
    ASSERT_TRUE(desk->close_window(win));
    // The choice dialog comes up as a second window, and the emulator waits for the answer.
    EXPECT_TRUE(eventually([&] { return desk->windows().size() >= 2 || !emu->running(); }));
    ASSERT_TRUE(emu->running()) << "ended without asking: " << emu->console();
    unsigned long dialog = 0;
    for (unsigned long w : desk->windows())
        if (w != win) dialog = w;
    ASSERT_NE(dialog, 0u);
    desk->run("xdotool windowfocus --sync " + std::to_string(dialog) + " key Return");
    EXPECT_EQ(emu->wait_exit(), 0) << emu->console();
}
