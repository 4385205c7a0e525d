// The sim host's view of the transceiver bus: it records every chip select and byte for
// tests, writes them to the bus log of --spi-log, and lets a test put a chip model in place
// of the echo or make a chip miss its reset.
#include "config/tx.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/receiver.h"
#include "target/common/emu/sim/sim.h"

#include <cstdio>

namespace {
// The extra last entry, "none", is what chip_name() falls back to, so a module number outside the
// table still gives a printable log line.
const char *const chip_names[TX_MODULE_LAST + 1] = {"CYRF6936", "A7105",    "CC2500",
                                                    "NRF24L01", "MULTIMOD", "none"};

bool recording;
std::vector<SimSpiEvent> events;
std::vector<SimTimerRun> timer_runs;
FILE *log_file;
SimChip *chip;
int reset_answers[TX_MODULE_LAST] = {1, 1, 1, 1, 1};

const char *chip_name(int module) {
    return (module >= 0 && module <= TX_MODULE_LAST) ? chip_names[module] : chip_names[TX_MODULE_LAST];
}

// Recording and logging are independent. A recorded event keeps virtual milliseconds even at the
// real radio rate, where only the log's stamp changes to microseconds.
void note(SimSpiEvent::Kind kind, int module, u8 out, u8 in) {
    u32 now = SIM_Now();
    if (recording) events.push_back(SimSpiEvent{kind, (u8)module, out, in, now});
    if (!log_file) return;
    // At the real radio rate the log counts microseconds.
    unsigned long long stamp = SIM_RadioRateIsReal() ? (unsigned long long)SIM_NowUs() : now;
    switch (kind) {
    case SimSpiEvent::SELECT:
        fprintf(log_file, "%llu %s select\n", stamp, chip_name(module));
        break;
    case SimSpiEvent::DESELECT:
        fprintf(log_file, "%llu %s deselect\n", stamp, chip_name(module));
        break;
    case SimSpiEvent::XFER:
        fprintf(log_file, "%llu %s out %02x in %02x\n", stamp, chip_name(module), out, in);
        break;
    case SimSpiEvent::READ3WIRE:
        fprintf(log_file, "%llu %s read3wire in %02x\n", stamp, chip_name(module), in);
        break;
    }
}

void on_select(int module, bool selected) {
    if (chip)
        chip->select(module, selected);
    else
        EMU_StubSelect(module, selected);
    note(selected ? SimSpiEvent::SELECT : SimSpiEvent::DESELECT, module, 0, 0);
}

u8 on_xfer(int module, u8 out) {
    // The answer has to be known before note() runs, because one log line carries both the byte
    // sent and the byte received.
    u8 in = chip ? chip->xfer(module, out) : EMU_StubXfer(module, out);
    note(SimSpiEvent::XFER, module, out, in);
    return in;
}

u8 on_read3wire(int module) {
    u8 in = chip ? chip->read3wire(module) : EMU_StubRead3wire(module);
    note(SimSpiEvent::READ3WIRE, module, 0, in);
    return in;
}

int on_reset(int module) {
    // TX_MODULE_LAST, meaning no chip selected, lies outside reset_answers and so answers 0, like
    // a missing chip.
    return (module >= 0 && module < TX_MODULE_LAST) ? reset_answers[module] : 0;
}

void on_timer_run(u16 delay) {
    if (recording) timer_runs.push_back(SimTimerRun{SIM_Now(), delay});
}

const EmuSpiHooks sim_hooks = {on_select, on_xfer, on_read3wire, on_reset};

// Every setter below calls this first, so they work in any order; a repeated call only stores the
// same two pointers again.
void install() {
    EMU_SetSpiHooks(&sim_hooks);
    emu_proto_timer_hook = on_timer_run;
}
} // namespace

void SIM_ResetRadio() {
    if (log_file) fclose(log_file);
    log_file = nullptr;
    recording = false;
    // Swapping with an empty temporary also gives up the vector's storage, which clear() would
    // keep.
    std::vector<SimSpiEvent>().swap(events);
    std::vector<SimTimerRun>().swap(timer_runs);
    chip = nullptr;
    for (int &answer : reset_answers)
        answer = 1;
    EMU_SetSpiHooks(nullptr);
    emu_proto_timer_hook = nullptr;
    EMU_RxClearAll();
}

bool SIM_SpiLogOpen(const char *path) {
    if (log_file) fclose(log_file);
    log_file = fopen(path, "w");
    // The hooks go in even when fopen failed; log_file is then null and note() writes nothing.
    install();
    return log_file != nullptr;
}

void SIM_SpiRecord(bool on) {
    install();
    recording = on;
    // This clears on stopping as well as on starting, so a test must read or copy the events
    // before it calls SIM_SpiRecord(false).
    SIM_SpiClear();
}

const std::vector<SimSpiEvent> &SIM_SpiEvents() {
    return events;
}
const std::vector<SimTimerRun> &SIM_ProtoTimerRuns() {
    return timer_runs;
}

void SIM_SpiClear() {
    events.clear();
    timer_runs.clear();
}

void SIM_SpiSetChip(SimChip *c) {
    install();
    // Only the pointer is kept. With nullptr the hooks stay installed and pass the bus on to the
    // EMU_Stub functions, so recording continues.
    chip = c;
}

void SIM_SetChipReset(int module, int answer) {
    install();
    // A module number out of range is ignored.
    if (module >= 0 && module < TX_MODULE_LAST) reset_answers[module] = answer;
}
