// Lines, rectangles, round shapes, run-length pictures and 16-bit BMP pictures.
//
// Every primitive opens one sink window, writes its pixels and closes the window again.
// Straight runs use sequential LCD_DrawPixel calls; positioned writes are used only where
// pixels are skipped.
#include "screen/lcd.h"

#include <algorithm>
#include <cstdint>

namespace {
// The sink takes unsigned coordinates: negative ones wrap to large values and are dropped.
inline unsigned coord(int v) {
    return (unsigned)v;
}

// One step of the midpoint walk over an eighth of the circle: x always grows by one, and y drops
// by one only when f is not negative. From r = 3 the start is f = -2 at (0, 3); the first step
// gives (1, 3) with f = 1, the second (2, 2), where the callers' loops end.
void _calcCircleHelper(struct circle *c) {
    if (c->f >= 0) {
        c->y--;
        c->ddF_y += 2;
        c->f += c->ddF_y;
    }
    c->x++;
    c->ddF_x += 2;
    c->f += c->ddF_x;
}

// The walk begins on the axis at (0, r), but the loops step before they plot, so they never draw
// that starting point; callers must cover it. With r = 0, x < y fails at once and no step runs.
struct circle circle_start(int r) {
    return {1 - r, 1, -2 * r, 0, r};
}

// Draws the quarter arcs chosen by the bits of cornername: 1 top left, 2 top right, 4 bottom
// right, 8 bottom left. Each step plots a point and its mirror across the diagonal, so an eighth
// of the walk yields a whole quarter.
void drawCircleHelper(int x0, int y0, int r, u8 cornername, u16 color) {
    struct circle c = circle_start(r);
    LCD_DrawStart(coord(x0 - r), coord(y0 - r), coord(x0 + r), coord(y0 + r), DRAW_NWSE);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        if (cornername & 0x1) {
            LCD_DrawPixelXY(coord(x0 - c.y), coord(y0 - c.x), color);
            LCD_DrawPixelXY(coord(x0 - c.x), coord(y0 - c.y), color);
        }
        if (cornername & 0x2) {
            LCD_DrawPixelXY(coord(x0 + c.x), coord(y0 - c.y), color);
            LCD_DrawPixelXY(coord(x0 + c.y), coord(y0 - c.x), color);
        }
        if (cornername & 0x4) {
            LCD_DrawPixelXY(coord(x0 + c.x), coord(y0 + c.y), color);
            LCD_DrawPixelXY(coord(x0 + c.y), coord(y0 + c.x), color);
        }
        if (cornername & 0x8) {
            LCD_DrawPixelXY(coord(x0 - c.y), coord(y0 + c.x), color);
            LCD_DrawPixelXY(coord(x0 - c.x), coord(y0 + c.y), color);
        }
    }
    LCD_DrawStop();
}

// Bit 1 fills the right half-disc, bit 2 the left one; each column is stretched downwards by
// `delta` pixels.
void fillCircleHelper(int x0, int y0, int r, u8 cornername, int delta, u16 color) {
    // No window is opened here because each column opens its own. The centre column x0 is left to
    // the caller. For r = 3 and delta 0 the columns beside it are 7, 5 and 3 pixels high; some are
    // drawn twice, which changes nothing as the colour is the same.
    struct circle c = circle_start(r);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        if (cornername & 0x1) {
            LCD_DrawFastVLine((int16_t)(x0 + c.x), (int16_t)(y0 - c.y), (int16_t)(2 * c.y + 1 + delta),
                              color);
            LCD_DrawFastVLine((int16_t)(x0 + c.y), (int16_t)(y0 - c.x), (int16_t)(2 * c.x + 1 + delta),
                              color);
        }
        if (cornername & 0x2) {
            LCD_DrawFastVLine((int16_t)(x0 - c.x), (int16_t)(y0 - c.y), (int16_t)(2 * c.y + 1 + delta),
                              color);
            LCD_DrawFastVLine((int16_t)(x0 - c.y), (int16_t)(y0 - c.x), (int16_t)(2 * c.x + 1 + delta),
                              color);
        }
    }
}

