// The headless runner as a workbench: a simulated receiver fed from the script, checks that
// stop the run with a message and a status, and packets at the real radio rate.
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The golden screens stay in the source tree, while the runner looks up a relative name in the
// simulation folder, as blank.txt shows further down. CORVANE_SOURCE_DIR must expand to a string
// literal, since it is joined to the text beside it at compile time.
const std::string GOLDEN = CORVANE_SOURCE_DIR "/tests/scenario/golden/";

// The shipped file system with the DEVO model (model 4) current; its alarm 4 watches Volt1
// above 3.0 V, and a sounding alarm 4 brings up the telemetry monitor.
std::string devo_dir() {
    std::string dir = make_sim_dir("filesystem/varo10");
    std::string fs = dir + "/filesystem/varo10";
    if (dir.empty() ||
        system(("sed -i 's/^current_model=.*/current_model=4/' '" + fs + "/tx.ini'").c_str()) != 0)
        return "";
    FILE *f = fopen((fs + "/models/model4.ini").c_str(), "a");
    if (!f) return "";
    // Volt1 has one decimal in this family, so 30 means 3.0 V. Appending the section leaves the
    // rest of the model file as it was.
    fputs("[telemalarm4]\nsource=Volt1\nvalue=30\n", f);
    fclose(f);
    return dir;
}

// The DEVO model flown over `protocol` (as the model file names it), with `opts` in place of
// its telemetry option: alarm 4 watches Volt1 above 4.00 V and brings up the FrSky monitor.
std::string frsky_family_dir(const std::string &protocol, const std::string &opts) {
    std::string dir = make_sim_dir("filesystem/varo10");
    std::string fs = dir + "/filesystem/varo10";
    // protocol and opts are pasted into sed replacements as they are, so sed reads a slash, an
    // ampersand or a backslash in them as its own syntax. One caller relies on this: its backslash
    // and n become a line break, which turns the Telemetry line into two options. An empty opts
    // leaves a blank line there.
    if (dir.empty() || system(("sed -i 's/^current_model=.*/current_model=4/' '" + fs +
                               "/tx.ini' && sed -i " + "'s/^protocol=DEVO/protocol=" + protocol +
                               "/; s/^Telemetry=.*/" + opts + "/' '" + fs + "/models/model4.ini'")
                                  .c_str()) != 0)
        return "";
    FILE *f = fopen((fs + "/models/model4.ini").c_str(), "a");
    if (!f) return "";
    // Voltages of this family have two decimals: 400 is 4.00 V, where devo_dir writes 30 for 3.0
    // V.
    fputs("[telemalarm4]\nsource=Volt1\nvalue=400\n", f);
    fclose(f);
    return dir;
}

// Taps of a key, to scroll a monitor's list to its end.
std::string taps(const char *key, int n) {
    // Each tap ends in a line break, so the next command can be joined straight on. A count of 0
    // gives an empty string.
    std::string s;
    for (int i = 0; i < n; i++)
        s += std::string("tap ") + key + "\n";
    return s;
}
} // namespace

TEST(Workbench, DevoReceiverValuesReachRecordAndMonitorUntilTheLinkIsLost) {
    std::string dir = devo_dir();
    ASSERT_FALSE(dir.empty());
    // The values are set first and the wait gives the link time to carry them, so the expect lines
    // see what arrived and not what the script typed: 1250 rpm holds 10 whole steps of 120 and
    // reads back as 1200. Volt1 at 5.0 is above the alarm's 3.0 V, which brings up the monitor for
    // the first screen. After "telemetry off" the record still holds Volt2, so the lost link has
    // to be seen on the second screen.
    SimRun run = run_sim(dir,
                         "telemetry Volt1 5.0\n"
                         "telemetry TEMP1 25\n"
                         "telemetry rpm1 1250\n"
                         "telemetry Volt2 12.3V\n"
                         "telemetry Latitude -13.3676267\n"
                         "wait 12000\n"
                         "expect telemetry Volt1 5\n"
                         "expect telemetry Temp1 25\n"
                         "expect telemetry RPM1 1200\n" // the link counts in steps of 120
                         "expect telemetry Volt2 12.3\n"
                         "expect telemetry Latitude -13.3676267\n"
                         "expect screen " +
                             GOLDEN +
                             "receiver_devo_monitor.txt\n"
                             "telemetry off\n"
                             "wait 11000\n"
                             "expect telemetry Volt2 12.3\n"
                             "expect screen " +
                             GOLDEN + "receiver_devo_link_lost.txt\n",
                         "--radio-rate real");
    EXPECT_EQ(run.status, 0) << run.output;
}

