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
// Every field not named here is zero, and trim is switched on because the struct is cleared first.
// The scale must fit a signed byte, so -100 and 100 are fine but 200 would wrap.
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

// Drives the pages with simulated key presses. Tests set up the model first, open a page, move the
// focus, step values and then compare the model, the page memory or the screen. Helpers using
// ASSERT or FAIL return only from themselves, so a test runs on after such a failure.
class MixerPages : public PagesTest {
  protected:
    // The base fixture is set up first, then the sound with a non-zero volume, since some tests
    // tell a successful save from a refused one by its tune.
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
        // The table order matters to the tests, which reach entries by index: 0 is the throttle, 1
        // the high rate, 2 the mid rate, 3 and 4 the complex channel.
        set_mixers({mixer(INP_THROTTLE, 0), mixer(INP_AILERON, 1), mixer(INP_AILERON, 1, INP_AIL_DR1, 70),
                    mixer(INP_MIX0, 5, 0, 100, CURVE_FIXED),
                    mixer(INP_MIX0, 5, INP_MIX1, -100, CURVE_FIXED)});
        // Only the high rate gets these points. The mid rate keeps 0, so the two curves differ and
        // the template editor opens the mid rate unlinked.
        Model.mixers[1].curve.points[0] = Model.mixers[1].curve.points[1] = 30;
        Model.templates[0] = MIXERTEMPLATE_SIMPLE;
        Model.templates[1] = MIXERTEMPLATE_EXPO_DR;
        Model.templates[5] = MIXERTEMPLATE_COMPLEX;
    }
    // Clears the whole table before filling it from the front, so entries after the list have
    // source 0 and count as unused. The list may hold at most NUM_MIXERS entries.
    void set_mixers(const std::vector<struct Mixer> &mixers) {
        memset(Model.mixers, 0, sizeof Model.mixers);
        for (size_t i = 0; i < mixers.size(); i++)
            Model.mixers[i] = mixers[i];
    }
    // The result is a copy taken at the time of the call, so a test must call this again after a
    // save to see the new mixers. ch counts from 0, and an empty vector means the channel has
    // none.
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
    // Chooses the scrollable of the page now open, so it must be asked again after each page
    // change. The default case stands for the template editor; on other pages the result does not
    // fit.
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
        // The target is looked up again before each press, because a row outside the visible part
        // has no widget yet and gives null until scrolling reaches it. A widget that already has
        // the focus costs no press. The limit of 40 turns an unreachable widget into a failure
        // instead of an endless loop.
        for (int i = 0; i < 40; i++) {
            guiObject_t *obj = target();
            if (obj && GUI_GetSelected() == obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "the widget never got the focus";
    }
    void focus_row(int row, int col = 0) {
        // The row is looked up inside the lambda, not once beforehand, so that list() and the
        // widget are fresh for each press.
        focus([=, this] { return GUI_GetScrollableObj(list(), row, col); });
    }
    // Opens the template editor of destination ch from the mixer list.
    void open_template(int row) {
        // Column 1 holds the template button and column 0 the name. With the six channels of
        // plane(), rows 0 to 5 equal the destination numbers, but row 6 is already destination 12,
        // the first virtual channel.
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
            // The direction 0 asks for the value without stepping it.
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        if (obj->Type == Button) {
            guiButton_t *b = (guiButton_t *)obj;
            return b->strCallback(obj, b->cb_data);
        }
        // Anything that is neither a selector nor a button is taken to be a label, so other widget
        // types must not be passed in.
        return text((guiLabel_t *)obj);
    }
    std::string row_value(int row, int col = 0) { return value_of(GUI_GetScrollableObj(list(), row, col)); }
    // Steps the focused selector: RIGHT (+) or LEFT (-) n times.
    void step(int n) {
        // Each press is followed by its own pass, so n presses are n separate steps and not one
        // long press. With n = 0 nothing is pressed, which the dual rate cases use to save a page
        // unchanged.
        for (int i = 0; i < (n < 0 ? -n : n); i++) {
            tap(n < 0 ? BTN_LEFT : BTN_RIGHT);
            pass();
        }
    }
    // Works only in the template editor, where this button exists; the curve editor and the
    // reorder page have save buttons of their own.
    void save_button() {
        focus([] { return &gui_objs.u.advmixcfg.save.header; });
        tap(BTN_ENTER);
        pass();
    }
    // An empty string means that no dialog is open, so the dialog's data is not read in that case.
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
    // dest counts from 0 while titles count from 1: 0 is "1-THR" and 6 is "Ch7". The outputs end
    // at 11, so 12 is "Virt1" and 13 is "Virt2".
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
             // Index 8 is beyond the six channels set in plane(), so the title has no "!" although
             // the flag is set. Index 2 in the case above is sent and does get the mark.
             Model.protocol = PROTOCOL_NONE;
             Model.limits[8].flags |= CH_REVERSE;
         },
         8, "Ch9"},
        {"a virtual channel", [] {}, 13, "Virt2"},
        {"a named virtual channel", [] { strcpy(Model.virtname[0], "Flap"); }, 12, "Flap"},
        {"a plane with a cyclic template", [] { Model.templates[0] = MIXERTEMPLATE_CYC1; }, 12, "Virt1"},
        {"a heli without a cyclic output", [] { Model.type = MODELTYPE_HELI; }, 12, "Virt1"},
        {"a heli's first swash input",
         [] {
             // One cyclic template on a sent output is enough to turn the first three virtual
             // channels, 12 to 14, into swash inputs. Channel 15 keeps its usual name.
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
             // Output index 7 lies past the six sent channels, so its cyclic template does not
             // turn the virtual channels into swash inputs.
             Model.type = MODELTYPE_HELI;
             Model.templates[7] = MIXERTEMPLATE_CYC1;
         },
         12, "Virt1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous case changed before setting up the next. plane() writes only
        // templates 0, 1 and 5 and leaves names and limits alone, so those are cleared separately,
        // and the case's own setup has to come last.
        memset(Model.templates, 0, sizeof Model.templates);
        plane();
        memset(Model.virtname, 0, sizeof Model.virtname);
        for (auto &l : Model.limits)
            l.flags = 0;
        c.setup();
        // The destination number travels in the data pointer itself. Making one side a std::string
        // compares the characters and not two addresses.
        EXPECT_EQ(MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(intptr_t)c.dest), std::string(c.title));
    }
}

