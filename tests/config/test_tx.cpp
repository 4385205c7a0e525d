// Transmitter settings: defaults, reading tx.ini, the written text, change detection and safe
// replacement of the file.
#include "config/tx.h"

#include "config_dir.h"
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <set>

namespace {
// The fixture works on the global Transmitter and on files in the current folder. load and save
// return what was printed, so an empty string means no message came, not that nothing was written;
// the tests look at the files for that.
class Tx : public ConfigDir {
  protected:
    // Loads with the given tx.ini (none for nullptr) and returns the console output.
    static std::string load(const char *tx_ini) {
        // With nullptr a tx.ini that is already there stays and is read, which is how the round
        // trip test reads back its own file.
        if (tx_ini) write("tx.ini", tx_ini);
        return console_of([&] { CONFIG_LoadTx(); });
    }
    static std::string save() {
        return console_of([&] { CONFIG_SaveTxIfNeeded(); });
    }
    // Gives a copy, since the next load overwrites the global. It has to run before the test
    // writes a tx.ini, or it would return that file's settings.
    static struct Transmitter defaults() {
        load(nullptr);
        return Transmitter;
    }
    // Compares raw bytes, so a field that no test names counts as well, and so does padding
    // between fields.
    static bool same(const struct Transmitter &a, const struct Transmitter &b) {
        return memcmp(&a, &b, sizeof a) == 0;
    }
    std::set<std::string> entries() {
        std::set<std::string> names;
        DIR *d = opendir(".");
        while (dirent *e = d ? readdir(d) : nullptr)
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.insert(e->d_name);
        if (d) closedir(d);
        return names;
    }
};

// What follows the calibration sections in a file of default settings. The spelling "celcius" is
// what the writer puts out and belongs to the file format, so it has to stay as it is here.
const char DEFAULT_TEXT_TAIL[] = "[autodimmer]\n"
                                 "timer=20000\n"
                                 "dimvalue=0\n"
                                 "[countdowntimersettings]\n"
                                 "prealerttime=30000\n"
                                 "prealertinterval=10000\n"
                                 "timeupinterval=10000\n"
                                 "[telemetry]\n"
                                 "temp=celcius\n"
                                 "length=meters\n";
} // namespace

TEST_F(Tx, DefaultsWithoutFiles) {
    EXPECT_EQ(load(nullptr), "");
    const struct Transmitter &t = Transmitter;
    EXPECT_EQ(t.current_model, 1);
    EXPECT_EQ(t.language, 0);
    EXPECT_EQ(t.mode, MODE_2);
    EXPECT_EQ(t.backlight, 5);
    EXPECT_EQ(t.contrast, 5);
    EXPECT_EQ(t.volume, 10);
    EXPECT_EQ(t.batt_alarm, 8000);
    EXPECT_EQ(t.batt_critical, 7500);
    EXPECT_EQ(t.batt_warning_interval, 30);
    EXPECT_EQ(t.splash_delay, 35);
    EXPECT_EQ(t.auto_dimmer.timer, 20000u);
    EXPECT_EQ(t.auto_dimmer.backlight_dim_value, 0);
    EXPECT_EQ(t.countdown_timer_settings.prealert_time, 30000u);
    EXPECT_EQ(t.countdown_timer_settings.prealert_interval, 10000);
    EXPECT_EQ(t.countdown_timer_settings.timeup_interval, 10000);
    EXPECT_EQ(t.telem, 0);
    EXPECT_EQ(t.module_enable[CYRF6936].port, 0xBBBBBBBBu);
    EXPECT_EQ(t.module_enable[CYRF6936].pin, 0x1000);
    for (int m = A7105; m < TX_MODULE_LAST; m++)
        EXPECT_EQ(t.module_enable[m].port, 0u) << "module " << m;
    EXPECT_EQ(t.module_poweramp, 1);
    for (const StickCalibration &c : t.calibration)
        EXPECT_EQ(c.max | c.min | c.zero, 0);

    // Nothing changed, so shutdown writes nothing.
    EXPECT_EQ(save(), "");
    EXPECT_TRUE(entries().empty());
}

