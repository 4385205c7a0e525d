// The headless emulator boots the firmware, runs a script and shuts down.
#include "sim_runner.h"

#include <gtest/gtest.h>

TEST(SimBoot, ScriptMovesSticksAndEndsWithPower) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    SimRun run = run_sim(dir, "wait 300\n"
                              "tap e\ntap e # two steps up\n"
                              "tap x\n"
                              "print inputs\n"
                              "lcd screen.txt\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Start\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Changing directory to: 'filesystem/varo10'\n"), std::string::npos);
    EXPECT_NE(run.output.find("inputs: 0 -10000 4000 0 0 0 -10000 10000 10000 -10000"), std::string::npos)
        << run.output;
    std::string screen = read_file(dir + "/screen.txt");
    // Each of the 64 rows is 128 characters and a line break, 8256 bytes in all.
    EXPECT_EQ(screen.size(), 64u * 129u);
}

TEST(SimBoot, BadScriptIsRefusedBeforeRunning) {
    std::string dir = make_sim_dir("filesystem/varo10");
    SimRun run = run_sim(dir, "wait 100\nfrobnicate\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(":2: unknown command"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Start"), std::string::npos) << "nothing may run";

    run = run_sim(dir, "tap shift+7\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(":1: unknown key"), std::string::npos) << run.output;
}

TEST(SimBoot, MissingFileSystemEntersUsbModeAndWritesNothing) {
    std::string dir = make_sim_dir("");
    SimRun run = run_sim(dir, "wait 1000\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Changing directory to: 'filesystem/varo10'\n"), std::string::npos);
    // ls -A lists dot files as well, so a hidden file would also fail the check.
    EXPECT_EQ(system(("test -z \"$(ls -A '" + dir + "/filesystem')\"").c_str()), 0);
}

// The firmware enters filesystem/varo10 when it mounts it; what the runner writes by a relative
// name still lands in the folder it was started in, and nothing of it in the emulated flash.
TEST(SimBoot, RelativeOutputFilesLandWhereTheRunnerStarted) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    // The outputs come by two routes, the screens from script commands and the bus log from the
    // command line; both take names relative to the runner's folder.
    SimRun run = run_sim(dir, "wait 1000\nlcd shot.txt\nlcd shot.png\n", "--spi-log bus.log");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Changing directory to: 'filesystem/varo10'\n"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/shot.txt").size(), 64u * 129u);
    // Byte 0 of a PNG file is 0x89, so the readable letters start at index 1.
    EXPECT_EQ(read_file(dir + "/shot.png").substr(1, 3), "PNG");
    EXPECT_NE(read_file(dir + "/bus.log").find(" select\n"), std::string::npos);
    // A file that is not there has to read as an empty string for this comparison to hold.
    for (const char *name : {"shot.txt", "shot.png", "bus.log"})
        EXPECT_EQ(read_file(dir + "/filesystem/varo10/" + name), "") << name << " written into the flash";
    (void)!system(("rm -rf '" + dir + "'").c_str());
}
