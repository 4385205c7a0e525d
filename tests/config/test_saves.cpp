// Saving the model and the settings when the disk fails them: every saver keeps the old file,
// keeps the change for the next save and says why.
#include "config_dir.h"

#include "config/model.h"
#include "config/tx.h"
#include "target/common/emu/emu.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

using ::testing::HasSubstr;

namespace {
// Bytes a fake disk still takes before it is full.
long disk_space;

int open_read_only(const char *path, int flags, int mode) {
    if (flags & O_CREAT) {
        errno = EROFS;
        return -1;
    }
    return EMU_FS_SYSTEM_CALLS.open(path, flags, mode);
}
long write_until_full(int fd, const void *buf, unsigned long n) {
    if (disk_space <= 0) {
        errno = ENOSPC;
        return -1;
    }
    long w = EMU_FS_SYSTEM_CALLS.write(fd, buf, n < (unsigned long)disk_space ? n : disk_space);
    if (w > 0) disk_space -= w;
    return w;
}
int fsync_fails(int) {
    errno = EIO;
    return -1;
}
int close_fails(int fd) {
    EMU_FS_SYSTEM_CALLS.close(fd);
    errno = EIO;
    return -1;
}
int rename_refused(const char *, const char *) {
    errno = EACCES;
    return -1;
}
// Fails only the sync of a folder, which comes after the rename.
int folder_fsync_fails(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return fsync_fails(fd);
    return EMU_FS_SYSTEM_CALLS.fsync(fd);
}

struct Fault {
    const char *name;
    void (*install)(EmuFsCalls &calls);
    const char *reason; // as the console gives it
    bool open_failed;   // the temporary file could not be made
    bool replaced;      // the new file is in place all the same (only its folder was not synced)
};

const Fault FAULTS[] = {
    {"ReadOnlyFolder", [](EmuFsCalls &c) { c.open = open_read_only; }, "Read-only file system", true, false},
    {"FullDisk", [](EmuFsCalls &c) { c.write = write_until_full; }, "No space left on device", false, false},
    {"SyncFails", [](EmuFsCalls &c) { c.fsync = fsync_fails; }, "Input/output error", false, false},
    {"CloseFails", [](EmuFsCalls &c) { c.close = close_fails; }, "Input/output error", false, false},
    {"RenameRefused", [](EmuFsCalls &c) { c.rename = rename_refused; }, "Permission denied", false, false},
    {"FolderSyncFails", [](EmuFsCalls &c) { c.fsync = folder_fsync_fails; }, "Input/output error", false,
     true},
};

struct Saver {
    const char *name;
    const char *file;
    const char *old_text;
    void (*load)();
    void (*change)();
    void (*save)();
    const char *open_message, *write_message;
    const char *changed_text; // in the file once the change is saved
};

const Saver SAVERS[] = {
    {"Model", "models/model1.ini", "name=Old\nmixermode=Advanced\n",
     [] {
         memset(&Transmitter, 0, sizeof(Transmitter));
         CONFIG_ReadModel(1);
     },
     [] { strcpy(Model.name, "New"); }, [] { CONFIG_SaveModelIfNeeded(); },
     "Couldn't open file: models/model1.ini\n", "Couldn't write file: models/model1.ini\n", "name=New\n"},
    {"Tx", "tx.ini", "volume=3\n", [] { CONFIG_LoadTx(); }, [] { Transmitter.volume = 7; },
     [] { CONFIG_SaveTxIfNeeded(); }, "Couldn't open tx.ini\n", "Couldn't write tx.ini\n", "\nvolume=7\n"},
};

class FailingSave : public ConfigDir, public ::testing::WithParamInterface<std::tuple<Saver, Fault>> {
  protected:
    void SetUp() override {
        ConfigDir::SetUp();
        write("layout/default.ini", "");
        disk_space = 40; // part of the file goes out before the disk is full
    }
    void TearDown() override {
        emu_fs_calls = EMU_FS_SYSTEM_CALLS;
        ConfigDir::TearDown();
    }
};

TEST_P(FailingSave, KeepsTheOldFileAndTheChangeAndSaysWhy) {
    const auto &[saver, fault] = GetParam();
    write(saver.file, saver.old_text);
    console(saver.load);
    saver.change();

    fault.install(emu_fs_calls);
    std::string out = console(saver.save);
    std::string why = std::string(saver.file) + ": " + fault.reason + "\n";
    EXPECT_EQ(out, why + (fault.open_failed ? saver.open_message : saver.write_message));
    if (fault.replaced) {
        EXPECT_THAT(read(saver.file), HasSubstr(saver.changed_text));
    } else {
        EXPECT_EQ(read(saver.file), saver.old_text);
    }
    EXPECT_FALSE(exists(std::string(saver.file) + ".tmp")) << "the temporary file is cleaned up";
    EXPECT_EQ(console(saver.save), out) << "the next save tries again";

    // The change is still waiting: the next save writes it, even over an old file.
    emu_fs_calls = EMU_FS_SYSTEM_CALLS;
    write(saver.file, saver.old_text);
    EXPECT_EQ(console(saver.save), "");
    EXPECT_THAT(read(saver.file), HasSubstr(saver.changed_text));
    write(saver.file, saver.old_text);
    EXPECT_EQ(console(saver.save), "");
    EXPECT_EQ(read(saver.file), saver.old_text) << "and once saved, it is no longer pending";
}

INSTANTIATE_TEST_SUITE_P(EverySaver, FailingSave,
                         ::testing::Combine(::testing::ValuesIn(SAVERS), ::testing::ValuesIn(FAULTS)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });
} // namespace
