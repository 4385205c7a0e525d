// Plain rectangles: a filled or cleared box with an outline.
#include "gui/gui.h"
#include "screen/lcd.h"

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const struct LabelDesc *desc) {
    guiObject_t *obj = &rect->header;
    obj->box = {x, y, width, height};
    obj->Type = Rect;
    obj->flags = 0;
    connect_object(obj);
    rect->desc = *desc;
    // Creating a rectangle clears its callback, so a caller that wants one must set it after this
    // call.
    rect->CallBack = nullptr;
    rect->cbData = nullptr;
    return obj;
}

void GUI_DrawRect(guiObject_t *obj) {
    guiRect_t *rect = (guiRect_t *)obj;
    const struct guiBox &box = obj->box;
    bool transparent = rect->desc.style == LABEL_TRANSPARENT;
    if (transparent)
        GUI_DrawBackground(box.x, box.y, box.width, box.height);
    else
        LCD_FillRect(box.x, box.y, box.width, box.height, rect->desc.fill_color);
    // An outline in the fill's own colour would not show, so it is skipped; a transparent box has
    // no fill and gets its outline whatever the two colours are.
    if ((transparent || rect->desc.fill_color != rect->desc.outline_color) && box.width && box.height)
        LCD_DrawRect(box.x, box.y, box.width, box.height, rect->desc.outline_color);
    // Runs last, so whatever it draws lands on top of the box.
    if (rect->CallBack) rect->CallBack(obj, rect->cbData);
}
