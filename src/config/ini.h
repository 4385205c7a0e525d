// The line-oriented reader shared by every configuration file.
#pragma once

#include "common.h"

typedef int (*ini_handler_t)(void *user, const char *section, const char *name, const char *value);

int ini_parse(const char *filename, ini_handler_t handler, void *user);
int ini_parse_file(FILE *file, ini_handler_t handler, void *user);
// ini_parse with translation switched off, so that handlers compare untranslated keywords.
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user);
// A number of a line that CONFIG_IniParse passed to a handler, in `base` (atoi's decimal by
// default) and kept within lo…hi: one out of range is stored as the nearest end, never wrapped
// into the field, and prints one line naming the file, the key and the value.
long long CONFIG_ReadNumber(const char *section, const char *key, const char *value, long long lo,
                            long long hi, int base = 10);
// The same for a number the handler has already read from `value`.
long long CONFIG_ClampNumber(const char *section, const char *key, const char *value, long long n,
                             long long lo, long long hi);
// The same after the file was read, for numbers whose range only the whole file decides.
long long CONFIG_ClampNumberIn(const char *file, const char *section, const char *key, const char *value,
                               long long n, long long lo, long long hi);
// Saves a configuration file safely (FS_SaveFile) with translation switched off, so that keywords
// that are also display texts are written in English. Returns what FS_SaveFile returns.
int CONFIG_WriteFile(const char *filename, void (*fill)(FILE *fh, void *ctx), void *ctx);
