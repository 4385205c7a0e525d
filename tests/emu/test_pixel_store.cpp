// A run of pixels written at once lands exactly where as many single pixels would, clipping and
// wrapping included, and leaves the write position where they would.
#include "common.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A window, both corners included, and a run of count pixels written into it. Columns 10 to 40 are
// 31 wide, so a run of 31 fills exactly one row.
struct PixelWindow {
    const char *name;
    unsigned x0, y0, x1, y1;
    DrawDir dir;
    u32 count;
    unsigned color;
    bool shows = true; // some of the run lands on the display
};

// Counts are written as width times rows plus a remainder: columns 3 to 12 are 10 wide, so 10 * 6
// + 4 fills six rows and stops four pixels into the seventh. In PastTheRightEdge the window is 16
// wide from column 120, so only the first 8 pixels of a row can land. AboveTheTopWraps writes
// seven rows into a window of four.
const PixelWindow runs[] = {
    {"InsideOneRow", 10, 5, 40, 5, DRAW_NWSE, 31, 1},
    {"PartOfARow", 10, 5, 40, 5, DRAW_NWSE, 7, 1},
    {"SeveralRowsAndSomeMore", 3, 2, 12, 20, DRAW_NWSE, 10 * 6 + 4, 1},
    {"BackgroundOverInk", 0, 0, 127, 63, DRAW_NWSE, 50, 0},
    {"BackgroundRowsAcrossBytes", 7, 5, 100, 30, DRAW_NWSE, 94 * 20 + 3, 0},
    {"RowsOfOneColumn", 127, 3, 127, 40, DRAW_NWSE, 30, 1},
    {"WholeDisplay", 0, 0, 127, 63, DRAW_NWSE, 128 * 64, 1},
    {"PastTheRightEdge", 120, 10, 135, 12, DRAW_NWSE, 16 * 3, 1},
    {"BelowTheBottom", 5, 60, 9, 70, DRAW_NWSE, 5 * 11, 1},
    {"BottomToTop", 20, 30, 25, 40, DRAW_SWNE, 6 * 8 + 2, 1},
    {"AboveTheTopWraps", 20, 0, 25, 3, DRAW_SWNE, 6 * 7, 1},
    {"NegativeColumnLeftOfTheDisplay", 0xFFFE, 4, 3, 6, DRAW_NWSE, 6 * 3, 1, false},
    {"NegativeWidthWrapsEveryPixel", 30, 8, 20, 8, DRAW_NWSE, 5, 1},
    {"Nothing", 10, 10, 20, 20, DRAW_NWSE, 0, 1, false},
};

struct Result {
    std::string screen;
    // Where the next pixel would go. A run could paint the right picture and still leave this
    // wrong, and the drawing after it would then be misplaced.
    u16 x, y;
};

// The display half ink, half background, so both colours show.
void pattern() {
    LCD_Clear(0);
    // Row 0 inks columns 0, 2, 4 and so on, row 1 columns 1, 3, 5, so neighbouring pixels differ
    // in both directions and two pixels side by side change something in either colour.
    for (unsigned y = 0; y < 64; y++)
        for (unsigned x = (y % 2); x < 128; x += 2)
            LCD_DrawPixelXY(x, y, 1);
}

