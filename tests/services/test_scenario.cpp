// The flight services in the booted firmware on the headless host, with the shipped files.
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The part of `out` between the n-th and the (n+1)-th "inputs:" line.
std::string between_marks(const std::string &out, int n) {
    size_t from = 0;
    for (int i = 0; i < n; i++) {
        from = out.find("inputs:", from);
        if (from == std::string::npos) return "";
        from = out.find('\n', from) + 1;
    }
    size_t to = out.find("inputs:", from);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}
} // namespace

TEST(ServicesBoot, ShippedLogIsFoundAndDimmerFollowsTheButtons) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string log_before = read_file(dir + "/filesystem/varo10/datalog.bin");
    ASSERT_EQ(log_before.size(), 262144u);

    SimRun run = run_sim(dir, "print inputs\n"
                              "wait 19800\nprint inputs\n"
                              "wait 400\nprint inputs\n"
                              "wait 60000\nprint inputs\n"
                              "tap Left\nprint inputs\n"
                              "wait 19000\nprint inputs\n"
                              "wait 2000\nprint inputs\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("num data: 116 data size: 194\n"), std::string::npos) << run.output;
    // The shipped tx.ini dims to 0 after 20 s without a button press, once.
    EXPECT_EQ(between_marks(run.output, 1).find("Backlight: 0"), std::string::npos);
    EXPECT_EQ(between_marks(run.output, 2), "Backlight: 0\n");
    EXPECT_EQ(between_marks(run.output, 3), "");
    EXPECT_EQ(between_marks(run.output, 4), "Backlight: 5\n") << "a button press brings the light back";
    EXPECT_EQ(between_marks(run.output, 5), "");
    EXPECT_EQ(between_marks(run.output, 6), "Backlight: 0\n") << "20 s after that press";
    EXPECT_EQ(read_file(dir + "/filesystem/varo10/datalog.bin"), log_before)
        << "logging is off in a model without an enable switch";
}
