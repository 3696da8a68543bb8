#include "platform/tween/Ease.h"
#include "platform/tween/Curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace cw {
namespace {

constexpr float kTol = 1e-5f;

Ease easeAt(std::size_t i) {
    return static_cast<Ease>(i);
}

// t = 0, 1/steps, ..., 1
std::vector<float> samples(int steps = 200) {
    std::vector<float> ts;
    for (int i = 0; i <= steps; ++i)
        ts.push_back(static_cast<float>(i) / static_cast<float>(steps));
    return ts;
}

// ---- eases ---------------------------------------------------------------------------------------

TEST(Ease, EveryEaseStartsAtExactlyZeroAndEndsAtExactlyOne) {
    for (std::size_t i = 0; i < kEaseCount; ++i) {
        const Ease e = easeAt(i);
        SCOPED_TRACE(easeName(e));
        EXPECT_EQ(evaluateEase(e, 0.0f), 0.0f);
        EXPECT_EQ(evaluateEase(e, 1.0f), 1.0f);
        // A tween that overshoots its duration by a frame, or is sampled before its start, is clamped.
        EXPECT_EQ(evaluateEase(e, -0.25f), 0.0f);
        EXPECT_EQ(evaluateEase(e, 1.25f), 1.0f);
        EXPECT_EQ(evaluateEase(e, std::nanf("")), 0.0f);
    }
}

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.75f, 1.0f - 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
        // 2.70158 / 8 - 1.70158 / 4
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        // Elastic at 0.5: 2^-5 times a sine at a phase of 5 pi / 6 (In: pi / 6).
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        // 2^-5 * sin(50 degrees) / 2: the InOut period is 0.45, not 0.3.
        {Ease::InOutElastic, 0.25f, 0.0119694f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.8f, 0.94f},
        {Ease::OutBounce, 0.95f, 0.98453125f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
        {Ease::InOutBounce, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(easeName(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, kTol);
    }
}

// Each family's Out is the In mirrored through (0.5, 0.5), and its InOut is point-symmetric about
// the midpoint. Checked over the whole range, this catches a wrong sign or constant in any branch.
TEST(Ease, FamiliesAreMirrorImages) {
    struct Family {
        Ease in, out, inOut;
    };
    const Family families[] = {
        {Ease::InSine, Ease::OutSine, Ease::InOutSine},
        {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
        {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
        {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
        {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
        {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack},
        {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
        {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(easeName(f.in));
        for (float t : samples(40)) {
            EXPECT_NEAR(evaluateEase(f.out, t), 1.0f - evaluateEase(f.in, 1.0f - t), kTol) << "t=" << t;
            EXPECT_NEAR(evaluateEase(f.inOut, t), 1.0f - evaluateEase(f.inOut, 1.0f - t), kTol) << "t=" << t;
        }
        // The InOut is the In squeezed into the first half (Back and Elastic use a wider shape there).
        if (f.in != Ease::InBack && f.in != Ease::InElastic) {
            EXPECT_NEAR(evaluateEase(f.inOut, 0.2f), evaluateEase(f.in, 0.4f) / 2.0f, kTol);
        }
    }
}

TEST(Ease, BackAndElasticLeaveTheUnitRangeOthersStayInside) {
    auto extremes = [](Ease e) {
        float lo = 0.0f, hi = 1.0f;
        for (float t : samples()) {
            lo = std::min(lo, evaluateEase(e, t));
            hi = std::max(hi, evaluateEase(e, t));
        }
        return std::pair{lo, hi};
    };
    // OutBack peaks about 10 % past the end value; InBack pulls back about 10 % before starting.
    EXPECT_GT(extremes(Ease::OutBack).second, 1.09f);
    EXPECT_LT(extremes(Ease::OutBack).second, 1.11f);
    EXPECT_LT(extremes(Ease::InBack).first, -0.09f);
    EXPECT_GT(extremes(Ease::InOutBack).second, 1.0f);
    EXPECT_LT(extremes(Ease::InOutBack).first, 0.0f);
    EXPECT_GT(extremes(Ease::OutElastic).second, 1.3f);
    EXPECT_LT(extremes(Ease::InElastic).first, -0.3f);

    for (Ease e : {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, Ease::InCirc, Ease::InOutExpo}) {
        SCOPED_TRACE(easeName(e));
        const auto [lo, hi] = extremes(e);
        EXPECT_GE(lo, 0.0f);
        EXPECT_LE(hi, 1.0f);
    }
}

TEST(Ease, PolynomialSineExpoAndCircFamiliesAreMonotonic) {
    for (std::size_t i = 0; i < kEaseCount; ++i) {
        const Ease e = easeAt(i);
        if (e >= Ease::InBack) continue; // Back, Elastic and Bounce turn back on purpose
        SCOPED_TRACE(easeName(e));
        float previous = 0.0f;
        for (float t : samples(1000)) {
            const float v = evaluateEase(e, t);
            EXPECT_GE(v, previous) << "t=" << t;
            previous = v;
        }
    }
}

TEST(Ease, NamesRoundTripAndAreUnique) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < kEaseCount; ++i) {
        const Ease e = easeAt(i);
        const std::string name = easeName(e);
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(easeFromName(name), e) << name;
    }
    EXPECT_STREQ(easeName(Ease::OutBack), "OutBack");
    EXPECT_STREQ(easeName(Ease::InOutElastic), "InOutElastic");
    for (const char* unknown : {"", "outback", "OutBack ", "Out", "InOutBounces"})
        EXPECT_EQ(easeFromName(unknown), std::nullopt) << '"' << unknown << '"';
}

TEST(Ease, OutOfRangeEnumIsLinearAndUnnamed) {
    const auto bogus = static_cast<Ease>(kEaseCount);
    EXPECT_FLOAT_EQ(evaluateEase(bogus, 0.3f), 0.3f);
    EXPECT_STREQ(easeName(bogus), "?");
}

// ---- curves --------------------------------------------------------------------------------------

TEST(EaseCurve, EmptyAndSingleKey) {
    const Curve empty;
    for (float t : {-1.0f, 0.0f, 0.5f, 7.0f})
        EXPECT_EQ(empty.evaluate(t), 0.0f);

    const Curve one({{2.0f, 3.5f, 1.0f, 1.0f}});
    for (float t : {-1.0f, 2.0f, 2.5f, 7.0f})
        EXPECT_EQ(one.evaluate(t), 3.5f);
}

TEST(EaseCurve, HermiteSegmentsUseValuesAndTangentsPerTimeUnit) {
    // Segment width 2, so a tangent that is not scaled by the width shows up at the midpoint.
    struct Case {
        CurveKey a, b;
        float t, expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {2, 1, 0, 0}, 1.0f, 0.5f},        // flat ends: smoothstep
        {{0, 0, 0, 0}, {2, 1, 0, 0}, 0.5f, 0.15625f},    // 3s^2 - 2s^3 at s = 1/4
        {{0, 0, 0, 1}, {2, 0, 0, 0}, 1.0f, 0.25f},       // out tangent alone: dt * (s^3 - 2s^2 + s)
        {{0, 0, 0, 0}, {2, 0, 1, 0}, 1.0f, -0.25f},      // in tangent alone: dt * (s^3 - s^2)
        {{0, 0, 0, 0.5f}, {2, 1, 0.5f, 0}, 0.5f, 0.25f}, // secant tangents reproduce the line
    };
    for (const Case& c : cases) {
        const Curve curve({c.a, c.b});
        EXPECT_NEAR(curve.evaluate(c.t), c.expected, kTol) << "t=" << c.t;
    }
    // Only the out tangent of the earlier key and the in tangent of the later key shape a segment.
    const Curve curve({{0, 0, 99, 0}, {2, 1, 0, -99}});
    EXPECT_NEAR(curve.evaluate(1.0f), 0.5f, kTol);
}

TEST(EaseCurve, PassesExactlyThroughKeysAndClampsOutsideInAnyKeyOrder) {
    // Deliberately unsorted, with steep tangents that would distort a wrongly chosen segment.
    const Curve curve({{3.0f, -1.0f, 4.0f, -2.0f}, {1.0f, 2.0f, 0.0f, 5.0f}, {2.0f, 0.5f, -3.0f, 1.0f}});
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_EQ(curve.keys().front().time, 1.0f);
    EXPECT_EQ(curve.evaluate(1.0f), 2.0f);
    EXPECT_EQ(curve.evaluate(2.0f), 0.5f);
    EXPECT_EQ(curve.evaluate(3.0f), -1.0f);
    EXPECT_EQ(curve.evaluate(0.0f), 2.0f);
    EXPECT_EQ(curve.evaluate(-100.0f), 2.0f);
    EXPECT_EQ(curve.evaluate(3.001f), -1.0f);
    EXPECT_EQ(curve.evaluate(100.0f), -1.0f);
    EXPECT_EQ(curve.evaluate(std::nanf("")), 2.0f);
}

TEST(EaseCurve, LinearInterpolatesEachSegmentStraight) {
    const Curve curve = Curve::linear({{3.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 2.0f}});
    struct Case {
        float t, expected;
    };
    for (const Case c :
         {Case{0.25f, 0.5f}, Case{0.5f, 1.0f}, Case{1.0f, 2.0f}, Case{2.0f, 1.0f}, Case{2.5f, 0.5f}}) {
        EXPECT_NEAR(curve.evaluate(c.t), c.expected, kTol) << "t=" << c.t;
    }
}

TEST(EaseCurve, InfiniteTangentHoldsTheValueUntilTheNextKey) {
    const Curve stepped = Curve::step({{0.0f, 1.0f}, {1.0f, 5.0f}, {2.0f, 3.0f}});
    EXPECT_EQ(stepped.evaluate(0.0f), 1.0f);
    EXPECT_EQ(stepped.evaluate(0.999f), 1.0f);
    EXPECT_EQ(stepped.evaluate(1.0f), 5.0f);
    EXPECT_EQ(stepped.evaluate(1.5f), 5.0f);
    EXPECT_EQ(stepped.evaluate(2.0f), 3.0f);

    // One step tangent, on either side of a segment, affects that segment only.
    const float inf = Curve::kStepTangent;
    const Curve outStep({{0, 0, 0, inf}, {1, 1, 1, 1}, {2, 2, 1, 1}});
    EXPECT_EQ(outStep.evaluate(0.5f), 0.0f);
    EXPECT_NEAR(outStep.evaluate(1.5f), 1.5f, kTol);
    const Curve inStep({{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, inf, 1}});
    EXPECT_NEAR(inStep.evaluate(0.5f), 0.5f, kTol);
    EXPECT_EQ(inStep.evaluate(1.5f), 1.0f);
}

TEST(EaseCurve, SmoothTangentsDoNotOvershootMonotonicData) {
    // Uneven spacing with a steep rise into a plateau: the case where naive averaged tangents bulge.
    const Curve::Points data = {{0.0f, 0.0f}, {0.1f, 0.8f}, {0.2f, 0.85f}, {0.9f, 0.9f}, {1.0f, 1.0f}};
    const Curve up = Curve::smooth(data);
    float previous = 0.0f;
    for (float t : samples(1000)) {
        const float v = up.evaluate(t);
        EXPECT_GE(v, previous - 1e-6f) << "t=" << t;
        EXPECT_LE(v, 1.0f) << "t=" << t;
        previous = v;
    }
    for (const auto& [time, value] : data)
        EXPECT_EQ(up.evaluate(time), value);

    // The same holds falling, and a flat run stays flat.
    const Curve down = Curve::smooth({{0.0f, 1.0f}, {0.5f, 0.2f}, {0.6f, 0.2f}, {1.0f, 0.0f}});
    previous = 1.0f;
    for (float t : samples(1000)) {
        const float v = down.evaluate(t);
        EXPECT_LE(v, previous + 1e-6f) << "t=" << t;
        previous = v;
    }
    EXPECT_NEAR(down.evaluate(0.55f), 0.2f, kTol);
}

TEST(EaseCurve, SmoothWobbleOvershootsOnlyWhereAuthored) {
    // A scene ease that overshoots to 1.2 and settles back on 1.
    const Curve wobble = Curve::smooth({{0.0f, 0.0f}, {0.4f, 1.2f}, {0.7f, 0.95f}, {1.0f, 1.0f}});
    EXPECT_EQ(wobble.evaluate(0.0f), 0.0f);
    EXPECT_EQ(wobble.evaluate(1.0f), 1.0f);
    float lo = 0.0f, hi = 0.0f;
    for (float t : samples(1000)) {
        lo = std::min(lo, wobble.evaluate(t));
        hi = std::max(hi, wobble.evaluate(t));
    }
    EXPECT_NEAR(hi, 1.2f, 1e-6f); // the peak key is a flat extremum, not exceeded
    EXPECT_GE(lo, -1e-6f);
    EXPECT_LT(wobble.evaluate(0.7f), 1.0f);

    // Two keys from (0, 0) to (1, 1) give the identity ease.
    const Curve identity = Curve::smooth({{0.0f, 0.0f}, {1.0f, 1.0f}});
    for (float t : {0.1f, 0.5f, 0.8f})
        EXPECT_NEAR(identity.evaluate(t), t, kTol);
}

TEST(EaseCurve, KeysSharingATimeMakeAJump) {
    const Curve jump = Curve::smooth({{0.0f, 0.0f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
    EXPECT_EQ(jump.evaluate(0.5f), 0.8f);
    EXPECT_LE(jump.evaluate(0.499f), 0.2f);
    for (float t : samples()) {
        const float v = jump.evaluate(t);
        EXPECT_TRUE(std::isfinite(v)) << "t=" << t;
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

} // namespace
} // namespace cw
