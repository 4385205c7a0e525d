// The packed mixer list: replacing one destination's mixers, packing, destination order.
#include "engine_fixture.h"
#include "scratch.h"

#include "curves.h"

#include <string>
#include <vector>

namespace {
using MixerList = Engine;

// (dest, src) of every used mixer in list order.
std::vector<std::pair<int, int>> list() {
    // Only the low seven bits of src decide whether a slot is used. The pair keeps the raw src
    // byte, so bit 0x80 would show up in a comparison.
    std::vector<std::pair<int, int>> out;
    for (const struct Mixer &m : Model.mixers)
        if (m.src & 0x7F) out.push_back({m.dest, m.src});
    return out;
}

// Once the first unused slot is met, that slot and every later one must be zero bytes throughout.
// A used mixer behind a hole therefore fails too, not just leftovers in a cleared slot.
bool tail_is_zero() {
    bool seen_unused = false;
    for (const struct Mixer &m : Model.mixers) {
        if (!(m.src & 0x7F)) seen_unused = true;
        if (seen_unused) {
            static const struct Mixer zero = {};
            if (memcmp(&m, &zero, sizeof m) != 0) return false;
        }
    }
    return true;
}

using L = std::vector<std::pair<int, int>>;
} // namespace

TEST_F(MixerList, SetMixersReplacesOneDestination) {
    for (int d : {0, 1, 2})
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    // The call names no destination: it is taken from the mixers themselves, here 1 for both.
    struct Mixer a[] = {make_mixer(INP_AILERON, 1), make_mixer(INP_ELEVATOR, 1)};
    ASSERT_EQ(MIXER_SetMixers(a, 2), 1);
    struct Mixer b[] = {make_mixer(INP_THROTTLE, 0)};
    ASSERT_EQ(MIXER_SetMixers(b, 1), 1);
    EXPECT_EQ(list(), (L{{0, 3}, {1, 1}, {1, 2}}));
    // One mixer takes the place of two, so the list shrinks from three entries to two. The slot
    // given up at the end has to be cleared, which the tail check below covers.
    struct Mixer c[] = {make_mixer(INP_RUDDER, 1)};
    ASSERT_EQ(MIXER_SetMixers(c, 1), 1);
    EXPECT_EQ(list(), (L{{0, 3}, {1, 4}}));
    EXPECT_TRUE(tail_is_zero());

    struct Mixer got[4];
    EXPECT_EQ(MIXER_GetMixers(1, got, 4), 1);
    EXPECT_EQ(got[0].src, INP_RUDDER);
    EXPECT_EQ(MIXER_GetMixers(2, got, 4), 0);
}

TEST_F(MixerList, SetMixersSetsTheTrimBitAndKeepsFixedValues) {
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    // A fixed curve needs no input, but source 0 would mark the slot as unused. The mixer is
    // therefore stored with source 1, which is the first {0, 1} in the list below.
    struct Mixer fixed = make_mixer(0, 0);
    CURVE_SET_TYPE(&fixed.curve, CURVE_FIXED);
    // Source 0 without a fixed curve means an empty entry. It is dropped, so three mixers go in
    // and two are stored.
    struct Mixer unused = make_mixer(0, 0);
    struct Mixer plain = make_mixer(INP_AILERON, 0);
    struct Mixer a[] = {fixed, unused, plain};
    ASSERT_EQ(MIXER_SetMixers(a, 3), 1);
    ASSERT_EQ(list(), (L{{0, 1}, {0, 1}}));
    EXPECT_EQ(CURVE_TYPE(&Model.mixers[0].curve), CURVE_FIXED);
    EXPECT_TRUE(MIXER_APPLY_TRIM(&Model.mixers[0]));
    EXPECT_TRUE(MIXER_APPLY_TRIM(&Model.mixers[1]));

    struct Mixer b[] = {make_mixer(INP_AILERON, 1)};
    ASSERT_EQ(MIXER_SetMixers(b, 1), 1);
    // Slots 0 and 1 hold destination 0's two mixers, so destination 1's mixer is in slot 2.
    EXPECT_FALSE(MIXER_APPLY_TRIM(&Model.mixers[2])) << "a complex destination keeps the user's choice";
}

