// Tunes read from "media/sound.ini", heard through the sim host's recorded tones.
#include "config/tx.h"
#include "scratch.h"
#include "music.h"
#include "sim_runner.h"
#include "sim_tones.h"
#include "target/common/emu/sim/sim.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {
using Tones = std::vector<SimTone>;

// Runs each test in a fresh folder holding the tune file it writes.
class Tunes : public ::testing::Test {
  protected:
    // The tune file is found by a relative path, so the test must change into its new folder
    // before anything is written or played. The media folder has to exist because opening a file
    // for writing does not create it.
    void SetUp() override {
        dir = make_sim_dir("");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(system("mkdir media"), 0);
        Transmitter.volume = 10;
        SOUND_Init();
        SIM_Advance(1000);
    }
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before the next tune is read. Opening it truncates the file, which lets a test call this
    // again to replace the tunes.
    void write_tunes(const std::string &text) { std::ofstream("media/sound.ini") << text; }
    // Plays `music` to its end and returns what was heard, timed from the start of the tune;
    // the console output goes to `console`.
    Tones play(enum Music music, std::string *console = nullptr) {
        SIM_ClearTones();
        u32 t0 = SIM_Now();
        std::string out = console_of([&] { MUSIC_Play(music); });
        if (console) *console = out;
        // The bound keeps a tune that does not end from hanging the test. It leaves room for the
        // longest one: 100 notes of 2550 ms take 255 of the 300 seconds.
        for (int i = 0; i < 300 && SIM_SoundPlaying(); i++)
            SIM_Advance(1000);
        EXPECT_FALSE(SIM_SoundPlaying()) << "the tune must end";
        Tones tones = SIM_Tones();
        // Only the copy is shifted; SIM_Tones() keeps its absolute times.
        for (SimTone &t : tones)
            t.start -= t0;
        return tones;
    }
    std::string dir;
};
} // namespace

TEST_F(Tunes, NotesPlayInLineOrder) {
    write_tunes("[startup]\nc1=200\ne1=400\n");
    EXPECT_EQ(play(MUSIC_STARTUP), (Tones{{523, 100, 200, 0}, {659, 100, 400, 200}}));
}

TEST_F(Tunes, OnlyTheTunesSectionCountsAndCaseDoesNotMatter) {
    write_tunes("; tunes\n"
                "a0=100\n"
                "[shutdown]\nb0=100\n"
                "[STARTUP]\nC1=100 ; first\nvibrate=1\nxx=50\n"
                "[alarm1]\nd1=100\n"
                "[startup]\nE1:100\n");
    // Both [startup] parts join into one tune, and a colon separates as well as an equals sign.
    // The unknown name xx becomes a 50 ms rest, so the last note starts at 150, while vibrate adds
    // no tone and does not end the tune.
    EXPECT_EQ(play(MUSIC_STARTUP), (Tones{{523, 100, 100, 0}, {0, 0, 50, 100}, {659, 100, 100, 150}}));
    EXPECT_EQ(play(MUSIC_ALARM1), (Tones{{587, 100, 100, 0}}));
    EXPECT_TRUE(play(MUSIC_TELEMALARM6).empty()) << "a missing section is silence";
}

TEST_F(Tunes, VolumeScalesTheTransmitterVolume) {
    // The expected value is tx * 10 * volume / 100, with volume held to 0..100: tx 5 at "50" gives
    // 25. Text that is not a number counts as 0.
    struct Case {
        u8 tx;
        const char *volume;
        unsigned expect;
    } cases[] = {
        {5, "50", 25},    {5, "100", 50}, {10, "0", 0},
        {10, "101", 100}, {7, "255", 70}, {7, "256", 70}, // beyond 8 bits still counts as the most
        {7, "-5", 0},     {3, "abc", 0},  {10, "99999999999999999999", 100},
    };
    for (const Case &c : cases) {
        Transmitter.volume = c.tx;
        write_tunes(std::string("[saving]\nvolume=") + c.volume + "\na0=100\n");
        Tones t = play(MUSIC_SAVING);
        // A silent note is still recorded, so the volume 0 cases find one tone as well.
        ASSERT_EQ(t.size(), 1u) << c.volume;
        EXPECT_EQ(t[0].volume, c.expect) << "tx " << (int)c.tx << ", volume=" << c.volume;
    }
}

TEST_F(Tunes, DurationsAreKeptInTensOfMilliseconds) {
    write_tunes("[startup]\nc1=15\nd1=2550\ne1=2560\nf1=99999999999999999999\n");
    Tones t = play(MUSIC_STARTUP);
    ASSERT_EQ(t.size(), 4u);
    // 15 ms loses its remainder and becomes one step of ten. 2550 ms is 255 steps, and 2560 would
    // need 256.
    EXPECT_EQ(t[0].msec, 10u);
    EXPECT_EQ(t[1].msec, 2550u);
    EXPECT_EQ(t[2].msec, 2550u) << "a longer note gets the longest that fits";
    EXPECT_EQ(t[3].msec, 2550u);
}

