// The template editor: every mixer of one destination at once, through its template (none,
// simple, expo and dual rates, complex, cyclic). It edits copies of the mixers and stores them
// only on Save; the graph (and for complex mixers the channel bar) previews the result on the
// page's own copy of the inputs.
#include "pages/128x64x1/advanced/mixer_page.h"

#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/128x64x1/pages.h"

#include <cstring>
#include <iterator>

namespace {
struct advmixcfg_obj *const gui = &gui_objs.u.advmixcfg;
// Editing state shared by the functions below. MIXPAGE_EditTemplate fills it before the page
// opens, the row callbacks change it, and MIXPAGE_StoreMixers writes it to the model. cur_mixer
// must point into mp->mixer, because cur_index gets its number by pointer subtraction.
struct mixer_page *const mp = &pagemem.u.mixer_page;

constexpr int MAX_MIXERS = 10;
constexpr int BODY_W = 64, TEXT_W = 60;
constexpr int GRAPH_X = 77, GRAPH_Y = 16, GRAPH_SIZE = 48;
constexpr int BAR_X = 70, BAR_Y = 15, BAR_W = 5, BAR_H = 48;

// Scroll position handed to PAGE_SetScrollable. It lives outside the page data, and only
// MIXPAGE_EditTemplate resets it here, so rebuilding the body does not clear it.
u16 current_selected;

enum Field {
    F_NONE,
    F_SRC,
    F_CURVE,
    F_SCALE,
    F_OFFSET,
    F_SWITCH,
    F_MUX,
    F_NUM_MIXERS,
    F_PAGE,
    F_TRIM,
};

// One row of a body: what its label line shows and what its value line edits, on which mixer.
struct Row {
    const char *label;
    Field field;
    s8 mixer;        // -1: the shown mixer (complex)
    u8 label_button; // the label is a button: 1 mid-rate link, 2 low-rate link, 3 trim
    u8 underline;
};

// The labels are only marked with _tr_noop, as the table is constexpr; label_cb translates them
// when a row is drawn.
constexpr Row SIMPLE_ROWS[] = {
    {_tr_noop("Src"), F_SRC, 0, 0, 0},
    {_tr_noop("Curve"), F_CURVE, 0, 0, 0},
    {_tr_noop("Scale"), F_SCALE, 0, 0, 0},
    {_tr_noop("Offset"), F_OFFSET, 0, 0, 0},
};
// Mixer 0 is the high rate, 1 the mid rate and 2 the low rate. The labels of the scale rows are
// only suffixes that label_cb appends to "Scale".
constexpr Row EXPO_ROWS[] = {
    {_tr_noop("Src"), F_SRC, 0, 0, 0},
    {_tr_noop("High-Rate"), F_CURVE, 0, 0, 0},
    {"", F_SCALE, 0, 0, 0},
    {_tr_noop("Switch1"), F_SWITCH, 1, 0, 1},
    {_tr_noop("Mid-Rate"), F_CURVE, 1, 1, 0},
    {"1", F_SCALE, 1, 0, 0},
    {_tr_noop("Switch2"), F_SWITCH, 2, 0, 1},
    {_tr_noop("Low-Rate"), F_CURVE, 2, 2, 0},
    {"2", F_SCALE, 2, 0, 0},
};
// Every row uses mixer -1, so the same rows serve whichever mixer is shown. The position of the
// Page row matters: value_cb returns the focus to row 1 by number after a page change.
constexpr Row COMPLEX_ROWS[] = {
    {_tr_noop("Mixers"), F_NUM_MIXERS, -1, 0, 0},
    {_tr_noop("Page"), F_PAGE, -1, 0, 0},
    {_tr_noop("Switch"), F_SWITCH, -1, 0, 0},
    {_tr_noop("Mux"), F_MUX, -1, 0, 0},
    {_tr_noop("Src"), F_SRC, -1, 0, 0},
    {_tr_noop("Curve"), F_CURVE, -1, 0, 0},
    {_tr_noop("Scale"), F_SCALE, -1, 0, 0},
    {_tr_noop("Offset"), F_OFFSET, -1, 0, 0},
    {"", F_TRIM, -1, 3, 0},
};

struct Body {
    const Row *rows;
    int count;
};

Body body() {
    switch (mp->cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        return {SIMPLE_ROWS, (int)std::size(SIMPLE_ROWS)};
    case MIXERTEMPLATE_EXPO_DR:
        return {EXPO_ROWS, (int)std::size(EXPO_ROWS)};
    case MIXERTEMPLATE_COMPLEX:
        return {COMPLEX_ROWS, (int)std::size(COMPLEX_ROWS)};
    default:
        return {nullptr, 0};
    }
}

bool is_heli() {
    return Model.type == MODELTYPE_HELI;
}

// Relies on the cyclic templates having consecutive enum values.
bool is_cyclic(int t) {
    return t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3;
}

int cur_index() {
    return (int)(mp->cur_mixer - mp->mixer);
}

struct Mixer *row_mixer(const Row &row) {
    return row.mixer < 0 ? mp->cur_mixer : &mp->mixer[row.mixer];
}

// Bit 0 of link_curves belongs to rate 1 and bit 1 to rate 2. Rate 0 must not be passed, since it
// would shift by -1.
bool rate_linked(int rate) {
    return mp->link_curves & (1 << (rate - 1));
}

bool rate_has_switch(int rate) {
    return mp->mixer[rate].sw != 0;
}

// ---- Keeping the mixers to the template's rules ----

void sync_mixers() {
    struct Mixer *m = mp->mixer;
    switch (mp->cur_template) {
    case MIXERTEMPLATE_SIMPLE:
        m[0].sw = 0;
        MIXER_SET_MUX(&m[0], MUX_REPLACE);
        mp->num_mixers = 1;
        break;
    case MIXERTEMPLATE_EXPO_DR:
        // The high rate has no switch, so it is the base that applies when neither other rate is
        // switched on.
        m[0].sw = 0;
        MIXER_SET_MUX(&m[0], MUX_REPLACE);
        m[0].offset = 0;
        mp->num_mixers = 1;
        for (int i = 1; i < 3; i++) {
            // The other rates take source, destination and trim from mixer 0, and a linked rate
            // takes its curve too. Scale and switch remain their own. A rate counts as a mixer
            // only once it has a switch: with only Switch2 set, num_mixers is 2.
            m[i].src = m[0].src;
            m[i].dest = m[0].dest;
            MIXER_SET_MUX(&m[i], MUX_REPLACE);
            m[i].offset = 0;
            MIXER_SET_APPLY_TRIM(&m[i], MIXER_APPLY_TRIM(&m[0]));
            if (rate_linked(i)) m[i].curve = m[0].curve;
            if (m[i].sw) mp->num_mixers++;
        }
        break;
    case MIXERTEMPLATE_COMPLEX:
        // Keeps at least one mixer, so that cur_mixer and the Page range 0 to num_complex_mixers -
        // 1 have something to refer to.
        if (mp->num_complex_mixers < 1) mp->num_complex_mixers = 1;
        if (mp->num_complex_mixers > MAX_MIXERS) mp->num_complex_mixers = MAX_MIXERS;
        mp->num_mixers = mp->num_complex_mixers;
        break;
    default:
        mp->num_mixers = 0;
        break;
    }
}

// The mixers a save stores, in order; returns their count.
int stored_mixers(struct Mixer *out) {
    sync_mixers();
    if (mp->cur_template != MIXERTEMPLATE_EXPO_DR) {
        memcpy(out, mp->mixer, sizeof(struct Mixer) * mp->num_mixers);
        return mp->num_mixers;
    }
    // Rates without a switch are left out and the rest close up. With only Switch2 set, mixers 0
    // and 2 are stored as entries 0 and 1.
    int n = 0;
    out[n++] = mp->mixer[0];
    for (int i = 1; i < 3; i++)
        if (rate_has_switch(i)) out[n++] = mp->mixer[i];
    return n;
}

// ---- Graph and bar ----

s32 eval_mixer_cb(s32 xval, void *data) {
    (void)data;
    struct Mixer *m = mp->cur_mixer;
    if (SRC_IS_INVERTED(m->src)) xval = -xval;
    s32 y = CURVE_Evaluate(xval, &m->curve);
    // Scale is a percentage, while the graph counts 100 units per percent. A curve result of 5000
    // with scale 50 and offset 10 gives 2500 + 1000 = 3500. The result is then held to the graph's
    // range of -12500 to 12500.
    y = y * m->scalar / 100 + m->offset * 100;
    if (y > 12500) y = 12500;
    if (y < -12500) y = -12500;
    return y;
}

// Gives the graph a single marker, at position 0; later positions return 0 to end the list. The
// raw input is clamped to the graph's x range, and y comes from the same function as the curve, so
// the marker sits on the line. Inversion is left to eval_mixer_cb, or it would be applied twice.
u8 curpos_cb(s16 *x, s16 *y, u8 pos, void *data) {
    if (pos != 0) return 0;
    s32 v = mp->raw[SRC_NUM(mp->cur_mixer->src)];
    if (v > 10000) v = 10000;
    if (v < -10000) v = -10000;
    *x = (s16)v;
    *y = (s16)eval_mixer_cb(v, data);
    return 1;
}

s32 bar_cb(void *data) {
    (void)data;
    // A scratch copy: the preview must not touch the live values or the page's input cache.
    s32 values[NUM_SOURCES + 1];
    memcpy(values, mp->raw, sizeof values);
    for (int i = 0; i < NUM_MIXERS; i++) {
        // Mixers of the other destinations run first, so that an edited mixer which reads another
        // channel finds its value computed. The model's own mixers for this channel are skipped
        // because the edited copies take their place below. The first entry without a source ends
        // the list.
        struct Mixer m = Model.mixers[i];
        if (SRC_NUM(m.src) == 0) break;
        if (m.dest != mp->channel) MIXER_ApplyMixer(&m, values, nullptr);
    }
    for (int i = 0; i < mp->num_mixers; i++) {
        struct Mixer m = mp->mixer[i];
        MIXER_ApplyMixer(&m, values, nullptr);
    }
    // The channel's limits, taken when the editor opened, are applied last, and the result is
    // clamped to the bar's range.
    s32 v = MIXER_ApplyLimits(mp->channel, mp->limit, values, nullptr, APPLY_ALL);
    if (v > 10000) v = 10000;
    if (v < -10000) v = -10000;
    return v;
}

// ---- Rows ----

const Row *row_of(int absrow) {
    Body b = body();
    return absrow >= 0 && absrow < b.count ? &b.rows[absrow] : nullptr;
}

void redraw_values() {
    // The in-scrollable flag picks out the widgets that are in the list now; a short body or the
    // last rows may leave other slots unused.
    for (int r = 0; r < MAX_VISIBLE_ROWS; r++)
        if (gui->value[r].header.flags & GUIFLAG_IN_SCROLLABLE) GUI_Redraw(&gui->value[r]);
    for (int r = 0; r < MAX_VISIBLE_ROWS; r++)
        if (gui->label[r].label.header.flags & GUIFLAG_IN_SCROLLABLE) GUI_Redraw(&gui->label[r]);
}

// A fixed curve does not depend on its input, so the source matters only with some other curve. In
// the expo template one source serves all rates, so a single non-fixed curve on a rate in use is
// enough to enable it.
bool source_enabled() {
    if (mp->cur_template == MIXERTEMPLATE_EXPO_DR) {
        if (CURVE_TYPE(&mp->mixer[0].curve) != CURVE_FIXED) return true;
        for (int i = 1; i < 3; i++)
            if (rate_has_switch(i) && CURVE_TYPE(&mp->mixer[i].curve) != CURVE_FIXED) return true;
        return false;
    }
    return CURVE_TYPE(&mp->cur_mixer->curve) != CURVE_FIXED;
}

// Whether a row's value can be changed now.
bool value_enabled(const Row &row) {
    // A mid or low rate without a switch is not in use, so its rows are locked, except the switch
    // row, which is the way to turn it on. A linked curve is locked because sync_mixers would
    // overwrite any change with mixer 0's curve.
    if (mp->cur_template == MIXERTEMPLATE_EXPO_DR && row.mixer > 0 && row.field != F_SWITCH) {
        if (!rate_has_switch(row.mixer)) return false;
        if (row.field == F_CURVE && rate_linked(row.mixer)) return false;
    }
    if (row.field == F_SRC) return source_enabled();
    return true;
}

// Reapplies to the visible rows the same enable rules that row_cb sets on creation, since one edit
// can lock or unlock others. Choosing Switch1, for example, frees the mid-rate curve button and
// scale.
void update_enables() {
    for (int rel = 0; rel < MAX_VISIBLE_ROWS; rel++) {
        guiTextSelect_t *ts = &gui->value[rel];
        if (!(ts->header.flags & GUIFLAG_IN_SCROLLABLE) || !ts->cb_data) continue;
        const Row &row = *(const Row *)ts->cb_data;
        GUI_TextSelectEnable(ts, value_enabled(row));
        if (row.field == F_CURVE || row.field == F_SRC) GUI_TextSelectEnablePress(ts, value_enabled(row));
        // A label slot holds either a button or a plain label box, so the type is checked before
        // it is treated as a button.
        guiButton_t *but = &gui->label[rel].but;
        if ((but->header.flags & GUIFLAG_IN_SCROLLABLE) && but->header.Type == Button && row.label_button &&
            row.label_button < 3)
            GUI_ButtonEnable(&but->header, rate_has_switch(row.label_button));
    }
}

// Common last step of an edit. The mixers must be synced first, because the enable states, the
// texts and the graph are all derived from the synced values.
void after_edit() {
    sync_mixers();
    update_enables();
    redraw_values();
    MIXPAGE_RedrawGraphs();
}

s8 step_percent(s8 v, int dir) {
    return (s8)GUI_TextSelectHelper(v, -125, 125, (s8)dir, 1, 5, nullptr);
}

// The text is in the shared tempstring, so it lasts only until the next use of that buffer.
const char *number(int v) {
    tfp_snprintf(tempstring, sizeof tempstring, "%d", v);
    return tempstring;
}

void open_curve_editor(struct Mixer *m) {
    // Curve types up to CURVE_FIXED do not open the editor.
    if (CURVE_TYPE(&m->curve) <= CURVE_FIXED) return;
    // The curve editor gets a pointer to the working copy, not to the model's curve. For expo the
    // inversion is read from mixer 0, whose source all the rates share.
    mp->edit.parent = &m->curve;
    mp->edit.reverse =
        SRC_IS_INVERTED(mp->mixer[mp->cur_template == MIXERTEMPLATE_EXPO_DR ? 0 : cur_index()].src);
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

const char *reorder_name_cb(u8 idx) {
    if (idx == 0) return "";
    if (idx == 255) return _tr("New");
    tfp_snprintf(tempstring, sizeof tempstring, "%s %d", _tr("Mixer"), idx);
    return tempstring;
}

// Rebuilds the mixer array from the reordered list: 1 to MAX_MIXERS names an old mixer, 255 a new
// one, and 0 ends the list. With mixer 1 shown, the list 3, 1, 255, 0 gives old mixer 3, old mixer
// 1 and a new one, and index 1 is shown. A null list changes nothing.
void reorder_return_cb(u8 *list) {
    if (!list) return;
    struct Mixer old[MAX_MIXERS];
    // Entries are written over the same array they are read from, so the sources have to come from
    // a copy.
    memcpy(old, mp->mixer, sizeof old);
    int shown = cur_index();
    int count = 0, new_cur = -1;
    for (int i = 0; i < MAX_MIXERS; i++) {
        u8 v = list[i];
        if (v == 0) break;
        if (v == 255) {
            memset(&mp->mixer[count], 0, sizeof mp->mixer[count]);
            MIXER_InitMixer(&mp->mixer[count], mp->channel);
            // A source number of 0 marks an empty mixer, so a new one starts with source 1.
            mp->mixer[count].src = 1;
        } else if (v <= MAX_MIXERS) {
            mp->mixer[count] = old[v - 1];
            if (v - 1 == shown) new_cur = count;
        } else {
            continue;
        }
        count++;
    }
    if (count == 0) {
        // An empty list keeps the mixers as they were.
        memcpy(mp->mixer, old, sizeof old);
        return;
    }
    // If the shown mixer was dropped from the list, the last one is shown instead, which keeps
    // cur_mixer inside the new count.
    mp->num_complex_mixers = (u8)count;
    mp->cur_mixer = &mp->mixer[new_cur >= 0 ? new_cur : count - 1];
}

// Steps the row's value by dir and returns its text. input_cb also calls it with dir 0, just to
// get the text.
const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    const Row &row = *(const Row *)data;
    struct Mixer *m = row_mixer(row);
    u8 changed = 0;
    switch (row.field) {
    case F_SRC:
        // Returning before INPUT_SelectSource keeps the stored source untouched while it is
        // disabled, so it is back once a curve needs it.
        if (!source_enabled()) return _tr("None");
        m->src = (u8)INPUT_SelectSource(m->src, dir, &changed);
        if (changed) after_edit();
        return INPUT_SourceName(tempstring, m->src);
    case F_SWITCH:
        m->sw = (u8)INPUT_SelectSource(m->sw, dir, &changed);
        if (changed) after_edit();
        return INPUT_SourceName(tempstring, m->sw);
    case F_CURVE: {
        if (mp->cur_template == MIXERTEMPLATE_EXPO_DR && row.mixer > 0 && rate_linked(row.mixer))
            return _tr("Linked");
        int t =
            GUI_TextSelectHelper(CURVE_TYPE(&m->curve), CURVE_NONE, CURVE_13POINT, (s8)dir, 1, 1, &changed);
        if (changed) {
            CURVE_SET_TYPE(&m->curve, t);
            after_edit();
        }
        return CURVE_GetName(tempstring, &m->curve);
    }
    case F_SCALE:
        m->scalar = step_percent(m->scalar, dir);
        // Scale and offset have no changed flag here, so any step counts as an edit, even one that
        // stops at the limit of 125.
        if (dir) after_edit();
        return number(m->scalar);
    case F_OFFSET:
        m->offset = step_percent(m->offset, dir);
        if (dir) after_edit();
        return number(m->offset);
    case F_MUX: {
        static const char *const names[MUX_LAST] = {_tr_noop("replace"), _tr_noop("mult"), _tr_noop("add"),
                                                    _tr_noop("max"),     _tr_noop("min"),  _tr_noop("delay")};
        // A stored mux outside the name table is shown as replace, which keeps the index into
        // names in range.
        int mux = MIXER_MUX(m) < MUX_LAST ? MIXER_MUX(m) : MUX_REPLACE;
        mux = GUI_TextSelectHelper(mux, MUX_REPLACE, MUX_LAST - 1, (s8)dir, 1, 1, &changed);
        if (changed) {
            MIXER_SET_MUX(m, mux);
            after_edit();
        }
        return _tr(names[mux]);
    }
    case F_NUM_MIXERS: {
        int old = mp->num_complex_mixers;
        // The lower bound is the shown mixer's number, so lowering the count cannot remove it:
        // with the third of five shown, the range is 3 to 10. Mixers beyond the count stay in the
        // array and return with their settings when it is raised. Those with no source get source
        // 1, as 0 would mark them empty.
        int n = GUI_TextSelectHelper(old, cur_index() + 1, MAX_MIXERS, (s8)dir, 1, 1, &changed);
        if (changed) {
            for (int i = old; i < n; i++)
                if (SRC_NUM(mp->mixer[i].src) == 0) mp->mixer[i].src = 1;
            mp->num_complex_mixers = (u8)n;
            after_edit();
        }
        return number(mp->num_complex_mixers);
    }
    case F_PAGE: {
        int page = GUI_TextSelectHelper(cur_index(), 0, mp->num_complex_mixers - 1, (s8)dir, 1, 1, &changed);
        if (changed) {
            // The shown mixer is switched before the rebuild, since MIXPAGE_ChangeTemplate keeps a
            // cur_mixer that lies within the count. The row reference stays valid through the
            // rebuild because it refers to the constant table, not to a widget.
            mp->cur_mixer = &mp->mixer[page];
            MIXPAGE_ChangeTemplate(0);
            // The rebuilt body keeps the focus on this row.
            guiObject_t *sel = GUI_ShowScrollableRowCol(&gui->scrollable, 1, 0);
            if (sel) GUI_SetSelected(sel);
            return number(page + 1);
        }
        return number(cur_index() + 1);
    }
    default:
        return "";
    }
}

// Takes the source from an input chosen directly instead of by stepping. A disabled source ignores
// it, and the row's current text is returned in either case.
const char *input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)value;
    const Row &row = *(const Row *)data;
    struct Mixer *m = row_mixer(row);
    u8 changed = 0;
    if (row.field == F_SRC && source_enabled())
        m->src = (u8)INPUT_SelectInput(m->src, src, &changed);
    else if (row.field == F_SWITCH)
        m->sw = (u8)INPUT_SelectInput(m->sw, src, &changed);
    if (changed) after_edit();
    return value_cb(obj, 0, data);
}