// The shipped DSMX model (model 1, current) with telemetry on; its alarm 4 watches RxV above
// 4.00 V, so the monitor comes up.
TEST(Workbench, DsmReceiverValuesReachRecordAndMonitor) {
    std::string dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    std::string model = dir + "/filesystem/varo10/models/model1.ini";
    ASSERT_EQ(system(("sed -i 's/^Telemetry=Off/Telemetry=On/' '" + model + "'").c_str()), 0);
    FILE *f = fopen(model.c_str(), "a");
    ASSERT_TRUE(f);
    fputs("[telemalarm4]\nsource=RxV\nvalue=400\n", f);
    fclose(f);
    // RxV at 5.00 passes the alarm's 4.00 V, so the monitor comes up without a key. The keys
    // continue from there: Right leads to the GPS screen and six Downs scroll it, so the three
    // screen checks depend on their order. Latitude, Longitude and Speed are fed but have no
    // "expect telemetry" line.
    SimRun run = run_sim(dir,
                         "telemetry RxV 5.00\n"
                         "telemetry FadesA 3\n"
                         "telemetry Holds 1\n"
                         "telemetry RPM 1200\n"
                         "telemetry Temp 25\n"
                         "telemetry Latitude 47.3769\n"
                         "telemetry Longitude -122.4194\n"
                         "telemetry Altitude -12.3\n"
                         "telemetry Speed 100\n"
                         "telemetry Time 21:45:30\n"
                         "telemetry SatCount 9\n"
                         "telemetry Heading 270.5\n"
                         "telemetry Jc.RPM 850\n"
                         "telemetry ESC.RPM 12340\n"
                         "wait 12000\n"
                         "expect telemetry RxV 5\n"
                         "expect telemetry FadesA 3\n"
                         "expect telemetry Holds 1\n"
                         "expect telemetry RPM 1200\n"
                         "expect telemetry Temp 25\n"
                         "expect telemetry Altitude -12.3\n"
                         "expect telemetry Time 21:45:30\n"
                         "expect telemetry SatCount 9\n"
                         "expect telemetry Heading 270.5\n"
                         "expect telemetry Jc.RPM 850\n"
                         "expect telemetry ESC.RPM 12340\n"
                         "expect screen " +
                             GOLDEN + "receiver_dsm_monitor.txt\ntap Right\nwait 1000\nexpect screen " +
                             GOLDEN + "receiver_dsm_gps.txt\n" + taps("Down", 6) +
                             "wait 500\nexpect screen " + GOLDEN + "receiver_dsm_gps_alt.txt\n",
                         "--radio-rate real");
    EXPECT_EQ(run.status, 0) << run.output;
}

