// The key map of the emulator window, through the shared key handler and input decoding.
#include "buttons.h"
#include "config/tx.h"
#include "inputs.h"
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Presses and releases one key. Shift changes the text to upper case while the key code stays the
// unshifted letter.
void tap(int ch, bool shift = false) {
    int text = shift ? toupper(ch) : ch;
    EMU_KeyEvent(true, text, ch, shift);
    EMU_KeyEvent(false, text, ch, shift);
}

// The controls live in the global gui, which is cleared for each test. Mode and init must be set
// before CLOCK_ResetWatchdog, because that call puts the sticks at the start positions for the
// mode.
class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        memset(&gui, 0, sizeof gui);
        Transmitter.mode = MODE_2;
        gui.init = 1;
        CLOCK_ResetWatchdog();
    }
};
} // namespace

TEST_F(Keys, StartPositionsFollowStickMode) {
    // Positions run from 0 to 10 and read as (position - 5) * 2000. In this mode the elevator
    // starts at 0, hence -10000, and the other sticks in the middle.
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), -10000);
    for (int i : {1, 3, 4, 5, 6})
        EXPECT_EQ(CHAN_ReadInput(i), 0) << "input " << i;

    memset(&gui, 0, sizeof gui);
    Transmitter.mode = MODE_1;
    gui.init = 1;
    CLOCK_ResetWatchdog();
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), -10000);
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), 0);
    // Only the first call after the window came up sets the positions.
    tap('e');
    CLOCK_ResetWatchdog();
    // One step up from -10000 gives -8000. Had the second call set the positions again, the
    // throttle would be back at -10000.
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), -8000);
}

TEST_F(Keys, StickStopsAtTheEnds) {
    gui.throttle = 0;
    // Ten presses go from 0 to 10, and the eleventh must change nothing: the single press down
    // that follows then gives 8000 at once.
    for (int i = 0; i < 11; i++)
        tap('e');
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), 10000);
    tap('d');
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), 8000);
    for (int i = 0; i < 20; i++)
        tap('d');
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), -10000);
}

TEST_F(Keys, SwitchesCountPresses) {
    tap('x');
    // The switch position is the press count modulo the number of positions. The input of the
    // current position reads 10000 and its siblings -10000.
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR0), -10000);
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR1), 10000);
    tap('x');
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR0), 10000);
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR1), -10000);

    for (int i = 0; i < 4; i++)
        tap('b');
    // Four presses on three positions leave 4 % 3 = 1, the middle one.
    EXPECT_EQ(CHAN_ReadInput(INP_MIX0), -10000);
    EXPECT_EQ(CHAN_ReadInput(INP_MIX1), 10000);
    EXPECT_EQ(CHAN_ReadInput(INP_MIX2), -10000);
    // Number 21 is no input and reads 0.
    EXPECT_EQ(CHAN_ReadInput(21), 0);
}

TEST_F(Keys, ShiftedLettersAreTrimButtons) {
    EMU_KeyEvent(true, 'Q', 'q', true);
    EXPECT_EQ(ScanButtons(), 2u);
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), -10000) << "a trim key must not move the stick";
    EMU_KeyEvent(false, 'Q', 'q', true);
    EXPECT_EQ(ScanButtons(), 0u);

    // Shift let go before the letter: the trim button still comes up.
    EMU_KeyEvent(true, 'Q', 'q', true);
    // The release arrives as a plain 'q', so it has to be matched to the trim button by the key
    // and not by its text or shift state.
    EMU_KeyEvent(false, 'q', 'q', false);
    EXPECT_EQ(ScanButtons(), 0u);
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), -10000);

    tap('q');
    EXPECT_EQ(CHAN_ReadInput(INP_ELEVATOR), -8000);
    EXPECT_EQ(ScanButtons(), 0u);

    // These keys carry no text and are recognised by key code. Both stay down, so the two masks
    // must appear together.
    EMU_KeyEvent(true, 0, EMU_KEY_RETURN, false);
    EMU_KeyEvent(true, 0, EMU_KEY_ESCAPE, false);
    EXPECT_EQ(ScanButtons(), CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT));
}

TEST_F(Keys, PowerKeyLatches) {
    EXPECT_EQ(gui.powerdown, 0);
    tap('\'');
    // The tap has already released the key, yet the flag stays set. It is cleared below so that
    // the second key is tested on its own.
    EXPECT_EQ(gui.powerdown, 1);
    memset(&gui, 0, sizeof gui);
    tap('\\');
    EXPECT_EQ(gui.powerdown, 1);
}

