// Pictures from BMP files, whole or a window of a larger picture.
#include "gui/gui.h"
#include "screen/lcd.h"

#include <cstring>

namespace {
// Hashes the text of the name, not the picture. Comparing the pointer alone would miss a caller
// that writes a new name into the same buffer. A null file gives 0.
u32 name_crc(const char *file) {
    return file ? Crc(file, (u32)strlen(file)) : 0;
}

// The box grown by one pixel on every side, cut to the display.
struct Grown {
    int x0, y0, x1, y1; // inclusive
};
// The far edges lie one pixel beyond the box: x 10 with width 20 gives 9 to 30. A full-screen box
// is cut to 0..127 by 0..63. A box wholly off the display ends up with x1 < x0 or y1 < y0, which
// callers must test before computing a size.
Grown grown_box(const struct guiBox &box) {
    Grown g{box.x - 1, box.y - 1, box.x + box.width, box.y + box.height};
    if (g.x0 < 0) g.x0 = 0;
    if (g.y0 < 0) g.y0 = 0;
    if (g.x1 > GUI_LCD_WIDTH - 1) g.x1 = GUI_LCD_WIDTH - 1;
    if (g.y1 > GUI_LCD_HEIGHT - 1) g.y1 = GUI_LCD_HEIGHT - 1;
    return g;
}

// The focus frame around the grown box; sides that lie off the display are left out.
void draw_frame(const struct guiBox &box, const Grown &g) {
    if (g.x1 < g.x0 || g.y1 < g.y0) return;
    u16 w = (u16)(g.x1 - g.x0 + 1), h = (u16)(g.y1 - g.y0 + 1);
    // The tests look at the box, not the cut edges: with box.y at 0, g.y0 is the picture's own top
    // row and a line there would cover it.
    if (box.y >= 1) LCD_DrawFastHLine((u16)g.x0, (u16)g.y0, w, GUI_INK);
    if (box.y + box.height < GUI_LCD_HEIGHT) LCD_DrawFastHLine((u16)g.x0, (u16)g.y1, w, GUI_INK);
    if (box.x >= 1) LCD_DrawFastVLine((int16_t)g.x0, (int16_t)g.y0, (int16_t)h, GUI_INK);
    if (box.x + box.width < GUI_LCD_WIDTH)
        LCD_DrawFastVLine((int16_t)g.x1, (int16_t)g.y0, (int16_t)h, GUI_INK);
}

void change_image(guiImage_t *image, const char *file, u16 x_off, u16 y_off, bool replace) {
    u32 crc = name_crc(file);
    if (image->file == file && image->crc == crc && image->x_off == x_off && image->y_off == y_off) return;
    struct guiBox &box = image->header.box;
    u16 w, h;
    // The strips the new picture won't cover must be cleared while the old size is still known.
    // Going from 40x30 to 30x20 clears 40x10 below, then 10x20 at the right. If the size can't be
    // read, the box stays as it was.
    if (replace && file && LCD_ImageDimensions(file, &w, &h)) {
        if (h < box.height) GUI_DrawBackground(box.x, (u16)(box.y + h), box.width, (u16)(box.height - h));
        if (w < box.width)
            GUI_DrawBackground((u16)(box.x + w), box.y, (u16)(box.width - w),
                               h < box.height ? h : box.height);
        box.width = w;
        box.height = h;
    }
    image->file = file;
    image->crc = crc;
    image->x_off = x_off;
    image->y_off = y_off;
    if (file && LCD_ImageIsTransparent(file))
        image->header.flags |= GUIFLAG_TRANSPARENT;
    else
        image->header.flags &= ~GUIFLAG_TRANSPARENT;
    _GUI_Redraw(&image->header);
}
} // namespace

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height, u16 x_off,
                                   u16 y_off, const char *file,
                                   void (*CallBack)(guiObject_t *obj, s8 press_type, const void *data),
                                   const void *cb_data) {
    guiObject_t *obj = &image->header;
    obj->box = {x, y, width, height};
    obj->Type = Image;
    // Flags are set up before connect_object, which adds its own marks; clearing them afterwards
    // would lose the dirty mark.
    obj->flags = 0;
    if (file && LCD_ImageIsTransparent(file)) obj->flags |= GUIFLAG_TRANSPARENT;
    // Without a callback the picture can't take the focus.
    if (CallBack) obj->flags |= GUIFLAG_SELECTABLE;
    connect_object(obj);
    image->file = file;
    image->x_off = x_off;
    image->y_off = y_off;
    image->crc = name_crc(file);
    image->callback = CallBack;
    image->cb_data = cb_data;
    return obj;
}

// Clearing the grown box also wipes the frame left from when the picture had the focus. The new
// frame comes last, on top.
void GUI_DrawImage(guiObject_t *obj) {
    guiImage_t *image = (guiImage_t *)obj;
    const struct guiBox &box = obj->box;
    Grown g = grown_box(box);
    if (g.x1 >= g.x0 && g.y1 >= g.y0)
        GUI_DrawBackground((u16)g.x0, (u16)g.y0, (u16)(g.x1 - g.x0 + 1), (u16)(g.y1 - g.y0 + 1));
    if (image->file)
        LCD_DrawWindowedImageFromFile(box.x, box.y, image->file, (s16)box.width, (s16)box.height,
                                      image->x_off, image->y_off);
    if (obj == objSELECTED) draw_frame(box, g);
}

u8 GUI_TouchImage(guiObject_t *obj, struct touch *coords, s8 press_type) {
    (void)coords;
    guiImage_t *image = (guiImage_t *)obj;
    if (image->callback) image->callback(obj, press_type, image->cb_data);
    return 1;
}

// Keeps the box size, so the new picture is shown through the old window; GUI_ReplaceImage adopts
// the picture's size instead.
void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off) {
    change_image(image, file, x_off, y_off, false);
}

void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off) {
    change_image(image, file, x_off, y_off, true);
}
