// Scrollable lists: the window of built rows, focus through rows and columns, scrolling, the scroll
// bar and saved positions.
#include "gui_test.h"

#include "config/display.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

using ::testing::ElementsAre;

namespace {
// A page with a list whose rows hold one or two labels ("row column"), and optionally a
// selectable label before and after the list.
struct ListPage {
    guiScrollable_t list;
    guiLabel_t rows[MAX_VISIBLE_ROWS][2];
    guiLabel_t before, after;
    int cols = 2;
    bool selectable = true;
    std::vector<int> sizes; // row units per row; empty: 1 each
    int row_cb_calls = 0;
    int max_relrow = -1;
    bool overflow = false;
    char text[MAX_VISIBLE_ROWS][2][8];
};
ListPage *lp;

void press(guiObject_t *, s8, const void *) {}

const char *cell_text(guiObject_t *obj, const void *data) {
    (void)obj;
    int id = (int)(intptr_t)data;
    static char buf[8];
    tfp_sprintf(buf, "%d", id);
    return buf;
}

int row_cb(int absrow, int relrow, int y, void *data) {
    ListPage *p = static_cast<ListPage *>(data);
    p->row_cb_calls++;
    if (relrow > p->max_relrow) p->max_relrow = relrow;
    if (relrow >= MAX_VISIBLE_ROWS) {
        p->overflow = true; // a page's storage would be overrun here
        return 0;
    }
    for (int c = 0; c < p->cols; c++)
        GUI_CreateLabelBox(&p->rows[relrow][c], (u16)(c * 40), (u16)y, 30, 7, &Display.font[STYLE_DEFAULT],
                           cell_text, p->selectable ? press : nullptr,
                           (const void *)(intptr_t)(absrow * 10 + c));
    return 0;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    ListPage *p = static_cast<ListPage *>(data);
    return col < p->cols ? &p->rows[relrow][col].header : nullptr;
}

int size_cb(int absrow, void *data) {
    ListPage *p = static_cast<ListPage *>(data);
    return absrow < (int)p->sizes.size() ? p->sizes[absrow] : 1;
}

class List : public GuiTest {
  protected:
    ListPage page;
    void SetUp() override {
        GuiTest::SetUp();
        lp = &page;
    }
    guiScrollable_t *create(u8 items, u16 height = 40, u8 row_height = 10, bool before = false,
                            bool after = false) {
        if (before)
            GUI_CreateLabelBox(&page.before, 100, 0, 20, 7, &Display.font[STYLE_DEFAULT], nullptr, press,
                               "B");
        GUI_CreateScrollable(&page.list, 0, 10, 96, height, row_height, items, row_cb, getobj_cb,
                             page.sizes.empty() ? nullptr : size_cb, &page);
        if (after)
            GUI_CreateLabelBox(&page.after, 100, 50, 20, 7, &Display.font[STYLE_DEFAULT], nullptr, press,
                               "A");
        return &page.list;
    }
    // "row*10 + column" of the focused row widget; -1 for the label before, -2 after, -3 the
    // list itself, -4 nothing.
    int focus() {
        guiObject_t *obj = GUI_GetSelected();
        if (!obj) return -4;
        if (obj == &page.before.header) return -1;
        if (obj == &page.after.header) return -2;
        if (obj == &page.list.header) return -3;
        return (int)(intptr_t)((guiLabel_t *)obj)->cb_data;
    }
    std::vector<int> downs(int n) {
        std::vector<int> seen;
        for (int i = 0; i < n; i++) {
            Tap(EMU_KEY_DOWN);
            seen.push_back(focus());
        }
        return seen;
    }
};
} // namespace

TEST_F(List, DownPastTheWindowScrollsByOneRow) {
    guiScrollable_t *list = create(10);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 4);
    EXPECT_EQ(page.list.max_visible_rows, 4);
    EXPECT_TRUE(page.list.scrollbar.header.flags & GUIFLAG_HIDDEN ? false : true);
    EXPECT_THAT(downs(8), ElementsAre(0, 1, 10, 11, 20, 21, 30, 31));
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 0);
    EXPECT_EQ(page.list.scrollbar.cur_pos, 0);
    EXPECT_THAT(downs(1), ElementsAre(40));
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 1);
    EXPECT_EQ(page.list.scrollbar.cur_pos, 3) << "(2 * 1 + 4) / 2";
    // The row widgets are those of rows 1 to 4, in the page's storage for rows 0 to 3.
    EXPECT_EQ(GUI_GetScrollableObj(list, 4, 0), &page.rows[3][0].header);
    EXPECT_EQ(GUI_GetScrollableObj(list, 0, 0), nullptr) << "scrolled out";
    EXPECT_EQ(page.max_relrow, 3);
}

TEST_F(List, UpFromTheTopGoesToTheLastObjectOfThePage) {
    guiScrollable_t *list = create(10, 40, 10, true, true);
    EXPECT_THAT(downs(2), ElementsAre(-1, 0));
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), -1) << "from row 0 to the object before the list";
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), -2) << "wraps to the last object";
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), 91) << "into the list from below: its last widget";
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 6);
    EXPECT_EQ(page.list.scrollbar.cur_pos, 9);
    Tap(EMU_KEY_UP);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), 81);
}

TEST_F(List, AloneOnThePageTheFocusWrapsInsideTheList) {
    guiScrollable_t *list = create(10);
    Tap(EMU_KEY_UP);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), 91) << "UP from row 0 leads to the end of the list";
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 6);
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(focus(), 0) << "DOWN from the last widget back to row 0";
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 0);
}

TEST_F(List, DownFromTheLastRowLeavesTheList) {
    create(5, 40, 10, true);
    Tap(EMU_KEY_DOWN);
    for (int i = 0; i < 10; i++)
        Tap(EMU_KEY_DOWN);
    EXPECT_EQ(focus(), 41);
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(focus(), -1);
}

