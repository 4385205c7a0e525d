// Standard mixer mode: the layout test, the switch assignments read from and written to the
// mixers, and the channel order set by the protocol.
#include "std_heli.h"

#include "mixer_standard.h"
#include "protocol/protocol.h"
#include "timer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using namespace std_heli;

namespace {
// Starts each test from the standard helicopter with an empty role and switch mapping. The mapping
// is a global outside Model, so without the memset the values of one test would reach the next.
// Tests then change the mixers or the mapping and check that the other side follows.
class StdMixer : public Engine {
  protected:
    void SetUp() override {
        Engine::SetUp();
        memset(&mapped_std_channels, 0, sizeof mapped_std_channels);
        build();
    }
    // Assign `sw` to `f` and rebuild the mixers, as the switch-assignment page does.
    void assign(FunctionSwitch f, u8 sw) {
        // The mapping alone has no effect on the mixers; SaveSwitches carries it over into them.
        mapped_std_channels.switches[f] = sw;
        STDMIXER_SaveSwitches();
    }
};

using SwitchList = std::vector<std::pair<int, int>>;

// The index counts the used mixers of dest in list order, from 0. It goes down only on a match,
// because && stops before index-- for other slots. An index past the end deletes nothing.
void delete_mixer(int dest, int index) {
    for (struct Mixer &m : Model.mixers) {
        if ((m.src & 0x7F) && m.dest == dest && index-- == 0) {
            m.src = 0;
            break;
        }
    }
    // Closes the hole, so that later indexes and free-slot searches see a packed list.
    MIXER_SetMixers(nullptr, 0);
}

// Uses the first free slot; packing then moves the mixer behind those its destination already has.
// The destination's template must be set beforehand, since packing drops mixers on a destination
// whose template is NONE. With a full list nothing is added.
void add_mixer(struct Mixer m) {
    for (struct Mixer &slot : Model.mixers) {
        if (!(slot.src & 0x7F)) {
            slot = m;
            break;
        }
    }
    MIXER_SetMixers(nullptr, 0);
}
} // namespace

TEST_F(StdMixer, ValidateAcceptsTheStandardLayout) {
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
    // Mixers that do not replace are no primary mixers and may be added anywhere.
    Model.templates[21] = MIXERTEMPLATE_COMPLEX;
    add_mixer(make_mixer(INP_AUX4, THROTTLE, MUX_ADD));
    add_mixer(make_mixer(INP_AUX4, 21, MUX_ADD));
    // Makes sure that the mixer on Virt10 survived packing; otherwise the check below would pass
    // without testing it.
    ASSERT_EQ(mixers_of(21).size(), 1u);
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
}

TEST_F(StdMixer, ValidateRejectsOtherLayouts) {
    struct Case {
        const char *what;
        std::function<void()> change;
        unsigned valid;
    };
    // The standard layout has three throttle mixers, three gyro mixers, four pitch mixers of which
    // the last is the hold, nine dual rates (three each for aileron, elevator and rudder) and
    // three swash servos. Each case moves one of these counts by one or adds a primary mixer
    // elsewhere.
    const Case cases[] = {
        {"pitch without hold mixer", [] { delete_mixer(PITCH, 3); }, 1},
        {"a fifth pitch mixer", [] { add_mixer(make_mixer(INP_THROTTLE, PITCH)); }, 0},
        {"two throttle mixers", [] { delete_mixer(THROTTLE, 2); }, 0},
        {"four throttle mixers", [] { add_mixer(make_mixer(INP_THROTTLE, THROTTLE)); }, 0},
        {"two gyro mixers", [] { delete_mixer(GYRO, 2); }, 0},
        {"a fourth gyro mixer on Ch7",
         [] {
             // The template comes first, or packing would drop the new mixer at once.
             Model.templates[6] = MIXERTEMPLATE_EXPO_DR;
             add_mixer(make_mixer(INP_AILERON, 6));
         },
         1},
        {"eight dual rates", [] { delete_mixer(AILE, 2); }, 0},
        {"ten dual rates", [] { add_mixer(make_mixer(INP_RUDDER, RUDDER)); }, 0},
        {"a primary mixer on Virt10",
         [] {
             Model.templates[21] = MIXERTEMPLATE_SIMPLE;
             add_mixer(make_mixer(INP_AUX4, 21));
         },
         0},
        {"two swash servos", [] { Model.templates[PITCH_SERVO] = MIXERTEMPLATE_NONE; }, 0},
        {"four swash servos", [] { Model.templates[7] = MIXERTEMPLATE_CYC3; }, 0},
    };
    for (const Case &c : cases) {
        // Rebuilds the model, so that the changes of earlier cases do not add up.
        build();
        c.change();
        EXPECT_EQ(STDMIXER_ValidateTraditionModel(), c.valid) << c.what;
    }
}

