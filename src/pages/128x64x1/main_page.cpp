// The main page: the model name and the model's own arrangement of value boxes, switch icons,
// channel and trim bars, the model picture, the battery and the transmitter power. Every
// 100 ms it compares each value with the one shown and redraws only what changed.
#include "pages/128x64x1/pages.h"

#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "screen/lcd.h"
#include "telemetry.h"
#include "timer.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr u32 BATTERY_SCAN_MSEC = 2000;
constexpr int SCREEN_W = 128;
constexpr int SCREEN_H = 64;
constexpr int NUM_TOGGLE_SHEETS = 4;
constexpr int TOGGLE_ICON_W = 8;

struct mainpage_obj *const gui = &gui_objs.u.mainpage;
// elem[i] keeps the value last shown for element i, and battery the millivolts last shown. The
// text and bar callbacks read these copies and not the live source, so a new value must be stored
// here for a redraw to show it.
struct main_page *const mp = &pagemem.u.main_page;

// Clock time in milliseconds at which the next battery reading is due; set when the page opens and
// moved on by battery_reading.
u32 next_scan;

const char *const toggle_sheets[NUM_TOGGLE_SHEETS] = {"media/toggle0.bmp", "media/toggle1.bmp",
                                                      "media/toggle2.bmp", "media/toggle3.bmp"};
// Icons in each sheet, read once; -1 until then.
int toggle_count[NUM_TOGGLE_SHEETS] = {-1, -1, -1, -1};

struct elem *layout(int i) {
    return &Model.pagecfg2.elem[i];
}

// The end of the layout: the first element without a position or with an unknown type.
int layout_len() {
    int i = 0;
    while (i < NUM_ELEMS && ELEM_USED(layout(i)))
        i++;
    return i;
}

// Elements that build_element left out have no widget, and PAGE_MainEvent must skip them. The
// header is read through box whatever kind of widget the slot holds.
bool widget_exists(int i) {
    return gui->elem[i].box.header.flags & GUIFLAG_IN_LIST;
}

bool is_box(int type) {
    return type == ELEM_SMALLBOX || type == ELEM_BIGBOX;
}
bool is_trim(int type) {
    return type == ELEM_VTRIM || type == ELEM_HTRIM;
}

enum BoxKind { BOX_NONE, BOX_TIMER, BOX_TELEM, BOX_CHAN };

// Sorts the source number into ranges: timers from 1, then telemetry, then channels. A number
// outside them gives BOX_NONE, and no box is built for it.
BoxKind box_kind(const struct elem *e) {
    int src = e->src;
    if (src >= 1 && src <= NUM_TIMERS) return BOX_TIMER;
    if (src >= BOX_TELEM_FIRST && src <= BOX_TELEM_LAST) return BOX_TELEM;
    return MAINPAGE_ElemChannel(e) >= 0 ? BOX_CHAN : BOX_NONE;
}

// Telemetry indexes start at 1, so BOX_TELEM_FIRST itself gives 1.
int telem_index(const struct elem *e) {
    return e->src - (BOX_TELEM_FIRST - 1);
}

// The unit depends on the kind: milliseconds for a timer, the raw telemetry value, and whole
// percent for a channel, where 10000 becomes 100.
s32 box_value(const struct elem *e) {
    switch (box_kind(e)) {
    case BOX_TIMER:
        return TIMER_GetValue(e->src - 1);
    case BOX_TELEM:
        return TELEMETRY_GetValue(telem_index(e));
    case BOX_CHAN:
        return MIXER_GetChannel(MAINPAGE_ElemChannel(e), (enum LimitMask)(APPLY_SAFETY | APPLY_SCALAR)) / 100;
    default:
        return 0;
    }
}

// The negative look serves more than values below zero: update_telem_box also uses it for
// telemetry that is in alarm or not fresh.
const struct LabelDesc *box_desc(int type, bool negative) {
    if (type == ELEM_BIGBOX) return &Display.font[negative ? STYLE_BIGBOXNEG : STYLE_BIGBOX];
    return &Display.font[negative ? STYLE_SMALLBOXNEG : STYLE_SMALLBOX];
}

