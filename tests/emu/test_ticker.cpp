// The window host's tick thread against a busy main thread: ticks never overlap main-thread
// code, and tick code that prints and reads files cannot deadlock with a main thread that is
// in the middle of its own printing and reading.
#include "common.h"
#include "scratch.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {
constexpr int TUNE_LINES = 200;
constexpr u32 ROUNDS = 1000;
constexpr u32 MAIN_READS = 40;
const std::string PAD(60, '.');

std::string tune_path;
std::atomic<bool> main_in_firmware;
std::atomic<u32> overlaps;
std::atomic<u32> tick_reads_ok;
u32 proto_runs;

// What a tune-playing protocol does: read a whole file.
int read_tune() {
    FILE *fh = fopen(tune_path.c_str(), "r");
    if (!fh) return -1;
    char line[128];
    int lines = 0;
    while (fgets(line, sizeof line, fh))
        lines++;
    fclose(fh);
    return lines;
}

u16 printing_protocol() {
    if (main_in_firmware.load()) overlaps++;
    proto_runs++;
    tfp_printf("tick %u %s\n", proto_runs, PAD.c_str());
    if (proto_runs % 5 == 0 && read_tune() == TUNE_LINES) tick_reads_ok++;
    return 0; // again on the next tick
}

void stress_tick() {
    if (main_in_firmware.load()) overlaps++;
    ALARMhandler();
}

// Each line is one whole message of one side; a tick that struck halfway through a line of
// the main thread would show up as a broken line.
bool lines_whole(const std::string &text, u32 &main_lines, u32 &tick_lines) {
    std::istringstream in(text);
    std::string line;
    main_lines = tick_lines = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string who, pad;
        unsigned n;
        if (!(words >> who >> n >> pad) || pad != PAD || !words.eof()) return false;
        if (who == "main")
            main_lines++;
        else if (who == "tick")
            tick_lines++;
        else
            return false;
    }
    return true;
}
} // namespace

using Ticker = ScratchDir;

TEST_F(Ticker, TicksThatPrintAndReadFilesNeverMeetTheMainThreadMidway) {
    std::string dir = dir_.string();
    overlaps = tick_reads_ok = 0;
    proto_runs = 0;
    tune_path = dir + "/sound.ini";
    {
        std::ofstream tune(tune_path);
        for (int i = 0; i < TUNE_LINES; i++)
            tune << "note" << i << "=a,100\n";
    }
    // The console goes to a file so that the lines can be checked.
    fflush(stdout);
    int console = dup(1);
    ASSERT_NE(freopen((dir + "/console.txt").c_str(), "w", stdout), nullptr);

    ASSERT_TRUE(EMU_StartTicker(1, stress_tick));
    CLOCK_StartTimer(0, printing_protocol);

    u32 main_reads_ok = 0;
    u32 rounds = 0;
    main_in_firmware = true;
    while (rounds < ROUNDS || proto_runs < ROUNDS) {
        // One line in three prints and a file read in many calls: the tick must find neither
        // half done.
        tfp_printf("main %u", rounds);
        tfp_printf(" ");
        tfp_printf("%s\n", PAD.c_str());
        for (u32 i = 0; i < MAIN_READS; i++)
            if (read_tune() == TUNE_LINES) main_reads_ok++;
        rounds++;
        // Several rounds of firmware work between the points where ticks may come in.
        if (rounds % 4 == 1) {
            main_in_firmware = false;
            EMU_TickerSpin();
            main_in_firmware = true;
        } else if (rounds % 4 == 3) {
            // The main loop's sleep: released, waiting, held again.
            main_in_firmware = false;
            EMU_ReleaseTicks();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            EMU_HoldTicks();
            main_in_firmware = true;
        }
    }
    main_in_firmware = false;
    // Held from here on: no tick runs while the results are read.
    CLOCK_StopTimer();
    EMU_StopTicker();
    EMU_ResetTimers();
    fflush(stdout);
    dup2(console, 1);
    close(console);

    EXPECT_EQ(overlaps.load(), 0u);
    EXPECT_EQ(main_reads_ok, rounds * MAIN_READS);
    EXPECT_EQ(tick_reads_ok.load(), proto_runs / 5);

    std::ifstream in(dir + "/console.txt");
    std::stringstream text;
    text << in.rdbuf();
    u32 main_lines, tick_lines;
    EXPECT_TRUE(lines_whole(text.str(), main_lines, tick_lines));
    EXPECT_EQ(main_lines, rounds);
    EXPECT_EQ(tick_lines, proto_runs);
}

