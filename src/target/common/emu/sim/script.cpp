// The headless runner's command line and script.
//
// The whole script is read and checked before the firmware starts; its commands become events
// on the virtual timeline, run whenever the firmware lets the "window system" process events.
#include "mixer.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
enum class Cmd { Press, Release, Lcd, PrintInputs, PrintChannels, Power };

struct Event {
    u32 time;
    Cmd cmd;
    int text = 0;
    int key = 0;
    bool shift = false;
    std::string arg;
};

std::vector<Event> events;
size_t next_event;
// The folder the runner was started in. The firmware changes directory when it mounts the file
// system, so every file the runner itself writes is named from here, never inside the flash.
std::string start_dir;

std::string runner_path(const std::string &path) {
    if (path.empty() || path[0] == '/' || start_dir.empty()) return path;
    return start_dir + "/" + path;
}

const char usage[] =
    "usage: varo10-sim [--script FILE] [--spi-log FILE] [DIR]\n"
    "\n"
    "Runs the transmitter firmware without a window, on virtual time, in DIR (default: the\n"
    "current folder, which holds filesystem/varo10). Console output goes to standard output.\n"
    "Files the runner writes (screens, the bus log) are named from the folder it was started\n"
    "in, never from inside the emulated file system.\n"
    "\n"
    "  --script FILE   commands to run, one a line; '#' starts a comment\n"
    "  --spi-log FILE  write every transceiver transfer to FILE, one a line, naming the chip\n"
    "  --help          this text\n"
    "\n"
    "Script commands:\n"
    "  wait MS              run MS milliseconds of virtual time\n"
    "  press KEY            press KEY and keep it down\n"
    "  release KEY          let KEY go\n"
    "  tap KEY [MS]         press KEY, hold it MS milliseconds (default 100), release it\n"
    "  lcd FILE             write the display now: FILE.txt as 64 lines of 128 characters\n"
    "                       ('#' on, '.' off), FILE.png enlarged\n"
    "  print inputs         print 'inputs:' and the 20 input values\n"
    "  print channels       print 'channels:' and the 12 channel values\n"
    "  power                the power key: the firmware saves and shuts down\n"
    "\n"
    "KEY is named as in the window's key map: a character (e, x, '), shift+LETTER, Left,\n"
    "Right, Up, Down, Return or Escape. The end of the script presses the power key.\n";

[[noreturn]] void fail(const char *what, const std::string &detail) {
    fprintf(stderr, "varo10-sim: %s%s\n", what, detail.c_str());
    exit(2);
}

bool parse_key(const std::string &name, Event &ev) {
    static const struct {
        const char *name;
        int key;
    } specials[] = {
        {"Left", EMU_KEY_LEFT}, {"Right", EMU_KEY_RIGHT},   {"Up", EMU_KEY_UP},
        {"Down", EMU_KEY_DOWN}, {"Return", EMU_KEY_RETURN}, {"Escape", EMU_KEY_ESCAPE},
    };
    for (const auto &s : specials) {
        if (name == s.name) {
            ev.key = s.key;
            return true;
        }
    }
    std::string k = name;
    if (k.rfind("shift+", 0) == 0 && k.size() == 7 && isalpha((unsigned char)k[6])) {
        ev.shift = true;
        ev.key = tolower((unsigned char)k[6]);
        ev.text = toupper((unsigned char)k[6]);
        return true;
    }
    if (k.size() == 1 && isprint((unsigned char)k[0]) && k[0] != ' ') {
        ev.key = tolower((unsigned char)k[0]);
        ev.text = (unsigned char)k[0];
        ev.shift = isupper((unsigned char)k[0]) != 0;
        return true;
    }
    return false;
}

bool parse_ms(const std::string &s, u32 &ms) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!isdigit((unsigned char)c)) return false;
    ms = (u32)strtoul(s.c_str(), nullptr, 10);
    return true;
}

