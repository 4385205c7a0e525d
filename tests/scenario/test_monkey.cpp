// Random scripts from fixed seeds (tools/monkey_script.h), each on one of the shipped models, in
// two sessions on the same files: the runner must end cleanly both times, with no sanitizer
// report and no complaint about the files the first session saved. script/monkey runs many more
// seeds for longer.
#include "../../tools/monkey_script.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace {
constexpr uint32_t SESSION_MS = 120000;
constexpr uint32_t SECOND_SESSION = 1000000; // the second session's seed is this far on

struct MonkeyCase {
    uint32_t seed;
    int model; // models/modelN.ini, the one loaded at start
};

void PrintTo(const MonkeyCase &c, std::ostream *os) { *os << "seed " << c.seed << " on model " << c.model; }

class Monkey : public testing::TestWithParam<MonkeyCase> {};

TEST_P(Monkey, TwoSessionsEndCleanly) {
    const MonkeyCase &c = GetParam();
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string tx_path = dir + "/filesystem/varo10/tx.ini";
    std::string tx = read_file(tx_path);
    size_t at = tx.find("current_model=");
    ASSERT_NE(at, std::string::npos);
    tx.replace(at, tx.find('\n', at) - at, "current_model=" + std::to_string(c.model));
    std::ofstream(tx_path) << tx;

    for (uint32_t seed : {c.seed, c.seed + SECOND_SESSION}) {
        SCOPED_TRACE("script seed " + std::to_string(seed));
        SimRun run = run_sim(dir, monkey::make_script(seed, SESSION_MS));
        EXPECT_EQ(run.status, 0) << run.output;
        for (const char *bad : {"runtime error", "Sanitizer", "Unknown"})
            EXPECT_EQ(run.output.find(bad), std::string::npos) << run.output;
    }
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey,
                         testing::Values(MonkeyCase{38, 3}, MonkeyCase{5, 2}, MonkeyCase{7, 4}, MonkeyCase{8, 1}),
                         [](const testing::TestParamInfo<MonkeyCase> &i) {
                             return "Seed" + std::to_string(i.param.seed) + "Model" + std::to_string(i.param.model);
                         });
} // namespace
