// Mixer evaluation: combining rules, switches, swash mixing, trainer input, list order.
#include "engine_fixture.h"

#include "curves.h"

#include <string>

namespace {
using MixerEval = Engine;

// Source values for one mixer run on a scratch array, as the mixer editor previews.
struct Scratch {
    // One slot more than there are sources, so a source number indexes the array directly and slot
    // 0 stands for "no source". Zeroed, so a test sets only the values it cares about.
    s32 v[NUM_SOURCES + 1] = {};
    // The evaluation functions take a volatile pointer; the tests look at v itself once the call
    // has returned.
    volatile s32 *values() { return (volatile s32 *)v; }
};
// A mixer's destination counts from 0, so destination d lands in slot 21 + d: destination 0 is
// CH(1), slot 21.
constexpr unsigned CH(unsigned n) {
    return 20 + n;
} // source of output channel n (1-based)
// Virtual channels follow the twelve outputs, so mixer destination 12 is VIRT(1), slot 33.
constexpr unsigned VIRT(unsigned n) {
    return 32 + n;
} // source of virtual channel n (1-based)
} // namespace

// The source is scaled and offset first, then combined with the destination. For the first row
// 5001 * 50 / 100 gives 2500, and an offset of 10 % adds 1000, hence 3500. Products of two values
// are divided by 10000: 3333 * 3333 gives 1110. The multiply row with 32767 would reach 81917 and
// stops at the 16-bit limit.
TEST_F(MixerEval, CombiningRules) {
    const struct {
        int mux;
        s32 dest, src;
        int scalar, offset;
        s32 out;
    } cases[] = {
        {MUX_REPLACE, 1234, 5001, 50, 10, 3500},
        {MUX_REPLACE, 0, -5001, 50, 0, -2500}, // truncated toward zero
        {MUX_REPLACE, 0, 10000, 125, 125, 25000},
        {MUX_MULTIPLY, 5000, -5000, 100, 0, -2500},
        {MUX_MULTIPLY, 3333, 3333, 100, 0, 1110},
        {MUX_MULTIPLY, -3333, 3333, 100, 0, -1110},
        {MUX_MULTIPLY, 32767, 10000, 125, 125, 32767},
        {MUX_ADD, 4000, 3000, 100, 0, 7000},
        {MUX_ADD, 30000, 10000, 125, 0, 32767}, // clamped to 16 bits
        {MUX_ADD, -30000, -10000, 125, 0, -32768},
        {MUX_MAX, 4000, 3000, 100, 0, 4000},
        {MUX_MAX, 2000, 3000, 100, 0, 3000},
        {MUX_MIN, 4000, 3000, 100, 0, 3000},
        {MUX_MIN, 2000, 3000, 100, 0, 2000},
        {6, 4000, 3000, 100, 0, 3000}, // unknown rules replace
        {15, 4000, 3000, 100, 0, 3000},
    };
    for (const auto &c : cases) {
        Scratch s;
        s.v[INP_AUX4] = c.src;
        s.v[CH(1)] = c.dest;
        struct Mixer m = make_mixer(INP_AUX4, 0, c.mux, c.scalar, c.offset);
        // No snapshot of earlier values is passed; none of the rules in this table needs one.
        MIXER_ApplyMixer(&m, s.values(), nullptr);
        EXPECT_EQ(s.v[CH(1)], c.out) << "rule " << c.mux << " dest " << c.dest << " src " << c.src;
    }
}