void press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    const Row &row = *(const Row *)data;
    struct Mixer *m = row_mixer(row);
    switch (row.field) {
    case F_SRC:
        if (source_enabled()) {
            // Pressing flips only the inversion flag; the source number stays as it is.
            m->src ^= SRC_INVERT;
            after_edit();
        }
        break;
    case F_SWITCH:
        m->sw ^= SRC_INVERT;
        after_edit();
        break;
    case F_CURVE:
        if (value_enabled(row)) open_curve_editor(m);
        break;
    case F_PAGE:
        PAGE_ShowReorderList(mp->list, mp->num_complex_mixers, (u8)cur_index(), MAX_MIXERS, reorder_name_cb,
                             reorder_return_cb);
        break;
    default:
        break;
    }
}

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    const Row &row = *(const Row *)data;
    if (row.field == F_SCALE && mp->cur_template == MIXERTEMPLATE_EXPO_DR) {
        // Gives "Scale", "Scale1" and "Scale2" for the high, mid and low rate.
        tfp_snprintf(tempstring, sizeof tempstring, _tr("Scale%s"), row.label);
        return tempstring;
    }
    if (row.field == F_TRIM) return MIXER_APPLY_TRIM(mp->cur_mixer) ? _tr("Trim") : _tr("No Trim");
    return _tr(row.label);
}

