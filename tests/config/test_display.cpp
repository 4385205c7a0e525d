// The display settings file "media/config.ini": sections, keys, colours and the shipped file.
#include "config/display.h"
#include "screen/lcd.h"

#include "config_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {
// Feeds small ini texts to CONFIG_ReadDisplay and checks the three things it produces: the global
// Display record, the returned code and the console text. Each fixture test starts in a scratch
// directory with an empty media folder and a cleared font table. Display is not cleared here, so
// expectations about untouched fields rest on the reader setting its own defaults. The one test
// outside the fixture reads the shipped file from the source tree and checks that its fonts exist
// and its sizes fit the screen.
class DisplayFile : public ConfigDir {
  protected:
    void SetUp() override {
        // The base must run first: it enters the scratch directory in which the relative mkdir
        // below creates media.
        ConfigDir::SetUp();
        ASSERT_EQ(mkdir("media", 0755), 0);
        // Font numbers are positions in this table plus one, so names left by an earlier test
        // would shift every number expected here.
        memset(FontNames, 0, sizeof FontNames);
    }
    // Reads `ini` as media/config.ini; returns the console output.
    std::string read_ini(const std::string &ini) {
        write("media/config.ini", ini);
        // The lambda stores the return code in the fixture because console_of hands back only the
        // printed text.
        return console_of([&] { result = CONFIG_ReadDisplay(); });
    }
    u8 result = 0;
};
} // namespace

TEST_F(DisplayFile, MissingFileKeepsTheDefaults) {
    u8 r = 0;
    EXPECT_EQ(console_of([&] { r = CONFIG_ReadDisplay(); }), "");
    EXPECT_EQ(r, 0xFF) << "the low byte of the reader's -1";
    struct display_settings want;
    // Zeroes padding as well, since the record is compared byte by byte; any field not set below
    // is thereby expected to be 0.
    memset(&want, 0, sizeof want);
    want.font[0].font = 7;
    want.font[0].font_color = 0xFFFF;
    // Lists divide by the row height: a missing [general] section must not leave it 0.
    want.metrics.line_height = 1;
    want.metrics.line_space = 1;
    EXPECT_EQ(memcmp(&Display, &want, sizeof want), 0);
}

TEST_F(DisplayFile, LabelKinds) {
    // The kind follows "font" and one separator, here a colon, an underscore or a dot. Sections,
    // keys and box_type words match in any letter case.
    std::string out = read_ini("[font:bigbox]\n"
                               "font = big\n"
                               "font_color = 000000\n"
                               "box_type = fill\n"
                               "[FONT_Title]\n"
                               "Font = Normal\n"
                               "BG_COLOR = FFFFFF\n"
                               "outline_color = 0x808080\n"
                               "box_type = Outline\n"
                               "[font.button]\n"
                               "font = big\n"
                               "box_type = inverted\n"
                               "box_type = bracket\n"
                               "whatever = 1\n");
    // Inside a label section an unknown key such as "whatever" passes silently, unlike in
    // [general] or [select].
    EXPECT_EQ(out, "");
    EXPECT_EQ(result, 0);
    const LabelDesc &bigbox = Display.font[STYLE_BIGBOX];
    // Names are numbered from 1 in order of first use: big is 1, Normal is 2, and the button's
    // second mention of big finds 1 again.
    EXPECT_EQ(bigbox.font, 1);
    EXPECT_STREQ(FontNames[0], "big");
    EXPECT_EQ(bigbox.font_color, 0);
    EXPECT_EQ(bigbox.style, LABEL_FILL);
    const LabelDesc &title = Display.font[STYLE_TITLE];
    EXPECT_EQ(title.font, 2);
    EXPECT_EQ(title.fill_color, 0xFFFF);
    EXPECT_EQ(title.outline_color, 0x8410);
    EXPECT_EQ(title.style, LABEL_BOX);
    EXPECT_EQ(Display.font[STYLE_BUTTON].font, 1) << "a name keeps its number";
    EXPECT_EQ(Display.font[STYLE_BUTTON].style, LABEL_INVERTED) << "a style without a word leaves it";
    // No section here names the default label, so it keeps the 7 that the reader sets as its
    // default.
    EXPECT_EQ(Display.font[STYLE_DEFAULT].font, 7);
}