// A radius that does not fit the box would put corner arcs outside it: use the largest that fits.
int fit_radius(int w, int h, int r) {
    // Keeping r within half of each side also keeps w - 2 * r and h - 2 * r from going negative,
    // which the callers' casts to u16 would turn into huge lengths. A 10 x 6 box asked for r = 5
    // gets 3.
    return std::min({r, w / 2, h / 2});
}

// Both ends are inclusive and may come in either order, since a triangle's edges can lie on either
// side; without the swap the length would wrap in u16.
void span(int a, int b, int y, u16 color) {
    if (a > b) std::swap(a, b);
    LCD_DrawFastHLine((u16)a, (u16)y, (u16)(b - a + 1), color);
}

// ---- BMP pictures ----

constexpr int BMP_HEADER = 70;
// Two bytes per pixel, so 960 bytes hold 480 pixels.
constexpr int BMP_MAX_WIDTH = BMP_ROW_BUFFER / 2;
constexpr u32 BMP_MAX_SIDE = 0xFFFF;
// Shared by the header and the pixel rows of LCD_DrawWindowedImageFromFile: whatever is needed
// from the header must be taken out before the first row is read.
u8 rowbuf[BMP_ROW_BUFFER];

u16 le16(const u8 *p) {
    return (u16)(p[0] | (p[1] << 8));
}
u32 le32(const u8 *p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

enum class BmpFormat { Opaque, Transparent, Bad };

// The pixel format told by the masks of a compression-3 header.
BmpFormat masks_format(const u8 *hdr) {
    // Only the low half of each 32-bit mask is compared. The last mask ends at byte 70, which is
    // why BMP_HEADER bytes must have been read.
    u16 r = (u16)le32(hdr + 54), g = (u16)le32(hdr + 58), b = (u16)le32(hdr + 62), a = (u16)le32(hdr + 66);
    if (r == 0x7C00 && g == 0x3E0 && b == 0x001F && a == 0x8000) return BmpFormat::Transparent;
    if (r == 0xF800 && g == 0x7E0 && b == 0x001F) return BmpFormat::Opaque;
    return BmpFormat::Bad;
}

// Reads `len` header bytes; 1 when they were read and the file is a BMP.
u8 read_header(const char *file, u8 *hdr, int len, bool *opened) {
    // `opened` lets callers tell a missing file, which they pass over silently, from one that is
    // too short or not a BMP, which they report.
    FILE *fh = fopen(file, "rb");
    *opened = fh != nullptr;
    if (!fh) return 0;
    setvbuf(fh, nullptr, _IONBF, 0);
    size_t n = fread(hdr, 1, (size_t)len, fh);
    fclose(fh);
    return n == (size_t)len && hdr[0] == 'B' && hdr[1] == 'M';
}
} // namespace

void LCD_DrawFastVLine(int16_t x, int16_t y, int16_t h, uint16_t color) {
    // A negative height cast to u32 below would ask for billions of pixels.
    if (h <= 0) return;
    LCD_DrawStart(coord(x), coord(y), coord(x), coord(y + h - 1), DRAW_NWSE);
    LCD_DrawPixels(color, (u32)h);
    LCD_DrawStop();
}

void LCD_DrawFastHLine(u16 x, u16 y, u16 w, u16 color) {
    if (w == 0) return;
    LCD_DrawStart(x, y, coord(x + w - 1), y, DRAW_NWSE);
    LCD_DrawPixels(color, w);
    LCD_DrawStop();
}

// A space below 1 has no gaps to draw: the line is solid.
void LCD_DrawDashedHLine(int16_t x, int16_t y, int16_t w, int16_t space, uint16_t color) {
    if (w <= 0) return;
    if (space < 1) {
        LCD_DrawFastHLine((u16)x, (u16)y, (u16)w, color);
        return;
    }
    LCD_DrawStart(coord(x), coord(y), coord(x + w - 1), coord(y), DRAW_NWSE);
    // Even-numbered stretches are gaps, so the line starts with one: with space 2 and w 6, only
    // pixels 2 and 3 are drawn.
    for (int i = 0; i < w; i++)
        if ((i / space) & 1) LCD_DrawPixelXY(coord(x + i), coord(y), color);
    LCD_DrawStop();
}

