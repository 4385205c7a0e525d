// USB mode at start-up, and the waits for ENTER that the USB page uses.
#include "scratch.h"
#include "common.h"
#include "sim_runner.h"
#include "target/common/emu/sim/sim.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {
// A listing of every file below `dir` with its size, time and content digest.
std::string snapshot(const std::string &dir) {
    std::string cmd = "cd '" + dir +
                      "' && find . -print0 | sort -z | xargs -0 stat -c '%n %s %Y %y' && "
                      "find . -type f -print0 | sort -z | xargs -0 -r md5sum";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    return out;
}

bool have_strace() {
    return system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
}

// Path-taking system calls made after the runner entered `dir`, when strace can watch them.
std::string file_calls_after_entering(const std::string &log, const std::string &dir) {
    std::istringstream in(log);
    std::string line, calls;
    bool entered = false;
    while (std::getline(in, line)) {
        if (!entered) {
            entered = line.find("chdir(\"" + dir + "\")") != std::string::npos;
            continue;
        }
        // The first quoted argument is the path; calls on an open descriptor pass "".
        size_t quote = line.find('"');
        if (quote != std::string::npos && quote + 1 < line.size() && line[quote + 1] != '"')
            calls += line + "\n";
    }
    return entered ? calls : "runner never entered " + dir + "\n";
}
} // namespace

TEST(UsbMode, EnterHeldAtStartTouchesNoFileAndExitsCleanly) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string before = snapshot(dir + "/filesystem");
    ASSERT_NE(before.find("tx.ini"), std::string::npos);

    const std::string script = "press Return\nwait 500\n";
    SimRun run;
    bool traced = have_strace();
    if (traced) {
        std::string path = dir + "/script.txt", log = dir + "/trace.log";
        std::ofstream(path) << script;
        // The leak checker of a sanitizer build cannot run under a tracer.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=%file -o '" + log +
                          "' '" VARO10_SIM "' --script '" + path + "' '" + dir + "' 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            run.output.append(buf, n);
        int st = pclose(p);
        run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        EXPECT_EQ(file_calls_after_entering(read_file(log), dir), "") << "no file may be opened or looked at";
        remove(log.c_str());
    } else {
        run = run_sim(dir, script);
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Start\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Changing directory"), std::string::npos) << "the file system is not mounted";
    EXPECT_EQ(snapshot(dir + "/filesystem"), before) << "nothing written, added or removed";
    if (!traced) std::cout << "strace unavailable: file reads not watched, writes checked only\n";
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

namespace {
// Loads a script of key events onto the virtual timeline of this process.
void load_script(const char *text) {
    char path[] = "/tmp/corvane-wait-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, strlen(text)), (ssize_t)strlen(text));
    close(fd);
    char prog[] = "test", opt[] = "--script";
    char *argv[] = {prog, opt, path, nullptr};
    EMU_Args(3, argv);
    unlink(path);
}
} // namespace

TEST(WaitEnter, SpinsThroughVirtualTimeUntilPressedAndReleased) {
    load_script("wait 250\npress Return\nwait 300\nrelease Return\nwait 1000\n");
    u32 t0 = 0, t1 = 0, t2 = 0;
    std::string out = console_of([&] {
        wait_release(); // already up: returns at once
        t0 = SIM_Now();
        wait_press();
        t1 = SIM_Now();
        wait_release();
        t2 = SIM_Now();
    });
    EXPECT_EQ(t0, 0u);
    EXPECT_GE(t1, 250u);
    EXPECT_LE(t1, 252u);
    EXPECT_GE(t2, 550u);
    EXPECT_LE(t2, 552u);
    // The message is built as "%sed" from the word, hence "Releaseed".
    EXPECT_EQ(out, "Wait Release\nReleaseed\nWait Press\nPressed\nWait Release\nReleaseed\n");
}

TEST(WaitEnter, PowerOffWhileWaitingShutsDown) {
    // The script's end presses the power key, 300 ms in, while ENTER was never pressed.
    EXPECT_EXIT(
        {
            load_script("wait 300\n");
            wait_press();
            fprintf(stderr, "returned");
        },
        testing::ExitedWithCode(0), "^$");
}
