// XY graphs: a curve over a grid with axes and marked points.
#include "gui/gui.h"
#include "screen/lcd.h"

// Plots a curve, a grid, axes and marked points in a box. Creation connects the object and stores
// the value ranges and callbacks; each draw asks the curve and point callbacks again and keeps no
// results, so cb_data must stay valid for as long as the graph can be drawn. Drawing maps values
// to pixels in integer arithmetic and paints in layers, from background, grid and axes to curve,
// points and outline, so later ones cover earlier ones.
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min_x, s16 min_y,
                               s16 max_x, s16 max_y, u16 gridx, u16 gridy, s32 (*Callback)(s32, void *),
                               u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data),
                               u8 (*touch_cb)(s16 x, s16 y, void *data), void *cb_data) {
    guiObject_t *obj = &graph->header;
    obj->box = {x, y, width, height};
    obj->Type = XYGraph;
    obj->flags = 0;
    connect_object(obj);
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->CallBack = Callback;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = cb_data;
    return obj;
}

void GUI_DrawXYGraph(guiObject_t *obj) {
    guiXYGraph_t *graph = (guiXYGraph_t *)obj;
    const struct disp_xygraph &disp = Display.xygraph;
    const int x = obj->box.x, y = obj->box.y, w = obj->box.width, h = obj->box.height;
    const int min_x = graph->min_x, max_x = graph->max_x, min_y = graph->min_y, max_y = graph->max_y;
    LCD_FillRect((u16)x, (u16)y, (u16)w, (u16)h, disp.bg_color);

    // An empty range has no scale (the mappings divide by it): the box stays empty.
    if (max_x >= min_x && max_y >= min_y && w > 0 && h > 0) {
        if (graph->grid_x) {
            // Lines count from min_x, not from 0: a minimum of -70 with spacing 50 gives -20, 30
            // and so on. A line at 0 is left to the axis, which is drawn whenever 0 lies strictly
            // inside the range.
            for (int xv = min_x + graph->grid_x; xv < max_x; xv += graph->grid_x)
                if (xv != 0)
                    LCD_DrawFastVLine((int16_t)(x + (xv - min_x) * w / (max_x - min_x + 1)), (int16_t)y,
                                      (int16_t)h, disp.grid_color);
        }
        if (graph->grid_y) {
            for (int yv = min_y + graph->grid_y; yv < max_y; yv += graph->grid_y)
                if (yv != 0)
                    LCD_DrawFastHLine((u16)x, (u16)(y + h - (yv - min_y) * h / (max_y - min_y + 1)), (u16)w,
                                      disp.grid_color);
        }
        if (min_x < 0 && max_x > 0)
            LCD_DrawFastVLine((int16_t)(x + w * -min_x / (max_x - min_x)), (int16_t)y, (int16_t)h,
                              disp.axis_color);
        if (min_y < 0 && max_y > 0)
            LCD_DrawFastHLine((u16)x, (u16)(y + h - h * -min_y / (max_y - min_y)), (u16)w, disp.axis_color);

        if (graph->CallBack) {
            int last_x = 0, last_y = 0;
            for (int i = 0; i < w; i++) {
                // Spreads the columns over the range: for -100 to 100 in 100 columns, column 0
                // asks for -100 and column 99 for -100 + 201 * 99 / 100 = 98.
                s32 xv = min_x + (max_x + 1 - min_x) * i / w;
                s32 yv = graph->CallBack(xv, graph->cb_data);
                // The curve stays inside its box whatever the callback answers.
                if (yv > max_y) yv = max_y;
                if (yv < min_y) yv = min_y;
                // Screen rows grow downwards. With 0 to 99 in 50 rows, 0 lands on the bottom row
                // and 99 on the top one; the clamp above keeps py in the box.
                int px = x + i, py = y + h - 1 - (yv - min_y) * h / (max_y + 1 - min_y);
                // Each point from the second on is joined to the one before; a lone point is a dot.
                if (i > 0 || w == 1)
                    LCD_DrawLine((u16)(i ? last_x : px), (u16)(i ? last_y : py), (u16)px, (u16)py,
                                 disp.fg_color);
                last_x = px;
                last_y = py;
            }
        }
        if (graph->point_cb) {
            s16 px, py;
            // pos is a byte: at most 256 points, whatever the callback answers.
            for (int pos = 0; pos < 256 && graph->point_cb(&px, &py, (u8)pos, graph->cb_data); pos++) {
                int cx = x + (px - min_x) * w / (max_x + 1 - min_x);
                int cy = y + h - (py - min_y) * h / (max_y + 1 - min_y);
                // The 5 by 5 marker is clipped to the box: centred on the left edge, 3 columns
                // remain. A marker wholly outside ends with x1 < x0 or y1 < y0 and is skipped.
                int x0 = cx - 2 < x ? x : cx - 2, x1 = cx + 2 > x + w - 1 ? x + w - 1 : cx + 2;
                int y0 = cy - 2 < y ? y : cy - 2, y1 = cy + 2 > y + h - 1 ? y + h - 1 : cy + 2;
                if (x1 >= x0 && y1 >= y0)
                    LCD_FillRect((u16)x0, (u16)y0, (u16)(x1 - x0 + 1), (u16)(y1 - y0 + 1), disp.point_color);
            }
        }
    }
    if (disp.outline_color != disp.bg_color) LCD_DrawRect((u16)x, (u16)y, (u16)w, (u16)h, disp.outline_color);
}
