// The main page: which elements of a layout show, what they show, and that a refresh redraws
// only what changed.
#include "pages_fixture.h"

#include "inputs.h"
#include "telemetry.h"
#include "timer.h"

namespace {
class MainPage : public PagesTest {
  protected:
    // Appends an element to the model's layout; returns its index.
    int add(int type, int x, int y, int src = 0, u8 e0 = 0, u8 e1 = 0, u8 e2 = 0) {
        // Slots are filled in call order, so the returned index serves both the model's element
        // and the main page's widget. Call this before start(), which builds the page from the
        // layout.
        struct elem *e = &Model.pagecfg2.elem[count];
        ELEM_SET_POS(e, x, y, type);
        e->src = (u8)src;
        e->extra[0] = e0;
        e->extra[1] = e1;
        e->extra[2] = e2;
        return count++;
    }
    // The header is read through box for widgets of every kind, which relies on it lying at the
    // same place in each. Shown means the object was put on the page; hidden, below, means it is
    // there but currently not drawn.
    static bool shown(int i) { return gui_objs.u.mainpage.elem[i].box.header.flags & GUIFLAG_IN_LIST; }
    static bool hidden(int i) { return gui_objs.u.mainpage.elem[i].box.header.flags & GUIFLAG_HIDDEN; }
    static guiLabel_t *label(int i) { return &gui_objs.u.mainpage.elem[i].box; }
    static guiImage_t *image(int i) { return &gui_objs.u.mainpage.elem[i].img; }
    // The objects a refresh would draw now.
    static int dirty_objects() {
        // Walks the page's object list and counts dirty flags. Call it before GUI_RefreshScreen,
        // which draws the objects and clears the flags.
        int n = 0;
        for (guiObject_t *o = objHEAD; o; o = o->next)
            n += (o->flags & GUIFLAG_DIRTY) != 0;
        return n;
    }
    // Points at the mixer's live inputs: a value written here is seen by the page at its next
    // event.
    volatile s32 *raw = MIXER_GetInputs();
    int count = 0;
};
} // namespace

TEST_F(MainPage, ElementsShowOnlyWhatExists) {
    // The cases sit on both sides of each source range: bars 1 to 22, trims 1 to 10, boxes 1 to
    // 84, toggles 1 to NUM_SOURCES. Bit 0x80 of a toggle's source is not part of the number, so
    // 0x80 alone counts as no source.
    struct {
        int type, src;
        bool shown;
    } cases[] = {
        {ELEM_BAR, 0, false},
        {ELEM_BAR, 1, true},
        {ELEM_BAR, 22, true}, // the last virtual channel
        {ELEM_BAR, 23, false},
        {ELEM_BAR, 255, false},
        {ELEM_VTRIM, 1, true},
        {ELEM_HTRIM, 10, true},
        {ELEM_VTRIM, 11, false},
        {ELEM_HTRIM, 0, false},
        {ELEM_SMALLBOX, 0, false},
        {ELEM_SMALLBOX, 1, true},
        {ELEM_BIGBOX, 4, true},
        {ELEM_BIGBOX, 5, true},
        {ELEM_SMALLBOX, 62, true},
        {ELEM_SMALLBOX, 63, true},
        {ELEM_BIGBOX, 84, true},
        {ELEM_SMALLBOX, 85, false},
        {ELEM_BIGBOX, 255, false},
        {ELEM_TOGGLE, 0, false},
        {ELEM_TOGGLE, 0x80, false},
        {ELEM_TOGGLE, INP_GEAR0, true},
        {ELEM_TOGGLE, 0x80 | INP_GEAR0, true},
        {ELEM_TOGGLE, NUM_SOURCES, true},
        {ELEM_TOGGLE, NUM_SOURCES + 1, false},
        {ELEM_BATTERY, 0, true},
        {ELEM_TXPOWER, 0, true},
        {ELEM_MODELICO, 0, true},
    };
    // The loop below indexes cases by slot, so the table must fill the layout exactly; a case
    // added or removed stops the build here.
    static_assert(sizeof cases / sizeof cases[0] == NUM_ELEMS);
    // Positions start at 1 because y 0 would end the layout and hide the elements after it.
    for (const auto &c : cases)
        add(c.type, 1 + count % 100, 1 + count, c.src);
    start();
    for (int i = 0; i < NUM_ELEMS; i++)
        EXPECT_EQ(shown(i), cases[i].shown)
            << "element " << i << " type " << cases[i].type << " src " << cases[i].src;
    // Updates leave the elements that show nothing alone.
    SIM_Advance(3000);
    pass();
}