void label_button_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    const Row &row = *(const Row *)data;
    if (row.label_button == 3) {
        MIXER_SET_APPLY_TRIM(mp->cur_mixer, !MIXER_APPLY_TRIM(mp->cur_mixer));
    } else {
        if (!rate_has_switch(row.label_button)) return;
        // Toggles the link bit of the rate. Linking again replaces the rate's curve with mixer 0's
        // through after_edit; unlinking leaves the copied curve as the starting point for its own.
        mp->link_curves ^= (u8)(1 << (row.label_button - 1));
    }
    after_edit();
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    const Row *row = row_of(absrow);
    if (!row) return 0;
    u8 h = Display.metrics.line_height;
    const void *rd = row;
    if (row->label_button) {
        GUI_CreateButtonPlateText(&gui->label[relrow].but, 0, y, TEXT_W, h, &Display.font[STYLE_BUTTON],
                                  label_cb, 0, label_button_cb, rd);
        // The trim button is created but hidden when the source has no trim; getobj_cb then leaves
        // it out of the selectable objects.
        if (row->label_button == 3)
            GUI_SetHidden(&gui->label[relrow].but.header, !MIXER_SourceHasTrim(SRC_NUM(mp->cur_mixer->src)));
    } else {
        labelDesc.style = row->underline ? LABEL_UNDERLINE : LABEL_LEFT;
        GUI_CreateLabelBox(&gui->label[relrow].label, 0, y, TEXT_W, h, &labelDesc, label_cb, nullptr, rd);
        // labelDesc is shared, so the left style is put back or later labels would be underlined
        // as well.
        labelDesc.style = LABEL_LEFT;
    }
    if (row->field == F_TRIM) return 1;
    guiTextSelect_t *ts = &gui->value[relrow];
    const struct LabelDesc *desc = &Display.font[STYLE_TEXTSEL];
    // The const is cast away only to fit the callback's type; the value callbacks read the row as
    // const again.
    void *vd = (void *)row;
    bool pressable =
        row->field == F_SRC || row->field == F_SWITCH || row->field == F_CURVE || row->field == F_PAGE;
    if (row->field == F_SRC || row->field == F_SWITCH)
        GUI_CreateTextSourcePlate(ts, 0, y + h, TEXT_W, h, desc, press_cb, value_cb, input_cb, vd);
    else
        GUI_CreateTextSelectPlate(ts, 0, y + h, TEXT_W, h, desc, pressable ? press_cb : nullptr, value_cb,
                                  vd);
    GUI_TextSelectEnable(ts, value_enabled(*row));
    if (row->field == F_CURVE || row->field == F_SRC) GUI_TextSelectEnablePress(ts, value_enabled(*row));
    if (row->label_button && row->label_button < 3)
        GUI_ButtonEnable(&gui->label[relrow].but.header, rate_has_switch(row->label_button));
    return 1;
}

