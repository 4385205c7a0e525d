// The object list, focus order, the navigation buttons and lazy redraw.
#include "gui_test.h"

#include "buttons.h"
#include "config/display.h"
#include "screen/lcd.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

namespace {
using ::testing::ElementsAre;

// Labels that count how often they are drawn.
struct Page {
    std::array<guiLabel_t, 8> labels{};
    // draws[i] counts the drawings of labels[i].
    std::array<int, 8> draws{};
};
Page page;

// Serves as the text callback of the labels, so each request for the text counts as a drawing. The
// label is found by its address, and an object outside the page is not counted.
const char *count_draw(guiObject_t *obj, const void *data) {
    (void)data;
    for (size_t i = 0; i < page.labels.size(); i++)
        if (obj == &page.labels[i].header) page.draws[i]++;
    return "AB";
}

// Does nothing; a label is made selectable by having a press callback at all, see label().
void pressed(guiObject_t *, s8, const void *) {}

// Builds label i in its own slot of the page. The box is 20 x 7, so labels placed 8 pixels apart
// down the screen, or 30 across, do not overlap.
guiObject_t *label(int i, u16 x, u16 y, bool selectable) {
    return GUI_CreateLabelBox(&page.labels[i], x, y, 20, 7, &Display.font[STYLE_DEFAULT], count_draw,
                              selectable ? pressed : nullptr, nullptr);
}

// Gives -1 for an object that is not on the page, and so for nullptr too: focus() returns -1 when
// nothing is selected.
int index_of(guiObject_t *obj) {
    for (size_t i = 0; i < page.labels.size(); i++)
        if (obj == &page.labels[i].header) return (int)i;
    return -1;
}

std::vector<int> notified;
void notify(guiObject_t *obj) {
    notified.push_back(index_of(obj));
}

class Core : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The page outlives the tests. It may be wiped here because TearDown of the test before
        // has emptied the object list; wiping labels that are still linked would cut the chain.
        page = {};
        notified.clear();
    }
    int focus() { return index_of(GUI_GetSelected()); }
};

// An ordinary handler, registered after the toolkit's, that records what reaches it.
struct Ordinary {
    buttonAction_t action{};
    std::vector<unsigned> flags;
};
// Keeps the flags of each event in order, so a test can tell a press and its release apart from an
// event that never arrived.
unsigned ordinary_cb(u32, unsigned flags, void *data) {
    static_cast<Ordinary *>(data)->flags.push_back(flags);
    return 1;
}
} // namespace

// Label 1 is not selectable and label 2 is hidden, which leaves 0, 3 and 4 in the focus order. The
// first DOWN has no focus to start from and lands on 0; the fourth wraps from 4 back to 0, and the
// first UP wraps the other way.
TEST_F(Core, FocusMovesThroughSelectableVisibleObjectsAndWraps) {
    GUI_SelectionNotify(notify);
    label(0, 0, 0, true);
    label(1, 0, 8, false);
    guiObject_t *hidden = label(2, 0, 16, true);
    GUI_SetHidden(hidden, 1);
    label(3, 0, 24, true);
    label(4, 0, 32, true);

    std::vector<int> down, up;
    for (int i = 0; i < 4; i++) {
        Tap(EMU_KEY_DOWN);
        down.push_back(focus());
    }
    EXPECT_THAT(down, ElementsAre(0, 3, 4, 0));
    for (int i = 0; i < 3; i++) {
        Tap(EMU_KEY_UP);
        up.push_back(focus());
    }
    EXPECT_THAT(up, ElementsAre(4, 3, 0));
    // Every change of focus was told, nothing else.
    EXPECT_THAT(notified, ElementsAre(0, 3, 4, 0, 4, 3, 0));
    GUI_SelectionNotify(nullptr);
}

// Without a focus UP does not wrap to the last label, 2: it takes the first one that is
// selectable, 1.
TEST_F(Core, UpWithoutFocusStartsAtTheFirstObject) {
    label(0, 0, 0, false);
    label(1, 0, 8, true);
    label(2, 0, 16, true);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), 1);
}