// The source sets the largest step per evaluation: 1000 divided by its size in whole percent.
// 10000 is 100 %, so the step is 10; 1000 is 10 %, so it is 100. The sign of the source does not
// matter. The result moves from orig toward dest by at most that step, and lands on dest when it
// is nearer, as with dest 5.
TEST_F(MixerEval, DelayLimitsTheChangePerEvaluation) {
    const struct {
        s32 src, orig, dest, out;
    } cases[] = {
        {10000, 0, 5000, 10},
        {-10000, 0, 5000, 10},
        {1000, 0, 5000, 100},
        {10000, 0, -5000, -10},
        {10000, 0, 5, 5},
        {10000, 300, 0, 290},
        {5000, 0, 5000, 20},
        {0, 0, 5000, 5000},
        // Below 1 % the rate would divide by zero: the mixer has no effect.
        {99, 0, 5000, 5000},
        {-99, 0, -5000, -5000},
        {1, 0, 5000, 5000},
    };
    for (const auto &c : cases) {
        Scratch s;
        s.v[INP_AUX4] = c.src;
        s.v[CH(1)] = c.dest;
        s32 orig = c.orig;
        struct Mixer m = make_mixer(INP_AUX4, 0, MUX_DELAY);
        // orig is the channel's value before this evaluation, while the slot already holds the new
        // target. The delay needs both to limit the change.
        MIXER_ApplyMixer(&m, s.values(), &orig);
        EXPECT_EQ(s.v[CH(1)], c.out) << "src " << c.src << " orig " << c.orig << " dest " << c.dest;
    }
    // Without the evaluation snapshot (a preview) a delay does nothing.
    Scratch s;
    s.v[INP_AUX4] = 10000;
    s.v[CH(1)] = 5000;
    struct Mixer m = make_mixer(INP_AUX4, 0, MUX_DELAY);
    MIXER_ApplyMixer(&m, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], 5000);
}

TEST_F(MixerEval, DelayMixerSlowsTheChannelAndDoesNotAddTheTrimAgain) {
    // Ch1 follows the aileron with its trim, slowed by a 100 % delay on a fixed value.
    Model.trims[0].src = INP_AILERON;
    Model.trims[0].step = 10;
    // Value 10 times step 10 gives 1000, which with the stick at 2000 makes a target of 3000.
    Model.trims[0].value[0] = 10; // +10 %
    struct Mixer follow = make_mixer(INP_AILERON, 0);
    MIXER_SET_APPLY_TRIM(&follow, 1);
    struct Mixer delay = make_mixer(INP_AILERON, 0, MUX_DELAY);
    // The fixed curve gives 10000 wherever the stick is, so the step stays at 10 per evaluation.
    CURVE_SET_TYPE(&delay.curve, CURVE_FIXED);
    // Set on purpose: the delay mixer carries the trim flag too, and must still not add the trim a
    // second time.
    MIXER_SET_APPLY_TRIM(&delay, 1);
    // The order matters: the delay limits what an earlier mixer has written to the same channel.
    set_mixers({follow, delay});

    gui.aileron = 6; // +20 %
    for (int i = 0; i < 100; i++)
        MIXER_CalcChannels();
    // 100 evaluations of 10 each: still on the way to 3000.
    EXPECT_EQ(Channels[0], 1000);
    // The target is reached after 300 evaluations in all; the many that follow would show a trim
    // that piles up.
    for (int i = 0; i < 1000; i++)
        MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 3000) << "the trim must be added once, not at every evaluation";
}

// A switch is on when its value is above zero, and an inverted one when its value is below zero.
// At exactly 0 a stick used as a switch is therefore off both ways.
TEST_F(MixerEval, SwitchesWithInversion) {
    const struct {
        unsigned sw;
        s32 value;
        unsigned on;
    } cases[] = {
        {0, 0, 1},
        {0x80, -10000, 1}, // no source: always on
        {INP_GEAR0, 10000, 1},
        {INP_GEAR0, -10000, 0},
        {0x80 | INP_GEAR0, 10000, 0},
        {0x80 | INP_GEAR0, -10000, 1},
        {INP_THROTTLE, 0, 0},
        {INP_THROTTLE, 1, 1},
        {0x80 | INP_THROTTLE, 0, 0},
        {0x80 | INP_THROTTLE, -1, 1},
        {CH(5), 1, 1},
        {VIRT(10), -1, 0},
        {0x80 | 50, -1, 1},
    };
    for (const auto &c : cases) {
        Scratch s;
        // The mask drops the inversion bit. For 0x80 this puts -10000 in slot 0, which shows that
        // "no source" is on whatever that slot holds.
        s.v[c.sw & 0x7F] = c.value;
        EXPECT_EQ(switch_is_on(c.sw, s.values()), c.on) << "switch " << c.sw << " at " << c.value;
    }
    // A source number beyond the table (a corrupt model) is never read, and never on.
    Scratch s;
    // With each slot at full scale, an index that was clamped or wrapped into the table would read
    // as on and fail the test.
    for (auto &v : s.v)
        v = 10000;
    EXPECT_EQ(switch_is_on(0x7F, s.values()), 0u);
    EXPECT_EQ(switch_is_on(51, s.values()), 0u);
}

