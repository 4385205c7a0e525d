// The telemetry configuration and monitor pages and the telemetry alarm, with values fed through
// the telemetry record as a protocol stores them.
#include "golden.h"
#include "music.h"
#include "pages_fixture.h"
#include "protocol/protocol.h"
#include "target.h"
#include "telemetry.h"

namespace {
::testing::AssertionResult ScreenIs(const std::string &name) {
    // Draws pending changes before comparing, so a test needs no refresh of its own. A page update
    // through pass is still needed when telemetry values have changed.
    GUI_RefreshScreen();
    return MatchesGolden(name, SIM_LcdText());
}
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenIs(name))

guiObject_t *as_obj(void *obj) {
    return (guiObject_t *)obj;
}

class TelemetryPages : public PagesTest {
  protected:
    void TearDown() override {
        // The running protocol is stopped while the model still names it; only then is "none"
        // loaded and the model cleared. The order matters because these are globals shared by the
        // tests.
        PROTOCOL_DeInit();
        Model.protocol = PROTOCOL_NONE;
        PROTOCOL_Load(1);
        memset(&Telemetry, 0, sizeof Telemetry);
        memset(&Model, 0, sizeof Model);
        for (int i = 0; i < NUM_TELEM_ALARMS; i++)
            TELEMETRY_ResetAlarm(i);
        // A freshness period with nothing received, so that nothing counts as fresh.
        SIM_Advance(5000);
        TELEMETRY_Alarm();
        PagesTest::TearDown();
    }
    // The protocol of a family with its telemetry on (option 0 for DEVO and FrSky, 1 for DSM).
    void use(enum Protocols p, bool on = true) {
        Transmitter.module_enable[CYRF6936].port = 1;
        Transmitter.module_enable[CC2500].port = 1;
        Model.protocol = p;
        // The option has opposite meanings: 1 turns telemetry on for DSM, 0 does so for DEVO and
        // FrSky. So use(PROTOCOL_DEVO, false) stores 1.
        Model.proto_opts[0] = (s16)(p == PROTOCOL_DSM2 ? on : !on);
        // Loaded last, when the module ports and the telemetry option are already set.
        PROTOCOL_Load(1);
    }
    // Storing the number is not enough: without the update mark the value would count as stale and
    // be shown inverted.
    void feed(int idx, s32 value) {
        Telemetry.value[idx] = value;
        TELEMETRY_SetUpdated(idx);
    }
    void open(int page) {
        start();
        PAGE_PushByID((u8)page, 0);
        GUI_RefreshScreen();
        ASSERT_EQ(PAGE_GetID(), page);
    }
};

// ---- Configuration ----

class TelemConfig : public TelemetryPages {
  protected:
    struct telemcfg_obj &g = gui_objs.u.telemcfg;
    // Direction 0 asks the callback for its text without stepping the value.
    static std::string shown(guiTextSelect_t &ts) { return ts.ValueCB((guiObject_t *)&ts, 0, ts.cb_data); }
};

TEST_F(TelemConfig, OnlyTheMessageWhenTelemetryIsOff) {
    use(PROTOCOL_DEVO, false);
    open(PAGEID_TELEMCFG);
    EXPECT_EQ(text(&g.msg), "Telemetry\nis turned off");
    // The flag tells whether the list is among the page's objects at all, so this checks that it
    // was not created, not merely that it is empty.
    EXPECT_FALSE(g.scrollable.header.flags & GUIFLAG_IN_LIST);
    EXPECT_SCREEN("telemcfg_off");
}

TEST_F(TelemConfig, ThePageFollowsTheProtocolTurningTelemetryOn) {
    use(PROTOCOL_DEVO, false);
    open(PAGEID_TELEMCFG);
    pass();
    EXPECT_FALSE(g.scrollable.header.flags & GUIFLAG_IN_LIST);
    // Only the option in the model changes, with no reload of the protocol and no reopening, so
    // the page has to notice it during its own update.
    Model.proto_opts[0] = 0; // on
    pass();
    EXPECT_TRUE(g.scrollable.header.flags & GUIFLAG_IN_LIST);
    EXPECT_EQ(title(), "Telemetry config");
}

