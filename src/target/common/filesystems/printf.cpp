// The compact formatted printer behind all console output, file writing and number labels.
//
// Only what the firmware uses: "%d %u %x %X %c %s %%", an optional "0" flag, a minimum width
// and a skipped "l". Values are right-aligned; there is no precision and no floating point.
#include "common.h"
#include "target/common/emu/emu.h"

namespace {
// Widths past this make no sense on a 128-pixel screen; capping keeps the parse from overflowing.
constexpr int MAX_WIDTH = 0xFFFF;

// One print: the destination and how many characters went to it.
struct Out {
    void *p;
    putcf put;
    int limit; // 0: no limit
    int count;

    void emit(char c) {
        // Leave room for the terminator the string putter writes after the last character.
        if (limit > 0 && count + 1 >= limit) return;
        put(p, c);
        count++;
    }
    void pad(int width, int len, char fill) {
        for (int i = len; i < width; i++)
            emit(fill);
    }
};

// Digits of `num` in base `base` into `buf`, most significant first; returns their count.
int to_digits(u32 num, unsigned base, bool upper, char *buf) {
    char rev[12];
    int n = 0;
    do {
        unsigned d = num % base;
        rev[n++] = (char)(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        num /= base;
    } while (num);
    for (int i = 0; i < n; i++)
        buf[i] = rev[n - 1 - i];
    return n;
}

void putcp(void *p, char c) {
    char **s = static_cast<char **>(p);
    *(*s)++ = c;
    if (c) **s = 0;
}

void putc_file(void *p, char c) {
    fputc(c, static_cast<FILE *>(p));
}

void putc_console(void *, char c) {
    DEBUGLOG_Putc(c);
    if (emu_console_hook) emu_console_hook(c);
    fputc(c, stdout);
}
} // namespace

void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va) {
    Out out{putp, putf, buffer_len, 0};
    char ch;
    while ((ch = *fmt++)) {
        if (ch != '%') {
            out.emit(ch);
            continue;
        }
        char fill = ' ';
        int width = 0;
        ch = *fmt++;
        if (ch == '0') {
            fill = '0';
            ch = *fmt++;
        }
        while (ch >= '0' && ch <= '9') {
            width = width * 10 + (ch - '0');
            if (width > MAX_WIDTH) width = MAX_WIDTH;
            ch = *fmt++;
        }
        if (ch == 'l') ch = *fmt++;

        char buf[12];
        int len = 0;
        switch (ch) {
        case 0:
            return;
        case 'd': {
            s32 v = va_arg(va, s32);
            u32 mag = (u32)v;
            if (v < 0) {
                buf[len++] = '-';
                mag = 0u - mag;
            }
            len += to_digits(mag, 10, false, buf + len);
            break;
        }
        case 'u':
            len = to_digits(va_arg(va, u32), 10, false, buf);
            break;
        case 'x':
        case 'X':
            len = to_digits(va_arg(va, u32), 16, ch == 'X', buf);
            break;
        case 'c':
            out.emit((char)va_arg(va, int));
            continue;
        case 's': {
            const char *s = va_arg(va, const char *);
            if (!s) s = "(null)";
            int slen = 0;
            while (slen < width && s[slen])
                slen++;
            out.pad(width, slen, ' ');
            while (*s)
                out.emit(*s++);
            continue;
        }
        case '%':
            out.emit('%');
            continue;
        default:
            // Unknown conversion: print nothing and leave the argument for the next one.
            continue;
        }
        out.pad(width, len, fill);
        for (int i = 0; i < len; i++)
            out.emit(buf[i]);
    }
}

void (*emu_console_hook)(char c);

void tfp_printf(const char *fmt, ...) {
    va_list va;
    va_start(va, fmt);
    tfp_format(nullptr, putc_console, 0, fmt, va);
    va_end(va);
}

void tfp_sprintf(char *s, const char *fmt, ...) {
    va_list va;
    *s = 0;
    va_start(va, fmt);
    tfp_format(&s, putcp, 0, fmt, va);
    va_end(va);
}

void tfp_snprintf(char *s, int len, const char *fmt, ...) {
    // No room even for the terminator: touch nothing.
    if (len <= 0) return;
    va_list va;
    *s = 0;
    va_start(va, fmt);
    tfp_format(&s, putcp, len, fmt, va);
    va_end(va);
}

void tfp_fprintf(FILE *fh, const char *fmt, ...) {
    va_list va;
    va_start(va, fmt);
    tfp_format(fh, putc_file, 0, fmt, va);
    va_end(va);
}

// The console's raw writer, for text that needs no formatting.
void printstr(char *ptr, int len) {
    for (int i = 0; i < len; i++)
        fputc(ptr[i], stdout);
}
