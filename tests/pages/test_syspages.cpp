// The monitor and system pages, reached through the menus as a user would and driven through
// the button layer on virtual time.
#include "config/language.h"
#include "datalog.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "golden.h"
#include "inputs.h"
#include "pages_fixture.h"
#include "target/common/emu/emu.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
::testing::AssertionResult ScreenIs(const std::string &name) {
    // Compares the LCD text as it stands and draws nothing itself, so a test calls
    // GUI_RefreshScreen or settle before EXPECT_SCREEN; otherwise the golden is compared with an
    // older picture.
    return MatchesGolden(name, SIM_LcdText());
}
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenIs(name))

class SysPage : public PagesTest {
  protected:
    void TearDown() override {
        // Inputs set with EMU_HoldInput stay held until released here, so a deflected stick does
        // not carry over into the next test.
        EMU_ReleaseInputs();
        PagesTest::TearDown();
    }
    // From the main page: ENTER opens the main menu; `downs` entries down, ENTER.
    void open_main_menu_entry(int downs) {
        tap(BTN_ENTER);
        for (int i = 0; i < downs; i++)
            tap(BTN_DOWN);
        tap(BTN_ENTER);
    }
    // Goes through the second entry of the main menu, then `downs` entries down the transmitter
    // menu: 1 reaches the channel monitor, 3 the range test.
    void open_tx_menu_entry(int downs) {
        tap(BTN_ENTER);
        tap(BTN_DOWN);
        tap(BTN_ENTER);
        for (int i = 0; i < downs; i++)
            tap(BTN_DOWN);
        tap(BTN_ENTER);
    }
    // The 5 ms mixer work, then the page's update and the screen.
    void settle() {
        // The mixer has to run first: the page shows computed values, so a pass without it would
        // still show the stick's previous position.
        MIXER_CalcChannels();
        pass();
    }
};

// A replace mixer at scalar 100 passes its source through unchanged, so a stick held at 7500 reads
// 75 on the destination channel. The fields not set here are zero.
struct Mixer make_mixer(unsigned src, unsigned dest) {
    struct Mixer m = {};
    m.src = (u8)src;
    m.dest = (u8)dest;
    m.scalar = 100;
    MIXER_SET_MUX(&m, MUX_REPLACE);
    return m;
}
} // namespace