int size_cb(int absrow, void *data) {
    (void)absrow;
    (void)data;
    // Each row takes two lines, the label and below it the value, matching the y + h used in
    // row_cb.
    return 2;
}

// Numbers a row's selectable objects from the left: a visible label button first, then the value.
// On the mid-rate curve row column 0 is the link button and column 1 the curve; on a scale row
// column 0 is the value.
guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    const Row *row = row_of(gui->scrollable.cur_row + relrow);
    if (!row) return nullptr;
    guiObject_t *objs[2];
    int n = 0;
    if (row->label_button && !(gui->label[relrow].but.header.flags & GUIFLAG_HIDDEN))
        objs[n++] = &gui->label[relrow].but.header;
    if (row->field != F_TRIM) objs[n++] = &gui->value[relrow].header;
    return col >= 0 && col < n ? objs[col] : nullptr;
}

// The graph follows the rate whose rows have the focus.
void selection_cb(guiObject_t *obj) {
    if (mp->cur_template != MIXERTEMPLATE_EXPO_DR || !obj) return;
    for (int rel = 0; rel < MAX_VISIBLE_ROWS; rel++) {
        if (obj != &gui->value[rel].header && obj != &gui->label[rel].but.header) continue;
        // The focused object may be the value or the label button of a slot, and the table row is
        // taken from that widget's own callback data. Moving from Scale to Scale1 makes mixer 1
        // the one the graph draws.
        const Row *row = (const Row *)gui->value[rel].cb_data;
        if (obj == &gui->label[rel].but.header) row = (const Row *)gui->label[rel].but.cb_data;
        if (!row) return;
        struct Mixer *m = &mp->mixer[row->mixer < 0 ? 0 : row->mixer];
        if (m != mp->cur_mixer) {
            mp->cur_mixer = m;
            MIXPAGE_RedrawGraphs();
        }
        return;
    }
}

