// Bar graphs for channel values and trim bars.
#include "gui/gui.h"
#include "screen/lcd.h"

namespace {
// Where value lies on a scale of `span` pixels over min..max (max > min).
int scale(int span, s32 value, int min, int max) {
    // The product comes before the division, which would otherwise drop the fraction: span 50 and
    // value 25 on -100..100 give 50 * 125 / 200 = 31. min maps to 0 and max to span.
    return span * (value - min) / (max - min);
}

// Paints the part of a bar that is not filled; a full bar leaves no width or height, so nothing is
// drawn.
void fill_rest(int x, int y, int w, int h, const struct disp_bargraph *disp) {
    if (w <= 0 || h <= 0) return;
    if (Display.flags & BAR_TRANSPARENT)
        GUI_DrawBackground((u16)x, (u16)y, (u16)w, (u16)h);
    else
        LCD_FillRect((u16)x, (u16)y, (u16)w, (u16)h, disp->bg_color);
}

// Works on the outer box, so the marks run across the frame. The caller has already clamped value
// to min..max.
void draw_trim(const guiBarGraph_t *graph, s32 value) {
    int x = graph->header.box.x, y = graph->header.box.y;
    int w = graph->header.box.width, h = graph->header.box.height;
    int min = graph->min, max = graph->max;
    // A symmetric range beyond 100 and up to 200, such as -150..150, gets extra ticks where -100
    // and 100 lie.
    bool extended = max > 100 && max <= 200 && (min < 0 ? -min : min) == max;
    bool centre = value == (max + min) / 2;
    if (graph->direction == TRIM_VERTICAL) {
        auto ticks = [&](int row) {
            LCD_DrawFastHLine((u16)(x - 1), (u16)row, 2, GUI_INK);
            LCD_DrawFastHLine((u16)(x + w - 1), (u16)row, 2, GUI_INK);
        };
        ticks(y + (h - 1) / 2);
        if (extended) {
            ticks(y + h - 1 - scale(h - 1, 100, min, max));
            ticks(y + h - 1 - scale(h - 1, -100, min, max));
        }
        // Rows count downwards, so the scaled value is taken off the bottom row: with h 41 and
        // -100..100, value 50 gives y + 40 - 30 = y + 10.
        int row = y + h - 1 - scale(h - 1, value, min, max);
        if (centre)
            LCD_FillRect((u16)x, (u16)(row - 1), (u16)w, 3, GUI_INK);
        else
            LCD_DrawFastHLine((u16)x, (u16)row, (u16)w, GUI_INK);
        return;
    }
    bool mirrored = graph->direction == TRIM_INVHORIZONTAL;
    // A mirrored trim counts from the right edge: with w 101 and -100..100, value 100 lies at x
    // instead of x + 100.
    auto column = [&](s32 v) {
        int p = scale(w - 1, v, min, max);
        return mirrored ? x + w - p - 1 : x + p;
    };
    auto ticks = [&](int col) {
        LCD_DrawFastVLine((int16_t)col, (int16_t)(y - 1), 2, GUI_INK);
        LCD_DrawFastVLine((int16_t)col, (int16_t)(y + h - 1), 2, GUI_INK);
    };
    ticks(x + (w - 1) / 2);
    if (extended) {
        ticks(column(100));
        ticks(column(-100));
    }
    int col = column(value);
    if (centre)
        LCD_FillRect((u16)(col - 1), (u16)y, 3, (u16)h, GUI_INK);
    else
        LCD_DrawFastVLine((int16_t)col, (int16_t)y, (int16_t)h, GUI_INK);
}
} // namespace

guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min, s16 max,
                                u8 direction, s32 (*Callback)(void *data), void *cb_data) {
    guiObject_t *obj = &graph->header;
    obj->box = {x, y, width, height};
    obj->Type = BarGraph;
    // Must precede connect_object, which adds the in-list and dirty flags; clearing afterwards
    // would lose both.
    obj->flags = 0;
    connect_object(obj);
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = Callback;
    graph->cb_data = cb_data;
    return obj;
}

void GUI_DrawBarGraph(guiObject_t *obj) {
    guiBarGraph_t *graph = (guiBarGraph_t *)obj;
    const struct disp_bargraph *disp = graph->direction == BAR_HORIZONTAL || graph->direction == BAR_VERTICAL
                                           ? &Display.bargraph
                                           : &Display.trim;
    const struct guiBox &box = obj->box;
    // In a smaller box the inner size would be negative and the casts to u16 would make it huge.
    if (box.width < 2 || box.height < 2) return;
    LCD_DrawRect(box.x, box.y, box.width, box.height, disp->outline_color);

    int ix = box.x + 1, iy = box.y + 1, iw = box.width - 2, ih = box.height - 2;
    // An empty range has no scale: only the frame and an empty inside.
    if (graph->max <= graph->min || graph->direction > TRIM_VERTICAL) {
        if (graph->max <= graph->min) GUI_DrawBackground((u16)ix, (u16)iy, (u16)iw, (u16)ih);
        return;
    }
    s32 value = graph->CallBack ? graph->CallBack(graph->cb_data) : 0;
    // Clamping keeps the scaled length within 0..span, so a fill cannot outgrow the inside.
    if (value > graph->max) value = graph->max;
    if (value < graph->min) value = graph->min;

    switch (graph->direction) {
    case BAR_HORIZONTAL: {
        int f = scale(iw, value, graph->min, graph->max);
        LCD_FillRect((u16)ix, (u16)iy, (u16)f, (u16)ih, GUI_INK);
        fill_rest(ix + f, iy, iw - f, ih, disp);
        break;
    }
    case BAR_VERTICAL: {
        int f = scale(ih, value, graph->min, graph->max);
        // The bar grows from the bottom: ih 20 and value 25 on 0..100 fill 5 rows, starting at iy
        // + 15.
        LCD_FillRect((u16)ix, (u16)(iy + ih - f), (u16)iw, (u16)f, GUI_INK);
        fill_rest(ix, iy, iw, ih - f, disp);
        break;
    }
    default:
        GUI_DrawBackground((u16)ix, (u16)iy, (u16)iw, (u16)ih);
        draw_trim(graph, value);
        break;
    }
}