TEST_F(SysPage, AboutShowsTheVersion) {
    start();
    open_main_menu_entry(4);
    ASSERT_EQ(PAGE_GetID(), PAGEID_ABOUT);
    EXPECT_EQ(title(), "About Corvane");
    EXPECT_EQ(text(&gui_objs.u.about.label[2]), CorvaneVersion);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_about");
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

TEST_F(SysPage, ChannelMonitorFollowsTheStick) {
    for (int i = 0; i < 5; i++)
        Model.templates[i] = MIXERTEMPLATE_SIMPLE;
    // Only the first channel has a mixer, which is why Ch2 is expected to read 0 while the stick
    // is deflected.
    Model.mixers[0] = make_mixer(INP_AILERON, 0);
    // Inputs are in hundredths of a percent, so -1250 is -12.5 %. The half tells truncation (-12)
    // from rounding down (-13).
    EMU_HoldInput(INP_AILERON, -1250);
    start();
    open_tx_menu_entry(1);
    ASSERT_EQ(PAGE_GetID(), PAGEID_CHANMON);
    EXPECT_EQ(title(), "Mixer output");
    auto &obj = gui_objs.u.chantest;
    EXPECT_EQ(obj.scrollable.item_count, 3) << "5 bars, two to a row";
    EXPECT_EQ(pagemem.u.chantest_page.num_bars, 5);
    EXPECT_EQ(text(&obj.chan[0]), "Ch1");
    EXPECT_EQ(text(&obj.chan[4]), "Ch5");
    settle();
    EXPECT_EQ(text(&obj.value[0]), "-12") << "-12.5 % truncates toward zero";
    EXPECT_EQ(text(&obj.value[1]), "0");
    EXPECT_SCREEN("syspage_chanmon_mixer");

    EMU_HoldInput(INP_AILERON, 7500);
    settle();
    EXPECT_EQ(text(&obj.value[0]), "75");
    // The bar is drawn from its own callback, not from the label's text, so it is asked separately
    // and must agree with the label.
    EXPECT_EQ(obj.bar[0].CallBack(obj.bar[0].cb_data), 75);

    tap(BTN_LEFT);
    EXPECT_EQ(title(), "Mixer output") << "LEFT in the mixer-output view does nothing";
    tap(BTN_RIGHT);
    EXPECT_EQ(title(), "Stick input");
    EXPECT_EQ(text(&obj.page), "<-");
    // The stick is still held at 7500, so the same 75 must now arrive as a raw input instead of
    // through the mixer.
    settle();
    EXPECT_EQ(text(&obj.chan[0]), "AIL");
    EXPECT_EQ(text(&obj.value[0]), "75");
    EXPECT_SCREEN("syspage_chanmon_sticks");
    tap(BTN_RIGHT);
    EXPECT_EQ(title(), "Stick input") << "RIGHT in the stick-input view does nothing";
    tap(BTN_LEFT);
    EXPECT_EQ(title(), "Mixer output");
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
}

TEST_F(SysPage, ChannelMonitorSkipsAbsentInputsAndShowsPpmInputsFirst) {
    // ignore_src has one bit per input number; a set bit marks an input the transmitter lacks.
    Transmitter.ignore_src = 1u << INP_AILERON;
    // One byte holds both settings: the PPM mode above bit 6 and the number of PPM inputs, here 2,
    // in the low bits.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 2;
    start();
    PAGE_PushByID(PAGEID_CHANMON, 0);
    tap(BTN_RIGHT);
    ASSERT_EQ(title(), "Stick input");
    auto &obj = gui_objs.u.chantest;
    // Two PPM inputs plus the 20 inputs less the ignored aileron.
    EXPECT_EQ(pagemem.u.chantest_page.num_bars, 2 + 19);
    char name[20];
    // PPM inputs are numbered after the inputs and the channels, so the first one is NUM_INPUTS +
    // NUM_CHANNELS + 1. Two of them take bars 0 and 1, which puts the first stick at bar 2.
    EXPECT_EQ(text(&obj.chan[0]), INPUT_SourceName(name, NUM_INPUTS + NUM_CHANNELS + 1));
    EXPECT_EQ(text(&obj.chan[2]), "ELE") << "aileron is absent";
}

TEST_F(SysPage, DebugLogShowsTheNewestConsoleLinesFirst) {
    // Enough lines that the kept ones are all ours.
    for (int i = 0; i < 25; i++)
        tfp_printf("msg %02d\n", i);
    start();
    open_main_menu_entry(3);
    ASSERT_EQ(PAGE_GetID(), PAGEID_DEBUGLOG);
    auto &obj = gui_objs.u.debuglog;
    // The list has 20 rows however few lines the console keeps; rows without a line are blank, as
    // rows 7 and 8 are at the end of this test.
    EXPECT_EQ(obj.scrollable.item_count, 20);
    // The number before the colon is the row, counted from the newest line, so row 4 holds message
    // 24 - 4 = 20.
    EXPECT_EQ(text(&obj.line[0]), "0:msg 24");
    EXPECT_EQ(text(&obj.line[4]), "4:msg 20");
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_debuglog");

    // A line being written is the newest; the page follows the console.
    tfp_printf("late");
    pass();
    EXPECT_EQ(text(&obj.line[0]), "0:late");
    EXPECT_EQ(text(&obj.line[1]), "1:msg 24");
    // Finishing the line extends the text in row 0. It must not start a second row, because the
    // unfinished part was already counted as a line.
    tfp_printf(" line\n");
    pass();
    EXPECT_EQ(text(&obj.line[0]), "0:late line");

    // A line far longer than the others pushes the oldest whole lines out.
    std::string longline(150, 'x');
    tfp_printf("%s\n", longline.c_str());
    PAGE_ChangeByID(PAGEID_DEBUGLOG, 0);
    EXPECT_EQ(text(&obj.line[0]), "0:" + longline);
    EXPECT_EQ(text(&obj.line[1]), "1:late line");
    EXPECT_EQ(text(&obj.line[2]), "2:msg 24");
    // At most 199 characters are kept: the long line, "late line" and five whole lines.
    for (int i = 0; i < 4; i++)
        tap(BTN_DOWN);
    EXPECT_EQ(obj.scrollable.cur_row, 4) << "DOWN scrolls the list a row at a time";
    // Labels are reused as the list scrolls, so a row is found by the row number in cb_data among
    // the labels now in the list. A row that is off screen gives "not shown", which keeps it apart
    // from a blank row.
    auto row = [&](int r) {
        for (guiLabel_t &l : obj.line)
            if ((l.header.flags & GUIFLAG_IN_SCROLLABLE) && (intptr_t)l.cb_data == r) return text(&l);
        return std::string("not shown");
    };
    // With line ends, the long line takes 151 characters, "late line" 10 and a message 7: 151 + 10
    // + 5 * 7 = 196. A sixth message would make 203, over the 199 kept, so message 20 in row 6 is
    // the oldest.
    EXPECT_EQ(row(6), "6:msg 20");
    EXPECT_EQ(row(7), "");
    EXPECT_EQ(row(8), "");
}

namespace {
// The names the language page lists, in its order, read by moving the focus down.
std::vector<std::string> listed_languages() {
    std::vector<std::string> names;
    auto &obj = gui_objs.u.lang;
    for (int r = 0; r < obj.scrollable.item_count; r++) {
        // The focused label is matched by address and read before the focus moves, since scrolling
        // can give the same label another row's text.
        guiObject_t *sel = GUI_GetSelected();
        for (guiLabel_t &l : obj.label)
            if (sel == (guiObject_t *)&l) names.push_back(PagesTest::text(&l));
        // One handler call with DOWN held and one with nothing held make a press and its release.
        // This helper is outside the fixture, so it works the buttons directly.
        gui.buttons = BTN_DOWN;
        BUTTON_Handler();
        gui.buttons = 0;
        BUTTON_Handler();
    }
    return names;
}

// Binary mode keeps "\r\n" and the byte order mark exactly as given. A failed ASSERT leaves only
// this function, so the calling test carries on, though marked as failed.
void write(const std::string &path, const std::string &content) {
    FILE *fh = fopen(path.c_str(), "wb");
    ASSERT_NE(fh, nullptr);
    fwrite(content.data(), 1, content.size(), fh);
    fclose(fh);
}
} // namespace

TEST_F(SysPage, LanguageListsEachFileByItsFirstLine) {
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" of "ais" would become part of \xa7.
    write("language/lang.fr", "Fran\xc3\xa7"
                              "ais\n:Yes\nOui\n");
    // Covers three things at once: an upper-case file name, a UTF-8 byte order mark that must not
    // appear in the name, and a first line ended by the end of the file.
    write("language/LANG.bom", "\xef\xbb\xbfKlingon"); // and no line end
    // This file and the next two have no usable name: the first line starts with a colon, is
    // blank, or does not exist. They are still listed, as "Unknown".
    write("language/lang.colon", ":x\nfoo\n");
    write("language/lang.empty", "\r\n:x\n");
    write("language/lang.nothing", "");
    write("language/readme.txt", "not a language\n");
    start();
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    EXPECT_EQ(title(), "Press ENT to change");
    // Five of the files are written above; the sixth is the German one already in the file system.
    // The readme is left out because of its name.
    ASSERT_EQ(gui_objs.u.lang.scrollable.item_count, 7) << "English and six files starting with lang";
    std::vector<std::string> names = listed_languages();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "English");
    // English comes first and is checked by itself. The order of the others depends on the
    // directory, so they are sorted before the comparison.
    std::vector<std::string> files(names.begin() + 1, names.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Deutsch",
                                               "Fran\xc3\xa7"
                                               "ais",
                                               "Klingon", "Unknown", "Unknown", "Unknown"}));
}

