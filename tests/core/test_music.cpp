// Beeps and tunes, heard through the sim host's recorded tones.
#include "config/tx.h"
#include "music.h"
#include "sim_tones.h"
#include "target/common/emu/sim/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
using Tones = std::vector<SimTone>;

// Each test starts at volume 10 with one second of virtual time gone since SOUND_Init, and t0
// holds that moment so expected start times can be written as offsets from it.
class MusicPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        Transmitter.volume = 10;
        SOUND_Init();
        SIM_Advance(1000);
        t0 = SIM_Now();
    }
    u32 t0 = 0;
};
} // namespace

TEST_F(MusicPlayer, EveryNoteNameBeepsItsSemitone) {
    std::vector<std::string> names = {"a", "ax", "b"};
    for (const char *octave : {"0", "1", "2", "3", "4"})
        for (const char *n : {"c", "cx", "d", "dx", "e", "f", "fx", "g", "gx", "a", "ax", "b"})
            names.push_back(std::string(n) + octave);
    // Three names without an octave plus 5 octaves of 12 semitones make 63.
    ASSERT_EQ(names.size(), 63u);
    for (unsigned i = 1; i <= names.size(); i++) {
        SIM_ClearTones();
        MUSIC_Beep(names[i - 1].c_str(), 10, 10, 1);
        ASSERT_FALSE(SIM_Tones().empty());
        // The list rises one semitone per entry and a0 is entry 13, so it gives 440 Hz. Entry 1,
        // "a", lies 12 semitones lower at 220 Hz.
        EXPECT_EQ(SIM_Tones()[0].freq, (unsigned)std::lround(440.0 * std::pow(2.0, (i - 13.0) / 12.0)))
            << names[i - 1];
    }
    // Upper case still matches: Cx3 is entry 41, 28 semitones above a0, hence 2217 Hz. A name
    // outside the table, such as c5, still records a tone, with frequency 0.
    for (const char *name : {"A0", "Cx3", "xx", "h2", "", "c5"}) {
        SIM_ClearTones();
        MUSIC_Beep(name, 10, 10, 1);
        ASSERT_FALSE(SIM_Tones().empty());
        EXPECT_EQ(SIM_Tones()[0].freq, name[0] == 'A' ? 440u : name[0] == 'C' ? 2217u : 0u) << name;
    }
}

TEST_F(MusicPlayer, BeepsWithPauses) {
    Transmitter.volume = 7;
    MUSIC_Beep("d2", 100, 100, 3);
    SIM_Advance(1000);
    // The fields are frequency, volume, length and start. Volume 7 becomes 70, and the last beep
    // gets its rest too, so three beeps fill 600 ms.
    EXPECT_EQ(SIM_Tones(), (Tones{{1175, 70, 100, t0},
                                  {0, 0, 100, t0 + 100},
                                  {1175, 70, 100, t0 + 200},
                                  {0, 0, 100, t0 + 300},
                                  {1175, 70, 100, t0 + 400},
                                  {0, 0, 100, t0 + 500}}));
    EXPECT_FALSE(SIM_SoundPlaying());
}

TEST_F(MusicPlayer, BeepLimits) {
    MUSIC_Beep("a0", 10, 10, 200);
    SIM_Advance(5000);
    EXPECT_EQ(SIM_Tones().size(), 100u) << "at most 50 beeps with their rests";

    SIM_ClearTones();
    MUSIC_Beep("a0", 60000, 100, 1);
    ASSERT_EQ(SIM_Tones().size(), 1u);
    EXPECT_EQ(SIM_Tones()[0].msec, 2550u) << "the longest note that fits";

    // A count of 0 only stops what plays.
    MUSIC_Beep("a0", 10, 10, 0);
    EXPECT_FALSE(SIM_SoundPlaying());
    SIM_Advance(3000);
    // The wait outlasts the stopped beep, so a rest still queued behind it would appear as a
    // second entry.
    EXPECT_EQ(SIM_Tones().size(), 1u);

    // A beep shorter than 10 ms has no length: nothing plays.
    MUSIC_Beep("a0", 9, 100, 3);
    SIM_Advance(1000);
    EXPECT_EQ(SIM_Tones().size(), 1u);
    EXPECT_FALSE(SIM_SoundPlaying());
}

TEST_F(MusicPlayer, VolumeFollowsTheTransmitterAndStaysInRange) {
    for (u8 v : {0, 3, 10, 11, 255}) {
        Transmitter.volume = v;
        SIM_ClearTones();
        MUSIC_Beep("a0", 100, 100, 1);
        ASSERT_EQ(SIM_Tones().size(), 1u);
        // Each volume step counts 10 up to 100: 3 gives 30, while 11 and 255 both give 100.
        EXPECT_EQ(SIM_Tones()[0].volume, v > 10 ? 100u : v * 10u) << (int)v;
    }
}