TEST_F(Core, ShortPressMovesOnReleaseAndHoldingRepeats) {
    for (int i = 0; i < 8; i++)
        label(i, 0, (u16)(i * 8), true);
    GUI_SetSelected(&page.labels[0].header);

    Hold(EMU_KEY_DOWN);
    RunLoop(400);
    EXPECT_EQ(focus(), 0) << "nothing happens on the press";
    Release(EMU_KEY_DOWN);
    EXPECT_EQ(focus(), 1);

    // Long presses come after 500 ms and then every 100 ms: three of them in 750 ms.
    Hold(EMU_KEY_DOWN);
    // 450 ms is still short of the first long press, so the focus has not moved since the last
    // release.
    RunLoop(450);
    EXPECT_EQ(focus(), 1);
    RunLoop(300);
    // The repeats at 500, 600 and 700 ms each move the focus by one, from 1 to 4.
    EXPECT_EQ(focus(), 4);
    Release(EMU_KEY_DOWN);
}

TEST_F(Core, ExitReleaseDropsTheFocus) {
    label(0, 0, 0, true);
    GUI_SelectionNotify(notify);
    GUI_SetSelected(&page.labels[0].header);
    Hold(EMU_KEY_ESCAPE);
    EXPECT_EQ(focus(), 0) << "the press only";
    Release(EMU_KEY_ESCAPE);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    // Selecting from code is reported like a key press, and losing the focus is reported with a
    // null object, recorded as -1.
    EXPECT_THAT(notified, ElementsAre(0, -1));
    GUI_SelectionNotify(nullptr);
}

TEST_F(Core, LeftAndRightGoOnToOrdinaryHandlersUnlessSomethingIsModal) {
    Ordinary trim;
    BUTTON_RegisterCallback(&trim.action, CHAN_ButtonMask(BUT_LEFT), BUTTON_PRESS | BUTTON_RELEASE,
                            ordinary_cb, &trim);
    guiObject_t *obj = label(0, 0, 0, true);
    Tap(EMU_KEY_LEFT);
    EXPECT_THAT(trim.flags, ElementsAre(BUTTON_PRESS, BUTTON_RELEASE)) << "no focus";

    // A focused label takes ENTER only.
    GUI_SetSelected(obj);
    trim.flags.clear();
    Tap(EMU_KEY_LEFT);
    EXPECT_THAT(trim.flags, ElementsAre(BUTTON_PRESS, BUTTON_RELEASE));

    obj->flags |= GUIFLAG_MODAL;
    trim.flags.clear();
    Tap(EMU_KEY_LEFT);
    // The focus is cleared directly, to show that a modal object in the list holds the keys back
    // even when it is not the selected one.
    objSELECTED = nullptr;
    Tap(EMU_KEY_LEFT);
    EXPECT_TRUE(trim.flags.empty());
    // The action lives on this function's stack, so it has to be unregistered before the test
    // returns.
    BUTTON_UnregisterCallback(&trim.action);
}

TEST_F(Core, FocusGoesWithItsObject) {
    guiObject_t *a = label(0, 0, 0, true);
    guiObject_t *b = label(1, 0, 8, true);
    GUI_SetSelected(a);
    GUI_RemoveObj(a);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_FALSE(a->flags & GUIFLAG_IN_LIST);

    GUI_SetSelected(b);
    // Taking away the selectable state drops the focus as well, and the label is marked for
    // redraw.
    GUI_SetSelectable(b, 0);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(b));
}

TEST_F(Core, RemovingObjectsKeepsTheListWhole) {
    for (int i = 0; i < 5; i++)
        label(i, 0, (u16)(i * 8), true);
    // Built again in place: linked once.
    label(2, 0, 16, true);
    int n = 0;
    // The limit of 10 ends the loop if linking label 2 twice has closed the list into a ring.
    for (guiObject_t *o = objHEAD; o && n < 10; o = o->next)
        n++;
    EXPECT_EQ(n, 5);

    // Removes label 3 and what was created after it, here label 4, which leaves 5 - 2 = 3.
    GUI_RemoveHierObjects(&page.labels[3].header);
    n = 0;
    for (guiObject_t *o = objHEAD; o; o = o->next)
        n++;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RemoveAllObjects();
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
}

