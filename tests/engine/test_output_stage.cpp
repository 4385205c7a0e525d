// The output stage of a channel (trim, safety, scale, reverse, subtrim, speed, limits) and
// trim values.
#include "engine_fixture.h"

namespace {
using OutputStage = Engine;

// One row of the table: the settings go into a Limit, `in` is the raw value of Ch3 and `out` the
// expected result. Members left unset keep a neutral limit: 150 % each way, scale 100, no safety
// switch, no speed limit, so a row names just what it tests.
struct Case {
    const char *what;
    s32 in;
    s32 out;
    // Settings that differ from the default limit.
    u8 flags = 0;
    u8 safetysw = 0;
    s16 safetyval = 0;
    // `min` is a magnitude, not a signed bound. A `servoscale_neg` of 0 means the negative side
    // uses `servoscale` too.
    u8 max = 150, min = 150, servoscale = 100, servoscale_neg = 0, speed = 0;
    s16 subtrim = 0;
    // Output of the previous evaluation, from which the speed limit measures its step.
    s32 prev = 0;
    unsigned mask = APPLY_ALL;
};

// Runs the row through MIXER_ApplyLimits on local arrays, so no row sees the state left by
// another. With `with_channels` false the previous outputs are passed as null.
s32 run(const Case &c, bool with_channels = true) {
    struct Limit l = {};
    l.flags = c.flags;
    l.safetysw = c.safetysw;
    l.safetyval = c.safetyval;
    l.max = c.max;
    l.min = c.min;
    l.servoscale = c.servoscale;
    l.servoscale_neg = c.servoscale_neg;
    l.speed = c.speed;
    l.subtrim = c.subtrim;
    s32 values[NUM_SOURCES + 1] = {};
    s32 chans[NUM_OUT_CHANNELS] = {};
    // Channel sources start at 21, so channel index 2 (Ch3) is source 23; the stage takes its
    // input from there.
    values[21 + 2] = c.in;
    values[INP_GEAR0] = 10000; // a switch that is on
    values[INP_GEAR1] = -10000;
    chans[2] = c.prev;
    return MIXER_ApplyLimits(2, &l, (volatile s32 *)values, with_channels ? (volatile s32 *)chans : nullptr,
                             (enum LimitMask)c.mask);
}

Case mk(const char *what, s32 in, s32 out) {
    return Case{what, in, out};
}
} // namespace

