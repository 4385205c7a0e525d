// Source numbers: names, switch grouping, stepping through a selection field, change detection.
#include "engine_fixture.h"

#include "gui/gui.h"
#include "target/common/emu/emu.h"

#include <string>

namespace {
using Inputs = Engine;

void tap(int ch) {
    EMU_KeyEvent(true, ch, ch, false);
    EMU_KeyEvent(false, ch, ch, false);
}

// Take in whatever the controls show now, so that only later moves are changes.
void settle() {
    s32 value;
    for (int i = 0; i < 30 && INPUT_FindChange(&value); i++) {
    }
}

std::string name(const char *(*fn)(char *, unsigned), unsigned src) {
    char buf[SOURCE_NAME_LEN];
    return fn(buf, src);
}
} // namespace

TEST_F(Inputs, SourceNamesInEveryVariant) {
    strcpy(Model.virtname[2], "Pitch");
    const struct {
        unsigned src;
        const char *full, *real, *abbrev, *abbrev_real;
    } cases[] = {
        {0, "None", "None", "None", "None"},
        {0x80, "None", "None", "None", "None"},
        {INP_AILERON, "AIL", "AIL", "AIL", "AIL"},
        {0x83, "!THR", "!THR", "!THR", "!THR"},
        {INP_AUX5, "AUX5", "AUX5", "AUX5", "AUX5"},
        {INP_RUD_DR0, "RUD DR0", "RUD DR0", "RUD DR", "RUD DR"},
        {0x8D, "!GEAR0", "!GEAR0", "!GEAR", "!GEAR"},
        {0x8E, "!GEAR1", "!GEAR1", "!GEAR", "!GEAR"},
        {INP_MIX2, "MIX2", "MIX2", "MIX", "MIX"},
        {INP_FMOD2, "FMODE2", "FMODE2", "FMODE", "FMODE"},
        {21, "Ch1", "Ch1", "Ch1", "Ch1"},
        {0x80 | 23, "!Ch3", "!Ch3", "!Ch3", "!Ch3"},
        {32, "Ch12", "Ch12", "Ch12", "Ch12"},
        {33, "Virt1", "Virt1", "Virt1", "Virt1"},
        {35, "Pitch", "Virt3", "Pitch", "Virt3"},
        {0x80 | 35, "!Pitch", "!Virt3", "!Pitch", "!Virt3"},
        {42, "Virt10", "Virt10", "Virt10", "Virt10"},
        {43, "PPM1", "PPM1", "PPM1", "PPM1"},
        {50, "PPM8", "PPM8", "PPM8", "PPM8"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(name(INPUT_SourceName, c.src), c.full) << c.src;
        EXPECT_EQ(name(INPUT_SourceNameReal, c.src), c.real) << c.src;
        EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitch, c.src), c.abbrev) << c.src;
        EXPECT_EQ(name(INPUT_SourceNameAbbrevSwitchReal, c.src), c.abbrev_real) << c.src;
    }
}

TEST_F(Inputs, VirtualNameWithoutTerminatorIsCutToNineCharacters) {
    memset(Model.virtname[0], 'A', VIRTNAME_LEN);
    memset(Model.virtname[1], 'B', VIRTNAME_LEN);
    EXPECT_EQ(name(INPUT_SourceName, 0x80 | 33), "!AAAAAAAAA");
}

