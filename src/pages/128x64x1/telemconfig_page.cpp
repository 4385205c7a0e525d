// The telemetry configuration: the six alarms of the model, each a watched value, a direction
// and a threshold.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "music.h"
#include "protocol/protocol.h"
#include "telemetry.h"

#include <cstdint>

namespace {
// Edits the model's telemetry alarms in a scrolling list, or shows a message when
// PAGE_TelemStateCheck refuses. The row number travels in the callback data and selects the
// alarm's entry in telem_alarm and telem_alarm_val and its bit in telem_flags. Changing the
// watched value redraws the threshold beside it, whose range and steps depend on that value. build
// records the telemetry state it was made for, and the page event rebuilds when the state differs.
struct telemcfg_obj *const gui = &gui_objs.u.telemcfg;

u16 current_selected;
char message[TELEM_STR_LEN * 2];
// The telemetry state the page was built for.
int shown_state;

int row_of(const void *data) {
    return (int)(intptr_t)data;
}

const char *idx_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    tfp_snprintf(tempstring, sizeof tempstring, "%d", row_of(data) + 1);
    return tempstring;
}

// The next value in the direction of dir that has a range (a limit of 0 means none); the
// current one when the family has none that way.
int step_value(int idx, int dir) {
    int last = TELEMETRY_GetNumTelemSrc();
    if (idx > last) idx = 0;
    int step = dir > 0 ? 1 : -1;
    // Sources whose maximum is 0 are stepped over, but 0 itself is accepted so that LEFT can get
    // back to "None". With dir 0 the loop does not run and idx comes back as it is, or as 0 if it
    // was past the last source.
    for (int v = idx + step; dir && v >= 0 && v <= last; v += step)
        if (v == 0 || TELEMETRY_GetMaxValue(v) != 0) return v;
    return idx;
}

const char *name_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int r = row_of(data);
    int v = step_value(Model.telem_alarm[r], dir);
    if (v != Model.telem_alarm[r]) {
        Model.telem_alarm[r] = (u8)v;
        // The data holds the list row, while the widgets are indexed by visible row, so the
        // matching widget is found by its address.
        for (int i = 0; i < MAX_VISIBLE_ROWS; i++)
            if (obj == (guiObject_t *)&gui->name[i]) GUI_Redraw(&gui->value[i]);
    }
    if (!Model.telem_alarm[r]) return _tr("None");
    return TELEMETRY_ShortName(tempstring, Model.telem_alarm[r]);
}

const char *gtlt_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int r = row_of(data);
    // One bit per alarm, set for "<=" and clear for ">": row 2 uses bit value 4.
    u8 bit = (u8)(1 << r);
    u8 old = Model.telem_flags;
    // LEFT asks for "<=", RIGHT for ">".
    if (dir < 0) Model.telem_flags |= bit;
    if (dir > 0) Model.telem_flags &= (u8)~bit;
    // Pressing LEFT on an alarm that is already "<=" changes nothing, so its state is not reset.
    if (old != Model.telem_flags) TELEMETRY_ResetAlarm(r);
    return (Model.telem_flags & bit) ? "<=" : ">";
}

void gtlt_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    // Relies on the alarm sounds following MUSIC_TELEMALARM1 in row order.
    MUSIC_Play((enum Music)(MUSIC_TELEMALARM1 + row_of(data)));
}

void threshold_steps(s32 value, s32 min, s32 max, int dir, u32 *shortstep, u32 *longstep) {
    *shortstep = 1;
    *longstep = 10;
    // At exactly 1000 the step is 10 going up but 1 going down, so 999 can be reached.
    if (value > 1000 || (value == 1000 && dir > 0)) {
        *shortstep = 10;
        *longstep = 100;
    }
    // The range can override the steps chosen above. With a maximum of 5000, even a value of 20
    // moves by 10 or 100. With a maximum of 20000, a value of 500 keeps 1 and 10, and 10000 moves
    // by 100 going up but by 10 going down.
    if (min >= 50) {
        *shortstep = 50;
        *longstep = 500;
    } else if (max >= 1000 && max <= 9999) {
        *shortstep = 10;
        *longstep = 100;
    } else if (max >= 10000 && (value > 10000 || (value == 10000 && dir > 0))) {
        *shortstep = 100;
        *longstep = 1000;
    }
}

const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int r = row_of(data);
    int idx = Model.telem_alarm[r];
    // Without a watched value there is no range to step in, so the threshold is left alone.
    if (!idx) return "----";
    s32 min = TELEMETRY_GetMinValue(idx), max = TELEMETRY_GetMaxValue(idx);
    u32 s, l;
    threshold_steps(Model.telem_alarm_val[r], min, max, dir, &s, &l);
    Model.telem_alarm_val[r] =
        GUI_TextSelectHelper(Model.telem_alarm_val[r], min, max, (s8)dir, s, l, nullptr);
    return TELEMETRY_GetValueStrByValue(tempstring, idx, Model.telem_alarm_val[r]);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    void *arg = (void *)(intptr_t)absrow;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    GUI_CreateLabelBox(&gui->idx[relrow], 0, y, 9, h, &Display.font[STYLE_TINY], idx_cb, nullptr, arg);
    GUI_CreateTextSelectPlate(&gui->name[relrow], 9, y, 51, h, ts, nullptr, name_cb, arg);
    GUI_CreateTextSelectPlate(&gui->gtlt[relrow], 61, y, 21, h, &Display.font[STYLE_TINY], gtlt_press_cb,
                              gtlt_cb, arg);
    GUI_CreateTextSelectPlate(&gui->value[relrow], 83, y, 40, h, ts, nullptr, value_cb, arg);
    return 3;
}

const char *message_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return message;
}

void build() {
    PAGE_RemoveAllObjects();
    // Recorded before the check below, so the message screen too is rebuilt only when the state
    // changes again.
    shown_state = PROTOCOL_GetTelemetryState();
    if (!PAGE_TelemStateCheck(message)) {
        GUI_CreateLabelBox(&gui->msg, 20, 10, 0, 0, &Display.font[STYLE_DEFAULT], message_cb, nullptr,
                           nullptr);
        return;
    }
    PAGE_ShowHeader(_tr("Telemetry config"));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space,
                         NUM_TELEM_ALARMS, row_cb, nullptr, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
} // namespace

void PAGE_TelemconfigInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    build();
}

void PAGE_TelemconfigEvent() {
    // A protocol that turns its telemetry on or off changes what the page can offer.
    if (PROTOCOL_GetTelemetryState() != shown_state) {
        build();
        // The message screen has no field to select, so a selection is made once the list is back.
        if (shown_state == PROTO_TELEM_ON) GUI_Select1stSelectableObj();
    }
}
