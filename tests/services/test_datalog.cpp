// The data logger: what lands in "datalog.bin", byte for byte.
#include "datalog.h"
#include "inputs.h"
#include "services_fixture.h"
#include "telemetry.h"
#include "timer.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {
using Bytes = std::vector<u8>;

constexpr unsigned ENABLE_SW = INP_GEAR1;
constexpr int ITEM_CH1 = DLOG_CHANNELS;

class DatalogTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Model.datalog.enable = ENABLE_SW;
        set_source(ENABLE_SW, 10000);
    }
    static void make_log(size_t size, const Bytes &start = {}) {
        Bytes b(size, 0);
        std::copy(start.begin(), start.end(), b.begin());
        std::ofstream("datalog.bin", std::ios::binary).write((const char *)b.data(), b.size());
    }
    static Bytes log_bytes() {
        std::ifstream in("datalog.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes header(u8 rate) {
        Bytes h(3 + NUM_DATALOG_BYTES);
        h[0] = DLOG_HEADER_BYTE0;
        h[1] = DLOG_HEADER_BYTE1;
        h[2] = rate;
        std::copy(Model.datalog.source, Model.datalog.source + NUM_DATALOG_BYTES, h.begin() + 3);
        return h;
    }
    static void select(std::initializer_list<int> items) {
        memset(Model.datalog.source, 0, sizeof(Model.datalog.source));
        for (int i : items)
            DATALOG_ApplyMask(i, 1);
    }
    // The main loop's 100 ms work that the logger depends on, for `ms` milliseconds.
    static void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 100) {
            SIM_Advance(100);
            TIMER_Update();
            DATALOG_Update();
        }
    }
};

Bytes slice(const Bytes &b, size_t from, size_t len) {
    return Bytes(b.begin() + from, b.begin() + from + len);
}
} // namespace

TEST_F(DatalogTest, WithoutFileNothingIsLoggedAndNothingCreated) {
    select({0, ITEM_CH1});
    DATALOG_Init();
    run(3000);
    DATALOG_Reset();
    EXPECT_EQ(DATALOG_Remaining(), 0);
    EXPECT_NE(access("datalog.bin", F_OK), 0);
}

TEST_F(DatalogTest, FreshFileGetsHeaderThenRecordsAtTheRate) {
    make_log(1000);
    select({0, ITEM_CH1});
    Model.datalog.rate = DLOG_RATE_1SEC;
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 10;
    TIMER_Init();
    TIMER_StartStop(0);
    EXPECT_EQ(console_of([&] { DATALOG_Init(); }), "num data: 116 data size: 194\n");

    set_source(21, -15000); // Ch1 at -150 %
    run(100);               // timer at 9.9 s
    set_source(21, 11000);
    run(1000); // 8.9 s
    set_source(21, 0);
    run(14600); // 15.5 s after the start: the countdown is at -5.5 s

    Bytes b = log_bytes();
    ASSERT_EQ(b.size(), 1000u);
    Bytes expect = header(DLOG_RATE_1SEC);
    Bytes r1 = {0xFF, 9, 0, 0x80}, r2 = {0xFF, 8, 0, 110};
    expect.insert(expect.end(), r1.begin(), r1.end());
    expect.insert(expect.end(), r2.begin(), r2.end());
    EXPECT_EQ(slice(b, 0, expect.size()), expect);
    // One record a second: 16 of them in 15.7 s; the last one has the timer at -5 s.
    size_t end = 18 + 16 * 4;
    EXPECT_EQ(slice(b, end - 4, 4), (Bytes{0xFF, 0xFB, 0xFF, 0}));
    EXPECT_EQ(b[end], 0);
    EXPECT_EQ(DATALOG_Remaining(), 1000 - (int)end);
}

// Timer seconds go into a signed 16-bit field: a permanent timer of 20 hours is logged as the
// largest time the field holds, not wrapped to a negative one.
TEST_F(DatalogTest, TimerSecondsStopAtTheEndsOfTheirField) {
    make_log(1000);
    select({0, 1});
    Model.timer[0].type = TIMER_PERMANENT;
    Model.timer[0].val = 20 * 3600 * 1000;
    Model.timer[1].type = TIMER_PERMANENT;
    Model.timer[1].val = 32767999; // 32767 s: the last one the field holds as it is
    TIMER_Init();
    DATALOG_Init();
    run(100);
    EXPECT_EQ(slice(log_bytes(), 18, 5), (Bytes{0xFF, 0xFF, 0x7F, 0xFF, 0x7F}));
}

