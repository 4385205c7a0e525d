// Fuzzes the hardware description reader.
#include "config/tx.h"

#include "fuzz_dir.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("hardware.ini", data, size);
    CONFIG_LoadTx();
    // Only the five modules and the one known extra may ever be flagged.
    if ((Transmitter.module_poweramp & ~((1 << TX_MODULE_LAST) - 1)) ||
        (Transmitter.extra_hardware & ~FORCE_MODULES))
        abort();
    return 0;
}
