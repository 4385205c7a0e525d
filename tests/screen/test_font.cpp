// The ".fon" reader, font names and numbers, UTF-8 text and measuring.
#include "screen_test.h"

#include "screen/lcd.h"

#include <cstring>
#include <map>

namespace {
using Rows = std::vector<std::string>;

// A ".fon" file: ranges in the given order, glyphs as rows of '#' and '.' (all `height` rows
// high); a code point of a range without a glyph gets an empty one.
std::string MakeFont(int height, const std::vector<std::pair<u16, u16>> &ranges,
                     const std::map<u32, Rows> &glyphs) {
    int per_col = (height - 1) / 8 + 1;
    std::vector<u32> order;
    for (auto [first, last] : ranges)
        for (u32 c = first; c <= last; c++)
            order.push_back(c);
    size_t table = 1 + 4 * (ranges.size() + 1) + 3 * (order.size() + 1);
    std::string data, offsets;
    auto put24 = [&](size_t v) {
        offsets += (char)(v & 0xFF);
        offsets += (char)((v >> 8) & 0xFF);
        offsets += (char)((v >> 16) & 0xFF);
    };
    for (u32 c : order) {
        put24(table + data.size());
        auto g = glyphs.find(c);
        if (g == glyphs.end()) continue;
        const Rows &rows = g->second;
        for (size_t col = 0; col < rows[0].size(); col++)
            for (int b = 0; b < per_col; b++) {
                u8 byte = 0;
                for (int bit = 0; bit < 8; bit++) {
                    size_t row = (size_t)(b * 8 + bit);
                    if (row < rows.size() && rows[row][col] == '#') byte |= (u8)(1 << bit);
                }
                data += (char)byte;
            }
    }
    put24(table + data.size());
    std::string out(1, (char)height);
    auto put16 = [&](unsigned v) {
        out += (char)(v & 0xFF);
        out += (char)(v >> 8);
    };
    for (auto [first, last] : ranges) {
        put16(first);
        put16(last);
    }
    put16(0);
    put16(0);
    return out + offsets + data;
}

const Rows A7 = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "....."};
const Rows B7 = {"####.", "#...#", "####.", "#...#", "#...#", "####.", "....."};
const Rows Q7 = {"##.", "..#", ".#.", ".#.", "...", ".#.", "..."};
const Rows E7 = {"..#", ".#.", "###", "#.#", "##.", "#..", ".##"};

// Font "t7": '?' first (the glyph for code points outside every range), then A, B and C
// (C has no glyph), then U+00E9.
void write_t7() {
    WriteFile("media/t7.fon", MakeFont(7, {{'?', '?'}, {'A', 'C'}, {0xE9, 0xE9}},
                                       {{'?', Q7}, {'A', A7}, {'B', B7}, {0xE9, E7}}));
}

class Font : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // No font left open by an earlier test under a number that this one names anew.
        LCD_SetFont(0);
        memset(FontNames, 0, sizeof FontNames);
        LCD_SetFontColor(0xFFFF);
    }
    // Registers and selects a font by name.
    u8 use(const char *name) {
        u8 n = FONT_GetFromString(name);
        LCD_SetFont(n);
        return n;
    }
};

Rows blank(int w, int h) {
    return Rows((size_t)h, std::string((size_t)w, '.'));
}
} // namespace

// A column takes (height - 1) / 8 + 1 bytes; bit 0 of each byte is its upper row.
TEST_F(Font, GlyphBytesPerColumn) {
    for (int height : {1, 7, 8, 9, 12, 16, 17, 24}) {
        Rows g;
        for (int r = 0; r < height; r++)
            g.push_back(std::string(5, '.').replace((size_t)(r % 5), 1, "#"));
        g.back() = "#.#.#"; // the last row, the highest bits of the last byte
        std::string name = "h" + std::to_string(height);
        WriteFile("media/" + name + ".fon", MakeFont(height, {{'A', 'A'}}, {{'A', g}}));
        ASSERT_NE(use(name.c_str()), 0);
        u16 w = 0, h = 0;
        LCD_GetCharDimensions('A', &w, &h);
        EXPECT_EQ(w, 5) << "height " << height;
        EXPECT_EQ(h, height);
        LCD_Clear(0);
        LCD_PrintCharXY(3, 2, 'A');
        EXPECT_EQ(ScreenRect(3, 2, 5, height), g) << "height " << height;
    }
}