Result draw(const PixelWindow &r, bool at_once) {
    pattern();
    LCD_DrawStart(r.x0, r.y0, r.x1, r.y1, r.dir);
    if (at_once) {
        LCD_DrawPixels(r.color, r.count);
    } else {
        for (u32 i = 0; i < r.count; i++)
            LCD_DrawPixel(r.color);
    }
    LCD_DrawStop();
    return {SIM_LcdText(), gui.x, gui.y};
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type;
// without it a failing case would be shown as raw bytes.
void PrintTo(const PixelWindow &w, std::ostream *os) {
    *os << w.name;
}

class PixelRun : public ::testing::TestWithParam<PixelWindow> {};

TEST_P(PixelRun, WritesWhatAsManySinglePixelsWould) {
    const PixelWindow &r = GetParam();
    Result one_by_one = draw(r, false);
    Result at_once = draw(r, true);
    EXPECT_TRUE(at_once.screen == one_by_one.screen) << at_once.screen << "\nbut one by one:\n"
                                                     << one_by_one.screen;
    EXPECT_EQ(at_once.x, one_by_one.x);
    EXPECT_EQ(at_once.y, one_by_one.y);
    pattern();
    // Guards the table itself: a run that leaves the pattern unchanged could pass the comparisons
    // above with nothing drawn, so each case states whether it is meant to show.
    EXPECT_EQ(one_by_one.screen != SIM_LcdText(), r.shows);
}

INSTANTIATE_TEST_SUITE_P(Windows, PixelRun, ::testing::ValuesIn(runs),
                         [](const ::testing::TestParamInfo<PixelWindow> &i) {
                             return std::string(i.param.name);
                         });

// Every pixel of the display becomes a scale x scale block of its colour.
class Enlarged : public ::testing::TestWithParam<int> {};

TEST_P(Enlarged, RepeatsEveryPixel) {
    const int scale = GetParam();
    pattern();
    LCD_DrawPixelXY(127, 63, 0);
    // Scaling goes both ways, so at scale 2 the buffer holds four times the pixels, at three bytes
    // each. A byte that is never written keeps 0x55 and counts as wrong unless the image holds
    // that value too.
    std::vector<u8> out((size_t)LCD_WIDTH * scale * LCD_HEIGHT * scale * 3, 0x55);
    pixel_mult_scaled(out.data(), scale);
    const int w = LCD_WIDTH * scale;
    int wrong = 0;
    // Integer division takes an output pixel back to its source: at scale 2, (5, 3) must have the
    // colour of (2, 1). Mismatches are summed so that a bad scale gives one failure rather than
    // thousands.
    for (int y = 0; y < LCD_HEIGHT * scale; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++)
                wrong += out[((size_t)y * w + x) * 3 + c] !=
                         gui.image[((y / scale) * LCD_WIDTH + x / scale) * 3 + c];
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, Enlarged, ::testing::Values(1, 2, 3, LCD_MAX_SCALE),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "Times" + std::to_string(i.param);
                         });

TEST(DisplayPng, OnlyScalesTheWindowOffers) {
    for (int scale : {0, -1, LCD_MAX_SCALE + 1}) {
        FILE *fh = tmpfile();
        ASSERT_NE(fh, nullptr);
        EXPECT_FALSE(LCD_WritePng(fh, scale)) << scale;
        EXPECT_EQ(ftell(fh), 0) << "nothing written at " << scale;
        fclose(fh);
    }
}
} // namespace

namespace {
struct ColumnBits {
    const char *name;
    unsigned x, y;
    u8 bits;
    unsigned rows;
};

// Bit 0 is the top row: 0x80 at y = 10 inks only row 17, and 0xFF at y = 60 reaches rows 60 to 63
// before the display ends.
const ColumnBits columns[] = {
    {"AllEight", 10, 10, 0xFF, 8},
    {"SomeBits", 10, 10, 0xA5, 8},
    {"OnlyTheTopRows", 10, 10, 0xFF, 3},
    {"LastRowOnly", 10, 10, 0x80, 8},
    {"RunsOffTheBottom", 40, 60, 0xFF, 8},
    {"RightmostColumn", 127, 0, 0x5A, 8},
    {"RightOfTheDisplay", 128, 0, 0xFF, 8},
    {"NegativeColumn", 0xFFFF, 5, 0xFF, 8},
    {"NoBits", 10, 10, 0x00, 8},
};

void PrintTo(const ColumnBits &c, std::ostream *os) {
    *os << c.name;
}

class PixelBits : public ::testing::TestWithParam<ColumnBits> {};

TEST_P(PixelBits, DrawsWhatSinglePixelsFromTheTopWould) {
    const ColumnBits &c = GetParam();
    pattern();
    LCD_DrawStart(0, 0, 127, 63, DRAW_NWSE);
    for (unsigned r = 0; r < c.rows && r < 8; r++)
        if (c.bits & (1u << r)) LCD_DrawPixelXY(c.x, c.y + r, 1);
    const std::string one_by_one = SIM_LcdText();
    // Saved before the second drawing overwrites it. LCD_DrawPixelBits has to leave the write
    // position and xstart just as the single pixels do.
    const u16 x = gui.x, y = gui.y, xstart = gui.xstart;

    pattern();
    LCD_DrawStart(0, 0, 127, 63, DRAW_NWSE);
    LCD_DrawPixelBits(c.x, c.y, c.bits, c.rows, 1);
    EXPECT_TRUE(SIM_LcdText() == one_by_one) << SIM_LcdText() << "\nbut one by one:\n" << one_by_one;
    EXPECT_EQ(gui.x, x);
    EXPECT_EQ(gui.y, y);
    EXPECT_EQ(gui.xstart, xstart);
}

INSTANTIATE_TEST_SUITE_P(Columns, PixelBits, ::testing::ValuesIn(columns),
                         [](const ::testing::TestParamInfo<ColumnBits> &i) { return std::string(i.param.name); });
} // namespace