TEST_F(StdMixer, ValidateUsesThePresetRolesWhateverWasMappedBefore) {
    // An advanced model was loaded before: the roles were never preset.
    memset(&mapped_std_channels, 0xFF, sizeof mapped_std_channels);
    // The check fills in the mapping itself before it uses it. Roles left at 0xFF would name no
    // valid channel; afterwards both the roles and the switches are usable.
    EXPECT_EQ(STDMIXER_ValidateTraditionModel(), 1u);
    EXPECT_EQ(mapped_std_channels.throttle, THROTTLE);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_FLYMODE], INP_FMOD1);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_GEAR0);
}

TEST_F(StdMixer, PresetDoesNothingInAdvancedMode) {
    Model.mixer_mode = MIXER_ADVANCED;
    // Leaves the throttle one mixer short, so that a preset that did act would have something to
    // fill in.
    delete_mixer(THROTTLE, 2);
    struct Model before = Model;
    STDMIXER_Preset();
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);
    // Still the zero from SetUp: the roles are left alone as well, not just the model.
    EXPECT_EQ(mapped_std_channels.throttle, 0);
}

TEST_F(StdMixer, PresetOfTheStandardLayoutKeepsTheModelAndSetsEveryRole) {
    // Preset reads the switches from the mixers and rebuilds the mixers from them. On a standard
    // layout this must give back the same bytes.
    struct Model before = Model;
    STDMIXER_Preset();
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);

    const MappedSimpleChannels &c = mapped_std_channels;
    // Roles are destination indexes counted from 0: 12 to 14 are Virt1 to Virt3, where the
    // aileron, elevator and pitch mixers are. The two actual_ roles are the output channels of the
    // servos instead.
    EXPECT_EQ(c.aile, 12);
    EXPECT_EQ(c.elev, 13);
    EXPECT_EQ(c.throttle, 2);
    EXPECT_EQ(c.rudd, 3);
    EXPECT_EQ(c.pitch, 14);
    EXPECT_EQ(c.gear, 4);
    EXPECT_EQ(c.aux2, 6);
    EXPECT_EQ(c.actual_aile, 1);
    EXPECT_EQ(c.actual_elev, 0);
    // Read back from the mixers, as they are stored there (position 1 of each switch).
    const u8 expected[SWITCHFUNC_LAST] = {INP_FMOD1, INP_GEAR0, INP_MIX1, INP_FMOD1, INP_FMOD1, INP_FMOD1};
    // The first mixer of a function has switch 0, so the first position that can be read back is
    // 1. The hold differs: its mixer stores the inverted position 0, which gives GEAR0.
    for (int f = 0; f < SWITCHFUNC_LAST; f++)
        EXPECT_EQ(c.switches[f], expected[f]) << "function " << f;
}

