// Labels: a string in a box of one of eleven styles. The text-in-a-box drawing is shared with
// the other widgets that show text.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
// Rounded corners shrink on boxes too small for them.
u16 corner_radius(u16 w, u16 h, u16 r) {
    u16 smaller = w < h ? w : h;
    // Half the shorter side, but at most r: with r 3, a 20 by 4 box gets 2 and a 20 by 10 box gets
    // 3.
    return smaller / 2 < r ? smaller / 2 : r;
}

// A box more than twice as tall as it is wide gets its brackets along the top and bottom edges,
// any other at the left and right sides: 10 by 21 is the first kind, 10 by 20 the second.
void draw_brackets(int x, int y, int w, int h) {
    auto line = [x, y](int x0, int y0, int x1, int y1) {
        LCD_DrawLine((u16)(x + x0), (u16)(y + y0), (u16)(x + x1), (u16)(y + y1), GUI_INK);
    };
    if (h > 2 * w) {
        line(0, 2, 2, 0);
        line(2, 0, w - 3, 0);
        line(w - 3, 0, w - 1, 2);
        line(0, h - 3, 2, h - 1);
        line(2, h - 1, w - 3, h - 1);
        line(w - 3, h - 1, w - 1, h - 3);
    } else {
        line(2, 0, 0, 2);
        line(0, 2, 0, h - 3);
        line(0, h - 3, 2, h - 1);
        line(w - 3, 0, w - 1, 2);
        line(w - 1, 2, w - 1, h - 3);
        line(w - 1, h - 3, w - 3, h - 1);
    }
}

void fill_rounded(u16 x, u16 y, u16 w, u16 h) {
    if (w <= 4)
        LCD_FillRect(x, y, w, h, GUI_INK);
    else
        LCD_FillRoundRect(x, y, w, h, corner_radius(w, h, 3), GUI_INK);
}

// A field added to LabelDesc must be compared here too, or GUI_SetLabelDesc will ignore a change
// to that field alone.
bool same_desc(const struct LabelDesc &a, const struct LabelDesc &b) {
    return a.font == b.font && a.style == b.style && a.font_color == b.font_color &&
           a.fill_color == b.fill_color && a.outline_color == b.outline_color;
}
} // namespace

guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc,
                                const char *(*strCallback)(guiObject_t *, const void *),
                                void (*pressCallback)(guiObject_t *obj, s8 press_type, const void *data),
                                const void *data) {
    guiObject_t *obj = &label->header;
    obj->box = {x, y, width, height};
    obj->Type = Label;
    obj->flags = pressCallback ? GUIFLAG_SELECTABLE : 0;
    connect_object(obj);

    label->desc = *desc;
    // A zero side is taken from the text at each drawing, so the style becomes LABEL_NO_BOX; only
    // the underline is kept.
    if ((width == 0 || height == 0) && label->desc.style != LABEL_UNDERLINE) label->desc.style = LABEL_NO_BOX;
    if (label->desc.font == 0) label->desc.font = Display.font[STYLE_DEFAULT].font;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    // Goes to both callbacks; without a string callback it is the text itself. Only the pointer is
    // kept, so the data must outlive the label.
    label->cb_data = data;
    return obj;
}

void GUI_DrawLabel(guiObject_t *obj) {
    guiLabel_t *label = (guiLabel_t *)obj;
    // The font first: string callbacks may measure their text.
    LCD_SetFont(GUI_FontOf(&label->desc));
    const char *str =
        label->strCallback ? label->strCallback(obj, label->cb_data) : (const char *)label->cb_data;
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, obj->box.width, obj->box.height, str, &label->desc,
                        obj == objSELECTED);
}

