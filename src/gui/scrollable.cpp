// Scrollable lists: a window of rows whose widgets are built on demand by the page's row
// callback. Only the rows in the window have widgets, so a long list costs one screenful of
// storage; moving the window throws the row widgets away and builds the new rows.
#include "gui/gui.h"

namespace {
bool eligible(const guiObject_t *obj) {
    return (obj->flags & GUIFLAG_SELECTABLE) && !(obj->flags & GUIFLAG_HIDDEN);
}

// Row units a row takes; a callback that answers less than one still gets one.
int row_size(guiScrollable_t *scrollable, int absrow) {
    if (!scrollable->size_cb) return 1;
    int size = scrollable->size_cb(absrow, scrollable->cb_data);
    return size < 1 ? 1 : size;
}

bool has_selectable(guiScrollable_t *scrollable) {
    for (guiObject_t *obj = scrollable->head; obj; obj = obj->next)
        if (eligible(obj)) return true;
    return false;
}

bool row_in_window(guiScrollable_t *scrollable, int absrow) {
    return absrow >= scrollable->cur_row && absrow < scrollable->cur_row + scrollable->visible_rows;
}

// The first row of a window that moves as little as possible and shows target: scrolling up
// puts the target at the top, scrolling down at the bottom. A window shows at least its first
// row (even one taller than the list) and never more rows than it may build.
int adjust_row(guiScrollable_t *scrollable, int target) {
    if (target > scrollable->item_count - 1) target = scrollable->item_count - 1;
    if (target < 0) target = 0;
    if (target <= scrollable->cur_row) return target;
    for (int start = scrollable->cur_row; start < target; start++) {
        int sum = 0;
        for (int row = start, n = 0; row < scrollable->item_count && n < scrollable->max_visible_rows;
             row++, n++) {
            sum += scrollable->row_height * row_size(scrollable, row);
            if (n > 0 && sum > scrollable->header.box.height) break;
            if (row == target) return start;
        }
    }
    return target;
}

void update_scrollbar(guiScrollable_t *scrollable) {
    guiScrollbar_t *bar = &scrollable->scrollbar;
    int counted = scrollable->visible_rows;
    if (scrollable->item_count <= counted) {
        GUI_SetHidden(&bar->header, 1);
        return;
    }
    GUI_SetHidden(&bar->header, 0);
    int pos;
    if (scrollable->cur_row == 0)
        pos = 0;
    else if (scrollable->cur_row + counted >= scrollable->item_count)
        pos = scrollable->item_count - 1;
    else
        pos = (2 * scrollable->cur_row + counted) / 2;
    GUI_SetScrollbar(bar, (u8)pos);
}

// Builds the window starting at row (adjusted), or exactly at -row for a negative row.
void create_scrollable_objs(guiScrollable_t *scrollable, int row) {
    if (row >= 0) {
        row = adjust_row(scrollable, row);
    } else {
        row = -row;
        if (row > scrollable->item_count - 1) row = scrollable->item_count - 1;
        if (row < 0) row = 0;
    }
    if (scrollable->head && row == scrollable->cur_row) return;
    scrollable->cur_row = (u8)row;
    GUI_RemoveScrollableObjs(&scrollable->header);

    // The row widgets form a list of their own.
    guiObject_t *main_head = objHEAD;
    objHEAD = nullptr;
    const struct guiBox &box = scrollable->header.box;
    int bottom = box.y + box.height;
    int y = box.y;
    int counted = 0, built = 0;
    guiObject_t *last = nullptr;
    for (int absrow = row;
         y < bottom && absrow < scrollable->item_count && built < scrollable->max_visible_rows; absrow++) {
        scrollable->row_cb(absrow, counted, y, scrollable->cb_data);
        built++;
        guiObject_t *first = last ? last->next : objHEAD;
        if (first) {
            first->flags |= GUIFLAG_ROW_START;
            for (last = first; last->next; last = last->next) {
            }
        }
        y += scrollable->row_height * row_size(scrollable, absrow);
        // A row that sticks out too far below is shown but not counted; the first always counts.
        if (counted > 0 && y > bottom + scrollable->row_height - 4) break;
        counted++;
    }
    scrollable->visible_rows = (u8)counted;
    scrollable->selectable_rows = (u8)counted;
    scrollable->head = objHEAD;
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next)
        obj->flags |= GUIFLAG_IN_SCROLLABLE;
    objHEAD = main_head;
    update_scrollbar(scrollable);
}