TEST_F(Tx, DefaultsAreWrittenAsTheShippedFile) {
    load(nullptr);
    // CONFIG_WriteTx writes although nothing changed since the load, unlike CONFIG_SaveTxIfNeeded;
    // 1 means success.
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    std::string text = read("tx.ini");
    // Compared byte for byte, so a change to a default, to the writer or to the shipped file needs
    // the other two to follow. The literal text below then fixes what both must contain.
    EXPECT_EQ(text, read(CORVANE_SOURCE_DIR "/filesystem/varo10/tx.ini"));
    EXPECT_EQ(entries(), std::set<std::string>{"tx.ini"}) << "no temporary file may be left";

    std::string head = "current_model=1\nlanguage=0\nmusic_shutdown=0\nmode=2\nbrightness=5\ncontrast=5\n"
                       "volume=10\nvibration=0\npower_alarm=0\nbatt_alarm=8000\nbatt_critical=7500\n"
                       "batt_warning_interval=30\nsplash_delay=35\n";
    // Sections count from 1 and the array from 0, so calibration[0] is written as [calibrate1] and
    // calibration[5] as [calibrate6].
    for (int i = 1; i <= 6; i++)
        head += "[calibrate" + std::to_string(i) + "]\n  max=0\n  min=0\n  zero=0\n";
    EXPECT_EQ(text, head + DEFAULT_TEXT_TAIL);
}

TEST_F(Tx, WrittenTextOfChangedSettings) {
    load(nullptr);
    Transmitter.calibration[5] = {4095, 1, 2048};
    // 4000000000 is above 2147483647 and would come out negative if printed as a signed 32-bit
    // number. It also exceeds the 120000 that reading allows: the limits are applied on reading,
    // not on writing.
    Transmitter.auto_dimmer = {4000000000u, 3};
    Transmitter.countdown_timer_settings = {4294967295u, 65535, 1};
    Transmitter.telem = TELEMUNIT_FAREN | TELEMUNIT_FEET;
    Transmitter.mode = MODE_4;
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    std::string text = read("tx.ini");
    EXPECT_NE(text.find("\nmode=4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[calibrate6]\n  max=4095\n  min=1\n  zero=2048\n[autodimmer]\n"
                        "timer=4000000000\ndimvalue=3\n[countdowntimersettings]\nprealerttime=4294967295\n"
                        "prealertinterval=65535\ntimeupinterval=1\n[telemetry]\ntemp=farenheit\n"
                        "length=feet\n"),
              std::string::npos)
        << text;
}

TEST_F(Tx, EverySettingSurvivesARoundTrip) {
    load(nullptr);
    struct Transmitter &t = Transmitter;
    // Each value differs from its default, so a setting that is not written or not read back shows
    // up. Each also lies within the limits for reading; one outside would be changed on loading
    // and print a message.
    t.current_model = 255;
    t.language = 3;
    t.music_shutdown = 1;
    t.mode = MODE_3;
    t.backlight = 9;
    t.contrast = 1;
    t.volume = 0;
    t.vibration_state = 1;
    t.power_alarm = 15;
    t.batt_alarm = 12000;
    t.batt_critical = 6000;
    t.batt_warning_interval = 60;
    t.splash_delay = 0;
    // Different numbers for each index, such as 60005, 105 and 30005 for index 5, reveal swapped
    // sections or keys. 60000 is above 32767, so a signed 16-bit step on the way would spoil it.
    for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++)
        t.calibration[i] = {(u16)(60000 + i), (u16)(100 + i), (u16)(30000 + i)};
    // Field by field: a whole-struct assignment may copy a temporary's padding bytes.
    t.auto_dimmer.timer = 120000;
    t.auto_dimmer.backlight_dim_value = 10;
    t.countdown_timer_settings.prealert_time = 60000;
    t.countdown_timer_settings.prealert_interval = 60000;
    t.countdown_timer_settings.timeup_interval = 250;
    t.telem = TELEMUNIT_FEET;
    // The copy has to be taken before the load, which overwrites the global from the file just
    // written.
    struct Transmitter before = t;
    ASSERT_EQ(CONFIG_WriteTx(), 1);

    EXPECT_EQ(load(nullptr), "");
    EXPECT_TRUE(same(Transmitter, before));
    EXPECT_EQ(save(), "");
    EXPECT_NE(read("tx.ini").find("temp=celcius\nlength=feet\n"), std::string::npos);
}