// The sensor port's values on the FrSky monitor, and its altitude and GPS time.
TEST(Workbench, FrskyxReceiverValuesReachRecordAndMonitor) {
    std::string dir = frsky_family_dir("FrskyX", "");
    ASSERT_FALSE(dir.empty());
    // Two cells are fed and two derived values checked: MinCell is the lower of 3.95 and 4.00, and
    // AllCell is their sum, 7.95. The time is fed with a one-digit hour and expected with two, so
    // both forms must stand for the same value.
    SimRun run =
        run_sim(dir,
                "telemetry Volt1 5.00\n"
                "telemetry RSSI 90\n"
                "telemetry Temp1 25\n"
                "telemetry RPM 3000\n"
                "telemetry C1 3.95\n"
                "telemetry C2 4.00\n"
                "telemetry Alt -1.5\n"
                "telemetry Time 7:05:09 2026-12-25\n"
                "wait 12000\n"
                "expect telemetry Volt1 5.0\n"
                "expect telemetry RSSI 90\n"
                "expect telemetry Temp1 25\n"
                "expect telemetry RPM 3000\n"
                "expect telemetry MinCell 3.95\n"
                "expect telemetry AllCell 7.95V\n"
                "expect telemetry Alt -1.50\n"
                "expect telemetry Time 07:05:09 2026-12-25\n"
                "expect screen " +
                    GOLDEN + "receiver_frskyx_monitor.txt\n" + "tap Right\nwait 500\n" + taps("Down", 12) +
                    "wait 500\nexpect screen " + GOLDEN + "receiver_frskyx_gps_time.txt\n",
                "--radio-rate real");
    EXPECT_EQ(run.status, 0) << run.output;
}

// The two analogue inputs, the link and the sensor hub's stream on the FrSky monitor, its
// lower rows and both ends of the GPS screen.
TEST(Workbench, FrskyHubReceiverValuesReachRecordAndMonitor) {
    std::string dir = frsky_family_dir("Frsky", "Telemetry=On\\nAD2GAIN=100");
    ASSERT_FALSE(dir.empty());
    // Ten Downs come before the monitor is compared, since its lower rows are wanted. Right then
    // opens the GPS screen, which is compared once at its top and once after twelve Downs. Each
    // comparison follows a wait, which gives the display time to redraw.
    SimRun run = run_sim(dir,
                         "telemetry Volt1 5.20\n"
                         "telemetry Volt2 2.64\n"
                         "telemetry RSSI 80\n"
                         "telemetry Temp1 25\n"
                         "telemetry Temp2 -5\n"
                         "telemetry RPM 3000\n"
                         "telemetry Fuel 75\n"
                         "telemetry C1 3.95\n"
                         "telemetry C2 4.00\n"
                         "telemetry Amps 12.3\n"
                         "telemetry VSI -1.5\n"
                         "telemetry Volt5 12.30\n"
                         "telemetry VoltA 11.07\n"
                         "telemetry Alt 12.05\n"
                         "telemetry Latitude -13.3676267\n"
                         "telemetry Longitude 14.231825\n"
                         "telemetry Altitude 123.45\n"
                         "telemetry Speed 44.442\n"
                         "telemetry Time 21:45:30 2026-12-25\n"
                         "wait 12000\n"
                         "expect telemetry Volt1 5.20\n"
                         "expect telemetry Volt2 2.64\n"
                         "expect telemetry Temp2 -5\n"
                         "expect telemetry MinCell 3.95\n"
                         "expect telemetry VoltA 11.07\n"
                         "expect telemetry Alt 12.05\n"
                         "expect telemetry Latitude -13.3676267\n"
                         "expect telemetry Altitude 123.45\n"
                         "expect telemetry Speed 44.445\n" // hundredths of a knot
                         "expect telemetry Time 21:45:30 2026-12-25\n" +
                             taps("Down", 10) + "wait 500\nexpect screen " + GOLDEN +
                             "receiver_frsky_monitor.txt\ntap Right\nwait 1000\nexpect screen " + GOLDEN +
                             "receiver_frsky_gps.txt\n" + taps("Down", 12) + "wait 500\nexpect screen " +
                             GOLDEN + "receiver_frsky_gps_time.txt\n",
                         "--radio-rate real");
    EXPECT_EQ(run.status, 0) << run.output;
}

// The receiver's voltage and signal strength on the FrSky monitor; nothing else is fresh.
TEST(Workbench, Afhds2aReceiverValuesReachRecordAndMonitor) {
    std::string dir = frsky_family_dir("AFHDS-2A", "");
    ASSERT_FALSE(dir.empty());
    // Volt1 at 5.12 is above the alarm's 4.00 V and so brings up the monitor.
    SimRun run = run_sim(dir,
                         "telemetry Volt1 5.12\n"
                         "telemetry RSSI -60\n"
                         "wait 12000\n"
                         "expect telemetry Volt1 5.12\n"
                         "expect telemetry RSSI -60\n"
                         "expect screen " +
                             GOLDEN + "receiver_afhds2a_monitor.txt\n",
                         "--radio-rate real");
    EXPECT_EQ(run.status, 0) << run.output;
}

