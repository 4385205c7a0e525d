// The headless runner's command line and script.
//
// The whole script is read and checked before the firmware starts; its commands become events
// on the virtual timeline, run whenever the firmware lets the "window system" process events.
#include "mixer.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/receiver.h"
#include "target/common/emu/sim/sim.h"
#include "telemetry.h"

#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// What a scripted event does when it runs. `wait` and `tap` have no entry: load_script() turns a
// wait into later event times, and a tap into a Press and a Release.
enum class Cmd {
    Press,
    Release,
    Lcd,
    PrintInputs,
    PrintChannels,
    Power,
    Telemetry,
    TelemetryOff,
    TelemetryOn,
    ExpectChannel,
    ExpectInput,
    ExpectScreen,
    ExpectConsole,
    ExpectTelemetry,
};

// Family numbers serve both as indices into the per-family arrays and as arguments to
// TELEMETRY_SetType(), so they must run from 0 without gaps.
constexpr int NUM_FAMILIES = 3; // TELEM_FRSKY, TELEM_DEVO, TELEM_DSM

// One record serves all commands, and `cmd` decides which fields count. `arg` is a file path for
// Lcd, the normalised picture itself for ExpectScreen, the text to look for in ExpectConsole, and
// the name for the telemetry commands.
struct Event {
    u32 time;
    Cmd cmd;
    int text = 0;
    int key = 0;
    bool shift = false;
    std::string arg;
    s32 number = 0;               // channel or input number
    s32 value = 0;                // the value set or expected
    s32 tolerance = 0;            // how far a channel may be from it
    int index[NUM_FAMILIES] = {}; // a telemetry name's index in each family (0: none there)
    s32 telem[NUM_FAMILIES] = {}; // its value in each family's record units
    bool telem_ok[NUM_FAMILIES] = {};
    std::string value_text; // the value as written
    std::string where;      // the script line, for messages: "FILE:N: text"
};

std::vector<Event> events;
// Index of the first event that has not run yet. load_script() appends events in the order of its
// own clock, so the list needs no sorting.
size_t next_event;
// Telemetry commands that came before the model's protocol was loaded (the first tick loads
// it): they wait for it.
std::vector<Event> held;
// The folder the runner was started in. The firmware changes directory when it mounts the file
// system, so every file the runner itself writes is named from here, never inside the flash.
std::string start_dir;

// Absolute and empty paths pass unchanged, as does everything when the start folder is unknown.
// Started in /tmp, "out/a" becomes "/tmp/out/a".
std::string runner_path(const std::string &path) {
    if (path.empty() || path[0] == '/' || start_dir.empty()) return path;
    return start_dir + "/" + path;
}

// Everything the firmware printed on the console since the start, for `expect console`.
std::string console;

void on_console(char c) {
    console.push_back(c);
}