TEST_F(MixerEval, MixersRunInListOrderAndObeyTheirSwitches) {
    Scratch s;
    s.v[INP_AILERON] = 2000;
    s.v[INP_ELEVATOR] = 3000;
    // One value serves both switches below: it turns off the mixer on GEAR1 and turns on the one
    // with the inverted switch.
    s.v[INP_GEAR1] = -10000;
    s.v[CH(1)] = 777;
    struct Mixer off = make_mixer(INP_AILERON, 0, MUX_REPLACE, 100, 0, INP_GEAR1);
    MIXER_ApplyMixer(&off, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], 777) << "a switched-off mixer leaves the destination";

    // Replace, add, then a later replace that is switched on discards both.
    Model.mixers[0] = make_mixer(INP_AILERON, 0);
    Model.mixers[1] = make_mixer(INP_ELEVATOR, 0, MUX_ADD);
    // 2000 from the aileron, then 3000 added.
    MIXER_EvalMixers(s.values());
    EXPECT_EQ(s.v[CH(1)], 5000);
    Model.mixers[2] = make_mixer(0x80 | INP_ELEVATOR, 0, MUX_REPLACE, 100, 0, 0x80 | INP_GEAR1);
    MIXER_EvalMixers(s.values());
    EXPECT_EQ(s.v[CH(1)], -3000);

    // An unused mixer ends the list, even with used ones behind it.
    Model.mixers[1].src = 0x80;
    // Source 0x80 is only the inversion bit on source 0, so it counts as unused. The first mixer
    // alone runs and replaces the -3000 left from before with 2000.
    MIXER_EvalMixers(s.values());
    EXPECT_EQ(s.v[CH(1)], 2000);
}

// Trim value 5 times step 10 is 500. It changes sign together with the source, so the inverted
// result is -(2000 + 500) and not -2000 + 500.
TEST_F(MixerEval, InvertedSourceSubtractsItsTrim) {
    Model.trims[0].src = INP_AILERON;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5;
    Scratch s;
    s.v[INP_AILERON] = 2000;
    struct Mixer m = make_mixer(0x80 | INP_AILERON, 0);
    // The scratch array holds no trims; with this flag the mixer takes them from Model.trims.
    MIXER_SET_APPLY_TRIM(&m, 1);
    MIXER_ApplyMixer(&m, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], -2500);
    m.src = INP_AILERON;
    MIXER_ApplyMixer(&m, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], 2500);
    MIXER_SET_APPLY_TRIM(&m, 0);
    MIXER_ApplyMixer(&m, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], 2000);
}

TEST_F(MixerEval, SourcesAndDestinationsBeyondTheTablesAreIgnored) {
    Scratch s;
    s.v[INP_AILERON] = 5000;
    s.v[CH(1)] = 999;
    // 0x7F is source 127 without inversion. The mixer still runs and replaces 999 with 0, unlike
    // one with a bad destination, which writes nothing.
    struct Mixer far_src = make_mixer(0x7F, 0);
    MIXER_ApplyMixer(&far_src, s.values(), nullptr);
    EXPECT_EQ(s.v[CH(1)], 0) << "an unknown source reads 0";
    s.v[CH(1)] = 0;
    // Destination 30 would be slot 51, just past the last source.
    struct Mixer far_dest = make_mixer(INP_AILERON, 30);
    MIXER_ApplyMixer(&far_dest, s.values(), nullptr);
    for (unsigned i = CH(1); i <= NUM_SOURCES; i++)
        EXPECT_EQ(s.v[i], 0) << i;
    // In the model list the same mixer is skipped by evaluation and dropped by packing.
    Model.mixers[0] = far_dest;
    Model.mixers[1] = make_mixer(INP_AILERON, 1);
    Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    // The bad destination is skipped without ending the list, so the mixer behind it still writes
    // Ch2.
    MIXER_EvalMixers(s.values());
    EXPECT_EQ(s.v[CH(2)], 5000);
    // With no mixers to add, the call just packs the list: the valid mixer moves up to entry 0 and
    // leaves an unused entry behind it.
    MIXER_SetMixers(nullptr, 0);
    EXPECT_EQ(Model.mixers[0].dest, 1);
    EXPECT_EQ(Model.mixers[1].src, 0);
}

