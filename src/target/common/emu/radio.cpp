// The transceiver bus of the emulated transmitter: no chips are fitted, so every byte sent is
// the byte received, a three-wire read gives 0, and every chip answers its reset -- except
// where a simulated receiver answers a receive (receiver.cpp). The module whose chip select is
// low is tracked so that a host's hooks can tell which chip a byte is for.
#include "config/tx.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/receiver.h"

namespace {
const EmuSpiHooks *hooks;
int selected = TX_MODULE_LAST;

int reset_answer(int module) {
    EMU_StubReset(module);
    return hooks && hooks->reset ? hooks->reset(module) : 1;
}
} // namespace

void EMU_SetSpiHooks(const EmuSpiHooks *h) {
    hooks = h;
}

void PROTOSPI_pin_clear(int module, struct mcu_pin pin) {
    (void)pin;
    selected = module;
    if (hooks && hooks->select)
        hooks->select(module, true);
    else
        EMU_StubSelect(module, true);
}

void PROTOSPI_pin_set(int module, struct mcu_pin pin) {
    (void)pin;
    if (hooks && hooks->select)
        hooks->select(module, false);
    else
        EMU_StubSelect(module, false);
    if (selected == module) selected = TX_MODULE_LAST;
}

u8 PROTOSPI_xfer(u8 byte) {
    if (hooks && hooks->xfer) return hooks->xfer(selected, byte);
    return EMU_StubXfer(selected, byte);
}

u8 PROTOSPI_read3wire() {
    if (hooks && hooks->read3wire) return hooks->read3wire(selected);
    return EMU_StubRead3wire(selected);
}

int CYRF_Reset() {
    return reset_answer(CYRF6936);
}
int A7105_Reset() {
    return reset_answer(A7105);
}
int CC2500_Reset() {
    return reset_answer(CC2500);
}