TEST_F(OutputStage, StepsInOrder) {
    std::vector<Case> cases;
    // `setup` edits the row before it is stored. It is a generic parameter because each lambda has
    // a type of its own.
    auto add = [&](const char *what, s32 in, s32 out, auto &&setup) {
        Case c = mk(what, in, out);
        setup(c);
        cases.push_back(c);
    };
    auto none = [](Case &) {};
    add("within default limits", 12000, 12000, none);
    add("above default limit", 16000, 15000, none);
    add("below default limit", -16000, -15000, none);
    add("max 100", 12000, 10000, [](Case &c) { c.max = 100; });
    // 30 stands for -30 %, so -12000 is cut to -3000.
    add("min 30", -12000, -3000, [](Case &c) { c.min = 30; });
    add("limits 0", 5000, 0, [](Case &c) { c.max = c.min = 0; });
    add("scale 50 positive", 8000, 4000, [](Case &c) { c.servoscale = 50; });
    add("scale 50 negative", -8000, -4000, [](Case &c) { c.servoscale = 50; });
    add("negative scale 100", -8000, -8000, [](Case &c) { c.servoscale = 50, c.servoscale_neg = 100; });
    add("negative scale leaves positive", 8000, 4000,
        [](Case &c) { c.servoscale = 50, c.servoscale_neg = 100; });
    // -101 * 33 / 100 is -33.33; rounding down would give -34.
    add("scale truncates toward zero", -101, -33, [](Case &c) { c.servoscale = 33; });
    // Subtrim counts tenths of a percent: -25 * 10 = -250.
    add("subtrim -2.5 %", 0, -250, [](Case &c) { c.subtrim = -25; });
    // Subtrim applied before the reverse would give -1000.
    add("subtrim after reverse", 0, 1000, [](Case &c) { c.flags = CH_REVERSE, c.subtrim = 100; });
    add("reverse", 3000, -3000, [](Case &c) { c.flags = CH_REVERSE; });
    add("reverse after negative scale", -8000, 4000,
        [](Case &c) { c.flags = CH_REVERSE, c.servoscale_neg = 50; });
    // The input is positive, so it takes the 100 % scale and is then reversed to -8000. Reversing
    // first would put it on the negative side and give -4000.
    add("reverse: negative scale is not for the new negative side", 8000, -8000,
        [](Case &c) { c.flags = CH_REVERSE, c.servoscale_neg = 50; });
    // The safety value replaces the input before the reverse: 5000 becomes -10000, which is
    // reversed to 10000.
    add("safety reversed", 5000, 10000,
        [](Case &c) { c.flags = CH_REVERSE, c.safetysw = INP_GEAR0, c.safetyval = -100; });
    // 100 % is 10000, scaled to 5000, reversed to -5000, and subtrim adds 1000: -4000.
    add("safety is scaled and offset", 0, -4000, [](Case &c) {
        c.flags = CH_REVERSE, c.safetysw = INP_GEAR0, c.safetyval = 100, c.servoscale = 50, c.subtrim = 100;
    });
    add("safety is limited", 0, 10000,
        [](Case &c) { c.safetysw = INP_GEAR0, c.safetyval = 150, c.max = 100; });
    add("safety switch off", 5000, 5000, [](Case &c) { c.safetysw = INP_GEAR1, c.safetyval = -100; });
    // Bit 0x80 inverts the switch, so GEAR1 at -10000 counts as on.
    add("safety switch inverted", 5000, -10000,
        [](Case &c) { c.safetysw = 0x80 | INP_GEAR1, c.safetyval = -100; });
    // The step per evaluation is speed * 125 / 3 with the fraction dropped: 1250 / 3 = 416. Speed
    // 1 gives 41 and speed 250 gives 10416, so the division has to come after the multiplication.
    add("speed 10 first step", 10000, 416, [](Case &c) { c.speed = 10; });
    add("speed 10 second step", 10000, 832, [](Case &c) { c.speed = 10, c.prev = 416; });
    add("speed 10 downward", -10000, -416, [](Case &c) { c.speed = 10; });
    add("speed 1", 10000, 41, [](Case &c) { c.speed = 1; });
    add("speed 250", 15000, 10416, [](Case &c) { c.speed = 250; });
    add("speed within rate", 300, 300, [](Case &c) { c.speed = 10; });
    // The target is 10000 * 50 % + 1000 = 6000; one step from 1000 towards it gives 1416.
    add("speed after subtrim and scale", 10000, 1416,
        [](Case &c) { c.speed = 10, c.servoscale = 50, c.subtrim = 100, c.prev = 1000; });
    // Safety reaches its value in one evaluation, where speed 1 would allow only 41.
    add("speed does not slow safety", 0, 10000,
        [](Case &c) { c.speed = 1, c.safetysw = INP_GEAR0, c.safetyval = 100; });
    // Once safety is released, the output moves from the safety value towards the input by one
    // step: 10000 - 41.
    add("release from safety starts there", 0, 9959, [](Case &c) { c.speed = 1, c.prev = 10000; });
    // With the limits masked out the result is still held to the range of a signed 16-bit number.
    add("without limits: 16 bits", 40000, 32767, [](Case &c) { c.mask = APPLY_ALL & ~APPLY_LIMITS; });
    add("without limits: 16 bits low", -40000, -32768, [](Case &c) { c.mask = APPLY_ALL & ~APPLY_LIMITS; });
    add("safety only", 8000, -5000, [](Case &c) {
        c.mask = APPLY_SAFETY, c.flags = CH_REVERSE, c.servoscale = 50, c.subtrim = 100, c.max = 10,
        c.safetysw = INP_GEAR0, c.safetyval = -50;
    });
    // Reverse, scale, subtrim, maximum, speed and safety are set here, yet an empty mask lets the
    // input through untouched.
    add("no steps", 8000, 8000, [](Case &c) {
        c.mask = 0, c.flags = CH_REVERSE, c.servoscale = 50, c.subtrim = 100, c.max = 10, c.speed = 1,
        c.safetysw = INP_GEAR0, c.safetyval = -50;
    });
    for (const Case &c : cases)
        EXPECT_EQ(run(c), c.out) << c.what;

    // Without the previous outputs there is nothing to limit the speed against.
    Case c = mk("no previous outputs", 10000, 10000);
    c.speed = 1;
    // Against a previous output of 0 the same settings would give 41.
    EXPECT_EQ(run(c, false), 10000);
}