// Position of obj among the row widgets: row relative to the window and column.
bool find_obj(guiScrollable_t *scrollable, guiObject_t *obj, int *row, int *col) {
    int r = -1, c = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (o->flags & GUIFLAG_ROW_START) {
            r++;
            c = 0;
        }
        if (o == obj) {
            *row = r < 0 ? 0 : r;
            *col = c;
            return true;
        }
        if (eligible(o)) c++;
    }
    return false;
}

// The widget in column col of the row relrow of the window (col -1: its last one).
guiObject_t *get_selectable_obj(guiScrollable_t *scrollable, int relrow, int col) {
    int r = -1, c = 0;
    guiObject_t *last = nullptr;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (o->flags & GUIFLAG_ROW_START) {
            r++;
            if (r > relrow) break;
        }
        if (r != relrow || !eligible(o)) continue;
        if (c == col) return o;
        last = o;
        c++;
    }
    return col < 0 ? last : nullptr;
}

// The widget at (absrow, col), or the first one of a following row that has one, scrolling
// as needed. Rows without selectable widgets are passed over.
guiObject_t *select_forward(guiScrollable_t *scrollable, int absrow, int col) {
    for (; absrow < scrollable->item_count; absrow++, col = 0) {
        if (!row_in_window(scrollable, absrow)) create_scrollable_objs(scrollable, absrow);
        guiObject_t *obj = get_selectable_obj(scrollable, absrow - scrollable->cur_row, col);
        if (obj) return obj;
    }
    return nullptr;
}

// The last widget of absrow, or of the nearest row above it that has one, scrolling as needed.
guiObject_t *select_backward(guiScrollable_t *scrollable, int absrow) {
    for (; absrow >= 0; absrow--) {
        if (!row_in_window(scrollable, absrow)) create_scrollable_objs(scrollable, absrow);
        guiObject_t *obj = get_selectable_obj(scrollable, absrow - scrollable->cur_row, -1);
        if (obj) return obj;
    }
    return nullptr;
}
} // namespace

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width, u16 height,
                                  u8 row_height, u8 item_count,
                                  int (*row_cb)(int absrow, int relrow, int y, void *data),
                                  guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
                                  int (*size_cb)(int absrow, void *data), void *data) {
    guiObject_t *obj = &scrollable->header;
    // Built again in place: the rows of the old window go first.
    if (scrollable->head && GUI_ObjectExists(obj)) GUI_RemoveScrollableObjs(obj);
    u16 list_width = width > SCROLLBAR_WIDTH ? (u16)(width - SCROLLBAR_WIDTH) : 0;
    obj->box = {x, y, list_width, height};
    obj->Type = Scrollable;
    obj->flags = GUIFLAG_SELECTABLE;
    connect_object(obj);

    scrollable->item_count = item_count;
    scrollable->row_height = row_height;
    scrollable->cur_row = 0;
    scrollable->visible_rows = 0;
    scrollable->selectable_rows = 0;
    scrollable->head = nullptr;
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->cb_data = data;
    // Whatever the metrics, no more rows than the pages keep widgets for.
    int max_rows = row_height ? (height + row_height / 2) / row_height : MAX_VISIBLE_ROWS;
    if (max_rows > item_count) max_rows = item_count;
    if (max_rows > MAX_VISIBLE_ROWS) max_rows = MAX_VISIBLE_ROWS;
    if (max_rows < 1 && item_count) max_rows = 1;
    scrollable->max_visible_rows = (u8)max_rows;

    GUI_CreateScrollbar(&scrollable->scrollbar, (u16)(x + list_width), y, height, item_count, obj, nullptr,
                        nullptr);
    create_scrollable_objs(scrollable, 0);
    if (!has_selectable(scrollable)) objSELECTED = obj; // so that UP and DOWN scroll it
    return obj;
}

