// The transmitter ID of the protocols that have no chip ID to start from: a generator state
// from a fixed start value, fed the model's fixed ID when it has one. Receivers are bound to
// the IDs it gives, so the start value never changes.
#pragma once

#include "common.h"
#include "config/model.h"

constexpr u32 ID_GENERATOR_SEED = 0xB2C54A2F;

// The generator after the fixed ID's four bytes (lowest first, only when it is non-zero) and
// four more steps. Every model without a fixed ID gets the same state.
inline u32 id_generator_state() {
    u32 lfsr = ID_GENERATOR_SEED;
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            rand32_r(&lfsr, (u8)(Model.fixed_id >> (8 * i)));
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, 0);
    return lfsr;
}
