// The advanced mixer pages driven through the buttons: the mixer list and its row titles, the
// channel limits, the template editor's rules and saves (including a save that does not fit),
// the curve editor and the channel reordering.
#include "golden.h"
#include "gui/pagemem.h"
#include "inputs.h"
#include "music.h"
#include "pages/128x64x1/advanced/mixer_page.h"
#include "pages/pages.h"
#include "pages_fixture.h"
#include "protocol/protocol.h"
#include "sim_tones.h"

#include <functional>
#include <string>
#include <vector>

namespace {
struct Mixer mixer(unsigned src, unsigned dest, unsigned sw = 0, int scalar = 100, int curve = CURVE_EXPO) {
    struct Mixer m = {};
    m.src = (u8)src;
    m.dest = (u8)dest;
    m.sw = (u8)sw;
    m.scalar = (s8)scalar;
    m.curve.type = (u32)curve;
    MIXER_SET_APPLY_TRIM(&m, 1);
    return m;
}

class MixerPages : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        Transmitter.volume = 5;
        SOUND_Init();
    }
    // A plane on DSMX (throttle, aileron, elevator, rudder, gear): Ch1 simple on the throttle,
    // Ch2 expo and dual rate on the aileron with a mid rate on AIL DR1, Ch6 complex.
    void plane() {
        Model.type = MODELTYPE_PLANE;
        Model.protocol = PROTOCOL_DSMX;
        Model.num_channels = 6;
        set_mixers({mixer(INP_THROTTLE, 0), mixer(INP_AILERON, 1), mixer(INP_AILERON, 1, INP_AIL_DR1, 70),
                    mixer(INP_MIX0, 5, 0, 100, CURVE_FIXED), mixer(INP_MIX0, 5, INP_MIX1, -100, CURVE_FIXED)});
        Model.mixers[1].curve.points[0] = Model.mixers[1].curve.points[1] = 30;
        Model.templates[0] = MIXERTEMPLATE_SIMPLE;
        Model.templates[1] = MIXERTEMPLATE_EXPO_DR;
        Model.templates[5] = MIXERTEMPLATE_COMPLEX;
    }
    void set_mixers(const std::vector<struct Mixer> &mixers) {
        memset(Model.mixers, 0, sizeof Model.mixers);
        for (size_t i = 0; i < mixers.size(); i++)
            Model.mixers[i] = mixers[i];
    }
    std::vector<struct Mixer> mixers_of(int ch) {
        struct Mixer m[NUM_MIXERS];
        int n = MIXER_GetMixers(ch, m, NUM_MIXERS);
        return std::vector<struct Mixer>(m, m + n);
    }
    void open_list() {
        start();
        PAGE_PushByID(PAGEID_MIXER, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    }
    guiScrollable_t *list() {
        switch (PAGE_GetID()) {
        case PAGEID_MIXER:
            return &gui_objs.u.advmixer.scrollable;
        case PAGEID_EDITLIMIT:
            return &gui_objs.u.advlimit.scrollable;
        default:
            return &gui_objs.u.advmixcfg.scrollable;
        }
    }
    // Moves the focus with DOWN until `target` names the focused widget.
    void focus(const std::function<guiObject_t *()> &target) {
        for (int i = 0; i < 40; i++) {
            guiObject_t *obj = target();
            if (obj && GUI_GetSelected() == obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "the widget never got the focus";
    }
    void focus_row(int row, int col = 0) {
        focus([=, this] { return GUI_GetScrollableObj(list(), row, col); });
    }
    // Opens the template editor of destination ch from the mixer list.
    void open_template(int row) {
        open_list();
        focus_row(row, 1);
        tap(BTN_ENTER);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    }
    static std::string value_of(guiObject_t *obj) {
        if (!obj) return "<none>";
        if (obj->Type == TextSelect) {
            guiTextSelect_t *ts = (guiTextSelect_t *)obj;
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        if (obj->Type == Button) {
            guiButton_t *b = (guiButton_t *)obj;
            return b->strCallback(obj, b->cb_data);
        }
        return text((guiLabel_t *)obj);
    }
    std::string row_value(int row, int col = 0) { return value_of(GUI_GetScrollableObj(list(), row, col)); }
    // Steps the focused selector: RIGHT (+) or LEFT (-) n times.
    void step(int n) {
        for (int i = 0; i < (n < 0 ? -n : n); i++) {
            tap(n < 0 ? BTN_LEFT : BTN_RIGHT);
            pass();
        }
    }
    void save_button() {
        focus([] { return &gui_objs.u.advmixcfg.save.header; });
        tap(BTN_ENTER);
        pass();
    }
    std::string dialog_text() {
        if (!PAGE_DialogVisible()) return "";
        guiDialog_t *d = &gui_objs.dialog.dialog;
        return d->string_cb((guiObject_t *)d, d->cbData);
    }
    std::string screen() { return SIM_LcdText(); }
};
} // namespace

// ---- The mixer list ----

TEST_F(MixerPages, RowTitlesNameTheProtocolFunctionReverseAndSwashInputs) {
    const struct {
        const char *what;
        std::function<void()> setup;
        int dest;
        const char *title;
    } cases[] = {
        {"a mapped output", [] {}, 0, "1-THR"},
        {"a reversed mapped output", [] { Model.limits[0].flags |= CH_REVERSE; }, 0, "!1-THR"},
        {"the fifth mapped output", [] {}, 4, "5-GEAR"},
        {"an output past the map", [] {}, 6, "Ch7"},
        {"a reversed output without a map",
         [] {
             Model.protocol = PROTOCOL_NONE;
             Model.limits[2].flags |= CH_REVERSE;
         },
         2, "!Ch3"},
        {"a reversed output the protocol does not send",
         [] {
             Model.protocol = PROTOCOL_NONE;
             Model.limits[8].flags |= CH_REVERSE;
         },
         8, "Ch9"},
        {"a virtual channel", [] {}, 13, "Virt2"},
        {"a named virtual channel", [] { strcpy(Model.virtname[0], "Flap"); }, 12, "Flap"},
        {"a plane with a cyclic template",
         [] { Model.templates[0] = MIXERTEMPLATE_CYC1; }, 12, "Virt1"},
        {"a heli without a cyclic output",
         [] { Model.type = MODELTYPE_HELI; }, 12, "Virt1"},
        {"a heli's first swash input",
         [] {
             Model.type = MODELTYPE_HELI;
             Model.templates[2] = MIXERTEMPLATE_CYC2;
         },
         12, "CYC-AIL"},
        {"a heli's third swash input",
         [] {
             Model.type = MODELTYPE_HELI;
             Model.templates[0] = MIXERTEMPLATE_CYC1;
         },
         14, "CYC-COL"},
        {"a heli's fourth virtual channel",
         [] {
             Model.type = MODELTYPE_HELI;
             Model.templates[0] = MIXERTEMPLATE_CYC1;
         },
         15, "Virt4"},
        {"a cyclic output the protocol does not send",
         [] {
             Model.type = MODELTYPE_HELI;
             Model.templates[7] = MIXERTEMPLATE_CYC1;
         },
         12, "Virt1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memset(Model.templates, 0, sizeof Model.templates);
        plane();
        memset(Model.virtname, 0, sizeof Model.virtname);
        for (auto &l : Model.limits)
            l.flags = 0;
        c.setup();
        EXPECT_EQ(MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(intptr_t)c.dest), std::string(c.title));
    }
}

TEST_F(MixerPages, ListShowsEachChannelItsTemplateAndFirstSource) {
    plane();
    open_list();
    EXPECT_TRUE(MatchesGolden("mixer_list", screen()));
    // The rows go on with the virtual channels; the swash inputs of a heli cannot be renamed.
    Model.type = MODELTYPE_HELI;
    Model.templates[2] = MIXERTEMPLATE_CYC1;
    PAGE_ChangeByID(PAGEID_MIXER, 0);
    focus_row(6, 0);
    EXPECT_EQ(row_value(6, 0), "None") << "Virt1, a swash input, has only its template button";
    EXPECT_EQ(GUI_GetScrollableObj(list(), 6, 1), nullptr);
    EXPECT_EQ(text(&gui_objs.u.advmixer.name[6 - list()->cur_row].label), "CYC-AIL");
    focus_row(9, 0);
    EXPECT_EQ(row_value(9, 0), "Virt4");
}

TEST_F(MixerPages, ALongRightOpensTheReorderListOfAllDestinations) {
    plane();
    open_list();
    long_press(BTN_RIGHT);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_REORDER);
}

TEST_F(MixerPages, ReorderingMovesMixersLimitsAndTemplatesButNotNames) {
    plane();
    Model.limits[0].flags = CH_REVERSE;
    Model.limits[0].subtrim = -5;
    strcpy(Model.virtname[0], "Flap");
    Model.templates[12] = MIXERTEMPLATE_SIMPLE;
    Model.mixers[5] = mixer(INP_AUX4, 12);
    MIXER_SetMixers(nullptr, 0);
    // Virt1 to Ch1, Ch1 to Ch2, Ch2 to Virt1; the rest stay.
    u8 order[NUM_CHANNELS];
    for (int i = 0; i < NUM_CHANNELS; i++)
        order[i] = (u8)(i + 1);
    order[0] = 13;
    order[1] = 1;
    order[12] = 2;
    MIXPAGE_ReorderDestinations(order);

    ASSERT_EQ(mixers_of(0).size(), 1u);
    EXPECT_EQ(mixers_of(0)[0].src, INP_AUX4);
    ASSERT_EQ(mixers_of(1).size(), 1u);
    EXPECT_EQ(mixers_of(1)[0].src, INP_THROTTLE);
    ASSERT_EQ(mixers_of(12).size(), 2u);
    EXPECT_EQ(mixers_of(12)[1].sw, INP_AIL_DR1);
    EXPECT_EQ(mixers_of(5).size(), 2u) << "the complex channel stays";
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.templates[12], MIXERTEMPLATE_EXPO_DR);
    // A virtual channel moved to an output gets the default output stage.
    EXPECT_EQ(Model.limits[0].flags, 0);
    EXPECT_EQ(Model.limits[0].subtrim, 0);
    EXPECT_EQ(Model.limits[0].max, 150);
    EXPECT_EQ(Model.limits[0].min, 150);
    EXPECT_EQ(Model.limits[0].servoscale, 100);
    EXPECT_EQ(Model.limits[1].flags, CH_REVERSE);
    EXPECT_EQ(Model.limits[1].subtrim, -5);
    EXPECT_STREQ(Model.virtname[0], "Flap");
}

