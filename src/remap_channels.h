// Moving a model's channels to the order a protocol expects.
#pragma once

#include "common.h"

// Rewrites the model, laid out for the channel order `oldmap`, so that every function keeps
// its mixers and settings on the channel the order of Model.protocol gives it. Nothing
// happens when either order is missing or both are the same.
void RemapChannelsForProtocol(const u8 *oldmap);