TEST_F(StdMixer, PresetRolesFollowTheProtocolsOrder) {
    struct Case {
        enum Protocols protocol;
        int throttle, aile, elev;
    };
    for (Case k : {Case{PROTOCOL_DSMX, 0, 1, 2}, Case{PROTOCOL_FLYSKY, 2, 0, 1}, Case{PROTOCOL_DEVO, 2, 1, 0},
                   Case{PROTOCOL_NONE, 2, 1, 0}, Case{PROTOCOL_PPM, 2, 1, 0}}) {
        // Clears the roles of the previous protocol, so that a role Preset failed to set would
        // show up as 0.
        memset(&mapped_std_channels, 0, sizeof mapped_std_channels);
        Model.protocol = k.protocol;
        STDMIXER_Preset();
        EXPECT_EQ(mapped_std_channels.throttle, k.throttle) << ProtocolNames[k.protocol];
        EXPECT_EQ(mapped_std_channels.actual_aile, k.aile) << ProtocolNames[k.protocol];
        EXPECT_EQ(mapped_std_channels.actual_elev, k.elev) << ProtocolNames[k.protocol];
        // The protocol moves only the outputs. The virtual channels keep their places in every
        // order.
        EXPECT_EQ(mapped_std_channels.aile, 12);
        EXPECT_EQ(mapped_std_channels.elev, 13);
    }
}

TEST_F(StdMixer, PresetWithoutAssignmentsInTheMixersUsesThePresetSwitches) {
    // One mixer per destination, none switched, no throttle hold.
    for (int d : {THROTTLE, RUDDER, GYRO, AILE, ELEV})
        while (switches_of(d).size() > 1)
            delete_mixer(d, 1);
    // Goes from the last index down, so that no deletion shifts the index of the next.
    delete_mixer(PITCH, 3);
    delete_mixer(PITCH, 2);
    delete_mixer(PITCH, 1);
    // The throttle's hold is kept in its limits and not in a mixer, so the deletions above leave
    // it in place.
    Model.limits[THROTTLE].safetysw = 0;
    STDMIXER_Preset();

    // These are position 0 of each switch, unlike the position 1 that comes from reading mixers
    // back.
    const u8 expected[SWITCHFUNC_LAST] = {INP_FMOD0,   INP_GEAR0,   INP_MIX0,
                                          INP_AIL_DR0, INP_ELE_DR0, INP_FMOD0};
    for (int f = 0; f < SWITCHFUNC_LAST; f++)
        EXPECT_EQ(mapped_std_channels.switches[f], expected[f]) << "function " << f;
    // Each single mixer became one per position of its switch, copies of the first.
    EXPECT_EQ(switches_of(THROTTLE), (SwitchList{{3, 0}, {3, INP_FMOD1}, {3, INP_FMOD2}}));
    EXPECT_EQ(switches_of(PITCH), (SwitchList{{3, 0}, {3, INP_FMOD1}, {3, INP_FMOD2}}));
    // The aileron's switch has two positions and gets two mixers, where FMODE and MIX get three.
    EXPECT_EQ(switches_of(AILE), (SwitchList{{1, 0}, {1, INP_AIL_DR1}}));
    EXPECT_EQ(switches_of(ELEV), (SwitchList{{2, 0}, {2, INP_ELE_DR1}}));
    EXPECT_EQ(switches_of(RUDDER), (SwitchList{{4, 0}, {4, INP_FMOD1}, {4, INP_FMOD2}}));
    EXPECT_EQ(switches_of(GYRO), (SwitchList{{1, 0}, {1, INP_MIX1}, {1, INP_MIX2}}));
    std::vector<struct Mixer> thr = mixers_of(THROTTLE);
    EXPECT_EQ(memcmp(thr[2].curve.points, thr[0].curve.points, sizeof thr[0].curve.points), 0);
}