TEST_F(MixerList, NoRoomChangesNothing) {
    // 84 mixers on Ch2..Ch12; 5 more for Ch1 do not fit.
    for (int d = 0; d < 12; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    // i / 8 runs from 0 to 10: destinations 1 to 10 get eight mixers each and destination 11 gets
    // the last four (i = 80 to 83).
    for (int i = 0; i < 84; i++)
        Model.mixers[i] = make_mixer(INP_AILERON + i % 4, 1 + i / 8);
    // Packs the list before the snapshot, so that the comparison below measures the refused call
    // alone.
    MIXER_SetMixers(nullptr, 0);
    struct Model before = Model;
    struct Mixer a[5];
    for (auto &m : a)
        m = make_mixer(INP_AILERON, 0);
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(MIXER_SetMixers(a, 5), 0); })),
              "Need 5 free mixers, but only 4 are available\n");
    // The room has to be checked before any slot is touched: a refused call may not leave a
    // half-written list.
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);

    // Four fit exactly; replacing a destination's own mixers needs no extra room.
    EXPECT_EQ(MIXER_SetMixers(a, 4), 1);
    EXPECT_EQ(list().size(), 88u);
    // The list is full now, with 84 + 4 = 88 mixers. This call succeeds only because the four old
    // mixers of destination 0 count as room for the new four.
    EXPECT_EQ(MIXER_SetMixers(a, 4), 1);
    EXPECT_EQ(list().size(), 88u);
}

TEST_F(MixerList, PackingDropsHolesAndDestinationsWithoutMixers) {
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_NONE;
    Model.templates[2] = MIXERTEMPLATE_CYC1;
    Model.templates[12] = MIXERTEMPLATE_EXPO_DR;
    Model.mixers[0] = make_mixer(INP_AILERON, 0);
    // The byte is not zero, but its low seven bits are, so the slot counts as unused.
    Model.mixers[1] = make_mixer(0x80, 0); // a hole
    Model.mixers[2] = make_mixer(INP_ELEVATOR, 1);
    Model.mixers[3] = make_mixer(INP_THROTTLE, 2);
    Model.mixers[4] = make_mixer(INP_RUDDER, 12);
    Model.mixers[5] = make_mixer(INP_AUX4, 0);
    // With no mixers given, the call replaces nothing and just packs the list. Slots 2 and 3 go
    // because their templates are NONE and CYC1; source 5 moves up from the last slot to join
    // destination 0, behind its earlier mixer.
    EXPECT_EQ(MIXER_SetMixers(nullptr, 0), 1);
    EXPECT_EQ(list(), (L{{0, 1}, {0, 5}, {12, 4}}));
    EXPECT_TRUE(tail_is_zero());
}