TEST_F(Font, MeasuringCountsTheGapAfterEveryCharacter) {
    write_t7();
    use("t7");
    const struct {
        const char *text;
        u16 w, h;
    } cases[] = {
        {"AB", 12, 7}, {"A\nB", 6, 15},    {"", 0, 7}, {"A\n", 6, 15}, {"AB\nA\n\nBA?", 16, 31},
        {"?", 4, 7},   {"\xC3\xA9", 4, 7}, // U+00E9, two bytes of UTF-8, one glyph
        {"C", 1, 7},                       // a glyph without columns still takes its gap
    };
    for (const auto &c : cases) {
        u16 w = 99, h = 99;
        LCD_GetStringDimensions((const u8 *)c.text, &w, &h);
        EXPECT_EQ(w, c.w) << '"' << c.text << '"';
        EXPECT_EQ(h, c.h) << '"' << c.text << '"';
    }
}

TEST_F(Font, PrintingAdvancesAndNewlineReturns) {
    write_t7();
    use("t7");
    LCD_PrintStringXY(10, 20, "A\nB");
    EXPECT_EQ(ScreenRect(10, 20, 5, 7), A7);
    EXPECT_EQ(ScreenRect(10, 28, 5, 7), B7) << "B goes under A, one pixel lower than the font height";
    EXPECT_EQ(ScreenRect(10, 27, 5, 1), blank(5, 1));

    LCD_Clear(0);
    LCD_SetXY(0, 0);
    LCD_PrintString("AB");
    LCD_PrintChar(0xE9);
    EXPECT_EQ(ScreenRect(0, 0, 5, 7), A7);
    EXPECT_EQ(ScreenRect(6, 0, 5, 7), B7);
    EXPECT_EQ(ScreenRect(12, 0, 3, 7), E7);
    EXPECT_EQ(ScreenRect(5, 0, 1, 7), blank(1, 7));
}

TEST_F(Font, CodePointOutsideEveryRangeUsesTheFirstGlyph) {
    write_t7();
    use("t7");
    LCD_PrintStringXY(0, 0, "Z\xE2\x82\xAC"); // Z and the euro sign
    EXPECT_EQ(ScreenRect(0, 0, 3, 7), Q7);
    EXPECT_EQ(ScreenRect(4, 0, 3, 7), Q7);
    u16 w, h;
    LCD_GetCharDimensions('Z', &w, &h);
    EXPECT_EQ(w, 3);
}

TEST_F(Font, MissingGlyphDrawsNothingButAdvances) {
    write_t7();
    use("t7");
    EXPECT_EQ(console_of(([&] { LCD_PrintStringXY(0, 0, "ACB"); })), "Could not locate character U-0043\n");
    EXPECT_EQ(ScreenRect(0, 0, 5, 7), A7);
    EXPECT_EQ(ScreenRect(5, 0, 2, 7), blank(2, 7));
    EXPECT_EQ(ScreenRect(7, 0, 5, 7), B7);
}

TEST_F(Font, TextLiesOverWhatIsThere) {
    write_t7();
    use("t7");
    LCD_FillRect(0, 0, 20, 10, 0xFFFF);
    LCD_SetFontColor(0);
    LCD_PrintStringXY(1, 1, "A");
    Rows want = blank(7, 9);
    for (auto &row : want)
        row = std::string(7, '#');
    for (int r = 0; r < 7; r++)
        for (int c = 0; c < 5; c++)
            if (A7[r][c] == '#') want[r + 1][c + 1] = '.';
    EXPECT_EQ(ScreenRect(0, 0, 7, 9), want);
}

