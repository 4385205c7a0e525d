// The scratch folder of the configuration tests: the shared one, under its older name.
#pragma once

#include "scratch.h"

using ConfigDir = ScratchDir;