TEST_F(MixerPages, ListShowsEachChannelItsTemplateAndFirstSource) {
    plane();
    open_list();
    focus_row(0, 0);
    pass();
    EXPECT_TRUE(MatchesGolden("mixer_list", screen()));
    // The rows go on with the virtual channels; the swash inputs of a heli cannot be renamed.
    Model.type = MODELTYPE_HELI;
    Model.templates[2] = MIXERTEMPLATE_CYC1;
    // Opening the page again builds the rows from the changed model type and template.
    PAGE_ChangeByID(PAGEID_MIXER, 0);
    // Rows 0 to 5 are the six outputs, so row 6 is Virt1. As a swash input it has no name button,
    // which moves the template button to column 0 and leaves column 1 empty.
    focus_row(6, 0);
    EXPECT_EQ(row_value(6, 0), "None") << "Virt1, a swash input, has only its template button";
    EXPECT_EQ(GUI_GetScrollableObj(list(), 6, 1), nullptr);
    // Only the visible rows have label objects, so the index is the row minus the first visible
    // row. It must be worked out after the focus has scrolled the list.
    EXPECT_EQ(text(&gui_objs.u.advmixer.name[6 - list()->cur_row].label), "CYC-AIL");
    // Row 9 is the fourth virtual channel, which is not a swash input, so column 0 is a name
    // button again.
    focus_row(9, 0);
    EXPECT_EQ(row_value(9, 0), "Virt4");
    // A fixed-value first mixer has no source to show.
    focus_row(5, 1);
    EXPECT_EQ(text(&gui_objs.u.advmixer.src[5 - list()->cur_row]), "");
    EXPECT_EQ(text(&gui_objs.u.advmixer.src[4 - list()->cur_row]), "") << "Ch5 has no mixer";
}

TEST_F(MixerPages, AVirtualChannelIsRenamedOnTheKeyboard) {
    plane();
    open_list();
    focus_row(6, 0); // Virt1
    EXPECT_EQ(row_value(6, 0), "Virt1");
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetModal(), 1) << "the keyboard holds the page";
    tap(BTN_ENTER); // the cursor starts on "Q"; capitals are off
    for (int i = 0; i < 3; i++)
        tap(BTN_DOWN); // to the bottom row: ".?12", space, DONE
    tap(BTN_RIGHT);
    tap(BTN_RIGHT);
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(PAGE_GetModal(), 0);
    // No name was stored before, so the keyboard began with the default title shown on the row.
    // The typed letter is added to it and the whole text becomes the stored name.
    EXPECT_STREQ(Model.virtname[0], "Virt1q");
    EXPECT_EQ(GUI_GetSelected(), GUI_GetScrollableObj(list(), 6, 0)) << "back on the renamed row";
    EXPECT_EQ(row_value(6, 0), "Virt1q");
    // EXIT leaves the name as it was.
    tap(BTN_ENTER);
    // A letter is typed before EXIT, so there is a change to throw away.
    tap(BTN_ENTER);
    tap(BTN_EXIT);
    pass();
    EXPECT_STREQ(Model.virtname[0], "Virt1q");
}

