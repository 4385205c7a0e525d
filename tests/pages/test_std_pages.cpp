// The standard-mode pages on the shipped "Heli 450", driven through the button layer: each
// page's screen, what each edit does to the model and to the channels, and the faults of a
// model that does not fit the standard layout.
#include "config/model.h"
#include "curves.h"
#include "golden.h"
#include "gui/pagemem.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "music.h"
#include "pages/pages.h"
#include "pages/128x64x1/standard/standard.h"
#include "pages_fixture.h"
#include "protocol/protocol.h"
#include "sim_tones.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The number passed to CONFIG_ReadModel and, in the emulator test, written to tx.ini as
// current_model.
constexpr int SHIPPED_HELI = 2; // models/model2.ini, "Heli 450" on DSMX: throttle on Ch1
// Zero-based mixer destinations: 0 is Ch1 and 4 is Ch5. PITCH lies past the output channels: 14 is
// the third virtual channel, the one virt(3) reads. The bare 12 and 13 used further down are the
// first two, which carry the aileron and elevator rates.
constexpr int THR = 0, GYRO = 4, PITCH = 14, RUDD = 3;

// Base of the page tests. Each test starts from the freshly read shipped model with known stick
// and switch positions, opens a page with open(), works it with focus(), step() and enter(), then
// checks three things: the text of the selectors, the fields of Model and the computed channels.
class StdPages : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Tests overwrite entries of this global table, so the copy is taken before the model is
        // read and TearDown puts it back for the next test.
        saved_roles = mapped_std_channels;
        ASSERT_EQ(CONFIG_ReadModel(SHIPPED_HELI), 1);
        ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
        // Mode 1: the throttle stick is gui.throttle. At the bottom, switches in their first positions.
        Transmitter.mode = MODE_1;
        // The simulated sticks run from 0 to 10 with 5 in the middle, so 0 gives -10000 on an
        // unaltered throttle channel and 10 gives +10000.
        gui.throttle = 0;
        gui.fmod = gui.gear = gui.mix = gui.ail_dr = gui.ele_dr = gui.rud_dr = 0;
        // Brings Channels in line with the positions just set, before a page is opened.
        MIXER_CalcChannels();
    }
    void TearDown() override {
        mapped_std_channels = saved_roles;
        PagesTest::TearDown();
    }
    // Pushes the page and lets one pass run so that it is built and drawn. A failed check here
    // returns from this helper and not from the calling test, which then goes on and reports its
    // own failures too.
    void open(int page) {
        start();
        PAGE_PushByID((u8)page, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), page);
    }
    // The channels after one evaluation of the mixers.
    static s32 channel(int ch) {
        // Setting a field of gui or Model does not change Channels by itself, hence the evaluation
        // before the read. Results are in units where 10000 is 100 %.
        MIXER_CalcChannels();
        return Channels[ch];
    }
    // Asks the selector's own callback with direction 0, which yields the text without stepping
    // the value. A null result becomes an empty string, because a std::string must not be built
    // from a null pointer.
    static std::string value_of(guiTextSelect_t *ts) {
        const char *s = ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data);
        return s ? s : "";
    }
    // Moves the focus forward until `obj` has it.
    void focus(void *obj) {
        // The focus is checked before each tap, so an object that already has it gets no key
        // press. The bound ends the search for an object that cannot take the focus, which would
        // otherwise loop forever.
        for (int i = 0; i < 40; i++) {
            if (GUI_GetSelected() == (guiObject_t *)obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "never got the focus";
    }
    // Short taps, or long presses (one long step each) with `long_steps`.
    void step(int dir, int times = 1, int long_steps = 0) {
        // Just the sign of `dir` counts. With `times` at 0 nothing is pressed, which open_curves()
        // relies on for the Normal mode. A pass follows each press so that the page has handled it
        // before the next one.
        for (int i = 0; i < times; i++) {
            if (long_steps)
                long_press(dir > 0 ? BTN_RIGHT : BTN_LEFT);
            else
                tap(dir > 0 ? BTN_RIGHT : BTN_LEFT);
            pass();
        }
    }
    void enter() {
        tap(BTN_ENTER);
        pass();
    }
    // The mixers of a destination, in list order.
    static std::vector<struct Mixer> mixers_of(int dest) {
        // The result holds copies, so a list taken before an edit stays as it was and can be
        // compared with one taken afterwards. To change a mixer, a test has to go to Model.mixers
        // itself.
        std::vector<struct Mixer> out;
        // A source number of 0 marks an unused slot; its destination field means nothing and must
        // not be matched.
        for (const struct Mixer &m : Model.mixers)
            if (SRC_NUM(m.src) && m.dest == dest) out.push_back(m);
        return out;
    }
    // Points into the global page objects, so it stays usable when a test changes the page. What
    // the selectors show then belongs to the page opened last.
    struct standard_obj *g = &gui_objs.u.stdmix;
    MappedSimpleChannels saved_roles;
};

// ---- Screens ----

struct ScreenCase {
    // Used twice: as the suffix of the golden screen, "stdpage_" plus the name, and as the suffix
    // of the test's name. GoogleTest accepts letters and digits there and needs each name to be
    // unique within the suite.
    const char *name;
    int page;
};
// GoogleTest finds this overload by argument lookup and prints the name in its reports; without it
// the bytes of the struct would be dumped.
void PrintTo(const ScreenCase &c, std::ostream *os) {
    *os << c.name;
}

class StdPageScreens : public StdPages, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(StdPageScreens, ShowTheShippedHeli) {
    open(GetParam().page);
    // Compares the whole display, so a change in the shipped model's values breaks these screens
    // just as a change in a page's layout does.
    EXPECT_TRUE(MatchesGolden(std::string("stdpage_") + GetParam().name, SIM_LcdText()));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StdPageScreens,
    ::testing::Values(ScreenCase{"reverse", PAGEID_REVERSE}, ScreenCase{"subtrim", PAGEID_SUBTRIM},
                      ScreenCase{"failsafe", PAGEID_FAILSAFE}, ScreenCase{"traveladj", PAGEID_TRAVELADJ},
                      ScreenCase{"throhold", PAGEID_THROHOLD}, ScreenCase{"gyrosense", PAGEID_GYROSENSE},
                      ScreenCase{"swash", PAGEID_SWASH}, ScreenCase{"switchassign", PAGEID_SWITCHASSIGN},
                      ScreenCase{"throcurves", PAGEID_THROCURVES}, ScreenCase{"pitcurves", PAGEID_PITCURVES},
                      ScreenCase{"drexp", PAGEID_DREXP}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Channel pages ----

TEST_F(StdPages, ChannelTitlesFollowTheProtocolsChannelOrder) {
    open(PAGEID_REVERSE);
    std::vector<std::string> titles;
    // The callback takes the channel number itself, cast to a pointer, as its data. It counts from
    // 0 while the title counts from 1: 0 gives "1-THR".
    for (int ch = 0; ch < Model.num_channels; ch++)
        titles.push_back(STDMIX_channelname_cb(nullptr, (const void *)(intptr_t)ch));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"1-THR", "2-AIL", "3-ELE", "4-RUD", "5-GEAR", "6-PIT", "7-AUX2"}));
    // The same model under another protocol: the names follow the protocol's order, so the first
    // channel turns from throttle to elevator.
    Model.protocol = PROTOCOL_DEVO;
    EXPECT_STREQ(STDMIX_channelname_cb(nullptr, (const void *)0), "1-ELE");
    EXPECT_STREQ(STDMIX_channelname_cb(nullptr, (const void *)11), "12-AUX7");
}

