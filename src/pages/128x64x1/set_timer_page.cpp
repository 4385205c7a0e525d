// Sets a permanent timer's value, or adds to it, in hours, minutes and seconds.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "timer.h"

#include <cstdio>

namespace {
struct settimer_obj *const gui = &gui_objs.u.settimer;
struct settimer_page *const sp = &pagemem.u.settimer_page;

// The unit codes must stay consecutive, from second to hour, because unit_cb steps between the two
// ends by 1.
constexpr u16 UNIT_SECOND = 321;
constexpr u16 UNIT_MINUTE = 322;
constexpr u16 UNIT_HOUR = 323;
constexpr u16 OP_SET = 100;
constexpr u16 OP_ADD = 101;

// Each label has its own buffer, as its callback returns a pointer into it and several are on
// screen together.
char header_text[40];
char old_text[16];
char entered_text[16];
char new_text[16];

// hms index of the unit edited: 0 hours, 1 minutes, 2 seconds.
int unit_field() {
    return sp->unit == UNIT_SECOND ? 2 : sp->unit == UNIT_MINUTE ? 1 : 0;
}

// The largest entry, 99:59:59, is 359999000 ms and fits both u32 and the s32 that the text
// function takes. 1:02:03 gives 3723 s, or 3723000 ms.
u32 entered_ms() {
    return ((u32)sp->hms[0] * 3600 + (u32)sp->hms[1] * 60 + sp->hms[2]) * 1000;
}

const char *old_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    TIMER_SetString(old_text, (s32)sp->old_value);
    return old_text;
}

const char *entered_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    TIMER_SetString(entered_text, (s32)entered_ms());
    return entered_text;
}

const char *new_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    TIMER_SetString(new_text, (s32)sp->new_value);
    return new_text;
}

const char *unit_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    sp->unit = (u16)GUI_TextSelectHelper(sp->unit, UNIT_SECOND, UNIT_HOUR, (s8)dir, 1, 1, &changed);
    // The value selector shows the figure of the current unit, so it must be drawn again when the
    // unit changes.
    if (changed) GUI_Redraw(&gui->value);
    return sp->unit == UNIT_SECOND ? _tr("Second") : sp->unit == UNIT_MINUTE ? _tr("Minute") : _tr("Hour");
}

// Edits the one figure that unit_field picks; the other two keep what was entered. Hours run to
// 99, minutes and seconds to 59, with no carry between them.
const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    int f = unit_field();
    u8 changed = 0;
    sp->hms[f] = (u8)GUI_TextSelectHelper(sp->hms[f], 0, f == 0 ? 99 : 59, (s8)dir, 1, 10, &changed);
    if (changed) GUI_Redraw(&gui->entered);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", sp->hms[f]);
    return tempstring;
}

// Switching between set and add computes nothing yet; the new value changes only when this
// selector is pressed.
const char *op_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    sp->op = (u16)GUI_TextSelectHelper(sp->op, OP_SET, OP_ADD, (s8)dir, 1, 1, nullptr);
    return sp->op == OP_SET ? _tr("Set") : _tr("Add");
}

// The result is always built from the old value, not from the last result, so pressing twice does
// not add twice: 1:00:00 plus 0:30:00 stays 1:30:00.
void op_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    u32 value = entered_ms();
    if (sp->op == OP_ADD) value += sp->old_value;
    // A sum past what the timer holds stops at its top: hours of use are never lost to a wrap.
    sp->new_value = value > TIMER_PERMANENT_MAX ? TIMER_PERMANENT_MAX : value;
    GUI_Redraw(&gui->newvalue);
}
} // namespace

void PAGE_SetTimerInit(int page) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // The page argument is the timer's index, and one out of range selects the first timer.
    sp->index = (u8)(page >= 0 && page < NUM_TIMERS ? page : 0);
    sp->old_value = Model.timer[sp->index].val;
    // Starting from the old value means that leaving without pressing the operation writes back
    // the value read here.
    sp->new_value = sp->old_value;
    sp->hms[0] = sp->hms[1] = sp->hms[2] = 0;
    sp->unit = UNIT_HOUR;
    sp->op = OP_ADD;
    tfp_snprintf(header_text, sizeof header_text, "%s %d", PAGE_GetName(PAGEID_SETTIMER), sp->index + 1);
    PAGE_ShowHeader(header_text);

    u8 L = Display.metrics.line_height;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->oldvalue, 75, L, 53, L, &labelDesc, old_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&gui->unit, 0, 2 * L, 55, L, ts, nullptr, unit_cb, nullptr);
    GUI_CreateTextSelectPlate(&gui->value, 75, 2 * L, 24, L, ts, nullptr, value_cb, nullptr);
    // Of the three selectors only this one has a press callback, which is what applies the entry.
    GUI_CreateTextSelectPlate(&gui->op, 0, 3 * L, 55, L, ts, op_press_cb, op_cb, nullptr);
    GUI_CreateLabelBox(&gui->entered, 75, 3 * L, 53, L, &labelDesc, entered_cb, nullptr, nullptr);
    GUI_CreateLabelBox(&gui->newvalue, 75, 4 * L, 53, L, &labelDesc, new_cb, nullptr, nullptr);
}

// The timer is written here and nowhere else on the page, whichever way the page is left, so
// new_value must be valid from the start.
void PAGE_SetTimerExit() {
    TIMER_SetValue(sp->index, (s32)sp->new_value);
}
