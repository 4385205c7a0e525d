// Tunes from "media/sound.ini" and beeps.
#pragma once

#include "common.h"

enum Music {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
};

// Plays the tune of `music` from "media/sound.ini", read afresh every time.
void MUSIC_Play(enum Music music);
// Plays `count` beeps (at most 50) of `note`, each `duration` ms long and followed by
// `interval` ms of rest.
void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count);
// The note feeder of the sound device: prepares the next tone and returns its length in ms,
// or 0 when the tune is over.
u16 next_note_cb();
