// Helpers for the screen tests: a cleared display, golden screens, scratch folders and files.
#pragma once

#include "scratch.h"
#include "target/common/emu/sim/sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compares the display with tests/screen/golden/<name>.txt (64 lines of 128 characters, '#' on,
// '.' off). On a difference the rows that differ are shown, and when CORVANE_GOLDEN_OUT names a
// folder the display is written there as <name>.txt for review (never over the golden).
::testing::AssertionResult ScreenMatches(const char *name);
#define EXPECT_SCREEN(name) EXPECT_TRUE(ScreenMatches(name))

// The rectangle (x, y, w, h) of the display as rows of '#' and '.'.
std::vector<std::string> ScreenRect(int x, int y, int w, int h);
// Number of pixels that are on.
int PixelsOn();

// Every test starts on a cleared display in a fresh scratch folder (the current directory)
// that holds an empty "media" folder.
class ScreenTest : public ScratchDir {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir; // the scratch folder, as a string
};

void WriteFile(const std::string &path, const std::string &data);

// A 16-bit BMP file with a 70-byte-plus header, from rows of '#' (ink), '.' (background) and
// '-' (transparent). Fields can be spoilt afterwards to test the reader's checks.
enum class BmpKind { Opaque565, Opaque555, Transparent };
std::string MakeBmp(const std::vector<std::string> &rows, BmpKind kind);
void SetLe16(std::string &data, size_t off, unsigned v);
void SetLe32(std::string &data, size_t off, unsigned v);