TEST_F(Font, GlyphLargerThanTheBufferIsCut) {
    Rows wide7(7, std::string(90, '#'));
    Rows wide12(12, std::string(50, '#'));
    WriteFile("media/w7.fon", MakeFont(7, {{'W', 'W'}}, {{'W', wide7}}));
    WriteFile("media/w12.fon", MakeFont(12, {{'W', 'W'}}, {{'W', wide12}}));
    const struct {
        const char *name;
        u16 width;
    } cases[] = {{"w7", 80}, {"w12", 40}};
    for (const auto &c : cases) {
        use(c.name);
        u16 w, h;
        LCD_GetStringDimensions((const u8 *)"W", &w, &h);
        EXPECT_EQ(w, c.width + 1) << c.name;
        LCD_Clear(0);
        EXPECT_EQ(console_of(([&] { LCD_PrintStringXY(0, 0, "W"); })),
                  "Character '0087' is larger than allowed size\n");
        EXPECT_EQ(PixelsOn(), c.width * h) << c.name;
    }
}

TEST_F(Font, NamesAndNumbers) {
    EXPECT_EQ(FONT_GetFromString("Bold"), 1);
    EXPECT_EQ(FONT_GetFromString("bold"), 1);
    EXPECT_EQ(FONT_GetFromString("BOLD"), 1);
    // Names are cut to 8 characters, and so are the names looked up.
    EXPECT_EQ(FONT_GetFromString("longfontname"), 2);
    EXPECT_STREQ(FontNames[1], "longfont");
    EXPECT_EQ(FONT_GetFromString("LongFontXYZ"), 2);
    for (int i = 3; i <= 10; i++)
        EXPECT_EQ(FONT_GetFromString(("f" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(FONT_GetFromString("eleventh"), 0); })),
              "Unknown font: eleventh\n");
    EXPECT_EQ(FONT_GetFromString("f10"), 10) << "known names are still found";
}

// A font name becomes "media/<name>.fon": it must stay a plain name in that folder.
TEST_F(Font, NamesThatLeaveTheMediaFolderAreRefused) {
    for (const char *bad : {"../tx", "a/b", "/etc/x", "a\\b", "..", ""}) {
        EXPECT_EQ(console_of(([&] { EXPECT_EQ(FONT_GetFromString(bad), 0) << bad; })),
                  std::string("Font name not allowed: ") + bad + "\n");
    }
    EXPECT_EQ(FontNames[0][0], 0) << "no slot was used";
    EXPECT_EQ(FONT_GetFromString("x.y"), 1);
}

TEST_F(Font, SetFontKeepsTheCurrentOneWhenAnotherCannotBeOpened) {
    write_t7();
    u8 t7 = FONT_GetFromString("t7");
    u8 none = FONT_GetFromString("nofont");
    EXPECT_EQ(LCD_SetFont(t7), 0);
    EXPECT_EQ(LCD_GetFont(), t7);

    // The same number does not reopen the file: it works even though the file is gone.
    ASSERT_EQ(remove("media/t7.fon"), 0);
    EXPECT_EQ(LCD_SetFont(t7), t7);
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(ScreenRect(0, 0, 5, 7), A7);

    write_t7();
    EXPECT_EQ(console_of(([&] {
                  EXPECT_EQ(LCD_SetFont(none), t7);
                  EXPECT_EQ(LCD_SetFont(42), t7);
              })),
              "Couldn't open font file: media/nofont.fon\nUnknown font number: 42\n");
    EXPECT_EQ(LCD_GetFont(), t7);
    LCD_PrintStringXY(0, 10, "B");
    EXPECT_EQ(ScreenRect(0, 10, 5, 7), B7);
}

