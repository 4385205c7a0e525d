// Shared set-up of the file-reader fuzz targets: a scratch folder as the file system, quiet
// console output, and the input written to a file there.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

inline void fuzz_enter_scratch_folder() {
    char tmpl[] = "/tmp/corvane-fuzz-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0 || mkdir("media", 0755) != 0) abort();
    // Console messages are part of the paths under test, but nobody reads them.
    if (!freopen("/dev/null", "w", stdout)) abort();
}

inline void fuzz_write(const char *path, const uint8_t *data, size_t size) {
    FILE *fh = fopen(path, "wb");
    if (!fh || fwrite(data, 1, size, fh) != size || fclose(fh) != 0) abort();
}