// Trims are scaled by 100 to fit the -10000 to 10000 range of the bar graphs, so a trim of 25
// gives 2500. A trim that cannot be found reads as 0, the middle.
s32 bar_value(const struct elem *e) {
    if (ELEM_TYPE(e) == ELEM_BAR) return MIXER_GetChannel(MAINPAGE_ElemChannel(e), APPLY_SAFETY);
    int idx = MAINPAGE_ElemTrim(e);
    s8 *trim = idx >= 0 ? MIXER_GetTrim(idx) : nullptr;
    return trim ? *trim * 100 : 0;
}

// Formats the stored copy of the value into the shared tempstring, which the next user of that
// buffer overwrites.
const char *box_text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int i = (int)(intptr_t)data;
    const struct elem *e = layout(i);
    s32 value = mp->elem[i];
    switch (box_kind(e)) {
    case BOX_TIMER:
        TIMER_SetString(tempstring, value);
        break;
    case BOX_TELEM:
        // The value shown is the one stored: while the box is dimmed it is not refreshed.
        TELEMETRY_GetValueStrByValue(tempstring, telem_index(e), value);
        break;
    case BOX_CHAN:
        tfp_snprintf(tempstring, sizeof(tempstring), "%3d%%", (int)value);
        break;
    default:
        tempstring[0] = '\0';
        break;
    }
    return tempstring;
}

s32 bar_cb(void *data) {
    return mp->elem[(intptr_t)data];
}

const char *battery_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return MAINPAGE_BatteryText(tempstring, mp->battery);
}

const char *txpower_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // As unsigned, a negative setting becomes a huge number, so the one comparison below rejects
    // it as well.
    unsigned p = (unsigned)Model.tx_power;
    return p < TXPOWER_LAST ? RADIO_TX_POWER_VAL[p] : "";
}

// Icons of a sheet: the picture's width in 8-pixel columns; 0 when it cannot be read.
int toggle_icons(int sheet) {
    if (toggle_count[sheet] < 0) {
        u16 w = 0, h = 0;
        // A failed read is stored as 0, so the file is not tried again on later calls. A sheet 128
        // pixels wide holds 16 icons.
        toggle_count[sheet] = LCD_ImageDimensions(toggle_sheets[sheet], &w, &h) ? w / TOGGLE_ICON_W : 0;
    }
    return toggle_count[sheet];
}

// Creates the widget of one element, or returns without one if its place or source is not usable;
// PAGE_MainEvent then passes over the slot.
void build_element(int i) {
    struct elem *e = layout(i);
    u16 x = 0, y = 0, w = 0, h = 0;
    // Nothing of an element placed wholly off the display would be seen.
    if (!GetWidgetLoc(e, &x, &y, &w, &h) || x >= SCREEN_W || y >= SCREEN_H || !w || !h) return;
    const void *idx = (const void *)(intptr_t)i;
    int type = ELEM_TYPE(e);
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX: {
        BoxKind kind = box_kind(e);
        if (kind == BOX_NONE) return;
        // Stored before the label is created, because both the choice of look below and
        // box_text_cb depend on it.
        mp->elem[i] = box_value(e);
        // Only a timer takes its look from the sign here. A telemetry box starts normal and gets
        // its proper look in the first update.
        bool negative = kind == BOX_TIMER && mp->elem[i] < 0;
        GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, box_desc(type, negative), box_text_cb, nullptr,
                           idx);
        break;
    }
    case ELEM_TOGGLE: {
        if (MAINPAGE_ElemToggleSrc(e) < 0) return;
        // The first icon is just a start; update_toggle picks the right one, or hides the widget,
        // at the next PAGE_MainEvent.
        struct ImageMap img = TGLICO_GetImage(e->extra[0]);
        GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, img.x_off, img.y_off, img.file, nullptr,
                              nullptr);
        break;
    }
    case ELEM_BAR:
        if (MAINPAGE_ElemChannel(e) < 0) return;
        mp->elem[i] = bar_value(e);
        GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000, BAR_VERTICAL, bar_cb, (void *)idx);
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (MAINPAGE_ElemTrim(e) < 0) return;
        mp->elem[i] = bar_value(e);
        GUI_CreateBarGraph(&gui->elem[i].bar, x, y, w, h, -10000, 10000,
                           type == ELEM_VTRIM ? TRIM_VERTICAL : TRIM_INVHORIZONTAL, bar_cb, (void *)idx);
        break;
    case ELEM_MODELICO:
        GUI_CreateImageOffset(&gui->elem[i].img, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), nullptr, nullptr);
        break;
    case ELEM_BATTERY:
        GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &Display.font[STYLE_MICRO], battery_cb, nullptr,
                           nullptr);
        break;
    case ELEM_TXPOWER:
        GUI_CreateLabelBox(&gui->elem[i].box, x, y, w, h, &Display.font[STYLE_MICRO], txpower_cb, nullptr,
                           nullptr);
        break;
    default:
        break;
    }
}

