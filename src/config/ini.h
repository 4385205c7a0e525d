// The line-oriented reader shared by every configuration file.
#pragma once

#include "common.h"

typedef int (*ini_handler_t)(void *user, const char *section, const char *name, const char *value);

int ini_parse(const char *filename, ini_handler_t handler, void *user);
int ini_parse_file(FILE *file, ini_handler_t handler, void *user);
// ini_parse with translation switched off, so that handlers compare untranslated keywords.
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user);
// Saves a configuration file safely (FS_SaveFile) with translation switched off, so that keywords
// that are also display texts are written in English. Returns what FS_SaveFile returns.
int CONFIG_WriteFile(const char *filename, void (*fill)(FILE *fh, void *ctx), void *ctx);