// The test assigns to Transmitter directly and marks nothing as changed, so a save has to find the
// change by comparing the settings with those last loaded or written.
TEST_F(Tx, SavesOnlyWhenSomethingChanged) {
    load(nullptr);
    save();
    EXPECT_FALSE(exists("tx.ini"));

    Transmitter.volume = 4;
    save();
    EXPECT_NE(read("tx.ini").find("\nvolume=4\n"), std::string::npos);

    // Written means unchanged again.
    remove("tx.ini");
    save();
    EXPECT_FALSE(exists("tx.ini"));

    // A change that is undone before the check is no change.
    Transmitter.calibration[2].zero = 77;
    Transmitter.calibration[2].zero = 0;
    save();
    EXPECT_FALSE(exists("tx.ini"));

    // Any field counts, also ones tx.ini does not hold.
    Transmitter.ignore_src = 1;
    save();
    EXPECT_TRUE(exists("tx.ini"));
}

TEST_F(Tx, ReadingKeysAndMessages) {
    // Taken before the first row writes a tx.ini, because defaults() needs the file to be absent.
    struct Transmitter base = defaults();
    struct Row {
        const char *text;
        const char *console;
        void (*expect)(struct Transmitter &); // applied to the defaults gives the result
    };
    // Sections and keys match in upper or lower case. Messages come in file order and for each bad
    // key, so two keys under [calibrateX] give its message twice. An unknown unit name such as
    // Fahrenheit prints nothing and gives the default unit, and the last of two lines for one key
    // wins.
    const Row rows[] = {
        {"CURRENT_MODEL=7\nVolume=3\nbrightness=10\n", "",
         [](struct Transmitter &t) {
             t.current_model = 7;
             t.volume = 3;
             t.backlight = 10;
         }},
        // Out of range: the nearest end the pages allow, never a wrapped number. Model 0 is the
        // default model, which a save must not overwrite.
        {"current_model=0\n", "tx.ini: current_model=0 is out of range, using 1\n",
         [](struct Transmitter &) {}},
        {"current_model=300\nmode=7\n",
         "tx.ini: current_model=300 is out of range, using 255\ntx.ini: mode=7 is out of range, using 4\n",
         [](struct Transmitter &t) {
             t.current_model = 255;
             t.mode = MODE_4;
         }},
        {"brightness=300\ncontrast=-1\nvolume=11\nvibration=2\nmusic_shutdown=9\npower_alarm=61\n",
         "tx.ini: brightness=300 is out of range, using 10\ntx.ini: contrast=-1 is out of range, using 0\n"
         "tx.ini: volume=11 is out of range, using 10\ntx.ini: vibration=2 is out of range, using 1\n"
         "tx.ini: music_shutdown=9 is out of range, using 1\ntx.ini: power_alarm=61 is out of range, using "
         "60\n",
         [](struct Transmitter &t) {
             // The upper ends differ by key: 10 for brightness and volume, 1 for vibration and
             // music_shutdown, 60 for power_alarm. A contrast of -1 goes to the lower end 0
             // instead of wrapping to a large unsigned number.
             t.backlight = 10;
             t.contrast = 0;
             t.volume = 10;
             t.vibration_state = 1;
             t.music_shutdown = 1;
             t.power_alarm = 60;
         }},
        {"batt_alarm=99999999999\nbatt_critical=-1\nbatt_warning_interval=61\nsplash_delay=256\nlanguage="
         "256\n",
         "tx.ini: batt_alarm=99999999999 is out of range, using 12000\n"
         "tx.ini: batt_critical=-1 is out of range, using 0\n"
         "tx.ini: batt_warning_interval=61 is out of range, using 60\n"
         "tx.ini: splash_delay=256 is out of range, using 255\ntx.ini: language=256 is out of range, using "
         "255\n",
         [](struct Transmitter &t) {
             // 99999999999 does not even fit in 32 bits and must still end at 12000. For language,
             // 256 cut to 8 bits would be 0, which is the default and would hide the mistake.
             t.batt_alarm = 12000;
             t.batt_critical = 0;
             t.batt_warning_interval = 60;
             t.splash_delay = 255;
             t.language = 255;
         }},
        {"[calibrate1]\nmax=65536\n[autodimmer]\ntimer=120001\ndimvalue=11\n[countdowntimersettings]\n"
         "prealerttime=-5\nprealertinterval=60001\ntimeupinterval=70000\n",
         "tx.ini: [calibrate1] max=65536 is out of range, using 65535\n"
         "tx.ini: [autodimmer] timer=120001 is out of range, using 120000\n"
         "tx.ini: [autodimmer] dimvalue=11 is out of range, using 10\n"
         "tx.ini: [countdowntimersettings] prealerttime=-5 is out of range, using 0\n"
         "tx.ini: [countdowntimersettings] prealertinterval=60001 is out of range, using 60000\n"
         "tx.ini: [countdowntimersettings] timeupinterval=70000 is out of range, using 60000\n",
         [](struct Transmitter &t) {
             t.calibration[0].max = 65535;
             t.auto_dimmer.timer = 120000;
             t.auto_dimmer.backlight_dim_value = 10;
             t.countdown_timer_settings.prealert_time = 0;
             t.countdown_timer_settings.prealert_interval = 60000;
             t.countdown_timer_settings.timeup_interval = 60000;
         }},
        {"mode=1\nlanguage=2\nmusic_shutdown=1\nvibration=1\npower_alarm=5\nsplash_delay=0\n", "",
         [](struct Transmitter &t) {
             t.mode = MODE_1;
             t.language = 2;
             t.music_shutdown = 1;
             t.vibration_state = 1;
             t.power_alarm = 5;
             t.splash_delay = 0;
         }},
        {"batt_alarm=9000\nbatt_critical=65535\nbatt_warning_interval=5\n", "",
         [](struct Transmitter &t) {
             t.batt_alarm = 9000;
             // The upper end here is higher than that of batt_alarm, which is cut to 12000: 65535
             // passes without a message.
             t.batt_critical = 65535;
             t.batt_warning_interval = 5;
         }},
        {"[calibrate2]\nmax=100\nMIN=5\nzero=50\n[Calibrate6]\nzero=9\n", "",
         [](struct Transmitter &t) {
             t.calibration[1] = {100, 5, 50};
             t.calibration[5].zero = 9;
         }},
        {"[calibrate7]\nmax=5\n", "calibrate7: Only 6 calibrations are supported\n",
         [](struct Transmitter &) {}},
        {"[calibrateX]\nmax=5\nmin=3\n", "calibrateX: Unknown Calibration\ncalibrateX: Unknown Calibration\n",
         [](struct Transmitter &) {}},
        // Numbers below 1 would index before the table.
        {"[calibrate0]\nmax=5\n[calibrate-1]\nmax=7\nmin=8\nzero=9\n",
         "Unknown values section: calibrate0 key: max\nUnknown values section: calibrate-1 key: max\n"
         "Unknown values section: calibrate-1 key: min\nUnknown values section: calibrate-1 key: zero\n",
         [](struct Transmitter &) {}},
        {"[calibrate]\nmax=1\n[calibrate3]\nfoo=1\n",
         "Unknown values section: calibrate key: max\nUnknown values section: calibrate3 key: foo\n",
         [](struct Transmitter &) {}},
        {"[autodimmer]\ntimer=5000\ndimvalue=2\n[countdowntimersettings]\nprealerttime=1000\n"
         "prealertinterval=200\ntimeupinterval=300\n",
         "",
         [](struct Transmitter &t) {
             t.auto_dimmer.timer = 5000;
             t.auto_dimmer.backlight_dim_value = 2;
             t.countdown_timer_settings.prealert_time = 1000;
             t.countdown_timer_settings.prealert_interval = 200;
             t.countdown_timer_settings.timeup_interval = 300;
         }},
        {"[telemetry]\ntemp=Fahrenheit\nlength=FEET\n", "",
         [](struct Transmitter &t) { t.telem = TELEMUNIT_FEET; }},
        {"[telemetry]\ntemp=FARENHEIT\nlength=metres\n", "",
         [](struct Transmitter &t) { t.telem = TELEMUNIT_FAREN; }},
        {"[telemetry]\ntemp=farenheit\ntemp=celcius\n", "", [](struct Transmitter &) {}},
        {"foo=1\n[autodimmer]\nvolume=3\n[radio]\ntimer=1\n",
         "Unknown values section:  key: foo\nUnknown values section: autodimmer key: volume\n"
         "Unknown values section: radio key: timer\n",
         [](struct Transmitter &) {}},
    };
    // Each round replaces tx.ini and loads into the global that the row before has changed. The
    // result is compared with the untouched base, so every load has to start from the defaults
    // again.
    for (const Row &row : rows) {
        EXPECT_EQ(load(row.text), row.console) << row.text;
        struct Transmitter expected = base;
        row.expect(expected);
        EXPECT_TRUE(same(Transmitter, expected)) << row.text;
        // What was read is the state that counts as unchanged.
        EXPECT_EQ(save(), "") << row.text;
    }
}