void LCD_DrawDashedVLine(int16_t x, int16_t y, int16_t h, int16_t space, uint16_t color) {
    if (h <= 0) return;
    // This also keeps the division by `space` below from dividing by zero.
    if (space < 1) {
        LCD_DrawFastVLine(x, y, h, color);
        return;
    }
    LCD_DrawStart(coord(x), coord(y), coord(x), coord(y + h - 1), DRAW_NWSE);
    for (int i = 0; i < h; i++)
        if ((i / space) & 1) LCD_DrawPixelXY(coord(x), coord(y + i), color);
    LCD_DrawStop();
}

void LCD_DrawLine(u16 x0_, u16 y0_, u16 x1_, u16 y1_, u16 color) {
    int x0 = x0_, y0 = y0_, x1 = x1_, y1 = y1_;
    // The window is taken from the real coordinates, so this must come before the swaps below,
    // which may exchange x and y.
    LCD_DrawStart(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), DRAW_NWSE);
    // The loop advances along the longer axis, one pixel a step, so that a steep line has no
    // holes. The axes are swapped back when each pixel is written.
    bool steep = abs(y1 - y0) > abs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int dx = x1 - x0;
    int dy = abs(y1 - y0);
    // Starting at half of dx centres the steps. From (0, 0) to (4, 2), err runs 2, 0, -2 and is
    // raised back to 2 as y steps, giving (0,0), (1,0), (2,1), (3,1), (4,2).
    int err = dx / 2;
    int ystep = y0 < y1 ? 1 : -1;
    for (int x = x0, y = y0; x <= x1; x++) {
        if (steep)
            LCD_DrawPixelXY(coord(y), coord(x), color);
        else
            LCD_DrawPixelXY(coord(x), coord(y), color);
        err -= dy;
        if (err < 0) {
            y += ystep;
            err += dx;
        }
    }
    LCD_DrawStop();
}

void LCD_DrawRect(u16 x, u16 y, u16 w, u16 h, u16 color) {
    // An empty box has no outline (its right and bottom edges would lie outside it).
    if (w == 0 || h == 0) return;
    LCD_DrawFastHLine(x, y, w, color);
    LCD_DrawFastHLine(x, (u16)(y + h - 1), w, color);
    LCD_DrawFastVLine((int16_t)x, (int16_t)y, (int16_t)h, color);
    LCD_DrawFastVLine((int16_t)(x + w - 1), (int16_t)y, (int16_t)h, color);
}

void LCD_FillRect(u16 x, u16 y, u16 w, u16 h, u16 color) {
    if (w == 0 || h == 0) return;
    LCD_DrawStart(x, y, coord(x + w - 1), coord(y + h - 1), DRAW_NWSE);
    // Widening first keeps the product out of signed int, which two large 16-bit sides would
    // overflow.
    LCD_DrawPixels(color, (u32)w * h);
    LCD_DrawStop();
}

void LCD_DrawRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r_, u16 color) {
    if (w == 0 || h == 0) return;
    int r = fit_radius(w, h, r_);
    LCD_DrawFastHLine((u16)(x + r), y, (u16)(w - 2 * r), color);
    LCD_DrawFastHLine((u16)(x + r), (u16)(y + h - 1), (u16)(w - 2 * r), color);
    LCD_DrawFastVLine((int16_t)x, (int16_t)(y + r), (int16_t)(h - 2 * r), color);
    LCD_DrawFastVLine((int16_t)(x + w - 1), (int16_t)(y + r), (int16_t)(h - 2 * r), color);
    drawCircleHelper(x + r, y + r, r, 1, color);
    // The right and bottom centres sit one pixel further in because the last column is x + w - 1.
    // With x = 0, w = 10 and r = 3 the straight edge covers columns 3 to 6, the centres are 3 and
    // 6, and the arcs reach 0 and 9.
    drawCircleHelper(x + w - r - 1, y + r, r, 2, color);
    drawCircleHelper(x + w - r - 1, y + h - r - 1, r, 4, color);
    drawCircleHelper(x + r, y + h - r - 1, r, 8, color);
}

