// The curve editor: a working copy of one mixer's curve, its points, smoothing and (for
// multi-point curves) its number of points, with a graph redrawn after every change. Save puts
// the copy back into the template editor's mixer; a long ENTER also stores the mixer setup.
#include "pages/128x64x1/advanced/mixer_page.h"

#include "config/language.h"
#include "curves.h"
#include "pages/128x64x1/pages.h"

namespace {
// Edits go to edit->curve and reach the mixer only through store_curve, so leaving the page any
// other way drops them. The callbacks are linked by edit->pointnum, the index of the point that
// value_cb changes, or -1 for a two-sided curve whose sides are kept equal. point_cb and name_cb
// move it, and the graph evaluates the same copy through show_curve_cb. PAGE_EditCurvesInit has to
// copy the curve before it builds anything, as the type of the copy decides which rows exist.
struct advcurve_obj *const gui = &gui_objs.u.advcurve;
struct mixer_page *const mp = &pagemem.u.mixer_page;
struct curve_edit *const edit = &mp->edit;

constexpr int GRAPH_X = 77, GRAPH_SIZE = 50;
constexpr int LABEL_W = 36, VALUE_X = 36, VALUE_W = 40, STACKED_W = 76;

int type() {
    return CURVE_TYPE(&edit->curve);
}

// Relies on the multi-point types coming last in the order of curve types, from CURVE_3POINT on.
bool multipoint() {
    return type() >= CURVE_3POINT;
}

// These types keep the positive side in points[0] and the negative side in points[1].
bool two_sided() {
    return type() == CURVE_EXPO || type() == CURVE_DEADBAND;
}

// The curve as drawn and stored: in "Symmetric" mode both sides are the positive one.
void apply_symmetry() {
    // The negative side is overwritten, so a value of its own is lost once "Symmetric" is chosen.
    if (two_sided() && edit->pointnum < 0) edit->curve.points[1] = edit->curve.points[0];
}

s32 show_curve_cb(s32 xval, void *data) {
    (void)data;
    // A reversed source is drawn mirrored: at x = 4000 the curve is evaluated at -4000.
    if (edit->reverse) xval = -xval;
    return CURVE_Evaluate(xval, &edit->curve);
}

void redraw() {
    GUI_Redraw(&gui->graph);
    GUI_Redraw(&gui->value);
    // Needed for multi-point curves, where name_cb can move the selection; for a two-sided curve
    // point_cb is itself the caller.
    if (multipoint()) GUI_Redraw(&gui->point);
}

// Maps "Symmetric" (-1) to points[0], the side that apply_symmetry copies from.
int point_index() {
    return edit->pointnum < 0 ? 0 : edit->pointnum;
}

const char *name_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    if (multipoint()) {
        u8 changed = 0;
        int t = GUI_TextSelectHelper(type(), CURVE_3POINT, CURVE_13POINT, (s8)dir, 1, 1, &changed);
        if (changed) {
            CURVE_SET_TYPE(&edit->curve, t);
            // Fewer points: the selection stays on one that exists.
            int n = (int)CURVE_NumPoints(&edit->curve);
            // With index 4 selected, a change to 3 points leaves index 2, the last one.
            if (edit->pointnum >= n) edit->pointnum = (s8)(n - 1);
            redraw();
        }
    }
    return CURVE_GetName(tempstring, &edit->curve);
}

const char *smooth_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    if (dir > 0 && !CURVE_SMOOTHING(&edit->curve)) {
        // Smoothing is bit 0x80 of the type byte, so it is set and cleared without touching the
        // other bits.
        edit->curve.type |= 0x80;
        GUI_Redraw(&gui->graph);
    } else if (dir < 0 && CURVE_SMOOTHING(&edit->curve)) {
        edit->curve.type &= ~0x80u;
        GUI_Redraw(&gui->graph);
    }
    return CURVE_SMOOTHING(&edit->curve) ? _tr("Yes") : _tr("No");
}

const char *point_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    if (multipoint()) {
        int n = (int)CURVE_NumPoints(&edit->curve);
        // Indexes run from 0 to n - 1 but are shown from 1.
        edit->pointnum = (s8)GUI_TextSelectHelper(point_index(), 0, n - 1, (s8)dir, 1, 1, &changed);
        if (changed) GUI_Redraw(&gui->value);
        tfp_snprintf(tempstring, sizeof tempstring, "%d", edit->pointnum + 1);
        return tempstring;
    }
    // -1 is "Symmetric", 0 the positive side and 1 the negative side.
    edit->pointnum = (s8)GUI_TextSelectHelper(edit->pointnum, -1, 1, (s8)dir, 1, 1, &changed);
    if (changed) {
        apply_symmetry();
        redraw();
    }
    if (edit->pointnum < 0) return _tr("Symmetric");
    return edit->pointnum == 0 ? _tr("Pos") : _tr("Neg");
}