TEST_F(Ticker, NoTickWhileTheMainThreadHoldsAndEverySpinLetsOneIn) {
    static std::atomic<u32> ticks;
    ticks = 0;
    ASSERT_TRUE(EMU_StartTicker(1, [] { ticks++; }));
    ASSERT_TRUE(EMU_HoldingTicks());
    // Well past the first tick's due time, held all along.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), 0u);

    for (int round = 0; round < 50; round++) {
        u32 before = ticks.load();
        // A spin waits for a tick at most a moment; a loaded machine may need several.
        for (int spin = 0; spin < 5000 && ticks.load() == before; spin++) {
            EMU_TickerSpin();
            ASSERT_TRUE(EMU_HoldingTicks());
        }
        ASSERT_GT(ticks.load(), before) << "round " << round << ": spinning let no tick in";
        u32 seen = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(ticks.load(), seen) << "a tick ran while the main thread held the lock";
    }
    EMU_StopTicker();
}

namespace {
// A timer due every PERIOD ms of the ticker's clock, for the thread that sleeps to deadlines.
constexpr u32 PERIOD = 5;
std::atomic<u32> due_at;
std::atomic<bool> has_deadline;
std::atomic<u32> sleeping_ticks;
std::atomic<u32> early_ticks;

bool next_deadline(u32 *ms) {
    if (!has_deadline) return false;
    *ms = due_at;
    return true;
}

void periodic_tick() {
    sleeping_ticks++;
    if (!has_deadline) return;
    if ((s32)(EMU_MonotonicMs() - due_at) < 0) early_ticks++;
    // Catching up from the old deadline, as the timers do.
    while ((s32)(EMU_MonotonicMs() - due_at) >= 0)
        due_at += PERIOD;
}
} // namespace

TEST_F(Ticker, SleepsToTheNextDeadlineAndWakesWhenTheTimersChange) {
    sleeping_ticks = early_ticks = 0;
    has_deadline = false;
    ASSERT_TRUE(EMU_StartTicker(1, periodic_tick, next_deadline));
    EMU_ReleaseTicks();
    // Nothing due: no tick at all, where a tick every millisecond would have run dozens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sleeping_ticks.load(), 0u);

    // A deadline set from the main thread, which wakes the sleeper at once.
    {
        EmuTicksHeld hold;
        due_at = EMU_MonotonicMs() + PERIOD;
        has_deadline = true;
        emu_timers_changed_hook();
    }
    constexpr u32 SPAN_MS = 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(SPAN_MS));
    EMU_HoldTicks();
    u32 ran = sleeping_ticks.load();
    EMU_StopTicker();
    // About one tick per period: none before its deadline, and far fewer than one a millisecond.
    EXPECT_EQ(early_ticks.load(), 0u);
    EXPECT_GE(ran, SPAN_MS / PERIOD / 4);
    EXPECT_LE(ran, SPAN_MS / PERIOD + 2);
}

TEST_F(Ticker, ATimerThatIsDueRunsOnTheNextGridTickWhereverTheGridLies) {
    // The grid set to start just before a millisecond of the clock ends: a thread that rounded
    // a due time up to the grid would, waking a little late, find the clock a millisecond on and
    // round up again, for ever.
    u32 ms = EMU_MonotonicMs();
    while (EMU_MonotonicMs() == ms) {
    }
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(990)) {
    }
    static std::atomic<u32> runs;
    runs = 0;
    ASSERT_TRUE(EMU_StartTicker(1, [] { runs++; }, [](u32 *due) {
        *due = EMU_MonotonicMs(); // always due
        return true;
    }));
    EMU_ReleaseTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EMU_HoldTicks();
    u32 ran = runs.load();
    EMU_StopTicker();
    // A tick each millisecond; well under that on a loaded machine, but never none.
    EXPECT_GE(ran, 10u);
}