TEST_F(TelemConfig, BoxSourcesOfferOnlyTheFamilysValues) {
    // The main page configuration steps a box through the values the protocol sends.
    use(PROTOCOL_DEVO);
    struct elem *e = &Model.pagecfg2.elem[0];
    ELEM_SET_POS(e, 10, 12, ELEM_SMALLBOX);
    e->src = 4;
    open(PAGEID_MAINCFG);
    auto &ts = gui_objs.u.mainconfig.value[0].ts;
    GUI_SetSelected(as_obj(&ts));
    tap(BTN_RIGHT);
    EXPECT_EQ(e->src, BOX_TELEM_FIRST) << "the first telemetry value";
    // Telemetry values are numbered from 1 and TELEM_DEVO_LAST is one past the last. Value n is
    // therefore box source BOX_TELEM_FIRST + n - 1, which gives LAST - 2 for the final one.
    e->src = BOX_TELEM_FIRST + TELEM_DEVO_LAST - 2; // RPM2, the last DEVO value
    tap(BTN_RIGHT);
    // The step jumps over the telemetry values of other families straight to the channels, and
    // LEFT must jump back over the same gap.
    EXPECT_EQ(e->src, BOX_CHAN_FIRST);
    tap(BTN_LEFT);
    EXPECT_EQ(e->src, BOX_TELEM_FIRST + TELEM_DEVO_LAST - 2);
}

TEST_F(TelemConfig, AlarmValueDirectionAndThreshold) {
    use(PROTOCOL_DEVO);
    open(PAGEID_TELEMCFG);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&g.scrollable, 0, 0)); // the list may have kept a position
    ASSERT_EQ(GUI_GetSelected(), as_obj(&g.name[0]));
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.telem_alarm[0], TELEM_DEVO_VOLT1);
    // More presses than there are values left, to run into the end of the range.
    for (int i = 0; i < 12; i++)
        tap(BTN_RIGHT);
    EXPECT_EQ(Model.telem_alarm[0], TELEM_DEVO_RPM2) << "no further than the family's values";
    // Exactly eight steps lead from RPM2 back to Volt1, so the surplus presses at the end of the
    // range left nothing behind.
    for (int i = 0; i < 8; i++)
        tap(BTN_LEFT);
    EXPECT_EQ(Model.telem_alarm[0], TELEM_DEVO_VOLT1);
    EXPECT_EQ(shown(g.value[0]), "0.2V") << "the threshold is kept within the value's range";

    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), as_obj(&g.gtlt[0]));
    EXPECT_EQ(shown(g.gtlt[0]), ">");
    tap(BTN_LEFT);
    // Alarm 0 keeps its direction in bit 0: clear means ">", set means "<=".
    EXPECT_EQ(Model.telem_flags, 1);
    EXPECT_EQ(shown(g.gtlt[0]), "<=");
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.telem_flags, 0);
    tap(BTN_DOWN);
    tap(BTN_RIGHT);
    // Voltages are in tenths: the threshold was raised to 2 (0.2 V), a short press adds 1 to give
    // 3, and the long press adds 10 to give 13.
    EXPECT_EQ(Model.telem_alarm_val[0], 3);
    long_press(BTN_RIGHT);
    EXPECT_EQ(Model.telem_alarm_val[0], 13);
    EXPECT_SCREEN("telemcfg_devo");

    // A press on a direction plays that alarm's tune.
    Transmitter.volume = 5;
    SOUND_Init();
    // Returns the frequency of the first tone heard within 400 ms of virtual time, or 0 for
    // silence. Earlier tones are cleared first so that they cannot be taken for the new tune.
    auto first_note = [](auto play) {
        SIM_ClearTones();
        play();
        SIM_Advance(400);
        return SIM_Tones().empty() ? 0u : SIM_Tones()[0].freq;
    };
    unsigned second = first_note([] { MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + 1)); });
    ASSERT_NE(second, 0u);
    // The two tunes must begin differently, or the check below could not tell that the press
    // played the right one.
    ASSERT_NE(second, first_note([] { MUSIC_Play(MUSIC_TELEMALARM1); }));
    EXPECT_EQ(first_note([&] {
                  GUI_SetSelected(as_obj(&g.gtlt[1]));
                  tap(BTN_ENTER);
              }),
              second);
    SOUND_Stop();
}

