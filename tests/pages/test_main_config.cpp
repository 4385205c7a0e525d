// The main-page configuration and the layout editor, driven through the button layer.
#include "golden.h"
#include "inputs.h"
#include "pages_fixture.h"

namespace {
::testing::AssertionResult ScreenIs(const std::string &name) {
    // MatchesGolden reads the simulated LCD as text, so anything still waiting to be drawn has to
    // reach it first; otherwise the comparison would see the previous picture.
    GUI_RefreshScreen();
    return MatchesGolden(name, SIM_LcdText());
}
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenIs(name))

guiObject_t *as_obj(void *obj) {
    return (guiObject_t *)obj;
}

class MainConfig : public PagesTest {
  protected:
    // Both names refer to live storage: g to the page's widgets, filled in when the page opens,
    // and e to the model's layout slots, which the page edits in place.
    struct mainconfig_obj &g = gui_objs.u.mainconfig;
    struct elem *e = Model.pagecfg2.elem;
    // Fills slots 0 to 4 before any page is opened. Sorted by kind, the rows become the boxes
    // e[1], e[2] and e[4], then the toggle e[3], then the bar e[0]. The row numbers in the tests
    // below depend on this order, so row 1 is e[2] and row 4 is e[0].
    void SetUp() override {
        PagesTest::SetUp();
        // Laid out out of kind order: the list sorts by kind.
        ELEM_SET_POS(&e[0], 1, 12, ELEM_BAR);
        e[0].src = 1;
        ELEM_SET_POS(&e[1], 10, 12, ELEM_SMALLBOX);
        e[1].src = 1;
        ELEM_SET_POS(&e[2], 10, 24, ELEM_BIGBOX);
        e[2].src = 2;
        ELEM_SET_POS(&e[3], 60, 12, ELEM_TOGGLE);
        e[3].src = INP_GEAR0;
        ELEM_SET_POS(&e[4], 10, 40, ELEM_SMALLBOX);
        e[4].src = BOX_CHAN_FIRST;
    }
    void open() {
        start();
        PAGE_PushByID(PAGEID_MAINCFG, 0);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
        // The page keeps its list position from an earlier visit: start from the top.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&g.scrollable, 0, 0));
        GUI_RefreshScreen();
    }
    // Asks the row's callback for its text with direction 0, which reads the value without
    // stepping it. relrow counts from the first visible row, so after scrolling it is the absolute
    // row minus g.scrollable.cur_row.
    std::string value(int relrow) {
        guiTextSelect_t &ts = g.value[relrow].ts;
        return ts.ValueCB((guiObject_t *)&ts, 0, ts.cb_data);
    }
    void focus(int relrow) { GUI_SetSelected(as_obj(&g.value[relrow].ts)); }
};

TEST_F(MainConfig, ListsElementsByKindWithWhatEachShows) {
    open();
    EXPECT_SCREEN("maincfg_list");
    EXPECT_EQ(text(&g.col1[0].label), "Box1");
    EXPECT_EQ(text(&g.col1[2].label), "Box3");
    EXPECT_EQ(value(2), "Ch1");
    EXPECT_EQ(g.col1[3].button.header.Type, Button) << "a toggle opens its icon editor";
    EXPECT_EQ(text(&g.col1[4].label), "Bar1");
    // 5 elements, 4 quick pages, the new element and "Load".
    EXPECT_EQ(g.scrollable.item_count, 5 + 4 + 2);
    // ENTER acts on the selected object, so the toggle's button in row 3 has to be selected before
    // the press.
    GUI_SetSelected(as_obj(&g.col1[3].button));
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
}

TEST_F(MainConfig, BoxSourcesPassOverTelemetryThatIsOff) {
    open();
    focus(1); // Box2 shows timer 2
    tap(BTN_RIGHT);
    tap(BTN_RIGHT);
    // Two steps from source 2 pass 3 and reach 4; the next press must jump over the telemetry
    // sources to the first channel, and LEFT must jump back the same way.
    EXPECT_EQ(e[2].src, 4);
    tap(BTN_RIGHT);
    EXPECT_EQ(e[2].src, BOX_CHAN_FIRST) << "the protocol has no telemetry";
    EXPECT_EQ(value(1), "Ch1");
    tap(BTN_LEFT);
    EXPECT_EQ(e[2].src, 4);
}

