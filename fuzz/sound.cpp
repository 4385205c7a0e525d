// Fuzzes the tune file: the input becomes "media/sound.ini" and every tune in it is played.
#include "config/tx.h"
#include "music.h"

#include "fuzz_dir.h"

#include <cstdint>
#include <sys/stat.h>

namespace {
void remove_media() {
    remove("media/sound.ini");
    rmdir("media");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    if (mkdir("media", 0700) != 0) abort();
    atexit(remove_media); // runs before the scratch folder is removed
    Transmitter.volume = 10;
    SOUND_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("media/sound.ini", data, size);
    for (int m = MUSIC_STARTUP; m <= MUSIC_TELEMALARM6; m++) {
        MUSIC_Play(static_cast<enum Music>(m));
        // Feed the whole tune as the sound device would; a tune holds at most 100 notes, so
        // one that goes on longer would play forever.
        int notes = 1;
        while (next_note_cb())
            if (++notes > 100) abort();
    }
    return 0;
}
