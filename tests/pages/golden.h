// Screens of the page tests against their golden screens in tests/pages/golden/.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Compares `screen` (64 lines of 128 characters, '#' on, '.' off) with the golden <name>.txt.
// On a difference the rows that differ are shown, and when CORVANE_GOLDEN_OUT names a folder
// the screen is written there as <name>.txt for review (never over the golden).
::testing::AssertionResult MatchesGolden(const std::string &name, const std::string &screen);
// The golden itself ("" when there is none).
std::string Golden(const std::string &name);
