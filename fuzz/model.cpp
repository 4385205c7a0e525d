// Fuzzes the model file reader: any file loads without a fault, and what the writer makes of it
// reads back without a message and writes again to the same file. So load, save, load, save
// gives the same second and third files: whatever a load changes (the standard mixer layout
// among it) it changes once, and a model loaded from its own file counts as unchanged.
#include "model_fuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_model_dirs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("models/model1.ini", data, size);
    CONFIG_ReadModel(1);
    if (!CONFIG_WriteModel(2)) abort();
    std::string first = fuzz::read_all("models/model2.ini");
    // The writer's own file must be valid: a second read finds no bad line.
    if (CONFIG_IniParse("models/model2.ini", ini_handler, &Model) != 0) abort();
    CONFIG_ReadModel(2);
    if (CONFIG_IsModelChanged() || !CONFIG_WriteModel(2)) abort();
    if (fuzz::without_datalog(fuzz::read_all("models/model2.ini")) != fuzz::without_datalog(first)) abort();
    return 0;
}