const char usage[] =
    "usage: varo10-sim [--script FILE] [--spi-log FILE] [--radio-rate real] [DIR]\n"
    "\n"
    "Runs the transmitter firmware without a window, on virtual time, in DIR (default: the\n"
    "current folder, which holds filesystem/varo10). Console output goes to standard output.\n"
    "Files the runner writes (screens, the bus log) are named from the folder it was started\n"
    "in, never from inside the emulated file system.\n"
    "\n"
    "  --script FILE   commands to run, one a line; '#' starts a comment\n"
    "  --spi-log FILE  write every transceiver transfer to FILE, one a line, naming the chip\n"
    "  --radio-rate real\n"
    "                  count the protocol's delays in microseconds of virtual time, so packets\n"
    "                  go out at the real transmitter's rate; the bus log then stamps each\n"
    "                  line in microseconds. Without it a delay counts as that many\n"
    "                  milliseconds, and packets go out a thousand times slower.\n"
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
    "  telemetry NAME VALUE the model's receiver reports VALUE for NAME from now on\n"
    "  telemetry off        the receiver goes silent (link loss); it keeps its values\n"
    "  telemetry on         the receiver answers again\n"
    "  expect channel N VALUE [TOLERANCE]\n"
    "                       output channel N (1-12) is VALUE, give or take TOLERANCE (0)\n"
    "  expect input N VALUE input N (1-20) reads VALUE\n"
    "  expect screen FILE   the display equals FILE.txt (64 lines of 128 '#' and '.'), a\n"
    "                       file that exists when the script is read\n"
    "  expect console TEXT  a line containing TEXT was printed since the start\n"
    "  expect telemetry NAME VALUE\n"
    "                       the telemetry record holds VALUE for NAME\n"
    "\n"
    "NAME is a telemetry value's short name as the transmitter shows it (Volt1, Temp1, RPM1,\n"
    "RSSI, Latitude, Altitude, ...; letter case does not matter). VALUE is the value as the\n"
    "telemetry pages show it, with at most the decimals shown and an optional unit letter:\n"
    "5.0 (or 5) for a DEVO Volt1 of 5.0V, 12.34 for a FrSky one; temperatures in degrees\n"
    "Celsius, altitudes in metres, Latitude and Longitude in decimal degrees (negative for\n"
    "south and west, e.g. -48.0234), Speed in km/h, Time as hh:mm:ss with an optional date\n"
    "after a space (12:34:56 2026-12-25), On or Off for alarm flags, status codes as numbers.\n"
    "The receiver rounds a value to what its radio link carries (expect the rounded value);\n"
    "one its frames cannot hold stops the run with status 2 and says why. The protocols with\n"
    "a receiver: DEVO, DSM2, DSMX, Frsky, FrskyX and AFHDS-2A; a name that receiver does not\n"
    "send stops the run with status 2. Telemetry commands before the model's protocol has\n"
    "started wait for it.\n"
    "\n"
    "Exit status: 0 when the script ran to its end, 1 at the first expectation that did not\n"
    "hold (the message says what was expected, what was found, and the script line), 2 for a\n"
    "bad command line or script (nothing is run then).\n"
    "\n"
    "KEY is named as in the window's key map: a character (e, x, '), shift+LETTER, Left,\n"
    "Right, Up, Down, Return or Escape. The end of the script presses the power key.\n";

// Ends the process with status 2, the status for a bad command line or script.
[[noreturn]] void fail(const char *what, const std::string &detail) {
    fprintf(stderr, "varo10-sim: %s%s\n", what, detail.c_str());
    exit(2);
}

// Fills in the key fields of `ev`. The special names are tried first and must match exactly,
// letter case included; they set no text and no shift.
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
    // "shift+" is six characters, so a size of 7 leaves exactly one letter. "shift+e" and
    // "shift+E" both give key 'e', text 'E' and shift on.
    if (k.rfind("shift+", 0) == 0 && k.size() == 7 && isalpha((unsigned char)k[6])) {
        ev.shift = true;
        ev.key = tolower((unsigned char)k[6]);
        ev.text = toupper((unsigned char)k[6]);
        return true;
    }
    // A single capital means the same as shift plus the letter: "E" gives key 'e', text 'E' and
    // shift on. For other characters, such as ' or 5, shift stays off.
    if (k.size() == 1 && isprint((unsigned char)k[0]) && k[0] != ' ') {
        ev.key = tolower((unsigned char)k[0]);
        ev.text = (unsigned char)k[0];
        ev.shift = isupper((unsigned char)k[0]) != 0;
        return true;
    }
    return false;
}

bool parse_ms(const std::string &s, u32 &ms) {
    // Nine digits at most keep the number at or below 999999999, which fits a u32, so strtoul
    // cannot overflow here.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!isdigit((unsigned char)c)) return false;
    ms = (u32)strtoul(s.c_str(), nullptr, 10);
    return true;
}

bool parse_int(const std::string &s, s32 &v) {
    // Eleven characters are enough for the longest s32, "-2147483648". A longer text is refused
    // even if it is only padded with zeros.
    if (s.empty() || s.size() > 11) return false;
    char *end = nullptr;
    long long n = strtoll(s.c_str(), &end, 10);
    // The whole text must be consumed, and it must begin with a digit or a sign; strtoll alone
    // would also accept leading white space.
    if (*end || !(isdigit((unsigned char)s[0]) || ((s[0] == '-' || s[0] == '+') && s.size() > 1)))
        return false;
    // Eleven characters can still hold a number like 99999999999, so the range is checked in 64
    // bits before the cast.
    if (n < INT32_MIN || n > INT32_MAX) return false;
    v = (s32)n;
    return true;
}