TEST_F(DisplayFile, EveryLabelKindHasItsSlot) {
    std::string ini;
    // Colours alternate between neighbours, so a kind that wrote into the slot beside its own
    // would be noticed.
    for (int i = 0; i < NUM_LABEL_STYLES; i++)
        ini +=
            std::string("[font:") + FONT_VAL[i] + "]\nfont_color = " + (i % 2 ? "FFFFFF" : "0000FF") + "\n";
    EXPECT_EQ(read_ini(ini), "");
    for (int i = 0; i < NUM_LABEL_STYLES; i++)
        EXPECT_EQ(Display.font[i].font_color, i % 2 ? 0xFFFF : 0x001F) << FONT_VAL[i];
}

TEST_F(DisplayFile, UnknownLabelKindIsAnErrorLine) {
    std::string out =
        read_ini("[general]\nline_space = 9\n[font:unknown]\nfont = big\nfont_color = 000000\n");
    // Each key under the rejected section prints its own message; the section header alone prints
    // none.
    EXPECT_EQ(out, "Couldn't parse font: font:unknown\nCouldn't parse font: font:unknown\n");
    EXPECT_EQ(result, 4) << "the first bad line";
    EXPECT_EQ(FontNames[0][0], 0) << "the font of a rejected line is not registered";
    // "font" and "fonts" are too short to name a kind: they are sections nobody knows.
    out = read_ini("[font]\nfont = big\n[fonts]\nx = 1\n");
    EXPECT_EQ(out, "Could not handle [font] font=big\nCould not handle [fonts] x=1\n");
    // An unknown section is reported but is no parse error, so the code stays 0, unlike for a
    // rejected label kind.
    EXPECT_EQ(result, 0);
}

// RGB888 becomes RGB565 by dropping low bits: 123456 has red 0x12 >> 3 = 2, green 0x34 >> 2 = 13
// and blue 0x56 >> 3 = 10, which pack to 0x1000 + 0x01A0 + 0x000A = 0x11AA. A lone 7 is blue 7,
// and 7 >> 3 leaves 0.
TEST_F(DisplayFile, Colours) {
    const struct {
        const char *text;
        u16 rgb565;
    } cases[] = {
        {"FFFFFF", 0xFFFF}, {"000000", 0x0000}, {"808080", 0x8410}, {"0x808080", 0x8410}, {"FF0000", 0xF800},
        {"00FF00", 0x07E0}, {"0000FF", 0x001F}, {"123456", 0x11AA}, {"ffffff", 0xFFFF},   {"7", 0x0000},
    };
    for (const auto &c : cases) {
        read_ini(std::string("[font:default]\nfont_color = ") + c.text + "\n");
        EXPECT_EQ(Display.font[STYLE_DEFAULT].font_color, c.rgb565) << c.text;
    }
}