TEST_F(StdPages, ReverseFlipsTheThrottleChannel) {
    gui.throttle = 10;
    EXPECT_EQ(channel(THR), 10000);
    open(PAGEID_REVERSE);
    // No focus() is needed: a newly opened page has its first selector focused, here the row of
    // Ch1. Many tests below start the same way.
    step(+1);
    EXPECT_EQ(value_of(&g->value[0]), "Reversed");
    EXPECT_EQ(channel(THR), -10000);
    step(-1);
    EXPECT_EQ(value_of(&g->value[0]), "Normal");
    EXPECT_EQ(channel(THR), 10000);
}

TEST_F(StdPages, SubtrimShowsTenthsAndMovesTheCentre) {
    open(PAGEID_SUBTRIM);
    // The value is stored in tenths of a percent. The -5 case matters because the whole part of -5
    // / 10 is 0 and carries no sign, so the minus of "-0.5" has to come from elsewhere.
    const std::pair<int, const char *> shown[] = {
        {-15, "-1.5"}, {-5, "-0.5"}, {0, "0.0"}, {5, "0.5"}, {500, "50.0"}};
    for (auto [v, text] : shown) {
        Model.limits[0].subtrim = (s16)v;
        EXPECT_EQ(value_of(&g->value[0]), text) << v;
    }
    // The loop left 50.0 on the throttle row; it is cleared before the rudder is measured.
    Model.limits[0].subtrim = 0;
    EXPECT_EQ(channel(RUDD), 0);
    focus(&g->value[RUDD]);
    step(+1, 3);
    EXPECT_EQ(Model.limits[RUDD].subtrim, 3);
    EXPECT_EQ(value_of(&g->value[RUDD]), "0.3");
    // Three steps are 0.3 %, and with 10000 as 100 % that moves the centre by 30.
    EXPECT_EQ(channel(RUDD), 30);
}

TEST_F(StdPages, FailSafeIsOffUntilPressed) {
    Model.limits[0].failsafe = -40;
    open(PAGEID_FAILSAFE);
    EXPECT_EQ(value_of(&g->value[0]), "Off");
    step(+1);
    // The stored value survives while the row is off, so switching it on shows -40 again instead
    // of starting from 0. ENTER changes just the CH_FAILSAFE_EN flag.
    EXPECT_EQ(Model.limits[0].failsafe, -40) << "an Off row is not stepped";
    enter();
    EXPECT_TRUE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_EQ(value_of(&g->value[0]), "-40");
    step(+1);
    EXPECT_EQ(Model.limits[0].failsafe, -39);
    enter();
    EXPECT_FALSE(Model.limits[0].flags & CH_FAILSAFE_EN);
}

TEST_F(StdPages, TravelLimitsFollowTheScales) {
    open(PAGEID_TRAVELADJ);
    // Two selectors share one row: `value` is the Down side, `value2` the Up side.
    guiTextSelect_t *down = &g->value[0], *up = &g->value2[0];
    struct Limit &l = Model.limits[0];
    // Calls the callbacks directly, which keeps many steps short and needs no focus. The buttons
    // are tried at the end of the test.
    auto set = [](guiTextSelect_t *ts, int dir, int times) {
        for (int i = 0; i < times; i++)
            ts->ValueCB((guiObject_t *)ts, dir, ts->cb_data);
    };
    auto reset = [&] {
        l.servoscale = 100;
        // A negative scale of 0 stands for "same as servoscale", so after reset() both sides work
        // at 100.
        l.servoscale_neg = 0;
        l.max = l.min = 150;
    };
    reset();
    set(up, +1, 60);
    // Sixty steps take the scale from 100 to 160. The limit of 150 would cut that travel off, so
    // it is raised along with it.
    EXPECT_EQ(l.max, 160);
    reset();
    set(up, +1, 20);
    // A scale of 120 still fits inside 150, so the limit is left alone.
    EXPECT_EQ(l.max, 150);
    reset();
    set(down, -1, 20);
    // Down is shown as a negative number, so stepping it by -1 makes the travel larger: from the
    // shared 100 to a scale of its own, 120.
    EXPECT_EQ(l.servoscale_neg, 120);
    EXPECT_EQ(l.min, 150);
    set(down, +1, 20);
    // Twenty steps back bring Down from 120 to 100, equal to the Up scale, and this is stored as 0
    // again.
    EXPECT_EQ(l.servoscale_neg, 0) << "back on the Up scale";
    reset();
    set(up, +1, 1);
    // Up goes to 101. With Down still at 0 it would have followed, so its former 100 is written
    // out as a scale of its own.
    EXPECT_EQ(l.servoscale_neg, 100);
    EXPECT_EQ(value_of(down), "-100") << "Down keeps showing what it showed";
    reset();

    // Through the buttons: one step in from each end.
    focus(up);
    step(-1);
    focus(down);
    step(+1);
    // Both selectors moved by one towards zero although the steps had opposite directions: +100 to
    // +99 and -100 to -99.
    EXPECT_EQ(value_of(up), "+99");
    EXPECT_EQ(value_of(down), "-99");
    gui.throttle = 10;
    EXPECT_EQ(channel(THR), 9900);
    gui.throttle = 0;
    EXPECT_EQ(channel(THR), -9900);
}

