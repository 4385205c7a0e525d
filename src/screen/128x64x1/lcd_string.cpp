// Bitmap fonts read from "media/<name>.fon" and UTF-8 text drawn with them.
//
// One font is current at a time. Its file is read into memory whole when the font is opened,
// so that drawing or measuring a character costs no seek and no read, and where the glyphs of
// its first 256 code points lie is remembered once found. A file too big for the buffer stays
// open instead and every glyph is read from it when it is drawn or measured.
#include "screen/lcd.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

char FontNames[NUM_FONTS][FONT_NAME_LEN + 1];

namespace {
constexpr int GLYPH_BYTES = 80;
constexpr int MAX_RANGES = 20;
// The shipped fonts take under 8 KiB each.
constexpr u32 LOADED_BYTES = 16384;

// The current font's file, read whole when the font is opened.
u8 loaded[LOADED_BYTES];

// Where the glyph of each of the first code points lies in the font held in memory, found on
// its first use: the file offsets of its first byte and of the byte after it, and its width.
// Emptied whenever a font is opened (open_font); a font read from its file is not cached.
constexpr u32 CACHED_CHARS = 256;
constexpr u32 NOT_FOUND = UINT32_MAX; // no offset of a 24-bit table
struct GlyphSpan {
    u32 begin, end;
    unsigned width;
};
GlyphSpan spans[CACHED_CHARS];

struct font_def {
    u8 idx;
    FILE *fh;           // the file of a font too big to keep in memory
    const u8 *data;     // or the file's bytes
    u32 data_len;
    u8 font[GLYPH_BYTES];
    u8 height;
    u16 range[2 * (MAX_RANGES + 1)];
    // Ranges in the file, which may be more than the table holds; the glyph offsets follow
    // all of them.
    u32 file_ranges;
};

struct {
    struct font_def font;
    unsigned int x_start;
    unsigned int x, y;
    u16 color;
} cur_str;

unsigned bytes_per_column() {
    return (cur_str.font.height - 1u) / 8 + 1;
}

u32 le24(const u8 *p) {
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16);
}

void close_font() {
    if (cur_str.font.fh) fclose(cur_str.font.fh);
    cur_str.font.fh = nullptr;
    cur_str.font.data = nullptr;
    cur_str.font.idx = 0;
}

// `len` bytes of the current font's file from `pos`: in place when the font is in memory,
// else read into `buf`; null when the file has fewer.
const u8 *bytes_at(u32 pos, u8 *buf, u32 len) {
    const struct font_def &f = cur_str.font;
    if (f.data) return pos <= f.data_len && len <= f.data_len - pos ? f.data + pos : nullptr;
    return fseek(f.fh, (long)pos, SEEK_SET) == 0 && fread(buf, 1, len, f.fh) == len ? buf : nullptr;
}

bool read_at(u32 pos, u8 *buf, u32 len) {
    const u8 *p = bytes_at(pos, buf, len);
    if (p && p != buf) memcpy(buf, p, len);
    return p != nullptr;
}

// Makes the font file at `path` the current font's source: read into memory when it fits,
// else kept open.
bool open_source(const char *path) {
    struct font_def &f = cur_str.font;
    FILE *fh = fopen(path, "rb");
    if (!fh) return false;
    size_t got = fread(loaded, 1, LOADED_BYTES, fh);
    if (got < LOADED_BYTES) {
        fclose(fh);
        f.data = loaded;
        f.data_len = (u32)got;
        return true;
    }
    // Reopened to read it unbuffered: the buffering of a stream is set before its first read.
    fh = freopen(path, "rb", fh);
    if (!fh) return false;
    setvbuf(fh, nullptr, _IONBF, 0);
    f.fh = fh;
    return true;
}

