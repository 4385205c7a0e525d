// Language files and translation.
#pragma once

#include "common.h"

// Loads language idx (0 = the built-in English) from the idx-th file in "language/" whose name
// begins with "lang"; records it in Transmitter.language when it was loaded.
void CONFIG_ReadLang(u8 idx);
// 0 switches translation off, remembering the table; non-zero switches it back on.
void CONFIG_EnableLanguage(int state);
// Translation off for the length of one file read: returns the state that
// CONFIG_RestoreLanguage puts back. Unlike CONFIG_EnableLanguage, such pairs nest.
u16 CONFIG_SuspendLanguage();
void CONFIG_RestoreLanguage(u16 state);
// Ends a text at its first CR or LF and turns "\n" and "\t" into newline and tab; returns the length.
unsigned fix_crlf(char *str);
// The 16-bit hash that keys the translation table.
u16 fnv_16_str(const char *str);