TEST_F(MainConfig, BarsShowVirtualChannelsOnBothPages) {
    // The model's 8 channels do not shorten the list: twelve single steps from source 1 still give
    // 13, the first virtual channel.
    Model.num_channels = 8;
    open();
    focus(4);
    for (int i = 0; i < 12; i++)
        tap(BTN_RIGHT);
    EXPECT_EQ(e[0].src, 13);
    EXPECT_EQ(value(4), "Virt1");
    for (int i = 0; i < 12; i++)
        tap(BTN_RIGHT);
    // Twelve more steps from 13 would give 25, so the last presses must leave the source at its
    // upper limit.
    EXPECT_EQ(e[0].src, NUM_CHANNELS) << "no further than the last virtual channel";
    // A bar's source counts from 1 because 0 means no channel, while the channel index counts from
    // 0.
    EXPECT_EQ(MAINPAGE_ElemChannel(&e[0]), NUM_CHANNELS - 1);
    // The main page keeps the widget of slot 0 at index 0, whatever row the list gave it;
    // GUIFLAG_IN_LIST tells that it was really put on the page.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_TRUE(gui_objs.u.mainpage.elem[0].bar.header.flags & GUIFLAG_IN_LIST);
}

TEST_F(MainConfig, DeleteIsConfirmedByAPressAndUndoneByLeaving) {
    open();
    focus(1);
    tap(BTN_LEFT);
    tap(BTN_LEFT);
    tap(BTN_LEFT); // timer 2 -> none -> "Delete"
    EXPECT_EQ(value(1), "Delete");
    // The pending delete lives outside the model: the source stops at 0 although the row reads
    // "Delete", so leaving the page has nothing to undo.
    EXPECT_EQ(e[2].src, 0) << "the model holds no marker";
    tap(BTN_RIGHT);
    EXPECT_EQ(value(1), "None") << "one step up takes the delete back";
    tap(BTN_LEFT);
    tap(BTN_EXIT);
    EXPECT_EQ(ELEM_TYPE(&e[2]), ELEM_BIGBOX) << "leaving without pressing keeps the element";
    EXPECT_EQ(e[2].src, 0);

    PAGE_PushByID(PAGEID_MAINCFG, 0);
    focus(1);
    // The source was left at 0, so a single LEFT now reaches "Delete".
    tap(BTN_LEFT);
    tap(BTN_ENTER);
    // Slots stay contiguous: the toggle moves from e[3] to e[2] and the last small box from e[4]
    // to e[3], leaving e[4] free. The box rows are then e[1] and e[3].
    EXPECT_EQ(ELEM_TYPE(&e[2]), ELEM_TOGGLE) << "the following elements move up";
    EXPECT_FALSE(ELEM_USED(&e[4]));
    EXPECT_EQ(text(&g.col1[1].label), "Box2");
    EXPECT_EQ(value(1), "Ch1") << "the third box is now the second";
}

TEST_F(MainConfig, AddPlacesTheNewElementInTheMiddleUntilTheLayoutIsFull) {
    open();
    // Rows count from 0: five elements and four quick pages fill rows 0 to 8, the new element is
    // row 9 and "Load" is row 10.
    int add_row = 5 + 4;
    GUI_ShowScrollableRowCol(&g.scrollable, add_row, 0);
    int rel = add_row - g.scrollable.cur_row;
    focus(rel);
    // The kind starts at value 0 and each press moves one kind on, so ELEM_BAR presses end on the
    // bar.
    for (int i = 0; i < ELEM_BAR; i++)
        tap(BTN_RIGHT);
    EXPECT_EQ(value(rel), "Bargraph");
    GUI_SetSelected(as_obj(&g.col1[rel].button));
    tap(BTN_ENTER);
    EXPECT_EQ(ELEM_TYPE(&e[5]), ELEM_BAR);
    // A bar is 4 by 24 pixels. It is centred across the 128 columns, x = 62, and within the 54
    // rows below the top 10, y = 15 + 10 = 25.
    EXPECT_EQ(ELEM_X(&e[5]), (128 - 4) / 2);
    EXPECT_EQ(ELEM_Y(&e[5]), (54 - 24) / 2 + 10);
    EXPECT_EQ(g.scrollable.item_count, 6 + 4 + 2);

    // Slots 0 to 5 are taken already; this fills the rest so that no free slot remains.
    for (int i = 6; i < NUM_ELEMS; i++)
        ELEM_SET_POS(&e[i], 1, 1, ELEM_BATTERY);
    struct PageCfg2 before = Model.pagecfg2;
    // The slots were written behind the page's back; opening it again makes it count the rows
    // anew, which puts the new-element row at NUM_ELEMS + 4.
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
    GUI_ShowScrollableRowCol(&g.scrollable, NUM_ELEMS + 4, 1);
    rel = NUM_ELEMS + 4 - g.scrollable.cur_row;
    GUI_SetSelected(as_obj(&g.col1[rel].button));
    tap(BTN_ENTER);
    EXPECT_EQ(memcmp(&before, &Model.pagecfg2, sizeof before), 0) << "all 27 slots used";
}