TEST_F(StdMixer, SwitchAssignmentsRoundTripThroughTheMixers) {
    STDMIXER_Preset();
    // Entries 0 to 2 are the flight modes and 3 is the hold. The checks below compare against this
    // copy after the list has been rebuilt several times.
    const std::vector<struct Mixer> pitch = mixers_of(PITCH);

    // Flight mode on the two-position GEAR switch, hold on RUD DR.
    assign(SWITCHFUNC_HOLD, INP_RUD_DR0);
    assign(SWITCHFUNC_FLYMODE, INP_GEAR0);
    EXPECT_EQ(switches_of(THROTTLE), (SwitchList{{3, 0}, {3, INP_GEAR1}}));
    // The third flight mode mixer has no position on GEAR and goes. The hold mixer moves up from
    // index 3 to 2.
    EXPECT_EQ(switches_of(PITCH), (SwitchList{{3, 0}, {3, INP_GEAR1}, {3, 0x80 | INP_RUD_DR0}}));
    // The hold mixer kept its curve.
    EXPECT_EQ(memcmp(&mixers_of(PITCH)[2].curve, &pitch[3].curve, sizeof(struct Curve)), 0);

    // What the mixers say is what was assigned.
    memset(mapped_std_channels.switches, 0, sizeof mapped_std_channels.switches);
    // SaveSwitches does not move the throttle's safety switch, so the test sets it to match the
    // new hold.
    Model.limits[THROTTLE].safetysw = 0x80 | INP_RUD_DR0;
    STDMIXER_InitSwitches();
    // The mixers give back GEAR1, the position they store, while GEAR0 was assigned. Comparing the
    // first position of the switch evens this out.
    EXPECT_EQ(INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_FLYMODE]), INP_GEAR0);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_RUD_DR0);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_GYROSENSE], INP_MIX1);

    // Back to FMODE: the third position is a copy of the second, the hold mixer stays last.
    assign(SWITCHFUNC_FLYMODE, INP_FMOD0);
    EXPECT_EQ(switches_of(THROTTLE), (SwitchList{{3, 0}, {3, INP_FMOD1}, {3, INP_FMOD2}}));
    EXPECT_EQ(switches_of(PITCH),
              (SwitchList{{3, 0}, {3, INP_FMOD1}, {3, INP_FMOD2}, {3, 0x80 | INP_RUD_DR0}}));
    std::vector<struct Mixer> now = mixers_of(PITCH);
    // The original third curve was lost with the two-position switch, so the new third mixer
    // matches the old second one, pitch[1].
    EXPECT_EQ(memcmp(&now[2].curve, &pitch[1].curve, sizeof(struct Curve)), 0);
    EXPECT_EQ(memcmp(&now[3].curve, &pitch[3].curve, sizeof(struct Curve)), 0);

    // Saving again changes nothing.
    struct Model before = Model;
    // Reading back gives position 1 where position 0 was assigned. Saving that must still build
    // the same mixers, or loading a model would change it.
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);
}

TEST_F(StdMixer, DualRateOnAThreePositionSwitchGetsAThirdMixer) {
    STDMIXER_Preset();
    assign(SWITCHFUNC_DREXP_AIL, INP_AIL_DR0);
    // The aileron had three mixers on FMODE; the two positions of this switch leave two.
    EXPECT_EQ(switches_of(AILE), (SwitchList{{1, 0}, {1, INP_AIL_DR1}}));
    assign(SWITCHFUNC_DREXP_AIL, INP_MIX0);
    EXPECT_EQ(switches_of(AILE), (SwitchList{{1, 0}, {1, INP_MIX1}, {1, INP_MIX2}}));
    std::vector<struct Mixer> ail = mixers_of(AILE);
    // Compares only the fields in front of sw, since the switches differ by design (MIX2 against
    // MIX1).
    EXPECT_EQ(memcmp(&ail[2], &ail[1], offsetof(struct Mixer, sw)), 0);
}

TEST_F(StdMixer, MovingTheHoldSwitchMovesTheHoldMixer) {
    STDMIXER_Preset();
    assign(SWITCHFUNC_HOLD, INP_ELE_DR0);
    EXPECT_EQ(switches_of(PITCH),
              (SwitchList{{3, 0}, {3, INP_FMOD1}, {3, INP_FMOD2}, {3, 0x80 | INP_ELE_DR0}}));
    // The throttle channel's hold is its safety switch, which the switch page moves itself.
    EXPECT_EQ(switches_of(THROTTLE).size(), 3u);
}

