// Drawing primitives against golden screens, and the rules that goldens show less clearly.
#include "screen_test.h"

#include "screen/lcd.h"

#include <fstream>
#include <sstream>

using Gfx = ScreenTest;

TEST_F(Gfx, Lines) {
    LCD_DrawLine(0, 0, 20, 5, 0xFFFF);    // shallow
    LCD_DrawLine(0, 10, 5, 30, 0xFFFF);   // steep
    LCD_DrawLine(30, 30, 10, 20, 0xFFFF); // right to left, rising
    LCD_DrawLine(40, 5, 40, 25, 0xFFFF);
    LCD_DrawLine(45, 5, 60, 5, 0xFFFF);
    LCD_DrawLine(50, 40, 20, 60, 0xFFFF);   // steep, right to left
    LCD_DrawLine(120, 55, 140, 70, 0xFFFF); // runs off the display
    LCD_DrawFastHLine(70, 2, 20, 0xFFFF);
    LCD_DrawFastVLine(70, 5, 10, 0xFFFF);
    LCD_DrawFastHLine(120, 40, 20, 0xFFFF); // cut at the right edge
    LCD_DrawFastVLine(125, -5, 10, 0xFFFF); // starts above the display
    LCD_DrawDashedHLine(72, 20, 30, 1, 0xFFFF);
    LCD_DrawDashedHLine(72, 22, 30, 2, 0xFFFF);
    LCD_DrawDashedHLine(72, 24, 30, 3, 0xFFFF);
    LCD_DrawDashedVLine(105, 30, 30, 2, 0xFFFF);
    LCD_DrawDashedVLine(110, 30, 30, 1, 0xFFFF);
    EXPECT_SCREEN("lines");
}

