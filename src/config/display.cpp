// The display settings file "media/config.ini".
#include "config/display.h"
#include "config/ini.h"
#include "gui/gui.h"
#include "screen/lcd.h"

#include <strings.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

struct display_settings Display;

const char *const FONT_VAL[NUM_LABEL_STYLES] = {
    "default",     "modelname",  "title",     "bigbox",       "smallbox", "battery",   "batt_alarm",
    "tiny",        "micro",      "bold",      "narrow",       "small",    "bigboxneg", "smallboxneg",
    "dialogtitle", "dialogbody", "normalbox", "normalboxneg", "section",  "textsel",   "button",
};

const char *const BOX_VAL[LABEL_INVERTED + 1] = {
    "none",    "center",    "fill",  nullptr,     nullptr,    nullptr,
    "outline", "squarebox", nullptr, "underline", "inverted",
};

namespace {
// ---- The file's sections ----
// Every section with its keys; a line goes to the first section that matches. What a key holds
// decides how its value is read: a colour (RGB888 in hexadecimal), a font name, a length in
// pixels (within the screen) or a flag bit.
enum KeyKind : u8 {
    COLOR,     // u16 at the offset
    COLOR_FG3, // the three foreground colours of a bar graph, from the offset on
    FONT_U8,   // font number by name, into a u8
    FONT_U16,  // the same into a u16
    PIXELS,    // u8 length within the screen
    FLAG,      // bit `flag` of Display.flags, set when the number is not 0
    BOX,       // a label's box style by its word
    IGNORED,   // accepted and ignored
};

struct Key {
    const char *name;
    KeyKind kind;
    u16 offset; // in Display, or in a LabelDesc for the label kinds' keys
    u8 flag;
};

#define AT(field) (u16) offsetof(struct display_settings, field)
#define IN_LABEL(field) (u16) offsetof(struct LabelDesc, field)

const Key LABEL_KEYS[] = {
    {"font", FONT_U8, IN_LABEL(font), 0},         {"font_color", COLOR, IN_LABEL(font_color), 0},
    {"bg_color", COLOR, IN_LABEL(fill_color), 0}, {"outline_color", COLOR, IN_LABEL(outline_color), 0},
    {"box_type", BOX, IN_LABEL(style), 0},
};
const Key GENERAL_KEYS[] = {
    {"bat_icon", FLAG, 0, SHOW_BAT_ICON},
    {"header_time", IGNORED, 0, 0},
    {"header_height", PIXELS, AT(metrics.header_height), 0},
    {"header_widget_height", PIXELS, AT(metrics.header_widget_height), 0},
    {"line_height", PIXELS, AT(metrics.line_height), 0},
    {"line_space", PIXELS, AT(metrics.line_space), 0},
};
const Key SELECT_KEYS[] = {
    {"width", PIXELS, AT(select_width), 0},
    {"color", COLOR, AT(select_color), 0},
};
const Key KEYBOARD_KEYS[] = {
    {"font", FONT_U8, AT(keyboard.font), 0},     {"bg_color", COLOR, AT(keyboard.fill_color), 0},
    {"fg_key1", COLOR, AT(keyboard.fg_key1), 0}, {"bg_key1", COLOR, AT(keyboard.bg_key1), 0},
    {"fg_key2", COLOR, AT(keyboard.fg_key2), 0}, {"bg_key2", COLOR, AT(keyboard.bg_key2), 0},
    {"fg_key3", COLOR, AT(keyboard.fg_key3), 0}, {"bg_key3", COLOR, AT(keyboard.bg_key3), 0},
};
const Key LISTBOX_KEYS[] = {
    {"font", FONT_U16, AT(listbox.font), 0},        {"bg_color", COLOR, AT(listbox.bg_color), 0},
    {"fg_color", COLOR, AT(listbox.fg_color), 0},   {"bg_select", COLOR, AT(listbox.bg_select), 0},
    {"fg_select", COLOR, AT(listbox.fg_select), 0},
};
const Key SCROLLBAR_KEYS[] = {
    {"bg_color", COLOR, AT(scrollbar.bg_color), 0},
    {"fg_color", COLOR, AT(scrollbar.fg_color), 0},
};
const Key XYGRAPH_KEYS[] = {
    {"bg_color", COLOR, AT(xygraph.bg_color), 0},
    {"fg_color", COLOR, AT(xygraph.fg_color), 0},
    {"axis_color", COLOR, AT(xygraph.axis_color), 0},
    {"grid_color", COLOR, AT(xygraph.grid_color), 0},
    {"point_color", COLOR, AT(xygraph.point_color), 0},
    {"outline_color", COLOR, AT(xygraph.outline_color), 0},
};
#define BARGRAPH_KEYS(rec, bit)                                                                              \
    {"transparent", FLAG, 0, bit}, {"fg_color", COLOR_FG3, AT(rec.fg_color_pos), 0},                         \
        {"bg_color", COLOR, AT(rec.bg_color), 0}, {"fg_color_pos", COLOR, AT(rec.fg_color_pos), 0},          \
        {"fg_color_neg", COLOR, AT(rec.fg_color_neg), 0},                                                    \
        {"fg_color_zero", COLOR, AT(rec.fg_color_zero), 0},                                                  \
        {"outline_color", COLOR, AT(rec.outline_color), 0},
const Key BARGRAPH_KEYS[] = {BARGRAPH_KEYS(bargraph, BAR_TRANSPARENT)};
const Key TRIM_KEYS[] = {BARGRAPH_KEYS(trim, TRIM_TRANSPARENT)};
#undef BARGRAPH_KEYS
#undef AT
#undef IN_LABEL

enum Match : u8 { PREFIX, EXACT, LABEL_KIND };

struct Section {
    const char *name;
    Match match;
    const Key *keys;
    size_t num_keys;
    bool accepts_all; // unknown keys are accepted and ignored rather than reported
};

template <size_t N> constexpr size_t count(const Key (&)[N]) {
    return N;
}

const Section SECTIONS[] = {
    {"font", LABEL_KIND, LABEL_KEYS, count(LABEL_KEYS), true},
    {"general", PREFIX, GENERAL_KEYS, count(GENERAL_KEYS), false},
    {"select", PREFIX, SELECT_KEYS, count(SELECT_KEYS), false},
    {"keyboard", PREFIX, KEYBOARD_KEYS, count(KEYBOARD_KEYS), false},
    {"listbox", PREFIX, LISTBOX_KEYS, count(LISTBOX_KEYS), false},
    {"scrollbar", PREFIX, SCROLLBAR_KEYS, count(SCROLLBAR_KEYS), false},
    {"xygraph", EXACT, XYGRAPH_KEYS, count(XYGRAPH_KEYS), false},
    {"bargraph", EXACT, BARGRAPH_KEYS, count(BARGRAPH_KEYS), true},
    {"trim", EXACT, TRIM_KEYS, count(TRIM_KEYS), true},
};

bool is(const char *a, const char *b) {
    return strcasecmp(a, b) == 0;
}

// A colour is written as RGB888 in hexadecimal and kept as RGB565.
u16 get_color(const char *section, const char *key, const char *value) {
    u32 v = (u32)CONFIG_ReadNumber(section, key, value, 0, 0xFFFFFF, 16);
    return (u16)((((v >> 19) & 0x1F) << 11) | (((v >> 10) & 0x3F) << 5) | ((v >> 3) & 0x1F));
}

void put16(u8 *at, u16 v) {
    memcpy(at, &v, sizeof v);
}

void apply(const Key &k, u8 *record, const char *section, const char *value) {
    u8 *at = record + k.offset;
    switch (k.kind) {
    case COLOR:
        put16(at, get_color(section, k.name, value));
        break;
    case COLOR_FG3: {
        u16 c = get_color(section, k.name, value);
        for (int i = 0; i < 3; i++)
            put16(at + i * sizeof(u16), c);
        break;
    }
    case FONT_U8:
        *at = FONT_GetFromString(value);
        break;
    case FONT_U16:
        put16(at, FONT_GetFromString(value));
        break;
    case PIXELS:
        *at = (u8)CONFIG_ReadNumber(section, k.name, value, 0, GUI_LCD_HEIGHT);
        break;
    case FLAG:
        Display.flags = (enum DispFlags)(atoi(value) ? (Display.flags | k.flag) : (Display.flags & ~k.flag));
        break;
    case BOX:
        for (int i = 0; i <= LABEL_INVERTED; i++) {
            if (BOX_VAL[i] && is(value, BOX_VAL[i])) {
                enum LabelType style = (enum LabelType)i;
                memcpy(at, &style, sizeof style);
                break;
            }
        }
        break;
    case IGNORED:
        break;
    }
}

int ini_handler(void *, const char *section, const char *name, const char *value) {
    for (const Section &s : SECTIONS) {
        u8 *record = (u8 *)&Display;
        if (s.match == LABEL_KIND) {
            if (strncasecmp(section, s.name, strlen(s.name)) != 0 || strlen(section) < 6) continue;
            // One separator character follows "font": "font:title" and "font_title" alike.
            const char *kind = section + strlen(s.name) + 1;
            int i = 0;
            while (i < NUM_LABEL_STYLES && !is(kind, FONT_VAL[i]))
                i++;
            if (i == NUM_LABEL_STYLES) {
                tfp_printf("Couldn't parse font: %s\n", section);
                return 0;
            }
            record = (u8 *)&Display.font[i];
        } else if (s.match == EXACT ? !is(section, s.name)
                                    : strncasecmp(section, s.name, strlen(s.name)) != 0) {
            continue;
        }
        for (size_t k = 0; k < s.num_keys; k++) {
            if (is(name, s.keys[k].name)) {
                apply(s.keys[k], record, section, value);
                return 1;
            }
        }
        if (s.accepts_all) return 1;
        break;
    }
    tfp_printf("Could not handle [%s] %s=%s\n", section, name, value);
    return 1;
}
} // namespace

u8 CONFIG_ReadDisplay() {
    memset(&Display, 0, sizeof(Display));
    Display.font[STYLE_DEFAULT].font = 7;
    Display.font[STYLE_DEFAULT].font_color = 0xFFFF;
    int result = CONFIG_IniParse("media/config.ini", ini_handler, &Display);
    // Lists divide by their row height: a file without metrics must not make it 0.
    if (Display.metrics.line_height == 0) Display.metrics.line_height = 1;
    if (Display.metrics.line_space == 0) Display.metrics.line_space = 1;
    return (u8)result;
}