TEST_F(DatalogTest, ItemsAreWrittenInIndexOrderWithTheirSizes) {
    make_log(4096);
    select({DLOG_GPSTIME, DLOG_GPSLOC, DLOG_TELEMETRY + 1, DLOG_INPUTS + (int)INP_THROTTLE - 1, 1, DLOG_PPM});
    Telemetry.value[2] = 0x12345;
    Telemetry.gps.latitude = -48123456;
    Telemetry.gps.longitude = 0x01020304;
    Telemetry.gps.time = 0xA1B2C3D4;
    set_source(INP_THROTTLE, -10000);
    set_source(43, 5099); // PPM1
    DATALOG_Init();
    run(100);
    u32 lat = (u32)-48123456;
    Bytes rec = {0xFF,
                 0,
                 0, // timer 2
                 0x45,
                 0x23, // telemetry value 2, low 16 bits
                 0x9C, // THR -100 %
                 50,   // PPM1
                 (u8)lat,
                 (u8)(lat >> 8),
                 (u8)(lat >> 16),
                 (u8)(lat >> 24), // GPS coordinates
                 4,
                 3,
                 2,
                 1,
                 0xD4,
                 0xC3,
                 0xB2,
                 0xA1}; // GPS time
    EXPECT_EQ(DATALOG_GetSize(Model.datalog.source), (int)rec.size() - 1);
    EXPECT_EQ(slice(log_bytes(), 18, rec.size() + 1), [&] {
        Bytes r = rec;
        r.push_back(0);
        return r;
    }());
}

TEST_F(DatalogTest, SizesAndNames) {
    EXPECT_EQ(DATALOG_GetSize(nullptr), 194);
    u8 all[NUM_DATALOG_BYTES];
    memset(all, 0xFF, sizeof(all));
    EXPECT_EQ(DATALOG_GetSize(all), 194) << "bits past the last item count for nothing";

    struct {
        int idx;
        const char *name;
    } names[] = {{0, "Timer1"},       {3, "Timer4"},     {DLOG_INPUTS, "AIL"}, {DLOG_INPUTS + 6, "RUD DR0"},
                 {ITEM_CH1, "Ch1"},   {93, "Ch12"},      {94, "Virt1"},        {DLOG_PPM + 7, "PPM8"},
                 {112, "GPS Coords"}, {113, "GPS Alt."}, {114, "GPS Speed"},   {115, "GPS Time"},
                 {116, ""},           {-1, ""}};
    for (auto &n : names) {
        char str[40] = "junk";
        EXPECT_STREQ(DATALOG_Source(str, n.idx), n.name) << n.idx;
    }
    EXPECT_STREQ(DATALOG_RateString(DLOG_RATE_1SEC), "1 sec");
    EXPECT_STREQ(DATALOG_RateString(DLOG_RATE_1MIN), "60 sec");
    EXPECT_STREQ(DATALOG_RateString(DLOG_RATE_LAST), "");

    DATALOG_ApplyMask(DLOG_LAST, 1);
    DATALOG_ApplyMask(-1, 1);
    for (u8 byte : Model.datalog.source)
        EXPECT_EQ(byte, 0) << "indices that are no item are ignored";
    DATALOG_ApplyMask(ITEM_CH1, 1);
    EXPECT_EQ(Model.datalog.source[ITEM_CH1 / 8], 1 << (ITEM_CH1 % 8));
    DATALOG_ApplyMask(ITEM_CH1, 0);
    EXPECT_EQ(Model.datalog.source[ITEM_CH1 / 8], 0);
}

TEST_F(DatalogTest, NothingWhileTheEnableSwitchIsOff) {
    make_log(1000);
    select({ITEM_CH1});
    DATALOG_Init();
    set_source(ENABLE_SW, -10000);
    run(5000);
    EXPECT_EQ(DATALOG_Remaining(), 1000);
    Model.datalog.enable = 0;
    set_source(ENABLE_SW, 10000);
    run(5000);
    EXPECT_EQ(DATALOG_Remaining(), 1000) << "no enable source is never on";
    EXPECT_EQ(log_bytes(), Bytes(1000, 0));
}

