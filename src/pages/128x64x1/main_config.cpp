// The main-page configuration: what each element of the layout shows, the four quick pages,
// adding and deleting elements and loading a layout file. A long ENTER opens the layout editor.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "inputs.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "timer.h"

#include <cstdint>
#include <cstring>

namespace {
// Boxes from 63 on show source src - 42: the output and virtual channels.
constexpr int BOX_SOURCE_OFFSET = BOX_CHAN_FIRST - SRC_CHANNEL_BASE;
// The highest box source step_source can reach, which is that of the last channel.
constexpr int BOX_SRC_MAX = BOX_CHAN_FIRST + NUM_CHANNELS - 1;
constexpr int QUICKPAGE_MAX = PAGEID_LAST - 1;

struct mainconfig_obj *const gui = &gui_objs.u.mainconfig;
// Only newelem is used here. This page gives it no starting value, so both of its readers take
// anything from ELEM_LAST up as 0.
struct layout_page *const lp = &pagemem.u.layout_page;

// The list position show_page goes back to after rebuilding the page.
u16 current_selected;
// The element a "Delete" is offered for (-1 none). Kept here and not in the model, so that
// leaving the page without pressing it leaves the element as it was.
int pending_delete = -1;

// Splits the box source number by range: timers, telemetry values, then channels. Timers are
// handed on counted from 0 and telemetry values from 1. BOX_CHAN_FIRST becomes source
// SRC_CHANNEL_BASE, and whatever fits no range is named as source 0. The caller's source_name
// decides which form of the source names is used.
const char *box_source(char *str, int src, const char *(*source_name)(char *, unsigned)) {
    if (src >= 1 && src <= NUM_TIMERS) return TIMER_Name(str, src - 1);
    if (src >= BOX_TELEM_FIRST && src <= BOX_TELEM_LAST)
        return TELEMETRY_Name(str, src - (BOX_TELEM_FIRST - 1));
    int s = src >= BOX_CHAN_FIRST && src - BOX_SOURCE_OFFSET <= NUM_SOURCES ? src - BOX_SOURCE_OFFSET : 0;
    return source_name(str, s);
}

struct elem *layout(int i) {
    return &Model.pagecfg2.elem[i];
}

// Elements are packed from the front, so the first unused one ends the layout. add_cb and
// delete_cb keep it that way; a gap would hide the elements behind it.
int layout_len() {
    int i = 0;
    while (i < NUM_ELEMS && ELEM_USED(layout(i)))
        i++;
    return i;
}

// The kinds in the order the list shows them.
constexpr int KINDS[] = {ELEM_SMALLBOX, ELEM_TOGGLE,  ELEM_BAR,    ELEM_VTRIM,
                         ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER};

// The element shown in list row `row` (ordered by kind), -1 for none.
int element_of_row(int row) {
    // Each kind takes as many rows as it has elements. With two boxes and one toggle, row 2 loses
    // 2 for the boxes and becomes 0, the first toggle. The counts have to add up to layout_len for
    // each element row to find its element.
    for (int kind : KINDS) {
        int n = elem_get_count(kind);
        if (row < n) return elem_rel_to_abs(kind, row);
        row -= n;
    }
    return -1;
}

const char *kind_name(int type) {
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return _tr("Box");
    case ELEM_TOGGLE:
        return _tr("Toggle");
    case ELEM_BAR:
        return _tr("Bar");
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return _tr("Trimbar");
    default:
        return GetElemName(type);
    }
}

const char *elem_name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int idx = (int)(intptr_t)data;
    // The number counts within the kind and starts at 1, so the second box reads Box2 wherever it
    // stands in the layout.
    tfp_snprintf(tempstring, sizeof tempstring, "%s%d", kind_name(ELEM_TYPE(layout(idx))),
                 elem_abs_to_rel(idx) + 1);
    return tempstring;
}

bool telemetry_on() {
    return PROTOCOL_GetTelemetryState() == PROTO_TELEM_ON;
}