// With A, E and C for the scaled aileron, elevator and collective, the 120 outputs are C - E, C +
// E/2 + A and C + E/2 - A: 500, 5750 and -250. 120X swaps the roles of A and E, 140 uses the whole
// E instead of half, and 90 gives C - E, C + A and C - A.
TEST_F(MixerEval, SwashMixOfEveryType) {
    Model.swashmix[0] = 60;
    Model.swashmix[1] = 50;
    Model.swashmix[2] = 100;
    // aileron 5000 -> 3000, elevator 3000 -> 1500, collective 2000 -> 2000
    const struct {
        enum SwashType type;
        // Bit 1 inverts the elevator, bit 2 the aileron and bit 4 the collective. The order
        // differs from swashmix, where the aileron comes first. Without a swash type neither
        // inversion nor scaling applies.
        u8 invert;
        s32 out[3];
    } cases[] = {
        {SWASH_TYPE_120, 0, {500, 5750, -250}},
        {SWASH_TYPE_120X, 0, {-1000, 5000, 2000}},
        {SWASH_TYPE_140, 0, {500, 6500, 500}},
        {SWASH_TYPE_90, 0, {500, 5000, -1000}},
        {SWASH_TYPE_120, 1, {3500, 4250, -1750}},
        {SWASH_TYPE_120, 2, {500, -250, 5750}},
        {SWASH_TYPE_120, 4, {-3500, 1750, -4250}},
        {SWASH_TYPE_90, 7, {-500, -5000, 1000}},
        {SWASH_TYPE_NONE, 7, {5000, 3000, 2000}},
        // A type no editor offers passes the channels through.
        {(enum SwashType)9, 0, {5000, 3000, 2000}},
    };
    for (const auto &c : cases) {
        Model.swash_type = c.type;
        Model.swash_invert = c.invert;
        Scratch s;
        // The swash inputs are the first three virtual channels: aileron, elevator, collective.
        s.v[VIRT(1)] = 5000;
        s.v[VIRT(2)] = 3000;
        s.v[VIRT(3)] = 2000;
        for (unsigned cyc = 1; cyc <= 3; cyc++)
            EXPECT_EQ(MIXER_CreateCyclicOutput(s.values(), cyc), c.out[cyc - 1])
                << "type " << c.type << " invert " << (int)c.invert << " output " << cyc;
        // Outputs are numbered from 1 to 3; a number outside that range yields 0.
        EXPECT_EQ(MIXER_CreateCyclicOutput(s.values(), 0), 0);
        EXPECT_EQ(MIXER_CreateCyclicOutput(s.values(), 4), 0);
    }
}

TEST_F(MixerEval, SwashHalvesAndScalesTruncateTowardZero) {
    Model.swash_type = SWASH_TYPE_120;
    Model.swashmix[0] = Model.swashmix[1] = 100;
    Scratch s;
    s.v[VIRT(2)] = -3001;
    // Half of -3001 is -1500 by division; an arithmetic shift would give -1501.
    EXPECT_EQ(MIXER_CreateCyclicOutput(s.values(), 2), -1500);
    Model.swashmix[0] = 60;
    s.v[VIRT(1)] = -333;
    s.v[VIRT(2)] = 0;
    // 60 % of -333 is -199.8, cut to -199.
    EXPECT_EQ(MIXER_CreateCyclicOutput(s.values(), 2), -199);
}

TEST_F(MixerEval, SwashOutputsReplaceTheCyclicChannels) {
    // 120 degrees, 60 % each, full aileron.
    Model.swash_type = SWASH_TYPE_120;
    Model.templates[0] = MIXERTEMPLATE_CYC1;
    Model.templates[1] = MIXERTEMPLATE_CYC2;
    Model.templates[2] = MIXERTEMPLATE_CYC3;
    // Destinations 12 to 14 are the virtual channels that the swash mix reads; the three cyclic
    // templates put its outputs on Ch1 to Ch3.
    set_mixers({make_mixer(INP_AILERON, 12), make_mixer(INP_ELEVATOR, 13), make_mixer(INP_THROTTLE, 14)});
    gui.aileron = 10;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 0);
    EXPECT_EQ(Channels[1], 6000);
    EXPECT_EQ(Channels[2], -6000);
}

