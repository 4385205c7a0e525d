// Linked last of the firmware and the hosts in the test program (see begin.cpp).
#include "target/common/emu/sim/sim.h"

extern "C" {
__attribute__((used)) char sim_globals_end_data[1] = {1};
__attribute__((used)) char sim_globals_end_bss[1];
}
