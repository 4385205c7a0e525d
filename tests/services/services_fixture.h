// Shared set-up for the flight-service tests: a clean model and transmitter, the virtual clock
// without ticks (so that the tests alone set every source value), and a scratch folder as the
// file system.
#pragma once

#include "config/model.h"
#include "config/tx.h"
#include "mixer.h"
#include "scratch.h"
#include "target/common/emu/sim/sim.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

class ServicesTest : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        dir = dir_.string();
        memset(&Model, 0, sizeof(Model));
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.mode = MODE_2;
        for (auto &l : Model.limits) {
            l.servoscale = 100;
            l.max = l.min = 150;
        }
        TIMER_Init();
    }
    // Value of source `src` as the mixer would hand it out.
    static void set_source(unsigned src, s32 value) { MIXER_GetInputs()[src] = value; }

    std::string dir; // the scratch folder, as a string
};
