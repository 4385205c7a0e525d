// Push buttons: a text in a rounded box, activated with ENTER on release.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
// Half the smaller side, at most 3, so that opposite corners cannot overlap: a height of 15 gives
// 3, a height of 4 gives 2.
u16 corner_radius(u16 w, u16 h) {
    u16 smaller = w < h ? w : h;
    return smaller / 2 < 3 ? smaller / 2 : 3;
}
} // namespace

// The caller provides the record and keeps it alive while it is in the object list. cb_data goes
// to both callbacks; without strCallback it is itself the text to show.
guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              const char *(*strCallback)(guiObject_t *, const void *), u16 fontColor,
                              void (*CallBack)(guiObject_t *obj, const void *data), const void *cb_data) {
    guiObject_t *obj = &button->header;
    button->image = &image_map[DRAW_BTN32_15];
    obj->box = {x, y, GUI_ButtonWidth(type), GUI_ButtonHeight(type)};
    obj->Type = Button;
    // These are the object flags, set before connect_object adds its own; the enable and
    // long-press marks live apart in button->flags.
    obj->flags = GUIFLAG_TRANSPARENT | GUIFLAG_SELECTABLE;
    connect_object(obj);

    button->desc = Display.font[STYLE_DEFAULT];
    button->strCallback = strCallback;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->fontColor = fontColor;
    button->flags = FLAG_ENABLE;
    return obj;
}

guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       const char *(*strCallback)(guiObject_t *, const void *), u16 fontColor,
                                       void (*CallBack)(guiObject_t *obj, const void *data),
                                       const void *cb_data) {
    // Built at the standard size first, then given its own font description and box. A width or
    // height of 0 makes GUI_DrawButton use the size of the text.
    guiObject_t *obj =
        GUI_CreateButton(button, x, y, BUTTON_VARO10, strCallback, fontColor, CallBack, cb_data);
    button->desc = *desc;
    obj->box.width = width;
    obj->box.height = height;
    return obj;
}

void GUI_DrawButton(guiObject_t *obj) {
    guiButton_t *button = (guiButton_t *)obj;
    const struct guiBox &box = obj->box;
    LCD_SetFont(GUI_FontOf(&button->desc));
    const char *txt =
        button->strCallback ? button->strCallback(obj, button->cb_data) : (const char *)button->cb_data;
    if (!txt) txt = "";
    u16 txt_w, txt_h;
    LCD_GetStringDimensions((const u8 *)txt, &txt_w, &txt_h);
    u16 w = box.width ? box.width : txt_w;
    u16 h = box.height ? box.height : txt_h;
    u16 r = corner_radius(w, h);
    // The focused button is drawn inverted; the others get a background fill, with an outline only
    // while enabled.
    if (obj == objSELECTED) {
        LCD_FillRoundRect(box.x, box.y, w, h, r, GUI_INK);
        LCD_SetFontColor(0);
    } else {
        LCD_FillRoundRect(box.x, box.y, w, h, r, GUI_BACKGROUND);
        if (button->flags & FLAG_ENABLE) LCD_DrawRoundRect(box.x, box.y, w, h, r, GUI_INK);
        LCD_SetFontColor(0xFFFF);
    }
    // Text narrower than the box is centred, wider text starts at the left edge: a box 37 wide
    // with text 12 wide gives box.x + 1 + 12.
    int x = txt_w < box.width ? box.x + 1 + (box.width - txt_w) / 2 : box.x + 1;
    int y = txt_h < box.height ? box.y + 1 + (box.height - txt_h) / 2 : box.y;
    LCD_PrintStringXY((unsigned)x, (unsigned)y, txt);
}

void GUI_ButtonEnable(guiObject_t *obj, u8 enable) {
    guiButton_t *button = (guiButton_t *)obj;
    u8 old = button->flags;
    button->flags = enable ? (old | FLAG_ENABLE) : (old & ~FLAG_ENABLE);
    // Redrawn only on a real change, so a page may call this repeatedly at no drawing cost.
    if (button->flags != old) _GUI_Redraw(obj);
}

u8 GUI_IsButtonEnabled(guiObject_t *obj) {
    return (((guiButton_t *)obj)->flags & FLAG_ENABLE) ? 1 : 0;
}

// The mark is cleared by the next press and not by the release, so a callback run on release can
// still ask whether the press was long.
u8 GUI_IsButtonLongPress(guiObject_t *obj) {
    return (((guiButton_t *)obj)->flags & FLAG_LONGPRESS) ? 1 : 0;
}

// press_type is 0 for a press, 1 for a long press and -1 for the release that activates the
// button.
u8 GUI_TouchButton(guiObject_t *obj, int press_type) {
    guiButton_t *button = (guiButton_t *)obj;
    if (press_type == 1) {
        // Not consumed: a page may act on the long press; the release still activates.
        button->flags |= FLAG_LONGPRESS;
        return 0;
    }
    if (press_type == 0) {
        button->flags &= ~FLAG_LONGPRESS;
        _GUI_Redraw(obj);
        return 1;
    }
    _GUI_Redraw(obj);
    // The callback may remove the button (a dialog closing, a page changing): nothing after it.
    if (button->CallBack) button->CallBack(obj, button->cb_data);
    return 1;
}
