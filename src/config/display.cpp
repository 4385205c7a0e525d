// The display settings file "media/config.ini".
#include "config/display.h"
#include "config/ini.h"
#include "screen/lcd.h"

#include <strings.h>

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
const char SECTION_FONT[] = "font";
const char SECTION_GENERAL[] = "general";
const char SECTION_SELECT[] = "select";
const char SECTION_KEYBOARD[] = "keyboard";
const char SECTION_LISTBOX[] = "listbox";
const char SECTION_SCROLLBAR[] = "scrollbar";
const char SECTION_XYGRAPH[] = "xygraph";
const char SECTION_BARGRAPH[] = "bargraph";
const char SECTION_TRIM[] = "trim";

bool is(const char *a, const char *b) {
    return strcasecmp(a, b) == 0;
}
template <size_t N> bool begins(const char *section, const char (&prefix)[N]) {
    return strncasecmp(section, prefix, N - 1) == 0;
}

// A colour is written as RGB888 in hexadecimal and kept as RGB565.
u16 get_color(const char *value) {
    u32 v = (u32)strtol(value, nullptr, 16);
    return (u16)((((v >> 19) & 0x1F) << 11) | (((v >> 10) & 0x3F) << 5) | ((v >> 3) & 0x1F));
}

void set_flag(struct display_settings *d, u8 bit, bool on) {
    d->flags = (enum DispFlags)(on ? (d->flags | bit) : (d->flags & ~bit));
}

// Applies one line of a label kind's section; every key is accepted.
void set_label(struct LabelDesc *l, const char *name, const char *value) {
    if (is(name, "font")) {
        l->font = FONT_GetFromString(value);
    } else if (is(name, "font_color")) {
        l->font_color = get_color(value);
    } else if (is(name, "bg_color")) {
        l->fill_color = get_color(value);
    } else if (is(name, "outline_color")) {
        l->outline_color = get_color(value);
    } else if (is(name, "box_type")) {
        for (int i = 0; i <= LABEL_INVERTED; i++) {
            if (BOX_VAL[i] && is(value, BOX_VAL[i])) {
                l->style = (enum LabelType)i;
                break;
            }
        }
    }
}

u16 *bargraph_color(struct disp_bargraph *g, const char *name) {
    if (is(name, "bg_color")) return &g->bg_color;
    if (is(name, "fg_color_pos")) return &g->fg_color_pos;
    if (is(name, "fg_color_neg")) return &g->fg_color_neg;
    if (is(name, "fg_color_zero")) return &g->fg_color_zero;
    if (is(name, "outline_color")) return &g->outline_color;
    return nullptr;
}

int ini_handler(void *user, const char *section, const char *name, const char *value) {
    struct display_settings *d = (struct display_settings *)user;
    if (begins(section, SECTION_FONT) && strlen(section) >= 6) {
        // One separator character follows "font": "font:title" and "font_title" alike.
        const char *kind = section + sizeof SECTION_FONT;
        for (int i = 0; i < NUM_LABEL_STYLES; i++) {
            if (is(kind, FONT_VAL[i])) {
                set_label(&d->font[i], name, value);
                return 1;
            }
        }
        tfp_printf("Couldn't parse font: %s\n", section);
        return 0;
    }
    if (begins(section, SECTION_GENERAL)) {
        struct disp_metrics *m = &d->metrics;
        if (is(name, "bat_icon")) {
            set_flag(d, SHOW_BAT_ICON, atoi(value) != 0);
            return 1;
        }
        if (is(name, "header_time")) return 1;
        u8 *metric = is(name, "header_height")          ? &m->header_height
                     : is(name, "header_widget_height") ? &m->header_widget_height
                     : is(name, "line_height")          ? &m->line_height
                     : is(name, "line_space")           ? &m->line_space
                                                        : nullptr;
        if (metric) {
            *metric = (u8)atoi(value);
            return 1;
        }
    }
    if (begins(section, SECTION_SELECT)) {
        if (is(name, "width")) {
            d->select_width = (u8)atoi(value);
            return 1;
        }
        if (is(name, "color")) {
            d->select_color = get_color(value);
            return 1;
        }
    }
    if (begins(section, SECTION_KEYBOARD)) {
        struct disp_keyboard *k = &d->keyboard;
        if (is(name, "font")) {
            k->font = FONT_GetFromString(value);
            return 1;
        }
        u16 *color = is(name, "bg_color")  ? &k->fill_color
                     : is(name, "fg_key1") ? &k->fg_key1
                     : is(name, "bg_key1") ? &k->bg_key1
                     : is(name, "fg_key2") ? &k->fg_key2
                     : is(name, "bg_key2") ? &k->bg_key2
                     : is(name, "fg_key3") ? &k->fg_key3
                     : is(name, "bg_key3") ? &k->bg_key3
                                           : nullptr;
        if (color) {
            *color = get_color(value);
            return 1;
        }
    }
    if (begins(section, SECTION_LISTBOX)) {
        struct disp_listbox *l = &d->listbox;
        if (is(name, "font")) {
            l->font = FONT_GetFromString(value);
            return 1;
        }
        u16 *color = is(name, "bg_color")    ? &l->bg_color
                     : is(name, "fg_color")  ? &l->fg_color
                     : is(name, "bg_select") ? &l->bg_select
                     : is(name, "fg_select") ? &l->fg_select
                                             : nullptr;
        if (color) {
            *color = get_color(value);
            return 1;
        }
    }
    if (begins(section, SECTION_SCROLLBAR)) {
        u16 *color = is(name, "bg_color")   ? &d->scrollbar.bg_color
                     : is(name, "fg_color") ? &d->scrollbar.fg_color
                                            : nullptr;
        if (color) {
            *color = get_color(value);
            return 1;
        }
    }
    if (is(section, SECTION_XYGRAPH)) {
        struct disp_xygraph *g = &d->xygraph;
        u16 *color = is(name, "bg_color")        ? &g->bg_color
                     : is(name, "fg_color")      ? &g->fg_color
                     : is(name, "axis_color")    ? &g->axis_color
                     : is(name, "grid_color")    ? &g->grid_color
                     : is(name, "point_color")   ? &g->point_color
                     : is(name, "outline_color") ? &g->outline_color
                                                 : nullptr;
        if (color) {
            *color = get_color(value);
            return 1;
        }
    }
    if (is(section, SECTION_BARGRAPH) || is(section, SECTION_TRIM)) {
        bool trim = is(section, SECTION_TRIM);
        struct disp_bargraph *g = trim ? &d->trim : &d->bargraph;
        if (is(name, "transparent")) {
            set_flag(d, trim ? TRIM_TRANSPARENT : BAR_TRANSPARENT, atoi(value) != 0);
        } else if (is(name, "fg_color")) {
            g->fg_color_pos = g->fg_color_neg = g->fg_color_zero = get_color(value);
        } else if (u16 *color = bargraph_color(g, name)) {
            *color = get_color(value);
        }
        return 1;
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