TEST_F(StdMixer, PitchWithoutHoldKeepsItsThreeFlightModes) {
    delete_mixer(PITCH, 3);
    const std::vector<struct Mixer> before = mixers_of(PITCH);
    STDMIXER_Preset();
    std::vector<struct Mixer> after = mixers_of(PITCH);
    ASSERT_EQ(after.size(), 3u);
    // A hold mixer is neither invented nor carved out of the third flight mode when the pitch has
    // none.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(memcmp(&after[i], &before[i], sizeof(struct Mixer)), 0) << "mixer " << i;
}

TEST_F(StdMixer, AssignmentsThatAreNoPlainSwitchPosition) {
    STDMIXER_Preset();
    // An inverted assignment names the same switch.
    assign(SWITCHFUNC_DREXP_RUD, 0x80 | INP_MIX2);
    EXPECT_EQ(switches_of(RUDDER), (SwitchList{{4, 0}, {4, INP_MIX1}, {4, INP_MIX2}}));
    // A stick, a channel or nothing has no positions: the destination stays as it is.
    for (u8 sw : {(u8)INP_THROTTLE, (u8)(0x80 | INP_AUX4), (u8)23, (u8)0}) {
        struct Model before = Model;
        assign(SWITCHFUNC_FLYMODE, sw);
        EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0) << "switch " << (int)sw;
    }
}

TEST_F(StdMixer, SaveSwitchesNeverLeavesMoreThanFourMixersOnADestination) {
    STDMIXER_Preset();
    // Six replacing mixers on the pitch, and every function on the three-way MIX switch.
    for (int i = 0; i < 2; i++)
        add_mixer(make_mixer(INP_THROTTLE, PITCH, MUX_REPLACE, 100, 0, INP_GEAR1));
    // Puts the hold on the same switch as the flight mode, which makes the pitch need the most
    // mixers: three positions plus the hold.
    for (int f = 0; f < SWITCHFUNC_LAST; f++)
        mapped_std_channels.switches[f] = INP_MIX0;
    STDMIXER_SaveSwitches();
    // Four original mixers and two added ones shrink to four. The hold keeps its own entry,
    // although it shares the switch with the flight modes.
    EXPECT_EQ(switches_of(PITCH), (SwitchList{{3, 0}, {3, INP_MIX1}, {3, INP_MIX2}, {3, 0x80 | INP_MIX0}}));
    int used = 0;
    for (const struct Mixer &m : Model.mixers)
        used += (m.src & 0x7F) != 0;
    // Throttle, rudder, gyro, aileron and elevator have three each and the pitch has four, 19 in
    // all.
    EXPECT_EQ(used, 5 * 3 + 4);
}