TEST_F(DisplayFile, GeneralSelectAndFlags) {
    std::string out =
        read_ini("[general]\n"
                 "header_height = 11\nheader_widget_height = 10\nline_height = 9\nline_space = 12\n"
                 "header_time = 1\n"
                 "bat_icon = 1\n"
                 "x = 1\n"
                 "[select]\nwidth = 2\ncolor = 808080\n"
                 "[bargraph]\ntransparent = 1\n"
                 "[trim]\ntransparent = 1\n");
    // Only x is complained about; header_time is accepted silently although no field is checked
    // for it.
    EXPECT_EQ(out, "Could not handle [general] x=1\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Display.metrics.header_height, 11);
    EXPECT_EQ(Display.metrics.header_widget_height, 10);
    EXPECT_EQ(Display.metrics.line_height, 9);
    EXPECT_EQ(Display.metrics.line_space, 12);
    EXPECT_EQ(Display.select_width, 2);
    EXPECT_EQ(Display.select_color, 0x8410);
    // Keys from three sections share this one word, each owning a separate bit.
    EXPECT_EQ(Display.flags, SHOW_BAT_ICON | BAR_TRANSPARENT | TRIM_TRANSPARENT);

    // A later 0 must clear just its own bit: bat_icon and the trim flag go on and off again, while
    // the bar graph's flag survives.
    read_ini("[general]\nbat_icon = 1\nbat_icon = 0\n[bargraph]\ntransparent = 1\n[trim]\ntransparent = 1\n"
             "transparent = 0\n");
    EXPECT_EQ(Display.flags, BAR_TRANSPARENT);
}

TEST_F(DisplayFile, RowHeightOfZeroIsOne) {
    read_ini("[general]\nheader_height = 0\nline_height = 0\nline_space = 0\n");
    EXPECT_EQ(Display.metrics.line_height, 1);
    EXPECT_EQ(Display.metrics.line_space, 1);
    // The floor of 1 applies to the two row sizes only; a header height of 0 is kept.
    EXPECT_EQ(Display.metrics.header_height, 0);
}

TEST_F(DisplayFile, KeyboardListsScrollBarAndGraphs) {
    // Blue loses its low three bits, so 000008, 000010, 000018 and so on become 1, 2, 3. These
    // small distinct values show up any two keys stored in each other's fields.
    std::string out =
        read_ini("[keyboard]\nfont = small\nbg_color = 0000FF\nfg_key1 = FFFFFF\nbg_key1 = 000008\n"
                 "fg_key2 = 808080\nbg_key2 = 00FF00\nfg_key3 = FF0000\nbg_key3 = 000010\n"
                 "[listbox]\nfont = tiny\nbg_color = 000008\nfg_color = 000010\nbg_select = 000018\n"
                 "fg_select = 000020\nbg_bar = FFFFFF\n"
                 "[scrollbar]\nbg_color = 000028\nfg_color = 000030\n"
                 "[xygraph]\nbg_color = 000008\nfg_color = 000010\ngrid_color = 000018\n"
                 "axis_color = 000020\npoint_color = 000028\noutline_color = 000030\n"
                 "[bargraph]\nfg_color = 808080\nbg_color = 000008\noutline_color = 000010\n"
                 "anything = 1\n"
                 "[trim]\nfg_color_pos = 000008\nfg_color_neg = 000010\nfg_color_zero = 000018\n");
    // The record has a bg_bar field, yet the key is not accepted: it is reported and the field
    // stays 0. The unknown key in [bargraph] draws no message.
    EXPECT_EQ(out, "Could not handle [listbox] bg_bar=FFFFFF\n");
    const disp_keyboard &k = Display.keyboard;
    EXPECT_EQ(k.font, 1);
    EXPECT_EQ(k.fill_color, 0x001F);
    EXPECT_EQ(k.fg_key1, 0xFFFF);
    EXPECT_EQ(k.bg_key1, 1);
    EXPECT_EQ(k.fg_key2, 0x8410);
    EXPECT_EQ(k.bg_key2, 0x07E0);
    EXPECT_EQ(k.fg_key3, 0xF800);
    EXPECT_EQ(k.bg_key3, 2);
    const disp_listbox &l = Display.listbox;
    // Keyboard and list box draw on the same font table as the labels: small came first, so tiny
    // is number 2.
    EXPECT_EQ(l.font, 2);
    EXPECT_STREQ(FontNames[1], "tiny");
    EXPECT_EQ(l.bg_color, 1);
    EXPECT_EQ(l.fg_color, 2);
    EXPECT_EQ(l.bg_select, 3);
    EXPECT_EQ(l.fg_select, 4);
    EXPECT_EQ(l.bg_bar, 0);
    EXPECT_EQ(Display.scrollbar.bg_color, 5);
    EXPECT_EQ(Display.scrollbar.fg_color, 6);
    const disp_xygraph &x = Display.xygraph;
    EXPECT_EQ(x.bg_color, 1);
    EXPECT_EQ(x.fg_color, 2);
    EXPECT_EQ(x.grid_color, 3);
    EXPECT_EQ(x.axis_color, 4);
    EXPECT_EQ(x.point_color, 5);
    EXPECT_EQ(x.outline_color, 6);
    const disp_bargraph &b = Display.bargraph;
    // In [bargraph] the single fg_color fills all three foreground fields, whereas [trim] below
    // sets each by its own key.
    EXPECT_EQ(b.fg_color_pos, 0x8410);
    EXPECT_EQ(b.fg_color_neg, 0x8410);
    EXPECT_EQ(b.fg_color_zero, 0x8410);
    EXPECT_EQ(b.bg_color, 1);
    EXPECT_EQ(b.outline_color, 2);
    const disp_bargraph &t = Display.trim;
    EXPECT_EQ(t.fg_color_pos, 1);
    EXPECT_EQ(t.fg_color_neg, 2);
    EXPECT_EQ(t.fg_color_zero, 3);
    EXPECT_EQ(t.bg_color, 0);
}

TEST_F(DisplayFile, UnknownSectionsAndKeysAreReported) {
    std::string out = read_ini("[foo]\nx = some value\n[select]\nwidth2 = 1\n[xygraph2]\nbg_color = FFFFFF\n"
                               "[scrollbar]\nfont = big\n");
    // Names must match in full, so xygraph2 is not taken for xygraph, and a key valid elsewhere,
    // such as font, is still unknown in [scrollbar]. The value is printed with its inner space.
    EXPECT_EQ(out, "Could not handle [foo] x=some value\n"
                   "Could not handle [select] width2=1\n"
                   "Could not handle [xygraph2] bg_color=FFFFFF\n"
                   "Could not handle [scrollbar] font=big\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Display.xygraph.bg_color, 0);
}

// A font name becomes part of a path: one that leads out of the media folder is refused.
TEST_F(DisplayFile, FontNamesOutsideTheMediaFolderAreRefused) {
    std::string out =
        read_ini("[font:default]\nfont = ../tx\n[font:title]\nfont = a/b\n[keyboard]\nfont = \\x\n"
                 "[listbox]\nfont = normal\n");
    EXPECT_EQ(out, "Font name not allowed: ../tx\nFont name not allowed: a/b\nFont name not allowed: \\x\n");
    // Refusal stores 0 instead of leaving the default 7. It also takes no table slot, which is why
    // normal becomes font 1 below.
    EXPECT_EQ(Display.font[STYLE_DEFAULT].font, 0);
    EXPECT_EQ(Display.font[STYLE_TITLE].font, 0);
    EXPECT_EQ(Display.keyboard.font, 0);
    EXPECT_EQ(Display.listbox.font, 1);
    EXPECT_STREQ(FontNames[0], "normal");
}

// The shipped look: read without a complaint, fonts that exist, metrics lists can live with.
TEST(ShippedDisplay, ConfigIniIsCleanAndFits) {
    const std::string fs = CORVANE_SOURCE_DIR "/filesystem/varo10";
    // The reader and the splash picture use paths relative to the current directory, so the test
    // has to run inside the shipped tree.
    ASSERT_EQ(chdir(fs.c_str()), 0);
    memset(FontNames, 0, sizeof FontNames);
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(CONFIG_ReadDisplay(), 0); })), "");
    for (int i = 0; i < NUM_LABEL_STYLES; i++) {
        u8 n = Display.font[i].font;
        // Must stop the test rather than just record a failure, because n - 1 indexes the font
        // table below and 0 would read before its start.
        ASSERT_GE(n, 1) << FONT_VAL[i];
        ASSERT_LE(n, NUM_FONTS);
        std::string path = fs + "/media/" + FontNames[n - 1] + ".fon";
        EXPECT_EQ(access(path.c_str(), R_OK), 0) << FONT_VAL[i] << ": " << path;
        EXPECT_NE(Display.font[i].font_color, 0) << FONT_VAL[i] << " text must be ink";
    }
    // The cast gives both items one type, which a braced list in a range-for needs.
    for (u8 n : {Display.keyboard.font, (u8)Display.listbox.font})
        EXPECT_GE(n, 1);
    const disp_metrics &m = Display.metrics;
    EXPECT_GT(m.header_height, 0);
    EXPECT_GT(m.header_widget_height, 0);
    EXPECT_LE(m.header_widget_height, m.header_height);
    EXPECT_GT(m.line_height, 0);
    EXPECT_GE(m.line_space, m.line_height);
    // Pages keep widgets for 7 visible rows; a list shows (height + row / 2) / row of them, and
    // the tallest list fills the screen below a one-line row of buttons.
    EXPECT_LE((64 - m.line_height + m.line_space / 2) / m.line_space, 7);
    EXPECT_LE((64 - m.header_height + m.line_space / 2) / m.line_space, 7);
    // Every label font fits the line it is shown on (the big box and the version line aside).
    LCD_SetFont(Display.font[STYLE_DEFAULT].font);
    u16 w, h;
    // "Ag" has both a capital and a descender. The measurement uses whichever font was selected
    // last, hence the LCD_SetFont calls around it.
    LCD_GetStringDimensions((const u8 *)"Ag", &w, &h);
    EXPECT_LE(h, m.line_height);
    LCD_SetFont(0);
    // The splash picture sits above the version line.
    u16 sw = 0, sh = 0;
    ASSERT_EQ(LCD_ImageDimensions("media/splash.bmp", &sw, &sh), 1);
    EXPECT_LT(sh, 61 - m.line_height);
}