void LCD_FillRoundRect(u16 x, u16 y, u16 w, u16 h, u16 r_, u16 color) {
    if (w == 0 || h == 0) return;
    int r = fit_radius(w, h, r_);
    LCD_FillRect((u16)(x + r), y, (u16)(w - 2 * r), h, color);
    // The block above already covers both centre columns. The delta stretches the half-discs to
    // the full height: with h = 10 and r = 3 it is 3, so a column with c.y = 3 is 2 * 3 + 1 + 3 =
    // 10 pixels high.
    fillCircleHelper(x + w - r - 1, y + r, r, 1, h - 2 * r - 1, color);
    fillCircleHelper(x + r, y + r, r, 2, h - 2 * r - 1, color);
}

void LCD_DrawCircle(u16 x0_, u16 y0_, u16 r_, u16 color) {
    int x0 = x0_, y0 = y0_, r = r_;
    struct circle c = circle_start(r);
    LCD_DrawStart(coord(x0 - r), coord(y0 - r), coord(x0 + r), coord(y0 + r), DRAW_NWSE);
    // The four axis points come first because the loop only plots from x = 1 onwards.
    LCD_DrawPixelXY(coord(x0), coord(y0 + r), color);
    LCD_DrawPixelXY(coord(x0), coord(y0 - r), color);
    LCD_DrawPixelXY(coord(x0 + r), coord(y0), color);
    LCD_DrawPixelXY(coord(x0 - r), coord(y0), color);
    while (c.x < c.y) {
        _calcCircleHelper(&c);
        LCD_DrawPixelXY(coord(x0 + c.x), coord(y0 + c.y), color);
        LCD_DrawPixelXY(coord(x0 - c.x), coord(y0 + c.y), color);
        LCD_DrawPixelXY(coord(x0 + c.x), coord(y0 - c.y), color);
        LCD_DrawPixelXY(coord(x0 - c.x), coord(y0 - c.y), color);
        LCD_DrawPixelXY(coord(x0 + c.y), coord(y0 + c.x), color);
        LCD_DrawPixelXY(coord(x0 - c.y), coord(y0 + c.x), color);
        LCD_DrawPixelXY(coord(x0 + c.y), coord(y0 - c.x), color);
        LCD_DrawPixelXY(coord(x0 - c.y), coord(y0 - c.x), color);
    }
    LCD_DrawStop();
}

void LCD_FillCircle(u16 x0, u16 y0, u16 r, u16 color) {
    // The centre column, which fillCircleHelper leaves out.
    LCD_DrawFastVLine((int16_t)x0, (int16_t)(y0 - r), (int16_t)(2 * r + 1), color);
    fillCircleHelper(x0, y0, r, 3, 0, color);
}

void LCD_DrawTriangle(u16 x0, u16 y0, u16 x1, u16 y1, u16 x2, u16 y2, u16 color) {
    LCD_DrawLine(x0, y0, x1, y1, color);
    LCD_DrawLine(x1, y1, x2, y2, color);
    LCD_DrawLine(x2, y2, x0, y0, color);
}

void LCD_FillTriangle(u16 x0_, u16 y0_, u16 x1_, u16 y1_, u16 x2_, u16 y2_, u16 color) {
    int x0 = x0_, y0 = y0_, x1 = x1_, y1 = y1_, x2 = x2_, y2 = y2_;
    // Three compare-and-swap steps sort the corners so that y0 <= y1 <= y2; x moves along with its
    // y.
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
    }
    if (y1 > y2) {
        std::swap(y2, y1);
        std::swap(x2, x1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
    }
    // All corners lie on one row. Returning here also guarantees that dy02 is not zero below.
    if (y0 == y2) {
        span(std::min({x0, x1, x2}), std::max({x0, x1, x2}), y0, color);
        return;
    }
    int dx01 = x1 - x0, dy01 = y1 - y0, dx02 = x2 - x0, dy02 = y2 - y0, dx12 = x2 - x1, dy12 = y2 - y1;
    // The sums hold the undivided offsets of the two edges, so rounding does not build up from row
    // to row. For (0,0), (4,2), (0,4) the rows are 1, 3, 5, 3 and 1 pixels wide.
    int sa = 0, sb = 0;
    // The upper part stops above y1 unless the lower part is empty; it never divides by a zero
    // dy01, because with y0 == y1 it runs no row at all.
    int last = (y1 == y2) ? y1 : y1 - 1;
    // Shared by both loops: the lower part goes on from the row where the upper one stopped, so no
    // row is missed or drawn twice.
    int y;
    for (y = y0; y <= last; y++) {
        int a = x0 + sa / dy01;
        int b = x0 + sb / dy02;
        sa += dx01;
        sb += dx02;
        span(a, b, y, color);
    }
    // Likewise dy12 is not zero whenever a row is left for the lower part.
    sa = dx12 * (y - y1);
    sb = dx02 * (y - y0);
    for (; y <= y2; y++) {
        int a = x1 + sa / dy12;
        int b = x0 + sb / dy02;
        sa += dx12;
        sb += dx02;
        span(a, b, y, color);
    }
}

