// The transmitter's flash file system, as a folder of the host.
#include "common.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace {
constexpr const char FS_ROOT[] = "filesystem/varo10";
// Callers hold names in 13-byte buffers.
constexpr size_t FS_NAME_LEN = 12;

DIR *dh;
} // namespace

int FS_Mount(void *FAT, const char *drive) {
    (void)FAT;
    (void)drive;
    tfp_printf("Changing directory to: '%s'\n", FS_ROOT);
    return chdir(FS_ROOT) == 0;
}

int FS_OpenDir(const char *path) {
    // One listing at a time: a second open replaces the first rather than leaking it.
    FS_CloseDir();
    dh = opendir(path);
    return dh != nullptr;
}

int FS_ReadDir(char *path) {
    if (!dh) return 0;
    struct dirent *ent = readdir(dh);
    if (!ent) return 0;
    size_t n = strnlen(ent->d_name, FS_NAME_LEN);
    memcpy(path, ent->d_name, n);
    path[n] = 0;
    return 1;
}

void FS_CloseDir() {
    if (dh) closedir(dh);
    dh = nullptr;
}

void fempty(FILE *fh) {
    // Pending writes would otherwise land after the truncation.
    fflush(fh);
    if (fseek(fh, 0, SEEK_END) == 0) {
        long len = ftell(fh);
        int fd = fileno(fh);
        if (len > 0 && (ftruncate(fd, 0) != 0 || ftruncate(fd, len) != 0))
            tfp_printf("fempty: cannot clear the file\n");
    }
    // Seeking to the end may have filled the stream's read buffer with the old bytes, and a
    // seek back inside that buffer would serve them again: drop it.
    fflush(fh);
    fseek(fh, 0, SEEK_SET);
}