TEST_F(MainConfig, QuickPagesStepOverPagesThatCannotBeOneAndBackToUnset) {
    open();
    // Row 5 is the first quick page, right after the five element rows.
    GUI_ShowScrollableRowCol(&g.scrollable, 5, 0);
    int rel = 5 - g.scrollable.cur_row;
    focus(rel);
    EXPECT_EQ(value(rel), "Main page");
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_MODELMNU);
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_TXMENU);
    tap(BTN_LEFT);
    tap(BTN_LEFT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0) << "a slot can be unset again";
    Model.pagecfg2.quickpage[0] = PAGEID_CHANMON; // 27; 28 and 29 may be, 30 on may not
    // Two presses reach 29, the last page allowed; the other three must leave the slot there.
    for (int i = 0; i < 5; i++)
        tap(BTN_RIGHT);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], PAGEID_RANGE);
}

// ---- The layout editor ----

class LayoutEdit : public MainConfig {
  protected:
    struct mainlayout_obj &l = gui_objs.u.mainlayout;
    void open_editor() {
        open();
        // The editor opens on a long ENTER from the list.
        long_press(BTN_ENTER);
        ASSERT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
        GUI_RefreshScreen();
    }
};

TEST_F(LayoutEdit, MovesTheChosenElementWithinTheScreen) {
    open_editor();
    EXPECT_SCREEN("layout_edit");
    ASSERT_EQ(GUI_GetSelected(), as_obj(&l.elem[0]));
    // The editor walks the elements in slot order, not in the list's order by kind, so DOWN goes
    // from e[0] to e[1].
    tap(BTN_DOWN); // to the small box at (10, 12)
    ASSERT_EQ(GUI_GetSelected(), as_obj(&l.elem[1]));
    EXPECT_EQ(text(&l.x), "10");
    tap(BTN_ENTER);
    EXPECT_FALSE(l.editelem.header.flags & GUIFLAG_HIDDEN) << "the move mark";
    tap(BTN_RIGHT);
    EXPECT_EQ(ELEM_X(&e[1]), 11);
    EXPECT_EQ(text(&l.x), "11");
    // 500 ms to the first repeat, then one every 100 ms: 10 pixels each.
    hold(BTN_LEFT, 750);
    EXPECT_EQ(ELEM_X(&e[1]), 0) << "never past the left edge";
    // A small box is 48 pixels wide, so x ends at 80. The hold lasts long enough for about 20
    // repeats of 10 pixels, far more than needed, so the limit is what stops it.
    hold(BTN_RIGHT, 2500);
    EXPECT_EQ(ELEM_X(&e[1]), 128 - 48);
    // From y 12, eleven presses reach 1 and the last two must change nothing.
    for (int i = 0; i < 13; i++)
        tap(BTN_UP);
    EXPECT_EQ(ELEM_Y(&e[1]), 1) << "y 0 would end the layout";
    EXPECT_TRUE(ELEM_USED(&e[1]));
    EXPECT_EQ(GUI_GetSelected(), as_obj(&l.elem[1]));
    EXPECT_SCREEN("layout_moved");
    tap(BTN_EXIT);
    EXPECT_TRUE(l.editelem.header.flags & GUIFLAG_HIDDEN);
    EXPECT_EQ(PAGE_GetID(), PAGEID_LAYOUT) << "the first EXIT only ends the move";
    tap(BTN_RIGHT);
    EXPECT_EQ(ELEM_X(&e[1]), 128 - 48);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
}
} // namespace
