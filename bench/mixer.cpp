// One full channel evaluation on a full model: 88 mixers over every output and virtual
// channel, every curve type, every combining rule, swash mixing, trims and output stages.
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "target/emu_varo10/gui.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {
void full_model() {
    memset(&Model, 0, sizeof Model);
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.mode = MODE_2;
    Model.mixer_mode = MIXER_ADVANCED;
    Model.swash_type = SWASH_TYPE_120;
    Model.swash_invert = 0x02;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 60;
    for (auto &p : Model.ppm_map)
        p = -1;
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        struct Limit &l = Model.limits[ch];
        MIXER_SetDefaultLimit(&l);
        l.speed = ch % 3 == 0 ? 20 : 0;
        l.subtrim = (s16)(ch * 7 - 30);
        l.servoscale_neg = ch % 2 ? 80 : 0;
        l.flags = ch % 4 == 1 ? CH_REVERSE : 0;
        l.safetysw = ch == 3 ? (u8)(0x80 | INP_RUD_DR0) : 0;
        l.safetyval = -100;
    }
    for (int i = 0; i < NUM_TRIMS; i++) {
        Model.trims[i].src = i < 4 ? i + 1 : 21 + i;
        Model.trims[i].step = i % 2 ? 1 : 10;
        Model.trims[i].value[0] = (s8)(i * 3 - 10);
        Model.trims[i].sw = i == 0 ? INP_FMOD0 : 0;
    }
    // Ch1-Ch3 are the swash servos; every other output and every virtual channel gets mixers.
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    for (int d = 3; d < NUM_CHANNELS; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    const int dests = NUM_CHANNELS - 3;
    for (int i = 0; i < NUM_MIXERS; i++) {
        struct Mixer &m = Model.mixers[i];
        int d = 3 + i % dests;
        bool first = i < dests;
        m.dest = d;
        // Sticks and switches, and for later mixers the virtual channels (the swash inputs).
        m.src = first ? 1 + i % 6 : (i % 5 == 0 ? 33 + i % 10 : 1 + i % 20);
        if (i % 7 == 3) m.src |= 0x80;
        m.sw = i % 6 == 5 ? (u8)(7 + i % 14) : 0;
        m.scalar = (s8)(50 + i % 75);
        m.offset = (s8)(i % 11 - 5);
        int type = i % 15;
        m.curve.type = type | (i % 2 ? 0x80 : 0);
        for (int p = 0; p < MAX_POINTS; p++)
            m.curve.points[p] = (s8)((p * 37 + i * 11) % 200 - 100);
        if (type == CURVE_DEADBAND) m.curve.points[0] = m.curve.points[1] = 50;
        int mux = first ? MUX_REPLACE : i % MUX_LAST;
        m.flags = mux | (i % 3 ? 0x10 : 0);
    }
    MIXER_SetMixers(nullptr, 0);
    MIXER_Init();
    gui.aileron = 7;
    gui.elevator = 3;
    gui.throttle = 6;
    gui.rudder = 4;
    gui.aux4 = 8;
    gui.aux5 = 2;
    gui.fmod = 1;
}

void BM_MixerCalcChannels(benchmark::State &state) {
    full_model();
    int used = 0;
    for (const struct Mixer &m : Model.mixers)
        used += (m.src & 0x7F) != 0;
    if (used != NUM_MIXERS) {
        state.SkipWithError("the model does not hold 88 mixers");
        return;
    }
    unsigned n = 0;
    for (auto _ : state) {
        // Move a stick now and then, as a pilot would.
        gui.aileron = 2 + (++n >> 6) % 7;
        MIXER_CalcChannels();
        benchmark::DoNotOptimize(Channels[0]);
    }
    state.counters["mixers"] = used;
}
} // namespace

BENCHMARK(BM_MixerCalcChannels)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
