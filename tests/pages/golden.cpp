#include "golden.h"

#include "sim_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string Golden(const std::string &name) {
    return read_file(CORVANE_SOURCE_DIR "/tests/pages/golden/" + name + ".txt");
}

::testing::AssertionResult MatchesGolden(const std::string &name, const std::string &screen) {
    std::string want = Golden(name);
    if (!want.empty() && want == screen) return ::testing::AssertionSuccess();
    if (const char *out = getenv("CORVANE_GOLDEN_OUT"))
        std::ofstream(std::string(out) + "/" + name + ".txt") << screen;
    auto result = ::testing::AssertionFailure();
    if (want.empty()) return result << "no golden " << name;
    std::istringstream w(want), g(screen);
    std::string wl, gl;
    for (int row = 0; std::getline(g, gl); row++) {
        if (!std::getline(w, wl)) wl.clear();
        if (wl != gl) result << "row " << row << "\n  want " << wl << "\n  got  " << gl << "\n";
    }
    return result;
}