TEST_F(MixerPages, ALongRightReordersTheChannelsThroughTheReorderList) {
    plane();
    Model.limits[1].flags = CH_REVERSE;
    open_list();
    // The long press is made on the list itself. Saving on the reorder page applies the new order
    // to the model and comes back to the list.
    long_press(BTN_RIGHT);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_EQ(value_of(&gui_objs.u.reorder.value.header), "1-THR");
    // Ch1 moves down one place, below Ch2.
    focus([] { return &gui_objs.u.reorder.down.header; });
    tap(BTN_ENTER);
    pass();
    focus([] { return &gui_objs.u.reorder.save.header; });
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    // The swap shows in the number of mixers: Ch1 now has the aileron's two and Ch2 the throttle's
    // single one.
    ASSERT_EQ(mixers_of(0).size(), 2u);
    EXPECT_EQ(mixers_of(0)[1].sw, INP_AIL_DR1);
    ASSERT_EQ(mixers_of(1).size(), 1u);
    EXPECT_EQ(mixers_of(1)[0].src, INP_THROTTLE);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.limits[0].flags, CH_REVERSE) << "the output stage moves with its channel";
    EXPECT_EQ(Model.limits[1].flags, 0);
    focus_row(0, 1);
    EXPECT_EQ(row_value(0, 1), "Expo&DR");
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
    // Entry i names, counting from 1, the channel whose setup destination i receives, so i + 1
    // leaves it in place. For example, 13 in entry 0 gives Ch1 the setup of index 12.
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
    // Limits are stored as magnitudes, so min = 150 means a lower limit of -150 %.
    EXPECT_EQ(Model.limits[0].max, 150);
    EXPECT_EQ(Model.limits[0].min, 150);
    EXPECT_EQ(Model.limits[0].servoscale, 100);
    EXPECT_EQ(Model.limits[1].flags, CH_REVERSE);
    EXPECT_EQ(Model.limits[1].subtrim, -5);
    // The name belongs to the position: index 12 is still "Flap" although its mixer went to Ch1
    // and the aileron's mixers came in.
    EXPECT_STREQ(Model.virtname[0], "Flap");
}

// "Copy To" puts one channel's mixers on several: the copies are made from the list as it was
// and stop where the mixer table ends, so nothing is copied twice or written past the table.
TEST_F(MixerPages, CopiesOfAChannelStopAtTheEndOfTheMixerTable) {
    plane();
    std::vector<struct Mixer> forty;
    // The scales 1 to 40 number the mixers, so the checks below can tell a skipped, repeated or
    // misplaced copy.
    for (int i = 0; i < 40; i++)
        forty.push_back(mixer(INP_AILERON, 0, 0, i + 1));
    set_mixers(forty);
    u8 order[NUM_CHANNELS];
    for (int i = 0; i < NUM_CHANNELS; i++)
        order[i] = (u8)(i + 1);
    order[1] = order[2] = order[3] = 1; // Ch1 copied to Ch2, Ch3 and Ch4
    MIXPAGE_ReorderDestinations(order);

    ASSERT_EQ(mixers_of(0).size(), 40u);
    ASSERT_EQ(mixers_of(1).size(), 40u);
    // The original and the first copy use 80 entries of the table. Ch3 gets the first mixers that
    // still fit, with 88 entries 8 of them, and Ch4 gets none.
    ASSERT_EQ(mixers_of(2).size(), (size_t)(NUM_MIXERS - 80));
    EXPECT_EQ(mixers_of(3).size(), 0u);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(mixers_of(1)[i].scalar, i + 1) << "each mixer copied once, in order";
    for (int i = 0; i < NUM_MIXERS - 80; i++)
        EXPECT_EQ(mixers_of(2)[i].scalar, i + 1);
}

// ---- Channel limits ----

