// The 5 ms class of the clock tick drives the mixer: a stick moved from the keyboard reaches
// the output channel at the next evaluation, on virtual time.
#include "engine_fixture.h"

#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"

namespace {
using EngineTicks = Engine;

void tap(int ch) {
    EMU_KeyEvent(true, ch, ch, false);
    EMU_KeyEvent(false, ch, ch, false);
}
} // namespace

TEST_F(EngineTicks, StickMoveReachesTheChannelAtTheNextFiveMsClass) {
    // Stick mode 2, throttle on Ch3 with a 50 % rate and an expo.
    Transmitter.mode = MODE_2;
    gui.elevator = 0; // physical input 2 at the bottom: throttle in mode 2
    Model.templates[2] = MIXERTEMPLATE_EXPO_DR;
    struct Mixer m = make_mixer(INP_THROTTLE, 2, MUX_REPLACE, 50);
    CURVE_SET_TYPE(&m.curve, CURVE_EXPO);
    m.curve.points[0] = m.curve.points[1] = 100;
    MIXER_SetMixers(&m, 1);

    SIM_StartTicks();
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    SIM_Advance(EMU_FIRST_TICK_MS + 50);
    EXPECT_EQ(Channels[2], -5000);

    // Right after an evaluation, raise the stick from -100 % to 0 % ("q", five steps).
    priority_ready = 0;
    for (int i = 0; i < 10 && !(priority_ready & (1 << MEDIUM_PRIORITY)); i++)
        SIM_Advance(1);
    ASSERT_TRUE(priority_ready & (1 << MEDIUM_PRIORITY));
    for (int i = 0; i < 5; i++)
        tap('q');
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), 0);
    EXPECT_EQ(Channels[2], -5000) << "the channel waits for the tick";
    unsigned waited = 0;
    while (Channels[2] == -5000 && waited < 20) {
        SIM_Advance(1);
        waited++;
    }
    EXPECT_EQ(waited, 5u);
    EXPECT_EQ(Channels[2], 0);
    EXPECT_EQ(MIXER_GetInputs()[INP_THROTTLE], 0);

    // At 60 %: the cube is 21.6 %, at a 50 % rate 10.8 %.
    for (int i = 0; i < 3; i++)
        tap('q');
    SIM_Advance(5);
    EXPECT_EQ(MIXER_GetInputs()[INP_THROTTLE], 6000);
    EXPECT_EQ(Channels[2], 1080);
}