TEST_F(StdPages, ThrottleHoldHoldsTheThrottleWhileTheGearSwitchIsAway) {
    gui.throttle = 10;
    open(PAGEID_THROHOLD);
    EXPECT_EQ(value_of(&g->head_value[0]), "On");
    step(-1);
    // A safety switch of 0 means no hold. The safety value stays in the model while the hold is
    // off, even though the page shows "Off".
    EXPECT_EQ(Model.limits[THR].safetysw, 0);
    EXPECT_EQ(Model.limits[THR].safetyval, -100);
    EXPECT_EQ(value_of(&g->head_value[1]), "Off");
    gui.gear = 1;
    EXPECT_EQ(channel(THR), 10000);
    step(+1);
    // The inverted first position of GEAR is true whenever the switch is anywhere else. With gear
    // at 1 the channel therefore takes the safety value, -101 giving -10100, and with gear at 0 it
    // follows the stick again.
    EXPECT_EQ(Model.limits[THR].safetysw, SRC_INVERT | INP_GEAR0);
    EXPECT_EQ(Model.limits[THR].safetyval, -100) << "Off then On keeps the value";
    focus(&g->head_value[1]);
    step(-1);
    EXPECT_EQ(value_of(&g->head_value[1]), "-101");
    EXPECT_EQ(channel(THR), -10100);
    gui.gear = 0;
    EXPECT_EQ(channel(THR), 10000);
    // No further than the model file keeps: a value past it would change on the next start.
    step(-1, 12, 1);
    EXPECT_EQ(value_of(&g->head_value[1]), "-150");
    step(+1, 62, 1);
    EXPECT_EQ(value_of(&g->head_value[1]), "150");
}

TEST_F(StdPages, ThrottleHoldStartsAtMinus110AndNeedsAHoldSwitch) {
    Model.limits[THR].safetysw = 0;
    // With both fields at 0 there is no earlier value to return to, so switching on fills in -110.
    // The test above covers the other case, where an existing value is kept.
    Model.limits[THR].safetyval = 0;
    open(PAGEID_THROHOLD);
    step(+1);
    EXPECT_EQ(Model.limits[THR].safetyval, -110);
    step(-1);
    // Without a hold switch there is nothing to hold with: it stays Off, never "!None".
    u8 saved = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    // A role of 0 means no switch is assigned. Inverting it would give a source that names no
    // switch, so the step has to leave safetysw at 0.
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    step(+1);
    EXPECT_EQ(Model.limits[THR].safetysw, 0);
    EXPECT_EQ(value_of(&g->head_value[0]), "Off");
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = saved;
}

// ---- Gyro and swash ----

TEST_F(StdPages, GyroGainsInPercent) {
    // Pointers and not the copies of mixers_of(): the scalars are set in the model here, and the
    // page's edits are read back through the same pointers.
    std::vector<struct Mixer *> gyro;
    for (struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest == GYRO) gyro.push_back(&m);
    ASSERT_EQ(gyro.size(), 3u);
    // The page shows (scalar + 100) / 2, cut to a whole number: 55 gives 77 %, while 125 and -125
    // are held to 100 and -100 and give 100 % and 0 %.
    gyro[0]->scalar = 55;
    gyro[1]->scalar = 125; // beyond the gain's range: shown at its end, not wrapped
    gyro[2]->scalar = -125;
    open(PAGEID_GYROSENSE);
    EXPECT_EQ(value_of(&g->head_value[0]), "GEAR/Ch5");
    EXPECT_EQ(value_of(&g->value[0]), "77%");
    EXPECT_EQ(value_of(&g->value[1]), "100%");
    EXPECT_EQ(value_of(&g->value[2]), "0%");
    focus(&g->value[0]);
    step(-1);
    step(+1);
    // One step down and one up do not return to 55. 77 % goes to 76 % (scalar 52) and back to 77
    // %, which is stored as 2 * 77 - 100 = 54, since a scalar of 55 falls between two percentages.
    EXPECT_EQ(gyro[0]->scalar, 54);
    EXPECT_EQ(channel(GYRO), 5400);
}

TEST_F(StdPages, GyroMovesToAux2WithItsGains) {
    open(PAGEID_GYROSENSE);
    focus(&g->head_value[0]);
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[0]), "AUX2/Ch7");
    EXPECT_TRUE(mixers_of(GYRO).empty());
    // The template moves with the mixers: the old channel is left with none and Ch7 takes EXPO_DR.
    EXPECT_EQ(Model.templates[GYRO], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.templates[6], MIXERTEMPLATE_EXPO_DR);
    std::vector<int> scalars;
    for (const struct Mixer &m : mixers_of(6))
        scalars.push_back(m.scalar);
    // The order has to survive the move, because it ties each gain to its switch position. With
    // the switch in its first position, 40 applies and gives 4000, shown as (40 + 100) / 2 = 70 %.
    EXPECT_EQ(scalars, (std::vector<int>{40, 20, 0}));
    EXPECT_EQ(channel(6), 4000);
    EXPECT_EQ(value_of(&g->value[0]), "70%");
}

TEST_F(StdPages, GyroMoveWithoutRoomChangesNothingAndSaysSo) {
    // Fill the list: the copies for Ch7 find no room.
    int used = 0;
    // Counting is enough to find the free slots because the used mixers stand at the front of the
    // list; the next loop fills from there to the end.
    for (const struct Mixer &m : Model.mixers)
        used += SRC_NUM(m.src) != 0;
    for (int i = used; i < NUM_MIXERS; i++) {
        Model.mixers[i] = {};
        Model.mixers[i].src = INP_AUX4;
        Model.mixers[i].dest = 8;
        Model.mixers[i].scalar = 100;
    }
    // Gives the filler mixers' channel a template, so that the compaction further down does not
    // drop them as belonging to an unused channel.
    Model.templates[8] = MIXERTEMPLATE_SIMPLE;
    // Taken after the filler's template is set, so the later comparison covers the templates of
    // every channel, the move's source and target included.
    const std::vector<u8> templates(Model.templates, Model.templates + NUM_CHANNELS);
    open(PAGEID_GYROSENSE);
    focus(&g->head_value[0]);
    step(+1);
    EXPECT_EQ(std::vector<u8>(Model.templates, Model.templates + NUM_CHANNELS), templates);
    EXPECT_EQ(value_of(&g->head_value[0]), "GEAR/Ch5");
    EXPECT_TRUE(PAGE_DialogVisible());
    // A later compaction keeps the gyro mixers: their channel kept its template.
    MIXER_SetMixers(nullptr, 0);
    EXPECT_EQ(mixers_of(GYRO).size(), 3u);
    EXPECT_EQ(channel(GYRO), 4000);
}

