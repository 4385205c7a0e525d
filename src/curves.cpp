// Response curves on the value scale (+-10000 = +-100 %).
//
// Integer arithmetic throughout; every division truncates toward zero and the order of the
// operations below fixes the rounding of every output, which the editors' graphs rely on.
#include "curves.h"

namespace {
constexpr s32 FULL = 10000;
constexpr s32 EXPO_LIMIT = 100;

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

int num_points(int type) {
    return 2 * type - 15;
}

// Blend of a line and a cube on 0..10000; k = 0 is linear, k = 100 a pure cube.
u32 expou(u32 x, u32 k) {
    u32 a = (x * x) / 10000;
    u32 b = (a * x) / 10000;
    return (k * b + (100 - k) * x + 50) / 100;
}

s32 expo(const struct Curve *curve, s32 value) {
    // A file may hold up to +-127, which the unsigned blend cannot take.
    s32 k = clamp(value < 0 ? curve->points[1] : curve->points[0], -EXPO_LIMIT, EXPO_LIMIT);
    if (k == 0) return value;
    s32 a = value < 0 ? -value : value;
    s32 r = k > 0 ? (s32)expou(a, k) : FULL - (s32)expou(FULL - a, -k);
    return value < 0 ? -r : r;
}

s32 deadband(const struct Curve *curve, s32 value) {
    s32 k = (u8)(value < 0 ? curve->points[1] : curve->points[0]);
    if (k == 0) return value;
    s32 a = value < 0 ? -value : value;
    if (a < 10 * k) return 0;
    s32 q = (1000 * (a - 10 * k)) / (1000 - k);
    return value < 0 ? -q : q;
}

// Where point k of n sits, truncated to whole percent: segment k - 1 ends there, segment k starts.
s32 point_edge(int k, s32 step) {
    return ((k * step - FULL) / 100) * 100;
}

// The input (-10000..10000) lies on the first segment whose truncated ends hold it: the one of
// its own position or a neighbour, as truncating moves an end by less than 100 and segments are
// far wider. Past the last end (such as 9950 with 7 points) it gets the last point.
// The point curves stay out of line (here and below), so that the simple shapes, evaluated far
// more often, do not pay for the registers these need.
[[gnu::noinline]] s32 interpolate(const struct Curve *curve, s32 value) {
    int n = num_points(CURVE_TYPE(curve));
    s32 step = 2 * FULL / (n - 1);
    const s8 *p = curve->points;
    int i = (value + FULL) / step;
    if (i > n - 2) i = n - 2;
    while (i > 0 && value <= point_edge(i, step))
        i--;
    while (i < n - 2 && value > point_edge(i + 1, step))
        i++;
    s32 pos1 = point_edge(i, step);
    s32 pos2 = point_edge(i + 1, step);
    if (value < pos1 || value > pos2) return p[n - 1] * 100;
    return (p[i] + ((value - pos1) * (p[i + 1] - p[i])) / (pos2 - pos1)) * 100;
}

// Slope at point i in 1024ths, limited so that the spline stays monotone between points.
s32 compute_tangent(const struct Curve *curve, int n, int i) {
    const s8 *p = curve->points;
    s32 delta = 200 / (n - 1);
    if (i == 0) return ((p[1] - p[0]) * 1024) / delta;
    if (i == n - 1) return ((p[n - 1] - p[n - 2]) * 1024) / delta;
    s32 d0 = ((p[i] - p[i - 1]) * 1024) / delta;
    s32 d1 = ((p[i + 1] - p[i]) * 1024) / delta;
    s32 m = (d0 + d1) / 2;
    if (d0 == 0 || d1 == 0 || (d0 > 0) != (d1 > 0)) return 0;
    if ((m * 1024) / d0 > 3072) return 3 * d0;
    if ((m * 1024) / d1 > 3072) return 3 * d1;
    return m;
}

[[gnu::noinline]] s32 hermite_spline(const struct Curve *curve, s32 value) {
    int n = num_points(CURVE_TYPE(curve));
    s32 step = 2 * FULL / (n - 1);
    value = clamp(value, -FULL, FULL);
    // The segment of the input's position; an input on a point belongs to the segment below it,
    // and the last segment reaches full scale.
    int i = (value + FULL) / step;
    if (i > 0 && i * step == value + FULL) i--;
    if (i > n - 2) i = n - 2;
    s32 x0 = i * step - FULL;
    s32 x1 = i == n - 2 ? FULL : x0 + step;
    s32 y0 = curve->points[i] * 100;
    s32 y1 = curve->points[i + 1] * 100;
    s32 m0 = compute_tangent(curve, n, i);
    s32 m1 = compute_tangent(curve, n, i + 1);
    s32 h = x1 - x0;
    s32 t = ((value - x0) * 1024) / h;
    s32 t2 = (t * t) / 1024;
    s32 t3 = (t2 * t) / 1024;
    s32 h00 = 2 * t3 - 3 * t2 + 1024;
    s32 h10 = t3 - 2 * t2 + t;
    s32 h01 = 3 * t2 - 2 * t3;
    s32 h11 = t3 - t2;
    s32 sum = y0 * h00 + ((m0 * h10) / 1024) * h + ((m1 * h11) / 1024) * h + y1 * h01;
    return sum / 1024;
}
} // namespace