int open_font(unsigned int idx) {
    close_font();
    for (GlyphSpan &g : spans)
        g.begin = NOT_FOUND;
    if (idx == 0) return 1;
    if (idx > NUM_FONTS) {
        tfp_printf("Unknown font number: %u\n", idx);
        return 0;
    }
    char path[sizeof "media/" + FONT_NAME_LEN + sizeof ".fon"];
    tfp_snprintf(path, sizeof path, "media/%s.fon", FontNames[idx - 1]);
    // A slot without a name has no file.
    if (!FontNames[idx - 1][0] || !open_source(path)) {
        tfp_printf("Couldn't open font file: %s\n", path);
        return 0;
    }
    u8 height;
    if (!read_at(0, &height, 1) || height == 0) {
        tfp_printf("Failed to read height from font\n");
        close_font();
        return 0;
    }
    struct font_def &f = cur_str.font;
    f.height = height;
    f.file_ranges = 0;
    for (;;) {
        u8 pair[4];
        if (!read_at(1 + 4 * f.file_ranges, pair, 4)) {
            tfp_printf("Failed to parse font range table\n");
            close_font();
            return 0;
        }
        u16 first = (u16)(pair[0] | (pair[1] << 8));
        u16 last = (u16)(pair[2] | (pair[3] << 8));
        if (first == 0 && last == 0) break;
        // Ranges beyond the table still count for the position of the glyph offsets; their
        // characters are drawn as missing ones.
        if (f.file_ranges < MAX_RANGES) {
            f.range[2 * f.file_ranges] = first;
            f.range[2 * f.file_ranges + 1] = last;
        }
        f.file_ranges++;
    }
    u32 kept = f.file_ranges < MAX_RANGES ? f.file_ranges : MAX_RANGES;
    if (kept < f.file_ranges)
        tfp_printf("Font %s has %u ranges, only %d are used\n", FontNames[idx - 1], (unsigned)f.file_ranges,
                   MAX_RANGES);
    f.range[2 * kept] = 0;
    f.range[2 * kept + 1] = 0;
    f.idx = (u8)idx;
    return 1;
}

// The file offsets of the first byte of c's glyph and of the byte after it; 0 and 0 when
// they cannot be read.
void find_char_range(u32 c, u32 *begin, u32 *end) {
    *begin = *end = 0;
    const struct font_def &f = cur_str.font;
    u32 index = 0, count = 0;
    for (const u16 *r = f.range; r[0] || r[1]; r += 2) {
        if (c >= r[0] && c <= r[1]) {
            index = count + (c - r[0]);
            break;
        }
        if (r[1] >= r[0]) count += r[1] - r[0] + 1u;
    }
    u8 buf[6];
    const u8 *entry = bytes_at(1 + 4 * (f.file_ranges + 1) + 3 * index, buf, 6);
    if (!entry) return;
    *begin = le24(entry);
    *end = le24(entry + 3);
}

// Width in columns of a glyph of `len` bytes, cut to what the glyph buffer holds.
unsigned glyph_width(u32 begin, u32 end) {
    if (end <= begin) return 0;
    u32 len = end - begin;
    u32 max = GLYPH_BYTES / bytes_per_column();
    u32 w = len / bytes_per_column();
    return w < max ? w : max;
}

bool cacheable(u32 c) {
    return cur_str.font.data && c < CACHED_CHARS;
}

[[gnu::noinline]] GlyphSpan look_up_char(u32 c) {
    GlyphSpan g;
    find_char_range(c, &g.begin, &g.end);
    g.width = glyph_width(g.begin, g.end);
    if (cacheable(c)) spans[c] = g;
    return g;
}

// c's glyph: its byte range in the file and its width.
inline GlyphSpan get_char_range(u32 c) {
    if (cacheable(c) && spans[c].begin != NOT_FOUND) return spans[c];
    return look_up_char(c);
}

unsigned get_width(u32 c) {
    return get_char_range(c).width;
}