// The index NAME has in each family (short names as the transmitter shows them untranslated);
// false when no family knows it.
bool telemetry_indices(const std::string &name, int index[NUM_FAMILIES]) {
    // The loop below switches the firmware's global telemetry type to ask about each family; the
    // old type is kept here and put back before returning.
    int type = TELEMETRY_Type();
    bool any = false;
    char shown[32];
    for (int family = 0; family < NUM_FAMILIES; family++) {
        TELEMETRY_SetType(family);
        index[family] = 0;
        int n = TELEMETRY_GetNumTelemSrc();
        for (int idx = 1; idx <= TELEM_GPS_HEADING; idx++) {
            // Indices above the family's own count but below TELEM_GPS_LAT belong to no source of
            // this family. The GPS values after them have the same indices in each family, so the
            // search jumps the gap instead of stopping at `n`.
            if (idx > n && idx < TELEM_GPS_LAT) continue;
            if (strcasecmp(TELEMETRY_ShortName(shown, idx), name.c_str()) == 0) {
                index[family] = idx;
                any = true;
                break;
            }
        }
    }
    TELEMETRY_SetType(type);
    return any;
}

// A telemetry NAME and VALUE into the event: the index of the name and the value in each family
// that has the name; false when the value is a value of none of them.
bool telemetry_value(const std::string &name, const std::string &text, Event &ev) {
    bool any = false;
    for (int family = 0; family < NUM_FAMILIES; family++) {
        // The model's protocol is not known while the script is read, so the value is parsed once
        // for each family that has the name. A text may suit one family and not another;
        // telemetry_index() decides once the real family is known. Index 0 skips the parsing.
        ev.telem_ok[family] =
            ev.index[family] && EMU_RxParseValue(family, ev.index[family], text.c_str(), &ev.telem[family]);
        any = any || ev.telem_ok[family];
    }
    ev.arg = name;
    ev.value_text = text;
    return any;
}

// The rest of `line` after its first `n` words.
std::string words_after(const std::string &line, int n) {
    // Works on the line itself and not on split words, so spacing inside the rest survives. For
    // "telemetry Time 12:34:56 2026-12-25" and n = 2, `at` stops at 9, then 14, and the result is
    // "12:34:56 2026-12-25".
    size_t at = 0;
    for (int i = 0; i < n; i++) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return "";
    // The '\r' is in this set so that a script with Windows line ends does not leave one at the
    // end of a value or text.
    size_t last = line.find_last_not_of(" \t\r");
    return line.substr(at, last + 1 - at);
}

// A text screen as the display dump writes it, with any carriage returns gone and exactly one
// newline after each row.
std::string normalise_screen(const std::string &text) {
    // Applied to both the file and the display, so they compare equal whatever line ends the file
    // has. "##\r\n..\n\n" becomes "##\n..\n"; empty lines between rows are kept.
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out + "\n";
}

