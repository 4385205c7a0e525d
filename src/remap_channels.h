// Moving a model's channels to the order a protocol expects.
#pragma once

#include "common.h"

void RemapChannelsForProtocol(const u8 *oldmap);