// Finds c's glyph (in the font's memory, or read into the glyph buffer); returns its width,
// 0 when it cannot be drawn.
unsigned char_offset(u32 c, const u8 **glyph) {
    GlyphSpan g = get_char_range(c);
    u32 begin = g.begin, end = g.end;
    unsigned width = g.width;
    if (width == 0) return 0;
    if (end - begin > GLYPH_BYTES) tfp_printf("Character '%04d' is larger than allowed size\n", (int)c);
    *glyph = bytes_at(begin, cur_str.font.font, width * bytes_per_column());
    return *glyph ? width : 0;
}

// Draws c at (x, y); returns the glyph's width.
unsigned print_glyph(unsigned int x, unsigned int y, u32 c) {
    const u8 *glyph = nullptr;
    unsigned width = char_offset(c, &glyph);
    if (width == 0) {
        tfp_printf("Could not locate character U-%04x\n", (unsigned)c);
        return 0;
    }
    unsigned height = cur_str.font.height;
    LCD_DrawStart(x, y, x + width - 1, y + height - 1, DRAW_NWSE);
    // Clear bits are not drawn: text lies over what is already there.
    LCD_DrawColumns(x, y, glyph, width, height, cur_str.color);
    LCD_DrawStop();
    return width;
}
} // namespace

u8 FONT_GetFromString(const char *value) {
    // The name becomes part of a path: a plain file name in the media folder, nothing else.
    if (!value[0] || strchr(value, '/') || strchr(value, '\\') || strstr(value, "..")) {
        tfp_printf("Font name not allowed: %s\n", value);
        return 0;
    }
    char name[FONT_NAME_LEN + 1];
    strlcpy(name, value, sizeof name);
    for (int i = 0; i < NUM_FONTS; i++) {
        if (!FontNames[i][0]) {
            strlcpy(FontNames[i], name, sizeof FontNames[i]);
            return (u8)(i + 1);
        }
        if (strcasecmp(FontNames[i], name) == 0) return (u8)(i + 1);
    }
    tfp_printf("Unknown font: %s\n", value);
    return 0;
}

u8 LCD_SetFont(unsigned int idx) {
    u8 old = cur_str.font.idx;
    if (idx != old && !open_font(idx)) open_font(old);
    return old;
}

u8 LCD_GetFont() {
    return cur_str.font.idx;
}

void LCD_SetFontColor(u16 color) {
    cur_str.color = color;
}

void LCD_SetXY(unsigned int x, unsigned int y) {
    cur_str.x_start = x;
    cur_str.x = x;
    cur_str.y = y;
}

void LCD_PrintStringXY(unsigned int x, unsigned int y, const char *str) {
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

void LCD_PrintString(const char *str) {
    while (*str) {
        u32 c;
        str = utf8_to_u32(str, &c);
        LCD_PrintChar(c);
    }
}

// With no font open nothing is drawn and the text position stays.
void LCD_PrintChar(u32 c) {
    if (!cur_str.font.idx) return;
    if (c == '\n') {
        cur_str.x = cur_str.x_start;
        cur_str.y += cur_str.font.height + 1;
        return;
    }
    cur_str.x += print_glyph(cur_str.x, cur_str.y, c) + 1;
}

void LCD_PrintCharXY(unsigned int x, unsigned int y, u32 c) {
    if (cur_str.font.idx) print_glyph(x, y, c);
}

void LCD_GetCharDimensions(u32 c, u16 *width, u16 *height) {
    if (!cur_str.font.idx) {
        *width = *height = 0;
        return;
    }
    *height = cur_str.font.height;
    *width = (u16)get_width(c);
}

void LCD_GetStringDimensions(const u8 *str, u16 *width, u16 *height) {
    *width = *height = 0;
    if (!cur_str.font.idx) return;
    unsigned h = cur_str.font.height, w = 0, line = 0;
    const char *s = (const char *)str;
    while (*s) {
        u32 c;
        s = utf8_to_u32(s, &c);
        if (c == '\n') {
            h += cur_str.font.height + 1;
            if (line > w) w = line;
            line = 0;
        } else {
            line += get_width(c) + 1;
        }
    }
    if (line > w) w = line;
    *width = (u16)w;
    *height = (u16)h;
}