TEST_F(Tx, FullDiskLeavesTheOldFileAndTriesAgain) {
    load(nullptr);
    Transmitter.volume = 1;
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    const std::string old = read("tx.ini");

    // A file-size limit fails the writes as a full disk would; root is bound by it too.
    signal(SIGXFSZ, SIG_IGN);
    // Past the limit the system sends SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write returns an error instead.
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &lim), 0);
    rlimit small = lim;
    // The settings text is much longer than 64 bytes, so the write breaks off partway. Only the
    // soft limit is lowered, which lets the process raise it again without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    Transmitter.volume = 2;
    EXPECT_EQ(save(), "tx.ini: File too large\nCouldn't write tx.ini\n");
    // The new text goes to a temporary file first, which replaces tx.ini only once it is complete,
    // so the old settings are still whole.
    EXPECT_EQ(read("tx.ini"), old);
    EXPECT_EQ(entries(), std::set<std::string>{"tx.ini"});
    EXPECT_EQ(CONFIG_WriteTx(), 0);

    // The limit holds for the whole process and would make later tests fail as well. The checks
    // between lowering and restoring it must stay EXPECTs, as a failing ASSERT would leave the
    // test before this line.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    EXPECT_EQ(save(), "") << "the failed save must be retried";
    EXPECT_NE(read("tx.ini").find("\nvolume=2\n"), std::string::npos);
    EXPECT_EQ(save(), "");
}

