// The toggle-icon editor: the icon a toggle element of the main page shows for each position
// of its switch, chosen from the icons of the four icon sheets.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "inputs.h"
#include "screen/lcd.h"

#include <cstdint>
#include <cstring>

namespace {
// Lets the user pick one icon for each position of a toggle element's switch. PAGE_ToggleEditInit
// notes the element and copies its icons, then show_position draws the whole page for one
// position, and UP and DOWN redraw it for another. A picked icon goes straight into the model, so
// leaving the page keeps it, and only Revert puts the copied icons back. The icon list is walked
// with get_next_icon, because icon numbers have gaps between sheets.
struct toggleselect_obj *const gui = &gui_objs.u.toggleselect;
struct toggle_select_page *const tp = &pagemem.u.toggle_select_page;

constexpr int NUM_SHEETS = 4;
constexpr int ICON_W = 8;
constexpr int ICON_H = 11;
constexpr int SYMBOL_ROW_H = 12;
// An icon number holds its position in six bits: a sheet offers no more icons than that.
constexpr int MAX_SHEET_ICONS = 64;
constexpr int MAX_POSITIONS = 3;

const char *const toggle_files[NUM_SHEETS] = {"media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp",
                                              "media/toggle3.bmp"};
// Icons per sheet, read once; -1 until then.
int count[NUM_SHEETS] = {-1, -1, -1, -1};

s8 current_toggleicon;
char header[SOURCE_NAME_LEN];

// The sheet's width gives the count: 80 pixels make 10 icons, and 600 pixels make 75, cut to 64. A
// sheet whose size can't be read counts as 0, and that 0 is kept too, so it is not tried again.
int sheet_icons(int sheet) {
    if (count[sheet] < 0) {
        u16 w = 0, h = 0;
        int n = LCD_ImageDimensions(toggle_files[sheet], &w, &h) ? w / ICON_W : 0;
        count[sheet] = n > MAX_SHEET_ICONS ? MAX_SHEET_ICONS : n;
    }
    return count[sheet];
}

// An index outside the element table falls back to element 0, so callers use the pointer without a
// check.
struct elem *element() {
    return &Model.pagecfg2.elem[tp->tglidx < NUM_ELEMS ? tp->tglidx : 0];
}

// The top bit of src is masked off for the lookup. The result is held to 2 or 3, so action_cb can
// divide by it and it stays within the three position labels.
int num_positions() {
    int n = INPUT_NumSwitchPos(element()->src & 0x7F);
    return n < 2 ? 2 : n > MAX_POSITIONS ? MAX_POSITIONS : n;
}

// The n-th icon of the enumeration, -1 past the last.
int nth_icon(int n) {
    int icon = 0;
    // With sheet 0 empty there is no icon 0, so the walk starts at the first sheet that has icons.
    // With 10 icons in sheet 0 and more in sheet 1, n = 12 passes 0 to 9, 64 and 65 and returns
    // 66.
    if (!sheet_icons(0)) icon = get_next_icon(-1);
    while (icon >= 0 && n-- > 0)
        icon = get_next_icon(icon);
    return icon;
}

const char *pos_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    static const char *const names[MAX_POSITIONS] = {"0:", "1:", "2:"};
    return names[(intptr_t)data];
}

const char *revert_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Revert");
}

void show_position(int p);

void revert_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    memcpy(element()->extra, tp->tglicons, sizeof tp->tglicons);
    PAGE_ChangeByID(PAGEID_TGLEDIT, (s8)tp->tglidx);
}

void symbol_cb(guiObject_t *obj, s8 press_type, const void *data) {
    (void)obj;
    if (press_type != -1) return;
    // The highest icon number is 3 * 64 + 63 = 255, so it fits the byte.
    element()->extra[current_toggleicon] = (u8)(intptr_t)data;
    show_position(current_toggleicon);
}

int symbol_row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // There are widgets for TOGGLE_SYMBOL_ROWS rows only; a row past them would write outside
    // symbolicon.
    if (relrow >= TOGGLE_SYMBOL_ROWS) return 0;
    int icon = nth_icon(absrow * TOGGLE_SYMBOLS_PER_ROW);
    // The walk gives -1 after the last icon, which leaves the final row short.
    for (int j = 0; j < TOGGLE_SYMBOLS_PER_ROW && icon >= 0; j++, icon = get_next_icon(icon)) {
        struct ImageMap img = TGLICO_GetImage(icon);
        GUI_CreateImageOffset(&gui->symbolicon[relrow * TOGGLE_SYMBOLS_PER_ROW + j], (u16)(22 + 12 * j),
                              (u16)y, ICON_W, ICON_H, img.x_off, img.y_off, img.file, symbol_cb,
                              (const void *)(intptr_t)icon);
    }
    return 1;
}