TEST_F(MainPage, ElementsOffTheDisplayAndTheEndOfTheLayout) {
    // The display is 128 by 64, so x 128 and y 64 are the first positions outside it.
    add(ELEM_BATTERY, 128, 10);
    add(ELEM_BATTERY, 10, 64);
    add(ELEM_MODELICO, 300, 300);
    add(ELEM_BATTERY, 0, 0); // ends the layout
    // This place is on the display; the element stays away only because the slot before it ended
    // the layout.
    add(ELEM_TXPOWER, 10, 10);
    start();
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(shown(i)) << i;
    EXPECT_EQ(objHEAD, (guiObject_t *)&gui_objs.u.mainpage.name);
    EXPECT_EQ(objHEAD->next, nullptr) << "only the model name";
    EXPECT_EQ(text(&gui_objs.u.mainpage.name), "Test");
}

TEST_F(MainPage, AStillPageRedrawsNothingAndAMovedChannelOnlyItsWidgets) {
    int bar1 = add(ELEM_BAR, 10, 10, 1);
    int bar2 = add(ELEM_BAR, 20, 10, 2);
    int box1 = add(ELEM_SMALLBOX, 40, 10, BOX_CHAN_FIRST);
    int trim = add(ELEM_VTRIM, 100, 10, 1);
    add(ELEM_TOGGLE, 30, 40, INP_GEAR0, 1, 2);
    add(ELEM_BATTERY, 100, 1);
    add(ELEM_TXPOWER, 72, 1);
    add(ELEM_MODELICO, 60, 30);
    start();
    pass();
    SIM_Advance(3000);
    // Calls the page's event without a screen refresh, so the dirty flags it sets are still there
    // to be counted.
    PAGE_MainEvent();
    EXPECT_EQ(dirty_objects(), 0);

    // Channel 1 feeds both bar1 and box1, hence two dirty objects. Full scale is 10000, so 5000
    // reads 50%.
    raw[SRC_CHANNEL_BASE] = 5000;
    PAGE_MainEvent();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&gui_objs.u.mainpage.elem[bar1]));
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)label(box1)));
    EXPECT_EQ(dirty_objects(), 2);
    // pagemem holds the value each widget last showed; the next event compares against it to
    // decide whether to redraw.
    EXPECT_EQ(pagemem.u.main_page.elem[bar1], 5000);
    EXPECT_EQ(text(label(box1)), " 50%");
    // Clears the two flags, so that the count after the trim step covers the trim alone.
    GUI_RefreshScreen();

    *MIXER_GetTrim(0) = -20;
    PAGE_MainEvent();
    // A trim is kept in the channels' scale, 100 for each unit: -20 becomes -2000.
    EXPECT_EQ(pagemem.u.main_page.elem[trim], -2000);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw((guiObject_t *)&gui_objs.u.mainpage.elem[trim]));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw((guiObject_t *)&gui_objs.u.mainpage.elem[bar2]));
    EXPECT_EQ(dirty_objects(), 1);
}

