// The trim pages, the toggle-icon editor and the reorder page, driven through the button layer.
#include "golden.h"
#include "inputs.h"
#include "pages_fixture.h"

#include <vector>

namespace {
::testing::AssertionResult ScreenIs(const std::string &name) {
    // Button presses in these tests run the button handler and the clock but do not redraw.
    // Without this refresh the dump could still show the screen from before the last press.
    GUI_RefreshScreen();
    return MatchesGolden(name, SIM_LcdText());
}
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenIs(name))

guiObject_t *as_obj(void *obj) {
    return (guiObject_t *)obj;
}

// ---- Trim steps ----

struct StepCase {
    const char *name;
    // Below 100 the code counts tenths, so 5 shows as 0.5 and 10 as 1.0. From 100 up it is the
    // whole value plus 90, so 120 shows as 30 and 190 as 100. On/Off, Toggle and Momentary have
    // codes of their own.
    u8 step;
    // 0 takes no step, 1 and -1 move to the neighbour, and 2 is the long step of five codes: from
    // 1 to 6, shown as 0.6.
    int dir;
    u8 expect;
    const char *text;
};

class TrimStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TrimStep, StepsInTheShownOrderAndShowsTheCode) {
    const StepCase &c = GetParam();
    u8 step = c.step;
    char buf[16];
    EXPECT_STREQ(PAGE_TrimStepValue(&step, c.dir, buf), c.text);
    EXPECT_EQ(step, c.expect);
}

// The cases cover both ends, where a further step leaves the code alone, and the seams between:
// Momentary just below 0.1, and 9.9 to 10 where the unit changes. A stored 0 turns into Momentary
// even without a step.
INSTANTIATE_TEST_SUITE_P(
    Codes, TrimStep,
    ::testing::Values(StepCase{"TopStaysAt100", 190, 1, 190, "100"},
                      StepCase{"OnOffIsTheBottom", TRIM_ONOFF, -1, TRIM_ONOFF, "On/Off"},
                      StepCase{"MomentaryThenTenth", TRIM_MOMENTARY, 1, 1, "0.1"},
                      StepCase{"TenthDownToMomentary", 1, -1, TRIM_MOMENTARY, "Momentary"},
                      StepCase{"ToggleIsSecond", TRIM_ONOFF, 1, TRIM_TOGGLE, "Toggle"},
                      StepCase{"ZeroBecomesMomentary", 0, 0, TRIM_MOMENTARY, "Momentary"},
                      StepCase{"Half", 5, 0, 5, "0.5"}, StepCase{"One", 10, 0, 10, "1.0"},
                      StepCase{"Ten", 100, 0, 100, "10"}, StepCase{"Thirty", 120, 0, 120, "30"},
                      StepCase{"LongStepIsFive", 1, 2, 6, "0.6"}, StepCase{"PastNineNine", 99, 1, 100, "10"}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// ---- Trim pages ----

class TrimPage : public PagesTest {
  protected:
    struct trim_obj &list = gui_objs.u.trim;
    struct trim2_obj &edit = gui_objs.u.trim2;
    void SetUp() override {
        // The base fixture comes first: it clears the whole model, which would wipe trims set
        // before it.
        PagesTest::SetUp();
        static const u8 srcs[4] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER};
        for (int i = 0; i < 4; i++) {
            Model.trims[i].src = srcs[i];
            Model.trims[i].neg = (u8)(2 * i + 1);
            Model.trims[i].pos = (u8)(2 * i + 2);
            Model.trims[i].step = 10;
        }
        MIXER_RegisterTrimButtons();
    }
    void TearDown() override {
        Transmitter.ignore_buttons = 0;
        PagesTest::TearDown();
    }
    void open() {
        start();
        PAGE_PushByID(PAGEID_TRIM, 0);
        // The page keeps its list position from an earlier visit: start from the top.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&list.scrollable, 0, 0));
        GUI_RefreshScreen();
    }
    // From the list, the editor of the first trim.
    void open_editor() {
        open();
        ASSERT_EQ(GUI_GetSelected(), as_obj(&list.src[0]));
        tap(BTN_ENTER);
        ASSERT_EQ(PAGE_GetID(), PAGEID_TRIMEDIT);
        ASSERT_EQ(GUI_GetSelected(), as_obj(&edit.value[0]));
    }
    std::string value(int row) {
        // Asks the row's own callback for its text with a direction of 0, so that reading takes no
        // step.
        guiTextSelect_t &ts = edit.value[row];
        return ts.ValueCB((guiObject_t *)&ts, 0, ts.cb_data);
    }
};

TEST_F(TrimPage, ListShowsInputStepAndPlusButtonAndEditsTheStep) {
    open();
    EXPECT_SCREEN("trim_list");
    // Column 1 is the step of the trim itself.
    tap(BTN_DOWN); // from the input button to its step
    ASSERT_EQ(GUI_GetSelected(), as_obj(&list.item[0]));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.trims[0].step, 11);
    tap(BTN_LEFT);
    tap(BTN_LEFT);
    EXPECT_EQ(Model.trims[0].step, 9);
}