const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    s8 *point = &edit->curve.points[point_index()];
    u8 changed = 0;
    if (type() == CURVE_DEADBAND) {
        // Read as unsigned to reach 255 tenths: 200 is kept in the s8 as -56 and shown as "20.0".
        u8 v = (u8)*point;
        v = (u8)GUI_TextSelectHelper(v, 0, 255, (s8)dir, 1, 5, &changed);
        *point = (s8)v;
        if (changed) {
            apply_symmetry();
            GUI_Redraw(&gui->graph);
        }
        tfp_snprintf(tempstring, sizeof tempstring, "%d.%d", v / 10, v % 10);
        return tempstring;
    }
    s8 old = *point;
    const char *str = PAGEMIXER_SetNumberCB(obj, dir, point);
    // The number callback gives no change flag here, so the old value is compared to redraw only
    // after a real change.
    if (*point != old) {
        apply_symmetry();
        GUI_Redraw(&gui->graph);
    }
    return str;
}

void store_curve() {
    apply_symmetry();
    if (edit->parent) *edit->parent = edit->curve;
}

void save_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // Stored before the page is popped, while the working copy still belongs to this page.
    store_curve();
    PAGE_Pop();
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        // The working copy must be in the mixer first, or the saved setup would lack the latest
        // edits.
        store_curve();
        PAGE_SaveMixerSetup(mp);
        return 1;
    }
    return PAGE_DefaultAction(buttons, flags, data);
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // Row names are kept untranslated and looked up only when drawn.
    return _tr((const char *)data);
}

// A row is one line, or with `stacked` a label line over a wider value line (for "Symmetric").
int add_row(guiLabel_t *label, guiTextSelect_t *ts, int y, const char *name,
            const char *(*value)(guiObject_t *, int, void *), bool stacked) {
    u8 h = Display.metrics.line_height, line = Display.metrics.line_space;
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(label, 0, y, stacked ? STACKED_W : LABEL_W, h, &labelDesc, text_cb, nullptr, name);
    if (stacked)
        GUI_CreateTextSelectPlate(ts, 0, y + line, STACKED_W, h, &Display.font[STYLE_TEXTSEL], nullptr, value,
                                  nullptr);
    else
        GUI_CreateTextSelectPlate(ts, VALUE_X, y, VALUE_W, h, &Display.font[STYLE_TEXTSEL], nullptr, value,
                                  nullptr);
    // Returns the y of the next row; a stacked row uses up two lines.
    return y + (stacked ? 2 * line : line);
}
} // namespace

void PAGE_EditCurvesInit(int page) {
    (void)page;
    // Without a parent there is no curve to copy, so the page closes before it creates anything.
    if (!edit->parent) {
        PAGE_Pop();
        return;
    }
    edit->curve = *edit->parent;
    // Equal sides open as "Symmetric": points 30 and 30 give -1, while 30 and 20 start on the
    // positive side.
    edit->pointnum = two_sided() && edit->curve.points[0] == edit->curve.points[1] ? -1 : 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    u8 hh = Display.metrics.header_widget_height, header = Display.metrics.header_height;
    GUI_CreateTextSelectPlate(&gui->name, 0, 0, 60, hh, &Display.font[STYLE_TEXTSEL], nullptr, name_cb,
                              nullptr);
    // Other curve types show their name here but cannot be changed to another type.
    GUI_TextSelectEnable(&gui->name, multipoint());
    GUI_CreateButtonPlateText(
        &gui->save, 68, 0, 60, hh, &Display.font[STYLE_BUTTON],
        [](guiObject_t *, const void *) { return _tr("Save"); }, 0, save_cb, nullptr);
    labelDesc.style = LABEL_FILL;
    GUI_CreateRect(&gui->rule, 0, header - 1, GUI_LCD_WIDTH, 1, &labelDesc);
    labelDesc.style = LABEL_LEFT;
    int y = header + 1;
    bool stacked = !multipoint();
    if (multipoint()) {
        y = add_row(&gui->smoothlbl, &gui->smooth, y, _tr_noop("Smooth"), smooth_cb, stacked);
        y = add_row(&gui->pointlbl, &gui->point, y, _tr_noop("Point"), point_cb, stacked);
    } else if (two_sided()) {
        y = add_row(&gui->pointlbl, &gui->point, y, _tr_noop("Pos/Neg"), point_cb, stacked);
    }
    add_row(&gui->valuelbl, &gui->value, y, _tr_noop("Value"), value_cb, stacked);
    // Both axes span -10000 to 10000, and the graph starts just right of the 76 pixels that
    // stacked rows take.
    GUI_CreateXYGraph(&gui->graph, GRAPH_X, header + 1, GRAPH_SIZE, GRAPH_SIZE, -10000, -10000, 10000, 10000,
                      0, 0, show_curve_cb, nullptr, nullptr, nullptr);
}
