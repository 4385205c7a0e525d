// Travel adjust: the end points of each output channel, Down and Up apart.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"

namespace {
// Lets the user set a Down and an Up travel for each output channel, in a scrolling list with one
// channel per row. row_cb packs the channel index into the callback data, and down_cb and up_cb
// turn it back into an index into Model.limits, so an edit goes straight into the model. A
// servoscale_neg of 0 means that Down follows servoscale, and both callbacks keep to that rule
// when they write.
u16 current_selected;

// Limits below 150 % would cut a travel that only the scale was meant to set.
constexpr int LIMIT_FLOOR = 150;

const char *down_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    struct Limit &limit = Model.limits[(intptr_t)data];
    // The model keeps the Down travel as a positive number: servoscale 100 with servoscale_neg 0
    // is shown as -100.
    int shown = -(limit.servoscale_neg ? limit.servoscale_neg : limit.servoscale);
    u8 changed = 0;
    int value = GUI_TextSelectHelper(shown, -175, -1, (s8)dir, 1, 5, &changed);
    if (changed) {
        int m = -value;
        limit.servoscale_neg = (u8)m;
        // A travel of 120 leaves min at 150, while 160 raises it to 160 so that the limit does not
        // cut the travel.
        limit.min = (u8)(m > LIMIT_FLOOR ? m : LIMIT_FLOOR);
        // Equal to the positive side: it follows that side again.
        if (m == limit.servoscale) limit.servoscale_neg = 0;
    }
    tfp_snprintf(tempstring, sizeof tempstring, "%d", value);
    return tempstring;
}

const char *up_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    struct Limit &limit = Model.limits[(intptr_t)data];
    u8 changed = 0;
    // Read before the new scale is stored. With 100 here and servoscale_neg 0, a step to 101
    // stores 100 as the negative scale, so Down still shows -100.
    int old = limit.servoscale;
    int value = GUI_TextSelectHelper(old, 1, 175, (s8)dir, 1, 5, &changed);
    if (changed) {
        limit.servoscale = (u8)value;
        limit.max = (u8)(value > LIMIT_FLOOR ? value : LIMIT_FLOOR);
        // The negative side followed the old scale: it keeps what it showed.
        if (limit.servoscale_neg == 0) limit.servoscale_neg = (u8)old;
    }
    tfp_snprintf(tempstring, sizeof tempstring, "+%d", limit.servoscale);
    return tempstring;
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    void *ch = (void *)(intptr_t)absrow;
    GUI_CreateLabelBox(&stdgui->label[relrow], 0, y, 0, h, desc, STDMIX_channelname_cb, nullptr, ch);
    GUI_CreateTextSelectPlate(&stdgui->value[relrow], 50, y, 35, h, desc, nullptr, down_cb, ch);
    GUI_CreateTextSelectPlate(&stdgui->value2[relrow], 88, y, 35, h, desc, nullptr, up_cb, ch);
    return 2;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    // Column 0 is Down and other columns are Up, matching their left to right order in row_cb.
    return col ? (guiObject_t *)&stdgui->value2[relrow] : (guiObject_t *)&stdgui->value[relrow];
}
} // namespace

void PAGE_TravelAdjInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("");
    u8 h = Display.metrics.line_height, header = Display.metrics.header_height;
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    GUI_CreateLabelBox(&stdgui->head_label[0], 52, 0, 35, h, desc, text_cb, nullptr, "Down");
    GUI_CreateLabelBox(&stdgui->head_label[1], 90, 0, 35, h, desc, text_cb, nullptr, "Up");
    GUI_CreateScrollable(&stdgui->scrollable, 0, header, STD_PAGE_WIDTH, 64 - header,
                         Display.metrics.line_space, Model.num_channels, row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&stdgui->scrollable, &current_selected);
}