// Turns each line into zero, one or two events. Any mistake ends the process through bad(), so the
// list is complete and checked by the time this returns.
void load_script(const char *path) {
    std::ifstream in(path);
    if (!in) fail("cannot read script ", path);
    std::string line;
    // The script's own clock, on which each event is stamped. Only `wait` and `tap` move it, so
    // other commands in a row share one time and run in the order written.
    u32 t = 0;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        // Only the character before the '#' matters: at the start of the line or after white space
        // it cuts off the rest, so "press e #now" leaves "press e ". The '#' in "a#b" stays.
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
        // fail() does not return, so the code after a bad() call can rely on the check having
        // passed.
        auto bad = [&](const char *why) {
            fail("", std::string(path) + ":" + std::to_string(lineno) + ": " + why + ": " + line);
        };
        Event ev{t, Cmd::Press};
        ev.where = std::string(path) + ":" + std::to_string(lineno) + ": " + words_after(line, 0);
        const std::string &c = w[0];
        if (c == "wait") {
            u32 ms = 0;
            if (w.size() != 2 || !parse_ms(w[1], ms)) bad("wait takes a number of milliseconds");
            t += ms;
        } else if (c == "press" || c == "release" || c == "tap") {
            // The default stays when `tap` has no third word, because parse_ms() is then not
            // called.
            u32 hold = 100;
            bool ok =
                (c == "tap") ? (w.size() == 2 || (w.size() == 3 && parse_ms(w[2], hold))) : w.size() == 2;
            if (!ok) bad("expected a key");
            if (!parse_key(w[1], ev)) bad("unknown key");
            ev.cmd = (c == "release") ? Cmd::Release : Cmd::Press;
            events.push_back(ev);
            if (c == "tap") {
                // The clock moves on by the hold time, so what follows a tap runs after the
                // release. "tap e 50" at 200 gives a Press at 200 and a Release at 250, and the
                // next command is stamped 250.
                t += hold;
                Event up = ev;
                up.time = t;
                up.cmd = Cmd::Release;
                events.push_back(up);
            }
        } else if (c == "lcd") {
            if (w.size() != 2) bad("lcd takes a file name");
            ev.cmd = Cmd::Lcd;
            // The path is made absolute here because the current directory will be another one
            // when the event runs.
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
        } else if (c == "telemetry") {
            if (w.size() == 2 && (w[1] == "off" || w[1] == "on")) {
                ev.cmd = w[1] == "off" ? Cmd::TelemetryOff : Cmd::TelemetryOn;
            } else {
                if (w.size() < 3) bad("telemetry takes NAME VALUE, 'off' or 'on'");
                // The name check has to come first: telemetry_value() reads the indices it fills
                // in.
                if (!telemetry_indices(w[1], ev.index)) bad("unknown telemetry name");
                if (!telemetry_value(w[1], words_after(line, 2), ev)) bad("bad value");
                ev.cmd = Cmd::Telemetry;
            }
            events.push_back(ev);
        } else if (c == "expect") {
            const std::string what = w.size() > 1 ? w[1] : "";
            if (what == "channel" || what == "input") {
                bool channel = what == "channel";
                if (w.size() != 4 && !(channel && w.size() == 5))
                    bad(channel ? "expect channel takes N VALUE [TOLERANCE]" : "expect input takes N VALUE");
                // The tolerance is parsed only when a fifth word is there and otherwise stays 0. A
                // negative one is refused, as it would make the accepted range empty.
                if (!parse_int(w[2], ev.number) || !parse_int(w[3], ev.value) ||
                    (w.size() == 5 && (!parse_int(w[4], ev.tolerance) || ev.tolerance < 0)))
                    bad("bad number");
                if (ev.number < 1 || ev.number > (channel ? NUM_OUT_CHANNELS : 20))
                    bad(channel ? "no such channel" : "no such input");
                ev.cmd = channel ? Cmd::ExpectChannel : Cmd::ExpectInput;
            } else if (what == "screen") {
                if (w.size() != 3) bad("expect screen takes a file name");
                // The file is read now and its contents kept in the event, so a missing file stops
                // the run before the firmware starts, and later changes to the file have no
                // effect.
                std::ifstream screen(runner_path(w[2]));
                if (!screen) bad("cannot read the screen file");
                std::stringstream text;
                text << screen.rdbuf();
                ev.arg = normalise_screen(text.str());
                ev.cmd = Cmd::ExpectScreen;
            } else if (what == "console") {
                // Taken from the line and not from the split words, so several spaces in a row
                // inside the text must match exactly.
                ev.arg = words_after(line, 2);
                if (ev.arg.empty()) bad("expect console takes a text");
                ev.cmd = Cmd::ExpectConsole;
            } else if (what == "telemetry") {
                if (w.size() < 4) bad("expect telemetry takes NAME VALUE");
                if (!telemetry_indices(w[2], ev.index)) bad("unknown telemetry name");
                if (!telemetry_value(w[2], words_after(line, 3), ev)) bad("bad value");
                ev.cmd = Cmd::ExpectTelemetry;
            } else {
                bad("expect takes channel, input, screen, console or telemetry");
            }
            events.push_back(ev);
        } else {
            bad("unknown command");
        }
    }
    // Each script ends with the power key at the time its last command reached. A final `wait`
    // therefore still runs in full before the shutdown.
    events.push_back(Event{t, Cmd::Power});
}

// Ends the run with status 1, for an expectation that did not hold. Standard output is flushed
// first so that what was printed before the failure comes out ahead of the message.
[[noreturn]] void unmet(const Event &ev, const std::string &expected, const std::string &found) {
    fflush(stdout);
    fprintf(stderr, "varo10-sim: %s\n  expected %s\n  found %s\n", ev.where.c_str(), expected.c_str(),
            found.c_str());
    exit(1);
}

