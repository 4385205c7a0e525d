// The real emulator window shows the main page of the shipped model once the splash is over,
// pixel for pixel the screen of the headless runner; ENTER opens the main menu.
#include "golden.h"
#include "sim_runner.h"
#include "window/desktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The display box of the window: the 128 x 64 display enlarged two times.
constexpr int BOX_X = 0, BOX_Y = 89, SCALE = 2;
constexpr Rgb ON{0, 0, 0};

// The display of a screenshot as 64 lines of 128 characters, '#' for a pixel that is on.
std::string display_text(const Screenshot &shot) {
    std::string text;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 128; x++)
            text += shot.at(BOX_X + SCALE * x, BOX_Y + SCALE * y) == ON ? '#' : '.';
        text += '\n';
    }
    return text;
}

class WindowMainPage : public EmulatorWindowTest {
  protected:
    // The display as the window shows it now ("" when no screenshot could be taken).
    std::string display() {
        Screenshot shot = take_screenshot(*desk, win);
        return shot.ok() && shot.width > BOX_X + 256 && shot.height > BOX_Y + 128 ? display_text(shot) : "";
    }
};
} // namespace

TEST_F(WindowMainPage, ShowsTheMainPageThenTheMenu) {
    std::string main = Golden("main_page");
    ASSERT_FALSE(main.empty());
    std::string shown;
    EXPECT_TRUE(eventually([&] { return (shown = display()) == main; }))
        << MatchesGolden("main_page", shown).message();
    // Held for a moment, as a finger would: the main loop sees the button down, then up.
    desk->run("xdotool windowfocus --sync " + std::to_string(win) + " keydown Return sleep 0.2 keyup Return");
    EXPECT_TRUE(eventually([&] { return (shown = display()) == Golden("main_menu"); }))
        << MatchesGolden("main_menu", shown).message();
    desk->run("xdotool key apostrophe");
    EXPECT_EQ(emu->wait_exit(), 0) << emu->console();
}
