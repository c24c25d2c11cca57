/*
 * Checks the easing functions and the keyframe curve against values worked out by hand. The two
 * are tied together: a curve with flat tangents over a unit segment must agree with SmoothStep.
 */
#include "platform/easing.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/keyframe_curve.h"

namespace lumen {
namespace {

TEST(Easing, SmoothStepAndLinearClampTheirInput) {
    // SmoothStep is 3t^2 - 2t^3 on the clamped input: for 0.25 that is 0.1875 - 0.03125 = 0.15625.
    const std::pair<double, double> smooth[] = {{-1, 0},         {0, 0}, {0.25, 0.15625}, {0.5, 0.5},
                                                {0.75, 0.84375}, {1, 1}, {2, 1}};
    for (auto [t, s] : smooth) EXPECT_DOUBLE_EQ(Easing::SmoothStep(t), s) << t;
    EXPECT_DOUBLE_EQ(Easing::Linear(1.5), 1.0);
    EXPECT_DOUBLE_EQ(Easing::Linear(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(Easing::Lerp(10, 20, 0.25), 12.5);
    EXPECT_DOUBLE_EQ(Easing::Lerp(10, 20, 3), 20.0);
    EXPECT_DOUBLE_EQ(Easing::LerpUnclamped(10, 20, 2), 30.0);
    EXPECT_DOUBLE_EQ(Easing::InverseLerp(10, 20, 15), 0.5);
    // Equal ends would mean a division by zero; the answer is 0 instead.
    EXPECT_DOUBLE_EQ(Easing::InverseLerp(5, 5, 7), 0.0);
}

TEST(KeyframeCurve, EvaluatesHermiteSegmentsAndHoldsOutsideTheKeys) {
    EXPECT_DOUBLE_EQ(KeyframeCurve().Evaluate(0.3), 0.0);
    // A key is written as time, value, incoming tangent, outgoing tangent.
    KeyframeCurve one({{2, 7, 0, 0}});
    EXPECT_DOUBLE_EQ(one.Evaluate(-5), 7.0);
    EXPECT_DOUBLE_EQ(one.Evaluate(5), 7.0);

    KeyframeCurve line = KeyframeCurve::Linear(0, 0, 2, 4);
    for (double t : {0.0, 0.5, 1.0, 1.7, 2.0}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-12) << t;
    EXPECT_DOUBLE_EQ(line.Evaluate(-1), 0.0);
    EXPECT_DOUBLE_EQ(line.Evaluate(3), 4.0);

    // Flat tangents over a unit segment are exactly smoothstep.
    KeyframeCurve ease = KeyframeCurve::EaseInOut();
    for (double t : {0.1, 0.3, 0.5, 0.9}) EXPECT_NEAR(ease.Evaluate(t), Easing::SmoothStep(t), 1e-12) << t;

    // Keys given out of order are sorted; the middle key is hit exactly.
    KeyframeCurve bump({{1, 0, 0, 0}, {0, 0, 0, 0}, {0.5, 2, 0, 0}});
    EXPECT_DOUBLE_EQ(bump.Evaluate(0.5), 2.0);
    // Halfway between the keys at 0 and 0.5, flat tangents give the mean of their values 0 and 2.
    EXPECT_NEAR(bump.Evaluate(0.25), 1.0, 1e-12);
}

TEST(KeyframeCurve, InfiniteTangentMakesAStep) {
    const double inf = std::numeric_limits<double>::infinity();
    KeyframeCurve step({{0, 1, 0, inf}, {1, 5, inf, 0}});
    // With an infinite tangent the left value holds right up to the time of the next key.
    EXPECT_DOUBLE_EQ(step.Evaluate(0.99), 1.0);
    EXPECT_DOUBLE_EQ(step.Evaluate(1.0), 5.0);
    KeyframeCurve added;
    added.AddKey({1, 3});
    added.AddKey({0, 1});
    ASSERT_EQ(added.keys().size(), 2u);
    EXPECT_DOUBLE_EQ(added.keys()[0].time, 0.0);
}

}  // namespace
}  // namespace lumen
