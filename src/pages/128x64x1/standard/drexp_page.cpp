// Dual rate and expo of aileron, elevator and rudder: one rate and one expo per position of
// the axis's dual-rate switch, with the curve of one row drawn beside them.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"

#include <cstring>

namespace {
typedef enum {
    DREXP_AIL = 0,
    DREXP_ELE,
    DREXP_RUD,
} DREXPType;

constexpr int MAX_SCALAR = 125;
constexpr int MAX_STD_MIXERS = 4;

// Kept for the program's lifetime.
DREXPType drexp_type;
u8 current_pit_mode;

int num_rows;

u8 dest_of(DREXPType type) {
    const MappedSimpleChannels &c = mapped_std_channels;
    return type == DREXP_AIL ? c.aile : type == DREXP_ELE ? c.elev : c.rudd;
}

struct Mixer *shown_mixer() {
    return current_pit_mode < MAX_STD_MIXERS ? std_page->mixer_ptr[current_pit_mode] : nullptr;
}

// The graph follows the row whose value changed or whose selector took the focus.
void show_row(guiObject_t *obj, int row, bool changed) {
    if (changed || (GUI_GetSelected() == obj && row != current_pit_mode)) {
        current_pit_mode = (u8)row;
        GUI_Redraw(&stdgui->graph);
    }
}

const char *axis_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    int type = GUI_TextSelectHelper(drexp_type, DREXP_AIL, DREXP_RUD, (s8)dir, 1, 1, &changed);
    if (changed) {
        drexp_type = (DREXPType)type;
        PAGE_DrExpInit(0);
    }
    static const char *const names[3] = {"AIL", "ELE", "RUD"};
    return _tr(names[drexp_type]);
}

const char *rate_cb(guiObject_t *obj, int dir, void *data) {
    int row = (int)(intptr_t)data;
    struct Mixer *m = row < MAX_STD_MIXERS ? std_page->mixer_ptr[row] : nullptr;
    if (!m) return "";
    u8 changed = 0;
    m->scalar = (s8)GUI_TextSelectHelper(m->scalar, 0, MAX_SCALAR, (s8)dir, 1, 5, &changed);
    show_row(obj, row, changed);
    tfp_snprintf(tempstring, sizeof tempstring, "%d%s", m->scalar, "%");
    return tempstring;
}

const char *expo_cb(guiObject_t *obj, int dir, void *data) {
    int row = (int)(intptr_t)data;
    struct Mixer *m = row < MAX_STD_MIXERS ? std_page->mixer_ptr[row] : nullptr;
    if (!m) return "";
    u8 changed = 0;
    s8 *points = m->curve.points;
    points[0] = (s8)GUI_TextSelectHelper(points[0], -100, 100, (s8)dir, 1, 5, &changed);
    // An edit makes the expo the same on both sides; merely looking at it keeps a
    // two-sided expo as it was.
    if (changed) points[1] = points[0];
    show_row(obj, row, changed);
    if (points[0] == 0) return _tr("LIN");
    tfp_snprintf(tempstring, sizeof tempstring, "%d%s", points[0], "%");
    return tempstring;
}

const char *mode_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return STDMIX_ModeName((PitThroMode)(intptr_t)data);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    void *row = (void *)(intptr_t)absrow;
    GUI_CreateLabelBox(&stdgui->label[relrow], 0, y, 0, h, &Display.font[STYLE_DEFAULT], mode_label_cb,
                       nullptr, row);
    u16 y2 = (u16)(y + Display.metrics.line_space);
    const struct LabelDesc *tiny = &Display.font[STYLE_TINY];
    GUI_CreateTextSelectPlate(&stdgui->value[relrow], 0, y2, 30, h, tiny, nullptr, rate_cb, row);
    GUI_CreateTextSelectPlate(&stdgui->value2[relrow], 31, y2, 36, h, tiny, nullptr, expo_cb, row);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    return col ? (guiObject_t *)&stdgui->value2[relrow] : (guiObject_t *)&stdgui->value[relrow];
}

// A row is a label above its two selectors: two lines, so that the list scrolls a row in
// whose selectors would fall below the screen.
int size_cb(int absrow, void *data) {
    (void)absrow;
    (void)data;
    return 2;
}

s32 graph_cb(s32 xval, void *data) {
    (void)data;
    struct Mixer *m = shown_mixer();
    return m ? CURVE_Evaluate(xval, &m->curve) * m->scalar / 100 : 0;
}

u8 cursor_cb(s16 *x, s16 *y, u8 pos, void *data) {
    (void)data;
    struct Mixer *m = shown_mixer();
    if (pos != 0 || !m) return 0;
    s32 xval = std_page->raw[SRC_NUM(m->src)];
    if (xval > 10000) xval = 10000;
    if (xval < -10000) xval = -10000;
    *x = (s16)xval;
    *y = (s16)STDMIX_EvalMixerCb(xval, m, 12500, -12500);
    return 1;
}
} // namespace

void DREXP_ResetPage() {
    drexp_type = DREXP_AIL;
    current_pit_mode = 0;
}

void PAGE_DrExpInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("");
    memset(std_page, 0, sizeof *std_page);
    num_rows = STDMIX_GetMixers(std_page->mixer_ptr, dest_of(drexp_type), MAX_STD_MIXERS);
    int expected =
        STDMIX_NumSwitchPos(mapped_std_channels.switches[(int)SWITCHFUNC_DREXP_AIL + (int)drexp_type]);
    if (expected <= 0 || num_rows != expected) {
        STDMIX_ShowInvalid();
        return;
    }
    // A row kept from an axis with more positions.
    if (current_pit_mode >= num_rows) current_pit_mode = 0;

    GUI_CreateTextSelectPlate(&stdgui->head_value[0], 0, 0, 60, Display.metrics.header_widget_height,
                              &Display.font[STYLE_DEFAULT], nullptr, axis_cb, nullptr);
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&stdgui->scrollable, 0, header, 76, 64 - header, Display.metrics.line_space,
                         (u8)num_rows, row_cb, getobj_cb, size_cb, nullptr);
    GUI_CreateXYGraph(&stdgui->graph, 77, header, 50, 50, -10000, -10000, 10000, 10000, 0, 0, graph_cb,
                      cursor_cb, nullptr, nullptr);
    GUI_Select1stSelectableObj();
}

void PAGE_DrExpCurvesEvent() {
    if (!(stdgui->graph.header.flags & GUIFLAG_IN_LIST)) return;
    if (MIXER_GetCachedInputs(std_page->raw, 100)) GUI_Redraw(&stdgui->graph);
}