TEST_F(DatalogTest, ChangedSelectionGetsNewHeaderNoEarlierThanFourSecondsLater) {
    make_log(1000);
    select({ITEM_CH1});
    Model.datalog.rate = DLOG_RATE_5SEC;
    DATALOG_Init();
    run(100); // header + one record
    ASSERT_EQ(DATALOG_Remaining(), 1000 - 18 - 2);

    select({ITEM_CH1, ITEM_CH1 + 1});
    Model.datalog.rate = DLOG_RATE_1SEC;
    DATALOG_UpdateState();
    run(3900);
    EXPECT_EQ(DATALOG_Remaining(), 1000 - 18 - 2);
    run(100);
    Bytes b = log_bytes();
    EXPECT_EQ(slice(b, 20, 18), header(DLOG_RATE_1SEC));
    EXPECT_EQ(slice(b, 38, 4), (Bytes{0xFF, 0, 0, 0}));
}

// A model or template load may change the selection without telling the logger: the records
// that follow still get a header that describes them.
TEST_F(DatalogTest, SelectionChangedBehindItsBackStillGetsAHeader) {
    make_log(1000);
    select({ITEM_CH1});
    DATALOG_Init();
    run(1000); // header + 1 record
    ASSERT_EQ(DATALOG_Remaining(), 1000 - 18 - 2);
    select({0, ITEM_CH1});
    run(1000);
    Bytes b = log_bytes();
    EXPECT_EQ(slice(b, 20, 18), header(DLOG_RATE_1SEC));
    EXPECT_EQ(slice(b, 38, 5), (Bytes{0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(DATALOG_Remaining(), 1000 - 20 - 18 - 4);
}

TEST_F(DatalogTest, AfterRestartLoggingContinuesAfterTheLastRecord) {
    make_log(1000);
    select({0, ITEM_CH1});
    DATALOG_Init();
    run(2000); // header + 2 records of 4 bytes
    ASSERT_EQ(DATALOG_Remaining(), 1000 - 18 - 8);

    // Power cycle with another selection made before it.
    select({ITEM_CH1});
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 1000 - 18 - 8);
    run(100);
    Bytes b = log_bytes();
    EXPECT_EQ(slice(b, 26, 18), header(DLOG_RATE_1SEC));
    EXPECT_EQ(slice(b, 44, 3), (Bytes{0xFF, 0, 0}));
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 1000 - 26 - 20);
}

TEST_F(DatalogTest, FullFileIsNeverExtendedNorGetsAHeaderWithoutRecord) {
    // Room for the header and two records of 3 data bytes, and 3 bytes to spare.
    const int size = 18 + 2 * 4 + 3;
    make_log(size);
    select({0, ITEM_CH1});
    DATALOG_Init();
    run(10000);
    EXPECT_EQ(DATALOG_Remaining(), 3);
    Bytes b = log_bytes();
    ASSERT_EQ(b.size(), (size_t)size);
    EXPECT_EQ(slice(b, 26, 3), Bytes(3, 0));

    // A header and its record do not fit in the 3 bytes either.
    select({ITEM_CH1});
    run(10000);
    EXPECT_EQ(log_bytes(), b);

    // A file with just room for a header: nothing at all is written.
    make_log(18);
    DATALOG_Init();
    run(3000);
    EXPECT_EQ(log_bytes(), Bytes(18, 0));
}

// The end of the file cuts off the last record (or header) that an earlier header announced:
// the cut-off part is not data and is cleared; logging continues in its place within the file.
TEST_F(DatalogTest, RecordCutOffByTheEndOfTheFileIsCleared) {
    select({0, ITEM_CH1});
    Bytes start = header(DLOG_RATE_1SEC);
    start.insert(start.end(), {0xFF, 1, 0, 5, 0xFF, 2, 0});
    make_log(start.size(), start);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 3);
    Bytes b = log_bytes();
    ASSERT_EQ(b.size(), start.size());
    EXPECT_EQ(slice(b, 22, 3), Bytes(3, 0));
    run(3000);
    EXPECT_EQ(log_bytes(), b) << "no room for another header and record";

    Bytes cut_header = {0xFF, 1, 0, 5, DLOG_HEADER_BYTE0, DLOG_HEADER_BYTE1, 0, 1, 0, 0};
    Bytes with_header = header(DLOG_RATE_1SEC);
    with_header.insert(with_header.end(), cut_header.begin(), cut_header.end());
    make_log(with_header.size() + 30, with_header);
    // Truncate inside the second header.
    ASSERT_EQ(truncate("datalog.bin", (off_t)with_header.size()), 0);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 6);
    EXPECT_EQ(slice(log_bytes(), 22, 6), Bytes(6, 0));
}