// Lengths stay on the screen and colours within 24 bits: a number outside is kept at the nearest
// end, never wrapped into its field, and said once with the file, the key and the value.
TEST_F(DisplayFile, OutOfRangeNumbersAreClampedAndReported) {
    struct Case {
        const char *ini;
        // Fields differ in type, so each case brings a captureless lambda that converts to this
        // pointer and reads its field as int after the file is loaded.
        int (*stored)();
        int expected;
        const char *printed;
    } cases[] = {
        {"[general]\nline_height=300\n", [] { return (int)Display.metrics.line_height; }, 64,
         "media/config.ini: [general] line_height=300 is out of range, using 64\n"},
        {"[general]\nheader_height=-2\n", [] { return (int)Display.metrics.header_height; }, 0,
         "media/config.ini: [general] header_height=-2 is out of range, using 0\n"},
        {"[general]\nline_space=64\n", [] { return (int)Display.metrics.line_space; }, 64, ""},
        {"[select]\nwidth=257\n", [] { return (int)Display.select_width; }, 64,
         "media/config.ini: [select] width=257 is out of range, using 64\n"},
        // Above 24 bits the top bits would otherwise land in the colour.
        {"[select]\ncolor=1000000\n", [] { return (int)Display.select_color; }, 0xFFFF,
         "media/config.ini: [select] color=1000000 is out of range, using 16777215\n"},
        {"[bargraph]\nfg_color=-1\n", [] { return (int)Display.bargraph.fg_color_zero; }, 0,
         "media/config.ini: [bargraph] fg_color=-1 is out of range, using 0\n"},
    };
    // Limits are inclusive: line_space=64 passes without a message. A width of 257 must give 64,
    // not the 1 its low eight bits would leave. Colours are read as hexadecimal but the limit is
    // printed in decimal, so 16777215 is FFFFFF.
    for (const Case &c : cases) {
        EXPECT_EQ(read_ini(c.ini), c.printed) << c.ini;
        EXPECT_EQ(c.stored(), c.expected) << c.ini;
    }
}