TEST_F(Inputs, SwitchGrouping) {
    const struct {
        unsigned src;
        int pos, num, first;
    } cases[] = {
        {INP_THROTTLE, -1, 0, INP_THROTTLE},
        {INP_AUX4, -1, 0, INP_AUX4},
        {INP_RUD_DR0, 0, 2, 7},
        {INP_RUD_DR1, 1, 2, 7},
        {INP_GEAR1, 1, 2, 13},
        {INP_MIX0, 0, 3, 15},
        {INP_MIX2, 2, 3, 15},
        {INP_FMOD0, 0, 3, 18},
        {INP_FMOD2, 2, 3, 18},
        {21, -1, 0, 21},
        {0, -1, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(INPUT_SwitchPos(c.src), c.pos) << c.src;
        EXPECT_EQ(INPUT_NumSwitchPos(c.src), c.num) << c.src;
        EXPECT_EQ(INPUT_GetFirstSwitch(c.src), c.first) << c.src;
    }
}

TEST_F(Inputs, AbsentThirdPositionCountsAsTwoPositions) {
    Transmitter.ignore_src = 1u << INP_MIX2;
    EXPECT_EQ(INPUT_NumSwitchPos(INP_MIX0), 2);
    EXPECT_EQ(INPUT_NumSwitchPos(INP_FMOD0), 3);
}

TEST_F(Inputs, SteppingClampsAndSkipsAbsentInputs) {
    u8 changed = 9;
    EXPECT_EQ(INPUT_SelectSource(50, 1, &changed), 50);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectSource(0, -1, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectSource(20, 1, &changed), 21);
    EXPECT_EQ(changed, 1);
    // The inversion bit is carried over.
    EXPECT_EQ(INPUT_SelectSource(0x85, 1, nullptr), 0x86);
    EXPECT_EQ(INPUT_SelectSource(0x80 | 50, 1, nullptr), 0x80 | 50);

    Transmitter.ignore_src = 1u << INP_AUX5;
    EXPECT_EQ(INPUT_SelectSource(INP_AUX4, 1, &changed), INP_RUD_DR0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectSource(INP_RUD_DR0, -1, nullptr), INP_AUX4);
    // A long step moves over absent inputs one source at a time too.
    EXPECT_EQ(INPUT_SelectSource(INP_AUX4, 2, nullptr), INP_RUD_DR0);
    // Asking for the current value of an absent input moves it down.
    EXPECT_EQ(INPUT_SelectSource(INP_AUX5, 0, nullptr), INP_AUX4);
    // Sources above 20 are never absent, whatever the bits say.
    Transmitter.ignore_src = 0xFFFFFFFF;
    EXPECT_EQ(INPUT_SelectSource(21, 1, nullptr), 22);
    EXPECT_EQ(INPUT_SelectSource(21, -1, nullptr), 0);
}

TEST_F(Inputs, AbbreviatedSteppingListsEachSwitchOnce) {
    const struct {
        int from, dir, to;
    } cases[] = {
        {INP_GEAR0, 1, INP_MIX0},    {INP_MIX0, -1, INP_GEAR0},  {INP_FMOD0, 1, 21},
        {21, -1, INP_FMOD0},         {INP_AUX5, 1, INP_RUD_DR0}, {INP_RUD_DR0, -1, INP_AUX5},
        {INP_AIL_DR0, 1, INP_GEAR0}, {INP_AILERON, -1, 0},       {50, 1, 50},
    };
    for (const auto &c : cases)
        EXPECT_EQ(INPUT_SelectAbbrevSource(c.from, c.dir), c.to) << c.from << " by " << c.dir;

    // With the whole MIX switch absent, GEAR and FMODE are neighbours.
    Transmitter.ignore_src = (1u << INP_MIX0) | (1u << INP_MIX1) | (1u << INP_MIX2);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_GEAR0, 1), INP_FMOD0);
    EXPECT_EQ(INPUT_SelectAbbrevSource(INP_FMOD0, -1), INP_GEAR0);
    // Unchanged and 0 pass through.
    EXPECT_EQ(INPUT_GetAbbrevSource(INP_GEAR1, INP_GEAR1, 1), INP_GEAR1);
    EXPECT_EQ(INPUT_GetAbbrevSource(INP_GEAR1, 0, -1), 0);
}

