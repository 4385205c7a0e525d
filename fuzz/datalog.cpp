// Fuzzes the data logger's scan of "datalog.bin": whatever the file holds, logging stays inside
// the file, and a restart finds the end of the data just where logging left it.
#include "config/model.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "target/common/emu/sim/sim.h"

#include "fuzz_dir.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace {
long file_size(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 ? (long)st.st_size : -1;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    return 0;
}

// The first bytes are the model's rate and selection; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    constexpr size_t MODEL_BYTES = 1 + NUM_DATALOG_BYTES;
    if (size < MODEL_BYTES) return 0;
    memset(&Model, 0, sizeof Model);
    Model.datalog.rate = data[0] % (DLOG_RATE_LAST + 1); // one past the last rate, too
    memcpy(Model.datalog.source, data + 1, NUM_DATALOG_BYTES);
    Model.datalog.enable = INP_GEAR1;
    MIXER_GetInputs()[INP_GEAR1] = 10000;
    fuzz::write_file("datalog.bin", data + MODEL_BYTES, size - MODEL_BYTES);
    long len = (long)(size - MODEL_BYTES);

    DATALOG_Init();
    for (int i = 0; i < 30; i++) {
        SIM_Advance(1000);
        DATALOG_Update();
        int left = DATALOG_Remaining();
        if (left < 0 || left > len) abort();
    }
    if (file_size("datalog.bin") != len) abort(); // extended or shrunk
    int left = DATALOG_Remaining();
    DATALOG_Init();
    if (DATALOG_Remaining() != left) abort(); // what was written is not found again
    remove("datalog.bin");
    return 0;
}
