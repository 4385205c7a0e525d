// The output stage of one channel, edited in place in the model: reverse, fail-safe, safety
// switch and value, travel limits, scales, subtrim and speed. Revert brings back the record as
// it was when the page opened.
#include "pages/128x64x1/advanced/mixer_page.h"

#include "config/language.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"

#include <cstring>

namespace {
// The callbacks read and write the channel's record through limit(), so a change is in the model
// at once and nothing has to be saved. row_cb builds each visible row and ties it to its
// callbacks, which take a direction, adjust the field and return the text to show. Some fields
// depend on others: the safety value needs a safety source, and the negative scale can follow the
// positive one, so a change in one row may update another. PAGE_EditLimitsInit copies the record
// to origin before any row can edit it.
struct advlimit_obj *const gui = &gui_objs.u.advlimit;
struct mixer_page *const mp = &pagemem.u.mixer_page;

// The order is the order on screen, and the labels and rows tables below are indexed by it.
enum {
    ROW_REVERSE,
    ROW_FAILSAFE,
    ROW_SAFETY,
    ROW_SAFEVAL,
    ROW_MIN,
    ROW_MAX,
    ROW_SCALE_NEG,
    ROW_SCALE_POS,
    ROW_SUBTRIM,
    ROW_SPEED,
    NUM_ROWS,
};
constexpr int LABEL_X = 0, LABEL_W = 63;
constexpr int VALUE_X = 63, VALUE_W = 60;

u16 current_selected;
// The record as it was on entry.
struct Limit origin;

struct Limit *limit() {
    return mp->limit;
}

// The widget of an absolute row; callers check for null, as a row may have no widget at the
// moment.
guiTextSelect_t *row_value(int row) {
    return (guiTextSelect_t *)GUI_GetScrollableObj(&gui->scrollable, row, 0);
}

void redraw_row(int row) {
    guiTextSelect_t *ts = row_value(row);
    if (ts) GUI_Redraw(ts);
}

const char *number(int v) {
    tfp_snprintf(tempstring, sizeof tempstring, "%d", v);
    return tempstring;
}

// Moves within min to max by 1 or, for a long step, by 5, for callers that need no change flag.
s32 step(s32 value, s32 min, s32 max, int dir) {
    return GUI_TextSelectHelper(value, min, max, (s8)dir, 1, 5, nullptr);
}

const char *reverse_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // The direction sets or clears the flag instead of toggling it, so repeated steps the same way
    // change nothing; 0 only reads.
    if (dir > 0)
        limit()->flags |= CH_REVERSE;
    else if (dir < 0)
        limit()->flags &= ~CH_REVERSE;
    return (limit()->flags & CH_REVERSE) ? _tr("Reversed") : _tr("Normal");
}

void reverse_press_cb(guiObject_t *obj, void *data) {
    limit()->flags ^= CH_REVERSE;
    reverse_cb(obj, 0, data);
}

const char *failsafe_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // While fail-safe is off the direction is ignored and the stored value stays, so -100 is back
    // when a press turns it on again.
    if (!(limit()->flags & CH_FAILSAFE_EN)) return _tr("Off");
    limit()->failsafe = (s8)step(limit()->failsafe, -125, 125, dir);
    return number(limit()->failsafe);
}

void failsafe_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    limit()->flags ^= CH_FAILSAFE_EN;
}

void enable_safeval() {
    guiTextSelect_t *ts = row_value(ROW_SAFEVAL);
    // The value can be selected only with a source set; SRC_NUM leaves the invert flag out of the
    // test.
    if (ts) GUI_TextSelectEnable(ts, SRC_NUM(limit()->safetysw) != 0);
}

void safety_changed() {
    // Removing the source also clears its value, while a change from one source to another keeps
    // it.
    if (SRC_NUM(limit()->safetysw) == 0) limit()->safetyval = 0;
    enable_safeval();
    redraw_row(ROW_SAFEVAL);
}

const char *safety_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    limit()->safetysw = (u8)INPUT_SelectSource(limit()->safetysw, dir, &changed);
    // Runs after safetysw is written, because safety_changed decides by the new source.
    if (changed) safety_changed();
    return INPUT_SourceName(tempstring, limit()->safetysw);
}

// Takes the source from an input the user operates; the closing call with direction 0 only builds
// the name.
const char *safety_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)value;
    u8 changed = 0;
    limit()->safetysw = (u8)INPUT_SelectInput(limit()->safetysw, src, &changed);
    if (changed) safety_changed();
    return safety_cb(obj, 0, data);
}

void safety_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    // Flips the direction of the switch and keeps the source number, so the safety value is not
    // touched.
    limit()->safetysw ^= SRC_INVERT;
}

const char *safeval_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // Shows 0 and ignores steps while there is no source.
    if (SRC_NUM(limit()->safetysw) == 0) return number(0);
    limit()->safetyval = (s16)step(limit()->safetyval, -150, 150, dir);
    return number(limit()->safetyval);
}

const char *min_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // The limit is stored as a magnitude but edited as a negative number: 100 is shown as -100,
    // and a step up gives -99, stored as 99.
    limit()->min = (u8)-step(-(int)limit()->min, -250, 0, dir);
    return number(-(int)limit()->min);
}

const char *max_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    limit()->max = (u8)step(limit()->max, 0, 250, dir);
    return number(limit()->max);
}

