// The beeper: sine samples as the window host plays them, and the sim host's recorded tones.
#include "sim_tones.h"
#include "scratch.h"
#include "target/common/emu/sim/sim.h"
#include "target/common/emu/sine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Returns interleaved stereo, so frame i sits at out[2 * i] and out[2 * i + 1]. The buffer starts
// at 99, a value no sine sample can have, so a sample that SINE_Fill left unwritten fails the
// silence checks.
std::vector<float> fill(SineTone &tone, unsigned long frames, u16 (*cb)(void), bool *playing = nullptr) {
    std::vector<float> out(2 * frames, 99.0f);
    bool p = SINE_Fill(tone, out.data(), frames, cb);
    if (playing) *playing = p;
    return out;
}

int feeder_calls;
unsigned feeder_next_freq;
u16 feeder_next_ms;
SineTone *feeder_tone;
// Acts as the end-of-note callback: it sets the next frequency first, then returns the next length
// in ms. The length is cleared on the way out, so a further call returns 0 and ends the tune
// unless the test sets a new one.
u16 feed() {
    feeder_calls++;
    if (feeder_tone)
        SINE_SetFrequency(*feeder_tone, feeder_next_freq, 100);
    else
        SOUND_SetFrequency(feeder_next_freq, 100);
    u16 ms = feeder_next_ms;
    feeder_next_ms = 0;
    return ms;
}

// The feeder starts unused in every test.
class Feeder : public ::testing::Test {
  protected:
    void SetUp() override {
        feeder_calls = 0;
        feeder_next_freq = 0;
        feeder_next_ms = 0;
        feeder_tone = nullptr;
    }
};
using Sine = Feeder;
using SimSoundDevice = Feeder;
} // namespace

TEST_F(Sine, TableHoldsOnePeriodAtTheVolume) {
    SineTone tone{};
    ASSERT_TRUE(SINE_SetFrequency(tone, 441, 50));
    // One period at 44100 samples a second: 44100 / 441 = 100 entries, with the peak at entry 25
    // and the trough at 75.
    EXPECT_EQ(tone.table_size, 100u);
    EXPECT_FLOAT_EQ(tone.sine[0], 0.0f);
    EXPECT_FLOAT_EQ(tone.sine[25], 0.5f);
    EXPECT_FLOAT_EQ(tone.sine[75], -0.5f);

    // Frequency 0 is a rest, which is accepted and fills the whole table with zeros.
    ASSERT_TRUE(SINE_SetFrequency(tone, 0, 80));
    EXPECT_EQ(tone.table_size, SINE_TABLE_SIZE);
    for (float s : tone.sine)
        EXPECT_EQ(s, 0.0f) << "a rest is silent whatever the volume";

    ASSERT_TRUE(SINE_SetFrequency(tone, 441, 250));
    EXPECT_FLOAT_EQ(tone.sine[25], 1.0f) << "volume above 100 must not overdrive the unclipped stream";
}

TEST_F(Sine, TonesOutsideTheTableAreRefused) {
    SineTone tone{};
    // A playable tone comes first, so the first refusal below must also keep the old table from
    // being started.
    ASSERT_TRUE(SINE_SetFrequency(tone, SOUND_MIN_FREQ, 100));
    EXPECT_LE(tone.table_size, SINE_TABLE_SIZE);
    for (unsigned freq : {1u, 100u, SOUND_MIN_FREQ - 1, SOUND_RATE + 1, 100000u}) {
        EXPECT_FALSE(SINE_SetFrequency(tone, freq, 100)) << freq;
        EXPECT_FALSE(SINE_Start(tone, 100)) << freq;
        bool playing = true;
        std::vector<float> out = fill(tone, 64, nullptr, &playing);
        EXPECT_FALSE(playing);
        for (float s : out)
            ASSERT_EQ(s, 0.0f);
    }
}

TEST_F(Sine, NoteEndsAfterItsSamplesAndTheRestIsSilent) {
    SineTone tone{};
    SINE_SetFrequency(tone, 441, 100);
    ASSERT_TRUE(SINE_Start(tone, 100));
    EXPECT_EQ(tone.duration, 4410u);
    bool playing = false;
    // Leaves 10 of the 4410 samples, so the next fill crosses the end of the note at frame 10.
    std::vector<float> out = fill(tone, 4400, nullptr, &playing);
    EXPECT_TRUE(playing);
    EXPECT_EQ(tone.phase, 0u) << "4400 samples are 44 whole periods";
    EXPECT_FLOAT_EQ(out[2 * 25], 1.0f);
    EXPECT_EQ(out[2 * 25], out[2 * 25 + 1]) << "both channels carry the tone";

    out = fill(tone, 64, nullptr, &playing);
    EXPECT_FALSE(playing);
    EXPECT_NE(out[2 * 5], 0.0f);
    for (unsigned i = 10; i < 64; i++)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
}