TEST_F(TrimPage, EditorChangesOnlyTheCopyUntilSave) {
    open_editor();
    EXPECT_SCREEN("trim_edit");
    tap(BTN_RIGHT); // input: aileron -> elevator
    tap(BTN_DOWN);
    tap(BTN_RIGHT); // step 1.0 -> 1.1
    tap(BTN_EXIT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].src, INP_AILERON) << "EXIT discards the copy";
    EXPECT_EQ(Model.trims[0].step, 10);

    // Relies on EXIT having left the first trim selected in the list, so ENTER opens the same trim
    // again, with its stored values and not the discarded ones.
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRIMEDIT);
    tap(BTN_RIGHT);
    tap(BTN_DOWN);
    tap(BTN_RIGHT);
    tap(BTN_DOWN);
    tap(BTN_RIGHT); // Trim -: 1 -> 2
    GUI_SetSelected(as_obj(&edit.save));
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(Model.trims[0].src, INP_ELEVATOR);
    EXPECT_EQ(Model.trims[0].step, 11);
    EXPECT_EQ(Model.trims[0].neg, 2);
    EXPECT_EQ(Model.trims[0].pos, 2) << "the other fields are copied back as they were";
}

TEST_F(TrimPage, ButtonRowsPassOverMissingButtonsAndStopAtTheEnd) {
    open_editor();
    for (int i = 0; i < 2; i++)
        tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&edit.value[2]));
    // Bit n of the mask hides button id n, so this takes id 3 out of the row's choices.
    Transmitter.ignore_buttons = 1u << 3;
    tap(BTN_RIGHT); // 1 -> 2
    tap(BTN_RIGHT); // past 3 to 4
    EXPECT_EQ(value(2), INPUT_ButtonName(4));
    tap(BTN_LEFT);
    EXPECT_EQ(value(2), INPUT_ButtonName(2));
    // Nothing the transmitter has lies above 16: stepping up keeps 16 and ends.
    Transmitter.ignore_buttons = (1u << 17) | (1u << 18);
    // The new mask has replaced the old one, so id 3 is back and each press moves one id: 2 + 14 =
    // 16.
    for (int i = 0; i < 14; i++)
        tap(BTN_RIGHT);
    EXPECT_EQ(value(2), INPUT_ButtonName(16));
    tap(BTN_RIGHT);
    EXPECT_EQ(value(2), INPUT_ButtonName(16));
    // Every other id missing: the current one stays.
    Transmitter.ignore_buttons = ~(1u << 16);
    // Bit 16 is the one clear bit, so the search downwards finds nothing to offer. It has to end
    // and keep 16 rather than settle on a hidden id.
    tap(BTN_LEFT);
    EXPECT_EQ(value(2), INPUT_ButtonName(16));
}

