// Text selectors: a value between two arrows, stepped with LEFT and RIGHT, acted on with ENTER.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
// Each arrow takes this many columns at its end of the box; the label gets what lies between, so a
// 60 wide box leaves 54.
constexpr int ARROW_WIDTH = 3;

// Kept in select->state from press to release. The low values exclude each other, while 0x80 is
// ORed on top: a held LEFT goes from 1 to 0x81.
enum SelectState : u8 {
    STATE_IDLE = 0,
    STATE_LEFT = 1,
    STATE_RIGHT = 2,
    STATE_PRESSED = 4,
    STATE_LONGPRESS_DONE = 0x80, // a long press has already stepped the value
};

enum Region { REGION_NONE, REGION_LEFT, REGION_RIGHT, REGION_MIDDLE };

void set_press_style(guiTextSelect_t *select) {
    if (select->type == TEXTSELECT_VARO10)
        select->desc.style = (select->enable & 0x02) ? LABEL_BOX : LABEL_CENTER;
}

// Floor division: negative values snap downwards too.
int64_t floor_div(int64_t a, int64_t b) {
    // C++ division truncates towards zero: -7 / 5 gives -1 with remainder -2, and the differing
    // signs take it down to -2.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *obj, void *data),
                                       const char *(*value_cb)(guiObject_t *obj, int dir, void *data),
                                       void *cb_data) {
    guiObject_t *obj = &select->header;
    obj->box = {x, y, width, height};
    obj->Type = TextSelect;
    obj->flags = GUIFLAG_SELECTABLE;
    connect_object(obj);

    select->button = nullptr;
    select->state = STATE_IDLE;
    select->type = TEXTSELECT_VARO10;
    select->fontColor = 0xFFFF;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = nullptr;
    select->cb_data = cb_data;
    select->desc = *desc;
    select->enable = 0x01;
    // Reads type and enable and may write desc.style, so it must follow those three assignments.
    GUI_TextSelectEnablePress(select, select_cb != nullptr);
    if (width == 0 || height == 0) select->desc.style = LABEL_NO_BOX;
    return obj;
}

guiObject_t *
GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                          const struct LabelDesc *desc, void (*select_cb)(guiObject_t *obj, void *data),
                          const char *(*value_cb)(guiObject_t *obj, int dir, void *data),
                          const char *(*input_value_cb)(guiObject_t *obj, int src, int value, void *data),
                          void *cb_data) {
    guiObject_t *obj =
        GUI_CreateTextSelectPlate(select, x, y, width, height, desc, select_cb, value_cb, cb_data);
    select->InputValueCB = input_value_cb;
    return obj;
}

void GUI_DrawTextSelect(guiObject_t *obj) {
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    const struct guiBox &box = obj->box;
    GUI_DrawBackground(box.x, box.y, box.width, box.height);
    if (select->enable & 0x01) {
        int x = box.x, w = box.width, ym = box.y + box.height / 2;
        LCD_DrawLine((u16)x, (u16)ym, (u16)(x + 2), (u16)(ym - 2), GUI_INK);
        LCD_DrawLine((u16)x, (u16)ym, (u16)(x + 2), (u16)(ym + 2), GUI_INK);
        LCD_DrawLine((u16)(x + w - 3), (u16)(ym - 2), (u16)(x + w - 1), (u16)ym, GUI_INK);
        LCD_DrawLine((u16)(x + w - 3), (u16)(ym + 2), (u16)(x + w - 1), (u16)ym, GUI_INK);
    } else {
        select->desc.style = (select->enable & 0x02) ? LABEL_BOX : LABEL_CENTER;
    }
    LCD_SetFont(GUI_FontOf(&select->desc));
    const char *str = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    // A box narrower than both arrows gets a label width of 0; the subtraction would wrap in u16,
    // turning 4 - 6 into 65534.
    u16 inner_w = box.width > 2 * ARROW_WIDTH ? (u16)(box.width - 2 * ARROW_WIDTH) : 0;
    GUI_DrawLabelHelper((u16)(box.x + ARROW_WIDTH), box.y, inner_w, box.height, str, &select->desc,
                        obj == objSELECTED);
}

void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable) {
    u8 old = select->enable;
    select->enable = enable ? (old | 0x01) : (old & ~0x01);
    if (select->enable != old) _GUI_Redraw(&select->header);
}

