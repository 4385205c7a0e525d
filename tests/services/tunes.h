// A tune file whose every tune is one note of its own pitch, so that the recorded tones tell
// which tune played when.
#pragma once

#include "target/common/emu/sim/sim.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

struct Played {
    u32 time;
    std::string tune;
    bool operator==(const Played &) const = default;
};

inline void PrintTo(const Played &p, std::ostream *os) {
    *os << "{" << p.time << ", " << p.tune << "}";
}

// Writes media/sound.ini in the current folder and switches the sound on.
inline void write_test_tunes() {
    SOUND_Init();
    mkdir("media", 0755);
    std::ofstream("media/sound.ini") << "[shutdown]\nc3=50\n"
                                        "[alarm1]\nc1=50\n"
                                        "[alarm2]\nd1=50\n"
                                        "[alarm3]\ne1=50\n"
                                        "[alarm4]\nf1=50\n"
                                        "[batt_alarm]\ng1=50\n"
                                        "[timer_warning]\na2=50\n";
}

// The tunes started since the last call, with the virtual time they started at.
inline std::vector<Played> played() {
    static const struct {
        unsigned freq;
        const char *tune;
    } pitches[] = {{2093, "shutdown"}, {523, "alarm1"},     {587, "alarm2"},        {659, "alarm3"},
                   {698, "alarm4"},    {784, "batt_alarm"}, {1760, "timer_warning"}};
    std::vector<Played> out;
    for (const SimTone &t : SIM_Tones()) {
        std::string name = "tone " + std::to_string(t.freq);
        for (auto &p : pitches)
            if (p.freq == t.freq) name = p.tune;
        out.push_back({t.start, name});
    }
    SIM_ClearTones();
    return out;
}