// With no font open, text touches no file, draws nothing and measures nothing.
TEST_F(Font, NoFontDrawsAndMeasuresNothing) {
    write_t7();
    use("t7");
    EXPECT_EQ(LCD_SetFont(0), 1);
    ASSERT_EQ(remove("media/t7.fon"), 0);
    u16 w = 1, h = 1;
    std::string out = console_of([&] {
        LCD_PrintStringXY(0, 0, "AB\nA");
        LCD_PrintCharXY(10, 10, 'A');
        LCD_GetStringDimensions((const u8 *)"AB\nA", &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        LCD_GetCharDimensions('A', &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(PixelsOn(), 0);
}

// The range table holds 20 ranges: later ones still count for where the glyph offsets
// start, and their characters are drawn as missing ones.
TEST_F(Font, MoreThanTwentyRanges) {
    std::vector<std::pair<u16, u16>> ranges;
    std::map<u32, Rows> glyphs;
    for (int i = 0; i < 25; i++) {
        u16 c = (u16)(0x100 + 3 * i);
        ranges.push_back({c, (u16)(c + 1)}); // two code points each
        glyphs[c] = Rows(8, std::string((size_t)i + 1, '#'));
    }
    WriteFile("media/many.fon", MakeFont(8, ranges, glyphs));
    EXPECT_EQ(console_of([&] { use("many"); }), "Font many has 25 ranges, only 20 are used\n");
    for (int i = 0; i < 25; i++) {
        u16 w, h;
        LCD_GetCharDimensions(0x100 + 3 * i, &w, &h);
        EXPECT_EQ(w, i < 20 ? i + 1 : 1) << "range " << i;
    }
    LCD_PrintCharXY(0, 0, 0x100 + 3 * 19);
    EXPECT_EQ(PixelsOn(), 20 * 8);
}

TEST_F(Font, BrokenFontFiles) {
    std::string good = MakeFont(7, {{'A', 'B'}}, {{'A', A7}, {'B', B7}});
    std::string far = good;
    far[1 + 8 + 3] = (char)0x7F; // B's glyph starts far beyond the end of the file
    const struct {
        const char *what;
        std::string data;
        const char *message;
    } cases[] = {
        {"empty", "", "Failed to read height from font\n"},
        {"height 0", std::string(1, '\0') + good.substr(1), "Failed to read height from font\n"},
        {"height only", good.substr(0, 1), "Failed to parse font range table\n"},
        {"range table cut", good.substr(0, 7), "Failed to parse font range table\n"},
        {"offsets cut", good.substr(0, 11), "Could not locate character U-0041\n"},
        {"glyph beyond the end", far, "Could not locate character U-0042\n"},
    };
    for (const auto &c : cases) {
        memset(FontNames, 0, sizeof FontNames);
        LCD_SetFont(0);
        LCD_Clear(0);
        WriteFile("media/bad.fon", c.data);
        std::string out = console_of([&] {
            use("bad");
            LCD_PrintStringXY(0, 0, "B");
            LCD_PrintStringXY(0, 10, "A");
        });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    }
}

// An opened font is read into memory whole, so its file is not needed to draw; a file too big
// for that is read glyph by glyph and draws the same.
TEST_F(Font, FontsInMemoryAndFromTheFileDrawTheSame) {
    // Thousands of empty code points make the offset table alone larger than the buffer.
    const std::string big = MakeFont(7, {{'A', 'A'}, {0x100, 0x100 + 8000}}, {{'A', A7}});
    ASSERT_GT(big.size(), 16384u);
    WriteFile("media/big7.fon", big);
    write_t7();
    for (const char *name : {"t7", "big7"}) {
        u8 n = use(name);
        ASSERT_NE(n, 0) << name;
        // Rewritten in place: what was read at opening is what is drawn.
        if (std::string(name) == "t7") WriteFile("media/t7.fon", std::string(big.size(), '\x01'));
        LCD_Clear(0);
        LCD_PrintStringXY(1, 1, "A");
        EXPECT_EQ(ScreenRect(1, 1, 5, 7), A7) << name;
        u16 w = 0, h = 0;
        LCD_GetStringDimensions((const u8 *)"AA", &w, &h);
        EXPECT_EQ(w, 12) << name;
        EXPECT_EQ(h, 7) << name;
    }
}