TEST_F(TrimPage, SwitchRowHoldsOnlySourceNumbers) {
    Model.trims[0].sw = 0x80 | 200; // from a damaged file: inverted and past every source
    open_editor();
    for (int i = 0; i < 4; i++)
        tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&edit.value[4]));
    tap(BTN_RIGHT);
    GUI_SetSelected(as_obj(&edit.save));
    tap(BTN_ENTER);
    // The result is one step up from 0: the number that names no source was taken as 0, and the
    // 0x80 flag did not survive the step.
    EXPECT_EQ(Model.trims[0].sw, 1);
    // A switch moved while the row is focused becomes the switch.
    PAGE_PushByID(PAGEID_TRIMEDIT, 1);
    GUI_SetSelected(as_obj(&edit.value[4]));
    GUI_HandleInput(INP_GEAR1, 10000);
    EXPECT_EQ(value(4), "GEAR1");
    GUI_SetSelected(as_obj(&edit.save));
    tap(BTN_ENTER);
    EXPECT_EQ(Model.trims[1].sw, INP_GEAR1);
}

// ---- Reorder page ----

class ReorderPage : public PagesTest {
  protected:
    struct reorder_obj &r = gui_objs.u.reorder;
    // The page calls name() and back() without the test object, so what they record or need is
    // static, and open() sets it afresh each time.
    static std::vector<std::vector<u8>> returned;
    static int nulls;
    static u8 room;
    // Holds old positions counted from 1, with 0 for an unused slot and 255 for an inserted entry.
    // open() must not ask for more than 12 slots.
    u8 list[12] = {};
    static const char *name(u8 idx) {
        static char buf[8];
        if (idx == 255) return "New";
        if (idx == 0) return "";
        tfp_sprintf(buf, "Ch%d", idx);
        return buf;
    }
    static void back(u8 *l) {
        // On Save the page calls back twice, first with the list and then with null, so the null
        // calls are counted apart.
        if (!l) {
            nulls++;
            return;
        }
        returned.emplace_back(l, l + room);
    }
    void open(u8 count, u8 selected, u8 max_allowed) {
        returned.clear();
        nulls = 0;
        // The slots in use by the page: open(4, 1, 0) gives 4, open(3, 2, 10) gives 10. back()
        // gets a bare pointer and depends on this for the length to copy.
        room = count > max_allowed ? count : max_allowed;
        start();
        // The page fills the list with 1 to count and edits it in place, so entries() shows
        // changes before Save. The selected position counts from 0.
        PAGE_ShowReorderList(list, count, selected, max_allowed, name, back);
        GUI_RefreshScreen();
        ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    }
    void press(guiButton_t &b) {
        GUI_SetSelected(as_obj(&b));
        tap(BTN_ENTER);
    }
    void step(guiTextSelect_t &ts, u32 button, int times = 1) {
        GUI_SetSelected(as_obj(&ts));
        for (int i = 0; i < times; i++)
            tap(button);
    }
    std::vector<u8> entries() const { return std::vector<u8>(list, list + room); }
    static bool shown(guiButton_t &b) { return b.header.flags & GUIFLAG_IN_LIST; }
};
std::vector<std::vector<u8>> ReorderPage::returned;
int ReorderPage::nulls;
u8 ReorderPage::room;

TEST_F(ReorderPage, MovesCopiesAndHandsTheListBackOnSave) {
    open(4, 1, 0);
    EXPECT_FALSE(shown(r.insert)) << "no room asked for: no + and -";
    EXPECT_FALSE(shown(r.remove));
    EXPECT_SCREEN("reorder_moves");
    press(r.down);
    EXPECT_EQ(entries(), (std::vector<u8>{1, 3, 2, 4}));
    press(r.down);
    press(r.down); // already last
    EXPECT_EQ(entries(), (std::vector<u8>{1, 3, 4, 2}));
    press(r.up);
    EXPECT_EQ(entries(), (std::vector<u8>{1, 3, 2, 4}));
    // Copy the selected entry (position 2, old 2) over the first.
    step(r.copy, BTN_LEFT, 3);
    press(r.apply);
    EXPECT_EQ(entries(), (std::vector<u8>{2, 3, 2, 4}));
    // More presses than there are rows above: the selector has to stop on the first row, as after
    // wrapping round the move up would change the list.
    step(r.value, BTN_LEFT, 5);
    press(r.up); // at the top: nothing
    EXPECT_EQ(entries(), (std::vector<u8>{2, 3, 2, 4}));
    EXPECT_TRUE(returned.empty());
    press(r.save);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], (std::vector<u8>{2, 3, 2, 4}));
    EXPECT_EQ(nulls, 1) << "then once with no list";
}

