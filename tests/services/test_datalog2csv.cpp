// The CSV tool on logs the data logger wrote.
#include "datalog.h"
#include "inputs.h"
#include "services_fixture.h"
#include "telemetry.h"
#include "timer.h"

#include <sys/wait.h>

#include <fstream>
#include <vector>

namespace {
// The status stays -1 when the tool could not be started or did not exit by itself, so a test that
// expects 0, 1 or 2 fails in both cases.
struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun run_tool(const std::string &args) {
    ToolRun r;
    // The quotes keep a tool path with spaces as one word for the shell, while args stays bare so
    // that it splits into separate arguments. Standard error joins the same pipe, so a test can
    // compare messages and table as one text.
    FILE *p = popen(("'" DATALOG2CSV "' " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked before it
    // can be compared.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class CsvTest : public ServicesTest {
  protected:
    // The logger does not create its file, so 2000 zero bytes are laid out first. A zero where a
    // header or record mark would stand means that the data ends there.
    void SetUp() override {
        ServicesTest::SetUp();
        std::vector<char> zeros(2000, 0);
        std::ofstream("datalog.bin", std::ios::binary).write(zeros.data(), zeros.size());
        Model.datalog.enable = INP_GEAR1;
        set_source(INP_GEAR1, 10000);
    }
    static void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 100) {
            SIM_Advance(100);
            TIMER_Update();
            DATALOG_Update();
        }
    }
};
} // namespace

TEST_F(CsvTest, PrintsEveryRecordUnderTheColumnsOfAllSegments) {
    Model.timer[0].type = TIMER_STOPWATCH;
    TIMER_Init();
    TIMER_StartStop(0);
    DATALOG_ApplyMask(0, 1);
    DATALOG_ApplyMask(DLOG_CHANNELS, 1);
    DATALOG_ApplyMask(DLOG_GPSLOC, 1);
    Telemetry.gps.latitude = -48123456;
    Telemetry.gps.longitude = 7;
    DATALOG_Init();
    set_source(21, -15000);
    // Records fall on the updates at 100 ms and 1100 ms, so the stopwatch reads 0 s and then 1 s.
    // The -150 % of Ch1 is held at -128, the lowest value of a signed byte.
    run(1000);
    set_source(21, 4200);
    run(1000);

    // A second recording: throttle and two DSM telemetry values, one of them signed, at 5 s.
    memset(Model.datalog.source, 0, sizeof(Model.datalog.source));
    DATALOG_ApplyMask(DLOG_INPUTS + (int)INP_THROTTLE - 1, 1);
    DATALOG_ApplyMask(DLOG_TELEMETRY, 1);
    DATALOG_ApplyMask(DLOG_TELEMETRY + 9, 1);
    Model.datalog.rate = DLOG_RATE_5SEC;
    DATALOG_UpdateState();
    set_source(INP_THROTTLE, 10000);
    TELEMETRY_SetType(TELEM_DSM);
    // Telemetry values count from 1 but their items from 0: item DLOG_TELEMETRY + 9 reads
    // value[10].
    Telemetry.value[1] = 60000;
    Telemetry.value[10] = -30;
    // The changed selection pauses logging for 4 s; at one record in 5 s the updates at 4 s and 9
    // s then give two rows.
    run(10000);

    ToolRun r = run_tool("--telemetry dsm datalog.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Segment,Record,Interval ms,Timer1,FadesA,Temp,THR,Ch1,GPS Coords lat,GPS Coords lon\n"
                     "1,1,1000,0,,,,-128,-48123456,7\n"
                     "1,2,1000,1,,,,42,-48123456,7\n"
                     "2,1,5000,,60000,-30,100,,,\n"
                     "2,2,5000,,60000,-30,100,,,\n");
    // The log does not say its family: named as DEVO values, the same bytes read unsigned.
    r = run_tool("datalog.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(",TelemV1,,THR,"), std::string::npos) << r.out;
    // In 16 bits -30 is stored as 65536 - 30 = 65506.
    EXPECT_NE(r.out.find("2,1,5000,,60000,65506,100,,,\n"), std::string::npos) << r.out;
}

TEST_F(CsvTest, EmptyLogHasOnlyTheTitleLineAndBadFilesAreReported) {
    ToolRun r = run_tool("datalog.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Segment,Record,Interval ms\n");

    r = run_tool("missing.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "datalog2csv: cannot open 'missing.bin'\n");

    r = run_tool("--telemetry xyz datalog.bin");
    EXPECT_EQ(r.status, 2);

    // A record cut off by the end of the file: what came before is printed.
    const u8 bytes[] = {DLOG_HEADER_BYTE0,
                        DLOG_HEADER_BYTE1,
                        0,
                        0x01,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0xFF,
                        5,
                        0,
                        0xFF,
                        6};
    // The header takes bytes 0 to 17 and selects Timer1 alone; the first record is bytes 18 to 20.
    // The second starts at byte 21 and lacks the high byte of its timer.
    std::ofstream("cut.bin", std::ios::binary).write((const char *)bytes, sizeof bytes);
    r = run_tool("cut.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "datalog2csv: record at byte 21 cut off by the end of the file\n"
                     "Segment,Record,Interval ms,Timer1\n"
                     "1,1,1000,5\n");
}
