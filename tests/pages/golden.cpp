/*
 * Turns a bare screen name into its path in the golden folder, to read that file or compare a
 * screen with it.
 */
#include "golden.h"
#include "golden_screen.h"

#include "sim_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string Golden(const std::string &name) {
    return read_file(CORVANE_SOURCE_DIR "/tests/pages/golden/" + name + ".txt");
}

::testing::AssertionResult MatchesGolden(const std::string &name, const std::string &screen) {
    return MatchesGoldenFile(CORVANE_SOURCE_DIR "/tests/pages/golden/" + name + ".txt", screen);
}