TEST_F(ReorderPage, InsertAndRemoveKeepSelectionAndCopyTargetInTheList) {
    open(3, 2, 10);
    EXPECT_EQ(r.scrollable.item_count, 10);
    EXPECT_SCREEN("reorder_room");
    step(r.copy, BTN_RIGHT, 3); // stays on the last entry in use
    EXPECT_EQ(entries()[2], 3);
    press(r.remove);
    EXPECT_EQ(entries(), (std::vector<u8>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The copy target was the entry that went: it is on the new last entry, so a copy stays inside.
    press(r.apply);
    EXPECT_EQ(entries(), (std::vector<u8>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    step(r.value, BTN_LEFT);
    press(r.apply);
    EXPECT_EQ(entries(), (std::vector<u8>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    press(r.insert);
    EXPECT_EQ(entries(), (std::vector<u8>{255, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    press(r.remove);
    press(r.remove);
    press(r.remove); // the last entry stays
    EXPECT_EQ(entries(), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Twelve presses for nine free slots: the last three must neither push the 1 out of the list
    // nor write past its tenth slot.
    for (int i = 0; i < 12; i++)
        press(r.insert);
    EXPECT_EQ(entries(), (std::vector<u8>{255, 255, 255, 255, 255, 255, 255, 255, 255, 1}))
        << "inserts stop when the array is full";
    // The page has already changed the array in place, so EXIT differs from Save in that back() is
    // not called, neither with the list nor with null.
    tap(BTN_EXIT);
    EXPECT_TRUE(returned.empty()) << "EXIT hands nothing back";
    EXPECT_EQ(nulls, 0);
}

TEST_F(ReorderPage, AnEmptyListKeepsItsSelectorsAtZero) {
    open(0, 0, 2);
    step(r.value, BTN_RIGHT);
    step(r.copy, BTN_LEFT);
    press(r.apply);
    press(r.remove);
    press(r.down);
    EXPECT_EQ(entries(), (std::vector<u8>{0, 0}));
    press(r.insert);
    EXPECT_EQ(entries(), (std::vector<u8>{255, 0}));
}

// ---- Toggle-icon editor ----

class ToggleEdit : public PagesTest {
  protected:
    struct toggleselect_obj &t = gui_objs.u.toggleselect;
    void SetUp() override {
        PagesTest::SetUp();
        // Element 0 is no toggle, 1 has a three-position source and an icon already chosen for its
        // first position, 2 has no source since the model was cleared, and 3 has a two-position
        // source.
        ELEM_SET_POS(&Model.pagecfg2.elem[0], 10, 20, ELEM_SMALLBOX);
        ELEM_SET_POS(&Model.pagecfg2.elem[1], 30, 20, ELEM_TOGGLE);
        Model.pagecfg2.elem[1].src = INP_MIX0;
        Model.pagecfg2.elem[1].extra[0] = 3;
        ELEM_SET_POS(&Model.pagecfg2.elem[2], 40, 20, ELEM_TOGGLE);
        ELEM_SET_POS(&Model.pagecfg2.elem[3], 50, 20, ELEM_TOGGLE);
        Model.pagecfg2.elem[3].src = INP_GEAR0;
    }
    void open(int idx) {
        start();
        // The element's index travels as the pointer value itself; the cast through intptr_t
        // widens the int to pointer size first.
        TGLICO_Select(nullptr, (const void *)(intptr_t)idx);
        GUI_RefreshScreen();
    }
    bool label_shown(int i) { return t.togglelabel[i].header.flags & GUIFLAG_IN_LIST; }
    bool highlighted(int i) { return t.togglelabel[i].desc.style == LABEL_INVERTED; }
};

TEST_F(ToggleEdit, IconEnumerationRunsThroughTheSheetsThatHaveIcons) {
    // The shipped sheets hold 16, 10, 16 and 8 icons.
    EXPECT_EQ(get_toggle_icon_count(), 50);
    struct Case {
        int idx, next;
    };
    // An icon number is 64 times the sheet plus the place in that sheet, both counted from 0.
    // After a sheet's last icon the number jumps to the next sheet: 15 to 64, and 64 + 9 = 73 to
    // 128. -1 marks the end.
    for (Case c :
         {Case{0, 1}, Case{14, 15}, Case{15, 64}, Case{64 + 9, 128}, Case{128 + 15, 192}, Case{192 + 7, -1}})
        EXPECT_EQ(get_next_icon(c.idx), c.next) << c.idx;
}

TEST_F(ToggleEdit, ChoosesAnIconPerSwitchPositionAndRevertRestores) {
    open(2);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << "a toggle without a source opens no editor";
    open(1);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    EXPECT_TRUE(label_shown(2)) << "a three-position switch";
    EXPECT_TRUE(highlighted(0));
    EXPECT_SCREEN("toggle_edit");
    // The symbol list shows four rows of the seven.
    EXPECT_EQ(t.scrollable.item_count, 7);
    EXPECT_EQ(t.scrollable.visible_rows, 4);

    tap(BTN_DOWN);
    EXPECT_TRUE(highlighted(1));
    EXPECT_FALSE(highlighted(0));
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    EXPECT_TRUE(highlighted(0)) << "DOWN from the last position returns to the first";
    tap(BTN_UP);
    EXPECT_TRUE(highlighted(2));

    // RIGHT: Revert, then the first icons; the third icon for position 2.
    for (int i = 0; i < 4; i++)
        tap(BTN_RIGHT);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&t.symbolicon[2]));
    tap(BTN_ENTER);
    // extra[n] holds the icon for switch position n, and ENTER writes it to the model at once,
    // without a Save step.
    EXPECT_EQ(Model.pagecfg2.elem[1].extra[2], 2);
    EXPECT_TRUE(highlighted(2)) << "the same position is shown again";
    EXPECT_EQ(t.toggleicon[2].x_off, 16);

    // Past Revert and the rows on screen to the second sheet: the list scrolls.
    for (int i = 0; i < 1 + 16 + 1; i++)
        tap(BTN_RIGHT);
    // The count began before Revert again: one press for Revert, 16 for the icons of the first
    // sheet and one more to reach number 64.
    tap(BTN_ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[1].extra[2], 64) << "icon 0 of the second sheet";

    GUI_SetSelected(as_obj(&t.revert));
    tap(BTN_ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[1].extra[2], 0);
    EXPECT_EQ(Model.pagecfg2.elem[1].extra[0], 3);
    tap(BTN_DOWN);
    tap(BTN_RIGHT);
    tap(BTN_RIGHT);
    tap(BTN_ENTER);
    EXPECT_EQ(Model.pagecfg2.elem[1].extra[1], 0);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(ToggleEdit, TwoPositionSourceOffersTwoAndTheListFitsAnyHeader) {
    // Has to be set before the page opens and lays out its rows; a header of height 0 leaves the
    // list the most room.
    Display.metrics.header_height = 0;
    open(3);
    EXPECT_TRUE(label_shown(1));
    EXPECT_FALSE(label_shown(2));
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    EXPECT_TRUE(highlighted(0));
    // (62 - 0) / 12 = 5 rows would not fit the widgets kept for 32 icons.
    EXPECT_EQ(t.scrollable.visible_rows, TOGGLE_SYMBOL_ROWS);
}
} // namespace
