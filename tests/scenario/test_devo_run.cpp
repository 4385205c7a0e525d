// A DEVO model as the current model: the protocol starts after the first 100 ms tick and its
// packets go over the transceiver bus, with nothing unexpected on the console.
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(SimDevo, ShippedDevoModelTransmitsAfterTheFirstTick) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string tx = dir + "/filesystem/varo10/tx.ini";
    ASSERT_EQ(system(("sed -i 's/^current_model=.*/current_model=4/' '" + tx + "'").c_str()), 0);
    ASSERT_NE(read_file(dir + "/filesystem/varo10/models/model4.ini").find("protocol=DEVO"),
              std::string::npos)
        << "the shipped model 4 is the DEVO model";

    SimRun run = run_sim(dir, "wait 10000\n", "--spi-log '" + dir + "/spi.log'");
    ASSERT_EQ(run.status, 0) << run.output;

    // Every console line is one the start-up and the stubs are known to print.
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
        bool known = line == "Start" || line.rfind("Backlight: ", 0) == 0 ||
                     line.rfind("Contrast: ", 0) == 0 || line.rfind("Changing directory to: ", 0) == 0 ||
                     line.rfind("Set ", 0) == 0 || line == "num data: 116 data size: 194";
        EXPECT_TRUE(known) << "unexpected console line: " << line;
    }

    std::string log = read_file(dir + "/spi.log");
    ASSERT_FALSE(log.empty());
    std::istringstream lines(log);
    std::string first;
    unsigned ms = 0;
    char chip[16] = "";
    // The start-up module probe resets the other chips; the first CYRF6936 line is DEVO's.
    while (std::getline(lines, first)) {
        ASSERT_EQ(sscanf(first.c_str(), "%u %15s", &ms, chip), 2) << first;
        if (std::string(chip) == "CYRF6936") break;
    }
    EXPECT_GE(ms, 100u) << "the protocol starts only after the first 100 ms tick";
    EXPECT_STREQ(chip, "CYRF6936");
    // Packets keep coming for the whole run, not just the set-up. Delays the protocol states in
    // microseconds count as milliseconds here, so its packets come a thousand times slower.
    std::string last, line;
    while (std::getline(lines, line))
        last = line;
    ASSERT_EQ(sscanf(last.c_str(), "%u", &ms), 1);
    EXPECT_GT(ms, 9000u) << last;
}
