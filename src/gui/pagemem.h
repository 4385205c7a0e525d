// The shared page memory: the widget records and the state of whichever page is shown.
//
// Every page keeps its widgets in gui_objs, which is wiped when the page changes, so the memory
// of all pages together is that of the largest. The page framework owns these records and adds
// one member per page family to each union; the toolkit only relies on the dialog record (so
// that a dialog can open over any page) and on lists keeping widgets for at most
// MAX_VISIBLE_ROWS rows.
#pragma once

#include "buttons.h"
#include "config/model.h"
#include "gui/gui.h"
#include "telemetry.h"

struct dialog_obj {
    guiDialog_t dialog;
};

// ---- Widget records, one per page family ----

struct mainpage_obj {
    guiLabel_t name;
    union {
        guiLabel_t box;
        guiBarGraph_t bar;
        guiImage_t img;
    } elem[NUM_ELEMS];
};

struct menu_obj {
    guiLabel_t idx[MAX_VISIBLE_ROWS];
    guiLabel_t name[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct splash_obj {
    guiLabel_t version;
    guiImage_t splash_image;
};

struct about_obj {
    guiLabel_t label[3];
};

struct chantest_obj {
    guiLabel_t title;
    guiRect_t rect;
    guiLabel_t chan[8];
    guiLabel_t value[8];
    guiBarGraph_t bar[8];
    guiLabel_t page;
    guiScrollable_t scrollable;
};

struct debuglog_obj {
    guiLabel_t line[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct usb_obj {
    guiLabel_t label;
};

struct lang_obj {
    guiLabel_t label[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct datalog_obj {
    guiLabel_t remaining;
    guiLabel_t label[MAX_VISIBLE_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } col2[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct range_obj {
    guiLabel_t label;
};

struct modelpage_obj {
    union {
        guiLabel_t label;
        guiTextSelect_t ts;
        guiButton_t but;
    } col1[MAX_VISIBLE_ROWS];
    union {
        guiLabel_t label;
        guiTextSelect_t ts;
        guiButton_t but;
    } col2[MAX_VISIBLE_ROWS];
    guiButton_t file;
    guiScrollable_t scrollable;
    guiKeyboard_t keyboard;
};

struct txcfg_obj {
    guiLabel_t title[MAX_VISIBLE_ROWS];
    guiLabel_t label[MAX_VISIBLE_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t but;
    } value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct calib_obj {
    guiLabel_t msg;
};

struct modelcfg_obj {
    guiLabel_t label[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct modelload_obj {
    guiImage_t ico; // not used on this display
    guiImage_t image;
    guiScrollable_t scrollable;
    guiLabel_t name[MAX_VISIBLE_ROWS];
};

// One timer's controls; the timer list shows one timer at a time.
struct timer_obj {
    guiLabel_t name;
    guiTextSelect_t type;
    guiLabel_t switchlbl;
    guiTextSelect_t src;
    guiLabel_t startlbl;
    guiTextSelect_t start;
    guiLabel_t resetlbl;
    guiTextSelect_t resetsrc;
    guiLabel_t resetpermlbl;
    guiButton_t resetperm;
    guiButton_t setperm;
};

struct timerpage_obj {
    struct timer_obj timer;
    guiScrollable_t scrollable;
};

struct settimer_obj {
    guiLabel_t oldvalue;
    guiTextSelect_t unit;
    guiTextSelect_t value;
    guiTextSelect_t op;
    guiLabel_t entered;
    guiLabel_t newvalue;
};

// ---- Trims, toggle icons and the reorder list ----

struct trim_obj {
    guiLabel_t steplbl;
    guiLabel_t trimposlbl;
    guiButton_t src[MAX_VISIBLE_ROWS];
    guiTextSelect_t item[MAX_VISIBLE_ROWS];
    guiLabel_t name[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct trim2_obj {
    guiButton_t save;
    guiLabel_t label[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

// Icons a symbol list shows at most: four rows of eight.
constexpr int TOGGLE_SYMBOL_ROWS = 4;
constexpr int TOGGLE_SYMBOLS_PER_ROW = 8;

struct toggleselect_obj {
    guiButton_t revert;
    guiLabel_t switchbox;
    guiLabel_t togglelabel[3];
    guiRect_t separator;
    guiImage_t toggleicon[3];
    guiImage_t symbolicon[TOGGLE_SYMBOL_ROWS * TOGGLE_SYMBOLS_PER_ROW];
    guiRect_t symbolframe;
    guiScrollable_t scrollable;
};

struct reorder_obj {
    guiButton_t up;
    guiButton_t down;
    guiTextSelect_t value;
    guiTextSelect_t copy;
    guiButton_t apply;
    guiButton_t insert;
    guiButton_t remove;
    guiButton_t save;
    guiLabel_t name[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

// ---- Main page configuration, layout editor and telemetry pages ----

struct mainconfig_obj {
    union {
        guiLabel_t label;
        guiButton_t button;
    } col1[MAX_VISIBLE_ROWS];
    union {
        guiTextSelect_t ts;
        guiButton_t button;
    } value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct mainlayout_obj {
    struct LabelDesc desc[5];
    guiRect_t editelem;
    guiLabel_t move;
    guiLabel_t xlbl;
    guiLabel_t ylbl;
    guiLabel_t x;
    guiLabel_t y;
    guiLabel_t elem[NUM_ELEMS];
};

struct telemcfg_obj {
    guiLabel_t idx[MAX_VISIBLE_ROWS];
    guiTextSelect_t name[MAX_VISIBLE_ROWS];
    guiTextSelect_t gtlt[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
    guiLabel_t msg;
};

// Cells of a telemetry monitor screen: the title line and the visible rows.
constexpr int TELEM_HEADER_CELLS = 4;
constexpr int TELEM_ROW_CELLS = 24;

struct telemtest_obj {
    guiLabel_t msg;
    guiLabel_t header[TELEM_HEADER_CELLS];
    guiLabel_t box[TELEM_ROW_CELLS];
    guiScrollable_t scrollable;
};

// The standard-mode pages: a channel list (one or two values per row), a few fixed rows, the
// nine points of a curve and its graph.
struct standard_obj {
    guiLabel_t msg;
    guiLabel_t head_label[2];
    guiTextSelect_t head_value[2];
    guiLabel_t label[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiTextSelect_t value2[MAX_VISIBLE_ROWS];
    guiLabel_t vallbl[9];
    guiTextSelect_t val[9];
    guiXYGraph_t graph;
    guiScrollable_t scrollable;
};

// ---- Advanced mixer pages ----

// The mixer list: a channel button (or label), the template button and the first source.
struct advmixer_obj {
    union {
        guiLabel_t label;
        guiButton_t but;
    } name[MAX_VISIBLE_ROWS];
    guiButton_t tmpl[MAX_VISIBLE_ROWS];
    guiLabel_t src[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
    guiKeyboard_t keyboard;
};

struct advlimit_obj {
    guiLabel_t title;
    guiButton_t revert;
    guiLabel_t label[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiScrollable_t scrollable;
};

struct advcurve_obj {
    guiTextSelect_t name;
    guiButton_t save;
    guiRect_t rule;
    guiLabel_t smoothlbl;
    guiTextSelect_t smooth;
    guiLabel_t pointlbl;
    guiTextSelect_t point;
    guiLabel_t valuelbl;
    guiTextSelect_t value;
    guiXYGraph_t graph;
};

// The template editor: a label line and a value line per row, the curve graph and, for
// complex mixers, the channel bar.
struct advmixcfg_obj {
    guiLabel_t chan;
    guiTextSelect_t tmpl;
    guiButton_t save;
    union {
        guiLabel_t label;
        guiButton_t but;
    } label[MAX_VISIBLE_ROWS];
    guiTextSelect_t value[MAX_VISIBLE_ROWS];
    guiXYGraph_t graph;
    guiBarGraph_t bar;
    guiScrollable_t scrollable;
};

struct gui_objs {
    struct dialog_obj dialog;
    union {
        struct timerpage_obj timerpage;
        struct settimer_obj settimer;
        struct modelload_obj modelload;
        struct modelcfg_obj modelcfg;
        struct txcfg_obj txcfg;
        struct calib_obj calib;
        struct modelpage_obj modelpage;
        struct mainpage_obj mainpage;
        struct menu_obj menu;
        struct splash_obj splash;
        struct about_obj about;
        struct chantest_obj chantest;
        struct debuglog_obj debuglog;
        struct usb_obj usb;
        struct lang_obj lang;
        struct datalog_obj datalog;
        struct range_obj range;
        struct standard_obj stdmix;
        struct trim_obj trim;
        struct trim2_obj trim2;
        struct toggleselect_obj toggleselect;
        struct reorder_obj reorder;
        struct mainconfig_obj mainconfig;
        struct mainlayout_obj mainlayout;
        struct telemcfg_obj telemcfg;
        struct telemtest_obj telemtest1;
        struct advmixer_obj advmixer;
        struct advlimit_obj advlimit;
        struct advcurve_obj advcurve;
        struct advmixcfg_obj advmixcfg;
    } u;
};

// ---- Page state, one per page family; kept across page changes ----

struct main_page {
    buttonAction_t action; // not used on this display
    u8 ignore_release;     // not used on this display
    s16 battery;           // the voltage shown, in millivolts
    s32 elem[NUM_ELEMS];   // the value each element shows
};

struct menu_page {
    u8 menu_id;
};

enum monitor_type {
    MONITOR_MIXEROUTPUT = 0,
    MONITOR_RAWINPUT = 1,
    MONITOR_BUTTONTEST = 2,
};

struct chantest_page {
    u8 type; // enum monitor_type; other pages share this memory, so any byte may be found here
    u8 num_bars;
    u8 is_locked;
    s16 pctvalue[NUM_CHANNELS]; // the value last shown on each bar, in percent
    buttonAction_t action;
};

struct usb_page {
    buttonAction_t action; // the page's own registration on ENTER
};

struct range_page {
    int testing;            // 1 while the test runs
    enum TxPower old_power; // the power to restore
};

struct model_page {
    char iconstr[24];
    char fixed_id[7];
    u8 file_state;
    u8 last_mixermode; // not used on this display
    u8 last_txpower;
    u16 total_items;
    u8 menu_type;
    enum ModelType modeltype;
};

// The set-permanent-timer page: values in milliseconds.
struct settimer_page {
    u8 index;      // the timer
    u32 old_value; // its value when the page opened
    u32 new_value; // what leaving the page stores
    u8 hms[3];     // the entered hours, minutes and seconds
    u16 unit;      // the unit edited: 321 second, 322 minute, 323 hour
    u16 op;        // 100 set, 101 add
};

// The advanced mixer pages: the mixer list, the template editor, the limits page and the curve
// editor share this state; the mixer list clears it when it opens.
struct curve_edit {
    struct Curve curve;   // the working copy
    struct Curve *parent; // the curve edited
    s8 pointnum;          // the selected point; -1 both sides of a two-sided curve at once
    u8 reverse;           // the mixer's source is inverted: the graph mirrors the input
};

struct mixer_page {
    buttonAction_t action;
    guiObject_t *firstObj;
    struct Mixer mixer[10];
    struct Mixer *mixer_ptr[4];
    struct Mixer *cur_mixer;
    struct Limit *limit;
    u8 max_scroll;
    u8 channel;
    u8 num_mixers;
    u8 num_complex_mixers;
    u8 link_curves; // bit 0 mid rate, bit 1 low rate follow the high rate's curve
    u8 entries_per_page;
    s32 raw[NUM_SOURCES + 1];
    u8 list[NUM_CHANNELS];
    enum TemplateType cur_template;
    struct curve_edit edit;
};

struct trim_page {
    u8 modifying_trim;
    u8 index;         // the trim being edited
    struct Trim trim; // the working copy
};

struct toggle_select_page {
    u8 tglicons[3]; // the element's icons when the editor opened, for Revert
    u8 tglidx;      // the layout element
};

struct layout_page {
    u8 newelem;   // the type an "Add" creates
    u8 long_press; // a long ENTER is in progress in the editor
    u16 selected_x;
    u16 selected_y;
    u16 selected_w;
    u16 selected_h;
    int selected_for_move; // the element being moved, -1 for none
};

struct telemtest_page {
    void (*return_page)(int page); // not used here
    int return_val;                // not used here
    struct Telemetry telem;        // the record at the previous update
    struct LabelDesc font;         // the look of the values
};

struct pagemem {
    union {
        struct settimer_page settimer_page;
        struct model_page model_page;
        struct main_page main_page;
        struct menu_page menu_page;
        struct chantest_page chantest_page;
        struct usb_page usb_page;
        struct range_page range_page;
        struct trim_page trim_page;
        struct toggle_select_page toggle_select_page;
        struct layout_page layout_page;
        struct telemtest_page telemtest_page;
        struct mixer_page mixer_page;
    } u;
    u8 modal_page; // always 0 on this display
};

extern struct gui_objs gui_objs;
extern struct pagemem pagemem;
