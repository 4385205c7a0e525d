// Fuzzes layout files: any file gives a layout that is written and read back to the same one.
#include "model_fuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_model_dirs();
    const char base[] = "name=L\n[radio]\nprotocol=DEVO\n[gui-128x64]\nModel=1,1\n";
    fuzz::write_file("models/model1.ini", (const uint8_t *)base, sizeof(base) - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CONFIG_ReadModel(1);
    fuzz::write_file("layout/l.ini", data, size);
    CONFIG_ReadLayout("layout/l.ini");
    // Written once, the layout is in the writer's own form: reading it back changes nothing.
    if (!CONFIG_WriteModel(2)) abort();
    if (CONFIG_ReadLayout("models/model2.ini") != 1) abort();
    struct PageCfg2 once = Model.pagecfg2;
    if (!CONFIG_WriteModel(2) || CONFIG_ReadLayout("models/model2.ini") != 1) abort();
    if (memcmp(&once, &Model.pagecfg2, sizeof(once)) != 0) abort();
    return 0;
}