TEST_F(MixerPages, LimitsEditTheRecordInPlaceAndRevertBringsItBack) {
    plane();
    open_list();
    focus_row(0, 0);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
    // The copy keeps the record as it was on opening, while l refers to the live one. The edits
    // below therefore show in l at once, without a save.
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

    // Fail-safe is off until a press; the lower limit is shown negated.
    focus_row(1);
    EXPECT_EQ(row_value(1), "Off");
    step(3);
    EXPECT_EQ(l.failsafe, 0) << "no stepping while off";
    tap(BTN_ENTER);
    pass();
    step(-3);
    EXPECT_EQ(l.flags & CH_FAILSAFE_EN, CH_FAILSAFE_EN);
    EXPECT_EQ(l.failsafe, -3);
    focus_row(4);
    // A RIGHT press raises the shown value from -150 to -149, so the stored magnitude falls from
    // 150 to 149. LEFT does the reverse.
    step(1);
    EXPECT_EQ(l.min, 149);
    EXPECT_EQ(row_value(4), "-149");
    step(-1);
    EXPECT_EQ(l.min, 150);
    focus_row(9);
    step(2);
    EXPECT_EQ(l.speed, 2);

    focus_row(7);
    // Scale+ goes from 100 to 90. The stored Scale- of 0 means "same as Scale+", so its row shows
    // 90 too.
    step(-10);
    EXPECT_EQ(l.servoscale, 90);
    EXPECT_EQ(l.servoscale_neg, 0);
    EXPECT_EQ(row_value(6), "90") << "Scale- follows Scale+ while it is 0";
    focus_row(6);
    // Stepping starts from the shown 90 and not from the stored 0, which gives 91. One step back
    // reaches Scale+ again and is stored as 0, so the two are tied together once more.
    step(1);
    EXPECT_EQ(l.servoscale_neg, 91);
    step(-1);
    EXPECT_EQ(l.servoscale_neg, 0) << "equal to Scale+ is stored as 0";

    focus_row(8);
    // Subtrim is kept in tenths of a percent: -5 is shown as -0.5.
    step(-5);
    EXPECT_EQ(l.subtrim, -5);
    EXPECT_EQ(row_value(8), "-0.5");
    EXPECT_TRUE(MatchesGolden("mixer_limits", screen()));

    focus([] { return &gui_objs.u.advlimit.revert.header; });
    tap(BTN_ENTER);
    pass();
    // The whole record is compared, so a field that Revert forgot would show even if no row was
    // checked for it.
    EXPECT_EQ(memcmp(&l, &before, sizeof l), 0);
    EXPECT_EQ(row_value(8), "0.0");
}

// ---- The template editor ----

TEST_F(MixerPages, SimpleSavesOneReplacingMixerWithoutSwitch) {
    plane();
    // The switch, the added mux and the inverted source are set so that the save can be seen to
    // drop the first two and keep the third.
    Model.mixers[0].sw = INP_GEAR1;
    MIXER_SET_MUX(&Model.mixers[0], MUX_ADD);
    Model.mixers[0].src = SRC_INVERT | INP_AILERON;
    open_template(0);
    EXPECT_TRUE(MatchesGolden("mixer_template_simple", screen()));
    // The graph marks the source's position, mirrored for the inverted aileron.
    gui.aileron = 8;
    MIXER_CalcChannels();
    pass();
    guiXYGraph_t *graph = &gui_objs.u.advmixcfg.graph;
    s16 x = 0, y = 0;
    ASSERT_TRUE(graph->point_cb(&x, &y, 0, graph->cb_data));
    // Values are in hundredths of a percent, so 6000 is 60 %. With the curve points at 0 and scale
    // 100 the output equals the inverted input, which puts y at -6000.
    EXPECT_EQ(x, 6000);
    EXPECT_EQ(y, -6000);
    EXPECT_FALSE(graph->point_cb(&x, &y, 1, graph->cb_data)) << "one mark only";
    // Scale 70, offset 10.
    focus_row(2, 0);
    // The long press takes the scale from 100 to 75, and five single presses then take it to 70.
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
    // The inverted source gives +60 %, times 0.70 is 42 %, plus the offset of 10 % is 52 %, or
    // 5200.
    EXPECT_EQ(Channels[0], 5200);
}