TEST_F(Gfx, LineEndsAndDirection) {
    LCD_DrawLine(5, 5, 5, 5, 0xFFFF);
    EXPECT_EQ(PixelsOn(), 1);
    EXPECT_EQ(ScreenRect(5, 5, 1, 1)[0], "#");

    const int lines[][4] = {{3, 7, 60, 30}, {10, 60, 17, 2}, {0, 63, 127, 0}, {8, 8, 30, 9}};
    for (const auto &l : lines) {
        LCD_Clear(0);
        LCD_DrawLine(l[0], l[1], l[2], l[3], 0xFFFF);
        std::string forward = SIM_LcdText();
        LCD_Clear(0);
        LCD_DrawLine(l[2], l[3], l[0], l[1], 0xFFFF);
        EXPECT_EQ(SIM_LcdText(), forward) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
}

TEST_F(Gfx, DashedLines) {
    LCD_DrawDashedHLine(0, 0, 8, 2, 0xFFFF);
    EXPECT_EQ(ScreenRect(0, 0, 10, 1)[0], "..##..##..");
    LCD_DrawDashedVLine(0, 2, 6, 1, 0xFFFF);
    EXPECT_EQ(ScreenRect(0, 2, 1, 7), (std::vector<std::string>{".", "#", ".", "#", ".", "#", "."}));

    // Pixels between the dashes are left as they are.
    LCD_FillRect(20, 0, 10, 1, 0xFFFF);
    LCD_DrawDashedHLine(20, 0, 10, 1, 0);
    EXPECT_EQ(ScreenRect(20, 0, 10, 1)[0], "#.#.#.#.#.");

    // A space of 0 (or less) has no gaps: a solid line, not a division by zero.
    LCD_Clear(0);
    LCD_DrawDashedHLine(10, 10, 5, 0, 0xFFFF);
    LCD_DrawDashedVLine(10, 12, 4, -3, 0xFFFF);
    EXPECT_EQ(ScreenRect(10, 10, 6, 1)[0], "#####.");
    EXPECT_EQ(ScreenRect(10, 12, 1, 5), (std::vector<std::string>{"#", "#", "#", "#", "."}));
    EXPECT_EQ(PixelsOn(), 9);
}

TEST_F(Gfx, Rectangles) {
    LCD_DrawRect(2, 2, 20, 10, 0xFFFF);
    LCD_FillRect(25, 2, 20, 10, 0xFFFF);
    LCD_DrawRoundRect(48, 2, 30, 14, 3, 0xFFFF);
    LCD_FillRoundRect(80, 2, 30, 14, 3, 0xFFFF);
    LCD_DrawRoundRect(112, 2, 14, 14, 6, 0xFFFF);
    LCD_DrawRect(30, 20, 1, 1, 0xFFFF);
    LCD_DrawRect(34, 20, 5, 1, 0xFFFF);
    LCD_DrawRoundRect(60, 30, 10, 8, 0, 0xFFFF);
    LCD_FillRoundRect(75, 30, 9, 9, 4, 0xFFFF);
    LCD_FillRect(120, 50, 20, 20, 0xFFFF); // partly off the display
    LCD_FillRect(2, 40, 30, 20, 0xFFFF);
    LCD_FillRect(6, 44, 10, 5, 0); // background on ink
    LCD_DrawRoundRect(4, 51, 20, 7, 2, 0);
    EXPECT_SCREEN("rects");
}

TEST_F(Gfx, EmptyBoxesDrawNothing) {
    LCD_FillRect(10, 10, 0, 5, 0xFFFF);
    LCD_FillRect(10, 10, 5, 0, 0xFFFF);
    LCD_DrawRect(10, 10, 0, 5, 0xFFFF);
    LCD_DrawRect(10, 10, 5, 0, 0xFFFF);
    LCD_DrawRoundRect(10, 10, 0, 5, 2, 0xFFFF);
    LCD_FillRoundRect(10, 10, 5, 0, 2, 0xFFFF);
    LCD_DrawFastHLine(10, 10, 0, 0xFFFF);
    LCD_DrawFastVLine(10, 10, 0, 0xFFFF);
    LCD_DrawFastVLine(10, 10, -4, 0xFFFF);
    LCD_DrawDashedHLine(10, 10, -4, 1, 0xFFFF);
    EXPECT_EQ(PixelsOn(), 0);
}

// A radius too large for its box is cut to the box: nothing is drawn outside it.
TEST_F(Gfx, RoundRectSmallerThanItsRadiusStaysInItsBox) {
    const int boxes[][5] = {{10, 10, 6, 4, 5}, {30, 10, 3, 9, 20}, {50, 10, 1, 1, 3}, {60, 10, 2, 7, 255}};
    for (const auto &b : boxes) {
        for (int fill = 0; fill < 2; fill++) {
            LCD_Clear(0);
            if (fill)
                LCD_FillRoundRect(b[0], b[1], b[2], b[3], b[4], 0xFFFF);
            else
                LCD_DrawRoundRect(b[0], b[1], b[2], b[3], b[4], 0xFFFF);
            int inside = 0;
            for (const std::string &row : ScreenRect(b[0], b[1], b[2], b[3]))
                for (char c : row)
                    inside += c == '#';
            EXPECT_GT(inside, 0) << "box " << b[2] << "x" << b[3] << " r" << b[4] << (fill ? " filled" : "");
            EXPECT_EQ(PixelsOn(), inside)
                << "box " << b[2] << "x" << b[3] << " r" << b[4] << (fill ? " filled" : "");
        }
    }
}

TEST_F(Gfx, Circles) {
    LCD_DrawCircle(10, 10, 0, 0xFFFF);
    LCD_DrawCircle(20, 10, 1, 0xFFFF);
    LCD_DrawCircle(35, 12, 5, 0xFFFF);
    LCD_DrawCircle(62, 20, 12, 0xFFFF);
    LCD_FillCircle(95, 15, 8, 0xFFFF);
    LCD_FillCircle(10, 40, 3, 0xFFFF);
    LCD_FillCircle(30, 45, 0, 0xFFFF);
    LCD_DrawCircle(124, 60, 7, 0xFFFF); // partly off the display
    LCD_FillCircle(2, 60, 5, 0xFFFF);   // partly off the left and bottom edges
    EXPECT_SCREEN("circles");
}

TEST_F(Gfx, CircleOfRadiusZeroIsItsCentre) {
    LCD_DrawCircle(40, 30, 0, 0xFFFF);
    EXPECT_EQ(PixelsOn(), 1);
    EXPECT_EQ(ScreenRect(40, 30, 1, 1)[0], "#");
}

TEST_F(Gfx, Triangles) {
    LCD_DrawTriangle(2, 2, 30, 10, 10, 30, 0xFFFF);
    LCD_FillTriangle(40, 2, 70, 20, 35, 30, 0xFFFF);
    LCD_FillTriangle(80, 5, 110, 5, 95, 25, 0xFFFF);   // flat top
    LCD_FillTriangle(95, 35, 80, 55, 110, 55, 0xFFFF); // flat bottom
    LCD_FillTriangle(5, 50, 30, 50, 15, 50, 0xFFFF);   // one row
    LCD_FillTriangle(40, 62, 60, 40, 70, 63, 0xFFFF);
    LCD_DrawTriangle(118, 30, 140, 40, 120, 70, 0xFFFF); // partly off the display
    EXPECT_SCREEN("triangles");
}

TEST_F(Gfx, TriangleOnOneRowIsOneSpan) {
    LCD_FillTriangle(20, 7, 5, 7, 12, 7, 0xFFFF);
    EXPECT_EQ(PixelsOn(), 16);
    EXPECT_EQ(ScreenRect(4, 7, 18, 1)[0], ".################.");
}

TEST_F(Gfx, RunLengthData) {
    const u8 data[] = {0x83, 0x02, 0x81, 0x00, 0x84, 0x7F};
    LCD_DrawStart(10, 10, 14, 11, DRAW_NWSE);
    LCD_DrawRLE(data, 5, 0xFFFF); // the last byte is not part of the data
    LCD_DrawStop();
    EXPECT_EQ(ScreenRect(9, 10, 7, 3), (std::vector<std::string>{".###...", ".#####.", "......."}));
}

// The built-in USB picture is the one drawn in media-src/usb_logo.txt, centred.
TEST_F(Gfx, UsbLogoIsCentredPicture) {
    EXPECT_EQ(usb_logo[0] << 8 | usb_logo[1], 119);
    EXPECT_EQ(usb_logo[2] << 8 | usb_logo[3], 53);
    EXPECT_EQ(usb_logo[4] << 8 | usb_logo[5], 179);
    int pixels = 0;
    for (int i = 0; i < USB_LOGO_RLE_LEN; i++)
        pixels += usb_logo[6 + i] & 0x7F;
    EXPECT_EQ(pixels, 119 * 53) << "the runs must fill the picture exactly";

    LCD_DrawUSBLogo(128, 64);
    std::ifstream in(CORVANE_SOURCE_DIR "/media-src/usb_logo.txt");
    std::vector<std::string> want;
    for (std::string line; std::getline(in, line);)
        if (line[0] != ';') want.push_back(line);
    ASSERT_EQ(want.size(), 53u);
    EXPECT_EQ(ScreenRect(4, 5, 119, 53), want);
    int on = 0;
    for (const std::string &row : want)
        for (char c : row)
            on += c == '#';
    EXPECT_EQ(PixelsOn(), on) << "nothing outside the picture";
}

// Coordinates left of or above the display wrap to large values and are dropped; a column at
// x = -1 must not wrap round into column 0.
TEST_F(Gfx, NegativeCoordinatesStayOffTheDisplay) {
    LCD_DrawFastVLine(-1, 10, 5, 0xFFFF);
    LCD_FillCircle(2, 30, 5, 0xFFFF);
    LCD_DrawFastVLine(20, -3, 5, 0xFFFF);
    std::vector<std::string> want = {"#####....", "######...", "#######..", "########.",
                                     "########.", "########.", "########.", "########.",
                                     "#######..", "######...", "#####...."};
    EXPECT_EQ(ScreenRect(0, 25, 9, 11), want);
    EXPECT_EQ(ScreenRect(0, 10, 1, 5), (std::vector<std::string>{".", ".", ".", ".", "."}));
    EXPECT_EQ(ScreenRect(20, 0, 1, 3), (std::vector<std::string>{"#", "#", "."}));
    EXPECT_EQ(PixelsOn(), 76 + 2);
}
