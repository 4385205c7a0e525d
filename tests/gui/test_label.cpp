// Labels in every box style: placement of the text, frames, focus.
#include "gui_test.h"

#include "config/display.h"
#include "screen/lcd.h"

#include <gmock/gmock.h>

#include <array>

namespace {
class Labels : public GuiTest {
  protected:
    // Starts from the default style, so each label gets the block font that SetUp put there; only
    // the style and the two colors differ.
    struct LabelDesc desc(enum LabelType style, u16 font_color = 0xFFFF, u16 fill = 0) {
        struct LabelDesc d = Display.font[STYLE_DEFAULT];
        d.style = style;
        d.font_color = font_color;
        d.fill_color = fill;
        return d;
    }
    // EveryStyle fills all 16 slots, and add() does not check the index, so a further label there
    // needs a larger array.
    std::array<guiLabel_t, 16> labels{};
    int n = 0;
    // Takes the next free slot. The text is passed as the data, with no text callback, and without
    // a press callback the label is not selectable.
    guiObject_t *add(u16 x, u16 y, u16 w, u16 h, const struct LabelDesc &d, const char *text) {
        return GUI_CreateLabelBox(&labels[n++], x, y, w, h, &d, nullptr, nullptr, text);
    }
};

// Gives back the data pointer as the text, for labels that are drawn through a callback.
const char *text_cb(guiObject_t *, const void *data) {
    return (const char *)data;
}
void press_cb(guiObject_t *, s8, const void *) {}
} // namespace

// Every style, unfocused, in 30 x 9 boxes with the text "AB" (9 pixels wide with its gap):
// row 0: none, center, fill (black text), transparent; row 1: left, right, box, square box;
// row 2: bracket, underline, inverted, filled square box (black text). Row 3 is drawn focused:
// box, bracket, none, underline. Row 4: a tall bracket, a zero-size box label, a right-aligned
// text wider than its box, a focused box 4 pixels wide; row 5: right-aligned at the left edge.
TEST_F(Labels, EveryStyle) {
    add(0, 0, 30, 9, desc(LABEL_NO_BOX), "AB");
    add(32, 0, 30, 9, desc(LABEL_CENTER), "AB");
    add(64, 0, 30, 9, desc(LABEL_FILL, 0, 0xFFFF), "AB");
    add(96, 0, 30, 9, desc(LABEL_TRANSPARENT), "AB");
    add(0, 11, 30, 9, desc(LABEL_LEFT), "AB");
    add(32, 11, 30, 9, desc(LABEL_RIGHT), "AB");
    add(64, 11, 30, 9, desc(LABEL_BOX), "AB");
    add(96, 11, 30, 9, desc(LABEL_SQUAREBOX), "AB");
    add(0, 22, 30, 9, desc(LABEL_BRACKET), "AB");
    add(32, 22, 30, 9, desc(LABEL_UNDERLINE), "AB");
    add(64, 22, 30, 9, desc(LABEL_INVERTED), "AB");
    add(96, 22, 30, 9, desc(LABEL_SQUAREBOX, 0, 0xFFFF), "AB");
    add(0, 44, 9, 19, desc(LABEL_BRACKET), "A");
    add(16, 44, 0, 0, desc(LABEL_BOX), "AB");
    add(40, 44, 10, 9, desc(LABEL_RIGHT), "ABCDE");
    add(0, 55, 5, 7, desc(LABEL_RIGHT), "ABC");
    GUI_DrawScreen();
    struct LabelDesc box = desc(LABEL_BOX), bracket = desc(LABEL_BRACKET), none = desc(LABEL_NO_BOX),
                     underline = desc(LABEL_UNDERLINE);
    // These are drawn by the helper without an object behind them; the last argument, 1, asks for
    // the focused look.
    GUI_DrawLabelHelper(0, 33, 30, 9, "AB", &box, 1);
    GUI_DrawLabelHelper(32, 33, 30, 9, "AB", &bracket, 1);
    GUI_DrawLabelHelper(64, 33, 30, 9, "AB", &none, 1);
    GUI_DrawLabelHelper(96, 33, 30, 9, "AB", &underline, 1);
    GUI_DrawLabelHelper(64, 44, 4, 9, "", &box, 1);
    EXPECT_GUI_SCREEN("labels");
}

