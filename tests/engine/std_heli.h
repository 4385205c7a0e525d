// A helicopter in the standard layout, laid out for the DEVO order (elevator, aileron,
// throttle, rudder, gear): swash servos on Ch1, Ch2, Ch6; throttle on Ch3 and pitch on Virt3
// by flight mode, with a hold mixer on pitch and throttle hold on Ch3; gyro gain on Ch5 by MIX;
// dual rates on Virt1, Virt2 and Ch4 by flight mode.
#pragma once

#include "engine_fixture.h"

#include "mixer_standard.h"
#include "protocol/protocol.h"

#include <vector>

namespace std_heli {
constexpr u8 HOLD_SW = 0x80 | INP_GEAR0; // "!GEAR0": on while GEAR is away from position 0
constexpr int THROTTLE = 2, RUDDER = 3, GYRO = 4, PITCH_SERVO = 5;
constexpr int AILE = 12, ELEV = 13, PITCH = 14;

inline struct Mixer curve_mixer(unsigned src, unsigned dest, unsigned sw, std::vector<int> points) {
    struct Mixer m = make_mixer(src, dest, MUX_REPLACE, 100, 0, sw);
    CURVE_SET_TYPE(&m.curve, points.size() == 5 ? CURVE_5POINT : CURVE_EXPO);
    for (size_t i = 0; i < points.size(); i++)
        m.curve.points[i] = (s8)points[i];
    return m;
}

inline struct Mixer gain_mixer(unsigned sw, int gain) {
    struct Mixer m = make_mixer(INP_AILERON, GYRO, MUX_REPLACE, gain, 0, sw);
    CURVE_SET_TYPE(&m.curve, CURVE_FIXED);
    return m;
}

// Replaces the model by the standard helicopter, its mixer list packed and ordered.
inline void build() {
    clear_model();
    strcpy(Model.name, "Heli");
    Model.type = MODELTYPE_HELI;
    Model.protocol = PROTOCOL_DEVO;
    Model.num_channels = 7;
    Model.mixer_mode = MIXER_STANDARD;
    Model.swash_type = SWASH_TYPE_120;

    Model.templates[0] = MIXERTEMPLATE_CYC2;
    Model.templates[1] = MIXERTEMPLATE_CYC1;
    Model.templates[THROTTLE] = MIXERTEMPLATE_COMPLEX;
    Model.templates[RUDDER] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[GYRO] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[PITCH_SERVO] = MIXERTEMPLATE_CYC3;
    Model.templates[AILE] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[ELEV] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[PITCH] = MIXERTEMPLATE_COMPLEX;

    const struct Mixer mixers[] = {
        // throttle: normal, idle up 1, idle up 2
        curve_mixer(INP_THROTTLE, THROTTLE, 0, {-100, -20, 30, 65, 100}),
        curve_mixer(INP_THROTTLE, THROTTLE, INP_FMOD1, {100, 80, 70, 80, 100}),
        curve_mixer(INP_THROTTLE, THROTTLE, INP_FMOD2, {100, 90, 85, 90, 100}),
        // rudder, aileron, elevator: rate and expo per flight mode
        curve_mixer(INP_RUDDER, RUDDER, 0, {20, 20}),
        curve_mixer(INP_RUDDER, RUDDER, INP_FMOD1, {30, 30}),
        curve_mixer(INP_RUDDER, RUDDER, INP_FMOD2, {40, 40}),
        gain_mixer(0, 30),
        gain_mixer(INP_MIX1, 50),
        gain_mixer(INP_MIX2, 70),
        curve_mixer(INP_AILERON, AILE, 0, {0, 0}),
        curve_mixer(INP_AILERON, AILE, INP_FMOD1, {10, 10}),
        curve_mixer(INP_AILERON, AILE, INP_FMOD2, {20, 20}),
        curve_mixer(INP_ELEVATOR, ELEV, 0, {0, 0}),
        curve_mixer(INP_ELEVATOR, ELEV, INP_FMOD1, {10, 10}),
        curve_mixer(INP_ELEVATOR, ELEV, INP_FMOD2, {20, 20}),
        // pitch: normal, idle up 1, idle up 2, hold
        curve_mixer(INP_THROTTLE, PITCH, 0, {-30, -10, 10, 40, 100}),
        curve_mixer(INP_THROTTLE, PITCH, INP_FMOD1, {-100, -50, 0, 50, 100}),
        curve_mixer(INP_THROTTLE, PITCH, INP_FMOD2, {-90, -45, 0, 45, 90}),
        curve_mixer(INP_THROTTLE, PITCH, HOLD_SW, {-100, -45, 5, 55, 100}),
    };
    int n = 0;
    for (struct Mixer m : mixers) {
        // As the mixer pages store them: trim on except on complex destinations.
        MIXER_SET_APPLY_TRIM(&m, Model.templates[m.dest] != MIXERTEMPLATE_COMPLEX);
        Model.mixers[n++] = m;
    }
    Model.limits[THROTTLE].safetysw = HOLD_SW;
    Model.limits[THROTTLE].safetyval = -110;
    MIXER_SetMixers(nullptr, 0);
}

// (src, sw) of the mixers of one destination, in list order.
inline std::vector<std::pair<int, int>> switches_of(int dest) {
    std::vector<std::pair<int, int>> out;
    for (const struct Mixer &m : Model.mixers)
        if ((m.src & 0x7F) && m.dest == dest) out.push_back({m.src, m.sw});
    return out;
}

inline std::vector<struct Mixer> mixers_of(int dest) {
    std::vector<struct Mixer> out;
    for (const struct Mixer &m : Model.mixers)
        if ((m.src & 0x7F) && m.dest == dest) out.push_back(m);
    return out;
}
} // namespace std_heli
