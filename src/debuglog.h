// The console ring: the last console characters, kept for the debug-log page.
#pragma once

#include "common.h"

// Size of the ring. One element stays free to tell a full ring from an empty one, so it holds
// at most DEBUGLOG_SIZE - 1 characters; when it is full the oldest whole line makes room.
constexpr int DEBUGLOG_SIZE = 200;

// DEBUGLOG_Putc is declared in common.h beside the printer that feeds it.

// Copies the kept characters, oldest first, into `out` (line ends as "\n") and terminates it;
// at most `size` - 1 characters are copied. Returns the number copied.
int DEBUGLOG_Text(char *out, int size);
// 1 if a character was stored since the last call, and clears the mark.
int DEBUGLOG_TakeChanged();
