// The standard-mode pages on the shipped "Heli 450", driven through the button layer: each
// page's screen, what each edit does to the model and to the channels, and the faults of a
// model that does not fit the standard layout.
#include "config/model.h"
#include "golden.h"
#include "gui/pagemem.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "pages/pages.h"
#include "pages/128x64x1/standard/standard.h"
#include "pages_fixture.h"
#include "protocol/protocol.h"

#include <string>
#include <vector>

namespace {
constexpr int SHIPPED_HELI = 2; // models/model2.ini, "Heli 450" on DSMX: throttle on Ch1
constexpr int THR = 0, GYRO = 4, PITCH = 14, RUDD = 3;

class StdPages : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_EQ(CONFIG_ReadModel(SHIPPED_HELI), 1);
        ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
        // Mode 1: the throttle stick is gui.throttle. At the bottom, switches in their first positions.
        Transmitter.mode = MODE_1;
        gui.throttle = 0;
        gui.fmod = gui.gear = gui.mix = gui.ail_dr = gui.ele_dr = gui.rud_dr = 0;
    }
    void open(int page) {
        start();
        PAGE_PushByID((u8)page, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), page);
    }
    // The channels after one evaluation of the mixers.
    static s32 channel(int ch) {
        MIXER_CalcChannels();
        return Channels[ch];
    }
    static std::string value_of(guiTextSelect_t *ts) {
        const char *s = ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data);
        return s ? s : "";
    }
    // Moves the focus forward until `obj` has it.
    void focus(void *obj) {
        for (int i = 0; i < 40; i++) {
            if (GUI_GetSelected() == (guiObject_t *)obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "never got the focus";
    }
    void step(int dir, int times = 1) {
        for (int i = 0; i < times; i++) {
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
        std::vector<struct Mixer> out;
        for (const struct Mixer &m : Model.mixers)
            if (SRC_NUM(m.src) && m.dest == dest) out.push_back(m);
        return out;
    }
    struct standard_obj *g = &gui_objs.u.stdmix;
};

// ---- Screens ----

struct ScreenCase {
    const char *name;
    int page;
};
void PrintTo(const ScreenCase &c, std::ostream *os) {
    *os << c.name;
}

class StdPageScreens : public StdPages, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(StdPageScreens, ShowTheShippedHeli) {
    open(GetParam().page);
    EXPECT_TRUE(MatchesGolden(std::string("stdpage_") + GetParam().name, SIM_LcdText()));
}

INSTANTIATE_TEST_SUITE_P(Pages, StdPageScreens,
                         ::testing::Values(ScreenCase{"reverse", PAGEID_REVERSE}, ScreenCase{"subtrim", PAGEID_SUBTRIM},
                                           ScreenCase{"failsafe", PAGEID_FAILSAFE},
                                           ScreenCase{"traveladj", PAGEID_TRAVELADJ},
                                           ScreenCase{"throhold", PAGEID_THROHOLD},
                                           ScreenCase{"gyrosense", PAGEID_GYROSENSE},
                                           ScreenCase{"swash", PAGEID_SWASH},
                                           ScreenCase{"switchassign", PAGEID_SWITCHASSIGN},
                                           ScreenCase{"throcurves", PAGEID_THROCURVES},
                                           ScreenCase{"pitcurves", PAGEID_PITCURVES},
                                           ScreenCase{"drexp", PAGEID_DREXP}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Channel pages ----

TEST_F(StdPages, ChannelTitlesFollowTheProtocolsChannelOrder) {
    open(PAGEID_REVERSE);
    std::vector<std::string> titles;
    for (int ch = 0; ch < Model.num_channels; ch++)
        titles.push_back(STDMIX_channelname_cb(nullptr, (const void *)(intptr_t)ch));
    EXPECT_EQ(titles, (std::vector<std::string>{"1-THR", "2-AIL", "3-ELE", "4-RUD", "5-GEAR", "6-PIT", "7-AUX2"}));
    Model.protocol = PROTOCOL_DEVO;
    EXPECT_STREQ(STDMIX_channelname_cb(nullptr, (const void *)0), "1-ELE");
    EXPECT_STREQ(STDMIX_channelname_cb(nullptr, (const void *)11), "12-AUX7");
}

TEST_F(StdPages, ReverseFlipsTheThrottleChannel) {
    gui.throttle = 10;
    EXPECT_EQ(channel(THR), 10000);
    open(PAGEID_REVERSE);
    step(+1);
    EXPECT_EQ(value_of(&g->value[0]), "Reversed");
    EXPECT_EQ(channel(THR), -10000);
    step(-1);
    EXPECT_EQ(value_of(&g->value[0]), "Normal");
    EXPECT_EQ(channel(THR), 10000);
}

TEST_F(StdPages, SubtrimShowsTenthsAndMovesTheCentre) {
    open(PAGEID_SUBTRIM);
    const std::pair<int, const char *> shown[] = {{-15, "-1.5"}, {-5, "-0.5"}, {0, "0.0"}, {5, "0.5"}, {500, "50.0"}};
    for (auto [v, text] : shown) {
        Model.limits[0].subtrim = (s16)v;
        EXPECT_EQ(value_of(&g->value[0]), text) << v;
    }
    Model.limits[0].subtrim = 0;
    EXPECT_EQ(channel(RUDD), 0);
    focus(&g->value[RUDD]);
    step(+1, 3);
    EXPECT_EQ(Model.limits[RUDD].subtrim, 3);
    EXPECT_EQ(value_of(&g->value[RUDD]), "0.3");
    EXPECT_EQ(channel(RUDD), 30);
}

TEST_F(StdPages, FailSafeIsOffUntilPressed) {
    Model.limits[0].failsafe = -40;
    open(PAGEID_FAILSAFE);
    EXPECT_EQ(value_of(&g->value[0]), "Off");
    step(+1);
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
    guiTextSelect_t *down = &g->value[0], *up = &g->value2[0];
    struct Limit &l = Model.limits[0];
    auto set = [](guiTextSelect_t *ts, int dir, int times) {
        for (int i = 0; i < times; i++)
            ts->ValueCB((guiObject_t *)ts, dir, ts->cb_data);
    };
    auto reset = [&] {
        l.servoscale = 100;
        l.servoscale_neg = 0;
        l.max = l.min = 150;
    };
    reset();
    set(up, +1, 60);
    EXPECT_EQ(l.max, 160);
    reset();
    set(up, +1, 20);
    EXPECT_EQ(l.max, 150);
    reset();
    set(down, -1, 20);
    EXPECT_EQ(l.servoscale_neg, 120);
    EXPECT_EQ(l.min, 150);
    set(down, +1, 20);
    EXPECT_EQ(l.servoscale_neg, 0) << "back on the Up scale";
    reset();
    set(up, +1, 1);
    EXPECT_EQ(l.servoscale_neg, 100);
    EXPECT_EQ(value_of(down), "-100") << "Down keeps showing what it showed";
    reset();

    // Through the buttons: one step in from each end.
    focus(up);
    step(-1);
    focus(down);
    step(+1);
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
    EXPECT_EQ(Model.limits[THR].safetysw, 0);
    EXPECT_EQ(Model.limits[THR].safetyval, -100);
    EXPECT_EQ(value_of(&g->head_value[1]), "Off");
    gui.gear = 1;
    EXPECT_EQ(channel(THR), 10000);
    step(+1);
    EXPECT_EQ(Model.limits[THR].safetysw, SRC_INVERT | INP_GEAR0);
    EXPECT_EQ(Model.limits[THR].safetyval, -100) << "Off then On keeps the value";
    focus(&g->head_value[1]);
    step(-1);
    EXPECT_EQ(value_of(&g->head_value[1]), "-101");
    EXPECT_EQ(channel(THR), -10100);
    gui.gear = 0;
    EXPECT_EQ(channel(THR), 10000);
}

TEST_F(StdPages, ThrottleHoldStartsAtMinus110AndNeedsAHoldSwitch) {
    Model.limits[THR].safetysw = 0;
    Model.limits[THR].safetyval = 0;
    open(PAGEID_THROHOLD);
    step(+1);
    EXPECT_EQ(Model.limits[THR].safetyval, -110);
    step(-1);
    // Without a hold switch there is nothing to hold with: it stays Off, never "!None".
    u8 saved = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    step(+1);
    EXPECT_EQ(Model.limits[THR].safetysw, 0);
    EXPECT_EQ(value_of(&g->head_value[0]), "Off");
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = saved;
}

// ---- Gyro and swash ----

TEST_F(StdPages, GyroGainsInPercent) {
    std::vector<struct Mixer *> gyro;
    for (struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest == GYRO) gyro.push_back(&m);
    ASSERT_EQ(gyro.size(), 3u);
    gyro[0]->scalar = 55;
    gyro[1]->scalar = 125;  // beyond the gain's range: shown at its end, not wrapped
    gyro[2]->scalar = -125;
    open(PAGEID_GYROSENSE);
    EXPECT_EQ(value_of(&g->head_value[0]), "GEAR/Ch5");
    EXPECT_EQ(value_of(&g->value[0]), "77%");
    EXPECT_EQ(value_of(&g->value[1]), "100%");
    EXPECT_EQ(value_of(&g->value[2]), "0%");
    focus(&g->value[0]);
    step(-1);
    step(+1);
    EXPECT_EQ(gyro[0]->scalar, 54);
    EXPECT_EQ(channel(GYRO), 5400);
}

TEST_F(StdPages, GyroMovesToAux2WithItsGains) {
    open(PAGEID_GYROSENSE);
    focus(&g->head_value[0]);
    step(+1);
    EXPECT_EQ(value_of(&g->head_value[0]), "AUX2/Ch7");
    EXPECT_TRUE(mixers_of(GYRO).empty());
    EXPECT_EQ(Model.templates[GYRO], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.templates[6], MIXERTEMPLATE_EXPO_DR);
    std::vector<int> scalars;
    for (const struct Mixer &m : mixers_of(6))
        scalars.push_back(m.scalar);
    EXPECT_EQ(scalars, (std::vector<int>{40, 20, 0}));
    EXPECT_EQ(channel(6), 4000);
    EXPECT_EQ(value_of(&g->value[0]), "70%");
}

TEST_F(StdPages, GyroMoveWithoutRoomChangesNothingAndSaysSo) {
    // Fill the list: the copies for Ch7 find no room.
    int used = 0;
    for (const struct Mixer &m : Model.mixers)
        used += SRC_NUM(m.src) != 0;
    for (int i = used; i < NUM_MIXERS; i++) {
        Model.mixers[i] = {};
        Model.mixers[i].src = INP_AUX4;
        Model.mixers[i].dest = 8;
        Model.mixers[i].scalar = 100;
    }
    Model.templates[8] = MIXERTEMPLATE_SIMPLE;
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
    s32 centre = channel(1);
    open(PAGEID_SWASH);
    focus(&g->value[1]); // "AIL Mix"
    step(-1, 4);
    EXPECT_EQ(value_of(&g->value[1]), "-2");
    EXPECT_EQ(Model.swashmix[0], 2);
    EXPECT_EQ(Model.swash_invert & 0x02, 0x02);
    gui.aileron = 10;
    EXPECT_EQ(channel(1) - centre, -(right - centre));
    open(PAGEID_SWASH);
    EXPECT_EQ(value_of(&g->value[1]), "-2") << "reopened";
}

TEST_F(StdPages, SwashOfOneServoHasNoMixes) {
    open(PAGEID_SWASH);
    step(-1);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_NONE);
    EXPECT_EQ(value_of(&g->head_value[0]), "1Servo");
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(value_of(&g->value[r]), "None") << r;
    focus(&g->value[0]);
    step(+1);
    EXPECT_EQ(Model.swashmix[1], 60);
}
} // namespace