TEST_F(MixerPages, ExpoAndDualRatesStoreOneMixerPerRateWithASwitch) {
    // Rows: 3 Switch1, 6 Switch2. Each step below starts from the model the previous one saved.
    const struct {
        const char *what;
        // The switch selector counts in source numbers. One step right from none reaches
        // INP_AILERON, and INP_AIL_DR1 steps left from that switch reach 0, no switch. A rate
        // whose switch is 0 is not stored, while the high rate is stored with switch 0.
        int row, steps;
        std::vector<u8> switches; // of the stored mixers, in order
    } cases[] = {
        {"only Switch1", 3, 0, {0, INP_AIL_DR1}},
        {"Switch2 set too", 6, 1, {0, INP_AIL_DR1, INP_AILERON}},
        {"Switch1 cleared", 3, -INP_AIL_DR1, {0, INP_AILERON}},
    };
    plane();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_template(1);
        focus_row(c.row, 0);
        step(c.steps);
        save_button();
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
        auto m = mixers_of(1);
        ASSERT_EQ(m.size(), c.switches.size());
        for (size_t i = 0; i < m.size(); i++) {
            EXPECT_EQ(m[i].sw, c.switches[i]) << i;
            EXPECT_EQ(m[i].src, INP_AILERON) << i;
            EXPECT_EQ(MIXER_MUX(&m[i]), MUX_REPLACE) << i;
        }
        // Leaves the pages before the next case opens them again from the start with the model
        // just saved.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

TEST_F(MixerPages, ALinkedRateTakesTheHighRateCurveUntilUnlinked) {
    plane();
    // The mid rate's curve equals the high rate's, so it opens linked.
    Model.mixers[2].curve = Model.mixers[1].curve;
    open_template(1);
    focus_row(4, 0);
    EXPECT_EQ(pagemem.u.mixer_page.cur_mixer, &pagemem.u.mixer_page.mixer[1])
        << "the graph shows the mid rate";
    EXPECT_EQ(row_value(4, 1), "Linked");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(GUI_GetScrollableObj(list(), 4, 1)));
    focus_row(1, 0);
    // The mid rate is still linked, so it takes over this change. After unlinking it shows
    // "Deadband" as a curve of its own.
    step(1); // high rate: expo to deadband
    focus_row(4, 0);
    tap(BTN_ENTER); // unlink
    pass();
    EXPECT_EQ(row_value(4, 1), "Deadband");
    focus_row(4, 1);
    step(-1);
    EXPECT_TRUE(MatchesGolden("mixer_template_expo", screen()));
    save_button();
    auto m = mixers_of(1);
    ASSERT_EQ(m.size(), 2u);
    // The mid rate was stepped back to expo after unlinking, and the high rate kept its deadband,
    // so they no longer share a curve. Its scale of 70 was never part of the link.
    EXPECT_EQ(CURVE_TYPE(&m[0].curve), CURVE_DEADBAND);
    EXPECT_EQ(CURVE_TYPE(&m[1].curve), CURVE_EXPO);
    EXPECT_EQ(m[1].scalar, 70);
}

TEST_F(MixerPages, AFixedCurveGreysOutTheSourceAndStoresSourceOne) {
    plane();
    Model.templates[2] = MIXERTEMPLATE_SIMPLE;
    open_template(2);
    EXPECT_EQ(row_value(0), "None");
    focus_row(1, 0);
    // The selector follows the numbers of the curve types, so the difference from CURVE_EXPO to 1
    // is the number of presses, here to the left.
    step(1 - CURVE_EXPO); // to "Fixed"
    EXPECT_EQ(row_value(0), "None");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(GUI_GetScrollableObj(list(), 0, 0)));
    save_button();
    auto m = mixers_of(2);
    ASSERT_EQ(m.size(), 1u);
    // A source of 0 marks an unused entry in the table, so a fixed mixer stored with 0 could not
    // be told from a free one.
    EXPECT_EQ(m[0].src, 1);
    EXPECT_EQ(CURVE_TYPE(&m[0].curve), CURVE_FIXED);
}

TEST_F(MixerPages, ThePlaneTemplateSelectorStopsAtComplex) {
    plane();
    open_template(2);
    focus([] { return &gui_objs.u.advmixcfg.tmpl.header; });
    // Six presses are more than the plane's choices, so this also shows that the selector stops at
    // the end and does not wrap. The six presses back stop at None in the same way.
    step(6);
    EXPECT_EQ(pagemem.u.mixer_page.cur_template, MIXERTEMPLATE_COMPLEX);
    step(-6);
    EXPECT_EQ(pagemem.u.mixer_page.cur_template, MIXERTEMPLATE_NONE);
    EXPECT_EQ(gui_objs.u.advmixcfg.scrollable.header.flags & GUIFLAG_IN_LIST, 0) << "None has no rows";
    tap(BTN_EXIT);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    Model.type = MODELTYPE_HELI;
    open_template(2);
    focus([] { return &gui_objs.u.advmixcfg.tmpl.header; });
    step(6);
    EXPECT_EQ(pagemem.u.mixer_page.cur_template, MIXERTEMPLATE_CYC3);
    save_button();
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_CYC3);
    // A cyclic template stores no mixers on its output; the template number alone is saved.
    EXPECT_TRUE(mixers_of(2).empty());
}

