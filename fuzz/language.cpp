// Fuzzes language files: any file loads within the table's limits, and every lookup gives either
// the text itself or a translation that prints safely with the text's own arguments.
#include <cstdint>

#include "fuzz_dir.h"

#include "config/language.h"
#include "config/tx.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace {
void remove_language_dir() {
    remove("language/lang.xx");
    rmdir("language");
}

// Texts as the firmware passes them, with the arguments it prints them with.
const char *const PLAIN[] = {"Save", "Exit", "None", "Ok", "Cancel", "Timer", "", "\n", "Telemetry"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    mkdir("language", 0755);
    atexit(remove_language_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("language/lang.xx", data, size);
    CONFIG_ReadLang(1);
    if (Transmitter.language != 1) abort();
    char buf[64];
    for (const char *s : PLAIN)
        tfp_snprintf(buf, sizeof(buf), "%s", _tr(s));
    // A translation that took other arguments would read past what is passed here.
    tfp_snprintf(buf, sizeof(buf), _tr("EXPO %d"), 5);
    tfp_snprintf(buf, sizeof(buf), _tr("Binding %s...\nPress ENT to stop"), "Model1");
    tfp_snprintf(buf, sizeof(buf), _tr(" is %d%%,\nsafe value = %d%%"), 1, 2);
    tfp_snprintf(buf, sizeof(buf), _tr("%s%d"), "Ch", 3);
    // Each key line of the input, looked up as the firmware would spell it.
    const char *p = (const char *)data, *end = p + size;
    while (p < end) {
        const char *nl = (const char *)memchr(p, '\n', end - p);
        size_t len = (nl ? nl : end) - p;
        if (len > 1 && p[0] == ':' && len < sizeof(buf)) {
            memcpy(buf, p + 1, len - 1);
            buf[len - 1] = '\0';
            fix_crlf(buf);
            const char *t = _tr(buf);
            if (t != buf && strlen(t) >= 300) abort(); // longer than any line of the file
        }
        p += len + 1;
    }
    CONFIG_EnableLanguage(0);
    if (_tr("Save")[0] != 'S') abort(); // translation off while files are written
    CONFIG_EnableLanguage(1);
    return 0;
}