// The label takes the focused look whatever its style: 30 x 9 = 270 pixels of fill with the text
// cut out.
TEST_F(Labels, FocusedLabelOfAnyStyleIsAFilledBoxWithInvertedText) {
    static guiLabel_t label;
    label = {};
    for (int style = LABEL_NO_BOX; style <= LABEL_INVERTED; style++) {
        SCOPED_TRACE(style);
        LCD_Clear(0);
        // One label serves every round, so it is taken out of the list and the screen is cleared
        // before it is built again in the next style.
        GUI_RemoveAllObjects();
        struct LabelDesc d = desc((enum LabelType)style);
        guiObject_t *obj = GUI_CreateLabelBox(&label, 10, 10, 30, 9, &d, text_cb, press_cb, "AB");
        GUI_SetSelected(obj);
        GUI_RefreshScreen();
        // These two styles lose their corner pixels when focused, so more than the 24 text pixels
        // are off inside the box.
        bool rounded = style == LABEL_BOX || style == LABEL_BRACKET;
        EXPECT_EQ(PixelOn(10, 10), !rounded) << "corner";
        EXPECT_TRUE(PixelOn(25, 10));
        EXPECT_TRUE(PixelOn(39, 14));
        // Two glyph frames of 12 pixels each are cut out of the fill.
        int off = 0;
        for (const std::string &row : ScreenRect(10, 10, 30, 9))
            for (char c : row)
                off += c == '.';
        if (!rounded)
            EXPECT_EQ(off, 24);
        else
            EXPECT_GT(off, 24);
        // The box's own unlit pixels are added back: with square corners that is 246 on and 24
        // off, 270 in all. A lit pixel outside the box would make the sum larger.
        EXPECT_EQ(PixelsOn() + off, 30 * 9) << "nothing outside the box";
    }
}

TEST_F(Labels, ZeroSizeLabelIsAsWideAsItsTextAndLosesItsBox) {
    static guiLabel_t label;
    label = {};
    struct LabelDesc d = desc(LABEL_BOX);
    guiObject_t *obj = GUI_CreateLabelBox(&label, 0, 0, 0, 0, &d, text_cb, press_cb, "AB");
    // The change is made in the label's own copy of the look; d still says LABEL_BOX.
    EXPECT_EQ(label.desc.style, LABEL_NO_BOX);
    GUI_DrawScreen();
    // A 3 x 5 frame has 12 pixels on its edge, and there are two of them.
    EXPECT_EQ(PixelsOn(), 24) << "the text alone, no frame";
    GUI_SetSelected(obj);
    GUI_RefreshScreen();
    // Focused, the box shows: text width 8 plus 1, text height 5.
    EXPECT_THAT(ScreenRect(0, 0, 11, 6), ::testing::ElementsAre("#...#...#..", "#.#.#.#.#..", "#.#.#.#.#..",
                                                                "#.#.#.#.#..", "#...#...#..", "..........."));
}

// The height alone is 0 here, and unlike the box style above, the underline style is kept.
TEST_F(Labels, UnderlineKeepsItsBoxWithoutASize) {
    static guiLabel_t label;
    label = {};
    struct LabelDesc d = desc(LABEL_UNDERLINE);
    GUI_CreateLabelBox(&label, 0, 0, 20, 0, &d, nullptr, nullptr, "A");
    EXPECT_EQ(label.desc.style, LABEL_UNDERLINE);
}

TEST_F(Labels, FontZeroMeansTheDefaultStyleFont) {
    static guiLabel_t label;
    label = {};
    struct LabelDesc d = desc(LABEL_NO_BOX);
    d.font = 0;
    GUI_CreateLabelBox(&label, 0, 0, 0, 0, &d, nullptr, nullptr, "A");
    // The font is replaced when the label is created, so the stored look already holds the real
    // font.
    EXPECT_EQ(label.desc.font, Display.font[STYLE_DEFAULT].font);
    GUI_DrawScreen();
    EXPECT_EQ(PixelsOn(), 12);
}

TEST_F(Labels, NewLookRedrawsOnlyWhenItDiffers) {
    static guiLabel_t label;
    label = {};
    struct LabelDesc d = desc(LABEL_NO_BOX);
    GUI_CreateLabelBox(&label, 0, 0, 20, 7, &d, nullptr, nullptr, "A");
    // Drawing clears the redraw mark that a new label carries; otherwise the check below could not
    // tell whether setting the same look had set it.
    GUI_DrawScreen();
    GUI_SetLabelDesc(&label, &d);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&label.header));
    // Changing d alone does nothing to the label, which has its own copy; the new style takes
    // effect with the next GUI_SetLabelDesc.
    d.style = LABEL_INVERTED;
    GUI_SetLabelDesc(&label, &d);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&label.header));
}

TEST_F(Labels, EnterOnAFocusedLabelGivesPressLongPressAndRelease) {
    // Static, as a lambda without captures can only write to static variables.
    static std::vector<int> presses;
    auto cb = [](guiObject_t *, s8 press_type, const void *) { presses.push_back(press_type); };
    static guiLabel_t label;
    label = {};
    struct LabelDesc d = desc(LABEL_NO_BOX);
    guiObject_t *obj = GUI_CreateLabelBox(&label, 0, 0, 20, 7, &d, nullptr, cb, "A");
    // Having a press callback is what makes the label selectable, and so able to take ENTER.
    EXPECT_TRUE(GUI_IsSelectable(obj));
    GUI_SetSelected(obj);
    Tap(EMU_KEY_RETURN, 650);
    // 0 is the press, each 1 a long press and -1 the release. In 650 ms the long presses at 500
    // and 600 ms fit, while the next would come at 700.
    EXPECT_THAT(presses, ::testing::ElementsAre(0, 1, 1, -1));
}