TEST_F(StdPages, SwashMixSignInvertsTheAxis) {
    Model.swashmix[0] = 2;
    gui.aileron = 10;
    s32 right = channel(1);
    gui.aileron = 5;
    // The servo can stand off zero with the stick centred, so the test compares deflections from
    // this position instead of absolute values.
    s32 centre = channel(1);
    open(PAGEID_SWASH);
    // Rows and array elements are crossed: row 1 edits swashmix[0], while row 0 edits swashmix[1].
    focus(&g->value[1]); // "AIL Mix"
    step(-1, 4);
    EXPECT_EQ(value_of(&g->value[1]), "-2");
    // The sign is not stored in the mix. Four steps from 2 reach -2, kept as the magnitude 2 plus
    // bit 0x02 in swash_invert.
    EXPECT_EQ(Model.swashmix[0], 2);
    EXPECT_EQ(Model.swash_invert & 0x02, 0x02);
    gui.aileron = 10;
    EXPECT_EQ(channel(1) - centre, -(right - centre));
    Model.swashmix[2] = 200; // more than the signed mix holds: shown at its end, not wrapped
    // The page is opened again so that it reads the model afresh: the -2 has to be put together
    // from magnitude and invert bit, and the 200 has to be limited to 100.
    open(PAGEID_SWASH);
    EXPECT_EQ(value_of(&g->value[1]), "-2") << "reopened";
    EXPECT_EQ(value_of(&g->value[2]), "100");
}

TEST_F(StdPages, SwashOfOneServoHasNoMixes) {
    open(PAGEID_SWASH);
    step(-1);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
    EXPECT_EQ(value_of(&g->head_value[0]), "1Servo");
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(value_of(&g->value[r]), "None") << r;
    // Steps on a row that shows "None" must not reach the model; the stored mix of 60 is still
    // there when another swash type is chosen.
    focus(&g->value[0]);
    step(+1);
    EXPECT_EQ(Model.swashmix[1], 60);
}
} // namespace

// ---- Switch assignment ----

namespace {
// Opens the assignment page in SetUp, so a test begins with the flight mode row focused and can
// step it at once.
class StdSwitchPage : public StdPages {
  protected:
    void SetUp() override {
        StdPages::SetUp();
        open(PAGEID_SWITCHASSIGN);
    }
    // Rows are indexed by the switch role they edit, the same number that indexes
    // mapped_std_channels.switches.
    guiTextSelect_t *row(int f) { return &g->value[f]; }
};
} // namespace

TEST_F(StdSwitchPage, OffersOnlyTheSwitches) {
    EXPECT_EQ(value_of(row(SWITCHFUNC_FLYMODE)), "FMODE");
    // FMODE is the last entry and RUD DR the first. The choice stops at both ends instead of
    // wrapping, so extra steps are harmless.
    step(+1, 3);
    EXPECT_EQ(value_of(row(SWITCHFUNC_FLYMODE)), "FMODE") << "past the last switch is no channel";
    step(-1, 10);
    EXPECT_EQ(value_of(row(SWITCHFUNC_FLYMODE)), "RUD DR");
    step(+1);
    EXPECT_EQ(value_of(row(SWITCHFUNC_FLYMODE)), "ELE DR");
    // Nothing applies before ENTER.
    EXPECT_EQ(mixers_of(THR).size(), 3u);
}

TEST_F(StdSwitchPage, EnterRebuildsTheMixersForTheNewSwitches) {
    // Holds four entries: Normal, Idle Up 1, Idle Up 2 and the hold curve, in that order. Index 3
    // is therefore the hold curve compared further down.
    const std::vector<struct Mixer> pitch_before = mixers_of(PITCH);
    step(-1, 2); // FMODE -> MIX -> GEAR, two positions
    EXPECT_EQ(value_of(row(SWITCHFUNC_FLYMODE)), "GEAR");
    focus(row(SWITCHFUNC_HOLD));
    step(+1); // GEAR -> MIX
    EXPECT_EQ(value_of(row(SWITCHFUNC_HOLD)), "MIX");
    // Sound has to be on and the record of tones empty, or the check that stepping is silent would
    // prove nothing.
    Transmitter.volume = 5;
    SOUND_Init();
    SIM_ClearTones();
    // One step up and one down leave the hold on MIX, so ENTER still applies the choice made
    // above.
    step(+1);
    step(-1);
    EXPECT_TRUE(SIM_Tones().empty()) << "stepping plays nothing";
    enter();
    // The tune plays over time, so the simulated clock has to move on before its tones are
    // recorded.
    SIM_Advance(500);
    EXPECT_FALSE(SIM_Tones().empty()) << "the saving tune";
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_FLYMODE], INP_GEAR0);
    EXPECT_EQ(Model.limits[THR].safetysw, SRC_INVERT | INP_MIX0);
    std::vector<struct Mixer> thr = mixers_of(THR), pitch = mixers_of(PITCH);
    // One mixer for each GEAR position. The throttle has no hold curve among its mixers, so it
    // gets two where the pitch gets three.
    ASSERT_EQ(thr.size(), 2u);
    EXPECT_EQ(thr[1].sw, INP_GEAR1);
    ASSERT_EQ(pitch.size(), 3u) << "two flight modes and the hold";
    EXPECT_EQ(pitch[1].sw, INP_GEAR1);
    EXPECT_EQ(pitch[2].sw, SRC_INVERT | INP_MIX0);
    EXPECT_EQ(memcmp(pitch[2].curve.points, pitch_before[3].curve.points, 9), 0) << "the hold curve is kept";
    // Gear now picks the flight mode: Idle Up 1 of the throttle at the bottom.
    gui.gear = 1;
    EXPECT_EQ(channel(THR), 2000);

    // The curve pages show the two flight modes.
    PAGE_ChangeByID(PAGEID_THROCURVES, 0);
    pass();
    // Two steps are one more than there are modes left: the throttle page stops at Idle Up 1,
    // since Idle Up 2 went with the third switch position.
    step(+1, 2);
    EXPECT_EQ(value_of(&g->head_value[0]), "Idle Up 1");
    PAGE_ChangeByID(PAGEID_PITCURVES, 0);
    pass();
    // The pitch page opens in the mode last shown, Idle Up 1. The next step has to pass over Idle
    // Up 2, which no longer exists, and land on the hold.
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[0]), "Thr hold");
    step(-1);
    EXPECT_EQ(value_of(&g->head_value[0]), "Idle Up 1");
}