// Timer values are in milliseconds but are redrawn only when the whole second changes: from 5300
// to 5900 nothing happens, at 6010 the box is redrawn.
void update_timer_box(int i, const struct elem *e) {
    s32 value = box_value(e);
    s32 shown = mp->elem[i];
    // The sign needs its own test: 300 and -400 both divide to second 0, and the change of look
    // would be missed.
    if ((value < 0) != (shown < 0)) {
        GUI_SetLabelDesc(&gui->elem[i].box, box_desc(ELEM_TYPE(e), value < 0));
        mp->elem[i] = value;
        GUI_Redraw(&gui->elem[i].box);
    } else if (value / 1000 != shown / 1000) {
        mp->elem[i] = value;
        GUI_Redraw(&gui->elem[i].box);
    }
}

void update_telem_box(int i, const struct elem *e) {
    int idx = telem_index(e);
    // Returning here leaves the stored value as it was, so a dimmed box goes on showing the last
    // one taken while fresh.
    if (TELEMETRY_HasAlarm(idx) || !TELEMETRY_IsUpdated(idx)) {
        GUI_SetLabelDesc(&gui->elem[i].box, box_desc(ELEM_TYPE(e), true));
        return;
    }
    // Fresh again: the normal look, even when the value is the one shown before.
    GUI_SetLabelDesc(&gui->elem[i].box, box_desc(ELEM_TYPE(e), false));
    s32 value = box_value(e);
    if (value != mp->elem[i]) {
        mp->elem[i] = value;
        GUI_Redraw(&gui->elem[i].box);
    }
}

void update_value(int i, s32 value) {
    if (value != mp->elem[i]) {
        mp->elem[i] = value;
        GUI_Redraw(&gui->elem[i]);
    }
}

// Icon number 0 stands for nothing to show, so the widget is hidden but stays in place for a later
// position that has an icon. The picture is changed before the widget is shown again.
void update_toggle(int i, const struct elem *e) {
    u8 icon = MAINPAGE_ToggleIcon(e, MIXER_GetInputs());
    guiImage_t *img = &gui->elem[i].img;
    if (icon) {
        struct ImageMap map = TGLICO_GetImage(icon);
        GUI_ChangeImage(img, map.file, map.x_off, map.y_off);
        GUI_SetHidden((guiObject_t *)img, 0);
    } else {
        GUI_SetHidden((guiObject_t *)img, 1);
    }
}

// A new reading every 2 s; -1 between them.
s32 battery_reading() {
    u32 now = CLOCK_getms();
    // The signed difference keeps working when the millisecond counter wraps: with next_scan at
    // 0xFFFFFFF0 and now at 5 it is 21, so the reading is due.
    if ((s32)(now - next_scan) < 0) return -1;
    // Counted from now and not from the old deadline, so a late call does not bring a burst of
    // readings.
    next_scan = now + BATTERY_SCAN_MSEC;
    return (s32)PWR_ReadVoltage();
}

// The alarm look is checked at each reading, even when the text stays the same. Once inverted, the
// label stays so until the page is built again; the style test avoids setting it repeatedly.
void update_battery(int i, s32 reading, bool changed) {
    guiLabel_t *label = &gui->elem[i].box;
    if (reading < Transmitter.batt_alarm && label->desc.style != LABEL_INVERTED) {
        struct LabelDesc desc = label->desc;
        desc.style = LABEL_INVERTED;
        GUI_SetLabelDesc(label, &desc);
    }
    if (changed) GUI_Redraw(label);
}

