// The look of the interface, read from "media/config.ini" into `Display`.
#pragma once

#include "common.h"

// Box styles of labels; the label widget draws them.
enum LabelType {
    LABEL_NO_BOX = 0,
    LABEL_CENTER = 1,
    LABEL_FILL = 2,
    LABEL_TRANSPARENT = 3,
    LABEL_LEFT = 4,
    LABEL_RIGHT = 5,
    LABEL_BOX = 6,
    LABEL_SQUAREBOX = 7,
    LABEL_BRACKET = 8,
    LABEL_UNDERLINE = 9,
    LABEL_INVERTED = 10,
};

// The look of one kind of label.
struct LabelDesc {
    u8 font; // font number; 0 = the font of the default style
    enum LabelType style;
    u16 font_color;
    u16 fill_color;
    u16 outline_color;
};

// Label kinds: indexes into Display.font, in the order of their names in FONT_VAL.
enum LabelStyle {
    STYLE_DEFAULT = 0,
    STYLE_MODELNAME,
    STYLE_TITLE,
    STYLE_BIGBOX,
    STYLE_SMALLBOX,
    STYLE_BATTERY,
    STYLE_BATT_ALARM,
    STYLE_TINY,
    STYLE_MICRO,
    STYLE_BOLD,
    STYLE_NARROW,
    STYLE_SMALL,
    STYLE_BIGBOXNEG,
    STYLE_SMALLBOXNEG,
    STYLE_DIALOGTITLE,
    STYLE_DIALOGBODY,
    STYLE_NORMALBOX,
    STYLE_NORMALBOXNEG,
    STYLE_SECTION,
    STYLE_TEXTSEL,
    STYLE_BUTTON,
    NUM_LABEL_STYLES,
};
// The names of the label kinds in the file ("default", "modelname", ...).
extern const char *const FONT_VAL[NUM_LABEL_STYLES];
// The box words of the file, indexed by LabelType; styles without a word are null.
extern const char *const BOX_VAL[LABEL_INVERTED + 1];

enum DispFlags : u8 {
    BAR_TRANSPARENT = 1,
    TRIM_TRANSPARENT = 2,
    SHOW_TIME = 64,
    SHOW_BAT_ICON = 128,
};

struct disp_keyboard {
    u16 fill_color;
    u16 fg_key1;
    u16 bg_key1;
    u16 fg_key2;
    u16 bg_key2;
    u16 fg_key3;
    u16 bg_key3;
    u8 font;
};

struct disp_listbox {
    u16 font;
    u16 bg_color;
    u16 fg_color;
    u16 bg_select;
    u16 fg_select;
    u16 bg_bar;
    u16 fg_bar;
};

struct disp_scrollbar {
    u16 bg_color;
    u16 fg_color;
};

struct disp_metrics {
    u8 header_height;
    u8 header_widget_height;
    u8 line_height;
    u8 line_space;
};

struct disp_bargraph {
    u16 bg_color;
    u16 fg_color_pos;
    u16 fg_color_neg;
    u16 fg_color_zero;
    u16 outline_color;
};

struct disp_xygraph {
    u16 bg_color;
    u16 fg_color;
    u16 grid_color;
    u16 axis_color;
    u16 point_color;
    u16 outline_color;
};

struct display_settings {
    struct LabelDesc font[NUM_LABEL_STYLES];
    struct disp_keyboard keyboard;
    struct disp_listbox listbox;
    struct disp_scrollbar scrollbar;
    struct disp_metrics metrics;
    struct disp_bargraph bargraph;
    struct disp_xygraph xygraph;
    struct disp_bargraph trim;
    u16 select_color;
    u8 select_width;
    enum DispFlags flags;
};

extern struct display_settings Display;

// Fills Display from "media/config.ini" (defaults where the file says nothing); returns the
// low byte of the reader's result, 0 when no line was in error.
u8 CONFIG_ReadDisplay();