TEST_F(MixerPages, ComplexReplacesAllMixersOfTheChannelInPageOrder) {
    plane();
    // A trim on the throttle: its mixers offer the trim button.
    Model.trims[0].src = (u8)MIXER_MapChannel(INP_THROTTLE);
    Model.trims[0].step = 1;
    open_template(5);
    focus_row(0, 0);
    EXPECT_EQ(row_value(0), "2");
    // Five presses from 2 would go below 1, so the count stops there. Lowering it does not erase
    // the second mixer, which is back when the count rises again.
    step(-5);
    EXPECT_EQ(row_value(0), "1") << "at least one mixer";
    step(2); // the second comes back as it was; a third on source 1
    EXPECT_EQ(row_value(0), "3");
    focus_row(1, 0);
    // This row chooses which mixer the rows below show and edit: two steps go from mixer 1 to
    // mixer 3.
    step(2); // show it
    EXPECT_EQ(row_value(1), "3");
    focus_row(4, 0);
    EXPECT_EQ(row_value(4), "AIL");
    step(2); // THR
    focus_row(8, 0);
    // The trim button is there because the source is now the throttle, which has a trim in this
    // model.
    EXPECT_EQ(row_value(8), "No Trim") << "a new mixer starts without trim";
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(row_value(8), "Trim");
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(row_value(8), "No Trim");
    EXPECT_TRUE(MatchesGolden("mixer_template_complex", screen()));
    save_button();
    auto m = mixers_of(5);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].src, INP_MIX0);
    EXPECT_EQ(m[1].sw, INP_MIX1);
    EXPECT_EQ(m[2].src, INP_THROTTLE);
    EXPECT_FALSE(MIXER_APPLY_TRIM(&m[2])) << "complex mixers keep their trim choice";
}

TEST_F(MixerPages, TheComplexPageRowReordersAndInsertsMixers) {
    plane();
    open_template(5);
    focus_row(1, 0);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_REORDER);
    EXPECT_EQ(value_of(&gui_objs.u.reorder.value.header), "Mixer 1");
    // The first mixer goes below the second, and a new one is inserted at the shown place.
    focus([] { return &gui_objs.u.reorder.down.header; });
    tap(BTN_ENTER);
    pass();
    focus([] { return &gui_objs.u.reorder.insert.header; });
    // The order goes from 1, 2 to 2, 1 and then to 2, New, 1, because the new mixer takes the
    // place of the shown one and pushes it down.
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(value_of(&gui_objs.u.reorder.value.header), "New");
    focus([] { return &gui_objs.u.reorder.save.header; });
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    struct mixer_page *mp = &pagemem.u.mixer_page;
    EXPECT_EQ(mp->num_complex_mixers, 3);
    // Mixer 1 was shown before the reordering and is now at index 2. The page has to move its
    // pointer with it, or the rows would edit another mixer.
    EXPECT_EQ(mp->cur_mixer, &mp->mixer[2]) << "the shown mixer is followed to its new place";
    save_button();
    auto m = mixers_of(5);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].sw, INP_MIX1);
    EXPECT_EQ(m[1].src, 1) << "the new mixer";
    EXPECT_EQ(m[1].dest, 5);
    EXPECT_EQ(m[2].sw, 0);
    EXPECT_EQ(m[2].src, INP_MIX0);
}

TEST_F(MixerPages, TheChannelBarPreviewsTheEditedMixersWithoutTouchingLiveValues) {
    plane();
    // Ch6: MIX0 gives +100 % while MIX1 is off; the aileron at -60 % feeds Ch2 as well.
    gui.mix = 0;
    gui.aileron = 2;
    MIXER_CalcChannels();
    open_template(5);
    volatile s32 *live = MIXER_GetInputs();
    // The input array is read from index 0 up to and including NUM_SOURCES, hence the + 1. Both
    // vectors are copies, to be compared with the live arrays after the preview has run.
    std::vector<s32> before(live, live + NUM_SOURCES + 1);
    std::vector<s32> channels(Channels, Channels + NUM_OUT_CHANNELS);
    focus_row(6, 0);
    step(-50); // the first mixer's scale to 50
    guiBarGraph_t *bar = &gui_objs.u.advmixcfg.bar;
    // The fixed mixer now gives 50 %, or 5000, and the second one does nothing while its switch is
    // off. The bar works from the edited mixers, since the model still holds a scale of 100.
    EXPECT_EQ(bar->CallBack(bar->cb_data), 5000);
    Model.limits[5].flags |= CH_REVERSE;
    EXPECT_EQ(bar->CallBack(bar->cb_data), -5000) << "through the channel's output stage";
    // Redraws the page as well, so the comparison below covers the drawing and not just the direct
    // calls of the bar.
    GUI_RefreshScreen();
    EXPECT_EQ(std::vector<s32>(live, live + NUM_SOURCES + 1), before);
    EXPECT_EQ(std::vector<s32>(Channels, Channels + NUM_OUT_CHANNELS), channels);
    EXPECT_EQ(mixers_of(5)[0].scalar, 100) << "nothing is stored before Save";
}

