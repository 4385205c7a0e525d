// Shared set-up of the file reader fuzz targets: a private scratch folder as the current
// directory, and the console silenced so that messages do not slow the run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace fuzz {
inline char scratch[] = "/tmp/corvane-fuzz-XXXXXX";

inline void leave_scratch_dir() {
    for (const char *name : {"test.ini", "tx.ini", "tx.ini.tmp", "hardware.ini", "f.bmp", "media/f.fon",
                             "media/config.ini", "media", "datalog.bin"})
        remove(name);
    if (chdir("/") == 0) rmdir(scratch);
}

inline void enter_scratch_dir() {
    if (!mkdtemp(scratch) || chdir(scratch) != 0) abort();
    atexit(leave_scratch_dir);
    if (!freopen("/dev/null", "w", stdout)) abort();
}

inline void write_file(const char *path, const uint8_t *data, size_t size) {
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
}
} // namespace fuzz