void GUI_DrawScrollable(guiObject_t *obj) {
    for (guiObject_t *row_obj = ((guiScrollable_t *)obj)->head; row_obj; row_obj = row_obj->next) {
        if (row_obj->flags & GUIFLAG_HIDDEN)
            row_obj->flags &= ~GUIFLAG_DIRTY;
        else
            GUI_DrawObject(row_obj);
    }
}

void GUI_RemoveScrollableObjs(guiObject_t *obj) {
    guiScrollable_t *scrollable = (guiScrollable_t *)obj;
    guiObject_t *main_head = objHEAD;
    objHEAD = scrollable->head;
    GUI_RemoveAllObjects();
    scrollable->head = nullptr;
    objHEAD = main_head;
}

guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj) {
    if (!has_selectable(scrollable)) {
        if (!obj && scrollable->item_count) {
            int row = scrollable->cur_row + scrollable->visible_rows;
            create_scrollable_objs(scrollable,
                                   row < scrollable->item_count ? row : scrollable->item_count - 1);
        }
        return nullptr;
    }
    if (!obj) return select_forward(scrollable, 0, 0);
    int row, col;
    if (!find_obj(scrollable, obj, &row, &col)) return nullptr;
    return select_forward(scrollable, scrollable->cur_row + row, col + 1);
}

guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj) {
    if (!has_selectable(scrollable)) {
        if (!obj && scrollable->item_count) create_scrollable_objs(scrollable, scrollable->cur_row - 1);
        return nullptr;
    }
    if (!obj) return select_backward(scrollable, scrollable->item_count - 1);
    int row, col;
    if (!find_obj(scrollable, obj, &row, &col)) return nullptr;
    if (col > 0) {
        guiObject_t *prev = get_selectable_obj(scrollable, row, col - 1);
        if (prev) return prev;
    }
    return select_backward(scrollable, scrollable->cur_row + row - 1);
}

guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj) {
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o->Type != Scrollable) continue;
        for (guiObject_t *row_obj = ((guiScrollable_t *)o)->head; row_obj; row_obj = row_obj->next)
            if (row_obj == obj) return (guiScrollable_t *)o;
    }
    return nullptr;
}

guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col) {
    if (!scrollable->getobj_cb || !row_in_window(scrollable, row)) return nullptr;
    return scrollable->getobj_cb(row - scrollable->cur_row, col, scrollable->cb_data);
}

guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col) {
    if (scrollable->item_count == 0) return nullptr;
    if (absrow > scrollable->item_count - 1) absrow = scrollable->item_count - 1;
    if (absrow < 0) absrow = 0;
    create_scrollable_objs(scrollable, absrow);
    return get_selectable_obj(scrollable, absrow - scrollable->cur_row, col);
}

int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj) {
    int idx = 0, found = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (!eligible(o)) continue;
        if (o == obj) {
            found = idx;
            break;
        }
        idx++;
    }
    return found + 256 * scrollable->cur_row;
}

guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx) {
    // Exactly the saved first row (cut to the list, which may have become shorter).
    create_scrollable_objs(scrollable, -(row_idx / 256));
    int want = row_idx % 256;
    int r = -1, idx = 0;
    guiObject_t *last = nullptr;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (o->flags & GUIFLAG_ROW_START) {
            r++;
            if (r >= scrollable->selectable_rows) break;
        }
        if (!eligible(o)) continue;
        if (idx == want) return o;
        last = o;
        idx++;
    }
    return last;
}

int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable) {
    return scrollable->cur_row;
}

int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable) {
    return scrollable->visible_rows;
}
