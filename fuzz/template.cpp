// Fuzzes templates: any file applied over a full model leaves a model the writer can write and
// the reader read back without a message.
#include "model_fuzz.h"

#include <strings.h>

#include <cstdint>

namespace {
bool mentions_name(const uint8_t *data, size_t size) {
    for (size_t i = 0; i + 4 <= size; i++)
        if (strncasecmp((const char *)data + i, "name", 4) == 0) return true;
    return false;
}

// A model with something in every part a template may keep or replace.
const char BASE[] = "name=Base\n[radio]\nprotocol=DEVO\nnum_channels=8\n[channel1]\ntemplate=simple\n"
                    "[mixer]\nsrc=ELE\ndest=Ch1\n[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\n"
                    "[timer1]\ntype=countdown\ntime=60\n[gui-128x64]\nModel=1,1\nquickpage1=Timers\n";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_model_dirs();
    fuzz::write_file("models/model1.ini", (const uint8_t *)BASE, sizeof(BASE) - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CONFIG_ReadModel(1);
    fuzz::write_file("template/t.ini", data, size);
    CONFIG_ReadTemplate("t.ini");
    if (strcmp(Model.name, "Base") != 0 && !mentions_name(data, size))
        abort(); // only a "name" key may rename the model
    if (!CONFIG_WriteModel(2) || CONFIG_IniParse("models/model2.ini", ini_handler, &Model) != 0) abort();
    return 0;
}
