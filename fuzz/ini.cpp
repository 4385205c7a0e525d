// Fuzzes the INI reader with any file, checking what reaches the handler.
#include "config/ini.h"

#include "fuzz_dir.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {
bool stopped;
bool rejected;

bool space_at(const char *s, size_t i) {
    return isspace(static_cast<unsigned char>(s[i]));
}

int handler(void *, const char *section, const char *name, const char *value) {
    size_t nlen = strlen(name), vlen = strlen(value);
    if (stopped) abort(); // a call after the handler asked to stop
    if (strlen(section) > 49 || nlen + vlen > 198) abort();
    if ((nlen && (space_at(name, 0) || space_at(name, nlen - 1))) || strchr(name, '=')) abort();
    if (vlen && (space_at(value, 0) || space_at(value, vlen - 1))) abort();
    for (size_t i = 1; i < vlen; i++)
        if (value[i] == ';' && space_at(value, i - 1)) abort(); // an inline comment left in the value
    // Accept, reject or stop, chosen by the input itself.
    switch ((nlen + vlen) % 11) {
    case 0:
        stopped = true;
        return -1;
    case 1:
        rejected = true;
        return 0;
    default:
        return 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("test.ini", data, size);
    stopped = rejected = false;
    int result = ini_parse("test.ini", handler, nullptr);
    // Every physical line holds at least one byte, so no error can lie past the last one.
    if (result < 0 || (size_t)result > size || (rejected && result == 0)) abort();
    return 0;
}
