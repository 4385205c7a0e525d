// The transmitter's flash file system, as a folder of the host.
#include "common.h"
#include "target/common/emu/emu.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {
constexpr const char FS_ROOT[] = "filesystem/varo10";
// Callers hold names in 13-byte buffers.
constexpr size_t FS_NAME_LEN = 12;

DIR *dh;

constexpr const char TEMP_SUFFIX[] = ".tmp";

// The operating system's own calls, for the table below.
int sys_open(const char *path, int flags, int mode) {
    return ::open(path, flags, mode);
}
long sys_write(int fd, const void *buf, unsigned long n) {
    return ::write(fd, buf, n);
}

// A save's temporary file, written through the table: stdio buffers, the table writes.
struct SaveFile {
    int fd;
    int error; // errno of the first failed write, 0 while all went well
};

ssize_t save_write(void *cookie, const char *buf, size_t n) {
    SaveFile *f = static_cast<SaveFile *>(cookie);
    size_t done = 0;
    while (done < n) {
        long w = emu_fs_calls.write(f->fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            f->error = w < 0 ? errno : ENOSPC;
            return -1;
        }
        done += (size_t)w;
    }
    return (ssize_t)n;
}

int save_close(void *) {
    return 0; // the descriptor is synced and closed by the save itself
}

// The folder of `path` ("." for a bare name).
std::string folder_of(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? std::string(path, slash - path) : std::string(".");
}

// Makes the folder's entries (a rename) durable; 0 on success, else the errno.
int sync_folder(const std::string &folder) {
    int fd = emu_fs_calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return errno;
    int err = emu_fs_calls.fsync(fd) == 0 ? 0 : errno;
    if (emu_fs_calls.close(fd) != 0 && !err) err = errno;
    return err;
}

// Removes the temporary files of saves that never finished in one folder.
void remove_temp_files(const char *folder) {
    DIR *d = opendir(folder);
    if (!d) return;
    const size_t suffix_len = sizeof(TEMP_SUFFIX) - 1;
    while (struct dirent *ent = readdir(d)) {
        size_t len = strlen(ent->d_name);
        if (len <= suffix_len + 4 || strcmp(ent->d_name + len - suffix_len, TEMP_SUFFIX) != 0 ||
            strncasecmp(ent->d_name + len - suffix_len - 4, ".ini", 4) != 0)
            continue;
        std::string path = std::string(folder) + "/" + ent->d_name;
        if (emu_fs_calls.unlink(path.c_str()) == 0)
            tfp_printf("Removed %s left by an interrupted save\n", path.c_str() + 2);
    }
    closedir(d);
}

constexpr EmuFsCalls SYSTEM_CALLS = {sys_open, sys_write, ::fsync, ::close, ::rename, ::unlink};
} // namespace

EmuFsCalls emu_fs_calls = SYSTEM_CALLS;
const EmuFsCalls EMU_FS_SYSTEM_CALLS = SYSTEM_CALLS;

int FS_Mount(void *FAT, const char *drive) {
    (void)FAT;
    (void)drive;
    tfp_printf("Changing directory to: '%s'\n", FS_ROOT);
    if (chdir(FS_ROOT) != 0) return 0;
    // Only the saved files have temporary twins: tx.ini and the models.
    remove_temp_files(".");
    remove_temp_files("./models");
    return 1;
}

int FS_SaveFile(const char *path, void (*fill)(FILE *fh, void *ctx), void *ctx) {
    std::string tmp = std::string(path) + TEMP_SUFFIX;
    SaveFile f = {emu_fs_calls.open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 0};
    if (f.fd < 0) {
        tfp_printf("%s: %s\n", path, strerror(errno));
        return 0;
    }
    int err = 0;
    cookie_io_functions_t io = {nullptr, save_write, nullptr, save_close};
    FILE *fh = fopencookie(&f, "w", io);
    if (!fh) {
        err = errno;
    } else {
        fill(fh, ctx);
        bool ok = fflush(fh) == 0 && !ferror(fh);
        fclose(fh);
        if (!ok || f.error) err = f.error ? f.error : EIO;
    }
    // On the disk before it replaces the old file, so that a power cut leaves one or the other.
    if (!err && emu_fs_calls.fsync(f.fd) != 0) err = errno;
    if (emu_fs_calls.close(f.fd) != 0 && !err) err = errno;
    if (!err && emu_fs_calls.rename(tmp.c_str(), path) != 0) err = errno;
    if (err) {
        emu_fs_calls.unlink(tmp.c_str());
        tfp_printf("%s: %s\n", path, strerror(err));
        return -1;
    }
    err = sync_folder(folder_of(path));
    if (err) {
        // The new file is in place but may not survive a power cut: save again at the next check.
        tfp_printf("%s: %s\n", path, strerror(err));
        return -1;
    }
    return 1;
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