// ---- Title row ----

const char *template_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    // Only helicopter models are offered the cyclic templates; for the others the selection ends
    // at complex.
    int max = is_heli() ? MIXERTEMPLATE_CYC3 : MIXERTEMPLATE_COMPLEX;
    int t = GUI_TextSelectHelper(mp->cur_template, MIXERTEMPLATE_NONE, max, (s8)dir, 1, 1, &changed);
    if (changed) {
        mp->cur_template = (enum TemplateType)t;
        MIXPAGE_ChangeTemplate(0);
    }
    return MIXER_TemplateName(mp->cur_template);
}

void save_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // The page closes only after a successful store, so a refused save leaves the edits open for
    // correction.
    if (MIXPAGE_StoreMixers(mp)) PAGE_Pop();
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    // A long press of ENTER saves and stays in the editor, unlike the Save button.
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_SaveMixerSetup(mp);
        return 1;
    }
    return PAGE_DefaultAction(buttons, flags, data);
}

void show_body() {
    Body b = body();
    // firstObj is null whenever no body exists. MIXPAGE_RedrawGraphs tests it, because templates
    // without rows have no graph to redraw.
    mp->firstObj = nullptr;
    if (!b.count) {
        // No list to come back to.
        PAGE_SetScrollable(nullptr, nullptr);
        return;
    }
    u8 header = Display.metrics.header_height;
    mp->firstObj =
        GUI_CreateScrollable(&gui->scrollable, 0, header, BODY_W, GUI_LCD_HEIGHT - header,
                             Display.metrics.line_space, (u8)b.count, row_cb, getobj_cb, size_cb, nullptr);
    GUI_CreateXYGraph(&gui->graph, GRAPH_X, GRAPH_Y, GRAPH_SIZE, GRAPH_SIZE, -10000, -12500, 10000, 12500, 0,
                      0, eval_mixer_cb, curpos_cb, nullptr, nullptr);
    if (mp->cur_template == MIXERTEMPLATE_COMPLEX)
        GUI_CreateBarGraph(&gui->bar, BAR_X, BAR_Y, BAR_W, BAR_H, -10000, 10000, BAR_VERTICAL, bar_cb,
                           nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
} // namespace

const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    s8 *value = (s8 *)data;
    *value = (s8)GUI_TextSelectHelper(*value, -100, 100, (s8)dir, 1, 5, nullptr);
    return number(*value);
}