// Like unmet(), but with status 2: the command itself does not fit the loaded model, which could
// not be seen while the script was read.
[[noreturn]] void script_error(const Event &ev, const std::string &why) {
    fflush(stdout);
    fprintf(stderr, "varo10-sim: %s: %s\n", ev.where.c_str(), why.c_str());
    exit(2);
}

// The index of the event's telemetry name in `family`; a name that family lacks, or a value
// that is none of its values, stops the run, as a script error.
int telemetry_index(const Event &ev, int family, const char *what) {
    // A family outside the table, such as the negative one that stands for no receiver, counts as
    // lacking the name, so it ends in an error and never indexes the array.
    int idx = (family >= 0 && family < NUM_FAMILIES) ? ev.index[family] : 0;
    if (!idx) script_error(ev, std::string(what) + " " + ev.arg);
    if (!ev.telem_ok[family])
        script_error(ev, "'" + ev.value_text + "' is not a value of " + ev.arg + " here");
    return idx;
}

void expect_screen(const Event &ev) {
    std::string found = SIM_LcdText();
    // ev.arg was normalised when the script was read, so only the display's text needs it here.
    if (normalise_screen(found) == ev.arg) return;
    std::istringstream want(ev.arg), got(found);
    std::string a, b;
    // Rows are counted from 0 in the message, so a difference in the top line is reported as row
    // 0.
    int row = 0;
    while (std::getline(want, a)) {
        if (!std::getline(got, b)) b.clear();
        if (a != b) break;
        row++;
    }
    unmet(ev, "the screen of the file, row " + std::to_string(row) + ": " + a,
          "row " + std::to_string(row) + ": " + b + "\n" + found);
}

void expect_console(const Event &ev) {
    // Searches everything printed so far, not only what came since the last expectation. The text
    // must lie within one line; a last line still without its newline counts too.
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);)
        if (line.find(ev.arg) != std::string::npos) return;
    unmet(ev, "a console line containing '" + ev.arg + "'",
          "none in " + std::to_string(console.size()) + " characters printed");
}

void set_telemetry(const Event &ev) {
    // The family comes from the emulated receiver, while expect_telemetry() takes it from the
    // firmware's record. The first feeds the radio link and the second looks at what came out of
    // it.
    int family = EMU_RxFamily();
    int idx = telemetry_index(ev, family, "the model's receiver does not send");
    // The refusal is asked for before the value is set, so that the message can give the reason; a
    // plain failure of EMU_RxSetValue() is reported as a name the receiver does not send.
    if (const char *why = EMU_RxRefusal(idx, ev.telem[family])) script_error(ev, why);
    if (!EMU_RxSetValue(idx, ev.telem[family]))
        script_error(ev, "the model's receiver does not send " + ev.arg);
}

// The record holds the value when the pages show both alike (an alarm flag is on whatever its
// bit); the message shows what was found in the same form.
void expect_telemetry(const Event &ev) {
    int family = TELEMETRY_Type();
    int idx = telemetry_index(ev, family, "the model's telemetry has no");
    char want[48], found[48];
    EMU_RxFormatValue(family, idx, ev.telem[family], want, sizeof want);
    EMU_RxFormatValue(family, idx, TELEMETRY_GetValue(idx), found, sizeof found);
    if (strcmp(want, found) != 0) unmet(ev, ev.arg + " " + ev.value_text, found);
}

bool protocol_loading() {
    // True only while there is no receiver and the clock has not passed the first tick; that
    // tick's own millisecond still counts as loading. Afterwards a model without a receiver is no
    // longer waited for, and its telemetry commands end as script errors.
    return EMU_RxFamily() < 0 && (s32)(SIM_Now() - EMU_FIRST_TICK_MS) <= 0;
}

