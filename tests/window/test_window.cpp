// The real emulator window on a private X display: layout, display, panels, keys, mouse, zoom,
// key help, display snapshots, power key and the close dialog.
#include "desktop.h"
#include "sim_runner.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int WIN_W = 596, WIN_H = 306;
constexpr int BOX_X = 0, BOX_Y = 89, BOX_W = 256, BOX_H = 128;
constexpr Rgb OFF{0xAA, 0xAA, 0xAA}, ON{0, 0, 0};

class Window : public EmulatorWindowTest {
  protected:
    // The display's enlargement; a test that changes it passes --zoom in emu_args too.
    int zoom = 2;
    int disp_w() const { return 128 * zoom; }
    int disp_h() const { return 64 * zoom; }
    int win_w() const { return disp_w() + 340; }
    int win_h() const { return disp_h() > 306 ? disp_h() : 306; }
    int box_y() const { return (win_h() - disp_h()) / 2; }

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
        return shot.ok() && shot.width == win_w() && shot.height == win_h();
    }
    // Where the panel field of input 1..20 is in the window.
    int field_x(int input) const { return disp_w() + (input <= 10 ? 110 : 270); }
    int field_y(int input) const { return input <= 10 ? 5 + 20 * (input - 1) : 20 * (input - 1) - 195; }
    // The panel field of input 1..20, as it looks in the last screenshot.
    std::vector<Rgb> field(int input) const { return shot.crop(field_x(input), field_y(input), 60, 15); }
    // The field of output channel 1..12.
    std::vector<Rgb> channel(int ch) const {
        int k = ch - 1;
        return shot.crop(disp_w() + 60 + 110 * (k / 4), win_h() - (4 - k % 4) * 20 - 5, 50, 15);
    }
    std::vector<Rgb> display() const { return shot.crop(0, box_y(), disp_w(), disp_h()); }
    void key(const std::string &k) { desk->run("xdotool key " + k); }
    // The mouse, in window coordinates: "mousemove X Y" and the like.
    void mouse(const std::string &cmds) { desk->run("xdotool " + cmds); }
    std::string at(int x, int y) const {
        return "mousemove --window " + std::to_string(win) + " " + std::to_string(x) + " " +
               std::to_string(y) + " ";
    }
    std::string on_field(int input, int dx = 0) const {
        return at(field_x(input) + 30 + dx, field_y(input) + 7);
    }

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

// At rest input 7 (RUD DR0) reads +100 % and input 8 (RUD DR1) -100 %: the fields to compare a
// stick's ends with.
TEST_F(Window, MouseDragsSticksWheelStepsThemAndClickFlipsSwitches) {
    ASSERT_TRUE(snap());
    std::vector<Rgb> centre = field(4);
    // Six pixels a step: thirty to the right take the centred stick to its top.
    mouse(on_field(1) + "mousedown 1 " + on_field(1, 15) + on_field(1, 30) + "mouseup 1");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) == field(7); })) << "input 1 at +100 %";
    EXPECT_EQ(field(4), centre) << "other sticks stay";
    // Dragging on: the stick stops at the bottom and comes back from there.
    mouse(on_field(1) + "mousedown 1 " + on_field(1, -60) + on_field(1, -90) + "mouseup 1");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) == field(8); })) << "input 1 at -100 %";
    // Up moves a control up: eighteen pixels up are three steps, where the keys put the
    // centred knob AUX5 (input 6) with two presses down from its top.
    mouse(on_field(6) + "mousedown 1 " + at(field_x(6) + 30, field_y(6) - 11) + "mouseup 1");
    ASSERT_TRUE(eventually([&] { return snap() && field(6) != field(4); }));
    std::vector<Rgb> dragged = field(6);
    key("y y");
    EXPECT_TRUE(eventually([&] { return snap() && field(6) == field(7); })) << "at the top after two more";
    key("h h");
    EXPECT_TRUE(eventually([&] { return snap() && field(6) == dragged; })) << "keys and mouse agree";

    // The wheel steps the knob AUX4 (input 5, centred): five notches up, the top.
    mouse(on_field(5) + "click --repeat 5 4");
    EXPECT_TRUE(eventually([&] { return snap() && field(5) == field(7); }));
    mouse(on_field(5) + "click --repeat 10 5");
    EXPECT_TRUE(eventually([&] { return snap() && field(5) == field(8); }));

    // A click on ELE DR0 (input 9) flips ELE DR: DR0 now -100 %, DR1 +100 %.
    mouse(on_field(9) + "click 1");
    EXPECT_TRUE(eventually([&] { return snap() && field(9) == field(8) && field(10) == field(7); }));
    // A click on a stick field without a drag leaves it where it is.
    snap();
    std::vector<Rgb> before = field(1);
    mouse(on_field(1) + "click 1");
    key("x");
    EXPECT_TRUE(eventually([&] { return snap() && field(7) == field(9); }));
    EXPECT_EQ(field(1), before);
}

