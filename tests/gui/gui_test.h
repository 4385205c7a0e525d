// Helpers for the toolkit's tests: a scratch folder with a block font, the display look, golden
// screens and buttons driven on the virtual clock.
#pragma once

#include "gui/gui.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/sim/sim.h"

#include "screen/screen_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compares the display with tests/gui/golden/<name>.txt (64 lines of 128 characters, '#' on,
// '.' off). On a difference the rows that differ are shown, and when CORVANE_GOLDEN_OUT names a
// folder the display is written there as <name>.txt for review (never over the golden).
::testing::AssertionResult GuiScreenMatches(const char *name);
#define EXPECT_GUI_SCREEN(name) EXPECT_TRUE(GuiScreenMatches(name))

bool PixelOn(int x, int y);

// The test font "blocks", 5 pixels high: every character is 3 columns wide (a space 2), capitals,
// digits and signs a 3 x 5 frame, small letters a 3 x 3 frame on the baseline. A text of n
// characters other than spaces measures 4n x 5.
extern const char *const BLOCK_FONT;

// Every test starts on a cleared display, in a scratch folder (the current directory) holding
// "media/blocks.fon", with every label style in that font, white ink, and the toolkit's button
// handler registered. The virtual clock runs.
class GuiTest : public ScreenTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Buttons on the virtual clock, one main-loop pass (BUTTON_Handler) per millisecond.
void RunLoop(u32 ms);
// Presses the key, holds it for `ms` milliseconds and releases it.
void Tap(int key, u32 ms = 50);
void Hold(int key);
void Release(int key);