TEST_F(StdMixer, ChannelOrderForThrottleOnCh1) {
    STDMIXER_Preset();
    // A value other than the -110 of the built model shows that the setting itself moves with the
    // throttle.
    Model.limits[THROTTLE].safetyval = -200;
    Model.timer[0].src = 21 + THROTTLE;
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 300;
    Model.timer[2].src = 0x80 | INP_GEAR1;
    // Mixers on Virt10 go; a throttle mixer that only adds stays where it is. Ch7 reads
    // Virt10, so Virt10's mixers come before Ch7's in the list.
    Model.templates[21] = MIXERTEMPLATE_COMPLEX;
    Model.templates[6] = MIXERTEMPLATE_COMPLEX;
    add_mixer(make_mixer(INP_AUX4, 21, MUX_ADD));
    add_mixer(make_mixer(42, 6, MUX_ADD));
    add_mixer(make_mixer(INP_THROTTLE, RUDDER, MUX_ADD));
    // Taken after the additions and before the move, as the reference for what has to arrive on
    // Ch1.
    const std::vector<struct Mixer> throttle = mixers_of(THROTTLE);

    // The order is looked up from Model.protocol, so this has to be set before the call.
    Model.protocol = PROTOCOL_DSM2;
    STDMIXER_SetChannelOrderByProtocol();

    const MappedSimpleChannels &c = mapped_std_channels;
    EXPECT_EQ(c.throttle, 0);
    EXPECT_EQ(c.actual_aile, 1);
    EXPECT_EQ(c.actual_elev, 2);
    EXPECT_EQ(c.aile, 12);
    EXPECT_EQ(c.elev, 13);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    // CYC1 goes with the aileron servo and CYC2 with the elevator servo, here Ch2 and Ch3. The
    // pitch servo keeps its channel and CYC3.
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_CYC1);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_CYC2);
    EXPECT_EQ(Model.templates[PITCH_SERVO], MIXERTEMPLATE_CYC3);
    EXPECT_EQ(Model.templates[21], MIXERTEMPLATE_NONE);

    std::vector<struct Mixer> moved = mixers_of(0);
    ASSERT_EQ(moved.size(), 3u);
    for (int i = 0; i < 3; i++) {
        // The destination is the one field that may differ; curves, switches and flags must arrive
        // byte for byte.
        struct Mixer want = throttle[i];
        want.dest = 0;
        EXPECT_EQ(memcmp(&moved[i], &want, sizeof want), 0) << "mixer " << i;
    }
    EXPECT_TRUE(mixers_of(2).empty());
    EXPECT_TRUE(mixers_of(21).empty());
    EXPECT_EQ(switches_of(RUDDER).size(), 4u);
    // Ch7's mixer stays although Virt10, which it reads as source 42, has no mixers left.
    EXPECT_EQ(switches_of(6), (SwitchList{{42, 0}}));

    EXPECT_EQ(Model.limits[0].safetysw, HOLD_SW);
    EXPECT_EQ(Model.limits[0].safetyval, -200);
    // The old throttle channel is a swash servo now; a hold left there would still act on it.
    EXPECT_EQ(Model.limits[2].safetysw, 0);
    EXPECT_EQ(Model.limits[2].safetyval, 0);

    // The timer followed the throttle from source 23 (Ch3) to 21 (Ch1).
    EXPECT_EQ(Model.timer[0].src, 21);
    // The countdown stands at its full 300 seconds, given in milliseconds.
    EXPECT_EQ(TIMER_GetValue(0), 300000);
    EXPECT_EQ(Model.timer[1].src, 0);
    // This timer ran on a switch and is pointed at the throttle too, while timer[1], which has no
    // source, stays without one.
    EXPECT_EQ(Model.timer[2].src, 21);

    // The list has no holes: every used mixer comes before the first unused one.
    bool seen_unused = false;
    for (const struct Mixer &m : Model.mixers) {
        if (!(m.src & 0x7F)) {
            seen_unused = true;
        } else {
            EXPECT_FALSE(seen_unused);
        }
    }

    // And it still is a standard model, with its switches.
    STDMIXER_InitSwitches();
    // Reading the switches back through the new roles shows that the hold and flight mode mixers
    // are still found after the move.
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_HOLD], INP_GEAR0);
    EXPECT_EQ(mapped_std_channels.switches[SWITCHFUNC_FLYMODE], INP_FMOD1);
}

TEST_F(StdMixer, ChannelOrderKeepsHoldOnAThrottleThatStays) {
    STDMIXER_Preset();
    // Old and new throttle channel are the same here, so clearing the old channel's safety
    // settings must not wipe the ones just set.
    Model.protocol = PROTOCOL_FLYSKY; // aileron, elevator, throttle
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_EQ(mapped_std_channels.throttle, 2);
    EXPECT_EQ(mapped_std_channels.actual_aile, 0);
    EXPECT_EQ(mapped_std_channels.actual_elev, 1);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_CYC1);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_CYC2);
    EXPECT_EQ(Model.limits[2].safetysw, HOLD_SW);
    EXPECT_EQ(Model.limits[2].safetyval, -110);
    EXPECT_EQ(switches_of(THROTTLE).size(), 3u);
}

TEST_F(StdMixer, ModeNames) {
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_ADVANCED), "Advanced");
    EXPECT_STREQ(STDMIXER_ModeName(MIXER_STANDARD), "Standard");
    EXPECT_STREQ(STDMIXER_ModeName(0), "Standard");
}