TEST_F(DatalogTest, ResetEmptiesTheFileAndStartsAfresh) {
    make_log(500);
    select({ITEM_CH1});
    DATALOG_Init();
    run(3000);
    ASSERT_LT(DATALOG_Remaining(), 500);
    DATALOG_Reset();
    EXPECT_EQ(DATALOG_Remaining(), 500);
    EXPECT_EQ(log_bytes(), Bytes(500, 0));
    run(3900);
    EXPECT_EQ(log_bytes(), Bytes(500, 0)) << "4 s pause after a reset";
    run(100);
    Bytes b = log_bytes();
    EXPECT_EQ(slice(b, 0, 18), header(DLOG_RATE_1SEC));
    EXPECT_EQ(DATALOG_Remaining(), 500 - 20);
}

// A damaged file with stray bytes beyond the end of its data: what is logged after the end
// keeps the end marked, so that a restart does not read the stray bytes as data.
TEST_F(DatalogTest, StrayBytesBeyondTheEndNeverBecomeData) {
    Bytes start(110, 0xCB);
    std::fill(start.begin(), start.begin() + 10, 0);
    make_log(start.size(), start);
    select({0, ITEM_CH1});
    DATALOG_Init();
    ASSERT_EQ(DATALOG_Remaining(), 110);
    run(2000);
    EXPECT_EQ(DATALOG_Remaining(), 110 - 18 - 8);
    Bytes b = log_bytes();
    EXPECT_EQ(b[26], 0) << "the end of the data is marked";
    EXPECT_EQ(slice(b, 27, 83), Bytes(83, 0xCB)) << "and nothing else is touched";

    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 110 - 18 - 8);
    run(100);
    EXPECT_EQ(slice(log_bytes(), 26, 18), header(DLOG_RATE_1SEC));
}

// A log file that cannot be logged to says why, once on the console, and for as long as it
// lasts to the data-log page; nothing is written.
TEST_F(DatalogTest, FileThatCannotBeLoggedToSaysWhyOnce) {
    select({0, ITEM_CH1});
    const struct {
        const char *what;
        std::function<void()> make;
        const char *console;
        const char *problem;
    } cases[] = {
        {"folder", [] { mkdir("datalog.bin", 0755); },
         "Datalog: 'datalog.bin' is a folder, nothing is logged\n", "Log is a folder"},
        {"cut to a few bytes", [] { make_log(5); },
         "Datalog: 'datalog.bin' has only 5 bytes, too few to log\n", "Log file too small"},
        // A header (18) and one record with timer 1 and Ch1 (4) need 22 bytes.
        {"one byte short", [] { make_log(21); }, "Datalog: 'datalog.bin' has only 21 bytes, too few to log\n",
         "Log file too small"},
    };
    for (const auto &c : cases) {
        c.make();
        const bool is_file = std::filesystem::is_regular_file("datalog.bin");
        const Bytes before = is_file ? log_bytes() : Bytes();
        std::string out = console_of([&] {
            DATALOG_Init();
            run(3000);
        });
        EXPECT_EQ(out, std::string(c.console) + "num data: 116 data size: 194\n") << c.what;
        ASSERT_NE(DATALOG_Problem(), nullptr) << c.what;
        EXPECT_STREQ(DATALOG_Problem(), c.problem) << c.what;
        if (is_file) {
            EXPECT_EQ(log_bytes(), before) << c.what;
        }
        std::filesystem::remove("datalog.bin");
    }
    // Room for the record: no problem; nor without a file, where the logger is simply off.
    make_log(22);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Problem(), nullptr);
    run(3000);
    EXPECT_EQ(log_bytes()[18], DLOG_RECORD_MARK);
    std::filesystem::remove("datalog.bin");
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Problem(), nullptr);
}

// Root writes any file, so the check runs as an ordinary user in a child process.
TEST_F(DatalogTest, ReadOnlyFileSaysSo) {
    make_log(1000);
    ASSERT_EQ(chmod("datalog.bin", 0444), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            if (!freopen("/dev/null", "w", stdout)) _exit(3);
            DATALOG_Init();
            run(3000);
            const char *p = DATALOG_Problem();
            _exit(p && strcmp(p, "Log is read-only") == 0 && log_bytes() == Bytes(1000, 0) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
