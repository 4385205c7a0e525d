// The data-logger settings: the enabling switch, the rate and which items are logged.
#include "pages/128x64x1/pages.h"

#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "telemetry.h"

#include <cstring>

namespace {
// Builds a scrolling list of logger settings under a line that shows the space left for logging.
// PAGE_DatalogInit creates the widgets and hands row_cb to the scrollable, which uses it to make
// the visible rows. Rows 0 to 3 are fixed settings; the later rows each toggle one bit of
// Model.datalog.source, with row_item turning the row into the bit number. Callbacks that change
// Model.datalog call DATALOG_UpdateState afterwards. PAGE_DatalogEvent has to be called repeatedly
// to keep the space line current.
struct datalog_obj *const gui = &gui_objs.u.datalog;

constexpr int FIRST_ITEM_ROW = 4;
constexpr int NUM_TIMER_ROWS = 4;

u32 next_update; // whole seconds: 16 bits would run out after 18 hours and stall the page
u32 remaining;
// What the Select row offers, 0 for None and 1 for All. Nothing in the model changes until
// select_press_cb applies it.
u8 seltype;
u16 current_selected;
char remaining_text[40];

// Reads the enabling source at the moment of the call, so the answer follows the switch. While it
// is true the choice of items is frozen: both press callbacks that edit it return at once.
bool logging_enabled() {
    return MIXER_SourceAsBoolean(Model.datalog.enable);
}

// The item a row from FIRST_ITEM_ROW on stands for: timers, then the telemetry values of the
// active family, then inputs, channels, PPM inputs and GPS.
int row_item(int row) {
    int n = TELEMETRY_GetNumTelemSrc();
    if (row < FIRST_ITEM_ROW + NUM_TIMER_ROWS + n) return row - FIRST_ITEM_ROW;
    // Past the telemetry rows the number jumps to DLOG_INPUTS, however many values the family has.
    // With n = 10 the telemetry rows are 8 to 17, and row 18 gives 18 - 10 + DLOG_INPUTS - 8 =
    // DLOG_INPUTS.
    return row - n + (DLOG_INPUTS - FIRST_ITEM_ROW - NUM_TIMER_ROWS);
}

bool item_on(int item) {
    // One bit per item, lowest bit first: item 10 is bit 2 of byte 1, mask 4.
    return Model.datalog.source[item / 8] & (1 << (item % 8));
}

const char *remaining_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // A file that cannot be logged to says why in place of its zero bytes.
    if (const char *problem = DATALOG_Problem()) return _tr(problem);
    tfp_snprintf(remaining_text, sizeof(remaining_text), _tr("%d bytes left"), DATALOG_Remaining());
    return remaining_text;
}

const char *enable_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    Model.datalog.enable = (u8)INPUT_SelectSource(Model.datalog.enable, dir, &changed);
    // The logger is told only of a real change, because this callback also serves just to fetch
    // the name.
    if (changed) DATALOG_UpdateState();
    return INPUT_SourceName(tempstring, Model.datalog.enable);
}

const char *enable_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)value;
    u8 changed = 0;
    Model.datalog.enable = (u8)INPUT_SelectInput(Model.datalog.enable, src, &changed);
    if (changed) DATALOG_UpdateState();
    // The source is already set, so direction 0 is passed merely to get its name as the text.
    return enable_cb(obj, 0, data);
}

const char *rate_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    Model.datalog.rate =
        (u8)GUI_TextSelectHelper(Model.datalog.rate, 0, DLOG_RATE_LAST - 1, dir, 1, 1, &changed);
    if (changed) DATALOG_UpdateState();
    return DATALOG_RateString(Model.datalog.rate);
}

const char *seltype_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    seltype = (u8)GUI_TextSelectHelper(seltype, 0, 1, dir, 1, 1, nullptr);
    return seltype ? _tr("All") : _tr("None");
}

