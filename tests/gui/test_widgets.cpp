// Push buttons, bar graphs and trims, XY graphs, rectangles and pictures.
#include "gui_test.h"

#include "config/display.h"
#include "screen/lcd.h"

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;

namespace {
// Reads the number through the pointer at the moment the widget asks for it, so a test only has to
// change its variable and request a redraw; the variable must outlive the drawing.
s32 value_of(void *data) {
    return *static_cast<s32 *>(data);
}

// Counts evaluations of the curve since SetUp, which lets a test tell one call per column from no
// call at all.
int curve_calls;
s32 identity(s32 x, void *) {
    curve_calls++;
    return x;
}

// Returns 1 for positions 0 and 1 and 0 from position 2 on, which ends the list; the outputs are
// left untouched then.
u8 two_points(s16 *x, s16 *y, u8 pos, void *) {
    static const s16 px[] = {-50, 100}, py[] = {-50, 100};
    if (pos >= 2) return 0;
    *x = px[pos];
    *y = py[pos];
    return 1;
}

// Never returns 0, so drawing ends only if the graph itself limits how many points it asks for.
// Each point is the origin, so repeats cover the same pixels and the pixel count stays
// predictable.
u8 endless_points(s16 *x, s16 *y, u8, void *) {
    *x = 0;
    *y = 0;
    return 1;
}

// One entry for each activation. The pointer is cut down to an int, so the tests compare the
// number of entries and not their values.
std::vector<int> activations;
void activate(guiObject_t *, const void *data) {
    activations.push_back((int)(intptr_t)data);
}

// Takes y before x, the reverse of ScreenRect, and returns w pixels of that single line.
std::string row(int y, int x, int w) {
    return ScreenRect(x, y, w, 1)[0];
}

// A row of pixels as runs: {count, '#' or '.'}, ...
std::string runs(std::initializer_list<std::pair<int, char>> parts) {
    // Builds the expected line run by run: {{1, '#'}, {2, '.'}} becomes "#..".
    std::string out;
    for (auto [n, c] : parts)
        out.append((size_t)n, c);
    return out;
}

class Widgets : public GuiTest {
  protected:
    // The recorders are globals shared by all tests of this fixture, so they are emptied before
    // each one; otherwise counts from an earlier test would add up.
    void SetUp() override {
        GuiTest::SetUp();
        activations.clear();
        curve_calls = 0;
    }
};
} // namespace

TEST_F(Widgets, HorizontalBarFillsItsShareOfTheInside) {
    static guiBarGraph_t bar;
    // Static storage keeps its contents when the test runs again in the same process, so the
    // widget is zeroed before it is created. The other tests do the same.
    bar = {};
    s32 v = 0;
    GUI_CreateBarGraph(&bar, 0, 0, 53, 6, -100, 100, BAR_HORIZONTAL, value_of, &v);
    GUI_RefreshScreen();
    // 51 inner pixels, half of them rounded down.
    EXPECT_EQ(row(2, 0, 53), runs({{1, '#'}, {25, '#'}, {26, '.'}, {1, '#'}}));
    EXPECT_EQ(row(0, 0, 53), runs({{53, '#'}}));
    // Nothing tells the bar that v has changed, hence GUI_Redraw before each refresh.
    v = 300;
    GUI_Redraw(&bar);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 0, 53), runs({{53, '#'}})) << "clamped to max";
    // At the minimum no inner pixel is filled and only the frame is left.
    v = -100;
    GUI_Redraw(&bar);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 0, 53), runs({{1, '#'}, {51, '.'}, {1, '#'}}));
}

TEST_F(Widgets, VerticalBarFillsUpFromTheBottom) {
    static guiBarGraph_t bar;
    bar = {};
    s32 v = 50;
    GUI_CreateBarGraph(&bar, 0, 0, 4, 10, 0, 100, BAR_VERTICAL, value_of, &v);
    GUI_RefreshScreen();
    // Of the 8 inner rows, 8 * 50 / 100 = 4 are filled, rows 5 to 8; rows 0 and 9 are the frame.
    EXPECT_THAT(ScreenRect(0, 0, 4, 10),
                ElementsAre("####", "#..#", "#..#", "#..#", "#..#", "####", "####", "####", "####", "####"));
}