const char *scale_neg_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    struct Limit *l = limit();
    // A stored 0 means that the negative side follows servoscale; the range starts at 1 to keep 0
    // free for this.
    int v = l->servoscale_neg ? l->servoscale_neg : l->servoscale;
    v = step(v, 1, 250, dir);
    // With servoscale 100, a step down from the followed 100 stores 99, and a step back up stores
    // 0, so the side follows again.
    l->servoscale_neg = (u8)(v == l->servoscale ? 0 : v);
    return number(v);
}

const char *scale_pos_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    struct Limit *l = limit();
    u8 changed = 0;
    l->servoscale = (u8)GUI_TextSelectHelper(l->servoscale, 1, 250, (s8)dir, 1, 5, &changed);
    // A following negative scale shows this same number, so its row would be out of date without a
    // redraw.
    if (changed && l->servoscale_neg == 0) redraw_row(ROW_SCALE_NEG);
    return number(l->servoscale);
}

const char *subtrim_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // Held in tenths, so the range is -50.0 to 50.0 and -5 reads "-0.5".
    s16 v = (s16)step(limit()->subtrim, -500, 500, dir);
    limit()->subtrim = v;
    int mag = v < 0 ? -v : v;
    // The sign is written out: "-0.5" has no whole part to carry it.
    tfp_snprintf(tempstring, sizeof tempstring, "%s%d.%d", v < 0 ? "-" : "", mag / 10, mag % 10);
    return tempstring;
}

const char *speed_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    limit()->speed = (u8)step(limit()->speed, 0, 250, dir);
    return number(limit()->speed);
}

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int row = (int)(intptr_t)data;
    // Both scale rows share one translated format, which is why their entries in the table are
    // null.
    if (row == ROW_SCALE_NEG || row == ROW_SCALE_POS) {
        tfp_snprintf(tempstring, sizeof tempstring, _tr("Scale%s"), row == ROW_SCALE_NEG ? "-" : "+");
        return tempstring;
    }
    static const char *const labels[NUM_ROWS] = {
        _tr_noop("Reverse"),
        _tr_noop("Fail-safe"),
        _tr_noop("Safety"),
        _tr_noop("Safe Val"),
        _tr_noop("Min Limit"),
        _tr_noop("Max Limit"),
        nullptr,
        nullptr,
        _tr_noop("Subtrim"),
        _tr_noop("Speed"),
    };
    return _tr(labels[row]);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // Widgets are indexed by screen position and not by row, so there are only MAX_VISIBLE_ROWS of
    // them to fill.
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->label[relrow], LABEL_X, y, LABEL_W, h, &labelDesc, label_cb, nullptr,
                       (const void *)(intptr_t)absrow);
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    guiTextSelect_t *sel = &gui->value[relrow];
    static const struct {
        const char *(*value)(guiObject_t *, int, void *);
        void (*press)(guiObject_t *, void *);
    } rows[NUM_ROWS] = {
        {reverse_cb, reverse_press_cb},
        {failsafe_cb, failsafe_press_cb},
        {safety_cb, safety_press_cb},
        {safeval_cb, nullptr},
        {min_cb, nullptr},
        {max_cb, nullptr},
        {scale_neg_cb, nullptr},
        {scale_pos_cb, nullptr},
        {subtrim_cb, nullptr},
        {speed_cb, nullptr},
    };
    // Safety needs the source widget, which also passes on operated inputs through
    // safety_input_cb.
    if (absrow == ROW_SAFETY)
        GUI_CreateTextSourcePlate(sel, VALUE_X, y, VALUE_W, h, ts, safety_press_cb, safety_cb,
                                  safety_input_cb, nullptr);
    else
        GUI_CreateTextSelectPlate(sel, VALUE_X, y, VALUE_W, h, ts, rows[absrow].press, rows[absrow].value,
                                  nullptr);
    // A newly created widget does not know the state set by enable_safeval, so it is set again
    // each time the row is built.
    if (absrow == ROW_SAFEVAL) GUI_TextSelectEnable(sel, SRC_NUM(limit()->safetysw) != 0);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    // Each row has a single control, so only column 0 exists.
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS || col != 0) return nullptr;
    return (guiObject_t *)&gui->value[relrow];
}

void revert_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    *limit() = origin;
    // The restored record may have gained or lost its safety source, so the value row is enabled
    // anew before everything is redrawn.
    enable_safeval();
    GUI_RedrawAllObjects();
}
} // namespace

void PAGE_EditLimitsInit(int ch) {
    // A channel without an output stage falls back to the first one.
    if (ch < 0 || ch >= NUM_OUT_CHANNELS) ch = 0;
    mp->channel = (u8)ch;
    mp->limit = MIXER_GetLimit(ch);
    // Must be read after mp->limit is set and before the rows exist, or Revert would not bring
    // back the entry state.
    origin = *mp->limit;
    current_selected = 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    u8 hh = Display.metrics.header_widget_height;
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->title, 0, 0, 77, hh, &Display.font[STYLE_TITLE], MIXPAGE_ChanNameProtoCB,
                       nullptr, (const void *)(intptr_t)ch);
    GUI_CreateButtonPlateText(
        &gui->revert, 66, 0, 54, hh, &Display.font[STYLE_BUTTON],
        [](guiObject_t *, const void *) { return _tr("Revert"); }, 0, revert_cb, nullptr);
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, GUI_LCD_WIDTH, GUI_LCD_HEIGHT - header,
                         Display.metrics.line_space, NUM_ROWS, row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