// Unlike GUI_TextSelectEnable this asks for no redraw, so a new style shows at the next draw.
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable) {
    select->enable = enable ? (select->enable | 0x02) : (select->enable & ~0x02);
    set_press_style(select);
}

u8 GUI_IsTextSelectEnabled(guiObject_t *obj) {
    return ((guiTextSelect_t *)obj)->enable & 0x01;
}

// A first press only records which action is armed; the release (-1) carries it out, unless a long
// press (1) has already stepped the value with direction -2 or 2.
void GUI_PressTextSelect(guiObject_t *obj, u32 button, s8 press_type) {
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    bool stepping = select->enable & 0x01;
    _GUI_Redraw(obj);

    if (press_type == -1) {
        u8 state = select->state;
        select->state = STATE_IDLE;
        if (state & STATE_LONGPRESS_DONE) return;
        switch (state) {
        case STATE_IDLE:
            break;
        case STATE_LEFT:
        case STATE_RIGHT:
            if (select->ValueCB) select->ValueCB(obj, state == STATE_LEFT ? -1 : 1, select->cb_data);
            break;
        case STATE_PRESSED:
            if (select->SelectCB) select->SelectCB(obj, select->cb_data);
            break;
        default:
            tfp_printf("Error: Should not get here\n");
            break;
        }
        return;
    }

    // With stepping off, LEFT and RIGHT act as ENTER. If several buttons are set, LEFT wins over
    // RIGHT and RIGHT over ENTER.
    Region region = REGION_NONE;
    if (button & CHAN_ButtonMask(BUT_LEFT))
        region = stepping ? REGION_LEFT : REGION_MIDDLE;
    else if (button & CHAN_ButtonMask(BUT_RIGHT))
        region = stepping ? REGION_RIGHT : REGION_MIDDLE;
    else if (button & CHAN_ButtonMask(BUT_ENTER))
        region = REGION_MIDDLE;
    if (region == REGION_NONE) return;

    if (press_type == 1) {
        if (region == REGION_LEFT || region == REGION_RIGHT) {
            if (select->ValueCB) select->ValueCB(obj, region == REGION_LEFT ? -2 : 2, select->cb_data);
            // Further long presses step again, and this bit makes the final release do nothing.
            // REGION_MIDDLE does not set it, so a long hold of ENTER still calls SelectCB on
            // release.
            select->state |= STATE_LONGPRESS_DONE;
        }
        return;
    }

    // The first button held keeps its action; another press before the release is ignored.
    if (select->state != STATE_IDLE) return;
    if (region == REGION_LEFT)
        select->state = STATE_LEFT;
    else if (region == REGION_RIGHT)
        select->state = STATE_RIGHT;
    else if (select->SelectCB && (select->enable & 0x02))
        select->state = STATE_PRESSED;
}

// Steps by shortstep for dir 1 or -1 and by longstep beyond that, clamps, and rounds to a multiple
// of shortstep when that is 2 or more. With dir 0 it still clamps and rounds. The sum is made in
// 64 bits, so it cannot overflow near the s32 limits.
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep, u8 *_changed) {
    int64_t result = value;
    if (dir > 0 && value < max)
        result += dir >= 2 ? (int64_t)longstep : (int64_t)shortstep;
    else if (dir < 0 && value > min)
        result -= dir <= -2 ? (int64_t)longstep : (int64_t)shortstep;
    // A clamped end is kept without rounding: in 0 to 7 with step 5, going up from 5 gives 10 and
    // then 7.
    if (result > max) {
        result = max;
    } else if (result < min) {
        result = min;
    } else if (shortstep >= 2) {
        int64_t step = shortstep;
        // Rounds to the nearest multiple: with step 5, 12 becomes 14 / 5 = 2 and so 10, while 13
        // becomes 15.
        int64_t snapped = floor_div(result + step / 2, step) * step;
        // A range whose ends are not multiples of the step must not be left by snapping.
        if (snapped > max) snapped -= step;
        if (snapped < min) snapped += step;
        // A range may hold no multiple at all: in 1 to 3 with step 5, 2 snaps to 0, moves to 5 and
        // is dropped, so 2 stays.
        if (snapped <= max && snapped >= min) result = snapped;
    }
    if (_changed) *_changed = result != value;
    return (s32)result;
}