void MIXPAGE_RedrawGraphs() {
    if (!mp->firstObj) return;
    GUI_Redraw(&gui->graph);
    if (mp->cur_template == MIXERTEMPLATE_COMPLEX) GUI_Redraw(&gui->bar);
}

// Rebuilds the page for the current template. With show_header the whole page is made anew;
// without it only the body is replaced, so the title row, with the template selector that may be
// making this call, stays.
void MIXPAGE_ChangeTemplate(int show_header) {
    // A complex template keeps its shown mixer while that is within the count; all other cases
    // return to mixer 0.
    bool keep = mp->cur_template == MIXERTEMPLATE_COMPLEX && mp->cur_mixer >= mp->mixer &&
                mp->cur_mixer < mp->mixer + mp->num_complex_mixers;
    if (!keep) mp->cur_mixer = &mp->mixer[0];
    // A plane has no cyclic templates. This must come before sync_mixers, which derives the mixer
    // count from the template.
    if (Model.type == MODELTYPE_PLANE && is_cyclic(mp->cur_template)) mp->cur_template = MIXERTEMPLATE_NONE;
    sync_mixers();
    if (show_header) {
        PAGE_SetModal(0);
        PAGE_RemoveAllObjects();
        PAGE_SetActionCB(action_cb);
        GUI_SelectionNotify(selection_cb);
        u8 hh = Display.metrics.header_widget_height;
        labelDesc.style = LABEL_LEFT;
        GUI_CreateLabelBox(&gui->chan, 0, 0, 40, hh, &labelDesc, MIXPAGE_ChanNameProtoCB, nullptr,
                           (const void *)(intptr_t)mp->channel);
        GUI_CreateTextSelectPlate(&gui->tmpl, 40, 0, 50, hh, &Display.font[STYLE_TEXTSEL], nullptr,
                                  template_cb, nullptr);
        GUI_CreateButtonPlateText(
            &gui->save, 90, 0, 38, hh, &Display.font[STYLE_BUTTON],
            [](guiObject_t *, const void *) { return _tr("Save"); }, 0, save_cb, nullptr);
    } else if (mp->firstObj) {
        GUI_RemoveHierObjects(mp->firstObj);
        mp->firstObj = nullptr;
    }
    show_body();
}