TEST_F(MainPage, ToggleShowsTheIconOfTheActivePosition) {
    // Three positions, the middle one without an icon.
    int fmode = add(ELEM_TOGGLE, 10, 10, INP_FMOD0, 64, 0, 66);
    // An icon past the end of sheet 3 (8 icons).
    int past = add(ELEM_TOGGLE, 20, 10, INP_GEAR0, 0xC0 | 9, 0xC0 | 9);
    // The last switch position: the inputs after it are channels, not positions of it.
    int last = add(ELEM_TOGGLE, 30, 10, INP_FMOD2, 7, 5, 6);
    // A stick: off and on icons.
    int stick = add(ELEM_TOGGLE, 40, 10, INP_THROTTLE, 3, 4);
    // Starts with every switch position off; the lines below then turn on just the ones under
    // test.
    for (int s = INP_RUD_DR0; s <= INP_FMOD2; s++)
        raw[s] = -10000;
    raw[INP_FMOD0] = 10000;
    raw[INP_GEAR0] = 10000;
    // These two inputs follow INP_FMOD2. If the toggle on it took them for its second and third
    // positions, it would show icon 5 or 6.
    raw[SRC_CHANNEL_BASE] = 10000;
    raw[SRC_CHANNEL_BASE + 1] = 10000;
    raw[INP_THROTTLE] = -10000;
    start();
    pass();
    EXPECT_FALSE(hidden(fmode));
    // An icon number holds the sheet in its top two bits and the place in the lower six: 64 is
    // sheet 1, place 0, and 66 is sheet 1, place 2. Icons are 8 pixels wide, so place 2 starts at
    // x 16.
    EXPECT_STREQ(image(fmode)->file, "media/toggle1.bmp");
    EXPECT_EQ(image(fmode)->x_off, 0);
    // Sheet 3 has no place 9, so the toggle falls back to the first icon of sheet 0.
    EXPECT_STREQ(image(past)->file, "media/toggle0.bmp");
    EXPECT_EQ(image(past)->x_off, 0);
    EXPECT_TRUE(hidden(last));
    // For a stick, extra[0] is the icon at the low end and extra[1] the one at the high end.
    EXPECT_EQ(image(stick)->x_off, 3 * 8);

    // The old position is turned off before the new one is turned on, as a real switch has one
    // active position at a time.
    raw[INP_FMOD0] = -10000;
    raw[INP_FMOD1] = 10000;
    raw[INP_THROTTLE] = 10000;
    pass();
    EXPECT_TRUE(hidden(fmode)) << "the middle position has no icon";
    EXPECT_EQ(image(stick)->x_off, 4 * 8);
    raw[INP_FMOD1] = -10000;
    raw[INP_FMOD2] = 10000;
    pass();
    EXPECT_FALSE(hidden(fmode));
    EXPECT_EQ(image(fmode)->x_off, 2 * 8);
    EXPECT_FALSE(hidden(last));
    EXPECT_EQ(image(last)->x_off, 7 * 8);
}

TEST_F(MainPage, TelemetryBoxIsDimmedWhileNoTelemetryArrives) {
    int box = add(ELEM_BIGBOX, 10, 10, BOX_TELEM_FIRST);
    start();
    // The page opens in the normal style; the first update finds no telemetry and dims the box.
    EXPECT_EQ(label(box)->desc.style, Display.font[STYLE_BIGBOX].style);
    pass();
    EXPECT_EQ(label(box)->desc.style, Display.font[STYLE_BIGBOXNEG].style);
    // BOX_TELEM_FIRST shows entry 1 of the telemetry values. Storing the value is not enough:
    // TELEMETRY_SetUpdated marks it as received, which brings the normal style back.
    Telemetry.value[1] = 1230;
    TELEMETRY_SetUpdated(1);
    pass();
    EXPECT_EQ(label(box)->desc.style, Display.font[STYLE_BIGBOX].style);
    EXPECT_EQ(pagemem.u.main_page.elem[box], 1230);
}

TEST_F(MainPage, BatteryAndTransmitterPower) {
    int batt = add(ELEM_BATTERY, 100, 1);
    int power = add(ELEM_TXPOWER, 72, 1);
    Model.tx_power = TXPOWER_100mW;
    start();
    EXPECT_EQ(text(label(batt)), " 9.00V");
    EXPECT_EQ(text(label(power)), "100mW");
    // Just over the 2 s between battery readings, so that the next pass takes one.
    SIM_Advance(2100);
    pass();
    EXPECT_NE(label(batt)->desc.style, LABEL_INVERTED);

    Transmitter.batt_alarm = 9500;
    // Opening the page again starts a new 2 s wait, so the raised alarm limit, now above the 9.00
    // V reading, has no effect in the first pass.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    pass();
    EXPECT_NE(label(batt)->desc.style, LABEL_INVERTED) << "read every 2 s only";
    SIM_Advance(2100);
    pass();
    EXPECT_EQ(label(batt)->desc.style, LABEL_INVERTED);
    // The limit is below the reading again, yet the warning must stay.
    Transmitter.batt_alarm = 8000;
    SIM_Advance(2100);
    pass();
    EXPECT_EQ(label(batt)->desc.style, LABEL_INVERTED) << "stays so while the page is shown";
}

TEST(MainPageText, BatteryVoltsAndTheStepsThatChangeThem) {
    char s[16];
    const struct {
        s32 mv;
        const char *text;
    } texts[] = {{0, "-.--V"}, {1000, "-.--V"}, {1001, " 1.00V"}, {8999, " 8.99V"}, {12345, "12.34V"}};
    // Volts are cut, not rounded, to two decimals: 8999 mV gives 8.99. Readings up to 1000 mV show
    // dashes.
    for (const auto &t : texts)
        EXPECT_STREQ(MAINPAGE_BatteryText(s, t.mv), t.text) << t.mv;
    // Rises and falls are treated differently: a rise of 10 mV is ignored and one of 20 counts,
    // while a fall of 1 mV is enough. Small upward noise therefore does not redraw the box.
    const struct {
        s32 shown, reading;
        int changed;
    } steps[] = {{9000, 9000, 0}, {9000, 9009, 0}, {9000, 9010, 0}, {9000, 9020, 1},
                 {9000, 8990, 1}, {9000, 8999, 1}, {9005, 9015, 0}, {9000, 7000, 1}};
    for (const auto &st : steps)
        EXPECT_EQ(MAINPAGE_BatteryChanged(st.shown, st.reading), st.changed) << st.shown << " " << st.reading;
}

