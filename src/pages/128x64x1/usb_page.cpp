// The USB drive mode: ENTER hands the file system to a computer until ENTER is pressed again.
#include "pages/128x64x1/pages.h"

#include "config/tx.h"
#include "target.h"

namespace {
struct usb_obj *const gui = &gui_objs.u.usb;
struct usb_page *const up = &pagemem.u.usb_page;

char label_text[80];

void draw(bool on) {
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("USB"));
    tfp_snprintf(label_text, sizeof(label_text), "%s %s", _tr("Press ENT to turn \nUSB drive"),
                 on ? _tr("Off") : _tr("On"));
    GUI_CreateLabelBox(&gui->label, 0, 15, 128, 40, &Display.font[STYLE_DEFAULT], nullptr, nullptr,
                       label_text);
}

unsigned usb_cb(u32 buttons, unsigned flags, void *data) {
    (void)buttons;
    (void)data;
    if (!(flags & BUTTON_RELEASE)) return 1;
    draw(true);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable(0, 1);
    // The main loop stops here while the computer owns the files.
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    // The computer may have changed the model file.
    CONFIG_ReadModel(Transmitter.current_model);
    draw(false);
    return 1;
}
} // namespace

void PAGE_USBInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    draw(false);
    BUTTON_RegisterCallback(&up->action, CHAN_ButtonMask(BUT_ENTER),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, usb_cb, nullptr);
}

void PAGE_USBEvent() {}

void PAGE_USBExit() {
    BUTTON_UnregisterCallback(&up->action);
}