TEST_F(TelemConfig, ThresholdStepsFollowTheValueRange) {
    // A long press moves ten times as far as a short one, and the step depends on the value as
    // well as its range. FrSky RSSI steps by 10 from 1000 (1010, 1100) but by 100 from 10000
    // (10100, 11000).
    struct Case {
        const char *what;
        enum Protocols proto;
        u8 idx;
        s32 from;
        s32 after_short, after_long;
    } cases[] = {
        {"DEVO Volt1 0.2-99.9 V", PROTOCOL_DEVO, TELEM_DEVO_VOLT1, 50, 51, 60},
        {"DEVO RPM1 from 120", PROTOCOL_DEVO, TELEM_DEVO_RPM1, 200, 250, 700},
        {"FrSky Volt2 up to 8538", PROTOCOL_FRSKY2WAY, TELEM_FRSKY_VOLT2, 100, 110, 200},
        {"FrSky LQI up to 127", PROTOCOL_FRSKY2WAY, TELEM_FRSKY_LQI, 100, 101, 110},
        {"FrSky RSSI above 10000", PROTOCOL_FRSKY2WAY, TELEM_FRSKY_RSSI, 10000, 10100, 11000},
        {"FrSky RSSI above 1000", PROTOCOL_FRSKY2WAY, TELEM_FRSKY_RSSI, 1000, 1010, 1100},
        {"DSM RPM from 200", PROTOCOL_DSM2, TELEM_DSM_FLOG_RPM1, 200, 250, 700},
    };
    for (const Case &c : cases) {
        use(c.proto);
        open(PAGEID_TELEMCFG);
        Model.telem_alarm[0] = c.idx;
        Model.telem_alarm_val[0] = c.from;
        GUI_SetSelected(as_obj(&g.value[0]));
        tap(BTN_RIGHT);
        EXPECT_EQ(Model.telem_alarm_val[0], c.after_short) << c.what;
        // Put back so that the long press is measured from the same start as the short one.
        Model.telem_alarm_val[0] = c.from;
        long_press(BTN_RIGHT);
        EXPECT_EQ(Model.telem_alarm_val[0], c.after_long) << c.what;
        // Leaves the page before the next round loads another protocol, so that open builds it
        // anew for that family.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

// ---- Monitor ----

class TelemMonitor : public TelemetryPages {
  protected:
    struct telemtest_obj &g = gui_objs.u.telemtest1;
    void open_monitor() {
        open(PAGEID_TELEMMON);
        tap(BTN_LEFT); // the basic screen, whatever was shown last
        pass();
    }
    // The value label that shows telemetry value idx, or null.
    guiLabel_t *value_label(int idx) {
        // Labels are matched by their text, skipping those not on the page and the right-aligned
        // ones. Two values with the same text would give the first label, so tests using this feed
        // different numbers.
        for (auto &b : g.box) {
            if (!(b.header.flags & GUIFLAG_IN_LIST) || b.desc.style == LABEL_RIGHT) continue;
            if (text(&b) == std::string(TELEMETRY_GetValueStr(buf, idx))) return &b;
        }
        return nullptr;
    }
    // Compares the label's style and both colors with the negative box font, since the label
    // stores a copy of these settings and not the font's name.
    bool inverted(guiLabel_t *l) {
        const struct LabelDesc &neg = Display.font[STYLE_NORMALBOXNEG];
        return l->desc.style == neg.style && l->desc.font_color == neg.font_color &&
               l->desc.fill_color == neg.fill_color;
    }
    char buf[TELEM_STR_LEN];
};

TEST_F(TelemMonitor, OnlyTheMessageWithoutTelemetry) {
    // No protocol has been chosen yet, which gives "not supported"; a protocol that has telemetry
    // but with its option off gives "turned off".
    open(PAGEID_TELEMMON);
    EXPECT_EQ(text(&g.msg), "Telemetry\nis not supported");
    use(PROTOCOL_DEVO, false);
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    EXPECT_EQ(text(&g.msg), "Telemetry\nis turned off");
    tap(BTN_RIGHT);
    pass();
    // The same golden as the configuration page: both pages show just this message, and RIGHT does
    // not open a GPS screen.
    EXPECT_SCREEN("telemcfg_off");
}

TEST_F(TelemMonitor, DevoValuesAndTheGpsScreen) {
    use(PROTOCOL_DEVO);
    feed(TELEM_DEVO_VOLT1, 123);
    feed(TELEM_DEVO_VOLT2, 52);
    feed(TELEM_DEVO_TEMP1, 45);
    feed(TELEM_DEVO_RPM1, 2400);
    Telemetry.gps.latitude = -48123456;
    Telemetry.gps.longitude = 4000000;
    Telemetry.gps.altitude = 123456;
    Telemetry.gps.velocity = 1000;
    Telemetry.gps.time = (3u << 12) | (4u << 6) | 5u | (6u << 17) | (7u << 22) | (26u << 26);
    // The GPS fields are written directly and not through feed, so they are marked as received
    // here.
    for (int i = TELEM_GPS_LAT; i <= TELEM_GPS_TIME; i++)
        TELEMETRY_SetUpdated(i);
    open_monitor();
    EXPECT_SCREEN("telemmon_devo");
    tap(BTN_RIGHT);
    pass();
    EXPECT_SCREEN("telemmon_gps");
    tap(BTN_RIGHT);
    pass();
    EXPECT_SCREEN("telemmon_gps") << "RIGHT on the GPS screen does nothing";
    tap(BTN_LEFT);
    pass();
    EXPECT_SCREEN("telemmon_devo");
}

TEST_F(TelemMonitor, DsmScreen) {
    use(PROTOCOL_DSM2);
    feed(TELEM_DSM_FLOG_FADESA, 3);
    feed(TELEM_DSM_FLOG_FRAMELOSS, 12);
    feed(TELEM_DSM_FLOG_VOLT1, 512);
    feed(TELEM_DSM_FLOG_TEMP1, 30);
    open_monitor();
    EXPECT_SCREEN("telemmon_dsm");
}

TEST_F(TelemMonitor, FrskyListsEightRowsAndScrolls) {
    use(PROTOCOL_FRSKY2WAY);
    // Index 0 stands for no value. The fed numbers all differ, so values in the wrong place would
    // show in the golden.
    for (int i = 1; i < TELEM_FRSKY_LAST; i++)
        feed(i, 100 + i);
    open_monitor();
    EXPECT_EQ(g.scrollable.item_count, 8);
    EXPECT_SCREEN("telemmon_frsky");
    for (int i = 0; i < 3; i++)
        tap(BTN_DOWN);
    pass();
    EXPECT_EQ(g.scrollable.cur_row, 3) << "rows 4-8 shown";
    EXPECT_SCREEN("telemmon_frsky_scrolled");
}

TEST_F(TelemMonitor, AlarmedValuesFlashAndStaleValuesAreInverted) {
    use(PROTOCOL_DEVO);
    feed(TELEM_DEVO_VOLT1, 123);
    feed(TELEM_DEVO_VOLT2, 52);
    Model.telem_alarm[0] = TELEM_DEVO_VOLT1;
    Model.telem_alarm_val[0] = 100; // ">": 12.3 V is above 10.0 V
    open_monitor();
    for (int i = 0; i < 6; i++)
        TELEMETRY_Alarm();
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1));
    // The labels are looked up while their texts are known and then kept, because the checks below
    // follow the same labels after the values go stale or change.
    guiLabel_t *alarmed = value_label(TELEM_DEVO_VOLT1), *quiet = value_label(TELEM_DEVO_VOLT2);
    ASSERT_TRUE(alarmed && quiet);
    int flashes = 0;
    for (int i = 0; i < 8; i++) {
        pass();
        flashes += inverted(alarmed);
        EXPECT_FALSE(inverted(quiet));
    }
    // Eight updates at one in four. The count does not depend on where in the cycle the loop
    // begins.
    EXPECT_EQ(flashes, 2) << "inverted one update in four";
    // A value that stops arriving is inverted at every update once its freshness runs out.
    for (int i = 0; i < 2; i++) {
        SIM_Advance(5000);
        TELEMETRY_Alarm();
    }
    pass();
    EXPECT_TRUE(inverted(quiet));
    feed(TELEM_DEVO_VOLT2, 60);
    pass();
    EXPECT_FALSE(inverted(quiet));
    EXPECT_EQ(text(quiet), "6.0V");
}