TEST_F(StdPages, AnAssignmentThatIsNoSwitchLeavesItsMixersAlone) {
    // The rudder's rates switched by a channel: no positions to rebuild them by.
    for (struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest == RUDD && m.sw) m.sw = (u8)(SRC_CHANNEL_BASE + 2);
    // Taken after the switch sources are replaced, so the comparison below shows what ENTER alone
    // does.
    const std::vector<struct Mixer> before = mixers_of(RUDD);
    open(PAGEID_SWITCHASSIGN);
    // The last row, scrolled into the list.
    guiTextSelect_t *rudder = nullptr;
    // The list scrolls, so a fixed element of `value` need not show this row. The row is known by
    // its callback data, which holds the switch role.
    for (int i = 0; i < 10 && !rudder; i++) {
        auto *sel = (guiTextSelect_t *)GUI_GetSelected();
        if (sel && sel->cb_data == (void *)(intptr_t)SWITCHFUNC_DREXP_RUD)
            rudder = sel;
        else
            tap(BTN_DOWN), pass();
    }
    ASSERT_NE(rudder, nullptr);
    EXPECT_EQ(value_of(rudder), "Ch3");
    enter();
    const std::vector<struct Mixer> after = mixers_of(RUDD);
    ASSERT_EQ(after.size(), before.size());
    // Compared byte by byte: curves, scalars and the odd switch source must all be untouched.
    for (size_t i = 0; i < after.size(); i++)
        EXPECT_EQ(memcmp(&after[i], &before[i], sizeof after[i]), 0) << i;
    step(+1);
    EXPECT_EQ(value_of(rudder), "RUD DR");
    step(-1);
    EXPECT_EQ(value_of(rudder), "RUD DR") << "stays among the switches";
}

// ---- Curves ----

namespace {
// Adds access to the nine curve points. The selectors come from the page objects, while the values
// are read from the mixer the page is editing, so the tests check the model and not just the text.
class StdCurvePage : public StdPages {
  protected:
    // The pitch page in `mode` (0 Normal ... 3 Thr hold).
    void open_curves(int page, int mode) {
        open(page);
        // The mode selector has the focus when the page opens, and each step moves it on by one
        // mode.
        step(+1, mode);
    }
    guiTextSelect_t *point(int i) { return &g->val[i]; }
    // Presses a point's selector through the buttons.
    void press(int i) {
        focus(point(i));
        enter();
    }
    std::vector<int> points() const {
        // The page has no current mixer when the mode shown has no curve; the empty list then
        // fails a comparison instead of reading through a null pointer.
        const struct Mixer *m = std_page->cur_mixer;
        return m ? std::vector<int>(m->curve.points, m->curve.points + 9) : std::vector<int>{};
    }
    // `n` counts from 1: virt(3) reads SRC_VIRT_BASE + 2, the value the PITCH mixers write.
    static s32 virt(int n) {
        MIXER_CalcChannels();
        return MIXER_GetInputs()[SRC_VIRT_BASE + n - 1];
    }
};

struct LineCase {
    const char *name;
    int low, high, mid; // mid < -100: point M is not set by the user
    // The distance from a set point is cut towards zero. From 0 to 50 over four intervals the
    // first point is 12.5, giving 12. From 100 down to 0 over eight it is 100 - 12 = 88, not 87.
    std::vector<int> expected;
};
void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

class StdCurveLines : public StdCurvePage, public ::testing::WithParamInterface<LineCase> {};
} // namespace

TEST_P(StdCurveLines, ComputedPointsLieBetweenTheSetOnes) {
    const LineCase &c = GetParam();
    open_curves(PAGEID_PITCURVES, PITTHROMODE_IDLE1);
    ASSERT_NE(std_page->cur_mixer, nullptr);
    s8 *p = std_page->cur_mixer->curve.points;
    if (c.mid >= -100) {
        // Marks M as set by the user before its value is written. A computed point would be
        // overwritten when the line is worked out again.
        press(4);
        p[4] = (s8)c.mid;
    }
    // The low end one off, then stepped onto it: the change recomputes the line.
    int dir = c.low < 100 ? -1 : +1;
    p[0] = (s8)(c.low - dir);
    p[8] = (s8)c.high;
    focus(point(0));
    step(dir);
    EXPECT_EQ(points(), c.expected);
    // The pitch follows: the stick in the middle gives point M.
    gui.fmod = 1;
    gui.throttle = 5;
    EXPECT_EQ(virt(3), c.expected[4] * 100);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StdCurveLines,
    ::testing::Values(LineCase{"FullRange", -100, 100, -101, {-100, -75, -50, -25, 0, 25, 50, 75, 100}},
                      LineCase{"MiddleSet", 0, 100, 50, {0, 12, 25, 37, 50, 62, 75, 87, 100}},
                      LineCase{"Falling", 100, 0, -101, {100, 88, 75, 63, 50, 38, 25, 13, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StdCurvePage, PressingAPointSetsOrFreesIt) {
    open_curves(PAGEID_THROCURVES, PITTHROMODE_NORMAL);
    EXPECT_FALSE(GUI_IsTextSelectEnabled((guiObject_t *)point(1))) << "computed points are not stepped";
    press(1);
    EXPECT_TRUE(GUI_IsTextSelectEnabled((guiObject_t *)point(1)));
    EXPECT_EQ(points()[1], -70) << "the value stays until edited";
    step(+1, 2);
    // Points 2 to 7 are now spread between -68 and 100: 168 over seven intervals is 24 each. The
    // middle point becomes 4, which the channel shows as 400.
    EXPECT_EQ(points(), (std::vector<int>{-100, -68, -44, -20, 4, 28, 52, 76, 100}));
    gui.throttle = 5;
    EXPECT_EQ(channel(THR), 400);
    // The focus is still on the point, so ENTER frees it. It then falls back on the line between
    // the two ends, in steps of 25, and loses its -68.
    enter();
    EXPECT_FALSE(GUI_IsTextSelectEnabled((guiObject_t *)point(1)));
    EXPECT_EQ(points(), (std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}));
    enter();
    EXPECT_EQ(points()[1], -75);
    EXPECT_TRUE(GUI_IsTextSelectEnabled((guiObject_t *)point(1)));
}

TEST_F(StdCurvePage, HoldOnAddsTheHoldCurveOffRemovesIt) {
    open_curves(PAGEID_PITCURVES, PITTHROMODE_HOLD);
    EXPECT_EQ(value_of(&g->head_value[0]), "Thr hold");
    focus(&g->head_value[1]);
    EXPECT_EQ(value_of(&g->head_value[1]), "On");
    step(-1);
    EXPECT_EQ(value_of(&g->head_value[1]), "Off");
    EXPECT_EQ(mixers_of(PITCH).size(), 3u);
    // With no hold curve there is nothing to draw or edit, so the graph and the points disappear
    // while the mode and On/Off selectors stay.
    EXPECT_TRUE(g->graph.header.flags & GUIFLAG_HIDDEN);
    EXPECT_TRUE(g->val[0].header.flags & GUIFLAG_HIDDEN);
    // Drawn whole: a header selector redrawn alone clears the header's underline beneath it.
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_TRUE(MatchesGolden("stdpage_pitcurves_hold_off", SIM_LcdText()));
    step(+1);
    std::vector<struct Mixer> pitch = mixers_of(PITCH);
    ASSERT_EQ(pitch.size(), 4u);
    // The new mixer is added after the flight modes and works whenever GEAR has left its first
    // position.
    EXPECT_EQ(pitch[3].sw, SRC_INVERT | INP_GEAR0);
    EXPECT_EQ(memcmp(pitch[3].curve.points, pitch[0].curve.points, 9), 0) << "starts as the Normal curve";
    EXPECT_FALSE(g->graph.header.flags & GUIFLAG_HIDDEN);
    // Held: the pitch follows the hold curve, now the Normal one (-30 at the bottom).
    gui.gear = 1;
    EXPECT_EQ(virt(3), -3000);
}

TEST_F(StdCurvePage, HoldNeedsAHoldSwitch) {
    open_curves(PAGEID_PITCURVES, PITTHROMODE_HOLD);
    focus(&g->head_value[1]);
    step(-1);
    u8 saved = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    // Set after the hold was switched off, so the step that follows is an attempt to add a curve
    // with no switch to trigger it.
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[1]), "Off");
    EXPECT_EQ(mixers_of(PITCH).size(), 3u);
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = saved;
}