TEST_F(Tunes, NoteWithoutLengthEndsTheTune) {
    write_tunes("[startup]\nc1=100\nd1=9\ne1=100\n"
                "[shutdown]\nc1=9\nd1=100\n"
                "[alarm2]\nc1=-100\nd1=100\n");
    // The 9 ms note has zero whole tens and ends the tune there, so e1 is not heard although its
    // own length is valid.
    EXPECT_EQ(play(MUSIC_STARTUP), (Tones{{523, 100, 100, 0}}));
    EXPECT_TRUE(play(MUSIC_SHUTDOWN).empty()) << "a first note of no length must not start the stream";
    // A negative length counts as no length; it must not wrap round to a long note.
    EXPECT_TRUE(play(MUSIC_ALARM2).empty());
}

TEST_F(Tunes, AtMostOneHundredNotes) {
    std::string text = "[alarm3]\n";
    // The same two names repeat throughout, so this also needs every line to count as its own note
    // rather than replace an earlier one with the same key.
    for (int i = 0; i < 150; i++)
        text += i % 2 ? "c1=10\n" : "d1=10\n";
    write_tunes(text);
    EXPECT_EQ(play(MUSIC_ALARM3).size(), 100u);
}

TEST_F(Tunes, UnreadableFileIsReportedAndSilent) {
    std::string console;
    // No tune file has been written yet; SetUp made just the empty media folder.
    EXPECT_TRUE(play(MUSIC_STARTUP, &console).empty());
    EXPECT_EQ(console, "ERROR: Could not read media/sound.ini\n");

    // The bad line stands in another section, after the complete startup tune, so notes that were
    // read before it must not be played either.
    write_tunes("[startup]\nc1=100\n[alarm1]\nthis line has no separator\n");
    EXPECT_TRUE(play(MUSIC_STARTUP, &console).empty()) << "a malformed line anywhere stops the tune";
    EXPECT_EQ(console, "ERROR: Could not read media/sound.ini\n");
}

TEST_F(Tunes, FileIsReadAfreshForEveryTune) {
    write_tunes("[volume]\na1=100\n");
    // at(0) throws on an empty list, so a silent tune fails the test instead of reading past the
    // end.
    EXPECT_EQ(play(MUSIC_VOLUME).at(0).freq, 880u);
    write_tunes("[volume]\nb1=100\n");
    EXPECT_EQ(play(MUSIC_VOLUME).at(0).freq, 988u);
}

TEST_F(Tunes, NewTuneReplacesTheRunningOne) {
    write_tunes("[startup]\nc1=1000\nd1=1000\n[key_pressing]\nc3=30\n");
    // MUSIC_Play is called directly because play() would wait for the tune to finish. After 500 ms
    // the first note is half done and d1 is still to come.
    MUSIC_Play(MUSIC_STARTUP);
    SIM_Advance(500);
    EXPECT_EQ(play(MUSIC_KEY_PRESSING), (Tones{{2093, 100, 30, 0}}));
    SIM_Advance(3000);
    // Three more seconds would bring out d1 if the replaced tune were still queued.
    EXPECT_EQ(SIM_Tones().size(), 1u);
}

TEST_F(Tunes, WithoutSoundTheFileIsStillRead) {
    // The device is switched off before SOUND_Init runs again, so that initialisation meets the
    // missing device. Its console output is captured and dropped to keep it out of the later
    // comparisons.
    SIM_SoundDevice(false);
    console_of([&] { SOUND_Init(); });
    write_tunes("[startup]\nc1=100\n");
    std::string console;
    EXPECT_TRUE(play(MUSIC_STARTUP, &console).empty());
    EXPECT_EQ(console, "");
    write_tunes("[startup]\nc1=100\nnonsense\n");
    play(MUSIC_STARTUP, &console);
    // The error shows that the file is parsed even though no tone could be played.
    EXPECT_EQ(console, "ERROR: Could not read media/sound.ini\n");
}

TEST_F(Tunes, ShippedFileHasATuneForEveryEvent) {
    // The source folder is a string literal joined to its neighbours at compile time; the single
    // quotes keep a path with spaces in one piece for the shell.
    ASSERT_EQ(system("cp '" CORVANE_SOURCE_DIR "/filesystem/varo10/media/sound.ini' media/"), 0);
    // The loop relies on the tune numbers being consecutive from the first to the last event.
    for (int m = MUSIC_STARTUP; m <= MUSIC_TELEMALARM6; m++) {
        std::string console;
        Tones t = play(static_cast<enum Music>(m), &console);
        EXPECT_EQ(console, "") << "tune " << m;
        EXPECT_FALSE(t.empty()) << "tune " << m;
        unsigned total = 0;
        for (const SimTone &tone : t)
            total += tone.msec;
        // Rests count towards the total as well as notes.
        EXPECT_LE(total, 2000u) << "tune " << m << " should be short";
    }
}

// This one runs the simulator through run_sim instead of the fixture. It checks the exit status
// and that no read error was printed; the tones themselves are not compared.
TEST(TunesBoot, StartupTuneIsReadFromTheShippedFiles) {
    std::string dir = make_sim_dir("filesystem/varo10");
    SimRun run = run_sim(dir, "wait 1000\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Could not read"), std::string::npos) << run.output;
}
