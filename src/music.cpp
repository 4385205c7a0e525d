// Tunes and beeps: a note list fed to the sound device note by note.
//
// The feeder runs on the sound thread and reads the note list; every tune and beep stops the
// sound first, so the list is never rebuilt while it is being played.
#include "music.h"

#include "config/ini.h"
#include "config/tx.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {
constexpr const char *SOUND_FILE = "media/sound.ini";
constexpr unsigned MAX_NOTES = 100;
constexpr unsigned MAX_BEEPS = MAX_NOTES / 2;
constexpr long MAX_DURATION = 255; // tens of ms, as kept in a note

struct NoteMap {
    char str[4];
    u16 note; // Hz; 0 is a rest
};

// Semitones up from 220 Hz: entry i (from 1) is 440 * 2^((i - 13) / 12) Hz, rounded.
constexpr NoteMap note_map[] = {
    {"xx", 0},    {"a", 220},    {"ax", 233},   {"b", 247},    {"c0", 262},   {"cx0", 277}, {"d0", 294},
    {"dx0", 311}, {"e0", 330},   {"f0", 349},   {"fx0", 370},  {"g0", 392},   {"gx0", 415}, {"a0", 440},
    {"ax0", 466}, {"b0", 494},   {"c1", 523},   {"cx1", 554},  {"d1", 587},   {"dx1", 622}, {"e1", 659},
    {"f1", 698},  {"fx1", 740},  {"g1", 784},   {"gx1", 831},  {"a1", 880},   {"ax1", 932}, {"b1", 988},
    {"c2", 1047}, {"cx2", 1109}, {"d2", 1175},  {"dx2", 1245}, {"e2", 1319},  {"f2", 1397}, {"fx2", 1480},
    {"g2", 1568}, {"gx2", 1661}, {"a2", 1760},  {"ax2", 1865}, {"b2", 1976},  {"c3", 2093}, {"cx3", 2217},
    {"d3", 2349}, {"dx3", 2489}, {"e3", 2637},  {"f3", 2794},  {"fx3", 2960}, {"g3", 3136}, {"gx3", 3322},
    {"a3", 3520}, {"ax3", 3729}, {"b3", 3951},  {"c4", 4186},  {"cx4", 4435}, {"d4", 4699}, {"dx4", 4978},
    {"e4", 5274}, {"f4", 5588},  {"fx4", 5920}, {"g4", 6272},  {"gx4", 6645}, {"a4", 7040}, {"ax4", 7459},
    {"b4", 7902},
};
static_assert(std::size(note_map) == 64);
static_assert(note_map[13].note == 440 && note_map[4].note == 262 && note_map[63].note == 7902);

constexpr const char *music_sections[] = {
    "startup",      "shutdown",     "volume",       "alarm1",       "alarm2",
    "alarm3",       "alarm4",       "batt_alarm",   "done_binding", "timer_warning",
    "key_pressing", "saving",       "max_len",      "telem_alarm1", "telem_alarm2",
    "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
};
static_assert(std::size(music_sections) == MUSIC_TELEMALARM6 + 1);

struct Note {
    u8 note;     // index into note_map
    u8 duration; // tens of ms
};
Note Notes[MAX_NOTES];
u8 num_notes;
u8 next_note;
u8 Volume;

// Transmitter volume 0-10 as 0-100.
unsigned tx_volume() {
    return (Transmitter.volume > 10 ? 10 : Transmitter.volume) * 10;
}

long clamped_number(const char *value, long lo, long hi) {
    errno = 0;
    long v = strtol(value, nullptr, 10);
    if (errno == ERANGE) v = v < 0 ? lo : hi;
    return v < lo ? lo : v > hi ? hi : v;
}

// Index of the note called `name` (any case), or -1.
int find_note(const char *name) {
    for (unsigned i = 0; i < std::size(note_map); i++)
        if (strcasecmp(name, note_map[i].str) == 0) return (int)i;
    return -1;
}

// Durations are given in ms and kept in tens of ms: longer ones get the longest that fits.
u8 note_duration(long msec) {
    long d = msec / 10;
    return (u8)(d < 0 ? 0 : d > MAX_DURATION ? MAX_DURATION : d);
}

int ini_handler(void *user, const char *section, const char *name, const char *value) {
    const char *tune = static_cast<const char *>(user);
    if (strcasecmp(section, tune) != 0) return 1;
    if (strcasecmp(name, "volume") == 0) {
        Volume = (u8)(tx_volume() * clamped_number(value, 0, 100) / 100);
        return 1;
    }
    int note = find_note(name);
    if (note >= 0 && num_notes < MAX_NOTES)
        Notes[num_notes++] = {(u8)note, note_duration(clamped_number(value, -1, 100000))};
    return 1;
}

void start_tune() {
    // A first note of no length would start a stream with nothing to play: the tune is over.
    if (num_notes == 0 || Notes[0].duration == 0) return;
    SOUND_SetFrequency(note_map[Notes[0].note].note, Volume);
    SOUND_Start(Notes[0].duration * 10, next_note_cb);
}
} // namespace

u16 next_note_cb() {
    if (next_note >= num_notes) return 0;
    const Note &n = Notes[next_note++];
    SOUND_SetFrequency(note_map[n.note].note, Volume);
    return n.duration * 10;
}

void MUSIC_Play(enum Music music) {
    SOUND_Stop();
    num_notes = 0;
    next_note = 1;
    Volume = (u8)tx_volume();
    if ((unsigned)music >= std::size(music_sections)) return;
    if (CONFIG_IniParse(SOUND_FILE, ini_handler, (void *)music_sections[music])) {
        tfp_printf("ERROR: Could not read %s\n", SOUND_FILE);
        return;
    }
    start_tune();
}

void MUSIC_Beep(const char *note, u16 duration, u16 interval, u8 count) {
    SOUND_Stop();
    next_note = 1;
    Volume = (u8)tx_volume();
    if (count == 0) {
        num_notes = 0;
        return;
    }
    if (count > MAX_BEEPS) count = MAX_BEEPS;
    int idx = note ? find_note(note) : -1;
    const u8 tone = (u8)(idx < 0 ? 0 : idx);
    for (unsigned i = 0; i < count; i++) {
        Notes[2 * i] = {tone, note_duration(duration)};
        Notes[2 * i + 1] = {0, note_duration(interval)};
    }
    num_notes = (u8)(2 * count);
    start_tune();
}
