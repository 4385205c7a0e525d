// The main, model and transmitter menus: numbered lists of the pages listed in each menu for
// the model's mixer mode.
#include "pages/128x64x1/pages.h"

#include "config/language.h"

namespace {
struct menu_obj *const gui = &gui_objs.u.menu;
struct menu_page *const mp = &pagemem.u.menu_page;

// The focused entry of each menu, kept across visits.
u16 current_selected[3];

// The upper four bits of a page's byte name its menu, and its low bits must include every bit of
// the current mixer mode. With mode 0x01, byte 0x13 is listed in menu 0x10 and 0x12 is not.
bool listed(int page, u8 menu_id) {
    u8 byte = PAGE_MenuByte(page);
    unsigned mode = PAGE_MixerModeBits();
    return (byte & 0xF0) == menu_id && (byte & mode) == mode;
}

int count_entries(u8 menu_id) {
    int n = 0;
    for (int i = 0; i < PAGEID_LAST; i++)
        n += listed(i, menu_id);
    return n;
}

// The page id of entry r, or -1.
int entry_page(u8 menu_id, int r) {
    // r is counted down only on listed pages, since the test before it short-circuits; r 1 thus
    // finds the second listed page.
    for (int i = 0; i < PAGEID_LAST; i++)
        if (listed(i, menu_id) && r-- == 0) return i;
    return -1;
}

const char *number_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    tfp_snprintf(tempstring, sizeof(tempstring), "%d.", (int)(intptr_t)data + 1);
    return tempstring;
}

const char *name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return PAGE_GetName((int)(intptr_t)data);
}

void press_cb(guiObject_t *obj, s8 press_type, const void *data) {
    (void)obj;
    if (press_type == -1) PAGE_PushByID((u8)(intptr_t)data, 0);
}

// absrow is the place in the whole list, relrow the slot in the window. The number label carries
// the row, the name label the page id that press_cb opens.
int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    int id = entry_page(mp->menu_id, absrow);
    if (id < 0 || relrow >= MENU_ROWS) return 0;
    GUI_CreateLabelBox(&gui->idx[relrow], 0, y, 16, Display.metrics.line_height, &Display.font[STYLE_DEFAULT],
                       number_cb, nullptr, (const void *)(intptr_t)absrow);
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->name[relrow], 17, y, 0, Display.metrics.line_height, &labelDesc, name_cb,
                       press_cb, (const void *)(intptr_t)id);
    return 1;
}

// The name label is the one that takes the focus; the number beside it has no press callback.
guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MENU_ROWS ? (guiObject_t *)&gui->name[relrow] : nullptr;
}

void show_menu(u8 menu_id, int title_page) {
    // Must be set before the scrollable is created, as row_cb looks its entries up by it.
    mp->menu_id = menu_id;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(title_page));
    int count = count_entries(menu_id);
    // Menu ids step by 0x10 from 0x10, so 0x10 uses slot 0 and 0x30 slot 2.
    u16 *selected = &current_selected[(menu_id >> 4) - 1];
    // A position kept from a longer list (the other mixer mode) would show an empty window.
    if (*selected / 256 >= count) *selected = 0;
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, (u8)count,
                         row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, selected);
}
} // namespace

void PAGE_MenuInit(int page) {
    (void)page;
    show_menu(MENUID_MAIN, PAGEID_MENU);
}

void PAGE_ModelMenuInit(int page) {
    (void)page;
    show_menu(MENUID_MODEL, PAGEID_MODELMNU);
}

void PAGE_TxMenuInit(int page) {
    (void)page;
    show_menu(MENUID_TX, PAGEID_TXMENU);
}
