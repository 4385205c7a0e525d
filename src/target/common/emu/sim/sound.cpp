// The headless host's beeper: tones are played on virtual time and recorded, not heard.
//
// A note ends when virtual time reaches its end (SIM_SoundAdvance runs after the tick, at the
// latest at that millisecond); the feeder is then asked for the next one, exactly as the
// sound card's stream callback asks it on the window host.
#include "target/common/emu/sim/sim.h"
#include "target/common/emu/sine.h"

namespace {
struct {
    bool device = true; // an output device exists
    bool enable;        // sound available (after SOUND_Init)
    SineTone tone;      // the prepared tone; shares the window host's rules for what can play
    unsigned freq, volume;
    bool playing;
    bool in_feeder;
    u32 note_end;
    u16 (*feeder)(void);
} snd;
std::vector<SimTone> tones;

void record(unsigned msec) {
    tones.push_back({snd.freq, snd.volume, msec, SIM_Now()});
}
} // namespace

void SIM_ResetSound() {
    snd = {};
    snd.device = true;
    std::vector<SimTone>().swap(tones);
}

void SIM_SoundDevice(bool present) {
    snd.device = present;
}
const std::vector<SimTone> &SIM_Tones() {
    return tones;
}
void SIM_ClearTones() {
    tones.clear();
}
bool SIM_SoundPlaying() {
    return snd.playing;
}

void SOUND_Init() {
    snd.enable = false;
    snd.playing = false;
    if (!snd.device) {
        tfp_printf("Error: No default output device.\n");
        return;
    }
    snd.enable = true;
}

void SOUND_SetFrequency(unsigned freq, unsigned volume) {
    // As on the window host: a new tone from outside the feeder replaces the running one.
    if (!snd.in_feeder) SOUND_Stop();
    SINE_SetFrequency(snd.tone, freq, volume);
    snd.freq = freq;
    snd.volume = freq == 0 ? 0 : volume > 100 ? 100 : volume;
}

void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void)) {
    if (!snd.enable) return;
    SOUND_Stop();
    if (!SINE_Start(snd.tone, msec)) return;
    snd.feeder = next_note_cb;
    snd.note_end = SIM_Now() + msec;
    snd.playing = true;
    record(msec);
}

void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) {
    SOUND_Start(msec, next_note_cb);
}

void SOUND_Stop() {
    snd.playing = false;
}

bool SIM_SoundNextEnd(u32 *at) {
    if (!snd.playing) return false;
    *at = snd.note_end;
    return true;
}

void SIM_SoundAdvance(u32 now) {
    if (!snd.playing || (s32)(now - snd.note_end) < 0) return;
    u16 next = 0;
    if (snd.feeder) {
        snd.in_feeder = true;
        next = snd.feeder();
        snd.in_feeder = false;
    }
    if (!SINE_Start(snd.tone, next)) {
        snd.playing = false;
        return;
    }
    snd.note_end = now + next;
    record(next);
}
