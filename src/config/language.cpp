// Language files and translation.
//
// A language file holds pairs of lines: ":" + the English text, then its translation. Only the
// translations are kept, keyed by a 16-bit hash of the English text, so the English strings are
// not stored a second time. Texts whose hashes collide get the translation of the first one.
#include "config/language.h"

#include "config/filename.h"
#include "config/tx.h"

#include <strings.h>

#include <cstring>

namespace {
constexpr int MAX_STRINGS = 430; // the last entry is needed for the end mark
constexpr unsigned STRINGS_SIZE = 8192;
constexpr u16 END_MARK = 0xFFFF;
constexpr int LINE_SIZE = 300;

struct str_map {
    u16 hash;
    u16 pos;
};

char strings[STRINGS_SIZE];
str_map lookupmap[MAX_STRINGS] = {{0, END_MARK}};
// The first entry's position while translation is switched off; END_MARK when nothing is saved.
u16 disable = END_MARK;

// The next argument-consuming conversion of a format, read as the printer reads it; 0 at the end.
char next_conversion(const char *&p) {
    while (*p) {
        if (*p++ != '%') continue;
        if (*p == '0') p++;
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == 'l') p++;
        char c = *p;
        if (!c) return 0;
        p++;
        switch (c) {
        case 'd':
        case 'u':
        case 'c':
        case 's':
            return c;
        case 'x':
        case 'X':
            return 'x';
        default:
            break; // "%%" and unknown conversions take no argument
        }
    }
    return 0;
}

// A translation may stand in for a text that is used as a format only when it takes the same
// arguments in the same order; otherwise printing it would read arguments that are not there.
bool same_conversions(const char *a, const char *b) {
    for (;;) {
        char ca = next_conversion(a);
        char cb = next_conversion(b);
        if (ca != cb) return false;
        if (!ca) return true;
    }
}
} // namespace

u16 fnv_16_str(const char *str) {
    u32 hval = 0x811C9DC5;
    for (const unsigned char *s = (const unsigned char *)str; *s; s++) {
        hval *= 16777619u;
        hval ^= *s;
    }
    return (u16)((hval >> 16) ^ (hval & 0xFFFF));
}

unsigned fix_crlf(char *str) {
    char *out = str;
    for (const char *in = str; *in; in++) {
        if (*in == '\r' || *in == '\n') break;
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == 't')) {
            *out++ = in[1] == 'n' ? '\n' : '\t';
            in++;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return (unsigned)(out - str);
}

const char *_tr(const char *str) {
    if (lookupmap[0].pos == END_MARK) return str;
    u16 hash = fnv_16_str(str);
    for (int i = 0; i < MAX_STRINGS; i++) {
        if (lookupmap[i].pos == END_MARK) break;
        if (lookupmap[i].hash == hash) {
            const char *translation = strings + lookupmap[i].pos;
            return same_conversions(str, translation) ? translation : str;
        }
    }
    return str;
}

void CONFIG_EnableLanguage(int state) {
    // Only a switch from on to off saves the table state, so that a second "off" in a row cannot
    // overwrite it and leave translation off for good.
    if (!state) {
        if (lookupmap[0].pos != END_MARK) {
            disable = lookupmap[0].pos;
            lookupmap[0].pos = END_MARK;
        }
    } else if (disable != END_MARK) {
        lookupmap[0].pos = disable;
        disable = END_MARK;
    }
}

u16 CONFIG_SuspendLanguage() {
    u16 state = lookupmap[0].pos;
    lookupmap[0].pos = END_MARK;
    return state;
}

void CONFIG_RestoreLanguage(u16 state) {
    lookupmap[0].pos = state;
}

void CONFIG_ReadLang(u8 idx) {
    lookupmap[0].pos = END_MARK;
    disable = END_MARK;
    Transmitter.language = 0;
    if (!idx) return;

    if (!FS_OpenDir("language")) return;
    char name[13];
    unsigned count = 0;
    bool found = false;
    while (FS_ReadDir(name)) {
        if (strncasecmp(name, "lang", 4) == 0 && ++count == idx) {
            found = true;
            break;
        }
    }
    FS_CloseDir();
    if (!found || !CONFIG_SafeName(name)) return;

    char path[32];
    tfp_snprintf(path, sizeof(path), "language/%s", name);
    FILE *fh = fopen(path, "r");
    if (!fh) {
        tfp_printf("Couldn't open language file: %s\n", path);
        return;
    }

    char line[LINE_SIZE];
    int n = 0;
    unsigned pos = 0;
    while (fgets(line, sizeof(line), fh)) {
        if (line[0] != ':') continue;
        CLOCK_ResetWatchdog();
        fix_crlf(line + 1);
        if (n == MAX_STRINGS - 1) {
            tfp_printf("Only %d strings are supported aborting @ %s\n", MAX_STRINGS, line + 1);
            break;
        }
        u16 hash = fnv_16_str(line + 1);
        if (!fgets(line, sizeof(line), fh)) break;
        unsigned size = fix_crlf(line) + 1;
        if (pos + size > STRINGS_SIZE) {
            tfp_printf("Out of space processing %s\n", line);
            break;
        }
        lookupmap[n].hash = hash;
        lookupmap[n].pos = (u16)pos;
        memcpy(strings + pos, line, size);
        pos += size;
        n++;
    }
    lookupmap[n].hash = 0;
    lookupmap[n].pos = END_MARK;
    fclose(fh);
    Transmitter.language = idx;
}
