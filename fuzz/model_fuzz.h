// Set-up shared by the model, template and layout fuzz targets: the folders they read and write
// inside the scratch folder, removed again at exit.
#pragma once

#include <cstdint>

#include "fuzz_dir.h"

#include "config/ini.h"
#include "config/model.h"
#include "config/tx.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace fuzz {
inline void remove_model_dirs() {
    // Only what these targets write; anything else would stop the scratch folder's removal.
    for (const char *name :
         {"models/model1.ini", "models/model1.ini.tmp", "models/model2.ini", "models/model2.ini.tmp",
          "template/t.ini", "layout/l.ini", "layout/default.ini", "language/lang.xx"})
        remove(name);
    for (const char *dir : {"models", "template", "layout", "language"})
        rmdir(dir);
}

inline void enter_model_dirs() {
    enter_scratch_dir();
    for (const char *dir : {"models", "template", "layout", "language"})
        mkdir(dir, 0755);
    atexit(remove_model_dirs);
    // As the shipped hardware file sets it: the CYRF6936 has a power amplifier.
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.module_poweramp = 1;
    for (int m = CYRF6936; m <= NRF24L01; m++)
        Transmitter.module_enable[m].port = 0xAAAAAAAA;
}

inline std::string read_all(const char *path) {
    std::string s;
    FILE *f = fopen(path, "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// A written model file without its [datalog] section: data-log items are named with the model's
// own virtual-channel names, which may repeat another item's name, so only that section may
// change when a written file is read and written again.
inline std::string without_datalog(const std::string &file) {
    size_t a = file.find("\n[datalog]\n");
    size_t b = file.find("\n[safety]\n");
    if (a == std::string::npos || b == std::string::npos || b < a) abort();
    return file.substr(0, a) + file.substr(b);
}
} // namespace fuzz
