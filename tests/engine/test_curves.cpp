// Response curves: every type on hand-computed points, truncation toward zero as ordered.
#include "curves.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {
struct Curve make_curve(unsigned type, std::initializer_list<int> points = {}) {
    struct Curve c = {};
    c.type = type;
    int i = 0;
    for (int p : points)
        if (i < MAX_POINTS) c.points[i++] = (s8)p;
    return c;
}

struct Case {
    unsigned type;
    std::vector<int> points;
    s32 in;
    s32 out;
};

void check(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        struct Curve curve = {};
        curve.type = c.type;
        for (size_t i = 0; i < c.points.size() && i < MAX_POINTS; i++)
            curve.points[i] = (s8)c.points[i];
        EXPECT_EQ(CURVE_Evaluate(c.in, &curve), c.out)
            << "type " << (c.type & 0x7F) << (c.type & 0x80 ? " smoothed" : "") << " p0 "
            << (c.points.empty() ? 0 : c.points[0]) << " input " << c.in;
    }
}
constexpr unsigned SMOOTH = 0x80;
} // namespace

TEST(Curve, OneParameterShapes) {
    check({
        {CURVE_NONE, {}, 15000, 15000},
        {CURVE_NONE, {}, -15000, -15000},
        {CURVE_FIXED, {}, -10000, 10000},
        {CURVE_FIXED, {}, 15000, 10000},
        {CURVE_MIN_MAX, {0}, -1, -10000},
        {CURVE_MIN_MAX, {0}, 0, 10000},
        {CURVE_MIN_MAX, {50}, 4999, -10000},
        {CURVE_MIN_MAX, {50}, 5000, 10000},
        // Clamped to full scale first: 12000 is not above a switching point of 110 %.
        {CURVE_MIN_MAX, {110}, 12000, -10000},
        {CURVE_ZERO_MAX, {0}, -1, 0},
        {CURVE_ZERO_MAX, {0}, 0, 10000},
        {CURVE_GT_ZERO, {0}, 5000, 5000},
        {CURVE_GT_ZERO, {0}, -1, 0},
        {CURVE_GT_ZERO, {50}, 7500, 5000},
        {CURVE_GT_ZERO, {50}, 15000, 10000},
        {CURVE_GT_ZERO, {-30}, 1, 2308},
        {CURVE_GT_ZERO, {100}, 10000, 0},
        {CURVE_GT_ZERO, {120}, 10000, 0},
        {CURVE_LT_ZERO, {0}, -5000, -5000},
        {CURVE_LT_ZERO, {0}, 1, 0},
        {CURVE_LT_ZERO, {-50}, -7500, -5000},
        // -2308.46 truncates toward zero, not down.
        {CURVE_LT_ZERO, {30}, -1, -2308},
        {CURVE_LT_ZERO, {-100}, -10000, 0},
        {CURVE_ABSVAL, {0}, -5000, 5000},
        {CURVE_ABSVAL, {0}, 5000, 5000},
        {CURVE_ABSVAL, {50}, 0, 3333},
        {CURVE_ABSVAL, {50}, -3333, 5555},
        {CURVE_ABSVAL, {50}, 7500, 5000},
        {CURVE_ABSVAL, {100}, 10000, 0},
        {CURVE_ABSVAL, {-100}, -10000, 0},
        {CURVE_ABSVAL, {-100}, 0, 5000},
    });
}

TEST(Curve, Expo) {
    check({
        {CURVE_EXPO, {100}, 5000, 1250},
        {CURVE_EXPO, {-100}, 5000, 8750},
        {CURVE_EXPO, {0}, 1234, 1234},
        {CURVE_EXPO, {50}, 3000, 1635},
        // The last division rounds to nearest: 70.7 gives 71.
        {CURVE_EXPO, {30}, 101, 71},
        {CURVE_EXPO, {30}, 100, 70},
        // The negative side has its own amount; 0 belongs to the positive side.
        {CURVE_EXPO, {100, 0}, -5000, -5000},
        {CURVE_EXPO, {0, 100}, -5000, -1250},
        {CURVE_EXPO, {0, 50}, -3000, -1635},
        {CURVE_EXPO, {0, -100}, -5000, -8750},
        {CURVE_EXPO, {0, 100}, 0, 0},
        {CURVE_EXPO, {100}, 15000, 10000},
        // Smoothing means nothing to expo.
        {CURVE_EXPO | SMOOTH, {100}, 5000, 1250},
    });
}