TEST_F(Widgets, TrimMarkerIsWideAtTheCentre) {
    static guiBarGraph_t trim;
    trim = {};
    s32 v = 0;
    GUI_CreateBarGraph(&trim, 10, 10, 41, 5, -100, 100, TRIM_HORIZONTAL, value_of, &v);
    GUI_RefreshScreen();
    // Centre ticks at column 10 + 40 / 2 = 30 cross the frame outwards.
    EXPECT_EQ(row(9, 10, 41), runs({{20, '.'}, {1, '#'}, {20, '.'}}));
    EXPECT_EQ(row(12, 10, 41), runs({{1, '#'}, {18, '.'}, {3, '#'}, {18, '.'}, {1, '#'}}));
    EXPECT_EQ(row(15, 10, 41), runs({{20, '.'}, {1, '#'}, {20, '.'}}));
    // 40 * 101 / 200 is still 20, the same column as for 0, but the marker is now one pixel wide
    // instead of three. The width therefore tells an exact centre from a value next to it.
    v = 1;
    GUI_Redraw(&trim);
    GUI_RefreshScreen();
    EXPECT_EQ(row(12, 10, 41), runs({{1, '#'}, {19, '.'}, {1, '#'}, {19, '.'}, {1, '#'}}));
}

TEST_F(Widgets, ExtendedTrimRangeHasTicksAtHundredPercent) {
    static guiBarGraph_t trim;
    trim = {};
    s32 v = 150;
    GUI_CreateBarGraph(&trim, 10, 10, 41, 5, -150, 150, TRIM_HORIZONTAL, value_of, &v);
    GUI_RefreshScreen();
    // +100 at 40 * 250 / 300 = 33, -100 at 40 * 50 / 300 = 6, the marker at the right edge.
    std::string ticks(41, '.');
    // Indexes count from the left edge of the box. The centre tick at 20 stays, and the two at 100
    // percent are added because the range goes beyond them.
    ticks[6] = ticks[20] = ticks[33] = '#';
    EXPECT_EQ(row(9, 10, 41), ticks);
    EXPECT_EQ(row(15, 10, 41), ticks);
    // The marker is at column 10 + 40 = 50, on the right side of the frame, so the inside of the
    // line stays empty.
    EXPECT_EQ(row(12, 10, 41), runs({{1, '#'}, {39, '.'}, {1, '#'}}));
    EXPECT_TRUE(PixelOn(50, 12));
}

TEST_F(Widgets, MirroredTrimAtMaxIsAtTheLeftEdge) {
    static guiBarGraph_t trim;
    trim = {};
    s32 v = 100;
    GUI_CreateBarGraph(&trim, 10, 10, 41, 5, -100, 100, TRIM_INVHORIZONTAL, value_of, &v);
    GUI_RefreshScreen();
    // p = 40 * 200 / 200 = 40, mirrored to 10 + 41 - 40 - 1 = 10, which is the left side of the
    // frame.
    EXPECT_EQ(row(12, 10, 41), runs({{1, '#'}, {39, '.'}, {1, '#'}}));
    v = 50;
    GUI_Redraw(&trim);
    GUI_RefreshScreen();
    // p = 40 * 150 / 200 = 30, mirrored to 10 + 41 - 30 - 1 = 20.
    EXPECT_EQ(row(12, 10, 41), runs({{1, '#'}, {9, '.'}, {1, '#'}, {29, '.'}, {1, '#'}}));
    EXPECT_TRUE(PixelOn(20, 12));
}