void run(const Event &ev) {
    switch (ev.cmd) {
    case Cmd::Telemetry:
        if (protocol_loading())
            held.push_back(ev);
        else
            set_telemetry(ev);
        break;
    case Cmd::TelemetryOff:
        EMU_RxSetLink(0);
        break;
    case Cmd::TelemetryOn:
        EMU_RxSetLink(1);
        break;
    case Cmd::ExpectChannel: {
        // The script counts channels from 1 and the array from 0; load_script() has already
        // checked the range.
        s32 found = Channels[ev.number - 1];
        // Both ends are included: a value of 1000 with tolerance 5 accepts 995 to 1005.
        if (found < ev.value - ev.tolerance || found > ev.value + ev.tolerance)
            unmet(ev,
                  "channel " + std::to_string(ev.number) + " " + std::to_string(ev.value) +
                      (ev.tolerance ? " +-" + std::to_string(ev.tolerance) : ""),
                  std::to_string(found));
        break;
    }
    case Cmd::ExpectInput: {
        s32 found = CHAN_ReadInput(ev.number);
        if (found != ev.value)
            unmet(ev, "input " + std::to_string(ev.number) + " " + std::to_string(ev.value),
                  std::to_string(found));
        break;
    }
    case Cmd::ExpectScreen:
        expect_screen(ev);
        break;
    case Cmd::ExpectConsole:
        expect_console(ev);
        break;
    case Cmd::ExpectTelemetry:
        expect_telemetry(ev);
        break;
    case Cmd::Press:
        EMU_KeyEvent(true, ev.text, ev.key, ev.shift);
        break;
    case Cmd::Release:
        EMU_KeyEvent(false, ev.text, ev.key, ev.shift);
        break;
    case Cmd::Power:
        // The backslash stands for the power key here. Only the press is sent; no release follows
        // it.
        EMU_KeyEvent(true, '\\', '\\', false);
        break;
    case Cmd::Lcd:
        // A display that cannot be written is reported, but the run goes on.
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

// Drops the events, the waiting telemetry and the console text along with their storage, and
// unhooks the console so that nothing is collected until EMU_Args() hooks it again.
void SIM_ResetScript() {
    std::vector<Event>().swap(events);
    next_event = 0;
    std::string().swap(console);
    std::vector<Event>().swap(held);
    emu_console_hook = nullptr;
}

void SIM_RunDueEvents() {
    // Waiting telemetry goes first, because it was written earlier in the script than anything
    // still due. A later command for the same name then has the last word.
    if (!held.empty() && !protocol_loading()) {
        std::vector<Event> now;
        now.swap(held);
        for (const Event &ev : now)
            set_telemetry(ev);
    }
    // The signed difference keeps the order right across the 32-bit roll-over: at time 5 an event
    // stamped 0xFFFFFFFB is 10 ms late, not far in the future. The index moves on before run()
    // starts, so a nested call would not run the same event twice.
    while (next_event < events.size() && (s32)(SIM_Now() - events[next_event].time) >= 0)
        run(events[next_event++]);
}

u32 SIM_NextEventTime(u32 now, u32 limit) {
    if (next_event < events.size()) {
        // An overdue event gives `now` and never an earlier time. With now = 100 and limit = 50,
        // an event at 80 gives 100, one at 120 gives 120, and one at 400 gives 150.
        s32 until = (s32)(events[next_event].time - now);
        if (until <= 0) return now;
        if ((u32)until < limit) return events[next_event].time;
    }
    return now + limit;
}

// The order matters: the start folder is noted first because runner_path() needs it, the script is
// read while its path is still relative to that folder, and only then is DIR entered.
void EMU_Args(int argc, char **argv) {
    const char *script = nullptr;
    const char *spi_log = nullptr;
    const char *dir = nullptr;
    // With a null buffer getcwd allocates the string itself, so it has to be freed here. If it
    // fails, start_dir stays empty and runner_path() leaves names as they are.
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
        } else if (!strcmp(argv[i], "--radio-rate") && i + 1 < argc && !strcmp(argv[i + 1], "real")) {
            i++;
            SIM_RadioRateReal(true);
        } else if (!strcmp(argv[i], "--spi-log") && i + 1 < argc) {
            spi_log = argv[++i];
        } else if (argv[i][0] != '-' && !dir) {
            dir = argv[i];
        } else {
            fputs(usage, stderr);
            exit(2);
        }
    }
    emu_console_hook = on_console;
    // Without a script the only event is the power key at time 0, so the firmware is told to shut
    // down as soon as it processes events.
    if (script)
        load_script(script);
    else
        events.push_back(Event{0, Cmd::Power});
    if (dir && chdir(dir) != 0) fail("cannot enter ", dir);
    // The log is opened after the change of directory, so its name goes through runner_path() to
    // land in the start folder.
    if (spi_log && !SIM_SpiLogOpen(runner_path(spi_log).c_str())) fail("cannot write ", spi_log);
}