TEST_F(MixerPages, MoreThanTenMixersAreAnnouncedBeforeASaveDropsThem) {
    plane();
    std::vector<struct Mixer> m;
    // The scales 0 to 11 number the mixers. After the save the tenth one has scale 9, so the first
    // ten were kept and the last two dropped.
    for (int i = 0; i < 12; i++)
        m.push_back(mixer(INP_AUX4, 5, 0, i));
    set_mixers(m);
    open_template(5);
    EXPECT_EQ(dialog_text(), "Only the first 10 of\n12 mixers are shown;\nSave drops the rest");
    tap(BTN_ENTER);
    pass();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(mixers_of(5).size(), 12u) << "nothing is dropped before Save";
    save_button();
    auto kept = mixers_of(5);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept[9].scalar, 9);
}

// ---- The curve editor ----

TEST_F(MixerPages, CurveEditorPointsFollowTheTypeAndSaveOrExit) {
    plane();
    open_template(0);
    focus_row(1, 0);
    step(CURVE_7POINT - CURVE_EXPO);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    struct advcurve_obj *c = &gui_objs.u.advcurve;
    focus([c] { return &c->point.header; });
    // Six steps from point 1 reach point 7, the last. The type change below then takes away the
    // point that is selected.
    step(6);
    EXPECT_EQ(value_of(&c->point.header), "7");
    focus([c] { return &c->name.header; });
    // Two types back, from 7 to 5 to 3 points. A selection left at 7 would point past the end of
    // the shorter curve.
    step(-2); // 3 points: the selection moves onto the last one
    EXPECT_EQ(value_of(&c->point.header), "3");
    focus([c] { return &c->value.header; });
    step(-20);
    focus([c] { return &c->smooth.header; });
    step(1);
    EXPECT_TRUE(MatchesGolden("mixer_curve_3point", screen()));
    focus([c] { return &c->save.header; });
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    struct Curve *curve = &pagemem.u.mixer_page.mixer[0].curve;
    // Turning on smoothing sets bit 0x80 in the type, so a plain comparison with CURVE_3POINT
    // would fail. Other tests use CURVE_TYPE to look at the type alone.
    EXPECT_EQ(curve->type, (u32)(CURVE_3POINT | 0x80));
    EXPECT_EQ(curve->points[2], -20);
    EXPECT_EQ(curve->points[1], 0);

    // EXIT leaves the mixer's curve as it was.
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    focus([c] { return &c->value.header; });
    step(5);
    tap(BTN_EXIT);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    // Reopened, the editor starts on point 1, so the five steps went to index 0 of its own copy
    // and were dropped by EXIT.
    EXPECT_EQ(curve->points[0], 0);
    // The curve editor's save reaches only the template page's mixers. The model changes when the
    // template itself is saved.
    EXPECT_TRUE(mixers_of(0)[0].curve.type == CURVE_EXPO) << "nothing stored yet";
}

TEST_F(MixerPages, SymmetricExpoKeepsBothSidesEqual) {
    plane();
    open_template(1);
    focus_row(1, 0);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    struct advcurve_obj *c = &gui_objs.u.advcurve;
    EXPECT_EQ(value_of(&c->point.header), "Symmetric") << "both sides are equal";
    focus([c] { return &c->value.header; });
    // Both sides go from 30 to 35 together. With "Pos" selected below, ten steps down change only
    // index 0, to 25.
    step(5);
    struct curve_edit *e = &pagemem.u.mixer_page.edit;
    EXPECT_EQ(e->curve.points[0], 35);
    EXPECT_EQ(e->curve.points[1], 35);
    focus([c] { return &c->point.header; });
    step(1);
    EXPECT_EQ(value_of(&c->point.header), "Pos");
    focus([c] { return &c->value.header; });
    step(-10);
    EXPECT_EQ(e->curve.points[0], 25);
    EXPECT_EQ(e->curve.points[1], 35);
    // A long ENTER stores the whole setup at once and stays here.
    SIM_ClearTones();
    long_press(BTN_ENTER);
    pass();
    // Gives the tune time to play. The tones were cleared before the long press, so whatever is
    // found comes from the save.
    SIM_Advance(500);
    EXPECT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    EXPECT_FALSE(SIM_Tones().empty()) << "the saving tune";
    auto m = mixers_of(1);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].curve.points[0], 25);
    EXPECT_EQ(m[0].curve.points[1], 35);
    EXPECT_EQ(m[1].curve.points[0], 0) << "the unlinked mid rate keeps its own curve";
}

