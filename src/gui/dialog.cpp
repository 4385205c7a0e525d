// Modal dialogs: a message in a framed box above the page, with Ok and/or Cancel.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
// The focus when the dialog opened, given back when it closes.
guiObject_t *previous_selected_obj;

constexpr int BUTTON_MARGIN = 3;
constexpr int MESSAGE_X = 10;

const char *ok_text(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Ok");
}

const char *cancel_text(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Cancel");
}

void press_ok(guiObject_t *obj, const void *data) {
    (void)obj;
    DialogClose((guiObject_t *)data, 1);
}

void press_cancel(guiObject_t *obj, const void *data) {
    (void)obj;
    DialogClose((guiObject_t *)data, 0);
}
} // namespace

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height, const char *title,
                              const char *(*string_cb)(guiObject_t *obj, void *data),
                              void (*CallBack)(u8 state, void *data), enum DialogType dgType, void *data) {
    guiObject_t *obj = &dialog->header;
    guiObject_t *focus = objSELECTED;
    if (objDIALOG) {
        // One dialog at a time: a new one replaces the open one, which gives no answer. The focus
        // to give back is still the one from before the first dialog.
        focus = previous_selected_obj;
        GUI_RemoveObj(objDIALOG);
    }
    obj->box = {x, y, width, height};
    obj->Type = Dialog;
    obj->flags = GUIFLAG_MODAL;
    connect_object(obj);
    dialog->txtbox = {(u16)(x + MESSAGE_X), 0, 0, 0};
    dialog->title = title;
    dialog->string_cb = string_cb;
    dialog->CallBack = CallBack;
    dialog->cbData = data;

    int bw = GUI_ButtonWidth(BUTTON_VARO10), bh = GUI_ButtonHeight(BUTTON_VARO10);
    u16 by = (u16)(y + height - bh - BUTTON_MARGIN);
    guiObject_t *last = nullptr;
    switch (dgType) {
    case dtOk:
    case dtCancel:
        last = GUI_CreateButton(&dialog->but1, (u16)(x + (width - bw) / 2), by, BUTTON_VARO10,
                                dgType == dtOk ? ok_text : cancel_text, 0x0000,
                                dgType == dtOk ? press_ok : press_cancel, obj);
        break;
    case dtOkCancel:
        GUI_CreateButton(&dialog->but1, (u16)(x + (width - 2 * bw) / 2 - 1), by, BUTTON_VARO10, ok_text,
                         0x0000, press_ok, obj);
        last = GUI_CreateButton(&dialog->but2, (u16)(x + width / 2 + 1), by, BUTTON_VARO10, cancel_text,
                                0x0000, press_cancel, obj);
        break;
    case dtNone:
        break;
    }

    objDIALOG = obj;
    GUI_HandleModalButtons(1);
    previous_selected_obj = focus;
    objModalButton = last;
    if (last) {
        GUI_SetSelected(last);
    } else if (objSELECTED) {
        // Without buttons nothing under the dialog may take ENTER.
        _GUI_Redraw(objSELECTED);
        objSELECTED = nullptr;
    }
    return obj;
}

void GUI_DrawDialog(guiObject_t *obj) {
    guiDialog_t *dialog = (guiDialog_t *)obj;
    const struct guiBox &box = obj->box;
    // After the whole screen was redrawn (the page painted over the dialog's place) the frame
    // is needed again, not just on the first drawing.
    if ((dialog->txtbox.width == 0 && dialog->txtbox.height == 0) || FullRedraw != REDRAW_ONLY_DIRTY) {
        GUI_DialogDrawBackground(box.x, box.y, box.width, box.height);
        LCD_DrawRoundRect(box.x, box.y, box.width, box.height, 3, GUI_INK);
        LCD_DrawRoundRect((u16)(box.x + 1), (u16)(box.y + 1), (u16)(box.width - 2), (u16)(box.height - 2), 3,
                          GUI_INK);
    } else {
        GUI_DialogDrawBackground(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width,
                                 dialog->txtbox.height);
    }
    const char *str =
        dialog->string_cb ? dialog->string_cb(obj, dialog->cbData) : (const char *)dialog->cbData;
    if (!str) str = "";
    const struct LabelDesc &body = Display.font[STYLE_DIALOGBODY];
    LCD_SetFont(GUI_FontOf(&body));
    LCD_SetFontColor(body.font_color);
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)str, &w, &h);
    dialog->txtbox.x = (u16)(box.x + MESSAGE_X);
    dialog->txtbox.y = (u16)(box.y + (box.height - h - GUI_ButtonHeight(BUTTON_VARO10)) / 2);
    dialog->txtbox.width = w;
    dialog->txtbox.height = h;
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, str);
}

void DialogClose(guiObject_t *obj, u8 state) {
    if (!obj || !(obj->flags & GUIFLAG_IN_LIST)) return;
    guiDialog_t *dialog = (guiDialog_t *)obj;
    void (*callback)(u8 state, void *data) = dialog->CallBack;
    void *data = dialog->string_cb ? dialog->cbData : nullptr;
    guiObject_t *focus = previous_selected_obj;
    previous_selected_obj = nullptr;
    GUI_RemoveObj(obj);
    if (callback) callback(state, data);
    // The callback may have rebuilt the page: only an object that still exists gets the focus.
    if (focus && GUI_ObjectExists(focus) && (focus->flags & GUIFLAG_SELECTABLE)) GUI_SetSelected(focus);
}

void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h) {
    // Carried out even during a full redraw: the dialog covers the page drawn before it.
    if (w && h) LCD_FillRect(x, y, w, h, GUI_BACKGROUND);
}
