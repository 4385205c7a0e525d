// The model setup page driven through the button layer: the protocol change reordering the
// model's channels, the switch to standard mixer mode, the name and channel-count controls and
// the page's screen.
#include "engine/std_heli.h"
#include "golden.h"
#include "gui/pagemem.h"
#include "mixer_standard.h"
#include "pages/pages.h"
#include "pages_fixture.h"
#include "protocol/protocol.h"

#include <string>

namespace {
// Opens the model setup page on a Model that the test has prepared, presses buttons on its rows
// and checks two things: the fields of Model and the text a row's control reports. Tests write
// their Model fields before open(), which starts the pages and pushes this one. focus() then walks
// down to a row, tap() acts on it, and value() asks the control's own callback for its text
// instead of reading the screen. Rows are addressed by their number in the scrollable list, and a
// row outside the window has no control. The state is global, so the order of set-up, open and
// press matters.
class ModelPage : public PagesTest {
  protected:
    // A failed ASSERT in here returns from open() alone; the calling test carries on with its next
    // line.
    void open() {
        start();
        PAGE_PushByID(PAGEID_MODEL, 0);
        pass();
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    }
    // The control of list row `row` (column 1: the bind button of the protocol row), once it
    // is in the window.
    static guiObject_t *control(int row, int col = 0) {
        return GUI_GetScrollableObj(&gui_objs.u.modelpage.scrollable, row, col);
    }
    // Moves the focus down to a row's control.
    void focus(int row, int col = 0) {
        // The check comes before the press, so a control that already has the focus costs no
        // press. The control is looked up anew on each turn, since a row scrolled out of the
        // window has none until DOWN brings it in. The limit ends the loop when the focus never
        // arrives.
        for (int i = 0; i < 20; i++) {
            guiObject_t *obj = control(row, col);
            if (obj && GUI_GetSelected() == obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "row " << row << " never got the focus";
    }
    // Gives "" for a row outside the window, so focus the row first unless it shows when the page
    // opens. The 0 passed to ValueCB asks for the text without stepping the value.
    static std::string value(int row, int col = 0) {
        guiObject_t *obj = control(row, col);
        if (!obj) return "";
        if (obj->Type == TextSelect) {
            guiTextSelect_t *ts = (guiTextSelect_t *)obj;
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        // Whatever is not a TextSelect is taken for a button with a text callback, so rows with
        // other kinds of control must not be read this way.
        guiButton_t *but = (guiButton_t *)obj;
        return but->strCallback(obj, but->cb_data);
    }
};

// The destination of the (first) mixer reading src; the mixer list is kept in channel order.
int dest_of(unsigned src) {
    // Stops at the first match and gives -1 when no mixer reads src, which cannot be mistaken for
    // a channel, as those count from 0.
    for (const struct Mixer &m : Model.mixers)
        if (m.src == src) return m.dest;
    return -1;
}

// Rows count from 0. The tests below use the remaining ones as plain numbers: 0 file, 2 icon, 4
// power, 5 PPM, 7 fixed ID.
constexpr int ROW_NAME = 1, ROW_TYPE = 3, ROW_PROTOCOL = 6, ROW_CHANNELS = 8, ROW_MIXER = 9;

TEST_F(ModelPage, ProtocolChangeInAdvancedModeMovesEachFunctionToItsNewChannel) {
    // WK2401 orders elevator, aileron, throttle; DSM2, the next protocol, throttle, aileron, elevator.
    Model.protocol = PROTOCOL_WK2401;
    Model.num_channels = 6;
    // Power and the first option start at values the protocol change has to replace, so the checks
    // for 150 mW and 0 cannot pass by accident.
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[0] = 3;
    // The mixers follow the WK2401 order: elevator on channel 0, aileron on 1, throttle on 2.
    Model.mixers[0] = std_heli::curve_mixer(INP_THROTTLE, 2, 0, {});
    Model.mixers[1] = std_heli::curve_mixer(INP_ELEVATOR, 0, 0, {});
    Model.mixers[2] = std_heli::curve_mixer(INP_AILERON, 1, 0, {});
    for (int ch = 0; ch < 3; ch++)
        Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
    // The reverse flag marks the throttle's output, so the test can see the limits travel along
    // with the mixers.
    Model.limits[2].flags |= CH_REVERSE;
    open();
    focus(ROW_PROTOCOL);
    EXPECT_EQ(value(ROW_PROTOCOL), "*WK2401") << "no module is fitted";

    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Model.protocol, PROTOCOL_DSM2);
    EXPECT_EQ(value(ROW_PROTOCOL), "*DSM2");
    // Throttle goes from 2 to 0 and elevator from 0 to 2, while aileron is second in both orders
    // and stays on 1.
    EXPECT_EQ(dest_of(INP_THROTTLE), 0);
    EXPECT_EQ(dest_of(INP_ELEVATOR), 2);
    EXPECT_EQ(dest_of(INP_AILERON), 1);
    EXPECT_TRUE(Model.limits[0].flags & CH_REVERSE) << "the throttle's output stage moves with it";
    EXPECT_FALSE(Model.limits[2].flags & CH_REVERSE);
    EXPECT_EQ(Model.num_channels, PROTOCOL_DefaultNumChannels());
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW) << "no power setting without a module";
    EXPECT_EQ(Model.proto_opts[0], 0);

    // And back: the old order is restored.
    tap(BTN_LEFT);
    pass();
    EXPECT_EQ(Model.protocol, PROTOCOL_WK2401);
    EXPECT_EQ(dest_of(INP_THROTTLE), 2);
    EXPECT_EQ(dest_of(INP_ELEVATOR), 0);
    EXPECT_TRUE(Model.limits[2].flags & CH_REVERSE);
}

TEST_F(ModelPage, ProtocolChangeInStandardModeSetsTheStandardOrder) {
    std_heli::build();
    Model.protocol = PROTOCOL_WK2401;
    open();
    focus(ROW_PROTOCOL);
    tap(BTN_RIGHT);
    pass();
    ASSERT_EQ(Model.protocol, PROTOCOL_DSM2);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(mapped_std_channels.throttle, 0);
    EXPECT_EQ(std_heli::mixers_of(0).size(), 3u) << "the three throttle curves on Ch1";
    // Channel 2 is the throttle's place under WK2401; no curve may be left behind there.
    EXPECT_EQ(std_heli::mixers_of(2).size(), 0u);
    EXPECT_EQ(Model.limits[0].safetysw, std_heli::HOLD_SW) << "throttle hold follows the throttle";
}

TEST_F(ModelPage, StandardModeForAFittingHeliReordersAndKeepsItsSwitches) {
    std_heli::build();
    // Only the mode is altered. The mixers keep the standard layout that build() gave them, so the
    // switch back finds a place for each and needs no dialog.
    Model.mixer_mode = MIXER_ADVANCED;
    open();
    focus(ROW_MIXER);
    EXPECT_EQ(value(ROW_MIXER), "Advanced");
    tap(BTN_RIGHT);
    pass();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(value(ROW_MIXER), "Standard");
    EXPECT_EQ(mapped_std_channels.throttle, std_heli::THROTTLE);
    EXPECT_EQ(std_heli::mixers_of(std_heli::THROTTLE).size(), 3u);
    // Runs before the switch map is read, so the two checks below see the map as set up after the
    // change.
    STDMIXER_InitSwitches();
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_GEAR0);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_FLYMODE], INP_FMOD1);
}

