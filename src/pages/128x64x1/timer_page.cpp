// The timer page: the model's four timers, one to a screen, with type, start/stop source,
// reset source, countdown start and, for permanent timers, the stored value.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "timer.h"

#include <cstdint>

namespace {
// Edits the model's timers, giving the whole list area to one timer at a time. row_cb creates the
// controls for every timer type, some on the same line, and update_controls then shows those that
// fit the current type and mixer mode. The callbacks get the timer index through their data
// pointer and write to Model.timer, resetting the timer when its type, source or start changes.
// getobj_cb counts visible controls only, so the cursor order follows what is shown.
struct timerpage_obj *const gui = &gui_objs.u.timerpage;

constexpr int LABEL_X = 0;
constexpr int LABEL_W = 56;
constexpr int CTRL_X = 58;
constexpr int CTRL_W = 65;
constexpr int BUTTON_X = 61;
constexpr int BUTTON_W = 59;
// In seconds, 99 minutes. It fits the u16 field, and as 5940000 milliseconds it also fits the s32
// given to TIMER_SetString.
constexpr u16 MAX_START = 5940;

// The list position, kept across visits.
u16 current_selected;
// The permanent value the "Reset" button shows, to redraw it when it changes.
u32 shown_perm_value;

int timer_of(const void *data) {
    return (int)(intptr_t)data;
}

bool standard_mode() {
    return Model.mixer_mode == MIXER_STANDARD;
}

bool countdown(enum TimerType t) {
    return t == TIMER_COUNTDOWN || t == TIMER_COUNTDOWN_PROP;
}

bool proportional(enum TimerType t) {
    return t == TIMER_STOPWATCH_PROP || t == TIMER_COUNTDOWN_PROP;
}

void show(guiObject_t *obj, bool visible) {
    // Hiding and selecting change together, so the cursor cannot land on a control that is not
    // drawn. The text labels are hidden without this helper.
    GUI_SetHidden(obj, !visible);
    GUI_SetSelectable(obj, visible);
}

// Shows the controls the timer's type uses and hides the others.
void update_controls(int idx) {
    struct timer_obj *t = &gui->timer;
    enum TimerType type = Model.timer[idx].type;
    bool perm = type == TIMER_PERMANENT;
    bool cnt = countdown(type);
    // The reset source and the permanent "Reset" button share a line. Requiring a type other than
    // permanent keeps them from showing together.
    bool reset_sw = !perm && !standard_mode();
    GUI_SetHidden((guiObject_t *)&t->startlbl, !cnt);
    show((guiObject_t *)&t->start, cnt);
    GUI_SetHidden((guiObject_t *)&t->resetlbl, !reset_sw);
    show((guiObject_t *)&t->resetsrc, reset_sw);
    GUI_SetHidden((guiObject_t *)&t->resetpermlbl, !perm);
    show((guiObject_t *)&t->resetperm, perm);
    show((guiObject_t *)&t->setperm, perm);
    // Its text depends on the type: "Control" for the proportional types, "Switch" for the others.
    GUI_Redraw(&t->switchlbl);
}

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

const char *name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return TIMER_Name(tempstring, (unsigned)timer_of(data));
}

const char *switchlbl_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return proportional(Model.timer[timer_of(data)].type) ? _tr("Control") : _tr("Switch");
}

// ---- Type ----

const char *type_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int idx = timer_of(data);
    struct Timer *timer = &Model.timer[idx];
    // A stored type out of range is taken as a stopwatch, so the names table below is not read
    // past its end. The unsigned cast catches negative values too.
    int type = (unsigned)timer->type < TIMER_LAST ? timer->type : TIMER_STOPWATCH;
    u8 changed = 0;
    // RIGHT wraps from the last type to the first, which the helper is not asked to do.
    if (dir > 0 && type == TIMER_PERMANENT) {
        type = TIMER_STOPWATCH;
        changed = 1;
    } else {
        type = GUI_TextSelectHelper(type, TIMER_STOPWATCH, TIMER_PERMANENT, (s8)dir, 1, 1, &changed);
    }
    // The second test also stores a type corrected above, even when the field is merely drawn with
    // dir 0.
    if (changed || type != timer->type) {
        timer->type = (enum TimerType)type;
        TIMER_Reset((unsigned)idx);
        // Needs the new type in the model already, because it reads it from there.
        update_controls(idx);
    }
    // Indexed by type, so the order must match enum TimerType.
    static const char *const names[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown", "cntdn-prop",
                                                  "permanent"};
    return _tr(names[type]);
}