s32 CURVE_Evaluate(s32 xval, struct Curve *curve) {
    int type = CURVE_TYPE(curve);
    // A type no editor offers would read past the points: pass the value through.
    if (type == CURVE_NONE || type > CURVE_13POINT) return xval;
    xval = clamp(xval, -FULL, FULL);
    s32 c = curve->points[0] * 100;
    s32 d;
    switch (type) {
    case CURVE_FIXED:
        return FULL;
    case CURVE_MIN_MAX:
        return xval < c ? -FULL : FULL;
    case CURVE_ZERO_MAX:
        return xval < c ? 0 : FULL;
    case CURVE_GT_ZERO:
        d = FULL - c;
        if (d <= 0 || xval < c) return 0;
        return ((xval - c) * FULL) / d;
    case CURVE_LT_ZERO:
        d = -FULL - c;
        if (d >= 0 || xval > c) return 0;
        return (-((xval - c) * FULL)) / d;
    case CURVE_ABSVAL:
        d = xval < c ? -FULL - c : FULL - c;
        if (xval < c ? d >= 0 : d <= 0) return 0;
        return ((xval - c) * FULL) / d;
    case CURVE_EXPO:
        return expo(curve, xval);
    case CURVE_DEADBAND:
        return deadband(curve, xval);
    default:
        return CURVE_SMOOTHING(curve) ? hermite_spline(curve, xval) : interpolate(curve, xval);
    }
}

unsigned CURVE_NumPoints(struct Curve *curve) {
    int type = CURVE_TYPE(curve);
    if (type <= CURVE_FIXED || type > CURVE_13POINT) return 0;
    if (type <= CURVE_ABSVAL) return 1;
    if (type <= CURVE_DEADBAND) return 2;
    return num_points(type);
}

const char *CURVE_GetName(char *str, struct Curve *curve) {
    switch (CURVE_TYPE(curve)) {
    case CURVE_NONE:
        return _tr("1-to-1");
    case CURVE_FIXED:
        return _tr("Fixed");
    case CURVE_MIN_MAX:
        return _tr("Min/Max");
    case CURVE_ZERO_MAX:
        return _tr("Zero/Max");
    case CURVE_GT_ZERO:
        return "> 0";
    case CURVE_LT_ZERO:
        return "< 0";
    case CURVE_ABSVAL:
        return _tr("ABSVAL");
    case CURVE_EXPO:
        tfp_snprintf(str, CURVE_NAME_LEN, _tr("EXPO %d"), curve->points[0]);
        return str;
    case CURVE_DEADBAND:
        return _tr("Deadband");
    case CURVE_3POINT:
        return _tr("3 Point");
    case CURVE_5POINT:
        return _tr("5 Point");
    case CURVE_7POINT:
        return _tr("7 Point");
    case CURVE_9POINT:
        return _tr("9 Point");
    case CURVE_11POINT:
        return _tr("11 Point");
    case CURVE_13POINT:
        return _tr("13 Point");
    default:
        return _tr("Unknown");
    }
}
