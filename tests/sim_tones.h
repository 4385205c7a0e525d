// Readable test output for the tones the sim host records.
#pragma once

#include "target/common/emu/sim/sim.h"

#include <ostream>

inline void PrintTo(const SimTone &t, std::ostream *os) {
    *os << "{" << t.freq << " Hz, volume " << t.volume << ", " << t.msec << " ms, at " << t.start << "}";
}