void LCD_DrawRLE(const u8 *data, int len, u32 color) {
    for (int i = 0; i < len; i++) {
        // 0x85 gives five pixels of `color`, 0x05 five of 0. A run longer than 127 takes several
        // bytes, and a zero count draws nothing.
        unsigned c = (data[i] & 0x80) ? color : 0;
        for (int n = data[i] & 0x7F; n > 0; n--)
            LCD_DrawPixel(c);
    }
}

void LCD_DrawUSBLogo(int lcd_width, int lcd_height) {
    int w = (usb_logo[0] << 8) | usb_logo[1];
    int h = (usb_logo[2] << 8) | usb_logo[3];
    int len = (usb_logo[4] << 8) | usb_logo[5];
    int x = (lcd_width - w) / 2;
    int y = (lcd_height - h) / 2;
    // The data has no row marks, so the window must be exactly w wide for the runs to break at the
    // right columns.
    LCD_DrawStart(coord(x), coord(y), coord(x + w - 1), coord(y + h - 1), DRAW_NWSE);
    LCD_DrawRLE(usb_logo + 6, len, 0xFFFF);
    LCD_DrawStop();
}

u8 LCD_ImageDimensions(const char *file, u16 *w, u16 *h) {
    // Just enough to reach the end of the height field at bytes 22 to 25. On failure *w and *h are
    // left untouched.
    u8 hdr[26];
    bool opened;
    if (!read_header(file, hdr, sizeof hdr, &opened)) {
        if (opened) tfp_printf("DEBUG: LCD_ImageDimensions: Buffer read issue?\n");
        return 0;
    }
    *w = (u16)le32(hdr + 18);
    *h = (u16)le32(hdr + 22);
    return 1;
}

