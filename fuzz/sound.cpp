// Fuzzes the tune file: the input becomes "media/sound.ini" and every tune in it is played.
#include "config/tx.h"
#include "music.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {
char dir[] = "/tmp/fuzz_sound_XXXXXX";
int home = -1; // the folder libFuzzer runs in; its corpus paths are relative to it
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || !mkdtemp(dir) || chdir(dir) != 0 || mkdir("media", 0700) != 0 || fchdir(home) != 0)
        abort();
    // The player reports bad files on the console, once per input.
    if (!freopen("/dev/null", "w", stdout)) abort();
    Transmitter.volume = 10;
    SOUND_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
    if (chdir(dir) != 0) abort();
    FILE *fh = fopen("media/sound.ini", "wb");
    if (!fh || fwrite(data, 1, size, fh) != size || fclose(fh) != 0) abort();
    for (int m = MUSIC_STARTUP; m <= MUSIC_TELEMALARM6; m++) {
        MUSIC_Play(static_cast<enum Music>(m));
        // Feed the whole tune as the sound device would; a tune holds at most 100 notes, so
        // one that goes on longer would play forever.
        int notes = 1;
        while (next_note_cb())
            if (++notes > 100) abort();
    }
    if (fchdir(home) != 0) abort();
    return 0;
}