// ENTER, RIGHT and LEFT act only on the press itself. Their other events, and the remaining
// buttons, go first to the quick pages and reach the trims only if no quick page took them.
unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    if ((flags & BUTTON_PRESS) && (buttons & CHAN_ButtonMask(BUT_ENTER))) {
        PAGE_PushByID(PAGEID_MENU, 0);
    } else if ((flags & BUTTON_PRESS) && (buttons & CHAN_ButtonMask(BUT_RIGHT))) {
        for (int t = 0; t < NUM_TIMERS; t++)
            TIMER_StartStop(t);
    } else if ((flags & BUTTON_PRESS) && (buttons & CHAN_ButtonMask(BUT_LEFT))) {
        for (int t = 0; t < NUM_TIMERS; t++)
            TIMER_Reset(t);
    } else if (!PAGE_QuickPage(buttons, flags)) {
        MIXER_UpdateTrim(buttons, flags, data);
    }
    return 1;
}
} // namespace

// The table is indexed by element type, so its rows must stay in the order of the ELEM_ constants.
void GetElementSize(unsigned int type, u16 *w, u16 *h) {
    static const u8 sizes[ELEM_LAST][2] = {
        {48, 10}, {48, 14}, {8, 11}, {4, 24}, {4, 49}, {49, 4}, {52, 36}, {26, 6}, {26, 6},
    };
    // An unknown type gets size 0 by 0, which build_element treats as nothing to draw.
    if (type >= ELEM_LAST) {
        *w = *h = 0;
        return;
    }
    *w = sizes[type][0];
    *h = sizes[type][1];
    // The model picture takes the size of its own file. With no icon set, or one whose size cannot
    // be read, the table's size stands.
    if (type == ELEM_MODELICO && Model.icon[0]) {
        u16 iw, ih;
        if (LCD_ImageDimensions(Model.icon, &iw, &ih)) {
            *w = iw;
            *h = ih;
        }
    }
}

// Returns 0 for an unused slot and leaves the outputs untouched, so callers must set them
// beforehand or test the result.
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h) {
    if (!ELEM_USED(elem)) return 0;
    *x = ELEM_X(elem);
    *y = ELEM_Y(elem);
    int type = ELEM_TYPE(elem);
    GetElementSize(type, w, h);
    // Only the picture is cut at the display's edge: 52 pixels wide at x 100 leaves 28. Starting
    // beyond the edge gives size 0.
    if (type == ELEM_MODELICO) {
        *w = *x < SCREEN_W ? (u16)std::min<int>(*w, SCREEN_W - *x) : 0;
        *h = *y < SCREEN_H ? (u16)std::min<int>(*h, SCREEN_H - *y) : 0;
    }
    return 1;
}

// The search includes idx itself, so a caller going on from a hit passes the hit plus one. Large
// and small boxes count as one kind, and so do the two trims. It ends with -1 at the first unused
// slot.
int MAINPAGE_FindNextElem(unsigned int type, int idx) {
    auto kind = [](int t) { return t == ELEM_BIGBOX ? ELEM_SMALLBOX : t == ELEM_HTRIM ? ELEM_VTRIM : t; };
    for (int i = idx < 0 ? 0 : idx; i < NUM_ELEMS; i++) {
        if (!ELEM_USED(layout(i))) return -1;
        if (kind(ELEM_TYPE(layout(i))) == kind((int)type)) return i;
    }
    return -1;
}

// The upper two bits of the number choose the sheet and the lower six the icon: 69 is sheet 1,
// icon 5, at pixel offset 40. An icon beyond the end of its sheet becomes the first icon of sheet
// 0.
struct ImageMap TGLICO_GetImage(int idx) {
    int sheet = (idx >> 6) & 0x03;
    int pos = idx & 0x3F;
    if (pos >= toggle_icons(sheet)) {
        sheet = 0;
        pos = 0;
    }
    return {toggle_sheets[sheet], TOGGLE_ICON_W, 0, (u16)(pos * TOGGLE_ICON_W), 0};
}

// Gives a channel counted from 0, or -1 if the element shows none. Bars store the channel counted
// from 1, while boxes store it from BOX_CHAN_FIRST on.
int MAINPAGE_ElemChannel(const struct elem *e) {
    int type = ELEM_TYPE(e);
    int src = e->src;
    // Bars and boxes show output and virtual channels alike, as the configuration page offers
    // them and the model file keeps them.
    if (type == ELEM_BAR) return src >= 1 && src <= NUM_CHANNELS ? src - 1 : -1;
    if (is_box(type))
        return src >= BOX_CHAN_FIRST && src < BOX_CHAN_FIRST + NUM_CHANNELS ? src - BOX_CHAN_FIRST : -1;
    return -1;
}