TEST_F(OutputStage, ChannelTrimComesFirstAndVirtualChannelsHaveNoStage) {
    Model.trims[0].src = 21 + 2; // Ch3
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5; // +5 %
    Model.limits[2].servoscale = 50;
    raw[21 + 2] = 1000;
    // The trim is 5 * 10 * 10 = 500, and (1000 + 500) * 50 % = 750. Adding the trim after the
    // scale would give 1000.
    EXPECT_EQ(MIXER_GetChannel(2, APPLY_ALL), 750);
    EXPECT_EQ(MIXER_GetChannel(1, APPLY_ALL), 0);

    Model.trims[1].src = 33;      // Virt1
    Model.trims[1].value[0] = 30; // step 1: 0.1 % each
    raw[33] = 40000;
    // 40000 + 300: a virtual channel gets its trim but neither the limits nor the 16-bit bound.
    EXPECT_EQ(MIXER_GetChannel(12, APPLY_ALL), 40300);
    // A null limit is fine for a virtual channel, and its trim is added here as well.
    EXPECT_EQ(MIXER_ApplyLimits(12, nullptr, raw, Channels, APPLY_ALL), 40300);
    EXPECT_EQ(MIXER_GetChannel(22, APPLY_ALL), 0);
    EXPECT_EQ(MIXER_ApplyLimits(200, nullptr, raw, Channels, APPLY_ALL), 0);
}

TEST_F(OutputStage, SpeedLimitsAcrossEvaluations) {
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    struct Mixer m = make_mixer(INP_THROTTLE, 0);
    MIXER_SetMixers(&m, 1);
    Model.limits[0].speed = 10;
    gui.throttle = 10;
    s32 seen[3];
    // The loop variable is a reference, so each output lands in `seen`. Each evaluation starts
    // from the Channels[0] the one before it left, which makes the steps add up.
    for (s32 &v : seen) {
        MIXER_CalcChannels();
        v = Channels[0];
    }
    EXPECT_EQ(seen[0], 416);
    EXPECT_EQ(seen[1], 832);
    EXPECT_EQ(seen[2], 1248);
}

// Up to step 100 a trim is worth value * step * 10, so 20 at step 5 is 1000. Above that, and for
// switch trims, it is value * 100: 2 at step 120 is 200. Step 0 gives nothing.
TEST_F(OutputStage, TrimValues) {
    const struct {
        u8 step;
        s8 value;
        s32 out;
    } cases[] = {
        {5, 20, 1000},
        {10, 20, 2000},
        {1, -3, -30},
        {9, 100, 9000},
        {120, 2, 200},
        {0, 50, 0},
        {TRIM_ONOFF, 100, 10000},
        {TRIM_MOMENTARY, -100, -10000},
    };
    for (const auto &c : cases) {
        Model.trims[4].step = c.step;
        Model.trims[4].value[0] = c.value;
        EXPECT_EQ(MIXER_GetTrimValue(4), c.out) << "step " << (int)c.step;
    }
    // Trim numbers outside the array give the value 0 and a null pointer instead of a read beyond
    // it.
    EXPECT_EQ(MIXER_GetTrimValue(10), 0);
    EXPECT_EQ(MIXER_GetTrimValue(-1), 0);
    EXPECT_EQ(MIXER_GetTrim(10), nullptr);
    EXPECT_EQ(MIXER_GetAllTrims(), Model.trims);
}