TEST_F(ModelPage, StandardModeForAHeliThatDoesNotFitAsksAndStaysAdvanced) {
    std_heli::build();
    Model.mixer_mode = MIXER_ADVANCED;
    int free = 0;
    // A source of 0 marks an unused mixer. The loop has no bound of its own and relies on build()
    // leaving at least one entry free.
    while (Model.mixers[free].src)
        free++;
    // A fourth throttle curve has no place in the standard layout.
    Model.mixers[free] = std_heli::curve_mixer(INP_THROTTLE, std_heli::THROTTLE, INP_MIX2, {0, 0});
    // Copied after the extra curve is added and before the page opens, so the comparison also
    // catches a change made by opening the page.
    struct Model before = Model;
    open();
    focus(ROW_MIXER);
    tap(BTN_RIGHT);
    pass();
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(memcmp(&Model, &before, sizeof Model), 0) << "nothing changes before the answer";
    // EXIT declines the question, which leaves the mode as it was.
    tap(BTN_EXIT);
    pass();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(value(ROW_MIXER), "Advanced");
}

TEST_F(ModelPage, PlaneOrMultiForcesAdvancedMode) {
    std_heli::build();
    open();
    focus(ROW_TYPE);
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    focus(ROW_MIXER);
    // With a plane selected, the same press that switches a helicopter to standard mode must have
    // no effect.
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED) << "standard mode is for helicopters only";
}