TEST_F(MixerEval, StickModeMapping) {
    const struct {
        enum Mode mode;
        // Indexed by stick function, giving the physical input that drives it; entry 0 is "no
        // source". Mode 2 swaps inputs 2 and 3, mode 3 swaps 1 and 4, mode 4 does both, and an
        // unknown mode maps like mode 1.
        unsigned map[5];
    } cases[] = {
        {MODE_1, {0, 1, 2, 3, 4}}, {MODE_2, {0, 1, 3, 2, 4}},       {MODE_3, {0, 4, 2, 3, 1}},
        {MODE_4, {0, 4, 3, 2, 1}}, {(enum Mode)0, {0, 1, 2, 3, 4}}, {(enum Mode)7, {0, 1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        Transmitter.mode = c.mode;
        for (unsigned i = 0; i < 5; i++)
            EXPECT_EQ(MIXER_MapChannel(i), c.map[i]) << "mode " << c.mode << " input " << i;
        EXPECT_EQ(MIXER_MapChannel(INP_AUX4), (unsigned)INP_AUX4);
        EXPECT_EQ(MIXER_MapChannel(CH(3)), CH(3));
    }
    // Mode 2: elevator reads physical stick 3, throttle physical stick 2.
    Transmitter.mode = MODE_2;
    gui.throttle = 8; // physical input 3: +60 %
    gui.elevator = 1; // physical input 2: -80 %
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], 6000);
    EXPECT_EQ(raw[INP_THROTTLE], -8000);
}

TEST_F(MixerEval, TrainerReplacesOutputChannels) {
    // The trainer mode sits above bit 6 and the PPM channel count in the low six bits.
    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 8;
    Model.train_sw = INP_GEAR1;
    Model.ppm_map[3] = 2;   // PPM 4 drives Ch3
    Model.ppm_map[4] = 15;  // not an output channel: never used
    Model.ppm_map[5] = 100; // nor this
    // Destination 15 is a virtual channel, the same number that ppm_map[4] names, so a trainer
    // value leaking through would show there as 1111.
    set_mixers({make_mixer(INP_AILERON, 2), make_mixer(INP_AILERON, 15)});
    ppmChannels[3] = 4321;
    ppmChannels[4] = 1111;
    ppmSync = 1;
    gui.aileron = 7;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 4000) << "trainer switch off";

    gui.gear = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 4321);
    EXPECT_EQ(MIXER_GetChannel(15, APPLY_ALL), 4000) << "virtual channels have no trainer input";
    ppmSync = 0;
    // The stick now asks for 8000; the held 4321 shows that losing sync does not hand the channel
    // back to the mixer.
    gui.aileron = 9;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 4321) << "out of sync the channel holds its last value";

    Model.train_sw = 0; // no switch: the trainer is never active
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], 8000);
}

TEST_F(MixerEval, TrainerReplacesSticks) {
    Model.num_ppmin = (PPM_IN_TRAIN2 << 6) | 4;
    Model.train_sw = 0x80 | INP_GEAR0; // on while GEAR is in position 1
    // In this mode the map holds source numbers, not output channel indexes as in the mode that
    // replaces channels.
    Model.ppm_map[0] = INP_ELEVATOR;
    ppmChannels[0] = -2500;
    ppmSync = 1;
    gui.elevator = 8;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], 6000);
    gui.gear = 1;
    // Sticks are read before the switch positions, so they see its previous state.
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], 6000);
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], -2500);
    ppmSync = 0;
    // The stick itself would read -6000 here.
    gui.elevator = 2;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[INP_ELEVATOR], -2500) << "out of sync the input keeps its last value";
    EXPECT_EQ(raw[INP_AILERON], 0);
}

TEST_F(MixerEval, PpmSourcesWithCountBeyondEight) {
    // The count field holds up to 63; only eight PPM sources exist.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 0x3F;
    for (int i = 0; i < 8; i++)
        ppmChannels[i] = 100 * (i + 1);
    // The first pass runs before sync, so the received values must not show up yet.
    MIXER_UpdateRawInputs();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(raw[43 + i], 0) << "no sync, no values";
    ppmSync = 1;
    MIXER_UpdateRawInputs();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(raw[43 + i], 100 * (i + 1));
    // With a count of 2 only sources 43 and 44 are refreshed. Source 45 keeps its 300 although PPM
    // 3 now carries 5.
    Model.num_ppmin = (PPM_IN_SOURCE << 6) | 2;
    ppmChannels[2] = 5;
    ppmChannels[0] = 7;
    MIXER_UpdateRawInputs();
    EXPECT_EQ(raw[43], 7);
    EXPECT_EQ(raw[45], 300);
}