// Everything the page reads is set up before PAGE_PushByID, so that its init finds a complete
// working copy. An invalid channel is ignored.
void MIXPAGE_EditTemplate(int ch) {
    if (ch < 0 || ch >= NUM_CHANNELS) return;
    mp->cur_template = MIXER_GetTemplate(ch);
    mp->limit = MIXER_GetLimit(ch);
    mp->channel = (u8)ch;
    mp->num_complex_mixers = 1;
    for (struct Mixer &m : mp->mixer) {
        memset(&m, 0, sizeof m);
        MIXER_InitMixer(&m, ch);
        // The source is cleared after MIXER_InitMixer, so slots that are not filled below count as
        // empty.
        m.src = 0;
    }
    int total = 0;
    // Counts all the model's mixers for this destination, because MIXER_GetMixers delivers at most
    // MAX_MIXERS; the difference triggers the warning at the end.
    for (const struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) && m.dest == ch) total++;
    int n = 0;
    if (mp->cur_template != MIXERTEMPLATE_NONE) {
        n = MIXER_GetMixers(ch, mp->mixer, MAX_MIXERS);
        if (n > 0) mp->num_complex_mixers = (u8)n;
    }
    // Both rates start linked, and a rate is unlinked when its stored curve differs from mixer
    // 0's. If only mixer 2 differs, bit 1 is cleared and 0x01 remains.
    mp->link_curves = 0x03;
    if (mp->cur_template == MIXERTEMPLATE_EXPO_DR && n > 1) {
        for (int i = 1; i < 3; i++)
            if (memcmp(&mp->mixer[i].curve, &mp->mixer[0].curve, sizeof(struct Curve)) != 0)
                mp->link_curves &= (u8) ~(1 << (i - 1));
    }
    mp->cur_mixer = &mp->mixer[0];
    // Another destination's rows start at the top.
    current_selected = 0;
    // The live inputs are volatile, so they are copied one by one. Index 0 is included, giving
    // NUM_SOURCES + 1 values.
    volatile s32 *live = MIXER_GetInputs();
    for (int i = 0; i <= NUM_SOURCES; i++)
        mp->raw[i] = live[i];
    PAGE_PushByID(PAGEID_MIXTEMPL, 0);
    // The warning is shown only if the editor really is the current page. With 12 mixers it
    // reports the first 10 of 12.
    if (PAGE_GetID() == PAGEID_MIXTEMPL && mp->cur_template != MIXERTEMPLATE_NONE && total > MAX_MIXERS) {
        tfp_snprintf(tempstring, sizeof tempstring,
                     _tr("Only the first %d of\n%d mixers are shown;\nSave drops the rest"), MAX_MIXERS,
                     total);
        PAGE_ShowWarning(nullptr, tempstring);
    }
}