// ---- Channel limits ----

TEST_F(MixerPages, LimitsEditTheRecordInPlaceAndRevertBringsItBack) {
    plane();
    open_list();
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
    const struct Limit before = Model.limits[0];
    struct Limit &l = Model.limits[0];

    focus_row(0);
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(l.flags & CH_REVERSE, CH_REVERSE) << "a press toggles reverse";
    EXPECT_EQ(text(&gui_objs.u.advlimit.title), "!1-THR");

    focus_row(2);
    step(1);
    EXPECT_EQ(l.safetysw, INP_AILERON);
    focus_row(3);
    step(3);
    EXPECT_EQ(l.safetyval, 3);
    focus_row(2);
    step(-1);
    EXPECT_EQ(l.safetysw, 0);
    EXPECT_EQ(l.safetyval, 0) << "no safety source, no safety value";
    EXPECT_FALSE(GUI_IsTextSelectEnabled(GUI_GetScrollableObj(list(), 3, 0)));

    focus_row(7);
    step(-10);
    EXPECT_EQ(l.servoscale, 90);
    EXPECT_EQ(l.servoscale_neg, 0);
    EXPECT_EQ(row_value(6), "90") << "Scale- follows Scale+ while it is 0";
    focus_row(6);
    step(1);
    EXPECT_EQ(l.servoscale_neg, 91);
    step(-1);
    EXPECT_EQ(l.servoscale_neg, 0) << "equal to Scale+ is stored as 0";

    focus_row(8);
    step(-5);
    EXPECT_EQ(l.subtrim, -5);
    EXPECT_EQ(row_value(8), "-0.5");
    EXPECT_TRUE(MatchesGolden("mixer_limits", screen()));

    focus([] { return &gui_objs.u.advlimit.revert.header; });
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(memcmp(&l, &before, sizeof l), 0);
    EXPECT_EQ(row_value(8), "0.0");
}

// ---- The template editor ----

TEST_F(MixerPages, SimpleSavesOneReplacingMixerWithoutSwitch) {
    plane();
    Model.mixers[0].sw = INP_GEAR1;
    MIXER_SET_MUX(&Model.mixers[0], MUX_ADD);
    Model.mixers[0].src = SRC_INVERT | INP_AILERON;
    open_template(0);
    EXPECT_TRUE(MatchesGolden("mixer_template_simple", screen()));
    // Scale 70, offset 10.
    focus_row(2, 0);
    hold(BTN_LEFT, 950);
    pass();
    EXPECT_EQ(row_value(2), "75") << "five long steps of 5";
    step(-5);
    focus_row(3, 0);
    step(10);
    save_button();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    auto m = mixers_of(0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].sw, 0);
    EXPECT_EQ(MIXER_MUX(&m[0]), MUX_REPLACE);
    EXPECT_EQ(m[0].scalar, 70);
    EXPECT_EQ(m[0].offset, 10);
    // The inverted aileron at -60 % gives +42 % + 10 %.
    gui.aileron = 2;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 5200);
}
