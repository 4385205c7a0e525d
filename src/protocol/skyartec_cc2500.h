// The CC2500 register set of Skyartec, which the transmit test uses as well.
#pragma once

#include "common.h"

// Register and value, in the order written.
extern const u8 SKYARTEC_REGS[41][2];