// page must be the same data as mp: the mixers come from stored_mixers, which reads mp, while
// channel and template come from page.
int MIXPAGE_StoreMixers(struct mixer_page *page) {
    struct Mixer out[MAX_MIXERS];
    int count = stored_mixers(out);
    for (int i = 0; i < count; i++)
        out[i].dest = page->channel;
    enum TemplateType old = MIXER_GetTemplate(page->channel);
    // The template is set before the mixers, and the old one is put back if MIXER_SetMixers
    // refuses them, so template and mixers always change together.
    MIXER_SetTemplate(page->channel, page->cur_template);
    if (!MIXER_SetMixers(out, count)) {
        MIXER_SetTemplate(page->channel, old);
        // The room for this channel is whatever the others leave, since its own old mixers would
        // be replaced. If the others use 5 fewer than NUM_MIXERS, 5 are reported as available.
        int others = 0;
        for (const struct Mixer &m : Model.mixers)
            if (SRC_NUM(m.src) && m.dest != page->channel) others++;
        tfp_snprintf(tempstring, sizeof tempstring,
                     _tr("Not saved: need %d\nfree mixers, but only\n%d are available"), count,
                     NUM_MIXERS - others);
        PAGE_ShowWarning(nullptr, tempstring);
        return 0;
    }
    return 1;
}

void PAGE_SaveMixerSetup(struct mixer_page *page) {
    BUTTON_InterruptLongPress();
    // The saving sound is played only after a successful store; on failure the warning is already
    // on screen.
    if (!MIXPAGE_StoreMixers(page)) return;
    MUSIC_Play(MUSIC_SAVING);
}

void PAGE_MixTemplateInit(int page) {
    (void)page;
    MIXPAGE_ChangeTemplate(1);
}

void PAGE_MixTemplateEvent() {
    // The remaining templates have no graph, so their inputs are not polled.
    if (mp->cur_template != MIXERTEMPLATE_SIMPLE && mp->cur_template != MIXERTEMPLATE_EXPO_DR &&
        mp->cur_template != MIXERTEMPLATE_COMPLEX)
        return;
    // mp->raw feeds both the graph marker and the channel bar, so they are redrawn only when the
    // call reports an update.
    if (MIXER_GetCachedInputs(mp->raw, 100)) MIXPAGE_RedrawGraphs();
}
