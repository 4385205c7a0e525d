// The firmware sees the host through target.h only, and the build enforces it: a firmware file
// that includes a host header, the window toolkit, the sound library, threads or host time
// does not compile. Planted includes are compiled with the build's own command for a firmware
// file, so the check follows the build rather than a copy of its flags.
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {
const std::string SOURCE_DIR = CORVANE_SOURCE_DIR;
const std::string FIRMWARE_FILE = SOURCE_DIR + "/src/misc.cpp";

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The JSON string value that follows `key` from `pos` on, unescaped.
std::string json_string(const std::string &json, size_t pos, const char *key) {
    size_t k = json.find(std::string("\"") + key + "\"", pos);
    if (k == std::string::npos) return "";
    size_t q = json.find('"', json.find(':', k) + 1);
    std::string out;
    for (size_t i = q + 1; i < json.size() && json[i] != '"'; i++) {
        if (json[i] == '\\' && i + 1 < json.size()) i++;
        out += json[i];
    }
    return out;
}

struct Command {
    std::string directory, command;
};

// How the build compiles FIRMWARE_FILE.
Command firmware_command() {
    std::string json = slurp(std::string(CORVANE_BINARY_DIR) + "/compile_commands.json");
    size_t file = json.find("\"" + FIRMWARE_FILE + "\"");
    if (file == std::string::npos) return {};
    size_t entry = json.rfind('{', file);
    return {json_string(json, entry, "directory"), json_string(json, entry, "command")};
}

struct Plant {
    const char *name;
    const char *include; // the line planted at the top of the firmware file; "" for none
    const char *refusal; // what the compiler says
};

const Plant plants[] = {
    {"Nothing", "", ""},
    {"HostHeader", "#include \"target/common/emu/emu.h\"", "a host header"},
    {"SimHost", "#include \"target/common/emu/sim/sim.h\"", "a host header"},
    {"PixelStore", "#include \"target/emu_varo10/gui.h\"", "a host header"},
    {"WindowToolkit", "#include <FL/Fl.H>", "poisoned"},
    {"WindowToolkitDialog", "#include <FL/fl_ask.H>", "poisoned"},
    {"SoundLibrary", "#include <portaudio.h>", "for the host layer"},
    {"Threads", "#include <thread>", "for the host layer"},
    {"Mutex", "#include <mutex>", "for the host layer"},
    {"Pthread", "#include <pthread.h>", "for the host layer"},
    {"PosixTime", "#include <time.h>", "for the host layer"},
    {"SysTime", "#include <sys/time.h>", "for the host layer"},
    {"Chrono", "#include <chrono>", "for the host layer"},
};

void PrintTo(const Plant &p, std::ostream *os) {
    *os << p.name;
}

class Seam : public ScratchDir, public ::testing::WithParamInterface<Plant> {};

TEST_P(Seam, FirmwareFileWithAPlantedIncludeDoesNotCompile) {
    const Plant &p = GetParam();
    Command cmd = firmware_command();
    ASSERT_FALSE(cmd.command.empty()) << "no compile command for " << FIRMWARE_FILE;

    std::string planted = (dir_ / "planted.cpp").string();
    write(planted, std::string(p.include) + "\n" + slurp(FIRMWARE_FILE));
    std::string c = std::regex_replace(cmd.command, std::regex(" -o [^ ]+"), "");
    c = std::regex_replace(c, std::regex(" -c [^ ]+"), " -fsyntax-only " + planted);
    ASSERT_NE(c.find(planted), std::string::npos) << c;
    std::string log = (dir_ / "compiler.txt").string();
    int status = std::system(("cd '" + cmd.directory + "' && " + c + " >'" + log + "' 2>&1").c_str());
    std::string said = slurp(log);
    if (!*p.include) {
        EXPECT_EQ(status, 0) << said;
    } else {
        EXPECT_NE(status, 0) << "compiled with " << p.include;
        EXPECT_NE(said.find(p.refusal), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Includes, Seam, ::testing::ValuesIn(plants),
                         [](const ::testing::TestParamInfo<Plant> &i) { return std::string(i.param.name); });

// Host time and threads also come in through the C++ library's own headers, which the guard
// has to let through; an include of them after such a header is caught here instead.
TEST(SeamSources, NoFirmwareFileIncludesTheHost) {
    const std::regex include(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
    const std::regex refused(R"([<"](target/.+|FL/.*|portaudio\.h|pthread\.h|time\.h|sys/time\.h|ctime|chrono|)"
                             R"(thread|mutex|condition_variable|shared_mutex|future|semaphore|stop_token)[>"])");
    int files = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(SOURCE_DIR + "/src")) {
        std::string path = e.path().string();
        if (path.find("/src/target/") != std::string::npos) continue;
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        files++;
        std::ifstream in(path);
        int lineno = 0;
        for (std::string line; std::getline(in, line);) {
            lineno++;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            EXPECT_FALSE(std::regex_match(m[1].str(), refused)) << path << ":" << lineno << ": " << line;
        }
    }
    EXPECT_GT(files, 0);
}
} // namespace
