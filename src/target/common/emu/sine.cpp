// Sine samples for the beeper.
#include "target/common/emu/sine.h"

#include <cmath>

namespace {
u32 samples(unsigned msec) {
    return (u32)((unsigned long long)msec * SOUND_RATE / 1000);
}
} // namespace

bool SINE_SetFrequency(SineTone &tone, unsigned freq, unsigned volume) {
    if (freq && (freq < SOUND_MIN_FREQ || freq > SOUND_RATE)) {
        tone.table_size = 0;
        return false;
    }
    if (volume > 100) volume = 100;
    if (freq == 0) {
        tone.table_size = SINE_TABLE_SIZE;
        volume = 0;
    } else {
        tone.table_size = SOUND_RATE / freq;
    }
    const float amplitude = volume / 100.0f;
    for (unsigned i = 0; i < tone.table_size; i++)
        tone.sine[i] = amplitude * (float)sin(2.0 * M_PI * i / tone.table_size);
    // The phase runs on into the new tone, but stays inside its period.
    tone.phase %= tone.table_size;
    return true;
}

bool SINE_Start(SineTone &tone, unsigned msec) {
    tone.duration = samples(msec);
    // A note of no samples would count down past zero and play for hours.
    return tone.table_size && tone.duration;
}

bool SINE_Fill(SineTone &tone, float *out, unsigned long frames, u16 (*next_note_cb)(void)) {
    unsigned long i = 0;
    bool playing = tone.table_size && tone.duration;
    while (playing && i < frames) {
        out[2 * i] = out[2 * i + 1] = tone.sine[tone.phase];
        i++;
        tone.phase++;
        if (--tone.duration == 0) {
            u16 next = next_note_cb ? next_note_cb() : 0;
            tone.duration = samples(next);
            tone.phase = 0;
            playing = tone.table_size && tone.duration;
        }
        if (tone.phase >= tone.table_size) tone.phase -= tone.table_size;
    }
    for (; i < frames; i++)
        out[2 * i] = out[2 * i + 1] = 0.0f;
    return playing;
}
