// The beeper on the sound card, through PortAudio.
//
// Each note's samples come from the shared sine generator; the stream callback plays them and
// asks the music player for the next note. Without an output device sound is switched off
// once, with one line on the console, and every later call does nothing.
#include "target/common/emu/sine.h"

#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr unsigned long FRAMES_PER_BUFFER = 64;

struct {
    PaStreamParameters outputParameters;
    PaStream *stream;
    SineTone tone;
    u16 (*next_note_cb)(void);
    u8 enable;
} paData;

// True on the audio library's thread while the stream callback runs (the note feeder calls
// SOUND_SetFrequency from there).
thread_local bool in_callback;

// The audio library probes every sound system it knows when it starts, and each one that is
// missing (no sound card, no sound server) writes screens of diagnostics to stderr. Our own
// message says what matters, so stderr is muted for the duration of the probe.
class QuietStderr {
  public:
    QuietStderr() {
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        int devnull = open("/dev/null", O_WRONLY);
        if (saved >= 0 && devnull >= 0) dup2(devnull, STDERR_FILENO);
        if (devnull >= 0) close(devnull);
    }
    ~QuietStderr() {
        fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved;
};

int paCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
               PaStreamCallbackFlags, void *user) {
    auto *data = static_cast<decltype(paData) *>(user);
    in_callback = true;
    bool more = SINE_Fill(data->tone, static_cast<float *>(output), frames, data->next_note_cb);
    in_callback = false;
    return more ? paContinue : paComplete;
}

void stop_stream() {
    if (!paData.stream) return;
    Pa_StopStream(paData.stream);
    Pa_CloseStream(paData.stream);
    paData.stream = nullptr;
}
} // namespace

void SOUND_Init() {
    paData = {};
    PaError err;
    {
        QuietStderr quiet;
        err = Pa_Initialize();
    }
    if (err != paNoError) {
        tfp_printf("Sound initialization failed.  Disabling sound\n");
        return;
    }
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        tfp_printf("Error: No default output device.\n");
        Pa_Terminate();
        return;
    }
    paData.outputParameters.device = device;
    paData.outputParameters.channelCount = 2;
    paData.outputParameters.sampleFormat = paFloat32;
    paData.outputParameters.suggestedLatency = info->defaultLowOutputLatency;
    paData.outputParameters.hostApiSpecificStreamInfo = nullptr;
    paData.enable = 1;
}

void SOUND_SetFrequency(unsigned freq, unsigned volume) {
    // The stream reads the table; a tone prepared from outside the feeder replaces the
    // running one, so stop it before the table changes under it.
    if (!in_callback) stop_stream();
    SINE_SetFrequency(paData.tone, freq, volume);
}

void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void)) {
    if (!paData.enable) return;
    stop_stream();
    if (!SINE_Start(paData.tone, msec)) return;
    paData.next_note_cb = next_note_cb;
    PaError err = Pa_OpenStream(&paData.stream, nullptr, &paData.outputParameters, SOUND_RATE,
                                FRAMES_PER_BUFFER, paClipOff, paCallback, &paData);
    if (err == paNoError) err = Pa_StartStream(paData.stream);
    if (err != paNoError) {
        tfp_printf("Sound Failed.  Disabling\n");
        if (paData.stream) Pa_CloseStream(paData.stream);
        paData.stream = nullptr;
        paData.enable = 0;
        Pa_Terminate();
    }
}

void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void)) {
    SOUND_Start(msec, next_note_cb);
}

void SOUND_Stop() {
    stop_stream();
}
