// Linked first of the firmware and the hosts in the test program: with end.cpp it brackets
// their writable globals, which tests/isolation.cpp gives back to every test as a fresh
// process has them.
#include "target/common/emu/sim/sim.h"

extern "C" {
__attribute__((used)) char sim_globals_begin_data[1] = {1};
__attribute__((used)) char sim_globals_begin_bss[1];
}