TEST_F(MixerList, DestinationsFollowWhatTheyRead) {
    for (int d = 0; d < NUM_CHANNELS; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    // Ch1 reads Virt1; Ch2 is switched by Ch3; Ch6 reads Ch8, which also reads itself (that
    // is no reason to wait). Whatever is free goes lowest first.
    Model.mixers[0] = make_mixer(33, 0);
    // This mixer reads nothing but a stick, yet it has to wait with the other one: a destination's
    // mixers stay together and in their order.
    Model.mixers[1] = make_mixer(INP_AILERON, 0, MUX_ADD);
    // A channel's source number is 21 plus its index, so 23 is Ch3. Reading it through the switch,
    // even inverted by 0x80, makes Ch2 wait just as reading it as a source does.
    Model.mixers[2] = make_mixer(INP_ELEVATOR, 1, MUX_REPLACE, 100, 0, 0x80 | 23);
    Model.mixers[3] = make_mixer(INP_THROTTLE, 2);
    Model.mixers[4] = make_mixer(INP_RUDDER, 12);
    Model.mixers[5] = make_mixer(28, 5);
    Model.mixers[6] = make_mixer(INP_AUX4, 7);
    Model.mixers[7] = make_mixer(28, 7, MUX_MAX);
    MIXER_SetMixers(nullptr, 0);
    // Ch3 is the lowest that waits for nothing. That frees Ch2, which goes next; Ch8 follows and
    // frees Ch6. Virt1 comes after them and at last frees Ch1.
    EXPECT_EQ(list(), (L{{2, 3}, {1, 2}, {7, 5}, {7, 28}, {5, 28}, {12, 4}, {0, 33}, {0, 1}}));
    EXPECT_TRUE(tail_is_zero());

    // So a channel sees this evaluation's value of what it reads, not the previous one.
    gui.aileron = gui.rudder = gui.aux4 = 7;
    MIXER_CalcChannels();
    // A control at 7 is two steps above the centre and gives 4000. Ch1 adds the aileron's 4000 to
    // the rudder's 4000 that came through Virt1; Ch6 passes on Ch8's 4000.
    EXPECT_EQ(Channels[0], 8000);
    EXPECT_EQ(Channels[5], 4000);
}

TEST_F(MixerList, CyclesStillPlaceEveryMixer) {
    for (int d = 0; d < NUM_CHANNELS; d++)
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
    // Ch1 <- Ch2 <- Ch3 <- Ch1, and Virt1 <- Ch1 outside the cycle.
    Model.mixers[0] = make_mixer(22, 0);
    Model.mixers[1] = make_mixer(23, 1);
    Model.mixers[2] = make_mixer(21, 2);
    Model.mixers[3] = make_mixer(21, 12);
    Model.mixers[4] = make_mixer(INP_AILERON, 2, MUX_ADD);
    MIXER_SetMixers(nullptr, 0);
    // Nothing is free at the start, so the lowest destination, Ch1, goes first and breaks the
    // cycle. Ch3 has then got what it reads, which frees Ch2, and Virt1 comes last.
    EXPECT_EQ(list(), (L{{0, 22}, {2, 21}, {2, 1}, {1, 23}, {12, 21}}));
}

TEST_F(MixerList, LongestChainIsPlacedBackwards) {
    // Every destination reads the next one: the last must run first.
    for (int d = 0; d < NUM_CHANNELS; d++) {
        Model.templates[d] = MIXERTEMPLATE_COMPLEX;
        // 22 + d is the source number of channel d + 1. The last destination has no next one and
        // reads the stick, which gives the chain its start.
        Model.mixers[d] = make_mixer(d == NUM_CHANNELS - 1 ? INP_AILERON : 22 + d, d);
    }
    MIXER_SetMixers(nullptr, 0);
    L l = list();
    ASSERT_EQ(l.size(), (size_t)NUM_CHANNELS);
    for (int i = 0; i < NUM_CHANNELS; i++)
        EXPECT_EQ(l[i].first, NUM_CHANNELS - 1 - i);
    gui.aileron = 9;
    MIXER_CalcChannels();
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        EXPECT_EQ(Channels[ch], 8000) << "one evaluation carries the stick through the chain";
}

TEST_F(MixerList, InitMixerKeepsSmoothingAndFlags) {
    struct Mixer m = make_mixer(INP_AUX5, 7, MUX_MIN, 30, 20, 14);
    // The curve type shares its field with two flag bits, 0x80 and 0x100. The reset must swap the
    // type and leave both bits alone.
    m.curve.type = CURVE_9POINT | 0x80 | 0x100;
    m.curve.points[4] = 50;
    m.flags |= 0x10;
    MIXER_InitMixer(&m, 13);
    EXPECT_EQ(m.src, 14);
    EXPECT_EQ(m.dest, 13);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.curve.type, (u32)(CURVE_EXPO | 0x80 | 0x100));
    EXPECT_EQ(m.curve.points[4], 0);
    // The mux mode and the 0x10 bit share this field, and both survive the reset.
    EXPECT_EQ(m.flags, MUX_MIN | 0x10);
    // An expo curve with zeroed points is a straight line, so the value comes back unchanged.
    EXPECT_EQ(CURVE_Evaluate(-4321, &m.curve), -4321);
}

TEST_F(MixerList, TemplatesAndLimitsByIndex) {
    MIXER_SetTemplate(21, MIXERTEMPLATE_EXPO_DR);
    MIXER_SetTemplate(22, MIXERTEMPLATE_COMPLEX);
    // Valid indexes are 0 to 21. A write at 22 or -1 is ignored, and a read at 22 gives NONE.
    MIXER_SetTemplate(-1, MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(MIXER_GetTemplate(21), MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(MIXER_GetTemplate(22), MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.safety[0], 0) << "nothing written past the templates";

    EXPECT_EQ(MIXER_GetLimit(11), &Model.limits[11]);
    // Limits exist for the twelve output channels only, so index 12, the first virtual channel,
    // has none.
    EXPECT_EQ(MIXER_GetLimit(12), nullptr);
    EXPECT_EQ(MIXER_GetLimit(-1), nullptr);
    struct Limit l = {};
    l.max = 77;
    MIXER_SetLimit(3, &l);
    MIXER_SetLimit(12, &l);
    EXPECT_EQ(Model.limits[3].max, 77);
    // The write to index 12 was dropped, not redirected to the last valid entry.
    EXPECT_EQ(Model.limits[11].max, 150);
    l.flags = CH_REVERSE;
    l.speed = 9;
    // The defaults replace the 77 set above, while the reverse flag and the speed stay as the
    // caller had them.
    MIXER_SetDefaultLimit(&l);
    EXPECT_EQ(l.max, 150);
    EXPECT_EQ(l.min, 150);
    EXPECT_EQ(l.servoscale, 100);
    EXPECT_EQ(l.servoscale_neg, 0);
    EXPECT_EQ(l.flags, CH_REVERSE);
    EXPECT_EQ(l.speed, 9);
}