void show_position(int p) {
    PAGE_RemoveAllObjects();
    // The widgets may be wiped only once they are off the page, hence after PAGE_RemoveAllObjects.
    memset(gui, 0, sizeof *gui);
    current_toggleicon = (s8)p;
    struct elem *e = element();
    INPUT_SourceNameAbbrevSwitch(header, e->src & 0x7F);
    PAGE_ShowHeader(header);

    const struct disp_metrics &m = Display.metrics;
    labelDesc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&gui->revert, 78, 0, 50, m.header_widget_height, &labelDesc, revert_str_cb, 0,
                              revert_cb, nullptr);
    GUI_CreateRect(&gui->separator, 20, m.header_widget_height, 1, (u16)(64 - m.header_height), &labelDesc);

    labelDesc.style = LABEL_INVERTED;
    for (int i = 0, n = num_positions(); i < n; i++) {
        u16 y = (u16)(m.header_height + 5 + 13 * i);
        GUI_CreateLabelBox(&gui->togglelabel[i], 0, y, 9, ICON_H,
                           i == p ? &labelDesc : &Display.font[STYLE_DEFAULT], pos_label_cb, nullptr,
                           (const void *)(intptr_t)i);
        struct ImageMap img = TGLICO_GetImage(e->extra[i]);
        GUI_CreateImageOffset(&gui->toggleicon[i], 10, y, ICON_W, ICON_H, img.x_off, img.y_off, img.file,
                              nullptr, nullptr);
    }

    // The symbol list keeps widgets for four rows of icons, whatever room the display leaves.
    int rows = (62 - m.header_height) / SYMBOL_ROW_H;
    // A header of 12 pixels gives (62 - 12) / 12 = 4 rows, one of 30 gives 2.
    if (rows > TOGGLE_SYMBOL_ROWS) rows = TOGGLE_SYMBOL_ROWS;
    if (rows < 1) rows = 1;
    int total = get_toggle_icon_count();
    // Rounds up so that a partly filled row counts: at 8 icons a row, 17 icons need 3 rows.
    int list_rows = (total + TOGGLE_SYMBOLS_PER_ROW - 1) / TOGGLE_SYMBOLS_PER_ROW;
    GUI_CreateScrollable(&gui->scrollable, 22, (u16)(m.header_height + 1), 106, (u16)(rows * SYMBOL_ROW_H),
                         SYMBOL_ROW_H, (u8)list_rows, symbol_row_cb, nullptr, nullptr, nullptr);
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    (void)data;
    // ENTER is reported as not handled, which leaves it to the selected icon or the Revert button.
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) return 0;
    if (!(flags & BUTTON_RELEASE)) return 1;
    int n = num_positions();
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_Pop();
    } else if (buttons & CHAN_ButtonMask(BUT_UP)) {
        // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: from 0
        // with n = 3 it gives 2.
        show_position((current_toggleicon + n - 1) % n);
    } else if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        show_position((current_toggleicon + 1) % n);
    } else if (buttons & CHAN_ButtonMask(BUT_LEFT)) {
        guiObject_t *obj = GUI_GetPrevSelectable(GUI_GetSelected());
        if (obj) GUI_SetSelected(obj);
    } else if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
        guiObject_t *obj = GUI_GetNextSelectable(GUI_GetSelected());
        if (obj) GUI_SetSelected(obj);
    }
    return 1;
}
} // namespace

int get_toggle_icon_count() {
    int n = 0;
    for (int s = 0; s < NUM_SHEETS; s++)
        n += sheet_icons(s);
    return n;
}

// Bits 6 and 7 of an icon number are the sheet, the low six bits the position: 69 is position 5 of
// sheet 1. Past a sheet's end the walk jumps to position 0 of the next sheet that has icons, so 9
// in a sheet of 10 is followed by 64. A negative idx starts the walk.
int get_next_icon(int idx) {
    int sheet = idx < 0 ? -1 : (idx >> 6) & 0x03;
    int pos = idx & 0x3F;
    if (sheet >= 0 && pos + 1 < sheet_icons(sheet)) return idx + 1;
    for (int s = sheet + 1; s < NUM_SHEETS; s++)
        if (sheet_icons(s)) return s << 6;
    return -1;
}

void TGLICO_Select(guiObject_t *obj, const void *data) {
    (void)obj;
    int idx = (int)(intptr_t)data;
    if (idx < 0 || idx >= NUM_ELEMS || !Model.pagecfg2.elem[idx].src) return;
    PAGE_PushByID(PAGEID_TGLEDIT, idx);
}

void PAGE_ToggleEditInit(int page) {
    PAGE_SetModal(0);
    tp->tglidx = (u8)(page >= 0 && page < NUM_ELEMS ? page : 0);
    // element() reads tglidx, so the index has to be set before this copy, and the copy has to be
    // made before an icon can be picked.
    memcpy(tp->tglicons, element()->extra, sizeof tp->tglicons);
    PAGE_SetActionCB(action_cb);
    show_position(0);
}