// A box source after a step: telemetry values the protocol does not send are passed over.
int skip_telemetry(int src, int dir) {
    if (src < BOX_TELEM_FIRST || src > BOX_TELEM_LAST) return src;
    // Without telemetry the whole range is jumped: up to the first channel, or down to the source
    // just before the range.
    if (!telemetry_on()) return dir > 0 ? BOX_CHAN_FIRST : BOX_TELEM_FIRST - 1;
    // With five values the last valid source is BOX_TELEM_FIRST + 4. A step up from there lands on
    // BOX_CHAN_FIRST, and a step down from BOX_CHAN_FIRST comes back to it.
    int last = BOX_TELEM_FIRST - 1 + TELEMETRY_GetNumTelemSrc();
    if (src <= last) return src;
    return dir > 0 ? BOX_CHAN_FIRST : last;
}

// The text is not always written to str, so callers must use the returned pointer. When str is
// used it needs room for TELEM_STR_LEN characters.
const char *source_text(char *str, const struct elem *e) {
    int src = e->src;
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return GetBoxSource(str, src);
    case ELEM_TOGGLE:
        // Only the low seven bits are taken as the source, here and in step_source.
        return INPUT_SourceNameAbbrevSwitch(str, src & 0x7F);
    case ELEM_BAR:
        if (src == 0 || src > NUM_CHANNELS) return _tr("None");
        // Bars number the channels from 1 while sources count the inputs first, so bar source 1 is
        // source NUM_INPUTS + 1.
        return INPUT_SourceName(str, (unsigned)src + NUM_INPUTS);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (src == 0 || src > NUM_TRIMS) return _tr("None");
        tfp_snprintf(str, TELEM_STR_LEN, "%s%d", _tr("Trim"), src);
        return str;
    default:
        return _tr("None");
    }
}

int step_source(const struct elem *e, int dir) {
    int src = e->src;
    switch (ELEM_TYPE(e)) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: {
        u8 changed = 0;
        src = GUI_TextSelectHelper(src, 0, BOX_SRC_MAX, (s8)dir, 1, 10, &changed);
        // A source that did not move is left alone, even if it is a telemetry value not sent at
        // present.
        return changed ? skip_telemetry(src, dir) : src;
    }
    case ELEM_TOGGLE:
        return INPUT_SelectAbbrevSource(src & 0x7F, dir);
    case ELEM_BAR:
        return GUI_TextSelectHelper(src, 0, NUM_CHANNELS, (s8)dir, 1, 1, nullptr);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return GUI_TextSelectHelper(src, 0, NUM_TRIMS, (s8)dir, 1, 1, nullptr);
    default:
        // Kinds without a source stay at 0, so their first step down in value_cb already offers
        // Delete.
        return 0;
    }
}

// Declared ahead because delete_cb and add_cb rebuild the page after changing the layout.
void show_page();

// Steps an element's source, with Delete as one more position below 0. Stepping down at source 0
// makes the offer, and stepping up withdraws it with the source still 0. Further steps down change
// nothing. Direction 0 only returns the text.
const char *value_cb(guiObject_t *obj, int dir, void *data) {
    int idx = (int)(intptr_t)data;
    struct elem *e = layout(idx);
    if (pending_delete == idx) {
        if (dir > 0) pending_delete = -1;
    } else if (dir < 0 && e->src == 0) {
        pending_delete = idx;
    } else if (dir) {
        e->src = (u8)step_source(e, dir);
    }
    // Pressing has an effect only while Delete is shown, so it is switched along with the text.
    GUI_TextSelectEnablePress((guiTextSelect_t *)obj, pending_delete == idx);
    if (pending_delete == idx) return _tr("Delete");
    return source_text(tempstring, e);
}

