// Every test starts as if in a fresh process: the same current folder, and the firmware and
// the host layers with the globals they had before the first test. So the tests pass however
// they are run: one process each (CTest), or all in one process in any order.
//
// The writable globals of the firmware and of both host layers lie between the sim host's
// markers (the build links them around those objects, and a test below checks that it does);
// they are copied once before the first test and copied back before every test. The host's
// own resettable state is let go first, so that no file stays open and no buffer is kept.
#include "target/common/emu/sim/sim.h"

#include "config/model.h"
#include "config/tx.h"
#include "mixer.h"
#include "screen/lcd.h"
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {
struct Region {
    char *begin, *end;
    std::vector<char> saved;
};
Region regions[] = {
    {sim_globals_begin_data, sim_globals_end_data, {}},
    {sim_globals_begin_bss, sim_globals_end_bss, {}},
};
std::string start_dir;

// Byte by byte and uninstrumented: under AddressSanitizer the gaps between globals are
// poisoned, and a library copy would be stopped there.
__attribute__((no_sanitize("address"))) void copy(volatile char *dst, const volatile char *src, size_t n) {
    while (n--)
        *dst++ = *src++;
}

class FreshProcess : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest &) override {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) start_dir = cwd;
        for (Region &r : regions) {
            r.saved.resize((size_t)(r.end - r.begin));
            copy(r.saved.data(), r.begin, r.saved.size());
        }
    }
    void OnTestStart(const ::testing::TestInfo &) override { start_fresh(); }

  public:
    static void start_fresh() {
        if (!start_dir.empty() && chdir(start_dir.c_str()) != 0) perror(start_dir.c_str());
        SIM_Reset();
        for (Region &r : regions)
            copy(r.begin, r.saved.data(), r.saved.size());
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcess);
    return true;
}();

bool inside(const volatile void *p) {
    for (const Region &r : regions)
        if ((const volatile char *)p >= r.begin && (const volatile char *)p < r.end) return true;
    return false;
}
} // namespace

// What the copy covers: a sample of globals from the firmware, both host layers and the
// sim host. A change of the link order that left any of them out shows here.
TEST(FreshProcess, CoversTheGlobalsOfTheFirmwareAndTheHosts) {
    EXPECT_TRUE(inside(&Model));
    EXPECT_TRUE(inside(&Transmitter));
    EXPECT_TRUE(inside(&priority_ready));
    EXPECT_TRUE(inside(Channels));
    EXPECT_TRUE(inside(FontNames));
    EXPECT_TRUE(inside(&gui));
    EXPECT_TRUE(inside(&emu_uart_rate_hook));
    EXPECT_FALSE(inside(&start_dir)) << "the copy must not hold its own bookkeeping";
}

// What a test changed is gone when the next one starts.
TEST(FreshProcess, ChangesOfOneTestAreGoneInTheNext) {
    ASSERT_EQ(Model.name[0], 0);
    Model.name[0] = 'X';
    priority_ready = 3;
    SIM_StartTicks();
    SIM_Advance(500);
    ASSERT_NE(SIM_Now(), 0u);
    ASSERT_EQ(chdir("/"), 0);

    FreshProcess::start_fresh();
    EXPECT_EQ(Model.name[0], 0);
    EXPECT_EQ(priority_ready, 0);
    EXPECT_EQ(SIM_Now(), 0u);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), start_dir);
}