// ---- Start/stop and reset sources ----

// A source step: any source, or in standard mode for a helicopter only none or the throttle.
u8 step_source(u8 src, int dir, bool restricted, u8 *changed) {
    if (!restricted) return (u8)INPUT_SelectSource(src, dir, changed);
    // Drawing calls with dir 0. Without this return the line below would take 0 as the next
    // source, and showing the field would erase the setting.
    if (dir == 0) return src;
    u8 throttle = (u8)(mapped_std_channels.throttle + SRC_CHANNEL_BASE);
    u8 next = dir > 0 ? throttle : 0;
    // The flag is only ever set here, so callers clear it first. RIGHT on an inverted throttle
    // counts as a change, because next has no SRC_INVERT bit.
    if (next != src) *changed = 1;
    return next;
}

bool restricted_start() {
    return standard_mode() && Model.type == MODELTYPE_HELI;
}

const char *src_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int idx = timer_of(data);
    u8 changed = 0;
    // The source is stored before the reset that follows a change.
    Model.timer[idx].src = step_source(Model.timer[idx].src, dir, restricted_start(), &changed);
    if (changed) TIMER_Reset((unsigned)idx);
    return INPUT_SourceName(tempstring, Model.timer[idx].src);
}

const char *src_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)value;
    int idx = timer_of(data);
    // In the restricted case a moved input must not choose a source, since only none or the
    // throttle is allowed.
    if (!restricted_start()) {
        u8 changed = 0;
        Model.timer[idx].src = (u8)INPUT_SelectInput(Model.timer[idx].src, src, &changed);
        if (changed) TIMER_Reset((unsigned)idx);
    }
    // With dir 0 this just returns the name of the source now stored.
    return src_cb(obj, 0, data);
}

void src_press_cb(guiObject_t *obj, void *data) {
    int idx = timer_of(data);
    // Inverting an empty source would store the bare SRC_INVERT bit, which no longer compares as
    // 0.
    if (!Model.timer[idx].src) return;
    Model.timer[idx].src ^= SRC_INVERT;
    TIMER_Reset((unsigned)idx);
    GUI_Redraw(obj);
}

const char *resetsrc_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int idx = timer_of(data);
    u8 changed = 0;
    // Not restricted, because update_controls hides this field in standard mode. The changed flag
    // is not used: a new reset source leaves the running time alone.
    Model.timer[idx].resetsrc = step_source(Model.timer[idx].resetsrc, dir, false, &changed);
    return INPUT_SourceName(tempstring, Model.timer[idx].resetsrc);
}

const char *resetsrc_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)value;
    int idx = timer_of(data);
    u8 changed = 0;
    Model.timer[idx].resetsrc = (u8)INPUT_SelectInput(Model.timer[idx].resetsrc, src, &changed);
    return resetsrc_cb(obj, 0, data);
}

void resetsrc_press_cb(guiObject_t *obj, void *data) {
    int idx = timer_of(data);
    if (!Model.timer[idx].resetsrc) return;
    Model.timer[idx].resetsrc ^= SRC_INVERT;
    GUI_Redraw(obj);
}

// ---- Countdown start ----

const char *start_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int idx = timer_of(data);
    u8 changed = 0;
    // A short step is 5 seconds and a long one 30.
    Model.timer[idx].timer =
        (u16)GUI_TextSelectHelper(Model.timer[idx].timer, 0, MAX_START, (s8)dir, 5, 30, &changed);
    if (changed) TIMER_Reset((unsigned)idx);
    // The start is kept in seconds but shown from milliseconds: 90 becomes 90000.
    TIMER_SetString(tempstring, (s32)Model.timer[idx].timer * 1000);
    return tempstring;
}

// ---- Permanent value ----

const char *resetperm_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // Remembered at each draw, so PAGE_TimerEvent can tell whether the text on the button is out
    // of date.
    shown_perm_value = Model.timer[timer_of(data)].val;
    TIMER_SetString(tempstring, (s32)shown_perm_value);
    return tempstring;
}

void resetperm_press_cb(guiObject_t *obj, const void *data) {
    PAGE_ShowResetPermTimerDialog(obj, timer_of(data));
}

const char *setperm_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Set to");
}

void setperm_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    PAGE_SaveCurrentPos();
    PAGE_PushByID(PAGEID_SETTIMER, timer_of(data));
}

