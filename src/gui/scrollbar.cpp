// The thin scroll bar at the right edge of a list.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
constexpr u16 THUMB_HEIGHT = 6;
}

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height, u8 num_items,
                                 guiObject_t *parent,
                                 int (*press_cb)(guiObject_t *parent, u8 pos, s8 direction, void *data),
                                 void *data) {
    guiObject_t *obj = &scrollbar->header;
    obj->box = {x, y, SCROLLBAR_WIDTH, height};
    obj->Type = Scrollbar;
    obj->flags = 0;
    connect_object(obj);
    scrollbar->state = 10;
    scrollbar->num_items = num_items;
    scrollbar->cur_pos = 0;
    scrollbar->action = {};
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    return obj;
}

void GUI_DrawScrollbar(guiObject_t *obj) {
    guiScrollbar_t *scrollbar = (guiScrollbar_t *)obj;
    // One item leaves nothing to scroll, and the division by num_items - 1 below needs at least
    // two.
    if (scrollbar->num_items < 2) return;
    const struct guiBox &box = obj->box;
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    LCD_DrawRect(box.x, box.y, box.width, box.height, GUI_INK);
    // GUI_SetScrollbar stores positions unchecked, so one past the end is cut to the last item
    // here.
    u8 pos = scrollbar->cur_pos < scrollbar->num_items ? scrollbar->cur_pos : (u8)(scrollbar->num_items - 1);
    u16 thumb = box.height < THUMB_HEIGHT ? box.height : THUMB_HEIGHT;
    // Spreads the positions over the height the thumb leaves free: height 56, thumb 6 and 11 items
    // put position 5 at 5 * 50 / 10 = 25 and position 10 at 50, flush with the bottom.
    int y = box.y + pos * (box.height - thumb) / (scrollbar->num_items - 1);
    LCD_FillRect(box.x, (u16)y, box.width, thumb, GUI_INK);
}

void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos) {
    // An unchanged position asks for no redraw.
    if (scrollbar->cur_pos == pos) return;
    scrollbar->cur_pos = pos;
    _GUI_Redraw(&scrollbar->header);
}