TEST_F(MainPage, ElementPlacesAndKinds) {
    add(ELEM_MODELICO, 100, 40);
    add(ELEM_SMALLBOX, 1, 1, 1);
    add(ELEM_HTRIM, 1, 2, 1);
    add(ELEM_BIGBOX, 1, 3, 2);
    u16 x, y, w, h;
    // Width and height are what remains inside the display: 128 - 100 = 28 and 64 - 40 = 24.
    ASSERT_EQ(GetWidgetLoc(&Model.pagecfg2.elem[0], &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 28) << "the picture is cut at the right edge";
    EXPECT_EQ(h, 24) << "and at the bottom";
    // Slot 4 was never filled; 0 reports that there is no element to place.
    EXPECT_EQ(GetWidgetLoc(&Model.pagecfg2.elem[4], &x, &y, &w, &h), 0);
    GetElementSize(ELEM_VTRIM, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 49);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_BIGBOX, 0), 1) << "small and big boxes are one kind";
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_SMALLBOX, 2), 3);
    // The two trim directions are one kind as well, so asking for a vertical trim finds the
    // horizontal one in slot 2.
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_VTRIM, 0), 2);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_TOGGLE, 0), -1);
    EXPECT_EQ(MAINPAGE_FindNextElem(ELEM_SMALLBOX, 4), -1);
}

TEST_F(MainPage, TimerBoxesFollowTheTimersTheButtonsDrive) {
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 2;
    Model.timer[1].type = TIMER_STOPWATCH;
    // Has to follow the timer settings above, so that the timers start from them.
    TIMER_Init();
    int down = add(ELEM_BIGBOX, 64, 10, 1);
    int up = add(ELEM_SMALLBOX, 64, 26, 2);
    start();
    EXPECT_EQ(text(label(down)), "00:02");
    EXPECT_EQ(label(down)->desc.style, Display.font[STYLE_BIGBOX].style);
    // The main loop's 100 ms pass: timers, then the page, then the screen; whether it redrew
    // the stopwatch box.
    auto pass_ms = [&](int ms) {
        // Counts passes in which the stopwatch box was dirty. The check has to come before the
        // refresh, which clears the flag.
        int redraws = 0;
        for (int t = 0; t < ms; t += 100) {
            SIM_Advance(100);
            TIMER_Update();
            PAGE_Event();
            redraws += GUI_ObjectNeedsRedraw((guiObject_t *)label(up));
            GUI_RefreshScreen();
        }
        return redraws;
    };
    // RIGHT starts both timers and, pressed again, stops them; LEFT resets them.
    tap(BTN_RIGHT);
    EXPECT_EQ(pass_ms(1000), 1) << "a running timer's box is redrawn once a second";
    EXPECT_EQ(text(label(up)), "00:01");
    // The press itself takes some time too, so slightly more than 1 s has gone; the remaining
    // fraction is cut to 0.
    EXPECT_EQ(text(label(down)), "00:00") << "0.9 s left";
    pass_ms(1500);
    EXPECT_EQ(label(down)->desc.style, Display.font[STYLE_BIGBOXNEG].style) << "past zero";
    // About 0.6 s past zero: the whole seconds are still 0, but the sign already shows that the
    // time is over.
    EXPECT_EQ(text(label(down)), "-00:00");
    tap(BTN_RIGHT);
    EXPECT_EQ(pass_ms(2000), 0) << "stopped";
    tap(BTN_LEFT);
    // The boxes pick up the reset only at the next page event, so one pass is needed before
    // reading them.
    pass_ms(100);
    EXPECT_EQ(text(label(down)), "00:02");
    EXPECT_EQ(text(label(up)), "00:00");
    EXPECT_EQ(label(down)->desc.style, Display.font[STYLE_BIGBOX].style) << "back after the reset";
}

TEST_F(MainPage, EnterOpensTheMainMenu) {
    start();
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}
