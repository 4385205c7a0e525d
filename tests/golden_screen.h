// Golden screens: the display stored as text, 64 lines of 128 characters, '#' on, '.' off.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Compares `screen` with the golden screen in the file `path`. On a difference the rows that
// differ are shown, and when CORVANE_GOLDEN_OUT names a folder the screen is written there under
// the golden's file name for review (never over the golden).
::testing::AssertionResult MatchesGoldenFile(const std::string &path, const std::string &screen);