void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const struct LabelDesc *desc, u8 is_selected) {
    if (!str) str = "";
    // Set again even after GUI_DrawLabel: the string callback may have changed the font, and other
    // widgets come here directly.
    LCD_SetFont(GUI_FontOf(desc));
    u16 txt_w, txt_h;
    LCD_GetStringDimensions((const u8 *)str, &txt_w, &txt_h);
    txt_w++;
    // Only these local copies take the text's size. The object's box keeps its zero, so a text of
    // another length is measured afresh next time.
    if (obj_w == 0) obj_w = txt_w;
    if (obj_h == 0) obj_h = txt_h;
    GUI_DrawBackground(obj_x, obj_y, obj_w, obj_h);

    switch (desc->style) {
    case LABEL_BOX:
    case LABEL_BRACKET:
        if (is_selected)
            fill_rounded(obj_x, obj_y, obj_w, obj_h);
        else if (desc->style == LABEL_BOX)
            LCD_DrawRoundRect(obj_x, obj_y, obj_w, obj_h, corner_radius(obj_w, obj_h, 3), GUI_INK);
        else
            draw_brackets(obj_x, obj_y, obj_w, obj_h);
        break;
    case LABEL_SQUAREBOX:
        if (is_selected)
            LCD_FillRect(obj_x, obj_y, obj_w, obj_h, GUI_INK);
        else if (desc->fill_color)
            LCD_FillRect(obj_x, obj_y, obj_w, obj_h, desc->fill_color);
        else
            LCD_DrawRect(obj_x, obj_y, obj_w, obj_h, GUI_INK);
        break;
    case LABEL_INVERTED:
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, GUI_INK);
        break;
    case LABEL_FILL:
        LCD_FillRect(obj_x, obj_y, obj_w, obj_h, is_selected ? GUI_INK : desc->fill_color);
        break;
    default:
        if (is_selected) LCD_FillRect(obj_x, obj_y, obj_w, obj_h, GUI_INK);
        break;
    }

    // Positions may fall left of the screen (a right-aligned text wider than its box): the
    // printer gets them as wrapped unsigned numbers, so the part on the screen still shows.
    int txt_x;
    // Right-aligned text ends at the box's right edge: x 0, width 20 and text 26 give -6. Most
    // other styles centre a text narrower than the box: x 0, width 40 and text 21 give 1 + 20 / 2
    // = 11. The rest start one pixel in from the left.
    if (desc->style == LABEL_RIGHT)
        txt_x = obj_x + obj_w - txt_w;
    else if (txt_w < obj_w && desc->style != LABEL_NO_BOX && desc->style != LABEL_LEFT &&
             desc->style != LABEL_UNDERLINE)
        txt_x = obj_x + 1 + (obj_w - txt_w + 1) / 2;
    else
        txt_x = obj_x + 1;
    // The sum is done in int, so a text taller than its box starts above it: height 10 and text 13
    // give an offset of -1.
    int txt_y = obj_y + (obj_h - txt_h + 1) / 2;

    if (desc->style == LABEL_UNDERLINE) {
        txt_x = obj_x;
        LCD_DrawFastHLine(obj_x, (u16)(txt_y + txt_h - 1), obj_w, GUI_INK);
    }
    u16 ink = desc->font_color;
    // Text on an ink fill gets the complement of its colour, 0x0000 becoming 0xFFFF, and only once
    // when both conditions hold.
    if (desc->style == LABEL_INVERTED || is_selected) ink = (u16)~ink;
    LCD_SetFontColor(ink);
    LCD_PrintStringXY((unsigned)txt_x, (unsigned)txt_y, str);
}

void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc) {
    // Setting an equal description costs no redraw, so callers may repeat it freely.
    if (same_desc(label->desc, *desc)) return;
    label->desc = *desc;
    _GUI_Redraw(&label->header);
}

u8 GUI_TouchLabel(guiObject_t *obj, struct touch *coords, s8 press_type) {
    (void)coords;
    guiLabel_t *label = (guiLabel_t *)obj;
    if (label->pressCallback) label->pressCallback(obj, press_type, label->cb_data);
    return 1;
}