TEST_F(StdCurvePage, HoldWithoutRoomStaysOffAndSaysSo) {
    open_curves(PAGEID_PITCURVES, PITTHROMODE_HOLD);
    focus(&g->head_value[1]);
    step(-1);
    // The slots are filled after the hold was switched off, because that step frees one. Filled
    // before, the list would still have room for the hold curve.
    for (struct Mixer &m : Model.mixers) {
        if (SRC_NUM(m.src)) continue;
        m.src = INP_AUX4;
        m.dest = 8;
        m.scalar = 100;
    }
    Model.templates[8] = MIXERTEMPLATE_SIMPLE;
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[1]), "Off");
    EXPECT_EQ(mixers_of(PITCH).size(), 3u);
    EXPECT_TRUE(PAGE_DialogVisible());
}

TEST_F(StdCurvePage, ThrottlePageShowsItsLastModeForAKeptHold) {
    open_curves(PAGEID_PITCURVES, PITTHROMODE_HOLD);
    PAGE_ChangeByID(PAGEID_THROCURVES, 0);
    pass();
    EXPECT_EQ(value_of(&g->head_value[0]), "Idle Up 2");
    // Modes index mixer_ptr. The hold mode kept from the pitch page has no throttle mixer, so the
    // page has to fall back to 2, its last one.
    EXPECT_EQ(std_page->cur_mixer, std_page->mixer_ptr[2]);
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[0]), "Idle Up 2") << "no hold curve on the throttle";
    focus(point(8));
    step(-1);
    // The edit is looked up in the model as the third throttle mixer, which proves that the page
    // edits the same mode as it names.
    EXPECT_EQ(mixers_of(THR)[2].curve.points[8], 99);
    EXPECT_EQ(mixers_of(THR)[2].curve.points[7], 94) << "the computed point before it follows";
}

TEST_F(StdCurvePage, GraphCursorFollowsTheStick) {
    open_curves(PAGEID_THROCURVES, PITTHROMODE_NORMAL);
    // Started at values that match neither expected result, so the check fails if the callback
    // leaves them unwritten.
    s16 x = 1, y = 1;
    gui.throttle = 10;
    MIXER_CalcChannels();
    g->graph.header.flags &= ~GUIFLAG_DIRTY;
    pass();
    ASSERT_TRUE(g->graph.point_cb(&x, &y, 0, nullptr));
    EXPECT_EQ(x, 10000);
    EXPECT_EQ(y, 10000);
    EXPECT_FALSE(g->graph.point_cb(&x, &y, 1, nullptr)) << "one cursor";
}

// ---- Dual rate and expo ----

namespace {
// Adds readings of the aileron's first virtual channel and of the page's graph, plus a search that
// works for rows outside the visible part of the list.
class StdRatePage : public StdPages {
  protected:
    static s32 virt1() {
        MIXER_CalcChannels();
        return MIXER_GetInputs()[SRC_VIRT_BASE];
    }
    s32 graph_at(s32 x) { return g->graph.CallBack(x, nullptr); }
    // Moves the focus down to the rate (or expo) selector of a row, scrolling the list.
    guiTextSelect_t *focus_row(int row, bool expo = false) {
        for (int i = 0; i < 12; i++) {
            // Scrolling gives the selectors other rows, so a row is found by its callback data and
            // not by its place. The axis selector is left out because its own data could equal a
            // row number. Rate and expo of a row share that data and are told apart by their
            // callback.
            auto *sel = (guiTextSelect_t *)GUI_GetSelected();
            if (sel && sel != &g->head_value[0] && sel->cb_data == (void *)(intptr_t)row &&
                (sel->ValueCB == g->value2[0].ValueCB) == expo)
                return sel;
            tap(BTN_DOWN);
            pass();
        }
        ADD_FAILURE() << "row " << row << " never got the focus";
        return nullptr;
    }
};
} // namespace

TEST_F(StdRatePage, RateAndExpoOfTheAileron) {
    open(PAGEID_DREXP);
    EXPECT_EQ(value_of(&g->head_value[0]), "AIL");
    focus(&g->value[0]);
    EXPECT_EQ(value_of(&g->value[0]), "70%");
    // Twenty single steps take 70 % to 50 %. At full stick that rate gives 5000, as does the right
    // end of the graph.
    step(-1, 20);
    EXPECT_EQ(value_of(&g->value[0]), "50%");
    focus(&g->value2[0]);
    step(+1, 5);
    EXPECT_EQ(value_of(&g->value2[0]), "25%");
    struct Mixer m = mixers_of(12)[0];
    EXPECT_EQ(m.scalar, 50);
    EXPECT_EQ(m.curve.points[1], 25);
    gui.aileron = 10;
    EXPECT_EQ(virt1(), 5000);
    // Off centre but short of the end: at the middle and at full deflection the expo curve and a
    // straight line agree, so the softening would not show there.
    gui.aileron = 7;
    s32 half = virt1();
    EXPECT_EQ(half, CURVE_Evaluate(MIXER_GetInputs()[INP_AILERON], &m.curve) / 2);
    EXPECT_LT(half, MIXER_GetInputs()[INP_AILERON] / 2) << "the expo softens the middle";
    EXPECT_EQ(graph_at(10000), 5000);
}