TEST_F(Tx, FailedReplaceOrOpenIsReportedAndRetried) {
    load(nullptr);
    // tx.ini a folder: the new file cannot be renamed over it.
    ASSERT_EQ(mkdir("tx.ini", 0755), 0);
    // The file inside makes it visible if the failed replacement removes or empties the folder.
    write("tx.ini/keep", "x");
    Transmitter.contrast = 9;
    const char *failed = "tx.ini: Is a directory\nCouldn't write tx.ini\n";
    EXPECT_EQ(save(), failed);
    EXPECT_EQ(read("tx.ini/keep"), "x");
    EXPECT_EQ(entries(), std::set<std::string>{"tx.ini"});
    EXPECT_EQ(save(), failed) << "the next save tries again";

    // The temporary file's place taken by a folder: it cannot be opened.
    ASSERT_EQ(system("rm -rf tx.ini && mkdir tx.ini.tmp"), 0);
    // This text is not loaded; it only shows that the failing save leaves the file alone. Contrast
    // 9 is still unsaved, so the save below does try to write.
    write("tx.ini", "old\n");
    EXPECT_EQ(save(), "tx.ini: Is a directory\nCouldn't open tx.ini\n");
    EXPECT_EQ(read("tx.ini"), "old\n");
}

TEST_F(Tx, ShippedSettingsLoadAsTheDefaults) {
    struct Transmitter base = defaults();
    EXPECT_EQ(load(read(CORVANE_SOURCE_DIR "/filesystem/varo10/tx.ini").c_str()), "");
    EXPECT_TRUE(same(Transmitter, base));
}

TEST(TxBoot, StartAndShutdownLeaveUnchangedSettingsAlone) {
    std::string dir = make_sim_dir("filesystem/varo10");
    // An empty dir would turn the path below into /filesystem/varo10/ at the root of the disk, so
    // the test has to stop here.
    ASSERT_FALSE(dir.empty());
    std::string fs = dir + "/filesystem/varo10/";
    // A comment would be lost by any rewrite, even one with the same settings.
    std::string before = "; my settings\nvolume=7\n" + read_file(fs + "tx.ini");
    // The unnamed stream is closed at the end of this statement, so the whole text is in the file
    // before the simulator reads it.
    std::ofstream(fs + "tx.ini") << before;
    SimRun run = run_sim(dir, "wait 500\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Unknown values section"), std::string::npos) << run.output;
    EXPECT_EQ(read_file(fs + "tx.ini"), before);
    EXPECT_EQ(access((fs + "tx.ini.tmp").c_str(), F_OK), -1);
}
