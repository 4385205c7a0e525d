/*
 * Compares the screen with the golden as whole strings first, and goes row by row only after a
 * mismatch, to build the failure message.
 */
#include "golden_screen.h"

#include "sim_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

::testing::AssertionResult MatchesGoldenFile(const std::string &path, const std::string &screen) {
    std::string want = read_file(path);
    if (!want.empty() && want == screen) return ::testing::AssertionSuccess();
    if (const char *out = getenv("CORVANE_GOLDEN_OUT"))
        std::ofstream(std::string(out) + "/" + path.substr(path.rfind('/') + 1)) << screen;
    auto result = ::testing::AssertionFailure();
    if (want.empty()) return result << "no golden " << path;
    std::istringstream w(want), g(screen);
    std::string wl, gl;
    for (int row = 0; std::getline(g, gl); row++) {
        // Once the golden runs out of rows, the rest of the screen is compared with empty rows.
        if (!std::getline(w, wl)) wl.clear();
        if (wl != gl) result << "row " << row << "\n  want " << wl << "\n  got  " << gl << "\n";
    }
    return result;
}
