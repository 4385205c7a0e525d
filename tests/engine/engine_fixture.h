// A cleared model as the model loader leaves it, the transmitter in stick mode 1 and every
// emulated control at rest.
#pragma once

#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "target/emu_varo10/gui.h"

#include <gtest/gtest.h>

#include <cstring>

inline void clear_model() {
    memset(&Model, 0, sizeof Model);
    Model.mixer_mode = MIXER_ADVANCED;
    for (auto &m : Model.swashmix)
        m = 60;
    for (auto &mixer : Model.mixers) {
        mixer.scalar = 100;
        MIXER_SET_APPLY_TRIM(&mixer, 1);
    }
    for (auto &limit : Model.limits)
        MIXER_SetDefaultLimit(&limit);
    for (auto &trim : Model.trims)
        trim.step = 1;
    for (auto &p : Model.ppm_map)
        p = -1;
    Model.ppmin_centerpw = 1500;
    Model.ppmin_deltapw = 400;
}

// A mixer as the editors make one: linear, scalar 100, replace, no trim.
inline struct Mixer make_mixer(unsigned src, unsigned dest, int mux = MUX_REPLACE, int scalar = 100,
                               int offset = 0, unsigned sw = 0) {
    struct Mixer m = {};
    m.src = src;
    m.dest = dest;
    m.scalar = scalar;
    m.offset = offset;
    m.sw = sw;
    MIXER_SET_MUX(&m, mux);
    return m;
}

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_model();
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_1;
        memset(&gui, 0, sizeof gui);
        // Sticks and knobs centred; every switch in position 0.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = gui.aux4 = gui.aux5 = 5;
        ppmSync = 0;
        for (auto &p : ppmChannels)
            p = 0;
        MIXER_Init();
    }
    // Put a list of mixers into the model as the mixer pages do, one destination at a time.
    void set_mixers(std::initializer_list<struct Mixer> mixers, unsigned tmpl = MIXERTEMPLATE_COMPLEX) {
        for (const struct Mixer &m : mixers)
            Model.templates[m.dest] = tmpl;
        int n = 0;
        for (const struct Mixer &m : mixers)
            Model.mixers[n++] = m;
        MIXER_SetMixers(nullptr, 0);
    }
    volatile s32 *raw = MIXER_GetInputs();
};
