// The line-oriented reader shared by every configuration file: splits lines into section, name
// and value and leaves their meaning to the caller's handler.
#include "config/ini.h"

#include "config/language.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// The file CONFIG_IniParse is reading, for the messages of its handlers.
const char *parsing = "";

constexpr int MAX_LINE = 200;   // a longer physical line is read on as the next line
constexpr int MAX_SECTION = 50; // longer section names are cut

bool is_space(char c) {
    return isspace(static_cast<unsigned char>(c));
}

char *rstrip(char *s) {
    char *p = s + strlen(s);
    while (p > s && is_space(p[-1]))
        *--p = '\0';
    return s;
}

char *lskip(char *s) {
    while (*s && is_space(*s))
        s++;
    return s;
}

// The first `c` in `s`, or the start of an inline comment (";" right after whitespace), or the
// end of the string, whichever comes first.
char *find_char_or_comment(char *s, char c) {
    bool was_space = false;
    while (*s && *s != c && !(was_space && *s == ';')) {
        was_space = is_space(*s);
        s++;
    }
    return s;
}
} // namespace

int ini_parse_file(FILE *file, ini_handler_t handler, void *user) {
    char line[MAX_LINE];
    char section[MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof line, file)) {
        lineno++;
        char *start = line;
        if (lineno == 1 && (u8)start[0] == 0xEF && (u8)start[1] == 0xBB && (u8)start[2] == 0xBF) start += 3;
        start = lskip(rstrip(start));

        if (*start == ';' || *start == '#' || *start == '\0') continue;

        if (*start == '[') {
            char *end = find_char_or_comment(start + 1, ']');
            if (*end == ']') {
                size_t len = end - (start + 1);
                if (len > MAX_SECTION - 1) len = MAX_SECTION - 1;
                memcpy(section, start + 1, len);
                section[len] = '\0';
            } else if (!error) {
                error = lineno;
            }
            continue;
        }

        char *sep = find_char_or_comment(start, '=');
        if (*sep != '=') sep = find_char_or_comment(start, ':');
        if (*sep != '=' && *sep != ':') {
            if (!error) error = lineno;
            continue;
        }
        *sep = '\0';
        char *name = rstrip(start);
        char *value = lskip(sep + 1);
        // The value's own first character is never a comment start, even if it is ";".
        char *end = find_char_or_comment(value, '\0');
        *end = '\0';
        rstrip(value);

        int result = handler(user, section, name, value);
        if (result != 1 && !error) error = lineno;
        if (result == -1) break;
    }
    return error;
}

int ini_parse(const char *filename, ini_handler_t handler, void *user) {
    FILE *file = fopen(filename, "r");
    if (!file) return -1;
    int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user) {
    // Keywords in files are English; handlers may call code that translates.
    u16 state = CONFIG_SuspendLanguage();
    const char *outer = parsing; // a handler may read another file (a model its default layout)
    parsing = filename;
    int result = ini_parse(filename, handler, user);
    parsing = outer;
    CONFIG_RestoreLanguage(state);
    return result;
}

long long CONFIG_ClampNumber(const char *section, const char *key, const char *value, long long n,
                             long long lo, long long hi) {
    return CONFIG_ClampNumberIn(parsing, section, key, value, n, lo, hi);
}

long long CONFIG_ClampNumberIn(const char *file, const char *section, const char *key, const char *value,
                               long long n, long long lo, long long hi) {
    if (n >= lo && n <= hi) return n;
    long long v = n < lo ? lo : hi;
    // Every range fits in 32 bits, signed or not.
    char num[12];
    if (v < 0)
        tfp_snprintf(num, sizeof num, "%d", (int)v);
    else
        tfp_snprintf(num, sizeof num, "%u", (unsigned)v);
    if (section[0])
        tfp_printf("%s: [%s] %s=%s is out of range, using %s\n", file, section, key, value, num);
    else
        tfp_printf("%s: %s=%s is out of range, using %s\n", file, key, value, num);
    return v;
}

long long CONFIG_ReadNumber(const char *section, const char *key, const char *value, long long lo,
                            long long hi, int base) {
    // strtoll saturates, so a number too long for any field is out of range rather than wrapped.
    return CONFIG_ClampNumber(section, key, value, strtoll(value, nullptr, base), lo, hi);
}

int CONFIG_WriteFile(const char *filename, void (*fill)(FILE *fh, void *ctx), void *ctx) {
    // Names are written untranslated. Suspending (rather than switching off) keeps translation off
    // even if something called while writing switches it on and off again.
    u16 state = CONFIG_SuspendLanguage();
    int result = FS_SaveFile(filename, fill, ctx);
    CONFIG_RestoreLanguage(state);
    return result;
}