u8 LCD_ImageIsTransparent(const char *file) {
    u8 hdr[BMP_HEADER];
    bool opened;
    if (!read_header(file, hdr, sizeof hdr, &opened)) {
        if (opened) tfp_printf("DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
        return 0;
    }
    // The masks are looked at only for compression 3; any other picture counts as not transparent.
    return le32(hdr + 30) == 3 && masks_format(hdr) == BmpFormat::Transparent;
}

void LCD_DrawWindowedImageFromFile(u16 x, u16 y, const char *file, s16 w_, s16 h_, u16 x_off, u16 y_off) {
    if (w_ == 0 || h_ == 0) return;
    FILE *fh = fopen(file, "rb");
    if (!fh) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Image not found: %s\n", file);
        // Blank the area when its size is known; a negative size means the picture's own, which
        // cannot be learned without the file.
        if (w_ > 0 && h_ > 0) LCD_FillRect(x, y, (u16)w_, (u16)h_, 0);
        return;
    }
    setvbuf(fh, nullptr, _IONBF, 0);
    u8 *hdr = rowbuf;
    if (fread(hdr, 1, BMP_HEADER, fh) != BMP_HEADER || hdr[0] != 'B' || hdr[1] != 'M') {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n");
        fclose(fh);
        return;
    }
    u32 data_offset = le32(hdr + 10);
    u32 img_w = le32(hdr + 18);
    u32 img_h = le32(hdr + 22);
    u32 compression = le32(hdr + 30);
    if (le16(hdr + 26) != 1 || le16(hdr + 28) != 16 || (compression != 0 && compression != 3)) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n");
        fclose(fh);
        return;
    }
    // Compression 0 brings no masks to check and is handled as opaque.
    BmpFormat format = compression == 3 ? masks_format(hdr) : BmpFormat::Opaque;
    if (format == BmpFormat::Bad) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n");
        fclose(fh);
        return;
    }
    // Sizes are 16-bit everywhere else (LCD_ImageDimensions keeps only the low half); larger
    // ones would also overflow the offset of the window's first row.
    if (img_w > BMP_MAX_SIDE || img_h > BMP_MAX_SIDE) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Picture too large: %u x %u\n", file,
                   (unsigned)img_w, (unsigned)img_h);
        fclose(fh);
        return;
    }
    // The 64-bit type keeps the sums and file offsets below from overflowing or mixing signed with
    // unsigned.
    int64_t w = w_ < 0 ? (int64_t)img_w : w_;
    int64_t h = h_ < 0 ? (int64_t)img_h : h_;
    if (w + x_off > img_w || h + y_off > img_h) {
        tfp_printf("DEBUG: LCD_DrawWindowedImageFromFile (%s): Dimensions asked for are out of bounds\n",
                   file);
        tfp_printf("size: (%d x %d) bounds(%d x %d)\n", (int)img_w, (int)img_h, (int)(w + x_off),
                   (int)(h + y_off));
        fclose(fh);
        return;
    }
    if (w == 0 || h == 0) {
        fclose(fh);
        return;
    }
    // A window wider than the row buffer is cut to the buffer: the display is far narrower.
    int dw = (int)std::min<int64_t>(w, BMP_MAX_WIDTH);
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 10 bytes, stored as 12.
    int64_t row_len = ((int64_t)img_w * 2 + 3) & ~(int64_t)3;
    // Rows are stored bottom first, so the rows below the window are skipped. With img_h = 64,
    // y_off = 10 and h = 20 that is 34 rows.
    int64_t start = (int64_t)data_offset + row_len * ((int64_t)img_h - y_off - h) + (int64_t)x_off * 2;
    if (start > INT32_MAX || fseek(fh, (long)start, SEEK_SET) != 0) {
        fclose(fh);
        return;
    }
    // The window fills from the bottom row upwards, matching the order in the file.
    LCD_DrawStart(x, y, coord(x + dw - 1), coord(y + (int)h - 1), DRAW_SWNE);
    bool prev_row_skipped = false;
    for (int row = 0; row < h; row++) {
        // A file that ends early leaves the remaining rows undrawn, but the window and the file
        // are still closed below.
        if (fread(rowbuf, 1, (size_t)dw * 2, fh) != (size_t)dw * 2) break;
        if (format == BmpFormat::Opaque) {
            for (int col = 0; col < dw; col++) {
                u16 p = le16(rowbuf + 2 * col);
                // 0x8410 holds the top bit of red, green and blue. A pixel bright in all three
                // becomes 0, any other 0xFFFF: white gives 0, pure red 0xFFFF.
                LCD_DrawPixel((p & 0x8410) == 0x8410 ? 0 : 0xFFFF);
            }
        } else {
            // Skipped pixels do not move the write position, and a positioned write moves the
            // window's left column: place the first pixel after a gap, and the first of a row
            // that follows a row with gaps.
            bool place = prev_row_skipped;
            bool skipped = false;
            for (int col = 0; col < dw; col++) {
                u16 p = le16(rowbuf + 2 * col);
                if (!(p & 0x8000)) {
                    place = skipped = true;
                    continue;
                }
                // Turns 5-5-5 colour into 5-6-5: blue stays, red and green move up one bit and the
                // lowest green bit is 0, so 0x7FFF becomes 0xFFDF.
                unsigned color = (p & 0x1F) | ((p & 0x7FE0) << 1);
                if (place) {
                    LCD_DrawPixelXY(coord(x + col), coord(y + (int)h - 1 - row), color);
                    place = false;
                } else {
                    LCD_DrawPixel(color);
                }
            }
            prev_row_skipped = skipped;
        }
        // Passes over the padding and the columns outside the window, to the window's first column
        // in the next row up.
        if (fseek(fh, (long)(row_len - dw * 2), SEEK_CUR) != 0) break;
    }
    LCD_DrawStop();
    fclose(fh);
}

void LCD_DrawImageFromFile(u16 x, u16 y, const char *file) {
    LCD_DrawWindowedImageFromFile(x, y, file, -1, -1, 0, 0);
}