TEST_F(Window, F1ShowsTheKeyHelpOverThePanelsUntilAKeyIsPressed) {
    ASSERT_TRUE(snap());
    std::vector<Rgb> input1 = field(1), ch1 = channel(1);
    key("F1");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) != input1 && channel(1) != ch1; }));
    // The mouse does not reach the hidden fields.
    mouse(on_field(9) + "click 1");
    // The key that ends the help does nothing else: the stick stays centred.
    key("r");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) == input1 && channel(1) == ch1; }));
    EXPECT_EQ(field(9), field(7)) << "ELE DR not flipped";
    key("r");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) != input1; })) << "keys work again";
}

namespace {
// The display snapshots in a folder.
std::vector<std::string> snapshots(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind("varo10-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".png")
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}
} // namespace

class ZoomedWindow : public Window, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        zoom = GetParam();
        emu_args = {"--zoom", std::to_string(zoom)};
        Window::SetUp();
    }
};

// The window grows with the display; the panels keep their places right of it. F2 saves the
// display as it is shown, in the folder the emulator was started in, and says so.
TEST_P(ZoomedWindow, DisplayGrowsAndSnapshotSavesWhatIsShown) {
    ASSERT_TRUE(snap());
    EXPECT_EQ(field(4), field(1)) << "the panel moved with the display";
    key("r");
    ASSERT_TRUE(eventually([&] { return snap() && field(1) != field(4); }));
    // Whole pixels: every zoom x zoom block is one colour, grey or black.
    auto blocks_whole = [&] {
        if (!snap()) return false;
        for (int y = 0; y < disp_h(); y++)
            for (int x = 0; x < disp_w(); x++) {
                Rgb p = shot.at(x, box_y() + y);
                if (!(p == OFF) && !(p == ON)) return false;
                if (!(p == shot.at(x - x % zoom, box_y() + y - y % zoom))) return false;
            }
        return true;
    };
    ASSERT_TRUE(eventually(blocks_whole));
    // At the largest zooms the display is as high as the window.
    if (box_y() > 0) {
        EXPECT_FALSE(shot.at(0, box_y() - 1) == OFF);
    }
    EXPECT_FALSE(shot.at(disp_w(), box_y() + 1) == OFF);

    ASSERT_TRUE(snapshots(dir).empty());
    key("F2");
    ASSERT_TRUE(eventually([&] {
        return emu->console().find("Display saved as varo10-") != std::string::npos;
    })) << emu->console();
    std::vector<std::string> files = snapshots(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(emu->console().find("Display saved as " + files[0] + "\n"), std::string::npos)
        << emu->console();
    // varo10-YYYYMMDD-HHMMSS-mmm.png
    EXPECT_EQ(files[0].size(), std::string("varo10-20261225-213744-123.png").size()) << files[0];
    Screenshot png = read_png(dir + "/" + files[0]);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width, disp_w());
    EXPECT_EQ(png.height, disp_h());
    ASSERT_TRUE(snap());
    EXPECT_TRUE(png.pixels == display()) << "the snapshot is what the window shows";
}

