// The shipped fonts and pictures: readable, the right sizes, and drawn as they were drawn.
#include "screen_test.h"

#include "screen/lcd.h"
#include "sim_runner.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

namespace {
// SetUp makes this the working folder, so the tests can name shipped files relatively, as in
// "media/splash.bmp".
const std::string fs = CORVANE_SOURCE_DIR "/filesystem/varo10/";

// A text drawing of media-src/: blocks separated by blank lines stand side by side.
std::vector<std::string> drawing(const std::string &name) {
    std::ifstream in(CORVANE_SOURCE_DIR "/media-src/" + name);
    std::vector<std::string> rows;
    // Index of the next row within the current block. A blank line sets it back to 0, so the next
    // block is appended to the right of the rows already there: two blocks of 11 lines, each 8
    // wide, give 11 rows of 16.
    size_t row = 0;
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        // Tested before the blank-line case, so a ';' line inside a block does not end it.
        if (!line.empty() && line[0] == ';') continue;
        if (line.empty()) {
            row = 0;
            continue;
        }
        // Only the first block, or lines of a later block taller than those before it, add new
        // rows; such extra rows start at the left edge, without padding.
        if (row == rows.size()) rows.emplace_back();
        rows[row++] += line;
        any = true;
    }
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. A
    // file that cannot be opened also ends up here, since the loop then reads no line.
    EXPECT_TRUE(any) << name;
    // Drawings may use '-' as well as '.' for an unlit pixel, while ScreenRect returns only '.'
    // for one.
    for (std::string &r : rows)
        for (char &c : r)
            if (c == '-') c = '.';
    return rows;
}

class Media : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(chdir(fs.c_str()), 0);
        // The name slots outlive a single test; emptying them leaves room for the six fonts looked
        // up below.
        memset(FontNames, 0, sizeof FontNames);
    }
};

const struct {
    const char *bmp, *source;
} pictures[] = {
    {"media/splash.bmp", "splash.txt"},           {"media/noicon.bmp", "noicon.txt"},
    {"media/toggle0.bmp", "toggle0.txt"},         {"media/toggle1.bmp", "toggle1.txt"},
    {"media/toggle2.bmp", "toggle2.txt"},         {"media/toggle3.bmp", "toggle3.txt"},
    {"modelico/heli.bmp", "modelico/heli.txt"},   {"modelico/plane.bmp", "modelico/plane.txt"},
    {"modelico/multi.bmp", "modelico/multi.txt"},
};
} // namespace

TEST_F(Media, PicturesAreTheirDrawings) {
    for (const auto &p : pictures) {
        std::vector<std::string> want = drawing(p.source);
        u16 w = 0, h = 0;
        ASSERT_EQ(LCD_ImageDimensions(p.bmp, &w, &h), 1) << p.bmp;
        // Only the first row gives the expected width; the full comparison below also catches a
        // drawing whose other rows differ in length.
        EXPECT_EQ(w, want[0].size()) << p.bmp;
        EXPECT_EQ(h, want.size()) << p.bmp;
        EXPECT_EQ(LCD_ImageIsTransparent(p.bmp), 0) << p.bmp;
        LCD_Clear(0);
        EXPECT_EQ(console_of(([&] { LCD_DrawImageFromFile(0, 0, p.bmp); })), "") << p.bmp;
        EXPECT_EQ(ScreenRect(0, 0, w, h), want) << p.bmp;
    }
}

TEST_F(Media, PictureSizesFitWhereTheyAreShown) {
    u16 w, h;
    // Toggle icons are 8 x 11 cells side by side.
    for (int i = 0; i < 4; i++) {
        std::string sheet = "media/toggle" + std::to_string(i) + ".bmp";
        ASSERT_EQ(LCD_ImageDimensions(sheet.c_str(), &w, &h), 1);
        EXPECT_EQ(h, 11) << sheet;
        EXPECT_EQ(w % 8, 0) << sheet;
        // A width of 0 would pass the modulo check above, so it is ruled out separately.
        EXPECT_GT(w, 0) << sheet;
    }
    // Model icons fill the main page's 52 x 36 model box.
    for (const char *icon :
         {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp", "media/noicon.bmp"}) {
        ASSERT_EQ(LCD_ImageDimensions(icon, &w, &h), 1) << icon;
        EXPECT_EQ(w, 52) << icon;
        EXPECT_EQ(h, 36) << icon;
    }
    // The splash picture is shown only up to 126 wide and above the version line.
    ASSERT_EQ(LCD_ImageDimensions("media/splash.bmp", &w, &h), 1);
    EXPECT_LE(w, 126);
    EXPECT_LE(h, 50);
}

TEST_F(Media, FontsCoverLatin1) {
    for (const char *name : {"micro", "tiny", "small", "normal", "bold", "big"}) {
        u8 n = FONT_GetFromString(name);
        std::string out = console_of([&] { LCD_SetFont(n); });
        // A font that cannot be opened leaves the previous one selected, so asking for the current
        // number tells whether this one really opened.
        ASSERT_EQ(LCD_GetFont(), n) << name;
        out += console_of([&] {
            for (u32 c = 0x20; c <= 0xFF; c++) {
                if (c > 0x7E && c < 0xA0) continue;
                u16 w, h;
                LCD_GetCharDimensions(c, &w, &h);
                EXPECT_GT(w, 0) << name << " U+" << std::hex << c;
                // Printed for its messages, not its pixels: a code point that is in a range but
                // has no glyph reports "Could not locate character", which ends up in out.
                // Overlapping at 0,0 therefore does no harm.
                LCD_PrintCharXY(0, 0, c);
            }
        });
        EXPECT_EQ(out, "") << name;
    }
}

// How the shipped fonts look; the golden was checked by eye.
TEST_F(Media, FontSamples) {
    int y = 0;
    const char *samples[][2] = {
        {"micro", "micro 12.34V 100mW"},   {"tiny", "tiny Trim + 0.5"},
        {"small", "small Model 1 -00:05"}, {"normal", "normal Ch1 100% \xC3\x84\xC3\xB6\xC3\xBC"},
        {"bold", "bold Safety"},           {"big", "big 01:02:05"},
    };
    for (const auto &s : samples) {
        LCD_SetFont(FONT_GetFromString(s[0]));
        LCD_SetFontColor(0xFFFF);
        LCD_PrintStringXY(0, (unsigned)y, s[1]);
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)s[1], &w, &h);
        // One blank row separates the samples: a font 7 high at y = 0 puts the next at y = 8. A
        // changed font height thus moves every later sample in the golden.
        y += h + 1;
    }
    EXPECT_SCREEN("fonts");
}

// USB mode at start-up (ENTER held): the USB picture, nothing else.
TEST(SimScreen, UsbModeShowsTheUsbPicture) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    SimRun run = run_sim(dir, "press Return\nwait 300\nlcd usb.txt\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Changing directory"), std::string::npos) << "the file system is not mounted";
    std::string golden = read_file(CORVANE_SOURCE_DIR "/tests/screen/golden/usb.txt");
    // An empty golden would equal an empty screen dump, so the comparison below means something
    // only once this holds.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(read_file(dir + "/usb.txt"), golden);
}
