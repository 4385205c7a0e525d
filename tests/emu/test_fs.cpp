// The host folder as the transmitter's file system.
#include "common.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace {
class HostDir : public ::testing::Test {
  protected:
    std::string dir;
    char old_cwd[PATH_MAX];

    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        char tmpl[] = "/tmp/corvane-fs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        FS_CloseDir();
        EXPECT_EQ(chdir(old_cwd), 0);
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    void touch(const std::string &name) {
        FILE *fh = fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(fh, nullptr);
        fclose(fh);
    }
};
} // namespace

TEST_F(HostDir, MountEntersTheFolderOrFails) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FS_Mount(nullptr, ""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Changing directory to: 'filesystem/varo10'\n");

    ASSERT_EQ(system(("mkdir -p '" + dir + "/filesystem/varo10'").c_str()), 0);
    touch("filesystem/varo10/tx.ini");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FS_Mount(nullptr, ""), 1);
    testing::internal::GetCapturedStdout();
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
        memset(name, 'Z', sizeof name);
        if (!FS_ReadDir(name)) break;
        EXPECT_EQ(name[13], 'Z') << "a 13-byte buffer is all it may use";
        names.insert(name);
    }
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
    EXPECT_EQ(n, 13u);
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(buf[i], 0) << "byte " << i;

    // Writing after it starts at the beginning.
    fseek(fh, 0, SEEK_SET);
    fputs("ab", fh);
    fseek(fh, 0, SEEK_END);
    EXPECT_EQ(ftell(fh), 13);
    fclose(fh);
}

TEST(Printstr, WritesExactlyLenCharacters) {
    char text[] = "abc\0def";
    testing::internal::CaptureStdout();
    printstr(text, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("abc\0de", 6));
}
