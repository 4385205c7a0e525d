// The beeper's tone: one period of a sine in a table, played sample by sample.
//
// The window host's sound device feeds these samples to the sound card; they live apart from
// the audio library so that tests can play them too.
#pragma once

#ifdef CORVANE_FIRMWARE
#error "a host header: firmware code sees the host through target.h only"
#endif

#include "common.h"

constexpr unsigned SOUND_RATE = 44100;
constexpr unsigned SINE_TABLE_SIZE = 250;
// The lowest tone whose period fits the table. Lower requests end the tune instead of
// running past the table; the lowest note of the tunes is 220 Hz.
constexpr unsigned SOUND_MIN_FREQ = 177;
static_assert(SOUND_RATE / SOUND_MIN_FREQ <= SINE_TABLE_SIZE);

struct SineTone {
    float sine[SINE_TABLE_SIZE];
    unsigned table_size; // samples in one period; 0 when the prepared tone cannot be played
    unsigned phase;      // position in the period
    u32 duration;        // samples left in the current note
};

// A frequency of 0 is silence. Returns false (and leaves nothing to play) for a tone that
// cannot be played: below SOUND_MIN_FREQ or above the sample rate.
bool SINE_SetFrequency(SineTone &tone, unsigned freq, unsigned volume);
// Begins a note of `msec` ms with the prepared tone; false when there is nothing to play.
bool SINE_Start(SineTone &tone, unsigned msec);
// Writes `frames` stereo frames to `out`. When a note ends, `next_note_cb` (if any) prepares
// the next tone and returns its length in ms. Returns false once the tune is over; the rest of
// the buffer is then silent.
bool SINE_Fill(SineTone &tone, float *out, unsigned long frames, u16 (*next_note_cb)(void));