TEST_F(MixerPages, DeadbandPointsAreTenthsOfAPercent) {
    plane();
    Model.mixers[0].curve.type = CURVE_DEADBAND;
    Model.mixers[0].curve.points[0] = Model.mixers[0].curve.points[1] = 5;
    open_template(0);
    focus_row(1, 0);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    struct advcurve_obj *c = &gui_objs.u.advcurve;
    EXPECT_EQ(value_of(&c->point.header), "Symmetric");
    EXPECT_EQ(value_of(&c->value.header), "0.5");
    focus([c] { return &c->value.header; });
    // Ten steps of 5 take the value from 5 to 55, shown as 5.5.
    hold(BTN_RIGHT, 1450); // ten long steps of 5
    pass();
    EXPECT_EQ(value_of(&c->value.header), "5.5");
    struct curve_edit *e = &pagemem.u.mixer_page.edit;
    EXPECT_EQ((u8)e->curve.points[1], 55) << "both sides";
    // A hundred presses are more than the 55 needed, so the value has to stop at 0.
    step(-100);
    EXPECT_EQ(value_of(&c->value.header), "0.0") << "no negative deadband";
}

// ---- A save that does not fit ----

enum SavePath { SAVE_BUTTON, LONG_ENTER, LONG_ENTER_IN_CURVE_EDITOR };

// Runs the same test once for each way of saving, on top of the helpers and the model setup of the
// base fixture.
class MixerPagesNoRoom : public MixerPages, public ::testing::WithParamInterface<SavePath> {};

TEST_P(MixerPagesNoRoom, LeavesTheModelAsItWasAndSaysWhy) {
    plane();
    // 86 mixers on other channels leave room for 2 on Ch6.
    std::vector<struct Mixer> m;
    // Keeps the used mixers of plane(), two of them on Ch6. An entry whose source number is 0 is
    // free and is skipped.
    for (int i = 0; i < NUM_MIXERS; i++)
        if (SRC_NUM(Model.mixers[i].src)) m.push_back(Model.mixers[i]);
    // Fills the table to its last entry by going round the virtual channels. The five mixers of
    // plane() leave 83 entries, so with ten virtual channels the first gets i = 0, 10, 20 up to
    // 80, which is 9.
    for (int i = 0; m.size() < NUM_MIXERS; i++)
        m.push_back(mixer(INP_AUX5, 12 + i % NUM_VIRT_CHANNELS));
    set_mixers(m);
    for (int ch = 12; ch < NUM_CHANNELS; ch++)
        Model.templates[ch] = MIXERTEMPLATE_COMPLEX;
    MIXER_SetMixers(nullptr, 0);
    ASSERT_EQ(mixers_of(12).size(), 9u);
    open_template(5);
    focus_row(0, 0);
    // Raises the count from 2 to 3, one more than the table can take.
    step(1);
    // Taken after the page is open and edited but before the save, so the comparison covers only
    // what the save attempt does to the model.
    const struct Model before = Model;
    SIM_ClearTones();
    u8 page = PAGEID_MIXTEMPL;
    switch (GetParam()) {
    case SAVE_BUTTON:
        save_button();
        break;
    case LONG_ENTER:
        long_press(BTN_ENTER);
        pass();
        break;
    case LONG_ENTER_IN_CURVE_EDITOR:
        // Selects the third mixer, the one just added, and opens its curve. The first two have
        // fixed curves.
        focus_row(1, 0);
        step(2);
        focus_row(5, 0);
        tap(BTN_ENTER);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
        page = PAGEID_EDITCURVE;
        long_press(BTN_ENTER);
        pass();
        break;
    }
    // The same wait as after a successful save, so silence here means that no tune was started.
    SIM_Advance(500);
    EXPECT_EQ(PAGE_GetID(), page);
    EXPECT_EQ(memcmp(&Model, &before, sizeof Model), 0);
    EXPECT_TRUE(SIM_Tones().empty()) << "no saving tune";
    // Ch6's own two mixers count as available because a save replaces them: 88 entries less 86 on
    // other channels leaves 2.
    EXPECT_EQ(dialog_text(), "Not saved: need 3\nfree mixers, but only\n2 are available");
    if (GetParam() == SAVE_BUTTON) {
        EXPECT_TRUE(MatchesGolden("mixer_no_room", screen()));
    }
    tap(BTN_ENTER);
    pass();
    EXPECT_FALSE(PAGE_DialogVisible()) << "OK closes the warning";
    // Closing the warning leaves the user on the same page, where the mixers can be reduced and
    // saved again.
    EXPECT_EQ(PAGE_GetID(), page);
}

// The enum value is the index, so the names must stay in the order of SavePath. Test names may
// hold only letters, digits and underscores and must differ from each other.
std::string save_path_name(const ::testing::TestParamInfo<SavePath> &info) {
    static const char *const names[] = {"SaveButton", "LongEnter", "LongEnterInCurveEditor"};
    return names[info.param];
}

// A new way of saving needs an entry in the enum, in the names above and in this list, and a case
// in the test's switch.
INSTANTIATE_TEST_SUITE_P(Callers, MixerPagesNoRoom,
                         ::testing::Values(SAVE_BUTTON, LONG_ENTER, LONG_ENTER_IN_CURVE_EDITOR),
                         save_path_name);