TEST_F(ModelPage, NameIsEditedOnTheKeyboardAndCancelKeepsIt) {
    open();
    focus(ROW_NAME);
    EXPECT_EQ(value(ROW_NAME), "Test");
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetModal(), 1) << "the keyboard holds the page";
    tap(BTN_ENTER); // the cursor starts on "Q"; capitals are off
    tap(BTN_EXIT);
    EXPECT_STREQ(Model.name, "Test");
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(title(), "Model setup");

    EXPECT_EQ(GUI_GetSelected(), control(ROW_NAME)) << "back on the name";
    // The first ENTER opens the keyboard again and the second types "q". Had the cancelled "q"
    // been kept, the final name would be "Testqqw" instead of "Testqw".
    tap(BTN_ENTER);
    tap(BTN_ENTER);
    tap(BTN_RIGHT);
    tap(BTN_ENTER); // "w"
    for (int i = 0; i < 3; i++)
        tap(BTN_DOWN); // to the bottom row: ".?12", space, DONE
    tap(BTN_RIGHT);    // from the space bar below "W"
    tap(BTN_ENTER);
    pass();
    EXPECT_STREQ(Model.name, "Testqw");
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(value(ROW_NAME), "Testqw");
}

TEST_F(ModelPage, FixedIdIsEnteredOnTheNumberKeyboard) {
    Model.fixed_id = 12;
    open();
    focus(7);
    EXPECT_EQ(value(7), "12");
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetModal(), 1);
    // The digit is added to the ID already there: 12 followed by "1" gives 121.
    tap(BTN_ENTER); // "1"
    for (int i = 0; i < 3; i++)
        tap(BTN_DOWN); // "0"
    tap(BTN_RIGHT);    // DONE
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(Model.fixed_id, 121u);
    EXPECT_EQ(value(7), "121");
}

TEST_F(ModelPage, LongNameIsShortenedOnItsButton) {
    strcpy(Model.name, "Trainer Glider 2000X");
    open();
    std::string shown = value(ROW_NAME);
    // Must stop the test on failure: with fewer than two characters, size() - 2 would wrap round
    // and substr() would throw.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "..");
    EXPECT_LT(shown.size(), strlen(Model.name));
    EXPECT_EQ(Model.name, std::string("Trainer Glider 2000X")) << "only the shown text is cut";
}

TEST_F(ModelPage, ChannelCountStepsWithinOneToTheProtocolsCount) {
    Model.num_channels = 2;
    open();
    focus(ROW_CHANNELS);
    tap(BTN_LEFT);
    pass();
    EXPECT_EQ(Model.num_channels, 1);
    tap(BTN_LEFT);
    pass();
    EXPECT_EQ(Model.num_channels, 1) << "never below one";
    // From 1, a count of N takes N - 1 presses to reach. N + 2 presses leave three that must have
    // no effect: for N = 12, 14 presses of which 11 count.
    for (int i = 0; i < PROTOCOL_NumChannels() + 2; i++)
        tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(Model.num_channels, PROTOCOL_NumChannels());
    EXPECT_EQ(value(ROW_CHANNELS), std::to_string(PROTOCOL_NumChannels()));
}

TEST_F(ModelPage, HeliTypeOpensTheSwashPageWhoseRowsEditTheModel) {
    Model.type = MODELTYPE_HELI;
    open();
    focus(ROW_TYPE);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_TYPECFG);
    EXPECT_EQ(title(), "Helicopter");
    tap(BTN_DOWN); // "ELE Inv"
    tap(BTN_ENTER);
    EXPECT_EQ(Model.swash_invert, 0x01) << "the elevator's bit, as the mixer reads it";
    tap(BTN_DOWN); // "AIL Inv"
    // RIGHT flips the setting just as ENTER did on the row above. The elevator's bit stays set, so
    // 0x01 becomes 0x01 | 0x02 = 0x03.
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.swash_invert, 0x03);
    tap(BTN_DOWN);
    tap(BTN_DOWN); // "ELE Mix"
    long_press(BTN_RIGHT);
    EXPECT_EQ(Model.swashmix[1], 5) << "elevator mix is the second entry, long step 5";
    tap(BTN_EXIT);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(ModelPage, PpmInChannelModeMapsTheChannelsAndOpensTheTrainerPage) {
    Model.num_channels = 6;
    open();
    focus(5);
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(PPMin_Mode(), PPM_IN_TRAIN1);
    // Six channels are in use, so entries 0 to 5 map to themselves and the last two are -1,
    // unmapped.
    const s8 want[NUM_PPM_CHANNELS] = {0, 1, 2, 3, 4, 5, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, want, sizeof want), 0);
    tap(BTN_RIGHT);
    pass();
    EXPECT_EQ(PPMin_Mode(), PPM_IN_TRAIN2);
    const s8 sticks[NUM_PPM_CHANNELS] = {1, 2, 3, 4, -1, -1, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, sticks, sizeof sticks), 0);
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_TRAINCFG);
    EXPECT_EQ(title(), "Trainer Cfg (Stick)");
}