TEST_F(StdRatePage, TheThirdRowScrollsIntoView) {
    open(PAGEID_DREXP);
    guiTextSelect_t *third = focus_row(2);
    ASSERT_NE(third, nullptr);
    EXPECT_LE(third->header.box.y + third->header.box.height, 64) << "its selectors are on the screen";
    EXPECT_EQ(value_of(third), "100%");
}

TEST_F(StdRatePage, RateEndsAt125AndZeroExpoIsLinear) {
    open(PAGEID_DREXP);
    focus(&g->value[0]);
    // From 70 to 125 is 55, which twelve long presses cover with some to spare, so the test ends
    // on the limit itself.
    step(+1, 12, 1);
    EXPECT_EQ(value_of(&g->value[0]), "125%");
    focus(&g->value2[0]);
    step(-1, 20);
    EXPECT_EQ(value_of(&g->value2[0]), "LIN");
}

TEST_F(StdRatePage, GraphShowsTheRowEditedOrFocusedAndKeepsATwoSidedExpo) {
    struct Mixer *row1 = nullptr;
    int n = 0;
    // The counter goes up just for used aileron mixers, because && stops before it for the others.
    // This picks the second of them.
    for (struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest == 12 && n++ == 1) row1 = &m;
    ASSERT_NE(row1, nullptr);
    // Different expo on the two sides of the stick, which the page's single selector cannot show
    // as such.
    row1->curve.points[0] = 10;
    row1->curve.points[1] = 40;
    open(PAGEID_DREXP);
    EXPECT_EQ(graph_at(10000), 7000) << "row 0 at 70 %";
    focus(&g->value2[1]);
    EXPECT_EQ(graph_at(10000), 8500) << "row 1 at 85 %";
    EXPECT_EQ(row1->curve.points[1], 40) << "looking keeps the two-sided expo";
    step(+1);
    // The edit starts from the first side, 10 to 11, and writes both sides alike. Opening the page
    // and moving the focus must not do this.
    EXPECT_EQ(row1->curve.points[0], 11);
    EXPECT_EQ(row1->curve.points[1], 11);
}

TEST_F(StdRatePage, AKeptRowBeyondAnAxisWithFewerRates) {
    open(PAGEID_DREXP);
    step(+1); // elevator
    EXPECT_EQ(value_of(&g->head_value[0]), "ELE");
    ASSERT_NE(focus_row(2), nullptr);
    EXPECT_EQ(graph_at(10000), 10000) << "row 2 at 100 %";
    // The elevator's dual rate on a two-position switch: two rows left.
    PAGE_ChangeByID(PAGEID_SWITCHASSIGN, 0);
    pass();
    focus(&g->value[SWITCHFUNC_DREXP_ELE]);
    // Each role is a separate choice, so the aileron keeps its three rates while the elevator
    // moves to a switch with two positions.
    step(-1, 4);
    EXPECT_EQ(value_of(&g->value[SWITCHFUNC_DREXP_ELE]), "ELE DR");
    enter();
    ASSERT_EQ(mixers_of(13).size(), 2u);
    PAGE_ChangeByID(PAGEID_DREXP, 0);
    pass();
    EXPECT_EQ(value_of(&g->head_value[0]), "ELE");
    // The page remembers the axis and the row, but the elevator's third row is gone. The graph has
    // to return to a row that exists, row 0 at 70 %, instead of reading a missing mixer.
    EXPECT_EQ(graph_at(10000), 7000) << "back on row 0";
}

TEST_F(StdRatePage, AnInvertedAssignmentNamesTheSameSwitch) {
    // Both the invert flag and the position have to be disregarded when the number of positions is
    // worked out: an inverted second position of FMODE still means the switch with three.
    mapped_std_channels.switches[SWITCHFUNC_DREXP_AIL] = SRC_INVERT | INP_FMOD1;
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = SRC_INVERT | INP_FMOD0;
    open(PAGEID_DREXP);
    EXPECT_EQ(value_of(&g->value[0]), "70%") << "three rates for the three positions";
    PAGE_ChangeByID(PAGEID_PITCURVES, 0);
    pass();
    EXPECT_EQ(value_of(&g->head_value[0]), "Normal");
    EXPECT_EQ(std_page->cur_mixer, std_page->mixer_ptr[0]);
}

// ---- Models that do not fit ----

struct InvalidCase {
    const char *name;
    int page;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // It runs after SetUp has read a good model and before the page is opened.
    void (*spoil)();
};
void PrintTo(const InvalidCase &c, std::ostream *os) {
    *os << c.name;
}

namespace {
// Drops the last used mixer of a destination.
void drop_last(int dest) {
    // Searched from the end because the order of a destination's mixers decides their meaning: for
    // the pitch the hold goes first, then Idle Up 2. Clearing the source is enough to free a slot.
    for (int i = NUM_MIXERS - 1; i >= 0; i--)
        if (SRC_NUM(Model.mixers[i].src) && Model.mixers[i].dest == dest) {
            Model.mixers[i].src = 0;
            return;
        }
}

class StdInvalid : public StdPages, public ::testing::WithParamInterface<InvalidCase> {};
} // namespace