// The source is stored counted from 1 and returned counted from 0; -1 covers other element types
// and numbers out of range.
int MAINPAGE_ElemTrim(const struct elem *e) {
    if (!is_trim(ELEM_TYPE(e))) return -1;
    return e->src >= 1 && e->src <= NUM_TRIMS ? e->src - 1 : -1;
}

// The top bit of the stored byte is masked off before the range check, so 0x83 gives 3. Unlike
// channels and trims, the result still counts from 1, as the raw input array is indexed that way.
int MAINPAGE_ElemToggleSrc(const struct elem *e) {
    if (ELEM_TYPE(e) != ELEM_TOGGLE) return -1;
    int src = e->src & 0x7F;
    return src >= 1 && src <= NUM_SOURCES ? src : -1;
}

// raw is indexed by source number. For a switch, extra[j] belongs to position j, and the active
// position's icon is returned; 0 means that position has none.
u8 MAINPAGE_ToggleIcon(const struct elem *e, volatile s32 *raw) {
    int src = MAINPAGE_ElemToggleSrc(e);
    if (src < 0) return 0;
    if (src >= INP_RUD_DR0 && src <= NUM_INPUTS) {
        // Positions of a switch are consecutive inputs; none lies past the last input.
        for (int j = 0; j < 3 && src + j <= NUM_INPUTS; j++)
            if (raw[src + j] > 0 && e->extra[j]) return e->extra[j];
        return 0;
    }
    // Other sources have just two states: extra[1] above zero, extra[0] at zero or below.
    return raw[src] > 0 ? e->extra[1] : e->extra[0];
}

// Digits are cut, not rounded: 7456 gives " 7.45V". Readings up to 1000 millivolts show as dashes.
const char *MAINPAGE_BatteryText(char *str, s32 millivolts) {
    if (millivolts <= 1000)
        strcpy(str, "-.--V");
    else
        tfp_sprintf(str, "%2d.%02dV", (int)(millivolts / 1000), (int)(millivolts % 1000 / 10));
    return str;
}

int MAINPAGE_BatteryChanged(s32 shown, s32 reading) {
    // Compared in hundredths of a volt, as displayed. A rise of a single step is ignored while a
    // fall of one counts: from 7450, 7460 changes nothing, but 7440 and 7470 do.
    s32 diff = reading / 10 - shown / 10;
    return diff != 0 && diff != 1;
}

void PAGE_MainInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    PAGE_RemoveAllObjects();
    // Cleared before the elements are built, because build_element stores their first values here.
    memset(mp, 0, sizeof(*mp));
    next_scan = CLOCK_getms() + BATTERY_SCAN_MSEC;

    GUI_CreateLabelBox(&gui->name, 0, 1, 0, 0, &Display.font[STYLE_SMALL], nullptr, nullptr, Model.name);
    for (int i = 0, n = layout_len(); i < n; i++)
        build_element(i);
    mp->battery = (s16)PWR_ReadVoltage();
}

void PAGE_MainEvent() {
    // Returning before battery_reading leaves the deadline alone, so a due reading is taken once
    // the modal state ends.
    if (PAGE_GetModal()) return;
    // Called once per pass, outside the loop, because a successful call moves the deadline;
    // several battery elements then share the same reading.
    s32 reading = battery_reading();
    bool battery_changed = reading >= 0 && MAINPAGE_BatteryChanged(mp->battery, reading);
    for (int i = 0, n = layout_len(); i < n; i++) {
        if (!widget_exists(i)) continue;
        const struct elem *e = layout(i);
        switch (ELEM_TYPE(e)) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            switch (box_kind(e)) {
            case BOX_TIMER:
                update_timer_box(i, e);
                break;
            case BOX_TELEM:
                update_telem_box(i, e);
                break;
            case BOX_CHAN:
                update_value(i, box_value(e));
                break;
            default:
                break;
            }
            break;
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            update_value(i, bar_value(e));
            break;
        case ELEM_TOGGLE:
            update_toggle(i, e);
            break;
        case ELEM_BATTERY:
            if (reading >= 0) update_battery(i, reading, battery_changed);
            break;
        default:
            break;
        }
    }
    // The stored value moves only when the change counted, so single small rises add up against
    // the old one until they are shown.
    if (battery_changed) mp->battery = (s16)reading;
}

void PAGE_MainExit() {}
