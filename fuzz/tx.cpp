// Fuzzes the transmitter settings reader: whatever tx.ini holds, what is read must be written
// and read back unchanged, and must then count as saved.
#include "config/tx.h"

#include "fuzz_dir.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("tx.ini", data, size);
    CONFIG_LoadTx();
    if (Transmitter.current_model == 0) abort();
    struct Transmitter loaded = Transmitter;
    if (!CONFIG_WriteTx()) abort();
    CONFIG_LoadTx();
    if (memcmp(&loaded, &Transmitter, sizeof loaded) != 0) abort();
    remove("tx.ini");
    CONFIG_SaveTxIfNeeded();
    if (access("tx.ini", F_OK) == 0) abort(); // unchanged settings were written again
    return 0;
}
