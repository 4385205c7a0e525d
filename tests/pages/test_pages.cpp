// The page framework: the page table, the stack, the page lock, EXIT, the menus and the quick
// pages, driven through the button layer as a user would.
#include "pages_fixture.h"
#include "scratch.h"

#include <vector>

namespace {
// The page name a focused menu entry shows; "" when no menu entry has the focus.
std::string focused_entry() {
    guiObject_t *obj = GUI_GetSelected();
    for (guiLabel_t &l : gui_objs.u.menu.name)
        if (obj == (guiObject_t *)&l) return PagesTest::text(&l);
    return "";
}

class Pages : public PagesTest {
  protected:
    // Every entry of the menu shown, read by moving the focus down through it.
    std::vector<std::string> walk_menu() {
        std::vector<std::string> names;
        int count = gui_objs.u.menu.scrollable.item_count;
        for (int i = 0; i < count; i++) {
            names.push_back(focused_entry());
            tap(BTN_DOWN);
        }
        return names;
    }
};
} // namespace

TEST(PageTable, NamesOfEveryPage) {
    EXPECT_EQ(PAGE_GetNumPages(), 44);
    EXPECT_EQ(PAGE_GetStartPage(), PAGEID_MENU);
    EXPECT_STREQ(PAGE_GetName(PAGEID_MAIN), "Main page");
    EXPECT_STREQ(PAGE_GetName(PAGEID_SWITCHASSIGN), "Switch assignment");
    EXPECT_STREQ(PAGE_GetName(PAGEID_RANGE), "Range Test");
    EXPECT_STREQ(PAGE_GetName(PAGEID_SPLASH), "Welcome");
    for (int i = PAGEID_EDITLIMIT; i < PAGEID_LAST; i++)
        EXPECT_STREQ(PAGE_GetName(i), "") << "sub-page " << i << " sets its own title";
    EXPECT_STREQ(PAGE_GetName(-1), "");
    EXPECT_STREQ(PAGE_GetName(PAGEID_LAST), "");
    for (int i = 0; i < PAGEID_LAST; i++)
        EXPECT_NE(pages[i].init, nullptr) << i;
}

TEST_F(Pages, EachMenuListsItsPagesForTheMixerMode) {
    const std::vector<std::string> main_menu = {"Model menu", "Transmitter menu", "USB", "Debuglog",
                                                "About Corvane"};
    const std::vector<std::string> tx_menu = {"Transmitter config", "Channel monitor", "Telemetry monitor",
                                              "Range Test"};
    const std::vector<std::string> advanced = {
        "Model setup", "Mixer", "Timers", "Telemetry config", "Trims", "Datalog", "Main page config"};
    const std::vector<std::string> standard = {
        "Model setup",     "Reverse",           "D/R & Exp",     "Subtrim",          "Travel adjust",
        "Throttle curves", "Pitch curves",      "Throttle hold", "Gyro sense",       "Swash",
        "Fail-safe",       "Switch assignment", "Timers",        "Telemetry config", "Datalog",
        "Main page config"};
    // A mode the model record cannot hold lists what the advanced mode lists.
    for (MixerMode mode : {MIXER_ADVANCED, MIXER_STANDARD, (MixerMode)0}) {
        Model.mixer_mode = mode;
        start();
        PAGE_PushByID(PAGEID_MENU, 0);
        EXPECT_EQ(title(), "Main menu");
        EXPECT_EQ(walk_menu(), main_menu);
        EXPECT_EQ(focused_entry(), "Model menu") << "DOWN on the last entry wraps to the first";
        PAGE_PushByID(PAGEID_MODELMNU, 0);
        EXPECT_EQ(title(), "Model menu");
        EXPECT_EQ(walk_menu(), mode == MIXER_STANDARD ? standard : advanced) << mode;
        PAGE_ChangeByID(PAGEID_TXMENU, 0);
        EXPECT_EQ(title(), "Transmitter menu");
        EXPECT_EQ(walk_menu(), tx_menu);
        // The entries are numbered.
        EXPECT_EQ(text(&gui_objs.u.menu.idx[0]), "1.");
        EXPECT_EQ(text(&gui_objs.u.menu.idx[3]), "4.");
    }
}