TEST_F(SysPage, LanguageChosenIsUsedAndSavedInTxIni) {
    // The file is written with language 0 first, so the "language=1" found at the end can only
    // come from the choice made on the page.
    CONFIG_LoadTx();
    Transmitter.splash_delay = 0;
    Transmitter.language = 0;
    CONFIG_WriteTx();
    start();
    // From the transmitter configuration, as that page opens it.
    tap(BTN_ENTER);
    tap(BTN_DOWN);
    tap(BTN_ENTER);
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_language");
    EXPECT_EQ(GUI_GetSelected(), (guiObject_t *)&gui_objs.u.lang.label[0]) << "the current language";
    tap(BTN_DOWN);
    ASSERT_EQ(text(&gui_objs.u.lang.label[1]), "Deutsch");
    tap(BTN_ENTER);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG) << "a choice goes back";
    EXPECT_EQ(Transmitter.language, 1);
    // The strings are loaded by the choice itself: the translation is there before the settings
    // are saved and without a restart.
    EXPECT_STREQ(_tr("Unknown"), "Unbekannt");
    CONFIG_SaveTxIfNeeded();
    EXPECT_NE(read_file("tx.ini").find("language=1\n"), std::string::npos) << read_file("tx.ini");

    // Opened again, the focus is on the language in use.
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    EXPECT_EQ(GUI_GetSelected(), (guiObject_t *)&gui_objs.u.lang.label[1]);
    EXPECT_EQ(title(), "ENT zum \xc3\x84ndern");
    // The loaded strings are global, not part of the fixture, so English is put back for the tests
    // that follow.
    CONFIG_ReadLang(0);
}