TEST_F(List, ListThatFitsHasNoScrollBar) {
    create(3);
    EXPECT_EQ(page.list.visible_rows, 3);
    EXPECT_TRUE(page.list.scrollbar.header.flags & GUIFLAG_HIDDEN);
    GUI_DrawScreen();
    EXPECT_FALSE(PixelOn(96, 10));
}

TEST_F(List, WithoutSelectableWidgetsTheListIsFocusedAndScrolls) {
    page.selectable = false;
    guiScrollable_t *list = create(10);
    EXPECT_EQ(focus(), -3);
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 1) << "one more row at the bottom";
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 2);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 1) << "one more row at the top";
    EXPECT_EQ(focus(), -3);
    for (int i = 0; i < 10; i++)
        Tap(EMU_KEY_DOWN);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 6) << "stops with the last row shown";
}

TEST_F(List, SavedPositionGivesBackTheWindowAndTheWidget) {
    guiScrollable_t *list = create(10);
    downs(12);
    EXPECT_EQ(focus(), 51);
    int pos = GUI_ScrollableGetObjRowOffset(list, GUI_GetSelected());
    EXPECT_EQ(pos, 2 * 256 + 7) << "row 2 first, the eighth selectable widget";

    GUI_RemoveAllObjects();
    create(10);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(list, pos));
    EXPECT_EQ(focus(), 51);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 2);

    // A saved position beyond a list that has become shorter still gives a widget of the list.
    GUI_RemoveAllObjects();
    create(2);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(list, pos);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 1) << "its last row";
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ((int)(intptr_t)((guiLabel_t *)obj)->cb_data, 11) << "the last one";
}

TEST_F(List, ShowRowColScrollsToTheRow) {
    guiScrollable_t *list = create(10);
    guiObject_t *obj = GUI_ShowScrollableRowCol(list, 8, -1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ((int)(intptr_t)((guiLabel_t *)obj)->cb_data, 81);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 5) << "row 8 at the bottom of the window";
    obj = GUI_ShowScrollableRowCol(list, 2, 0);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 2) << "row 2 at the top";
    EXPECT_EQ(GUI_FindScrollableParent(obj), list);
}

// A row is counted while it ends no more than row height - 4 pixels below the list.
TEST_F(List, VisibleRowArithmetic) {
    // 40 high, rows of 15: three rows, the third ending 5 pixels below the list, all counted.
    guiScrollable_t *list = create(10, 40, 15);
    EXPECT_EQ(page.list.max_visible_rows, 3) << "(40 + 7) / 15";
    EXPECT_EQ(page.row_cb_calls, 3);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 3);

    // Rows of 10 where the third takes 3 units: built, drawn, but not counted.
    GUI_RemoveAllObjects();
    page.row_cb_calls = 0;
    page.sizes = {1, 1, 3, 1, 1, 1, 1, 1, 1, 1};
    create(10);
    EXPECT_EQ(page.row_cb_calls, 3);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 2);
    downs(5);
    EXPECT_EQ(focus(), 20) << "reaching row 2 scrolls it into the window";
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 1);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 2);
}

TEST_F(List, RowTallerThanTheListStillShows) {
    page.sizes = {1, 1, 9, 1, 1, 1};
    guiScrollable_t *list = create(6);
    downs(5);
    EXPECT_EQ(focus(), 20);
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 2);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 1);
    EXPECT_THAT(downs(3), ElementsAre(21, 30, 31));
    EXPECT_EQ(GUI_ScrollableCurrentRow(list), 3);
    // Back up through it.
    Tap(EMU_KEY_UP);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(focus(), 21);

    // A list that starts with such a row counts it.
    GUI_RemoveAllObjects();
    page.sizes = {9, 1};
    create(2);
    EXPECT_EQ(GUI_ScrollableVisibleRows(list), 1);
}

// Whatever the metrics say, no row index beyond the pages' storage is ever built.
TEST_F(List, NeverMoreRowsThanTheStorage) {
    for (u8 row_height : {0, 1, 3}) {
        SCOPED_TRACE(row_height);
        GUI_RemoveAllObjects();
        page.overflow = false;
        guiScrollable_t *list = create(50, 60, row_height);
        EXPECT_LE(page.list.max_visible_rows, MAX_VISIBLE_ROWS);
        for (int i = 0; i < 120; i++)
            Tap(EMU_KEY_DOWN);
        GUI_ShowScrollableRowCol(list, 49, 0);
        GUI_ShowScrollableRowOffset(list, 40 * 256);
        EXPECT_FALSE(page.overflow);
        EXPECT_LE(page.max_relrow, MAX_VISIBLE_ROWS - 1);
    }
}

TEST_F(List, RemovingTheListRemovesItsRowsAndBar) {
    create(10, 40, 10, false, true);
    downs(1);
    GUI_RemoveObj(&page.list.header);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_EQ(objHEAD, &page.after.header);
    EXPECT_EQ(objHEAD->next, nullptr);
}

TEST_F(List, RemovingOneRowWidgetKeepsTheRows) {
    create(10);
    GUI_RemoveObj(&page.rows[1][0].header);
    EXPECT_FALSE(GUI_ObjectExists(&page.rows[1][0].header));
    EXPECT_THAT(downs(4), ElementsAre(0, 1, 11, 20)) << "row 1 keeps its other widget";
}

// Scrolled by one row with the focus on row 4: four rows of two cells, the thumb at position 3 of
// 10, 3 * 34 / 9 = 11 pixels down the bar.
TEST_F(List, Drawing) {
    create(10);
    downs(9);
    GUI_RefreshScreen();
    EXPECT_GUI_SCREEN("list");
}
