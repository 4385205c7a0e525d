// The window host's beeper where the machine has no sound card (as on the test machines):
// one line says so, the audio library's own probing stays off the console, and the
// emulator runs and shuts down as usual.
#include "desktop.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <memory>

TEST(WindowSound, AudioProbingStaysOffTheConsole) {
#ifndef VARO10_EMU
    GTEST_SKIP() << "the emulator window is not built";
#endif
    std::string tool = missing_tool({"Xvfb", "xdotool"});
    if (!tool.empty()) GTEST_SKIP() << tool << " is not installed";
    Desktop desk;
    ASSERT_FALSE(desk.display().empty()) << "Xvfb did not start";
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    {
        Emulator emu(desk, dir);
        ASSERT_TRUE(eventually([&] { return !desk.windows().empty() || !emu.running(); }));
        ASSERT_TRUE(emu.running()) << emu.console();
        desk.run("xdotool windowfocus --sync " + std::to_string(desk.windows().front()) + " key backslash");
        EXPECT_EQ(emu.wait_exit(), 0) << emu.console();

        std::string console = emu.console();
        for (const char *noise : {"ALSA lib", "jack", "Jack", "Cannot connect to server"})
            EXPECT_EQ(console.find(noise), std::string::npos) << noise << " in:\n" << console;
        EXPECT_EQ(console.find("Sound initialization failed"), std::string::npos) << console;
        if (console.find("Error: No default output device.\n") == std::string::npos)
            RecordProperty("sound", "an output device was found");
    }
    system(("rm -rf '" + dir + "'").c_str());
}