TEST_F(SysPage, DatalogSelectionIsStoredInTheModel) {
    start();
    // Main menu, model menu, the sixth entry.
    tap(BTN_ENTER);
    tap(BTN_ENTER);
    for (int i = 0; i < 5; i++)
        tap(BTN_DOWN);
    tap(BTN_ENTER);
    ASSERT_EQ(PAGE_GetID(), PAGEID_DATALOG);
    auto &obj = gui_objs.u.datalog;
    EXPECT_EQ(text(&obj.remaining), "0 bytes left") << "no log file in the shipped file system";
    EXPECT_EQ(obj.scrollable.item_count, TELEMETRY_GetNumTelemSrc() + 62);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_datalog");

    // Select "All", then press it: every item is selected.
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    tap(BTN_DOWN);
    // The second column holds different widgets: a text select in this row, a button in the reset
    // row and in the item rows.
    ASSERT_EQ(GUI_GetSelected(), (guiObject_t *)&obj.col2[3].ts);
    tap(BTN_RIGHT);
    tap(BTN_ENTER);
    for (u8 b : Model.datalog.source)
        EXPECT_EQ(b, 0xFF);
    // The first item (timer 1) off again.
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), (guiObject_t *)&obj.col2[4].but);
    // Four fixed rows come before the items, so item 0 is in row 4.
    EXPECT_EQ(text(&obj.label[4]), DATALOG_Source(tempstring, 0));
    tap(BTN_ENTER);
    // Items are stored one bit each, the first in bit 0 of byte 0: 0xFF with that bit cleared is
    // 0xFE.
    EXPECT_EQ(Model.datalog.source[0], 0xFE);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_datalog_items");

    // While the enabling switch is on the selection stays as it is.
    Model.datalog.enable = INP_AILERON;
    EMU_HoldInput(INP_AILERON, 10000);
    // The enabling switch is read from the mixer's values, so the held stick counts only after
    // this call.
    MIXER_CalcChannels();
    ASSERT_TRUE(MIXER_SourceAsBoolean(Model.datalog.enable));
    tap(BTN_ENTER);
    EXPECT_EQ(Model.datalog.source[0], 0xFE);
    // UP goes back from the first item to the Select row, where LEFT and ENTER would otherwise
    // write a new selection.
    tap(BTN_UP);
    tap(BTN_LEFT);
    tap(BTN_ENTER);
    EXPECT_EQ(Model.datalog.source[0], 0xFE) << "Select does nothing either";
    // Select writes the whole array, so a byte away from the first is checked too.
    EXPECT_EQ(Model.datalog.source[14], 0xFF);
}