TEST_F(Sine, FeederChainsNotesAndAnUnplayableOneEndsTheTune) {
    SineTone tone{};
    feeder_tone = &tone;
    SINE_SetFrequency(tone, 441, 100);
    ASSERT_TRUE(SINE_Start(tone, 10)); // 441 samples
    feeder_next_freq = 882;
    feeder_next_ms = 20; // 882 samples
    bool playing = false;
    // One fill spans both notes: 441 frames of the first, then 800 of the second's 882. The first
    // note stops at phase 41 of 100, so the zero at frame 441 shows that the phase was reset.
    std::vector<float> out = fill(tone, 441 + 800, feed, &playing);
    EXPECT_EQ(feeder_calls, 1);
    EXPECT_TRUE(playing);
    EXPECT_EQ(tone.table_size, 50u);
    // The new note starts at the beginning of its own period.
    EXPECT_EQ(out[2 * 441], 0.0f);
    EXPECT_NEAR(out[2 * (441 + 25)], 0.0f, 1e-5);
    // Frame 62 is 12 samples into the second 50-sample period, close to the peak: sin(86.4°) is
    // about 0.998.
    EXPECT_GT(out[2 * (441 + 62)], 0.99f);

    // The next note asks for a tone the table cannot hold.
    feeder_next_freq = 100;
    feeder_next_ms = 500;
    out = fill(tone, 100, feed, &playing); // the 82 samples left, then the feeder
    EXPECT_EQ(feeder_calls, 2);
    EXPECT_FALSE(playing);
    // The tone is local to this test, so the global pointer must not outlive it.
    feeder_tone = nullptr;
}

TEST_F(Sine, ZeroLengthNoteIsNotStarted) {
    SineTone tone{};
    SINE_SetFrequency(tone, 440, 100);
    EXPECT_FALSE(SINE_Start(tone, 0));
    bool playing = true;
    fill(tone, 64, feed, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(feeder_calls, 0);
}

class SimSound : public Feeder {
  protected:
    // Tones are stamped with virtual time, so tests compare against t0 rather than absolute
    // values.
    void SetUp() override {
        Feeder::SetUp();
        SOUND_Init();
        SIM_Advance(1000);
        t0 = SIM_Now();
    }
    u32 t0 = 0;
};

TEST_F(SimSound, RecordsTonesOnVirtualTime) {
    SOUND_SetFrequency(440, 70);
    feeder_next_freq = 0;
    feeder_next_ms = 30;
    SOUND_Start(50, feed);
    SIM_Advance(49);
    EXPECT_EQ(feeder_calls, 0);
    EXPECT_TRUE(SIM_SoundPlaying());
    SIM_Advance(1);
    EXPECT_EQ(feeder_calls, 1);
    SIM_Advance(100);
    EXPECT_EQ(feeder_calls, 2);
    EXPECT_FALSE(SIM_SoundPlaying());
    // The rest is recorded with volume 0 although the feeder asked for 100. It ends at t0 + 80,
    // where the second feeder call returns 0. The clock has reached t0 + 150 by now, which is the
    // start time expected of the next tone.
    EXPECT_EQ(SIM_Tones(), (std::vector<SimTone>{{440, 70, 50, t0}, {0, 0, 30, t0 + 50}}));

    SIM_ClearTones();
    SOUND_SetFrequency(3951, 100);
    SOUND_StartWithoutVibrating(100, nullptr);
    SIM_Advance(100);
    EXPECT_FALSE(SIM_SoundPlaying());
    EXPECT_EQ(SIM_Tones(), (std::vector<SimTone>{{3951, 100, 100, t0 + 150}}));
}

TEST_F(SimSound, NewToneReplacesTheRunningOne) {
    SOUND_SetFrequency(440, 50);
    SOUND_Start(1000, feed);
    SIM_Advance(10);
    // Setting a frequency already stops the running tone, before any new start.
    SOUND_SetFrequency(1000, 50);
    EXPECT_FALSE(SIM_SoundPlaying());
    SOUND_StartWithoutVibrating(100, nullptr);
    SIM_Advance(2000);
    EXPECT_EQ(feeder_calls, 0) << "the replaced tune is not fed any more";
    ASSERT_EQ(SIM_Tones().size(), 2u);
    SOUND_Start(100, nullptr);
    SOUND_Stop();
    SIM_Advance(200);
    EXPECT_FALSE(SIM_SoundPlaying());
}

TEST_F(SimSound, UnplayableRequestsEndTheTune) {
    SOUND_SetFrequency(176, 50);
    SOUND_Start(100, feed);
    SOUND_SetFrequency(440, 50);
    SOUND_Start(0, feed);
    EXPECT_FALSE(SIM_SoundPlaying());
    EXPECT_TRUE(SIM_Tones().empty());

    // The 440 Hz set above still holds after the zero-length start, so this note plays and is the
    // only one recorded; the feeder's 150 Hz is refused.
    SOUND_Start(100, feed);
    feeder_next_freq = 150;
    feeder_next_ms = 100;
    SIM_Advance(1000);
    EXPECT_EQ(feeder_calls, 1);
    EXPECT_FALSE(SIM_SoundPlaying());
    EXPECT_EQ(SIM_Tones().size(), 1u);
}

TEST_F(SimSoundDevice, WithoutOutputDeviceSoundStaysOff) {
    // Must precede SOUND_Init, which reports the absent device; hence the plain Feeder fixture,
    // which doesn't initialise sound.
    SIM_SoundDevice(false);
    EXPECT_EQ(console_of([&] { SOUND_Init(); }), "Error: No default output device.\n");
    SOUND_SetFrequency(440, 50);
    SOUND_Start(100, feed);
    SIM_Advance(200);
    EXPECT_TRUE(SIM_Tones().empty());
    EXPECT_EQ(feeder_calls, 0);
}