namespace {
// Columns of a glyph, drawn into the glyph's own window as text does.
struct Glyph {
    const char *name;
    unsigned x, y;
    unsigned height;
    std::vector<u8> cols; // (height - 1) / 8 + 1 bytes a column
    unsigned color = 1;
    bool shows = true; // some of it lands on the display
};

// Bytes go column by column, the topmost eight rows first: 0xFF, 0x0F at height 12 is a full
// column of twelve. AboveTheDisplay starts at -4, so the upper four bits of its bytes land on rows
// 0 to 3. ColumnsWrapAtSixteenBits shows its third and fourth columns, at 0 and 1, while
// LeftOfTheDisplay ends at 0xFFFD and shows none.
const Glyph glyphs[] = {
    {"SevenRows", 10, 10, 7, {0x3E, 0x09, 0x09, 0x3E, 0x00}},
    // Bits above the height are not drawn.
    {"BitsBelowTheHeightIgnored", 10, 10, 5, {0xFF, 0xE0, 0x1F}},
    {"TwelveRowsTwoBytesAColumn", 20, 3, 12, {0xFF, 0x0F, 0x01, 0x08, 0x80, 0xF0, 0xFF, 0xFF}},
    {"NotOnAByteRow", 7, 29, 16, {0x81, 0x81, 0x42, 0x24, 0x18, 0xFF}},
    {"ThreeBytesAColumn", 40, 30, 20, {0x01, 0x00, 0x08, 0xFF, 0xFF, 0x0F}},
    {"FourBytesAColumn", 70, 13, 30, {0x01, 0x80, 0xFF, 0xFF, 0xF0, 0x0F, 0x00, 0x20}},
    {"EndsOnTheLastRowAndColumn", 125, 52, 12, {0xFF, 0x0F, 0x81, 0x08, 0x00, 0x0C}},
    {"RightEdgeCutsColumns", 125, 5, 8, {0xFF, 0x81, 0x81, 0x81, 0xFF}},
    {"RightOfTheDisplay", 128, 5, 8, {0xFF, 0xFF}, 1, false},
    {"BottomCutsRows", 30, 58, 12, {0xFF, 0x0F, 0x55, 0x0A}},
    {"BelowTheDisplay", 30, 64, 8, {0xFF}, 1, false},
    {"LeftOfTheDisplay", 0xFFFA, 20, 8, {0x11, 0x22, 0x44, 0x88}, 1, false},
    // Positions are 16-bit: a column past 0xFFFF lands at the left edge.
    {"ColumnsWrapAtSixteenBits", 0xFFFE, 21, 8, {0x11, 0x22, 0x44, 0x88}},
    {"AboveTheDisplay", 50, 0xFFFC, 8, {0xFF, 0xF0}},
    {"BackgroundInk", 10, 10, 8, {0xFF, 0x5A, 0xFF}, 0},
    {"LastColumnEmpty", 60, 40, 8, {0x18, 0x00, 0x00}},
    {"Empty", 60, 40, 8, {0x00, 0x00}, 1, false},
};

void PrintTo(const Glyph &g, std::ostream *os) {
    *os << g.name;
}

class Columns : public ::testing::TestWithParam<Glyph> {};

TEST_P(Columns, DrawWhatSinglePixelsFromTheTopWould) {
    const Glyph &g = GetParam();
    // Rounded up to whole bytes: height 8 needs (8 - 1) / 8 + 1 = 1 byte and height 12 needs 2, so
    // 8 bytes of data at height 12 make 4 columns.
    const unsigned bytes = (g.height - 1) / 8 + 1;
    const unsigned width = (unsigned)g.cols.size() / bytes;
    auto window = [&] { LCD_DrawStart(g.x, g.y, g.x + width - 1, g.y + g.height - 1, DRAW_NWSE); };
    pattern();
    window();
    for (unsigned col = 0; col < width; col++)
        for (unsigned r = 0; r < g.height; r++)
            if (g.cols[col * bytes + r / 8] & (1u << (r % 8))) LCD_DrawPixelXY(g.x + col, g.y + r, g.color);
    const std::string one_by_one = SIM_LcdText();
    const u16 x = gui.x, y = gui.y, xstart = gui.xstart;

    pattern();
    window();
    LCD_DrawColumns(g.x, g.y, g.cols.data(), width, g.height, g.color);
    EXPECT_TRUE(SIM_LcdText() == one_by_one) << SIM_LcdText() << "\nbut one by one:\n" << one_by_one;
    EXPECT_EQ(gui.x, x);
    EXPECT_EQ(gui.y, y);
    EXPECT_EQ(gui.xstart, xstart);
    pattern();
    EXPECT_EQ(one_by_one != SIM_LcdText(), g.shows);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, Columns, ::testing::ValuesIn(glyphs),
                         [](const ::testing::TestParamInfo<Glyph> &i) { return std::string(i.param.name); });
} // namespace