TEST_F(MixerEval, SourceValuesAndBooleans) {
    Model.limits[4].safetysw = INP_GEAR0; // GEAR at rest is position 0: safety on
    Model.limits[4].safetyval = -100;
    raw[CH(5)] = 5000;
    raw[VIRT(2)] = 1234;
    raw[50] = 42;
    // This has to come before the two knob values are set, since it reads the controls into raw
    // and would overwrite them.
    MIXER_UpdateRawInputs(); // the switch positions from the controls
    raw[INP_AUX4] = -9000;
    raw[INP_AUX5] = -8999;
    // The safety value is in percent: -100 becomes -10000. It replaces the raw 5000 only when the
    // caller asks for safety.
    EXPECT_EQ(MIXER_GetSourceVal(CH(5), APPLY_SAFETY), -10000);
    EXPECT_EQ(MIXER_GetSourceVal(CH(5), 0), 5000);
    EXPECT_EQ(MIXER_GetSourceVal(VIRT(2), APPLY_ALL), 1234);
    EXPECT_EQ(MIXER_GetSourceVal(50, 0), 42);
    EXPECT_EQ(MIXER_GetSourceVal(51, 0), 0);
    EXPECT_EQ(MIXER_GetSourceVal(-1, 0), 0);

    // A source counts as true just above -9000, so -9000 is false and -8999 true. "No source"
    // stays false even when inverted.
    EXPECT_EQ(MIXER_SourceAsBoolean(INP_AUX4), 0);
    EXPECT_EQ(MIXER_SourceAsBoolean(INP_AUX5), 1);
    EXPECT_EQ(MIXER_SourceAsBoolean(0x80 | INP_AUX4), 1);
    EXPECT_EQ(MIXER_SourceAsBoolean(0), 0);
    EXPECT_EQ(MIXER_SourceAsBoolean(0x80), 0);
    EXPECT_EQ(MIXER_SourceAsBoolean(CH(5)), 0) << "held at its safety value";
    EXPECT_EQ(MIXER_SourceAsBoolean(INP_GEAR0), 1);
    EXPECT_EQ(MIXER_SourceAsBoolean(INP_GEAR1), 0);
}

TEST_F(MixerEval, CachedInputs) {
    // One entry for each of the inputs 1 to 20, plus slot 0.
    s32 cache[21] = {};
    raw[INP_THROTTLE] = 100;
    // The difference has to be more than the threshold; exactly 100 is no change.
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 0);
    raw[INP_THROTTLE] = 101;
    raw[INP_FMOD2] = -10000;
    // One call takes over both changed inputs, so the same call repeated afterwards finds nothing
    // new.
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 1);
    EXPECT_EQ(cache[INP_THROTTLE], 101);
    EXPECT_EQ(cache[INP_FMOD2], -10000);
    EXPECT_EQ(MIXER_GetCachedInputs(cache, 100), 0);
}

// Evaluation does not clear raw first: a channel that no mixer writes keeps its earlier value, and
// an output channel still passes it on to Channels.
TEST_F(MixerEval, UnwrittenChannelsKeepTheirValue) {
    raw[CH(4)] = 2222;
    raw[VIRT(1)] = 3333;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[3], 2222);
    EXPECT_EQ(raw[VIRT(1)], 3333);
    EXPECT_EQ(Channels[0], 0);
}

// The last entry of each table lies one past the last named value: templates answer "Unknown"
// there, swash types an empty string.
TEST_F(MixerEval, Names) {
    const char *templates[] = {"None",    "Simple",  "Expo&DR", "Complex",
                               "Cyclic1", "Cyclic2", "Cyclic3", "Unknown"};
    for (int t = 0; t < 8; t++)
        EXPECT_STREQ(MIXER_TemplateName((enum TemplateType)t), templates[t]);
    const char *swash[] = {"None", "120", "120X", "140", "90", ""};
    for (int t = 0; t < 6; t++)
        EXPECT_STREQ(MIXER_SwashType((enum SwashType)t), swash[t]);
    EXPECT_STREQ(MIXER_SwashType((enum SwashType)200), "");
}
