// The host folder as the transmitter's file system.
#include "common.h"
#include "scratch.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
// The FS_ directory calls take no handle, so one open listing is shared by the whole process. The
// fixture gives each test its own folder and closes that listing afterwards.
class HostDir : public ScratchDir {
  protected:
    std::string dir; // the scratch folder, as a string

    void SetUp() override {
        ScratchDir::SetUp();
        dir = dir_.string();
    }
    // The listing is closed before the scratch folder is torn down, so a test that stopped at a
    // failed assertion does not leave it open for the next one.
    void TearDown() override {
        FS_CloseDir();
        ScratchDir::TearDown();
    }
    // Creates an empty file, or empties an existing one. Parent folders must already exist, and a
    // failed assertion here leaves just this helper, not the calling test.
    void touch(const std::string &name) {
        FILE *fh = fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(fh, nullptr);
        fclose(fh);
    }
};
} // namespace

TEST_F(HostDir, MountEntersTheFolderOrFails) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(FS_Mount(nullptr, ""), 0); })),
              "Changing directory to: 'filesystem/varo10'\n");

    ASSERT_EQ(system(("mkdir -p '" + dir + "/filesystem/varo10'").c_str()), 0);
    touch("filesystem/varo10/tx.ini");
    // The mount path is relative, so this succeeds only if the failed mount above left the working
    // directory where it was.
    console_of([&] { EXPECT_EQ(FS_Mount(nullptr, ""), 1); });
    EXPECT_EQ(fexists("tx.ini"), 1) << "firmware paths are relative to the mounted folder";
}

TEST_F(HostDir, ReadDirListsEveryEntryWithNamesCutTo12) {
    touch("averylongname.ini");
    touch("short.ini");
    touch("exactly12.ab");
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);

    ASSERT_EQ(FS_OpenDir(dir.c_str()), 1);
    std::set<std::string> names;
    char name[20];
    for (;;) {
        // The buffer is refilled before each read so that byte 13 shows what this call wrote.
        // Twelve characters and the terminator use bytes 0 to 12.
        memset(name, 'Z', sizeof name);
        if (!FS_ReadDir(name)) break;
        EXPECT_EQ(name[13], 'Z') << "a 13-byte buffer is all it may use";
        names.insert(name);
    }
    // A set is compared because the host gives directory entries in no fixed order. The dot
    // entries and the subfolder are listed like files.
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "averylongnam", "short.ini", "exactly12.ab", "sub"}));
    EXPECT_EQ(FS_ReadDir(name), 0) << "stays at the end";
    FS_CloseDir();
    EXPECT_EQ(FS_ReadDir(name), 0) << "nothing open";
}

TEST_F(HostDir, OpeningAnotherListingReplacesTheFirst) {
    touch("a.ini");
    ASSERT_EQ(FS_OpenDir(dir.c_str()), 1);
    EXPECT_EQ(FS_OpenDir((dir + "/missing").c_str()), 0);
    char name[13];
    // The failed open has already closed the first listing; otherwise this would still return one
    // of its entries.
    EXPECT_EQ(FS_ReadDir(name), 0);
    FS_CloseDir(); // closing twice is harmless
}

TEST(Fempty, ZeroesTheFileKeepingItsLength) {
    FILE *fh = tmpfile();
    ASSERT_NE(fh, nullptr);
    fputs("hello world", fh);
    fflush(fh);
    fputs("!!", fh); // still buffered when the file is emptied
    fempty(fh);
    EXPECT_EQ(ftell(fh), 0);
    char buf[32];
    memset(buf, 'Z', sizeof buf);
    size_t n = fread(buf, 1, sizeof buf, fh);
    // Eleven bytes were flushed and two were still buffered. fempty must count both, or the late
    // "!!" would be missed or written after the zeros.
    EXPECT_EQ(n, 13u);
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(buf[i], 0) << "byte " << i;

    // Writing after it starts at the beginning.
    fseek(fh, 0, SEEK_SET);
    fputs("ab", fh);
    fseek(fh, 0, SEEK_END);
    // Writing two bytes at the front overwrites zeros and leaves the length at 13.
    EXPECT_EQ(ftell(fh), 13);
    fclose(fh);
}