void load_script(const char *path) {
    std::ifstream in(path);
    if (!in) fail("cannot read script ", path);
    std::string line;
    u32 t = 0;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        size_t hash = line.find('#');
        // A '#' that stands alone as a word starts a comment.
        while (hash != std::string::npos && hash > 0 && !isspace((unsigned char)line[hash - 1]))
            hash = line.find('#', hash + 1);
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty()) continue;
        auto bad = [&](const char *why) {
            fail("", std::string(path) + ":" + std::to_string(lineno) + ": " + why + ": " + line);
        };
        Event ev{t, Cmd::Press};
        const std::string &c = w[0];
        if (c == "wait") {
            u32 ms = 0;
            if (w.size() != 2 || !parse_ms(w[1], ms)) bad("wait takes a number of milliseconds");
            t += ms;
        } else if (c == "press" || c == "release" || c == "tap") {
            u32 hold = 100;
            bool ok =
                (c == "tap") ? (w.size() == 2 || (w.size() == 3 && parse_ms(w[2], hold))) : w.size() == 2;
            if (!ok) bad("expected a key");
            if (!parse_key(w[1], ev)) bad("unknown key");
            ev.cmd = (c == "release") ? Cmd::Release : Cmd::Press;
            events.push_back(ev);
            if (c == "tap") {
                t += hold;
                Event up = ev;
                up.time = t;
                up.cmd = Cmd::Release;
                events.push_back(up);
            }
        } else if (c == "lcd") {
            if (w.size() != 2) bad("lcd takes a file name");
            ev.cmd = Cmd::Lcd;
            ev.arg = runner_path(w[1]);
            events.push_back(ev);
        } else if (c == "print") {
            if (w.size() != 2 || (w[1] != "inputs" && w[1] != "channels"))
                bad("print takes 'inputs' or 'channels'");
            ev.cmd = w[1] == "inputs" ? Cmd::PrintInputs : Cmd::PrintChannels;
            events.push_back(ev);
        } else if (c == "power") {
            if (w.size() != 1) bad("power takes nothing");
            ev.cmd = Cmd::Power;
            events.push_back(ev);
        } else {
            bad("unknown command");
        }
    }
    events.push_back(Event{t, Cmd::Power});
}

void run(const Event &ev) {
    switch (ev.cmd) {
    case Cmd::Press:
        EMU_KeyEvent(true, ev.text, ev.key, ev.shift);
        break;
    case Cmd::Release:
        EMU_KeyEvent(false, ev.text, ev.key, ev.shift);
        break;
    case Cmd::Power:
        EMU_KeyEvent(true, '\\', '\\', false);
        break;
    case Cmd::Lcd:
        if (!SIM_WriteLcd(ev.arg.c_str())) fprintf(stderr, "varo10-sim: cannot write %s\n", ev.arg.c_str());
        break;
    case Cmd::PrintInputs:
        fflush(stdout);
        printf("inputs:");
        for (int i = 1; i <= 20; i++)
            printf(" %d", (int)CHAN_ReadInput(i));
        printf("\n");
        fflush(stdout);
        break;
    case Cmd::PrintChannels:
        fflush(stdout);
        printf("channels:");
        for (int i = 0; i < NUM_OUT_CHANNELS; i++)
            printf(" %d", (int)Channels[i]);
        printf("\n");
        fflush(stdout);
        break;
    }
}
} // namespace

void SIM_ResetScript() {
    std::vector<Event>().swap(events);
    next_event = 0;
}

void SIM_RunDueEvents() {
    while (next_event < events.size() && (s32)(SIM_Now() - events[next_event].time) >= 0)
        run(events[next_event++]);
}

u32 SIM_NextEventTime(u32 now, u32 limit) {
    if (next_event < events.size()) {
        s32 until = (s32)(events[next_event].time - now);
        if (until <= 0) return now;
        if ((u32)until < limit) return events[next_event].time;
    }
    return now + limit;
}

void EMU_Args(int argc, char **argv) {
    const char *script = nullptr;
    const char *spi_log = nullptr;
    const char *dir = nullptr;
    if (char *cwd = getcwd(nullptr, 0)) {
        start_dir = cwd;
        free(cwd);
    }
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            fputs(usage, stdout);
            exit(0);
        } else if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--spi-log") && i + 1 < argc) {
            spi_log = argv[++i];
        } else if (argv[i][0] != '-' && !dir) {
            dir = argv[i];
        } else {
            fputs(usage, stderr);
            exit(2);
        }
    }
    if (script)
        load_script(script);
    else
        events.push_back(Event{0, Cmd::Power});
    if (dir && chdir(dir) != 0) fail("cannot enter ", dir);
    if (spi_log && !SIM_SpiLogOpen(runner_path(spi_log).c_str())) fail("cannot write ", spi_log);
}