TEST_F(Inputs, AbsentInputWithoutDirectionDoesNotHang) {
    Transmitter.ignore_src = 1u << INP_GEAR0;
    EXPECT_EQ(INPUT_GetAbbrevSource(INP_AILERON, INP_GEAR0, 0), INP_AIL_DR0);
}

TEST_F(Inputs, PickingByMovementKeepsInversion) {
    u8 changed = 9;
    EXPECT_EQ(INPUT_SelectInput(0x83, INP_GEAR1, &changed), 0x80 | INP_GEAR1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectInput(0x83, INP_THROTTLE, &changed), 0x83);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectInput(INP_THROTTLE, INP_AUX4, nullptr), INP_AUX4);
}

TEST_F(Inputs, LegacyAndButtonNames) {
    const char *names[] = {"DR", "AIL DR", "RUD DR", "ELE DR", "GEAR", "DR0", "DR1"};
    unsigned srcs[] = {12, 12, 8, 10, 14, 11, 12};
    for (unsigned i = 0; i < 7; i++) {
        unsigned val = 0;
        ASSERT_NE(INPUT_MapSourceName(i, &val), nullptr);
        EXPECT_STREQ(INPUT_MapSourceName(i, &val), names[i]);
        EXPECT_EQ(val, srcs[i]);
    }
    unsigned val = 77;
    EXPECT_EQ(INPUT_MapSourceName(7, &val), nullptr);

    const char *buttons[] = {"None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+",
                             "TRIMRH-", "TRIMRH+", "TRIM_L-", "TRIM_L+", "TRIM_R-", "TRIM_R+", "Left",
                             "Right",   "Down",    "Up",      "Enter",   "Exit"};
    for (unsigned b = 0; b < 19; b++)
        EXPECT_STREQ(INPUT_ButtonName(b), buttons[b]);
    EXPECT_STREQ(INPUT_ButtonName(19), "");
    EXPECT_STREQ(INPUT_ButtonName(1000), "");
}

// Each test runs in a process of its own, so this is the first pass after start-up.
TEST_F(Inputs, FirstPassReportsTheStickAwayFromCentreAsItsFunction) {
    // Stick mode 2: the stick at the bottom is physical input 2, which drives throttle.
    Transmitter.mode = MODE_2;
    gui.elevator = 0;
    s32 value = 0;
    EXPECT_EQ(INPUT_FindChange(&value), INP_THROTTLE);
    EXPECT_EQ(value, -10000);
    // The switch positions found active in that pass are not reported afterwards.
    EXPECT_EQ(INPUT_FindChange(&value), 0);

    tap('x');
    EXPECT_EQ(INPUT_FindChange(&value), INP_RUD_DR1);
    EXPECT_EQ(value, 10000);
    EXPECT_EQ(INPUT_FindChange(&value), 0);
    tap('x');
    EXPECT_EQ(INPUT_FindChange(&value), INP_RUD_DR0);
}

TEST_F(Inputs, SmallStickMovesAreNotChanges) {
    s32 value = 0;
    settle();
    // One key step is 2000, that is 15 in 128ths; more than 35 is a change.
    tap('r');
    tap('r');
    EXPECT_EQ(INPUT_FindChange(&value), 0);
    tap('r');
    EXPECT_EQ(INPUT_FindChange(&value), INP_AILERON);
    EXPECT_EQ(value, 6000);
    tap('f');
    EXPECT_EQ(INPUT_FindChange(&value), 0);
}

TEST_F(Inputs, OneChangePerPassTheOthersLater) {
    s32 value = 0;
    settle();
    gui.rudder = 10;
    gui.aux4 = 10;
    gui.gear = 1;
    EXPECT_EQ(INPUT_FindChange(&value), INP_RUDDER);
    EXPECT_EQ(value, 10000);
    // The knob was not remembered, so it comes next; the switch was hidden and is lost.
    EXPECT_EQ(INPUT_FindChange(&value), INP_AUX4);
    EXPECT_EQ(INPUT_FindChange(&value), 0);
}