TEST_F(ModelPage, FileChooserLoadsAnotherModelAndGoesBack) {
    ASSERT_TRUE(CONFIG_ReadModel(1));
    open();
    EXPECT_EQ(value(0), "Load...");
    // No focus() is needed, because row 0 has the focus when the page opens.
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    EXPECT_EQ(title(), "Press ENT to load");
    EXPECT_EQ(pagemem.u.model_page.total_items, 4) << "model1.ini ... model4.ini";
    guiLabel_t *first = &gui_objs.u.modelload.name[0];
    EXPECT_EQ(GUI_GetSelected(), (guiObject_t *)first) << "on the current model";
    EXPECT_EQ(text(first).substr(0, 3), "1: ");

    tap(BTN_ENTER); // the model in use: nothing but back
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);

    focus(0);
    tap(BTN_ENTER);
    pass();
    tap(BTN_DOWN);
    tap(BTN_ENTER);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 2);
}

TEST_F(ModelPage, IconChooserOffersDefaultAndTheIconFiles) {
    open();
    focus(2);
    EXPECT_EQ(value(2), "Default");
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    EXPECT_EQ(pagemem.u.model_page.total_items, 4) << "Default and three pictures";
    EXPECT_EQ(text(&gui_objs.u.modelload.name[0]), "Default");
    tap(BTN_DOWN);
    // Copied into a string before ENTER, because the label lives in widget memory that the pages
    // share and a page change wipes.
    std::string file = text(&gui_objs.u.modelload.name[1]);
    EXPECT_EQ(std::string(pagemem.u.model_page.iconstr), "modelico/" + file) << "previewed";
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(std::string(Model.icon), "modelico/" + file);
    // The button shows the file name without its folder and ".bmp", so the ending is put back for
    // the comparison.
    EXPECT_EQ(value(2) + ".bmp", file);
}

TEST_F(ModelPage, ProtocolWithAModuleOffersPowerAndItsOptionsPage) {
    Transmitter.module_enable[CYRF6936].port = 1;
    Transmitter.module_poweramp = 1 << CYRF6936;
    Model.protocol = PROTOCOL_DEVO;
    Model.tx_power = TXPOWER_10mW;
    // Comes after the module and protocol are set, so that the protocol loaded is DEVO with its
    // module present.
    PROTOCOL_Load(1);
    open();
    EXPECT_EQ(value(4), "10mW");
    focus(4);
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.tx_power, TXPOWER_30mW);

    focus(ROW_PROTOCOL);
    EXPECT_EQ(value(ROW_PROTOCOL), "DEVO") << "no star: the module is there";
    tap(BTN_ENTER);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_PROTOCFG);
    EXPECT_EQ(title(), "DEVO");
    struct modelcfg_obj *cfg = &gui_objs.u.modelcfg;
    EXPECT_EQ(text(&cfg->label[0]), "Telemetry");
    EXPECT_FALSE(cfg->label[1].header.flags & GUIFLAG_IN_SCROLLABLE) << "one option, one row";
    EXPECT_STREQ(cfg->value[0].ValueCB((guiObject_t *)&cfg->value[0], 0, cfg->value[0].cb_data), "On");
    // Option value 0 reads "On" and 1 switches telemetry off, so one step right is enough.
    tap(BTN_RIGHT);
    EXPECT_EQ(Model.proto_opts[0], 1);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF) << "the protocol was told";
    tap(BTN_EXIT);
    pass();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // Shuts down the protocol loaded above, so it does not run on into the next test.
    PROTOCOL_DeInit();
}

TEST_F(ModelPage, Screen) {
    strcpy(Model.name, "Trainer Glider 2000X");
    Model.type = MODELTYPE_PLANE;
    Model.num_channels = 8;
    open();
    // Draws pending changes first, since the comparison reads the LCD's contents.
    GUI_RefreshScreen();
    EXPECT_TRUE(MatchesGolden("model_page", SIM_LcdText()));
}
} // namespace