TEST_F(SysPage, RangeTestLowersThePowerUntilEnterOrLeaving) {
    Model.protocol = PROTOCOL_DEVO;
    // A range test needs an amplifier on the protocol's module and a power above the lowest.
    // RangeTestNotPossible takes these away one at a time.
    Transmitter.module_poweramp = 1 << CYRF6936;
    Model.tx_power = TXPOWER_10mW;
    start();
    open_tx_menu_entry(3);
    ASSERT_EQ(PAGE_GetID(), PAGEID_RANGE);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_range_start");
    tap(BTN_ENTER);
    // The test lowers the power in the model itself, the same field a save would store, so every
    // way of ending it has to put the 10 mW back.
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_range_testing");
    tap(BTN_ENTER);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW) << "ENTER again ends the test";
    tap(BTN_ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    // A save at power-off rebuilds the page first: the model carries its own power.
    PAGE_Test();
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW);
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    // The rebuild ended the test, so this ENTER starts a new one instead of stopping the old one.
    tap(BTN_ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    tap(BTN_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW) << "leaving during a test restores the power";
}

TEST_F(SysPage, RangeTestNotPossible) {
    struct {
        const char *why;
        u8 poweramp;
        enum TxPower power;
    } cases[] = {{"no power amplifier", 0, TXPOWER_10mW},
                 {"already the lowest power", 1 << CYRF6936, TXPOWER_100uW}};
    Model.protocol = PROTOCOL_DEVO;
    start();
    for (auto &c : cases) {
        // The settings are made before the page is opened, and EXIT closes it at the end of the
        // round, so each case gets a page built from its own settings.
        Transmitter.module_poweramp = c.poweramp;
        Model.tx_power = c.power;
        PAGE_PushByID(PAGEID_RANGE, 0);
        EXPECT_EQ(text(&gui_objs.u.range.label), "No range test possible.") << c.why;
        tap(BTN_ENTER);
        EXPECT_EQ(Model.tx_power, c.power) << c.why;
        EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE) << c.why;
        tap(BTN_EXIT);
    }
}

TEST_F(SysPage, ChannelMonitorScrollsAndKeepsAtMostTwentyTwoBars) {
    // All 20 inputs and 8 PPM inputs: more bars than the monitor keeps values for.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 8;
    start();
    PAGE_PushByID(PAGEID_CHANMON, 0);
    tap(BTN_RIGHT);
    ASSERT_EQ(title(), "Stick input");
    auto &obj = gui_objs.u.chantest;
    // 8 + 20 = 28 bars are asked for and 22 are kept, which makes 11 rows of two.
    EXPECT_EQ(pagemem.u.chantest_page.num_bars, 22);
    EXPECT_EQ(obj.scrollable.item_count, 11);
    // AUX4 is bar 12 (after the PPM inputs and four sticks): row 6, off screen at first.
    ASSERT_GT(GUI_ScrollableVisibleRows(&obj.scrollable), 0);
    // With seven visible rows, row 6 would be on screen from the start and the scrolling below
    // would prove nothing.
    ASSERT_LT(GUI_ScrollableVisibleRows(&obj.scrollable), 7);
    EMU_HoldInput(INP_AUX4, 5000);
    settle();
    // Values are kept for bars that are off screen as well: 5000 is 50 %, stored at index 8 + 4 =
    // 12.
    EXPECT_EQ(pagemem.u.chantest_page.pctvalue[12], 50);
    // The limit of ten presses ends the loop if the list stops scrolling; the assertion after it
    // then reports the row reached.
    for (int i = 0; i < 10 && obj.scrollable.cur_row != 6; i++)
        tap(BTN_DOWN);
    ASSERT_EQ(obj.scrollable.cur_row, 6) << "DOWN scrolls the list";
    // The first label now belongs to the top visible row: row 6 times two bars is bar 12.
    EXPECT_EQ(text(&obj.chan[0]), "AUX4");
    EXPECT_EQ(text(&obj.value[0]), "50");
    EMU_HoldInput(INP_AUX4, -3000);
    settle();
    EXPECT_EQ(text(&obj.value[0]), "-30");
    GUI_RefreshScreen();
    EXPECT_SCREEN("syspage_chanmon_scrolled");
}