// The window's mouse reaches the controls through the inputs they drive.
TEST_F(Keys, MouseControlsBehindTheInputs) {
    for (int i = 1; i <= 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(EMU_InputIsAnalog(i));
        // Position 5 plus 3 steps is 8, which reads (8 - 5) * 2000 = 6000. Setting and stepping
        // both stop at 0 and 10, so 14 becomes 10 and -25 steps end at 0.
        EMU_SetInputPosition(i, 5);
        EMU_StepInput(i, 3);
        EXPECT_EQ(EMU_InputPosition(i), 8);
        EXPECT_EQ(CHAN_ReadInput(i), 6000);
        EMU_SetInputPosition(i, 14);
        EXPECT_EQ(CHAN_ReadInput(i), 10000);
        EMU_StepInput(i, -25);
        EXPECT_EQ(CHAN_ReadInput(i), -10000);
        EMU_SetInputPosition(i, -3);
        EXPECT_EQ(EMU_InputPosition(i), 0);
    }

    // Either input of a switch presses it, whichever way it is turned.
    EXPECT_FALSE(EMU_InputIsAnalog(INP_RUD_DR1));
    EMU_StepInput(INP_RUD_DR1, 1);
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR0), -10000);
    // A step backwards counts as one more press: the count becomes 2, and 2 % 2 returns to the
    // first position.
    EMU_StepInput(INP_RUD_DR0, -1);
    EXPECT_EQ(CHAN_ReadInput(INP_RUD_DR0), 10000);
    EMU_StepInput(INP_MIX0, 2);
    EXPECT_EQ(CHAN_ReadInput(INP_MIX2), 10000);
    EXPECT_EQ(EMU_InputPosition(INP_MIX1), 2);
    EMU_StepInput(INP_FMOD2, 4);
    // Four steps from 0 on three positions end at 4 % 3 = 1.
    EXPECT_EQ(CHAN_ReadInput(INP_FMOD1), 10000);
    // A switch has no position to be put at.
    EMU_SetInputPosition(INP_GEAR0, 3);
    EXPECT_EQ(gui.gear, 0);

    // Numbers that name no input are ignored without touching any control, which the counts after
    // the loop confirm.
    for (int none : {0, 21, -1}) {
        EXPECT_FALSE(EMU_InputIsAnalog(none));
        EMU_StepInput(none, 1);
        EMU_SetInputPosition(none, 1);
        EXPECT_EQ(EMU_InputPosition(none), 0);
    }
    EXPECT_EQ(gui.rud_dr, 2) << "two presses, one each way";
    EXPECT_EQ(gui.ele_dr + gui.ail_dr + gui.gear, 0);
}

// The mixer and the change detection read every input in one call; it gives what reading each
// input gives, switches in every position and held inputs included.
TEST_F(Keys, ReadingAllInputsAtOnceReadsEachInput) {
    const auto same_as_each = [](const char *what) {
        s32 values[INP_LAST];
        // 12345 lies outside the -10000 to 10000 range, so an entry that the call leaves unwritten
        // fails the comparison, including entry 0.
        for (auto &v : values)
            v = 12345;
        CHAN_ReadInputs(values);
        for (int i = 0; i < INP_LAST; i++)
            EXPECT_EQ(values[i], CHAN_ReadInput(i)) << what << ", input " << i;
    };
    // Seven steps take the press counts past the number of positions, so wrapping is compared too,
    // while the stick values all stay within 0 to 10.
    for (int step = 0; step < 7; step++) {
        gui.aileron = step;
        gui.elevator = 10 - step;
        gui.throttle = (step * 3) % 11;
        gui.rudder = 5;
        gui.aux4 = step % 2 ? 0 : 10;
        gui.aux5 = step + 2;
        gui.rud_dr = step;
        gui.ele_dr = step + 1;
        gui.ail_dr = step / 2;
        gui.gear = step * 3;
        gui.mix = step;
        gui.fmod = step + 2;
        same_as_each("free");
    }
    EMU_HoldInput(INP_THROTTLE, 8000);
    EMU_HoldInput(INP_MIX1, -10000);
    same_as_each("held");
    // The loop left the throttle at (6 * 3) % 11 = 7, which would read 4000, so 8000 can come only
    // from the hold.
    EXPECT_EQ(CHAN_ReadInput(INP_THROTTLE), 8000);
    // The hold is ended here because SetUp makes no such call.
    EMU_ReleaseInputs();
}
