// The reorder page: a list handed over by another page, whose entries are moved, copied,
// inserted and removed, and handed back on Save. An entry holds the 1-based position it had
// when the page opened; 0 is an empty slot and 255 a new entry.
#include "pages/128x64x1/pages.h"

#include "config/language.h"

#include <cstdint>
#include <cstring>

namespace {
struct reorder_obj *const gui = &gui_objs.u.reorder;

// These ids index the names table in button_str_cb and select the case in press_cb, so a new id
// needs its name at the same position.
enum { MOVE_UP, MOVE_DOWN, APPLY, INSERT, REMOVE, SAVE };
enum {
    LABEL_X = 59,
    LABEL_WIDTH = 65,
    ROW1_X = 0,
    ROW1_W = 27,
    ROW2_X = 28,
    BUTTON_W = 55,
    SAVE_X = 59,
    SAVE_W = 65,
};
constexpr u8 NEW_ENTRY = 255;

// The list belongs to the caller and is edited in place. count is the number of entries in use and
// max the number of slots shown and usable, so count never exceeds max once the page is built.
struct {
    void (*return_page)(u8 *list);
    const char *(*text_cb)(u8 idx);
    u8 *list;
    u8 count;
    u8 selected;
    u8 max;
    u8 copyto;
    u8 max_allowed;
} rl;

// The last entry in use; an empty list has none, and its selectors stay at 0.
int last_entry() {
    return rl.count ? rl.count - 1 : 0;
}

// Empty slots below max go through text_cb as well, so the callback must have a text for 0 and for
// NEW_ENTRY, not just for positions.
const char *entry_name(int idx) {
    return idx < rl.max ? rl.text_cb(rl.list[idx]) : "";
}

const char *row_text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return entry_name((int)(intptr_t)data);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    // The label is bound to the slot number, not to the entry's value, so after an edit a redraw
    // is enough to show the new order.
    GUI_CreateLabelBox(&gui->name[relrow], LABEL_X, y, LABEL_WIDTH, Display.metrics.line_height,
                       &Display.font[STYLE_DEFAULT], row_text_cb, nullptr, (const void *)(intptr_t)absrow);
    return 0;
}

void redraw() {
    GUI_Redraw(&gui->value);
    GUI_Redraw(&gui->copy);
    GUI_ShowScrollableRowCol(&gui->scrollable, rl.selected, 0);
    GUI_Redraw(&gui->scrollable);
    // A list shorter than the screen leaves some of these labels uncreated.
    for (auto &label : gui->name)
        if (GUI_ObjectExists((guiObject_t *)&label)) GUI_Redraw(&label);
}

// Serves both selectors: data points at rl.selected or rl.copyto, and the text is that of the
// entry found there now.
const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    u8 *value = (u8 *)data;
    u8 changed = 0;
    *value = (u8)GUI_TextSelectHelper(*value, 0, last_entry(), (s8)dir, 1, 5, &changed);
    // The list view follows the selected entry only; stepping the copy target leaves it where it
    // is.
    if (changed && value == &rl.selected) GUI_ShowScrollableRowCol(&gui->scrollable, rl.selected, 0);
    return entry_name(*value);
}

void swap(int a, int b) {
    u8 t = rl.list[a];
    rl.list[a] = rl.list[b];
    rl.list[b] = t;
}

void press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    switch ((int)(intptr_t)data) {
    case MOVE_UP:
        if (rl.selected == 0 || rl.selected >= rl.count) return;
        // The selection moves along with the entry, so repeated presses carry the same entry
        // further.
        swap(rl.selected, rl.selected - 1);
        rl.selected--;
        break;
    case MOVE_DOWN:
        if (rl.selected + 1 >= rl.count) return;
        swap(rl.selected, rl.selected + 1);
        rl.selected++;
        break;
    case APPLY:
        if (rl.selected == rl.copyto || rl.copyto >= rl.count) return;
        // Copying overwrites the target and leaves the count alone: 1 2 3 with the first selected
        // and the third as target becomes 1 2 1.
        rl.list[rl.copyto] = rl.list[rl.selected];
        break;
    case INSERT:
        // A free slot is required, since the shift writes up to list[count]. With 1 2 3 and the
        // second selected, the result is 1 255 2 3 and the new entry is the selected one. An empty
        // list shifts nothing and gets its first entry.
        if (rl.count >= rl.max) return;
        memmove(&rl.list[rl.selected + 1], &rl.list[rl.selected], rl.count - rl.selected);
        rl.count++;
        rl.list[rl.selected] = NEW_ENTRY;
        break;
    case REMOVE:
        // The last remaining entry can't be removed, which also keeps count - 1 below from going
        // under 0.
        if (rl.count < 2) return;
        memmove(&rl.list[rl.selected], &rl.list[rl.selected + 1], rl.count - rl.selected - 1);
        // The slot freed at the end is cleared so that it counts as empty: 1 2 3 without its first
        // entry becomes 2 3 0.
        rl.list[rl.count - 1] = 0;
        rl.count--;
        // When the last entry was removed, the selection falls back to the new last one.
        if (rl.selected == rl.count) rl.selected--;
        // The copy target may have been the entry that went.
        if (rl.copyto >= rl.count) rl.copyto = rl.count - 1;
        break;
    case SAVE:
        // This is the only place that calls return_page. Leaving in another way reports nothing,
        // though the caller's array already holds the renumbered and edited entries.
        if (rl.return_page) {
            rl.return_page(rl.list);
            rl.return_page(nullptr);
        }
        PAGE_Pop();
        return;
    default:
        return;
    }
    redraw();
}