TEST_F(Widgets, VerticalTrim) {
    static guiBarGraph_t trim;
    trim = {};
    s32 v = 100;
    GUI_CreateBarGraph(&trim, 10, 10, 5, 21, -100, 100, TRIM_VERTICAL, value_of, &v);
    GUI_RefreshScreen();
    // The marker at the top row, centre ticks at row 10 + 20 / 2 = 20, left and right of the box.
    EXPECT_EQ(row(10, 9, 7), ".#####.");
    EXPECT_EQ(row(20, 9, 7), "##...##");
    EXPECT_EQ(row(15, 9, 7), ".#...#.");
    // Zero puts the marker at row 20. As in the horizontal trim it is three pixels thick at the
    // exact centre, here rows 19 to 21.
    v = 0;
    GUI_Redraw(&trim);
    GUI_RefreshScreen();
    EXPECT_EQ(row(19, 9, 7), ".#####.");
    EXPECT_EQ(row(20, 9, 7), "#######");
    EXPECT_EQ(row(21, 9, 7), ".#####.");
}

TEST_F(Widgets, EmptyRangesDrawOnlyTheFrame) {
    static guiBarGraph_t bar, trim;
    bar = {};
    trim = {};
    static guiXYGraph_t graph;
    graph = {};
    s32 v = 0;
    // The bar and the trim have min equal to max, and the graph's x range runs backwards from 10
    // to -10. None of them has a span to scale by, so a division by the span must not be reached.
    GUI_CreateBarGraph(&bar, 0, 0, 10, 5, 7, 7, BAR_HORIZONTAL, value_of, &v);
    GUI_CreateBarGraph(&trim, 0, 10, 10, 5, 0, 0, TRIM_VERTICAL, value_of, &v);
    GUI_CreateXYGraph(&graph, 0, 20, 20, 10, 10, -100, -10, 100, 5, 5, identity, two_points, nullptr,
                      nullptr);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 0, 10), "#........#");
    EXPECT_EQ(row(12, 0, 10), "#........#");
    // Row 25 is where the x axis would lie, 20 + 10 - 10 * 100 / 200, so an empty line here shows
    // that the axis is left out too.
    EXPECT_EQ(row(25, 0, 20), "#..................#");
    EXPECT_EQ(curve_calls, 0);
}

TEST_F(Widgets, XYGraphDrawsAxesAndOnePointPerColumn) {
    static guiXYGraph_t graph;
    graph = {};
    GUI_CreateXYGraph(&graph, 0, 0, 64, 32, -100, -100, 100, 100, 0, 0, identity, nullptr, nullptr, nullptr);
    GUI_RefreshScreen();
    // One evaluation for each of the 64 columns, the two under the frame included.
    EXPECT_EQ(curve_calls, 64);
    // Axes at x 64 * 100 / 200 = 32 and y 32 - 32 * 100 / 200 = 16.
    for (int y = 1; y < 31; y++)
        EXPECT_TRUE(PixelOn(32, y)) << y;
    for (int x = 1; x < 63; x++)
        EXPECT_TRUE(PixelOn(x, 16)) << x;
    // The curve y = x: column i shows x = -100 + 201 i / 64 at row 31 - (x + 100) * 32 / 201.
    EXPECT_TRUE(PixelOn(16, 24));
    // Column 48 gives x = -100 + 150 = 50 and row 31 - 150 * 32 / 201 = 8. The check after it, at
    // column 16 in the same row, would hit a curve drawn upside down.
    EXPECT_TRUE(PixelOn(48, 8));
    EXPECT_FALSE(PixelOn(16, 8));
}

TEST_F(Widgets, PointsAreBoundedAndCutToTheBox) {
    static guiXYGraph_t graph;
    graph = {};
    GUI_CreateXYGraph(&graph, 0, 0, 20, 10, -100, -100, 100, 100, 0, 0, nullptr, endless_points, nullptr,
                      nullptr);
    GUI_RefreshScreen();
    // The frame (56), the axes inside it (25) and what the 5 x 5 square at (9, 6) adds (16).
    EXPECT_EQ(PixelsOn(), 56 + 25 + 16);
    EXPECT_EQ(row(4, 0, 20), "#......#####.......#");
}

