// The 16-bit BMP reader: both opaque formats, the transparent one, windows, and bad files.
#include "screen_test.h"

#include "screen/lcd.h"

#include <cstdio>

namespace {
// Odd width: every row carries two bytes of padding.
const std::vector<std::string> picture = {
    "#.#..##", //
    ".#.#..#", //
    "##...#.", //
    "..####.", //
    "#.....#",
};

// Cuts the expected result out of the source rows with the same offsets and size that the reader
// is given. Rows are indexed unchecked, so y + h must not exceed their number.
std::vector<std::string> window(const std::vector<std::string> &rows, int x, int y, int w, int h) {
    std::vector<std::string> out;
    for (int r = y; r < y + h; r++)
        out.push_back(rows[r].substr(x, w));
    return out;
}

// A pattern to draw over, so that "nothing drawn" and "kept" can be seen.
void fill_pattern() {
    // The fourth argument cycles through 1, 2 and 3, so neighbouring rows are not drawn with the
    // same setting.
    for (int y = 0; y < 64; y++)
        LCD_DrawDashedHLine(0, y, 128, 1 + y % 3, 0xFFFF);
}

using Bmp = ScreenTest;
} // namespace

// Drawing over a pattern instead of a blank display proves that '.' pixels are switched off, not
// merely left alone.
TEST_F(Bmp, OpaquePicturesDrawWhole) {
    for (BmpKind kind : {BmpKind::Opaque565, BmpKind::Opaque555}) {
        LCD_Clear(0);
        fill_pattern();
        WriteFile("pic.bmp", MakeBmp(picture, kind));
        std::string before = SIM_LcdText();
        LCD_DrawImageFromFile(10, 20, "pic.bmp");
        EXPECT_EQ(ScreenRect(10, 20, 7, 5), picture)
            << "compression " << (kind == BmpKind::Opaque555 ? 0 : 3);
        // Nothing outside the picture's box changed.
        std::string after = SIM_LcdText();
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 128; x++) {
                if (x < 10 || x >= 17 || y < 20 || y >= 25) {
                    // The box covers columns 10 to 16 and rows 20 to 24. ASSERT ends the test at
                    // the first stray pixel, where EXPECT could report thousands.
                    ASSERT_EQ(after[y * 129 + x], before[y * 129 + x]) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Bmp, WindowsOfAPicture) {
    WriteFile("pic.bmp", MakeBmp(picture, BmpKind::Opaque565));
    // In order: an inner window, the whole picture, its bottom right pixel, the right-hand
    // columns, the bottom rows, and a single row. Each stays within 7 x 5, for example 4 + 3 = 7
    // columns.
    const struct {
        int x_off, y_off, w, h;
    } cases[] = {{2, 1, 3, 2}, {0, 0, 7, 5}, {6, 4, 1, 1}, {4, 0, 3, 5}, {0, 3, 7, 2}, {1, 2, 5, 1}};
    for (const auto &c : cases) {
        LCD_Clear(0);
        LCD_DrawWindowedImageFromFile(30, 8, "pic.bmp", (s16)c.w, (s16)c.h, (u16)c.x_off, (u16)c.y_off);
        EXPECT_EQ(ScreenRect(30, 8, c.w, c.h), window(picture, c.x_off, c.y_off, c.w, c.h))
            << "window " << c.x_off << "," << c.y_off << " " << c.w << "x" << c.h;
        int on = 0;
        for (const std::string &row : window(picture, c.x_off, c.y_off, c.w, c.h))
            for (char ch : row)
                on += ch == '#';
        // The display was cleared first, so an equal total means that no pixel was lit outside the
        // window.
        EXPECT_EQ(PixelsOn(), on);
    }
    // A negative size takes the picture's own from the offset on... as long as it fits.
    LCD_Clear(0);
    // The width becomes 7, and rows 3 and 4 reach the bottom edge exactly: 3 + 2 = 5.
    LCD_DrawWindowedImageFromFile(0, 0, "pic.bmp", -1, 2, 0, 3);
    EXPECT_EQ(ScreenRect(0, 0, 7, 2), window(picture, 0, 3, 7, 2));
}

TEST_F(Bmp, TransparentPixelsKeepWhatIsUnderThem) {
    // Gaps at the start, in the middle and at the end of rows, and a full row after a row
    // with gaps: each must land in its own column.
    const std::vector<std::string> sprite = {
        "--##--", //
        "#.--.#", //
        "######", //
        "-....-", //
        "......", //
        "#----#",
    };
    WriteFile("t.bmp", MakeBmp(sprite, BmpKind::Transparent));
    EXPECT_EQ(LCD_ImageIsTransparent("t.bmp"), 1);
    fill_pattern();
    // Must be read before the sprite is drawn, as the drawing overwrites part of it.
    std::vector<std::string> under = ScreenRect(40, 30, 6, 6);
    LCD_DrawImageFromFile(40, 30, "t.bmp");
    std::vector<std::string> want = sprite;
    // Only '-' takes its value from the display; '.' stays in the expected rows, since background
    // pixels are opaque and must clear the pattern.
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 6; c++)
            if (want[r][c] == '-') want[r][c] = under[r][c];
    EXPECT_EQ(ScreenRect(40, 30, 6, 6), want);

    // A window out of the middle follows the same rule.
    LCD_Clear(0);
    fill_pattern();
    under = ScreenRect(0, 0, 4, 3);
    // This takes columns 1 to 4 of rows 3 to 5: two rows of background, then a row of nothing but
    // gaps, where the pattern must survive whole.
    LCD_DrawWindowedImageFromFile(0, 0, "t.bmp", 4, 3, 1, 3);
    want = window(sprite, 1, 3, 4, 3);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            if (want[r][c] == '-') want[r][c] = under[r][c];
    EXPECT_EQ(ScreenRect(0, 0, 4, 3), want);
}

TEST_F(Bmp, WindowOutOfBoundsDrawsNothing) {
    WriteFile("pic.bmp", MakeBmp(picture, BmpKind::Opaque565));
    std::string out = console_of([&] {
        // The first window is too wide, 2 + 6 = 8 against 7, and the second too tall, 1 + 5 = 6
        // against 5. The bounds in the messages are these sums of offset and size.
        LCD_DrawWindowedImageFromFile(0, 0, "pic.bmp", 6, 2, 2, 0);
        LCD_DrawWindowedImageFromFile(0, 0, "pic.bmp", 7, 5, 0, 1);
    });
    EXPECT_EQ(out, "DEBUG: LCD_DrawWindowedImageFromFile (pic.bmp): Dimensions asked for are out of bounds\n"
                   "size: (7 x 5) bounds(8 x 2)\n"
                   "DEBUG: LCD_DrawWindowedImageFromFile (pic.bmp): Dimensions asked for are out of bounds\n"
                   "size: (7 x 5) bounds(7 x 6)\n");
    EXPECT_EQ(PixelsOn(), 0);
}

TEST_F(Bmp, MissingFileClearsItsBox) {
    // Starts with every pixel on, so that clearing a box shows.
    LCD_FillRect(0, 0, 128, 64, 0xFFFF);
    EXPECT_EQ(console_of(([&] {
                  LCD_DrawWindowedImageFromFile(5, 7, "nothere.bmp", 20, 10, 0, 0);
                  LCD_DrawImageFromFile(50, 50, "nothere.bmp"); // no size known: nothing to clear
                  // A zero width prints nothing, which is why three calls give two messages.
                  LCD_DrawWindowedImageFromFile(50, 50, "nothere.bmp", 0, 10, 0, 0);
              })),
              "DEBUG: LCD_DrawWindowedImageFromFile: Image not found: nothere.bmp\n"
              "DEBUG: LCD_DrawWindowedImageFromFile: Image not found: nothere.bmp\n");
    // The 200 pixels are the 20 x 10 box of the first call; the other two calls must leave the
    // display as it was.
    EXPECT_EQ(PixelsOn(), 128 * 64 - 200);
    for (const std::string &row : ScreenRect(5, 7, 20, 10))
        EXPECT_EQ(row, std::string(20, '.'));
}

// Each case spoils one aspect of a good file, and the expected message tells which check caught
// it. The display must stay untouched, so a refusal has to come before any drawing.
TEST_F(Bmp, BadHeadersAreRefused) {
    const std::string good = MakeBmp(picture, BmpKind::Opaque565);
    const char *buffer = "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n";
    const char *format = "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n";
    const char *second = "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n";
    struct Case {
        const char *what;
        std::string data;
        const char *message;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", "", buffer});
    // One byte short of the 70-byte header.
    cases.push_back({"header cut short", good.substr(0, 69), buffer});
    std::string d = good;
    d[1] = 'A';
    cases.push_back({"not BM", d, buffer});
    d = good;
    SetLe16(d, 26, 2);
    cases.push_back({"two planes", d, format});
    d = good;
    SetLe16(d, 28, 24);
    cases.push_back({"24 bits", d, format});
    d = good;
    SetLe32(d, 30, 1);
    cases.push_back({"compression 1", d, format});
    d = good;
    // Two masks are enough: blue is 0x1F in both layouts, and the alpha mask at 66 is still zero
    // in an opaque file.
    SetLe32(d, 54, 0x7C00);
    SetLe32(d, 58, 0x3E0);
    cases.push_back({"5-5-5 masks without alpha", d, second});
    d = MakeBmp(picture, BmpKind::Transparent);
    // Reaches the same four masks as the case before, this time from a transparent file.
    SetLe32(d, 66, 0);
    cases.push_back({"transparent masks without alpha", d, second});
    for (const Case &c : cases) {
        LCD_Clear(0);
        fill_pattern();
        std::string before = SIM_LcdText();
        WriteFile("bad.bmp", c.data);
        EXPECT_EQ(console_of(([&] { LCD_DrawImageFromFile(0, 0, "bad.bmp"); })), c.message) << c.what;
        EXPECT_EQ(SIM_LcdText(), before) << c.what;
    }
}

// Sizes beyond 16 bits: the offset of a window's first row would overflow.
TEST_F(Bmp, PicturesTooLargeAreRefused) {
    // The middle two cases put one dimension at 65536, just past 16 bits, and keep the other at
    // its true size. The outer two have a width with the top bit set, which would be negative if
    // read as signed.
    const struct {
        unsigned w, h;
    } cases[] = {{0xFFFFFFFF, 0xFFFFFFFF}, {0x10000, 5}, {7, 0x10000}, {0x80000001, 0x7FFFFFFF}};
    for (const auto &c : cases) {
        // Only the header lies about the size; the file still holds five rows of seven pixels.
        std::string d = MakeBmp(picture, BmpKind::Opaque565);
        SetLe32(d, 18, c.w);
        SetLe32(d, 22, c.h);
        WriteFile("huge.bmp", d);
        LCD_Clear(0);
        fill_pattern();
        std::string before = SIM_LcdText();
        std::string out = console_of([&] {
            LCD_DrawImageFromFile(0, 0, "huge.bmp");
            // In the case that is 7 wide, this window is also out of bounds, 8 + 8 = 16 columns.
            // The same message is expected there, so the size check has to come before the bounds
            // check.
            LCD_DrawWindowedImageFromFile(0, 0, "huge.bmp", 8, 8, 8, 0); // as a toggle icon is drawn
        });
        char size[64];
        snprintf(size, sizeof size, "%u x %u\n", c.w, c.h);
        std::string line =
            std::string("DEBUG: LCD_DrawWindowedImageFromFile (huge.bmp): Picture too large: ") + size;
        EXPECT_EQ(out, line + line);
        EXPECT_EQ(SIM_LcdText(), before) << size;
    }
}

// A row that is cut short is not drawn at all. The 7 extra bytes hold three and a half pixels of
// picture[1], yet its place stays blank like that of picture[0], while the three complete rows
// land where they would in a whole file.
TEST_F(Bmp, TruncatedPixelDataDrawsTheRowsRead) {
    std::string data = MakeBmp(picture, BmpKind::Opaque565);
    const size_t row_len = 16; // 7 pixels and 2 bytes of padding
    // Rows are stored bottom-up: keep the bottom three rows and half of the fourth.
    WriteFile("cut.bmp", data.substr(0, 70 + 3 * row_len + 7));
    LCD_DrawImageFromFile(0, 0, "cut.bmp");
    EXPECT_EQ(ScreenRect(0, 0, 7, 5),
              (std::vector<std::string>{".......", ".......", picture[2], picture[3], picture[4]}));
}

// The row buffer holds 480 pixels; a wider window is cut to it.
TEST_F(Bmp, WindowWiderThanTheRowBufferIsCut) {
    std::vector<std::string> wide(3);
    // The pattern repeats every five columns and moves one column to the right with each row: row
    // 0 begins "#..#." and row 1 ".#..#".
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 700; c++)
            wide[r] += (c * 7 + r * 3) % 5 < 2 ? '#' : '.';
    WriteFile("wide.bmp", MakeBmp(wide, BmpKind::Opaque565));
    LCD_DrawImageFromFile(0, 0, "wide.bmp");
    EXPECT_EQ(ScreenRect(0, 0, 128, 3), window(wide, 0, 0, 128, 3));
    LCD_Clear(0);
    // The window lies inside the picture, 90 + 600 = 690 of 700 columns, but is wider than the
    // buffer. The display shows its first 128 columns, 90 to 217.
    LCD_DrawWindowedImageFromFile(0, 10, "wide.bmp", 600, 2, 90, 1);
    EXPECT_EQ(ScreenRect(0, 10, 128, 2), window(wide, 90, 1, 128, 2));
    // What was cut off must not spill into the row below the window.
    EXPECT_EQ(ScreenRect(0, 12, 128, 1)[0], std::string(128, '.'));
}

TEST_F(Bmp, DimensionsAndTransparency) {
    WriteFile("o.bmp", MakeBmp(picture, BmpKind::Opaque565));
    WriteFile("z.bmp", MakeBmp(picture, BmpKind::Opaque555));
    // The picture has no '-', so this file must count as transparent although none of its pixels
    // is.
    WriteFile("t.bmp", MakeBmp(picture, BmpKind::Transparent));
    std::string big = MakeBmp(picture, BmpKind::Opaque565);
    // 0x10000 + 300 is 65836, which leaves 300 in the low 16 bits.
    SetLe32(big, 18, 0x10000 + 300); // only the low 16 bits are reported
    WriteFile("big.bmp", big);
    u16 w = 0, h = 0;
    EXPECT_EQ(LCD_ImageDimensions("o.bmp", &w, &h), 1);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(LCD_ImageDimensions("big.bmp", &w, &h), 1);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(LCD_ImageIsTransparent("t.bmp"), 1);
    EXPECT_EQ(LCD_ImageIsTransparent("o.bmp"), 0);
    EXPECT_EQ(LCD_ImageIsTransparent("z.bmp"), 0);

    // The height field takes bytes 22 to 25, so 25 bytes end just before its last one.
    WriteFile("short.bmp", big.substr(0, 25));
    EXPECT_EQ(console_of(([&] {
                  EXPECT_EQ(LCD_ImageDimensions("short.bmp", &w, &h), 0);
                  EXPECT_EQ(LCD_ImageIsTransparent("short.bmp"), 0);
                  // A missing file also returns 0 but prints nothing; both expected messages come
                  // from short.bmp.
                  EXPECT_EQ(LCD_ImageDimensions("missing.bmp", &w, &h), 0);
                  EXPECT_EQ(LCD_ImageIsTransparent("missing.bmp"), 0);
              })),
              "DEBUG: LCD_ImageDimensions: Buffer read issue?\n"
              "DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
}
