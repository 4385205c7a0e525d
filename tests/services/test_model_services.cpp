// Timers and the data logger across model loads and saves.
#include "config/model.h"
#include "datalog.h"
#include "inputs.h"
#include "services_fixture.h"
#include "sim_runner.h"
#include "timer.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {
using Bytes = std::vector<u8>;

// Each test writes its model files itself and loads them by number. The timers and the logger have
// to follow the load without a further call from the test.
class ModelServicesTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        CONFIG_LoadTx();
        // An ofstream creates files but no folders: without this the model files would silently
        // not be written.
        mkdir("models", 0755);
    }
    // The temporary stream is closed at the end of the statement, so the text can be read back by
    // the next call.
    static void write(const char *path, const char *text) { std::ofstream(path) << text; }
    static std::string read(const char *path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string quiet_load(int n) {
        return console_of([&] { CONFIG_ReadModel(n); });
    }
    // Timers go before the logger, so a record holds the timer value of the same step.
    static void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 100) {
            SIM_Advance(100);
            TIMER_Update();
            DATALOG_Update();
        }
    }
    static Bytes log_bytes() {
        std::ifstream in("datalog.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};
} // namespace

TEST_F(ModelServicesTest, PermanentTimerIsSavedWithTheModelAndGoesOnAfterReload) {
    write("models/model1.ini", "name=Glider\n[timer1]\ntype=permanent\nval=3600000\n");
    quiet_load(1);
    EXPECT_EQ(TIMER_GetValue(0), 3600000);
    TIMER_StartStop(0);
    run(90000);
    // The test changes nothing in the model but lets its timer run, and that time has to reach the
    // file: 3600000 + 90000 = 3690000.
    console_of([&] { CONFIG_SaveModelIfNeeded(); });
    EXPECT_NE(read("models/model1.ini").find("val=3690000\n"), std::string::npos)
        << read("models/model1.ini");

    // Another model in between, then this one again: its time is back, stopped.
    write("models/model2.ini", "name=Other\n[timer1]\ntype=stopwatch\n");
    quiet_load(2);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    quiet_load(1);
    EXPECT_EQ(TIMER_GetValue(0), 3690000);
    // The timer was running when its model was left, yet a load brings it back stopped, so this
    // second adds nothing.
    run(1000);
    EXPECT_EQ(TIMER_GetValue(0), 3690000);
}

TEST_F(ModelServicesTest, LoadingAModelStartsANewHeaderForItsSelection) {
    write("models/model1.ini", "name=One\n[datalog]\nswitch=GEAR1\nrate=1 sec\nsource=Timer1\n");
    write("models/model2.ini", "name=Two\n[datalog]\nswitch=GEAR1\nrate=5 sec\nsource=THR\nsource=Ch1\n");
    write("datalog.bin", "");
    // truncate lengthens the empty file with zero bytes. It does not create a file, hence the
    // write before it.
    ASSERT_EQ(truncate("datalog.bin", 500), 0);
    set_source(INP_GEAR1, 10000);
    quiet_load(1);
    console_of([&] { DATALOG_Init(); });
    run(2000); // header + 2 records of 2 bytes
    // A record is its mark and two data bytes, so 18 + 2 * 3 = 24 bytes are used and the next
    // header starts at byte 24.
    ASSERT_EQ(DATALOG_Remaining(), 500 - 18 - 6);

    quiet_load(2);
    // The bytes not listed start as zero; the selection of the model just loaded is then copied in
    // after the rate.
    u8 expect_header[18] = {DLOG_HEADER_BYTE0, DLOG_HEADER_BYTE1, DLOG_RATE_5SEC};
    memcpy(expect_header + 3, Model.datalog.source, NUM_DATALOG_BYTES);
    run(3900);
    EXPECT_EQ(DATALOG_Remaining(), 500 - 18 - 6) << "a load pauses the log as a change of selection does";
    run(100);
    Bytes b = log_bytes();
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 42), Bytes(expect_header, expect_header + 18));
    // The record itself is the mark, THR and Ch1; the fourth byte is the zero that marks the end
    // of the data.
    EXPECT_EQ(Bytes(b.begin() + 42, b.begin() + 46), (Bytes{0xFF, 0, 0, 0})) << "THR and Ch1";
}