// The selector names the first of up to three consecutive sources; the first one above zero picks
// the value of the same index, and with none on value[0] is used.
TEST_F(OutputStage, SelectorSwitchPicksTheTrimValue) {
    struct Trim &t = Model.trims[0];
    t.src = INP_AILERON;
    t.sw = INP_FMOD0;
    t.value[0] = 1;
    t.value[1] = 2;
    t.value[2] = 3;
    raw[INP_FMOD0] = raw[INP_FMOD1] = raw[INP_FMOD2] = -10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 1) << "none on";
    raw[INP_FMOD1] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 2);
    raw[INP_FMOD2] = 10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 2) << "the first position that is on";
    raw[INP_FMOD1] = -10000;
    EXPECT_EQ(*MIXER_GetTrim(0), 3);
    EXPECT_EQ(get_trim(INP_AILERON), 30);

    // A selector near the end of the sources reads nothing past them.
    raw[49] = -1;
    // A small positive number already counts as on. Source 50 is the second position after 49,
    // hence value[1].
    raw[50] = 5;
    t.sw = 49;
    EXPECT_EQ(*MIXER_GetTrim(0), 2);
    // A selector outside the sources falls back to value[0].
    t.sw = 0xFF;
    EXPECT_EQ(*MIXER_GetTrim(0), 1);
}

TEST_F(OutputStage, TrimsFollowTheStickMode) {
    // The trim beside physical stick 2 acts on whatever that stick drives.
    Model.trims[0].src = INP_ELEVATOR;
    Model.trims[0].value[0] = 7;
    Model.trims[1].src = INP_ELEVATOR; // a second match is never used
    Model.trims[1].value[0] = 50;
    // 70 comes from the first trim; the second would give 500.
    EXPECT_EQ(get_trim(INP_ELEVATOR), 70);
    EXPECT_EQ(get_trim(INP_THROTTLE), 0);
    Transmitter.mode = MODE_2;
    // Mode 2 swaps elevator and throttle, so the trim set for elevator now acts on throttle.
    EXPECT_EQ(get_trim(INP_ELEVATOR), 0);
    EXPECT_EQ(get_trim(INP_THROTTLE), 70);
    EXPECT_EQ(MIXER_SourceHasTrim(INP_THROTTLE), 1u);
    EXPECT_EQ(MIXER_SourceHasTrim(INP_ELEVATOR), 0u);
    // Unused trims (source 0) apply to nothing.
    EXPECT_EQ(MIXER_SourceHasTrim(0), 0u);
    EXPECT_EQ(get_trim(0), 0);
}

TEST_F(OutputStage, StickWithItsTrimReachesTheChannel) {
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    struct Mixer m = make_mixer(INP_AILERON, 0);
    MIXER_SetMixers(&m, 1);
    Model.trims[0].src = INP_AILERON;
    Model.trims[0].value[0] = -12;
    gui.aileron = 9;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 8000 - 120);
    gui.aileron = 10;
    Model.limits[0].max = 100;
    MIXER_CalcChannels();
    // The stick gives 10000 and the trim takes off 120. With +120 below, the sum of 10120 is cut
    // to 10000, since the limit comes after the trim.
    EXPECT_EQ(Channels[0], 9880);
    Model.trims[0].value[0] = 12;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);
}