INSTANTIATE_TEST_SUITE_P(Zoom, ZoomedWindow, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int> &p) {
                             return "Times" + std::to_string(p.param);
                         });

// A bad command line stops the emulator before it opens a window.
TEST(EmulatorArguments, BadOnesEndWithStatusTwo) {
#ifndef VARO10_EMU
    GTEST_SKIP() << "the emulator window is not built";
#else
    for (const char *args : {"--zoom 0", "--zoom 9", "--zoom", "--zoom 2x", "--zoom=", "--frobnicate"}) {
        std::string cmd = std::string("DISPLAY= '") + VARO10_EMU + "' " + args + " 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        int st = pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << args << ": " << out;
        EXPECT_NE(out.find("Usage: varo10-emu"), std::string::npos) << args << ": " << out;
    }
#endif
}

namespace {
// The shipped DEVO model (model 4) current: its receiver sends volts, temperatures, RPM and GPS.
class TelemetryPanel : public Window {
  protected:
    void prepare_files() override {
        std::string tx = dir + "/filesystem/varo10/tx.ini";
        ASSERT_EQ(system(("sed -i 's/^current_model=.*/current_model=4/' '" + tx + "'").c_str()), 0);
    }
    // The panel's rows from the top: Volt1, Volt2, Volt3, ...
    int row_y(int row) const { return 26 + 2 + 20 * row; }
    std::vector<Rgb> value_field(int row) const { return shot.crop(disp_w() + 70, row_y(row), 80, 18); }
    std::string on_value(int row) const { return at(disp_w() + 110, row_y(row) + 9); }
    std::string on_plus(int row) const { return at(disp_w() + 181, row_y(row) + 9); }
    // What the transmitter received for the row's value ("-" for nothing lately).
    std::vector<Rgb> received(int row) const { return shot.crop(disp_w() + 196, row_y(row), 120, 18); }
};
} // namespace

TEST_F(TelemetryPanel, F3OpensItValuesAreTypedOrSteppedAndReturnGivesTheKeysBack) {
    ASSERT_TRUE(snap());
    std::vector<Rgb> input1 = field(1);
    key("F3");
    ASSERT_TRUE(eventually([&] { return snap() && field(1) != input1; })) << "the panel covers the inputs";
    EXPECT_EQ(value_field(0), value_field(2)) << "no values set yet";

    // Typed: the field keeps what the receiver took (it shows nothing for a value refused).
    mouse(on_value(0) + "click 1");
    desk->run("xdotool type 5.0");
    key("Return");
    EXPECT_TRUE(eventually([&] { return snap() && value_field(0) != value_field(2); }));
    std::vector<Rgb> fifty = value_field(0);
    // It travels the protocol's receive path into the telemetry record.
    EXPECT_TRUE(eventually([&] { return snap() && received(0) != received(2); })) << "Volt1 received";
    // Stepped: a first press starts the value, a second moves it.
    mouse(on_plus(1) + "click 1");
    EXPECT_TRUE(eventually([&] { return snap() && value_field(1) != value_field(2); }));
    std::vector<Rgb> first = value_field(1);
    mouse(on_plus(1) + "click 1");
    EXPECT_TRUE(
        eventually([&] { return snap() && value_field(1) != first && value_field(1) != value_field(2); }));
    EXPECT_EQ(value_field(0), fifty);

    // After Return the keys drive the transmitter again, the panel still open.
    key("r");
    key("F3");
    EXPECT_TRUE(eventually([&] { return snap() && field(1) != input1 && field(1) != field(4); }))
        << "closed, input 1 moved by the key";
    // Opened again, the panel shows the values still set; "Clear all" forgets them.
    key("F3");
    EXPECT_TRUE(eventually([&] { return snap() && value_field(0) == fifty; }));
    mouse(at(disp_w() + 270, 13) + "click 1");
    EXPECT_TRUE(eventually(
        [&] { return snap() && value_field(0) == value_field(2) && value_field(1) == value_field(2); }));
}