TEST_F(Widgets, ButtonActivatesOnReleaseAlsoWhenDisabled) {
    static guiButton_t button;
    button = {};
    struct LabelDesc desc = Display.font[STYLE_BUTTON];
    guiObject_t *obj = GUI_CreateButtonPlateText(&button, 0, 0, 30, 11, &desc, nullptr, 0xFFFF, activate,
                                                 (const void *)"OK");
    EXPECT_TRUE(obj->flags & GUIFLAG_TRANSPARENT);
    GUI_ButtonEnable(obj, 0);
    EXPECT_FALSE(GUI_IsButtonEnabled(obj));
    GUI_SetSelected(obj);
    Hold(EMU_KEY_RETURN);
    EXPECT_TRUE(activations.empty());
    // Holding on turns the press into a long one without activating the button; the release that
    // follows adds the single activation.
    RunLoop(600);
    EXPECT_TRUE(GUI_IsButtonLongPress(obj));
    Release(EMU_KEY_RETURN);
    EXPECT_EQ(activations.size(), 1u);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 0, 30), runs({{30, '#'}})) << "focused: filled";
    // A short press resets the long press state and activates once more, though the button is
    // still disabled.
    Tap(EMU_KEY_RETURN);
    EXPECT_FALSE(GUI_IsButtonLongPress(obj));
    EXPECT_EQ(activations.size(), 2u);
}

TEST_F(Widgets, RectFillsAndOutlines) {
    static int hooked;
    static guiRect_t filled, hollow;
    filled = {};
    hollow = {};
    struct LabelDesc fill = {0, LABEL_FILL, 0, 0xFFFF, 0xFFFF};
    struct LabelDesc frame = {0, LABEL_TRANSPARENT, 0, 0, 0xFFFF};
    GUI_CreateRect(&filled, 0, 0, 5, 3, &fill);
    GUI_CreateRect(&hollow, 10, 0, 5, 3, &frame);
    // The hook is set after creation and runs as part of drawing, so one refresh gives one call.
    hollow.CallBack = [](guiObject_t *, const void *) { hooked++; };
    GUI_RefreshScreen();
    EXPECT_THAT(ScreenRect(0, 0, 15, 3),
                ElementsAre("#####.....#####", "#####.....#...#", "#####.....#####"));
    EXPECT_EQ(hooked, 1);
}

TEST_F(Widgets, Pictures) {
    WriteFile("big.bmp", MakeBmp({"######", "######", "######", "######"}, BmpKind::Opaque565));
    WriteFile("small.bmp", MakeBmp({"#.", ".#"}, BmpKind::Opaque565));
    WriteFile("clear.bmp", MakeBmp({"-#", "#-"}, BmpKind::Transparent));
    static std::vector<int> presses;
    static guiImage_t image;
    image = {};
    guiObject_t *obj = GUI_CreateImageOffset(
        &image, 0, 0, 6, 4, 0, 0, "big.bmp",
        [](guiObject_t *, s8 type, const void *) { presses.push_back(type); }, nullptr);
    // The press callback is what makes the picture selectable, and so able to take the focus and
    // the key below.
    EXPECT_TRUE(GUI_IsSelectable(obj));
    EXPECT_FALSE(obj->flags & GUIFLAG_TRANSPARENT);
    GUI_SetSelected(obj);
    GUI_RefreshScreen();
    // At the display's corner the focus frame shows only its right and bottom sides.
    EXPECT_THAT(ScreenRect(0, 0, 8, 6),
                ElementsAre("#######.", "#######.", "#######.", "#######.", "#######.", "........"));
    Tap(EMU_KEY_RETURN);
    // One tap reaches the callback twice, with 0 for the press and -1 for the release.
    EXPECT_THAT(presses, ElementsAre(0, -1));

    // Without this the focus frame would be drawn around the new picture and spoil the pixel
    // comparison.
    objSELECTED = nullptr;
    GUI_ReplaceImage(&image, "small.bmp", 0, 0);
    EXPECT_EQ(obj->box.width, 2);
    EXPECT_EQ(obj->box.height, 2);
    // The uncovered parts of the old box are cleared at once; the new picture comes with the refresh.
    EXPECT_THAT(ScreenRect(0, 0, 6, 4), ElementsAre("##....", "##....", "......", "......"));
    GUI_RefreshScreen();
    EXPECT_THAT(ScreenRect(0, 0, 6, 4), ElementsAre("#.....", ".#....", "......", "......"));

    GUI_ChangeImage(&image, "clear.bmp", 0, 0);
    EXPECT_TRUE(obj->flags & GUIFLAG_TRANSPARENT);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(obj));
    GUI_RefreshScreen();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(obj));
    // The refresh before this call has cleared the redraw request, so a request seen now could
    // only come from setting the same picture again.
    GUI_ChangeImage(&image, "clear.bmp", 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(obj)) << "the same picture";
}