// One script with the exit status it must end in and the texts its output must hold. Status 0 is a
// run in which the expectations held, 1 a failed expectation and 2 a script that is refused.
struct ScriptCase {
    // This ends the name of the test, so it must be unique in the table and keep to characters
    // that GoogleTest accepts there, such as letters and digits.
    const char *name;
    const char *script;
    int status;
    std::vector<std::string> said; // texts the output must hold
    bool started = false;          // a status 2 that comes only once the model is known
};

// Some cases sit close to a limit. -9000 with a tolerance of 999 reaches down to -9999, one short
// of the -10000 found, and the run stops there, before the next line. Volt1 goes up to 25.5, so 30
// is too large, and 5.05 has one decimal too many. Those two depend on the model's protocol and
// cannot be judged while the script is read, so they set started.
const ScriptCase script_cases[] = {
    {"ExpectationsThatHold",
     "wait 500\nexpect channel 3 -10000\nexpect channel 1 30 30\nexpect input 2 -10000\n"
     "expect console Start\nexpect console num data: 116\n",
     0,
     {}},
    {"ChannelOutsideItsTolerance",
     "wait 500\nexpect channel 3 -9000 999\nexpect console never reached\n",
     1,
     {"script.txt:2: expect channel 3 -9000 999", "expected channel 3 -9000 +-999", "found -10000"}},
    {"InputDiffers", "wait 500\nexpect input 1 5\n", 1, {"script.txt:2: expect input 1 5", "found 0"}},
    {"ConsoleLineMissing",
     "expect console Nothing like it\n",
     1,
     {"a console line containing 'Nothing like it'"}},
    {"ScreenDiffers",
     "wait 500\nexpect screen blank.txt\n",
     1,
     {"script.txt:2: expect screen blank.txt", "row "}},
    {"TelemetryNotInTheRecord", "wait 500\nexpect telemetry Volt1 7\n", 1, {"expected Volt1 7", "found 0.0"}},
    {"UnknownCommand", "wait 500\nfly away\n", 2, {"script.txt:2: unknown command: fly away"}},
    {"BadNumber", "expect channel 1 12x\n", 2, {"bad number"}},
    {"NoSuchChannel", "expect channel 13 0\n", 2, {"no such channel"}},
    {"NegativeTolerance", "expect channel 1 0 -5\n", 2, {"bad number"}},
    {"UnknownTelemetryName", "telemetry Warp9 1\n", 2, {"unknown telemetry name"}},
    {"TelemetryValueMalformed", "wait 500\ntelemetry Volt1 5.0.0\n", 2, {"script.txt:2: bad value"}},
    {"TelemetryTimeMalformed", "expect telemetry Time 12:60:00\n", 2, {"bad value"}},
    {"TelemetryValueTheFrameCannotHold",
     "telemetry Volt1 30\nwait 500\n",
     2,
     {"script.txt:1: telemetry Volt1 30: the receiver cannot send that Volt1: its frame carries 0.0 to 25.5"},
     true},
    {"TelemetryValueNotOfThisFamily", // a DEVO voltage has one decimal, a FrSky one two
     "telemetry Volt1 5.05\nwait 500\n",
     2,
     {"'5.05' is not a value of Volt1 here"},
     true},
    {"MissingScreenFile", "expect screen nowhere.txt\n", 2, {"cannot read the screen file"}},
    {"ExpectWithoutWhat", "expect\n", 2, {"expect takes channel, input, screen, console or telemetry"}},
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, StatusAndMessage) {
    const ScriptCase &c = GetParam();
    std::string dir = devo_dir();
    ASSERT_FALSE(dir.empty());
    // 64 rows of 128 dots, the size of a screen text file, for the case that compares against
    // blank.txt and must find a differing row. The file is written for each case, though one case
    // names it.
    std::string blank;
    for (int row = 0; row < 64; row++)
        blank += std::string(128, '.') + "\n";
    FILE *f = fopen((dir + "/blank.txt").c_str(), "w");
    ASSERT_TRUE(f);
    fputs(blank.c_str(), f);
    // Closing writes out what is still buffered, so it has to happen before the runner reads the
    // file.
    fclose(f);

    SimRun run = run_sim(dir, c.script);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string &text : c.said)
        EXPECT_NE(run.output.find(text), std::string::npos) << "no '" << text << "' in:\n" << run.output;
    // A script refused while it is read must not get as far as the firmware's "Start" line. Cases
    // marked started are left out because the model has to be loaded before they can fail.
    if (c.status == 2 && !c.started) {
        EXPECT_EQ(run.output.find("Start"), std::string::npos) << "nothing runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Runner, Scripts, ::testing::ValuesIn(script_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Workbench, RadioRateRealSendsDevoPacketsEvery2400Microseconds) {
    std::string dir = devo_dir();
    ASSERT_FALSE(dir.empty());
    SimRun run = run_sim(dir, "wait 300\n", "--radio-rate real --spi-log spi.log");
    ASSERT_EQ(run.status, 0) << run.output;

    // A packet goes when TX GO (0x80) is written to TX_CTRL (register 0x02): "out 82", "out 80".
    std::istringstream log(read_file(dir + "/spi.log"));
    std::vector<unsigned long long> go;
    std::string line, prev;
    // The write shows as two log lines in a row: 82 is register 0x02 with the write bit 0x80
    // added, and 80 is the value. An "out 80" alone may belong to something else, so prev must be
    // the line directly before it and is updated on every line, matching or not.
    while (std::getline(log, line)) {
        unsigned long long us;
        char chip[16], out[4];
        // sscanf gives 3 only when the line has "out" and a value; otherwise the && stops before
        // chip and out are used, as they may be unset. The widths 15 and 3 leave room for the
        // closing zero in the buffers of 16 and 4.
        if (sscanf(line.c_str(), "%llu %15s out %3s", &us, chip, out) == 3 &&
            std::string(chip) == "CYRF6936" && std::string(out) == "80" &&
            prev.find("CYRF6936 out 82") != std::string::npos)
            go.push_back(us);
        prev = line;
    }
    // Six packets make the five gaps checked below, and the loop reads up to go[5], so the test
    // must stop here if there are fewer.
    ASSERT_GE(go.size(), 6u) << run.output;
    EXPECT_GE(go[0], 100000u) << "stamped in microseconds: the protocol starts after the 100 ms tick";
    for (size_t i = 1; i < 6; i++)
        EXPECT_EQ(go[i] - go[i - 1], 2400u) << "packet " << i;
}

TEST(Workbench, RadioRateTakesOnlyReal) {
    std::string dir = make_sim_dir("");
    ASSERT_FALSE(dir.empty());
    // An empty folder is enough, because the bad option ends the run with the usage text.
    SimRun run = run_sim(dir, "", "--radio-rate fast");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("usage: varo10-sim"), std::string::npos) << run.output;
}

TEST(Workbench, HelpNamesEveryCommandAndTheExitStatuses) {
    std::string dir = make_sim_dir("");
    ASSERT_FALSE(dir.empty());
    SimRun run = run_sim(dir, "", "--help");
    ASSERT_EQ(run.status, 0);
    // The last text contains a line break because the help wraps there, so rewrapping the help
    // means changing it here too.
    for (const char *text : {"--radio-rate real", "telemetry NAME VALUE", "telemetry off", "telemetry on",
                             "expect channel N VALUE [TOLERANCE]", "expect input N VALUE",
                             "expect screen FILE", "expect console TEXT", "expect telemetry NAME VALUE",
                             "Exit status", "1 at the first expectation", "2 for a\nbad command line"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
}