void delete_cb(guiObject_t *obj, void *data) {
    (void)obj;
    int idx = (int)(intptr_t)data;
    // Only one offer exists at a time. If it has moved to another element, a press on this row
    // must not delete.
    if (pending_delete != idx) return;
    // Cleared before the rebuild, as the index will then belong to the following element and
    // row_cb would offer Delete for that one.
    pending_delete = -1;
    int n = layout_len();
    // With n = 5 and idx = 1, elements 2 to 4 move down to 1 to 3, and element 4 is then zeroed.
    // Without the zeroing the last element would be there twice.
    memmove(layout(idx), layout(idx + 1), (size_t)(n - idx - 1) * sizeof(struct elem));
    memset(layout(n - 1), 0, sizeof(struct elem));
    show_page();
}

void toggle_press_cb(guiObject_t *obj, const void *data) {
    TGLICO_Select(obj, data);
}

// ---- Quick pages ----

const char *quick_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    tfp_snprintf(tempstring, sizeof tempstring, "%s %d", _tr("Menu"), (int)(intptr_t)data + 1);
    return tempstring;
}

const char *quick_value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    u8 *slot = &Model.pagecfg2.quickpage[(intptr_t)data];
    if (dir) {
        // On through the pages that may be quick pages; 0 sets the slot back to unset.
        int step = dir > 0 ? 1 : -1;
        // From slot value 5 with 6 not allowed and 7 allowed, a step up gives 7. If no allowed
        // page follows, the slot keeps its value.
        for (int v = *slot + step; v >= 0 && v <= QUICKPAGE_MAX; v += step) {
            if (v == 0 || PAGE_IsValidQuickPage(v)) {
                *slot = (u8)v;
                break;
            }
        }
    }
    // A stored number beyond the last page is shown under the name of page 0.
    return PAGE_GetName(*slot <= QUICKPAGE_MAX ? *slot : 0);
}

// ---- Adding and loading ----

const char *newelem_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    lp->newelem = (u8)GUI_TextSelectHelper(lp->newelem < ELEM_LAST ? lp->newelem : 0, 0, ELEM_LAST - 1,
                                           (s8)dir, 1, 1, nullptr);
    return GetElemName(lp->newelem);
}

const char *button_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // The data is the untranslated word, so translation happens each time the text is asked for.
    return _tr((const char *)data);
}

void add_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    int n = layout_len();
    // A full layout is left as it is.
    if (n >= NUM_ELEMS) return;
    u16 w, h;
    int type = lp->newelem < ELEM_LAST ? lp->newelem : 0;
    GetElementSize((unsigned)type, &w, &h);
    struct elem *e = layout(n);
    // Cleared before the position is set, so the element starts with source 0 and nothing left
    // over from earlier use.
    memset(e, 0, sizeof *e);
    // Centres the element across the screen and within the 54 lines below the top 10. A size of 48
    // by 14 gives x = 40 and y = 30.
    ELEM_SET_POS(e, (128 - w) / 2, (54 - h) / 2 + 10, type);
    current_selected = 0;
    show_page();
}

void load_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
}

// ---- The list ----

int num_elems;

