// Dialogs over a page: buttons, answers, the focus given back, what a refresh redraws.
#include "gui_test.h"

#include "config/display.h"
#include "gui/pagemem.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

using ::testing::ElementsAre;

namespace {
// A page of labels under the dialog; each counts its drawings.
struct Page {
    std::array<guiLabel_t, 12> labels{};
    // A second set of labels, so that a page built anew has other addresses than the one the
    // dialog was opened over.
    std::array<guiLabel_t, 12> rebuilt{};
    int draws = 0;
    std::vector<int> answers;
    bool rebuild = false;
};
// The callbacks are plain functions and reach the current test's page through this pointer, which
// SetUp sets.
Page *page;

const char *page_text(guiObject_t *, const void *) {
    page->draws++;
    return "PAGE";
}
void press(guiObject_t *, s8, const void *) {}

// Three columns 43 pixels apart and four rows 16 apart: label 4 lands at x = 43, y = 16.
void build_page(std::array<guiLabel_t, 12> &labels) {
    for (int i = 0; i < 12; i++)
        GUI_CreateLabelBox(&labels[i], (u16)((i % 3) * 43), (u16)((i / 3) * 16), 40, 9,
                           &Display.font[STYLE_DEFAULT], page_text, press, nullptr);
}

// Records the state each closing dialog reports: 1 for Ok, 0 for Cancel.
void answer(u8 state, void *data) {
    (void)data;
    page->answers.push_back(state);
    if (page->rebuild) {
        // A callback that builds the page anew, in other storage.
        GUI_RemoveAllObjects();
        build_page(page->rebuilt);
    }
}

int message_draws;
const char *message(guiObject_t *, void *) {
    message_draws++;
    return "SAVE?";
}

class Dialogs : public GuiTest {
  protected:
    // The labels are part of the fixture and stay linked until TearDown empties the list, which
    // happens before the fixture is destroyed.
    Page p;
    guiDialog_t &dialog = gui_objs.dialog.dialog;
    void SetUp() override {
        GuiTest::SetUp();
        page = &p;
        message_draws = 0;
        build_page(p.labels);
        // Label 4 is the focus that a closing dialog is expected to give back.
        GUI_SetSelected(&p.labels[4].header);
        GUI_RefreshScreen();
    }
    // The dialog covers x 14 to 113 and y 8 to 55, so its middle is at x = 64.
    guiObject_t *open(enum DialogType type) {
        return GUI_CreateDialog(&dialog, 14, 8, 100, 48, "Title", message, answer, type, nullptr);
    }
};
} // namespace

TEST_F(Dialogs, OkCancelOpensOnCancelAndExitAnswersIt) {
    open(dtOkCancel);
    EXPECT_EQ(GUI_IsModal(), &dialog.header);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header) << "Cancel";
    EXPECT_EQ(objModalButton, &dialog.but2.header);
    // Ok left of the middle, Cancel right of it, 3 pixels above the bottom.
    EXPECT_EQ(dialog.but1.header.box.x, 14 + (100 - 74) / 2 - 1);
    // Ok starts at 26 and is 37 wide, so it ends at 62; Cancel starts at 65, which leaves a gap of
    // 2 pixels around the middle.
    EXPECT_EQ(dialog.but2.header.box.x, 14 + 50 + 1);
    EXPECT_EQ(dialog.but1.header.box.y, 8 + 48 - 15 - 3);
    EXPECT_EQ(dialog.but1.header.box.width, 37);
    Tap(EMU_KEY_ESCAPE);
    EXPECT_THAT(p.answers, ElementsAre(0));
    EXPECT_EQ(objDIALOG, nullptr);
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_EQ(GUI_GetSelected(), &p.labels[4].header) << "the page's focus is back";
}

// The focus starts on Cancel. The first UP goes to Ok, the second wraps to Cancel and DOWN wraps
// to Ok again, without ever reaching a label of the page.
TEST_F(Dialogs, UpThenEnterAnswersOk) {
    open(dtOkCancel);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but1.header) << "the focus stays among the dialog's buttons";
    Tap(EMU_KEY_UP);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header);
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but1.header);
    Tap(EMU_KEY_LEFT);
    Tap(EMU_KEY_RIGHT);
    EXPECT_TRUE(p.answers.empty()) << "the arrows answer nothing";
    Tap(EMU_KEY_RETURN);
    EXPECT_THAT(p.answers, ElementsAre(1));
}