const char *button_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    static const char *const names[] = {"Up", "Dn", "Copy To", "+", "-", "Save"};
    int id = (int)(intptr_t)data;
    // "+" and "-" are not words to translate.
    return id == INSERT || id == REMOVE ? names[id] : _tr(names[id]);
}

void button(guiButton_t *b, int x, int y, int w, int id) {
    GUI_CreateButtonPlateText(b, (u16)x, (u16)y, (u16)w, Display.metrics.line_height,
                              &Display.font[STYLE_BUTTON], button_str_cb, 0, press_cb,
                              (const void *)(intptr_t)id);
}
} // namespace

void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 idx),
                          void (*return_page)(u8 *list)) {
    // Everything is stored before the page is pushed, because PAGE_ReorderInit takes its whole
    // input from rl.
    rl.list = list;
    rl.count = count;
    rl.selected = selected;
    rl.max = max_allowed;
    rl.max_allowed = max_allowed;
    rl.copyto = selected;
    rl.text_cb = text_cb;
    rl.return_page = return_page;
    PAGE_PushByID(PAGEID_REORDER, 0);
}

void PAGE_ReorderInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // A max_allowed of 0, or one below count, would hide entries. Four entries with max_allowed 0
    // give max 4, so the list is full and can only be rearranged.
    if (rl.max < rl.count) rl.max = rl.count;
    // Whatever the caller had in the array is replaced: three entries in five slots start as 1 2 3
    // 0 0.
    for (int i = 0; i < rl.max; i++)
        rl.list[i] = i < rl.count ? (u8)(i + 1) : 0;
    if (rl.selected > last_entry()) rl.selected = (u8)last_entry();
    if (rl.copyto > last_entry()) rl.copyto = (u8)last_entry();

    u8 h = Display.metrics.line_height;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    button(&gui->up, ROW1_X, 0, ROW1_W, MOVE_UP);
    button(&gui->down, ROW2_X, 0, ROW1_W, MOVE_DOWN);
    GUI_CreateTextSelectPlate(&gui->value, ROW1_X, h, BUTTON_W, h, ts, nullptr, value_cb, &rl.selected);
    button(&gui->apply, ROW1_X, 2 * h, BUTTON_W, APPLY);
    GUI_CreateTextSelectPlate(&gui->copy, ROW1_X, 3 * h, BUTTON_W, h, ts, nullptr, value_cb, &rl.copyto);
    // Without max_allowed the length is fixed, so neither insert nor remove is offered.
    if (rl.max_allowed) {
        button(&gui->insert, ROW1_X, 4 * h, ROW1_W, INSERT);
        button(&gui->remove, ROW2_X, 4 * h, ROW1_W, REMOVE);
    }
    button(&gui->save, SAVE_X, 0, SAVE_W, SAVE);
    // The row count is max rather than count, so inserting or removing changes texts but not the
    // number of rows.
    GUI_CreateScrollable(&gui->scrollable, LABEL_X, h, 128 - LABEL_X, 64 - h, Display.metrics.line_space,
                         rl.max, row_cb, nullptr, nullptr, nullptr);
    GUI_SetSelectable((guiObject_t *)&gui->scrollable, 0);
    GUI_ShowScrollableRowCol(&gui->scrollable, rl.selected, 0);
    GUI_SetSelected((guiObject_t *)&gui->up);
}