// A quick page takes two lines, its label and the selector that row_cb puts one line_space lower.
// Both functions must agree on this.
int size_cb(int absrow, void *data) {
    (void)data;
    return absrow >= num_elems && absrow < num_elems + NUM_QUICKPAGES ? 2 : 1;
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    const struct LabelDesc *bt = &Display.font[STYLE_BUTTON];
    labelDesc.style = LABEL_LEFT;
    if (absrow < num_elems) {
        int idx = element_of_row(absrow);
        void *arg = (void *)(intptr_t)idx;
        // Only toggles get a button for a name, which passes the element's index to TGLICO_Select.
        if (ELEM_TYPE(layout(idx)) == ELEM_TOGGLE)
            GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, y, 55, h, bt, elem_name_cb, 0,
                                      toggle_press_cb, arg);
        else
            GUI_CreateLabelBox(&gui->col1[relrow].label, 0, y, 56, h, &labelDesc, elem_name_cb, nullptr, arg);
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, 56, y, 67, h, ts, delete_cb, value_cb, arg);
        // A row scrolled back into view gets a newly made selector, so a pending offer has to be
        // applied to it again.
        GUI_TextSelectEnablePress(&gui->value[relrow].ts, pending_delete == idx);
        return 1;
    }
    // Counted from the end of the elements: the quick pages come first, then the Add row, then
    // Load.
    int row = absrow - num_elems;
    if (row < NUM_QUICKPAGES) {
        void *arg = (void *)(intptr_t)row;
        GUI_CreateLabelBox(&gui->col1[relrow].label, 0, y, 56, h, &labelDesc, quick_label_cb, nullptr, arg);
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, 0, y + Display.metrics.line_space, 123, h, ts,
                                  nullptr, quick_value_cb, arg);
    } else if (row == NUM_QUICKPAGES) {
        GUI_CreateTextSelectPlate(&gui->value[relrow].ts, 0, y, 68, h, ts, nullptr, newelem_cb, nullptr);
        GUI_CreateButtonPlateText(&gui->col1[relrow].button, 69, y, 54, h, bt, button_str_cb, 0, add_cb,
                                  "Add");
    } else {
        GUI_CreateButtonPlateText(&gui->col1[relrow].button, 0, y, 123, h, bt, button_str_cb, 0, load_cb,
                                  "Load");
    }
    return 1;
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    // Long ENTER is taken here and reported as handled; other buttons get the usual page
    // behaviour.
    if ((flags & BUTTON_LONGPRESS) && (buttons & CHAN_ButtonMask(BUT_ENTER))) {
        PAGE_PushByID(PAGEID_LAYOUT, 0);
        return 1;
    }
    return PAGE_DefaultAction(buttons, flags, data);
}

// Builds the page anew from the model. It has to run after each change in the number of elements,
// since the row count and the index each row carries are fixed when the widgets are made.
void show_page() {
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Layout: Long-Press ENT"));
    // Set before the scrollable is created, because size_cb and row_cb depend on it.
    num_elems = layout_len();
    u8 header = Display.metrics.header_height;
    // With 3 elements and 4 quick pages there are 9 rows: 0 to 2, 3 to 6, then 7 for Add and 8 for
    // Load.
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space,
                         (u8)(num_elems + NUM_QUICKPAGES + 2), row_cb, nullptr, size_cb, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&gui->scrollable, current_selected);
    if (obj) GUI_SetSelected(obj);
}
} // namespace

const char *GetBoxSource(char *str, int src) {
    return box_source(str, src, INPUT_SourceName);
}

const char *GetBoxSourceReal(char *str, int src) {
    return box_source(str, src, INPUT_SourceNameReal);
}

const char *GetElemName(int type) {
    // The file words are also the names shown, translated.
    return type >= 0 && type < ELEM_LAST ? _tr(ELEM_NAMES[type]) : "";
}

// Counts the elements of the same kind before idx. With boxes at 0, 3 and 5, index 5 gives 2, and
// elem_rel_to_abs turns 2 back into 5. An index outside the layout gives 0.
int elem_abs_to_rel(int idx) {
    if (idx < 0 || idx >= NUM_ELEMS) return 0;
    int type = ELEM_TYPE(layout(idx));
    int n = 0;
    for (int i = MAINPAGE_FindNextElem((unsigned)type, 0); i >= 0 && i < idx;
         i = MAINPAGE_FindNextElem((unsigned)type, i + 1))
        n++;
    return n;
}

// Goes on from the first match idx times. The result is negative when the kind has too few
// elements.
int elem_rel_to_abs(int type, int idx) {
    int i = MAINPAGE_FindNextElem((unsigned)type, 0);
    while (i >= 0 && idx-- > 0)
        i = MAINPAGE_FindNextElem((unsigned)type, i + 1);
    return i;
}

int elem_get_count(int type) {
    int n = 0;
    for (int i = MAINPAGE_FindNextElem((unsigned)type, 0); i >= 0;
         i = MAINPAGE_FindNextElem((unsigned)type, i + 1))
        n++;
    return n;
}

void PAGE_MainLayoutInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    // An offer left from an earlier visit must not carry over, as its index may now mean another
    // element.
    pending_delete = -1;
    PAGE_SetActionCB(action_cb);
    show_page();
}