TEST_P(StdInvalid, ShowsOnlyTheMessage) {
    GetParam().spoil();
    open(GetParam().page);
    EXPECT_EQ(text(&g->msg), "Invalid model ini!");
    EXPECT_TRUE(g->msg.header.flags & GUIFLAG_IN_LIST);
    // Walks the list of all live objects, so a selector left behind anywhere on the page is found,
    // even one without the focus.
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next)
        EXPECT_NE(obj->Type, TextSelect) << "nothing to edit";
    EXPECT_EQ(GUI_GetSelected(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StdInvalid,
    ::testing::Values(InvalidCase{"GyroOnATwoPositionSwitch", PAGEID_GYROSENSE,
                                  [] { mapped_std_channels.switches[SWITCHFUNC_GYROSENSE] = INP_GEAR0; }},
                      InvalidCase{"GyroWithoutSwitchOrMixers", PAGEID_GYROSENSE,
                                  [] {
                                      mapped_std_channels.switches[SWITCHFUNC_GYROSENSE] = INP_THROTTLE;
                                      // The gyro has three mixers, so none remain and the page has
                                      // neither a switch nor a mixer to build rows from.
                                      for (int i = 0; i < 3; i++)
                                          drop_last(GYRO);
                                  }},
                      InvalidCase{"PitchMissingAFlightMode", PAGEID_PITCURVES,
                                  [] {
                                      // The first call removes the hold curve, which a valid model
                                      // may lack. The second takes Idle Up 2, leaving two curves
                                      // for a switch with three positions.
                                      drop_last(PITCH);
                                      drop_last(PITCH);
                                  }},
                      InvalidCase{"ThrottleOnNoSwitch", PAGEID_THROCURVES,
                                  [] { mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_THROTTLE; }},
                      InvalidCase{"PitchWithOneMixer", PAGEID_PITCURVES,
                                  [] {
                                      // Three of the four pitch mixers go, leaving the Normal
                                      // curve alone, and the flight mode role then names a stick
                                      // instead of a switch.
                                      for (int i = 0; i < 3; i++)
                                          drop_last(PITCH);
                                      mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_THROTTLE;
                                  }},
                      InvalidCase{"AileronMissingARate", PAGEID_DREXP, [] { drop_last(12); }},
                      InvalidCase{"AileronOnNoSwitch", PAGEID_DREXP,
                                  [] {
                                      for (int i = 0; i < 3; i++)
                                          drop_last(12);
                                      mapped_std_channels.switches[SWITCHFUNC_DREXP_AIL] = 0;
                                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The headless emulator: menus, quick page, power-off, the file read back ----

namespace {
// Channel values printed by the script, one list per "print channels".
std::vector<std::vector<long>> printed_channels(const std::string &output) {
    std::vector<std::vector<long>> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Accepts the word just at the start of a line, so other output of the emulator that
        // mentions it is skipped.
        if (line.rfind("channels:", 0) != 0) continue;
        // Nine characters are cut off, the length of "channels:". The blank after it is skipped by
        // the extraction, which ends at the first thing that is not a number.
        std::istringstream values(line.substr(9));
        std::vector<long> v;
        for (long x; values >> x;)
            v.push_back(x);
        out.push_back(v);
    }
    return out;
}
} // namespace

TEST(StdPagesSim, EditsOfTheShippedHeliAreSavedAtPowerOff) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    const std::string fs = dir + "/filesystem/varo10/";
    std::istringstream tx(read_file(fs + "tx.ini"));
    std::ostringstream edited;
    for (std::string line; std::getline(tx, line);) {
        // The emulator starts with the model named in its settings, so the copy in the temporary
        // directory is edited before the run. Mode 1 matches the stick layout the other tests use.
        if (line.rfind("current_model=", 0) == 0) line = "current_model=" + std::to_string(SHIPPED_HELI);
        if (line.rfind("mode=", 0) == 0) line = "mode=1";
        edited << line << "\n";
    }
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the emulator reads it.
    std::ofstream(fs + "tx.ini") << edited.str();
    // Main menu, model menu, its second entry (Reverse): Ch1 reversed. Then the model's second
    // quick page (Pitch curves): the low point of the Normal curve raised by 5.
    SimRun run = run_sim(dir, "wait 4500\nprint channels\n"
                              "tap Return\nwait 200\ntap Return\nwait 200\ntap Down\nwait 200\n"
                              "tap Return\nwait 300\nlcd reverse.txt\n"
                              "tap Right\nwait 200\nprint channels\n"
                              "press Escape\nwait 700\nrelease Escape\nwait 300\n"
                              "press Up\nwait 700\nrelease Up\nwait 300\n"
                              "press Up\nwait 700\nrelease Up\nwait 300\nlcd pitch.txt\n"
                              "tap Down\nwait 200\n"
                              "tap Right\nwait 200\ntap Right\nwait 200\ntap Right\nwait 200\n"
                              "tap Right\nwait 200\ntap Right\nwait 200\nprint channels\npower\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(MatchesGolden("stdpage_reverse", read_file(dir + "/reverse.txt")));
    EXPECT_TRUE(MatchesGolden("stdpage_pitcurves", read_file(dir + "/pitch.txt")));
    std::vector<std::vector<long>> ch = printed_channels(run.output);
    // One list for each "print channels" in the script: at the start, after the reversal and after
    // the pitch edit.
    ASSERT_EQ(ch.size(), 3u) << run.output;
    EXPECT_EQ(ch[0][0], -10000) << "throttle at the bottom";
    EXPECT_EQ(ch[1][0], 10000) << "reversed";
    // Index 5 is Ch6, the channel titled "6-PIT" under this protocol.
    EXPECT_NE(ch[2][5], ch[1][5]) << "the pitch servo follows the pitch curve";

    // The saved file, read back.
    std::string model = read_file(fs + "models/model2.ini");
    EXPECT_NE(model.find("[channel1]\nreverse=1\n"), std::string::npos) << model;
    // The model is read through a path relative to the working directory, so the test moves into
    // the emulator's file system and has to remember where to return.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(fs.c_str()), 0);
    // Clears what this process still holds, so that the values checked below can come from nowhere
    // but the saved file.
    memset(&Model, 0, sizeof Model);
    int read = CONFIG_ReadModel(SHIPPED_HELI);
    struct Mixer pitch[4];
    int n = MIXER_GetMixers(PITCH, pitch, 4);
    // Copied out, like the pitch mixers above, because Model is cleared again for later tests
    // before anything is checked.
    u8 reversed = Model.limits[0].flags & CH_REVERSE;
    memset(&Model, 0, sizeof Model);
    ASSERT_EQ(chdir(cwd), 0);
    (void)!system(("rm -rf '" + dir + "'").c_str());
    // The checks wait until the directory is restored and the temporary files are removed, so a
    // failed one leaves nothing behind.
    EXPECT_EQ(read, 1);
    EXPECT_TRUE(reversed);
    ASSERT_EQ(n, 4);
    // Five steps raise the low point from -30 to -25, and the computed points follow: 125 over
    // eight intervals is 15.6, cut to 15, so the second point is -10, and twice that is 31, giving
    // 6.
    EXPECT_EQ(std::vector<int>(pitch[0].curve.points, pitch[0].curve.points + 9),
              (std::vector<int>{-25, -10, 6, 21, 37, 53, 68, 84, 100}));
}