TEST_F(Core, RefreshDrawsOnlyDirtyObjects) {
    label(0, 0, 0, false);
    label(1, 30, 0, false);
    label(2, 60, 0, false);
    GUI_RefreshScreen();
    EXPECT_THAT(page.draws, ElementsAre(1, 1, 1, 0, 0, 0, 0, 0));
    GUI_RefreshScreen();
    EXPECT_THAT(page.draws, ElementsAre(1, 1, 1, 0, 0, 0, 0, 0));

    GUI_Redraw(&page.labels[1]);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&page.labels[1].header));
    GUI_RefreshScreen();
    EXPECT_THAT(page.draws, ElementsAre(1, 2, 1, 0, 0, 0, 0, 0));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&page.labels[1].header));

    // After a removal everything is drawn again.
    GUI_RemoveObj(&page.labels[2].header);
    GUI_RefreshScreen();
    // Labels 0 and 1 each gain one drawing, while the removed label 2 stays at 1.
    EXPECT_THAT(page.draws, ElementsAre(2, 3, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(FullRedraw, REDRAW_ONLY_DIRTY);
}

TEST_F(Core, HiddenDirtyObjectIsClearedNotDrawn) {
    guiObject_t *a = label(0, 0, 0, false);
    label(1, 30, 0, false);
    GUI_RefreshScreen();
    EXPECT_TRUE(PixelOn(7, 1)) << "the text of label 0";
    GUI_SetHidden(a, 1);
    GUI_RefreshScreen();
    EXPECT_THAT(page.draws, ElementsAre(1, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(ScreenRect(0, 0, 20, 7), ::testing::Each(std::string(20, '.')));
    // (37, 1) in label 1 is the same spot as (7, 1) in label 0, as the two boxes lie 30 pixels
    // apart.
    EXPECT_TRUE(PixelOn(37, 1)) << "label 1 untouched";
}

TEST_F(Core, OnlyTheFullScreenIsClearedDuringAFullRedraw) {
    LCD_FillRect(0, 0, 128, 64, 0xFFFF);
    FullRedraw = REDRAW_IF_NOT_MODAL;
    GUI_DrawBackground(0, 0, 10, 10);
    // During a full redraw the clearing of a 10 x 10 part is skipped, so all 8192 pixels stay on.
    EXPECT_EQ(PixelsOn(), 128 * 64);
    GUI_DrawBackground(0, 0, 128, 64);
    EXPECT_EQ(PixelsOn(), 0);
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_FillRect(0, 0, 128, 64, 0xFFFF);
    GUI_DrawBackground(0, 0, 10, 10);
    // With only dirty objects being redrawn the part is cleared, and 10 * 10 = 100 pixels go off.
    EXPECT_EQ(PixelsOn(), 128 * 64 - 100);
}

TEST_F(Core, HandleInputReachesAFocusedSourceSelector) {
    // Static because the callbacks are lambdas without captures, passed as plain function
    // pointers, and they can reach only static variables.
    static int got_src, got_value;
    static guiTextSelect_t sel;
    sel = {};
    auto value_cb = [](guiObject_t *, int, void *) -> const char * { return "S"; };
    auto input_cb = [](guiObject_t *, int src, int value, void *) -> const char * {
        got_src = src;
        got_value = value;
        return "S";
    };
    guiObject_t *obj = GUI_CreateTextSourcePlate(&sel, 0, 0, 40, 7, &Display.font[STYLE_DEFAULT], nullptr,
                                                 value_cb, input_cb, nullptr);
    GUI_HandleInput(3, 10000);
    EXPECT_EQ(got_src, 0) << "not focused";
    GUI_SetSelected(obj);
    // Drawing the selector clears its redraw mark, so the mark checked at the end can only come
    // from the input.
    GUI_RefreshScreen();
    GUI_HandleInput(3, 10000);
    EXPECT_EQ(got_src, 3);
    EXPECT_EQ(got_value, 10000);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(obj));
}