// Bars, trims, a curve with grid and points, buttons and a rectangle on one screen.
TEST_F(Widgets, Drawing) {
    // The widgets keep pointers to these locals and read them while drawing, so they must live
    // until the refresh at the end.
    s32 half = 50, low = -60, centre = 0;
    static guiBarGraph_t hbar, vbar, htrim, itrim, vtrim;
    hbar = {};
    vbar = {};
    htrim = {};
    itrim = {};
    vtrim = {};
    GUI_CreateBarGraph(&hbar, 0, 0, 42, 7, 0, 100, BAR_HORIZONTAL, value_of, &half);
    GUI_CreateBarGraph(&vbar, 46, 0, 6, 22, -100, 100, BAR_VERTICAL, value_of, &low);
    GUI_CreateBarGraph(&htrim, 1, 12, 41, 4, -100, 100, TRIM_HORIZONTAL, value_of, &low);
    // Same value as the trim above, mirrored: p = 40 * 40 / 200 = 8 puts that marker at column 1 +
    // 8 = 9 and this one at 1 + 41 - 8 - 1 = 33.
    GUI_CreateBarGraph(&itrim, 1, 19, 41, 4, -100, 100, TRIM_INVHORIZONTAL, value_of, &low);
    GUI_CreateBarGraph(&vtrim, 57, 1, 4, 21, -100, 100, TRIM_VERTICAL, value_of, &centre);
    static guiXYGraph_t graph;
    graph = {};
    // The second of the two points, (100, 100), sits at the upper end of both ranges, so its
    // square meets the corner of the box.
    GUI_CreateXYGraph(&graph, 66, 0, 62, 31, -100, -100, 100, 100, 50, 50, identity, two_points, nullptr,
                      nullptr);
    static guiButton_t b1, b2, b3;
    b1 = {};
    b2 = {};
    b3 = {};
    struct LabelDesc desc = Display.font[STYLE_BUTTON];
    GUI_CreateButtonPlateText(&b1, 0, 34, 30, 13, &desc, nullptr, 0xFFFF, activate, "OK");
    // The three buttons show the plain, the focused and the disabled look side by side.
    guiObject_t *focused = GUI_CreateButton(&b2, 34, 34, BUTTON_VARO10, nullptr, 0xFFFF, activate, "GO");
    guiObject_t *off = GUI_CreateButtonPlateText(&b3, 75, 34, 30, 13, &desc, nullptr, 0xFFFF, activate, "NO");
    GUI_ButtonEnable(off, 0);
    static guiRect_t rect;
    rect = {};
    struct LabelDesc frame = {0, LABEL_TRANSPARENT, 0, 0, 0xFFFF};
    GUI_CreateRect(&rect, 0, 52, 128, 12, &frame);
    GUI_SetSelected(focused);
    GUI_RefreshScreen();
    EXPECT_GUI_SCREEN("widgets");
}
