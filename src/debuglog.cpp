// The console ring shown by the debug-log page.
//
// Filled by every console character, from whatever context prints; the pointers are volatile
// and no lock is taken, since the tick never runs beside main-thread code.
#include "debuglog.h"

namespace {
volatile char logstr[DEBUGLOG_SIZE];
volatile char *volatile wptr = logstr;
volatile char *volatile rptr = logstr;
volatile u32 changed;

volatile char *next(volatile char *p) {
    return (p == logstr + DEBUGLOG_SIZE - 1) ? logstr : p + 1;
}
} // namespace

void DEBUGLOG_Putc(char c) {
    volatile char *n = next(wptr);
    if (n == rptr) {
        // Full: drop the oldest line. A line longer than the ring has no end to find, so then
        // only its first character goes.
        volatile char *p = rptr;
        while (p != wptr && *p != 0)
            p = next(p);
        rptr = (p == wptr) ? next(rptr) : next(p);
    }
    *wptr = (c == '\n') ? 0 : c;
    wptr = n;
    changed = 1;
}

int DEBUGLOG_Text(char *out, int size) {
    if (size <= 0) return 0;
    int len = 0;
    for (volatile char *p = rptr; p != wptr && len < size - 1; p = next(p))
        out[len++] = *p ? *p : '\n';
    out[len] = 0;
    return len;
}

int DEBUGLOG_TakeChanged() {
    int was = changed != 0;
    changed = 0;
    return was;
}