// Slots hold different widgets depending on the row scrolled into them, so the flag and the type
// are tested first. That leaves out unused slots and the text selectors.
void redraw_items() {
    for (int i = 0; i < MAX_VISIBLE_ROWS; i++) {
        guiObject_t *obj = (guiObject_t *)&gui->col2[i].but;
        if ((obj->flags & GUIFLAG_IN_SCROLLABLE) && obj->Type == Button) GUI_Redraw(obj);
    }
}

void select_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    if (logging_enabled()) return;
    // The whole bit array is filled, so items that have no row at present are set or cleared as
    // well.
    memset(Model.datalog.source, seltype ? 0xFF : 0, sizeof(Model.datalog.source));
    DATALOG_UpdateState();
    redraw_items();
}

void reset_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    DATALOG_Reset();
    GUI_Redraw(&gui->remaining);
}

const char *item_string_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return item_on((int)(intptr_t)data) ? _tr("On") : _tr("Off");
}

void item_press_cb(guiObject_t *obj, const void *data) {
    if (logging_enabled()) return;
    int item = (int)(intptr_t)data;
    // XOR flips just this item's bit and leaves the other seven in the byte alone.
    Model.datalog.source[item / 8] ^= (u8)(1 << (item % 8));
    DATALOG_UpdateState();
    GUI_Redraw(obj);
}

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int row = (int)(intptr_t)data;
    // Row 1 has no case because row_cb gives the Reset row no label.
    switch (row) {
    case 0:
        return _tr("Enable");
    case 2:
        return _tr("Rate");
    case 3:
        return _tr("Select");
    default:
        return DATALOG_Source(tempstring, row_item(row));
    }
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    if (absrow != 1)
        GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, h, desc, label_cb, nullptr,
                           (const void *)(intptr_t)absrow);
    auto *col2 = &gui->col2[relrow];
    // The fixed rows must keep the numbers label_cb uses, and there must be FIRST_ITEM_ROW of
    // them, since the default case hands the row to row_item.
    switch (absrow) {
    case 0:
        GUI_CreateTextSourcePlate(&col2->ts, 63, y, 60, h, desc, nullptr, enable_cb, enable_input_cb,
                                  nullptr);
        break;
    case 1:
        GUI_CreateButtonPlateText(&col2->but, 63, y, 60, h, desc, nullptr, 0xFFFF, reset_cb, _tr("Reset"));
        break;
    case 2:
        GUI_CreateTextSelectPlate(&col2->ts, 63, y, 60, h, desc, nullptr, rate_cb, nullptr);
        break;
    case 3:
        GUI_CreateTextSelectPlate(&col2->ts, 63, y, 60, h, desc, select_press_cb, seltype_cb, nullptr);
        break;
    default:
        GUI_CreateButtonPlateText(&col2->but, 63, y, 60, h, desc, item_string_cb, 0xFFFF, item_press_cb,
                                  (const void *)(intptr_t)row_item(absrow));
        break;
    }
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui->col2[relrow] : nullptr;
}
} // namespace

void PAGE_DatalogInit(int page) {
    (void)page;
    PAGE_RemoveAllObjects();
    seltype = 0;
    struct LabelDesc desc = Display.font[STYLE_DEFAULT];
    desc.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&gui->remaining, 0, 0, 127, Display.metrics.line_height, &desc, remaining_cb, nullptr,
                       nullptr);
    // The starting value PAGE_DatalogEvent compares with. The label does not use it, as
    // remaining_cb asks for the figure itself.
    remaining = (u32)DATALOG_Remaining();
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space,
                         (u8)(TELEMETRY_GetNumTelemSrc() + 62), row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_DatalogEvent() {
    u32 now = CLOCK_getms() / 1000;
    // After a redraw at second 100, next_update is 105 and the next comparison happens at second
    // 106.
    if (now <= next_update) return;
    u32 left = (u32)DATALOG_Remaining();
    // next_update stays put when nothing changed, so the next change shows at once instead of
    // after another wait.
    if (left == remaining) return;
    remaining = left;
    next_update = now + 5;
    GUI_Redraw(&gui->remaining);
}
