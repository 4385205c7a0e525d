// Response curves: the shape every mixer passes its source value through.
#pragma once

#include "config/model.h"

// Room a caller gives a curve name.
#define CURVE_NAME_LEN 24

s32 CURVE_Evaluate(s32 xval, struct Curve *curve);
const char *CURVE_GetName(char *str, struct Curve *curve);
unsigned CURVE_NumPoints(struct Curve *curve);