TEST_F(SysPage, DatalogResetEmptiesTheLogAndShowsTheRoomLeft) {
    // Ten one-byte records, then free room.
    std::string log(1000, '\0');
    for (int i = 0; i < 10; i++)
        log[i] = (char)DLOG_RECORD_MARK;
    write("datalog.bin", log);
    // The log is measured here, so the file has to be in place first: 1000 bytes less 10 records
    // leaves 990.
    DATALOG_Init();
    start();
    PAGE_PushByID(PAGEID_DATALOG, 0);
    auto &obj = gui_objs.u.datalog;
    EXPECT_EQ(text(&obj.remaining), "990 bytes left");
    tap(BTN_DOWN);
    ASSERT_EQ(GUI_GetSelected(), (guiObject_t *)&obj.col2[1].but);
    tap(BTN_ENTER);
    EXPECT_EQ(DATALOG_Remaining(), 1000);
    GUI_RefreshScreen();
    std::string top = SIM_LcdText().substr(0, 11 * 129);
    // The label shown again after the reset: compare with a fresh page on the emptied log.
    PAGE_ChangeByID(PAGEID_DATALOG, 0);
    GUI_RefreshScreen();
    EXPECT_EQ(SIM_LcdText().substr(0, 11 * 129), top);
    EXPECT_EQ(text(&obj.remaining), "1000 bytes left");
    // The reset clears the record marks but keeps the file's length, which is the room available
    // for logging.
    EXPECT_EQ(read_file("datalog.bin"), std::string(1000, '\0'));
}

TEST_F(SysPage, DatalogPageSaysWhyNothingCanBeLogged) {
    const struct {
        const char *what;
        std::string shown;
    } cases[] = {{"folder", "Log is a folder"}, {"few bytes", "Log file too small"}, {"file", "1000 bytes left"}};
    for (const auto &c : cases) {
        // The round before may have left a folder or a file under this name. A folder could not be
        // opened for writing, so either is removed first.
        std::filesystem::remove_all("datalog.bin");
        // The comparison goes through std::string to compare the characters; two plain literals
        // would be compared by address.
        if (c.what == std::string("folder"))
            std::filesystem::create_directory("datalog.bin");
        else
            write("datalog.bin", std::string(c.what == std::string("file") ? 1000 : 7, '\0'));
        DATALOG_Init();
        start();
        PAGE_PushByID(PAGEID_DATALOG, 0);
        GUI_RefreshScreen();
        EXPECT_EQ(text(&gui_objs.u.datalog.remaining), c.shown) << c.what;
    }
}

// The page looks at the room left every 5 s, also after 18 hours, when the seconds no longer
// fit into 16 bits.
TEST_F(SysPage, DatalogRoomLeftKeepsUpdatingAfterEighteenHours) {
    auto log_of = [](int records) {
        std::string log(1000, '\0');
        for (int i = 0; i < records; i++)
            log[i] = (char)DLOG_RECORD_MARK;
        return log;
    };
    write("datalog.bin", log_of(10));
    DATALOG_Init();
    start();
    PAGE_PushByID(PAGEID_DATALOG, 0);
    auto &obj = gui_objs.u.datalog;
    // Eight seconds before 65536. An update here makes the next one due at about 65533 s, while
    // 65537 s cut to 16 bits would be 1, and the page would wait another 18 hours.
    SIM_SetNow(65528 * 1000u);
    DATALOG_Reset();
    PAGE_DatalogEvent();
    EXPECT_EQ(text(&obj.remaining), "1000 bytes left");
    // Another fill level makes the update visible: the label can reach 980 only if the page looks
    // at the room again.
    write("datalog.bin", log_of(20));
    DATALOG_Init();
    SIM_SetNow(65537 * 1000u);
    PAGE_DatalogEvent();
    EXPECT_EQ(text(&obj.remaining), "980 bytes left");
}