TEST(Curve, ExpoPointsBeyondHundredActAsHundred) {
    // A model file may hold up to +-127; the unsigned blend must not wrap.
    check({
        {CURVE_EXPO, {127}, 5000, 1250},
        {CURVE_EXPO, {101}, 5000, 1250},
        {CURVE_EXPO, {-127}, 5000, 8750},
        {CURVE_EXPO, {-128}, 5000, 8750},
        {CURVE_EXPO, {0, 127}, -5000, -1250},
        {CURVE_EXPO, {0, -128}, -5000, -8750},
        {CURVE_EXPO, {127}, 10000, 10000},
        {CURVE_EXPO, {-127}, 0, 0},
    });
}

TEST(Curve, Deadband) {
    check({
        {CURVE_DEADBAND, {100}, 0, 0},
        {CURVE_DEADBAND, {100}, 999, 0},
        {CURVE_DEADBAND, {100}, 1000, 0},
        {CURVE_DEADBAND, {100}, 1001, 1},
        {CURVE_DEADBAND, {100}, 5500, 5000},
        {CURVE_DEADBAND, {100}, 10000, 10000},
        {CURVE_DEADBAND, {0}, 1234, 1234},
        {CURVE_DEADBAND, {0, 100}, -5500, -5000},
        {CURVE_DEADBAND, {0, 100}, -1001, -1},
        {CURVE_DEADBAND, {100, 0}, -700, -700},
        // The points are read unsigned: 200 and 255 (25.5 %) are stored as negative bytes.
        {CURVE_DEADBAND, {200}, 2000, 0},
        {CURVE_DEADBAND, {200}, 6000, 5000},
        {CURVE_DEADBAND, {255}, 2549, 0},
        {CURVE_DEADBAND, {255}, 10000, 10000},
    });
}

TEST(Curve, StraightSegmentsMoveInWholePercent) {
    std::vector<int> line = {-100, 0, 100};
    std::vector<int> seven = {-100, -60, -30, 0, 30, 60, 90};
    check({
        {CURVE_3POINT, line, 55, 0},
        {CURVE_3POINT, line, 150, 100},
        {CURVE_3POINT, line, -55, -100},
        {CURVE_3POINT, line, -10000, -10000},
        {CURVE_3POINT, line, 10000, 10000},
        {CURVE_3POINT, line, 15000, 10000},
        {CURVE_3POINT, {0, 100, 0}, -5000, 5000},
        // Seven points are 3333 apart; segment ends are truncated to whole percent.
        {CURVE_7POINT, seven, -6650, -6100},
        {CURVE_7POINT, seven, 8250, 7500},
        {CURVE_7POINT, seven, 9900, 9000},
        // Beyond the last truncated segment end (9900): the last point.
        {CURVE_7POINT, seven, 9950, 9000},
        {CURVE_5POINT, {-100, -50, 0, 50, 100}, 2500, 2500},
        {CURVE_13POINT, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, 10000, 12000},
        {CURVE_13POINT, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, -10000, 0},
    });
}

TEST(Curve, SmoothedSpline) {
    std::vector<int> line = {-100, -50, 0, 50, 100};
    check({
        {CURVE_5POINT | SMOOTH, line, 0, 0},
        {CURVE_5POINT | SMOOTH, line, -10000, -10000},
        {CURVE_5POINT | SMOOTH, line, 10000, 10000},
        {CURVE_5POINT | SMOOTH, line, 2500, 2500},
        {CURVE_5POINT | SMOOTH, line, 15000, 10000},
        // A peak: the tangent there is flat, so the curve rounds over instead of the
        // straight version's 5000 halfway up.
        {CURVE_3POINT | SMOOTH, {0, 100, 0}, -5000, 6250},
        {CURVE_3POINT | SMOOTH, {0, 100, 0}, 0, 10000},
        {CURVE_3POINT | SMOOTH, {0, 100, 0}, 5000, 6250},
        // A tiny step before a steep one: the tangent is limited to three times the small
        // slope (5670 without the limit), first from the left, then from the right.
        {CURVE_5POINT | SMOOTH, {0, 0, 1, 100, 100}, 2500, 5084},
        {CURVE_5POINT | SMOOTH, {0, 0, 99, 100, 100}, 2500, 9984},
    });
}