namespace {
struct ModeTrims {
    const char *name;
    Mode mode;
    s32 channels[5]; // Ch1..Ch4 follow inputs 1..4 at centre; Ch5 has only its own trim
};

// The trims of inputs 1 to 4 are worth 10 to 40. Mode 2 swaps the middle two, mode 3 the outer
// two, and mode 4 both pairs.
const ModeTrims mode_trims[] = {
    {"Mode1", MODE_1, {10, 20, 30, 40, 50}},
    {"Mode2", MODE_2, {10, 30, 20, 40, 50}},
    {"Mode3", MODE_3, {40, 20, 30, 10, 50}},
    {"Mode4", MODE_4, {40, 30, 20, 10, 50}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeTrims; without it a failure prints the parameter as raw bytes.
void PrintTo(const ModeTrims &c, std::ostream *os) {
    *os << c.name;
}

class EvaluationTrims : public Engine, public ::testing::WithParamInterface<ModeTrims> {};
} // namespace

// Inside an evaluation every mixer and channel finds the trim of its stick under the stick
// mode, the first trim of a source wins, and a channel's own trim reaches it.
TEST_P(EvaluationTrims, FollowTheStickModeAndTheFirstTrimOfASource) {
    const ModeTrims &c = GetParam();
    Transmitter.mode = c.mode;
    // Elevator appears twice: the later trim of 9 would show as 90 if it were ever picked. The
    // last entry is the source of Ch5.
    const u8 sources[] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_ELEVATOR, 21 + 4};
    const s8 values[] = {1, 2, 3, 4, 9, 5};
    for (int i = 0; i < 6; i++) {
        Model.trims[i].src = sources[i];
        Model.trims[i].value[0] = values[i];
    }
    for (unsigned ch = 0; ch < 4; ch++) {
        Model.templates[ch] = MIXERTEMPLATE_SIMPLE;
        // Relies on the four stick inputs having consecutive numbers, in the order of `sources`.
        struct Mixer m = make_mixer(INP_AILERON + ch, ch);
        ASSERT_EQ(MIXER_SetMixers(&m, 1), 1);
    }
    MIXER_CalcChannels();
    for (int ch = 0; ch < 5; ch++)
        EXPECT_EQ(Channels[ch], c.channels[ch]) << "Ch" << ch + 1;
    // Outside an evaluation the same trims are found.
    EXPECT_EQ(MIXER_GetChannel(4, APPLY_ALL), 50);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StickModes, EvaluationTrims, ::testing::ValuesIn(mode_trims),
                         [](const ::testing::TestParamInfo<ModeTrims> &i) { return std::string(i.param.name); });

// Each evaluation takes the trims afresh: an edit between two evaluations shows in the second.
TEST_F(OutputStage, TrimEditsShowInTheNextEvaluation) {
    Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    struct Mixer m = make_mixer(INP_ELEVATOR, 1);
    ASSERT_EQ(MIXER_SetMixers(&m, 1), 1);
    struct Trim &t = Model.trims[0];
    t.src = INP_ELEVATOR;
    t.value[0] = 4;
    t.value[1] = 8;
    // Runs one evaluation and checks Ch2. The calls build on each other, as each edit stays in
    // force for the ones after it, so their order matters.
    const auto next = [](const char *what, s32 out) {
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[1], out) << what;
    };
    next("first", 40);
    t.value[0] = -6;
    next("value", -60);
    t.step = 10;
    next("step", -600);
    t.sw = INP_GEAR0;
    gui.gear = 1;
    // Gear position 1 is the second position of the selector: 8 * 10 * 10 = 800.
    next("selector switch", 800);
    gui.gear = 0;
    next("selector position", -600);
    Transmitter.mode = MODE_2;
    next("stick mode", 0);
    t.src = INP_THROTTLE;
    // Under mode 2 a trim set for throttle acts on elevator, so the trim returns.
    next("source", -600);
    t.src = 0;
    next("unused", 0);
}

// A selector switch whose later positions are output channels follows them as the mixers
// build them, within the evaluation.
TEST_F(OutputStage, TrimSelectorReadingAChannelSeesItInTheSameEvaluation) {
    Model.templates[0] = Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    struct Mixer ch1 = make_mixer(INP_AILERON, 0);
    struct Mixer ch2 = make_mixer(INP_ELEVATOR, 1);
    ASSERT_EQ(MIXER_SetMixers(&ch1, 1), 1);
    ASSERT_EQ(MIXER_SetMixers(&ch2, 1), 1);
    // Positions read FMODE2 (off), then Ch1, then Ch2 (below centre throughout).
    struct Trim &t = Model.trims[0];
    t.src = INP_ELEVATOR;
    // Channel sources directly follow FMODE2, which makes Ch1 the second position and Ch2 the
    // third.
    t.sw = INP_FMOD2;
    t.value[0] = 10;
    t.value[1] = 20;
    gui.aileron = 0;
    gui.elevator = 0;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], -10000 + 100);
    gui.aileron = 10;
    // Ch1 was at -10000 after the last evaluation. A selector read before Ch1 is mixed would still
    // see it off and give -9900.
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 10000);
    EXPECT_EQ(Channels[1], -10000 + 200) << "Ch1 of this evaluation picks the second value";
}
