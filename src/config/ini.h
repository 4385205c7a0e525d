// The line-oriented reader shared by every configuration file.
#pragma once

#include "common.h"

typedef int (*ini_handler_t)(void *user, const char *section, const char *name, const char *value);

int ini_parse(const char *filename, ini_handler_t handler, void *user);
int ini_parse_file(FILE *file, ini_handler_t handler, void *user);
// ini_parse with translation switched off, so that handlers compare untranslated keywords.
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user);