TEST_F(TelemMonitor, AnAlarmStartOpensTheMonitorOnce) {
    use(PROTOCOL_DEVO);
    Model.telem_alarm[3] = TELEM_DEVO_VOLT1;
    Model.telem_alarm_val[3] = 100;
    feed(TELEM_DEVO_VOLT1, 90);
    start();
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    // Marks the value as received every 100 ms, so it stays fresh however long this runs, and
    // checks the alarms as often: 1000 ms makes ten checks.
    auto run_alarms = [&](u32 ms) {
        for (u32 t = 0; t < ms; t += 100) {
            TELEMETRY_SetUpdated(TELEM_DEVO_VOLT1);
            TELEMETRY_Alarm();
            SIM_Advance(100);
        }
    };
    run_alarms(1000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU) << "below the threshold";
    feed(TELEM_DEVO_VOLT1, 123);
    run_alarms(1000);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TELEMMON) << "the alarm started";
    tap(BTN_EXIT);
    // EXIT returning to the model menu shows that the alarm put the monitor on top of the open
    // page and did not replace it.
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODELMNU) << "the monitor was pushed";
    run_alarms(6000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU) << "a sounding alarm does not bring it back";
    // EXIT on the monitor muted the alarm at 12.3 V: it counts from there until it is reset.
    feed(TELEM_DEVO_VOLT1, 90);
    // A second below the threshold ends the muted alarm; without it the rise to 25.0 V would not
    // count as a new start.
    run_alarms(1000);
    feed(TELEM_DEVO_VOLT1, 250);
    run_alarms(1000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON) << "a new start does";
    PAGE_PushByID(PAGEID_TELEMCFG, 0);
    feed(TELEM_DEVO_VOLT1, 90);
    run_alarms(1000);
    feed(TELEM_DEVO_VOLT1, 250);
    run_alarms(1000);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMCFG) << "not over a telemetry page";
}
} // namespace