// ---- The list ----

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // There is a single set of timer widgets, so a second visible row would overwrite the first.
    if (relrow > 0 || absrow < 0 || absrow >= NUM_TIMERS) return 0;
    struct timer_obj *t = &gui->timer;
    void *idx = (void *)(intptr_t)absrow;
    u8 h = Display.metrics.line_height;
    u8 L = Display.metrics.line_space;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    const struct LabelDesc *bt = &Display.font[STYLE_BUTTON];
    // labelDesc is shared and may hold another style, so it is set before the labels below use it.
    labelDesc.style = LABEL_LEFT;

    GUI_CreateLabelBox(&t->name, LABEL_X, y, LABEL_W, h, &labelDesc, name_cb, nullptr, idx);
    GUI_CreateTextSelectPlate(&t->type, CTRL_X, y, CTRL_W, h, ts, nullptr, type_cb, idx);

    GUI_CreateLabelBox(&t->switchlbl, LABEL_X, y + L, LABEL_W, h, &labelDesc, switchlbl_cb, nullptr, idx);
    GUI_CreateTextSourcePlate(&t->src, CTRL_X, y + L, CTRL_W, h, ts, src_press_cb, src_cb, src_input_cb, idx);

    GUI_CreateLabelBox(&t->resetlbl, LABEL_X, y + 2 * L, LABEL_W, h, &labelDesc, label_cb, nullptr,
                       "Reset sw");
    GUI_CreateTextSourcePlate(&t->resetsrc, CTRL_X, y + 2 * L, CTRL_W, h, ts, resetsrc_press_cb, resetsrc_cb,
                              resetsrc_input_cb, idx);
    GUI_CreateLabelBox(&t->resetpermlbl, LABEL_X, y + 2 * L, LABEL_W, h, &labelDesc, label_cb, nullptr,
                       "Reset");
    GUI_CreateButtonPlateText(&t->resetperm, BUTTON_X, y + 2 * L, BUTTON_W, h, bt, resetperm_str_cb, 0,
                              resetperm_press_cb, idx);

    // Standard mode has no reset source line, so the start moves up to the third line. In other
    // modes it shares the fourth line with "Set to", but one needs a countdown type and the other
    // the permanent type.
    int start_y = y + (standard_mode() ? 2 : 3) * L;
    GUI_CreateLabelBox(&t->startlbl, LABEL_X, start_y, LABEL_W, h, &labelDesc, label_cb, nullptr, "Start");
    GUI_CreateTextSelectPlate(&t->start, CTRL_X, start_y, CTRL_W, h, ts, nullptr, start_cb, idx);
    GUI_CreateButtonPlateText(&t->setperm, BUTTON_X, y + 3 * L, BUTTON_W, h, bt, setperm_str_cb, 0,
                              setperm_press_cb, idx);
    // Comes last because it works on the widgets created above.
    update_controls(absrow);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow != 0) return nullptr;
    struct timer_obj *t = &gui->timer;
    // This is the cursor order. For a countdown in standard mode, columns 0, 1 and 2 are type,
    // source and start; for a permanent timer, columns 2 and 3 are "Reset" and "Set to".
    guiObject_t *const cols[] = {(guiObject_t *)&t->type,     (guiObject_t *)&t->src,
                                 (guiObject_t *)&t->resetsrc, (guiObject_t *)&t->resetperm,
                                 (guiObject_t *)&t->start,    (guiObject_t *)&t->setperm};
    int c = 0;
    for (guiObject_t *obj : cols) {
        if (obj->flags & GUIFLAG_HIDDEN) continue;
        // The count moves on for visible controls only. A column past the last of them, or a
        // negative one, ends in nullptr.
        if (c++ == col) return obj;
    }
    return nullptr;
}
} // namespace

void PAGE_TimerInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Timers"));
    u8 header = Display.metrics.header_height;
    // The row is as high as the list area, which puts one timer on each screen.
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, 64 - header, NUM_TIMERS, row_cb,
                         getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TimerEvent() {
    // A permanent timer counts on, and a reset from the dialog clears it.
    int idx = gui->scrollable.cur_row;
    if (idx < 0 || idx >= NUM_TIMERS || Model.timer[idx].type != TIMER_PERMANENT) return;
    // Compared in whole seconds: 12300 to 12900 draws nothing, 12900 to 13000 redraws the button.
    if (Model.timer[idx].val / 1000 != shown_perm_value / 1000) GUI_Redraw(&gui->timer.resetperm);
}