TEST_F(ModelServicesTest, LoadingATemplateStartsANewHeaderToo) {
    write("models/model1.ini", "name=One\n[datalog]\nswitch=GEAR1\nsource=Timer1\n");
    mkdir("template", 0755);
    write("template/logall.ini", "name=All\n[datalog]\nswitch=GEAR1\nsource=Timer2\nsource=AIL\n");
    write("datalog.bin", "");
    ASSERT_EQ(truncate("datalog.bin", 500), 0);
    set_source(INP_GEAR1, 10000);
    quiet_load(1);
    console_of([&] { DATALOG_Init(); });
    run(1000);
    ASSERT_EQ(DATALOG_Remaining(), 500 - 18 - 3);

    int read = 0;
    console_of([&] { read = CONFIG_ReadTemplate("logall.ini"); });
    ASSERT_TRUE(read);
    // Timer1 and Timer2 take two bytes each and AIL one. Had the template replaced the selection,
    // the size would be 3.
    ASSERT_EQ(DATALOG_GetSize(Model.datalog.source), 5) << "the template's items join the model's";
    run(3900);
    EXPECT_EQ(DATALOG_Remaining(), 500 - 18 - 3);
    run(100);
    // The second header takes 18 bytes and its record 1 + 5 = 6.
    EXPECT_EQ(DATALOG_Remaining(), 500 - 18 - 3 - 18 - 6);
    EXPECT_EQ(log_bytes()[21], DLOG_HEADER_BYTE0);
}

// End to end on the headless host: a permanent timer started by a switch, logged with the
// throttle, over two power cycles; the log read back by datalog2csv.
TEST(ServicesAcrossRestart, PermanentTimerAndLogGoOnAfterPowerCycle) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string fs = dir + "/filesystem/varo10";
    // The host reads its current model when it starts, so the choice has to be in tx.ini before
    // the first run.
    ASSERT_EQ(system(("sed -i 's/^current_model=.*/current_model=1/' '" + fs + "/tx.ini'").c_str()), 0);
    std::ofstream(fs + "/models/model1.ini")
        << "name=Glider\n"
           "[timer1]\ntype=permanent\nsrc=GEAR1\nval=3600000\n"
           "[datalog]\nswitch=GEAR1\nrate=5 sec\nsource=Timer1\nsource=THR\n";

    // The gear switch ("z") starts both; the end of the script is the power key.
    SimRun run = run_sim(dir, "tap z\nwait 30000\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string model = read_file(fs + "/models/model1.ini");
    // The number starts four characters after the match, and atol stops at the end of its line.
    size_t at = model.find("val=");
    ASSERT_NE(at, std::string::npos) << model;
    long val = atol(model.c_str() + at + 4);
    // The start by the switch and the power key do not fall exactly on the ends of the 30 s wait,
    // so the time gets a window of 300 ms.
    EXPECT_GE(val, 3600000 + 29800) << model;
    EXPECT_LE(val, 3600000 + 30100) << model;

    run = run_sim(dir, "tap z\nwait 30000\n");
    ASSERT_EQ(run.status, 0) << run.output;
    model = read_file(fs + "/models/model1.ini");
    at = model.find("val=");
    ASSERT_NE(at, std::string::npos) << model;
    long val2 = atol(model.c_str() + at + 4);
    // The second run has to build on the saved time: starting again from 3600000 would land about
    // 30 s too low.
    EXPECT_GE(val2, val + 29800);
    EXPECT_LE(val2, val + 30100);

    // Six records a run, one every 5 s from the first; the second run continues the log.
    FILE *p = popen(("'" DATALOG2CSV "' '" + fs + "/datalog.bin'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string csv;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        csv.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Segment,Record,Interval ms,Timer1,THR");
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 12u) << csv;
    for (int r = 0; r < 6; r++) {
        // The first run logs 3600, 3605 and so on up to 3625 s, with the throttle at its bottom.
        EXPECT_EQ(rows[r], "1," + std::to_string(r + 1) + ",5000," + std::to_string(3600 + 5 * r) + ",-100");
        // The log keeps whole seconds, so the saved milliseconds are divided first: 3629900 would
        // give 3629, then 3634.
        EXPECT_EQ(rows[6 + r],
                  "2," + std::to_string(r + 1) + ",5000," + std::to_string(val / 1000 + 5 * r) + ",-100");
    }
}