// Every input of every point count, against a scan from the first segment: the segment found
// from the input's position must be the first whose (truncated) ends hold it.
TEST(Curve, EveryInputFindsTheFirstSegmentThatHoldsIt) {
    for (unsigned type = CURVE_3POINT; type <= CURVE_13POINT; type++) {
        const int n = 2 * (int)type - 15;
        const s32 step = 20000 / (n - 1);
        struct Curve straight = {};
        straight.type = type;
        // Points that rise by different amounts, so that each segment has its own slope.
        for (int i = 0; i < n; i++)
            straight.points[i] = (s8)(-100 + i * 15 + (i * i) % 7);
        struct Curve smooth = straight;
        smooth.type = type | SMOOTH;
        const s8 *p = straight.points;
        for (s32 in = -10000; in <= 10000; in++) {
            s32 want = p[n - 1] * 100;
            for (int i = 0; i < n - 1; i++) {
                s32 pos1 = ((i * step - 10000) / 100) * 100;
                s32 pos2 = (((i + 1) * step - 10000) / 100) * 100;
                if (in >= pos1 && in <= pos2) {
                    want = (p[i] + ((in - pos1) * (p[i + 1] - p[i])) / (pos2 - pos1)) * 100;
                    break;
                }
            }
            ASSERT_EQ(CURVE_Evaluate(in, &straight), want) << n << " points, input " << in;
            // The spline stays between the points of the segment that holds the input.
            int seg = 0;
            while (seg < n - 2 && in > (seg + 1) * step - 10000)
                seg++;
            s32 out = CURVE_Evaluate(in, &smooth);
            ASSERT_GE(out, p[seg] * 100 - 1) << n << " points smoothed, input " << in;
            ASSERT_LE(out, p[seg + 1] * 100 + 1) << n << " points smoothed, input " << in;
        }
    }
}

TEST(Curve, TypeAboveTheLastIsNone) {
    for (unsigned type : {15u, 16u, 100u, 127u, 127u | SMOOTH}) {
        struct Curve c = make_curve(type, {100, 100, 100, 100});
        EXPECT_EQ(CURVE_Evaluate(15000, &c), 15000) << type;
        EXPECT_EQ(CURVE_Evaluate(-1234, &c), -1234) << type;
        EXPECT_EQ(CURVE_NumPoints(&c), 0u) << type;
        char name[CURVE_NAME_LEN];
        EXPECT_STREQ(CURVE_GetName(name, &c), "Unknown");
    }
}

TEST(Curve, NumPointsAndNames) {
    const struct {
        unsigned type;
        unsigned points;
        const char *name;
    } cases[] = {
        {CURVE_NONE, 0, "1-to-1"},       {CURVE_FIXED, 0, "Fixed"},       {CURVE_MIN_MAX, 1, "Min/Max"},
        {CURVE_ZERO_MAX, 1, "Zero/Max"}, {CURVE_GT_ZERO, 1, "> 0"},       {CURVE_LT_ZERO, 1, "< 0"},
        {CURVE_ABSVAL, 1, "ABSVAL"},     {CURVE_EXPO, 2, "EXPO -35"},     {CURVE_DEADBAND, 2, "Deadband"},
        {CURVE_3POINT, 3, "3 Point"},    {CURVE_5POINT, 5, "5 Point"},    {CURVE_7POINT, 7, "7 Point"},
        {CURVE_9POINT, 9, "9 Point"},    {CURVE_11POINT, 11, "11 Point"}, {CURVE_13POINT, 13, "13 Point"},
    };
    for (const auto &c : cases) {
        for (unsigned smooth : {0u, SMOOTH}) {
            struct Curve curve = make_curve(c.type | smooth, {-35});
            char name[CURVE_NAME_LEN] = "";
            EXPECT_EQ(CURVE_NumPoints(&curve), c.points) << c.type;
            EXPECT_STREQ(CURVE_GetName(name, &curve), c.name);
        }
    }
}