TEST(Printstr, WritesExactlyLenCharacters) {
    char text[] = "abc\0def";
    // The expected string is built with an explicit length, since a plain C string would end at
    // the embedded null after "abc".
    EXPECT_EQ(console_of(([&] { printstr(text, 6); })), std::string("abc\0de", 6));
}

namespace {
// What a save asked of the operating system, in order ("fsync file" or "fsync folder").
std::vector<std::string> calls;

// Tells the two apart by access mode: a folder can be opened for reading only, while the file
// being saved is open for writing. The descriptor must still be open when this is asked.
std::string kind(int fd) {
    return (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? "folder" : "file";
}
// The entries are positional and must keep the member order of EmuFsCalls. Each wrapper logs the
// call and then performs the real one; write and unlink go straight through, so they leave no
// trace in the log.
const EmuFsCalls RECORDING = {
    [](const char *path, int flags, int mode) {
        calls.push_back(std::string("open ") + path);
        return EMU_FS_SYSTEM_CALLS.open(path, flags, mode);
    },
    EMU_FS_SYSTEM_CALLS.write,
    [](int fd) {
        calls.push_back("fsync " + kind(fd));
        return EMU_FS_SYSTEM_CALLS.fsync(fd);
    },
    [](int fd) {
        // Logged before closing, because kind() cannot query a closed descriptor.
        calls.push_back("close " + kind(fd));
        return EMU_FS_SYSTEM_CALLS.close(fd);
    },
    [](const char *from, const char *to) {
        calls.push_back(std::string("rename ") + from + " " + to);
        return EMU_FS_SYSTEM_CALLS.rename(from, to);
    },
    EMU_FS_SYSTEM_CALLS.unlink,
};
} // namespace

TEST_F(HostDir, SaveIsOnTheDiskBeforeAndAfterItReplacesTheFile) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(mkdir("models", 0755), 0);
    touch("models/model1.ini");
    calls.clear();
    emu_fs_calls = RECORDING;
    int result = FS_SaveFile(
        "models/model1.ini", [](FILE *fh, void *) { fputs("name=New\n", fh); }, nullptr);
    // The real calls are put back before any check, so a failure cannot leave the recorder
    // installed for later tests.
    emu_fs_calls = EMU_FS_SYSTEM_CALLS;
    EXPECT_EQ(result, 1);
    // Syncing the file before the rename means the final name does not come to point at data that
    // is not yet on disk. Syncing the folder afterwards makes the rename itself last through a
    // power loss.
    const std::vector<std::string> expected = {
        "open models/model1.ini.tmp",
        "fsync file",
        "close file",
        "rename models/model1.ini.tmp models/model1.ini",
        "open models",
        "fsync folder",
        "close folder",
    };
    EXPECT_EQ(calls, expected);
    FILE *fh = fopen("models/model1.ini", "r");
    ASSERT_NE(fh, nullptr);
    char line[32] = {};
    EXPECT_NE(fgets(line, sizeof line, fh), nullptr);
    fclose(fh);
    EXPECT_STREQ(line, "name=New\n");
}

TEST_F(HostDir, MountRemovesWhatAnInterruptedSaveLeft) {
    ASSERT_EQ(system(("mkdir -p '" + dir + "/filesystem/varo10/models'").c_str()), 0);
    // Two saved files have a leftover beside them; notes.tmp shares the ending but belongs to no
    // saved file here.
    for (const char *name :
         {"tx.ini.tmp", "tx.ini", "models/model2.ini.tmp", "models/model2.ini", "notes.tmp"})
        touch(std::string("filesystem/varo10/") + name);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    int mounted = 0;
    std::string out = console_of([&] { mounted = FS_Mount(nullptr, ""); });
    ASSERT_EQ(mounted, 1);
    EXPECT_NE(out.find("Removed tx.ini.tmp left by an interrupted save\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Removed models/model2.ini.tmp left by an interrupted save\n"), std::string::npos)
        << out;
    // The mount has changed the working directory, so these names are relative to the mounted
    // folder.
    EXPECT_EQ(fexists("tx.ini.tmp") + fexists("models/model2.ini.tmp"), 0);
    EXPECT_EQ(fexists("tx.ini") + fexists("models/model2.ini") + fexists("notes.tmp"), 3)
        << "only the temporary twins of saved files go";
}