TEST_F(Dialogs, OkAnswersOneToExitAndEnter) {
    open(dtOk);
    // (100 - 37) / 2 is rounded down to 31, so the single button starts at x = 45.
    EXPECT_EQ(dialog.but1.header.box.x, 14 + (100 - 37) / 2);
    Tap(EMU_KEY_ESCAPE);
    open(dtOk);
    Tap(EMU_KEY_RETURN);
    open(dtCancel);
    Tap(EMU_KEY_RETURN);
    // Both ways of closing the Ok dialog answer 1; ENTER in the Cancel dialog answers 0.
    EXPECT_THAT(p.answers, ElementsAre(1, 1, 0));
}

TEST_F(Dialogs, WithoutButtonsOnlyThePageClosesIt) {
    guiObject_t *obj = open(dtNone);
    EXPECT_EQ(GUI_GetSelected(), nullptr) << "nothing under the dialog takes ENTER";
    Tap(EMU_KEY_RETURN);
    Tap(EMU_KEY_ESCAPE);
    Tap(EMU_KEY_DOWN);
    EXPECT_TRUE(p.answers.empty());
    EXPECT_EQ(GUI_IsModal(), obj);
    // With no button to press, the page closes the dialog itself and chooses the answer.
    DialogClose(obj, 1);
    EXPECT_THAT(p.answers, ElementsAre(1));
    EXPECT_EQ(GUI_GetSelected(), &p.labels[4].header);
    DialogClose(obj, 0);
    EXPECT_THAT(p.answers, ElementsAre(1)) << "closing twice answers once";
}

TEST_F(Dialogs, ClosingGivesBackOnlyAFocusThatStillExists) {
    p.rebuild = true;
    open(dtOk);
    Tap(EMU_KEY_RETURN);
    EXPECT_THAT(p.answers, ElementsAre(1));
    // The old label's storage is still there, but it is no longer in the object list, and the list
    // decides whether the focus can be given back.
    EXPECT_FALSE(GUI_ObjectExists(&p.labels[4].header));
    EXPECT_EQ(GUI_GetSelected(), nullptr) << "the remembered label is gone";
}

TEST_F(Dialogs, DialogRemovesWhatWasCreatedAfterIt) {
    open(dtOk);
    static guiLabel_t extra;
    extra = {};
    GUI_CreateLabelBox(&extra, 20, 20, 10, 7, &Display.font[STYLE_DEFAULT], nullptr, nullptr, "X");
    Tap(EMU_KEY_RETURN);
    EXPECT_FALSE(extra.header.flags & GUIFLAG_IN_LIST);
    EXPECT_FALSE(dialog.but1.header.flags & GUIFLAG_IN_LIST);
    // Label 11 was created last before the dialog, so the removal stops right after it.
    EXPECT_TRUE(p.labels[11].header.flags & GUIFLAG_IN_LIST);
}

TEST_F(Dialogs, ASecondDialogReplacesTheFirst) {
    open(dtOk);
    open(dtOkCancel);
    int n = 0;
    for (guiObject_t *o = objHEAD; o && n < 40; o = o->next)
        n++;
    // The 12 labels of the page, the new dialog and its two buttons; the first dialog and its
    // button are gone.
    EXPECT_EQ(n, 12 + 3);
    Tap(EMU_KEY_ESCAPE);
    // The replaced dialog gives no answer of its own: the one 0 comes from EXIT in the second.
    EXPECT_THAT(p.answers, ElementsAre(0));
    // The focus comes back to the page, not to the Ok button that was selected when the second
    // dialog opened.
    EXPECT_EQ(GUI_GetSelected(), &p.labels[4].header);
}

TEST_F(Dialogs, RefreshUnderADialogLeavesThePageAlone) {
    open(dtOkCancel);
    GUI_RefreshScreen();
    EXPECT_EQ(message_draws, 1);
    int page_draws = p.draws;
    // A page object removed or redrawn while the dialog is open: only the dialog is refreshed.
    GUI_Redraw(&p.labels[0]);
    GUI_RemoveObj(&p.labels[11].header);
    GUI_Redraw(&dialog);
    GUI_RefreshScreen();
    EXPECT_EQ(p.draws, page_draws);
    // Only the dialog was marked and drawn, so its message has one drawing more.
    EXPECT_EQ(message_draws, 2);

    // Asked to redraw everything, the page is drawn and the dialog over it, frame and all.
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    // Eleven, since label 11 was removed above.
    EXPECT_EQ(p.draws, page_draws + 11);
    EXPECT_GUI_SCREEN("dialog");
}

// Uses the same golden as the test above: a first drawing and a later full redraw have to give the
// same screen.
TEST_F(Dialogs, FirstDrawing) {
    open(dtOkCancel);
    GUI_RefreshScreen();
    EXPECT_GUI_SCREEN("dialog");
}