TEST_F(Pages, EnterOpensAndExitGoesBackOneLevel) {
    start();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    EXPECT_EQ(focused_entry(), "Timers");
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(title(), "Timers");
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    EXPECT_EQ(focused_entry(), "Timers") << "the menu comes back with the entry that was chosen";
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(Pages, LongExitGoesToTheMainPageAndEmptiesTheStack) {
    start();
    tap(BTN_ENTER);
    tap(BTN_DOWN);
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    long_press(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    PAGE_PushByID(PAGEID_TIMER, 0);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << "nothing was left on the stack";
}

TEST_F(Pages, MenusKeepTheirFocusedEntry) {
    start();
    tap(BTN_ENTER);
    for (int i = 0; i < 4; i++)
        tap(BTN_DOWN);
    ASSERT_EQ(focused_entry(), "About Corvane");
    tap(BTN_EXIT);
    tap(BTN_ENTER);
    EXPECT_EQ(focused_entry(), "About Corvane");

    // A position kept in the longer standard-mode list does not leave the shorter list empty.
    Model.mixer_mode = MIXER_STANDARD;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    for (int i = 0; i < 15; i++)
        tap(BTN_DOWN);
    ASSERT_EQ(focused_entry(), "Main page config");
    tap(BTN_EXIT);
    Model.mixer_mode = MIXER_ADVANCED;
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    EXPECT_EQ(focused_entry(), "Model setup");
    EXPECT_EQ(GUI_ScrollableVisibleRows(&gui_objs.u.menu.scrollable), 5);
}

TEST_F(Pages, PushOntoAFullStackIsRefused) {
    start();
    const u8 ids[] = {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TIMER, PAGEID_TXMENU, PAGEID_CHANMON};
    for (u8 id : ids)
        PAGE_PushByID(id, 0);
    ASSERT_EQ(PAGE_GetID(), PAGEID_CHANMON);
    EXPECT_EQ(console_of(([&] { PAGE_PushByID(PAGEID_ABOUT, 0); })), "ERROR: Page stack limit(6) exceeded\n");
    EXPECT_EQ(PAGE_GetID(), PAGEID_CHANMON);
    const u8 back[] = {PAGEID_TXMENU, PAGEID_TIMER, PAGEID_MODELMNU, PAGEID_MENU, PAGEID_MAIN};
    for (u8 id : back) {
        PAGE_Pop();
        EXPECT_EQ(PAGE_GetID(), id);
    }
}

TEST_F(Pages, PageLockAndDialogsHoldThePage) {
    start();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_SetModal(1);
    EXPECT_EQ(PAGE_GetModal(), 1);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    PAGE_ChangeByID(PAGEID_ABOUT, 0);
    PAGE_Pop();
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_SetModal(0), 1);

    // A dialog that only its owner closes, such as the binding box.
    guiObject_t *dlg = GUI_CreateDialog(&gui_objs.dialog.dialog, 5, 5, 118, 54, nullptr, nullptr, nullptr,
                                        dtNone, (void *)"Message");
    GUI_RefreshScreen();
    long_press(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    PAGE_PushByID(PAGEID_ABOUT, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    PAGE_Pop();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    DialogClose(dlg, 1);
    // A refused push left nothing behind: one EXIT goes back to the main page.
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(Pages, QuickPagesCycleWithALongUpOrDown) {
    Model.pagecfg2.quickpage[0] = PAGEID_TIMER;
    Model.pagecfg2.quickpage[1] = PAGEID_CHANMON;
    start();
    const int up[] = {PAGEID_TIMER, PAGEID_CHANMON, PAGEID_MAIN, PAGEID_TIMER};
    for (int id : up) {
        long_press(BTN_UP);
        EXPECT_EQ(PAGE_GetID(), id);
    }
    const int down[] = {PAGEID_MAIN, PAGEID_CHANMON, PAGEID_TIMER, PAGEID_MAIN};
    for (int id : down) {
        long_press(BTN_DOWN);
        EXPECT_EQ(PAGE_GetID(), id);
    }
    // Quick pages are not pushed: EXIT from one returns to the main page.
    long_press(BTN_DOWN);
    ASSERT_EQ(PAGE_GetID(), PAGEID_CHANMON);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    // A short UP is no quick-page step, and the menus turn the cycle off.
    tap(BTN_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    tap(BTN_ENTER);
    long_press(BTN_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

TEST_F(Pages, QuickPageSlotsNamingNoChoosablePageArePassedOver) {
    // Values a file can hold but the quick-page editor never offers: out of the table, the
    // splash page, and a standard-mode page in an advanced-mode model.
    const u8 slots[] = {200, PAGEID_SPLASH, PAGEID_TIMER, PAGEID_REVERSE};
    memcpy(Model.pagecfg2.quickpage, slots, sizeof slots);
    start();
    long_press(BTN_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    long_press(BTN_UP);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(PAGE_IsValidQuickPage(PAGEID_REVERSE), 0);
    Model.mixer_mode = MIXER_STANDARD;
    EXPECT_EQ(PAGE_IsValidQuickPage(PAGEID_REVERSE), 1);
    EXPECT_EQ(PAGE_IsValidQuickPage(PAGEID_MIXER), 0);
    EXPECT_EQ(PAGE_IsValidQuickPage(PAGEID_MAIN), 0);
}

// No page of the table is a stand-in that shows its title and nothing else. (The telemetry
// pages without telemetry show only their message, and a page that needs something first may
// send the user elsewhere: neither is a title alone.)
TEST_F(Pages, NoPageShowsOnlyItsTitle) {
    start();
    for (int id = 0; id < PAGEID_LAST; id++) {
        // Stick calibration runs its own loop until the user accepts or leaves it; the options
        // page of this model's protocol, which has none, is its title alone.
        if (id == PAGEID_CALIB || id == PAGEID_PROTOCFG) continue;
        PAGE_ChangeByID((u8)id, 0);
        bool title_only = objHEAD == (guiObject_t *)&headerLabel && headerLabel.header.next == nullptr;
        EXPECT_FALSE(title_only) << "page " << id << " " << PAGE_GetName(id);
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

TEST_F(Pages, PageChangeWipesTheSharedWidgetMemory) {
    struct elem *e = Model.pagecfg2.elem;
    ELEM_SET_POS(&e[0], 10, 10, ELEM_BAR);
    e[0].src = 1;
    ELEM_SET_POS(&e[1], 20, 10, ELEM_BATTERY);
    start();
    ASSERT_TRUE(gui_objs.u.mainpage.elem[1].box.header.flags & GUIFLAG_IN_LIST);
    PAGE_ChangeByID(PAGEID_ABOUT, 0);
    // Everything beyond the About page's own few labels is wiped.
    const u8 *p = (const u8 *)&gui_objs;
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof gui_objs; i++) {
        size_t u = (const u8 *)&gui_objs.u - p;
        if (i >= u && i < u + sizeof(struct about_obj)) continue;
        nonzero += p[i] != 0;
    }
    EXPECT_EQ(nonzero, 0u);
}

TEST_F(Pages, TelemetryStateWithoutAProtocol) {
    char str[64] = "";
    EXPECT_EQ(PAGE_TelemStateCheck(str), 0);
    EXPECT_STREQ(str, "Telemetry\nis not supported");
}
