// Names read from files or picked in lists that become paths below the file system folder.
#pragma once

#include "common.h"

#include <cstring>

// 1 when `name` names an entry of one folder: not empty, no separator and no "..", so that a
// path built from it cannot leave the folder. Otherwise prints why and gives 0.
inline int CONFIG_SafeName(const char *name) {
    if (!name[0] || strchr(name, '/') || strchr(name, '\\') || strstr(name, "..")) {
        tfp_printf("Refusing file name: '%s'\n", name);
        return 0;
    }
    return 1;
}

// The same for a relative path whose folders are separated by "/" (for example "layout/x.ini").
inline int CONFIG_SafePath(const char *path) {
    if (!path[0] || path[0] == '/' || strchr(path, '\\') || strstr(path, "..")) {
        tfp_printf("Refusing file name: '%s'\n", path);
        return 0;
    }
    return 1;
}
