// What a protocol module sees: the framework, the transceiver drivers and the entry functions.
//
// A protocol is one module with private state, one entry function `<NAME>_Cmds` that answers
// every command of enum ProtoCmds, and one periodic callback armed with CLOCK_StartTimer whose
// result is the delay in microseconds until it runs again.
#pragma once

#include "protocol/protocol.h"

// Chip select of a module for the drivers: through the multi-module switch when the module
// sits on it, else its own enable line.
void PROTO_CS_HI(int module);
void PROTO_CS_LO(int module);

#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"

#define PROTODEF(id, name, module, map, cmds) intptr_t cmds(enum ProtoCmds cmd);
#include "protocol/protocols.h"
#undef PROTODEF
