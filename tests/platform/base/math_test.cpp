/*
 * Checks vector, quaternion, colour, matrix and scalar maths against hand-worked values, and,
 * where a result is not unique, against properties such as unit length or the direction reached.
 * Angles are in degrees except in Vec3::RotateTowards, which takes radians. Several tests walk a
 * table of cases, and the comparison helpers at the top are shared across the rotation, vector,
 * smoothing and matrix tests. The conventions tested first, a left-handed frame with roll applied
 * before pitch and pitch before yaw, underlie the expected values in the later rotation tests.
 */
#include "platform/base/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Loomwork::Platform;

namespace {

constexpr float TOLERANCE = 1e-5f;

// Compares each component on its own and labels it, so a failure names the axis that is off.
// Failures are reported at the lines in here, so callers that loop over a table can add a
// SCOPED_TRACE to show which case failed.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = TOLERANCE) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = TOLERANCE) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

// Same rotation (either sign) and unit length.
void ExpectSameRotation(Quat actual, Quat expected) {
    // The dot product of unit quaternions is the cosine of half the angle between them, and q and
    // -q turn alike, hence the absolute value. A slack of 1e-5 in that cosine corresponds to a
    // turn of about half a degree.
    EXPECT_NEAR(std::fabs(Quat::Dot(actual, expected)), 1.0f, 1e-5f)
        << "got (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
    // Needed beside the check above, since a quaternion of the wrong length could still reach a
    // dot product of 1.
    EXPECT_NEAR(Quat::Dot(actual, actual), 1.0f, 1e-5f);
}

bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rotation conventions: left-handed, Euler applied Z, then X, then Y.

struct EulerCase {
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
};

TEST(QuatConventions, EulerRotatesVectors) {
    // The single-axis rows fix the sign of each angle: positive yaw turns forward to right,
    // positive pitch turns it down and positive roll turns right to up. The rows with two angles
    // fix the order.
    const EulerCase cases[] = {
        {{0, 90, 0}, Vec3::forward, Vec3::right},
        {{0, -90, 0}, Vec3::forward, Vec3::left},
        {{0, 180, 0}, Vec3::forward, Vec3::back},
        {{90, 0, 0}, Vec3::forward, Vec3::down},
        {{-90, 0, 0}, Vec3::forward, Vec3::up},
        {{0, 0, 90}, Vec3::right, Vec3::up},
        {{0, 0, 90}, Vec3::up, Vec3::left},
        // X before Y: pitch forward down first; yawing "down" leaves it down.
        // (Y first would give right, then pitching about right leaves right.)
        {{90, 90, 0}, Vec3::forward, Vec3::down},
        // Z before X: roll right to up first, then pitch up to forward.
        // (X first would leave right, then roll it to up.)
        {{90, 0, 90}, Vec3::right, Vec3::forward},
        // Z before Y: roll right to up, yaw keeps up.
        {{0, 90, 90}, Vec3::right, Vec3::up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
        ExpectNear(Quat::Euler(c.euler) * c.input, c.expected);
    }
}

// Builds the rotation from three single-axis turns. Read from right to left the product applies
// roll, pitch and yaw, so Euler must use the same order and signs as AngleAxis for the two to
// agree.
TEST(QuatConventions, EulerIsYawTimesPitchTimesRoll) {
    const Vec3 angles[] = {{10, 20, 30}, {-75, 140, 200}, {45, -30, 60}};
    for (Vec3 e : angles) {
        const Quat composed =
            Quat::AngleAxis(e.y, Vec3::up) * Quat::AngleAxis(e.x, Vec3::right) * Quat::AngleAxis(e.z, Vec3::forward);
        ExpectSameRotation(Quat::Euler(e), composed);
    }
}

TEST(QuatConventions, CompositionAppliesRightOperandFirst) {
    const Quat yaw = Quat::Euler(0, 90, 0);
    const Quat pitch = Quat::Euler(90, 0, 0);
    // Pitch takes forward down and yaw about the vertical leaves it there. In the next line yaw
    // takes forward to right, and pitch about the right axis changes nothing.
    ExpectNear((yaw * pitch) * Vec3::forward, Vec3::down);   // pitch, then yaw
    ExpectNear((pitch * yaw) * Vec3::forward, Vec3::right);  // yaw, then pitch
    const Vec3 v{1, 2, 3};
    ExpectNear((yaw * pitch) * v, yaw * (pitch * v));
}

struct EulerRoundTrip {
    Vec3 input;
    Vec3 expected;  // as read back
};

TEST(QuatConventions, EulerAnglesReadBackInZeroTo360) {
    // Angles that differ by whole turns come back as one value: 370 becomes 10 and -45 becomes
    // 315. In the last row the yaw read back is 30 - 10 = 20.
    const EulerRoundTrip cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, -90, 0}, {0, 270, 0}},
        {{370, 0, 0}, {10, 0, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{30, 720, -720}, {30, 0, 0}},
        // Pitch past 90 reads back as the equivalent rotation with pitch in [-90, 90].
        {{100, 0, 0}, {80, 180, 180}},
        // At the pole only yaw - roll is defined; roll reads back as 0.
        {{90, 30, 10}, {90, 20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << c.input.x << ", " << c.input.y << ", " << c.input.z << ")");
        const Vec3 e = Quat::Euler(c.input).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            // DeltaAngle below would accept 360 for 0, so the range is checked separately.
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // Compare as angles so 359.99 and 0.01 count as close.
            EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.expected[i]), 0.0f, 0.01f) << "component " << i;
        }
        ExpectSameRotation(Quat::Euler(e), Quat::Euler(c.input));
    }
    // Exact zero, not 360 or -0, for the identity.
    const Vec3 e = Quat::identity.eulerAngles();
    // Negative zero compares equal to 0, so the sign bit is tested on its own.
    EXPECT_FALSE(std::signbit(e.x) || std::signbit(e.y) || std::signbit(e.z));
    EXPECT_EQ(e, Vec3::zero);
}

TEST(QuatConventions, LookRotation) {
    ExpectSameRotation(Quat::LookRotation(Vec3::right), Quat::Euler(0, 90, 0));
    ExpectSameRotation(Quat::LookRotation(Vec3::back), Quat::Euler(0, 180, 0));
    ExpectSameRotation(Quat::LookRotation(Vec3::down), Quat::Euler(90, 0, 0));
    ExpectSameRotation(Quat::LookRotation({1, 0, 1}), Quat::Euler(0, 45, 0));
    ExpectSameRotation(Quat::LookRotation({0, 0, 5}), Quat::identity);
    // With right as the up direction the view is rolled by -90, since +90 would carry up to left.
    ExpectSameRotation(Quat::LookRotation(Vec3::forward, Vec3::right), Quat::Euler(0, 0, -90));
    // An up that is not perpendicular to forward is straightened.
    ExpectSameRotation(Quat::LookRotation(Vec3::right, {1, 1, 0}), Quat::Euler(0, 90, 0));
    EXPECT_TRUE(ExactlyEqual(Quat::LookRotation(Vec3::zero), Quat::identity));

    // Forward parallel to up (or a zero up): still a valid rotation facing forward.
    const struct {
        Vec3 forward, up;
    } degenerate[] = {{Vec3::up, Vec3::up},           {Vec3::down, Vec3::up},      {{0, 3, 0}, {0, -1, 0}},
                      {Vec3::forward, Vec3::forward}, {Vec3::back, Vec3::forward}, {Vec3::right, Vec3::zero}};
    for (const auto& c : degenerate) {
        const Quat q = Quat::LookRotation(c.forward, c.up);
        // Forward and up span no plane here, so the roll is free: the checks ask only for a finite
        // unit rotation that faces forward.
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(Quat::Dot(q, q), 1.0f, 1e-5f);
        ExpectNear(q * Vec3::forward, c.forward.normalized());
    }
    ExpectSameRotation(Quat::LookRotation(Vec3::up), Quat::Euler(-90, 0, 0));
}

TEST(QuatConventions, SignedAngleFollowsTheLeftHandedRule) {
    const struct {
        Vec3 from, to, axis;
        float expected;
    } cases[] = {
        {Vec3::forward, Vec3::right, Vec3::up, 90},
        {Vec3::forward, Vec3::left, Vec3::up, -90},
        {Vec3::forward, Vec3::right, Vec3::down, -90},
        {Vec3::right, Vec3::up, Vec3::forward, 90},
        {Vec3::forward, Vec3::down, Vec3::right, 90},
        // Nose up about the left axis is positive.
        {Vec3::forward, Quat::Euler(-30, 0, 0) * Vec3::forward, Vec3::left, 30},
        {Vec3::forward, Vec3::forward, Vec3::up, 0},
        {Vec3::zero, Vec3::right, Vec3::up, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(Vec3::SignedAngle(c.from, c.to, c.axis), c.expected, 1e-3f);

    // Agrees with AngleAxis for both signs.
    const Vec3 axis = Vec3{1, 2, -1}.normalized();
    // The start has to lie in the plane across the axis, because only there does the angle between
    // a vector and its turned copy equal the turn itself.
    const Vec3 from = Vec3::ProjectOnPlane({3, -1, 2}, axis);
    for (float angle : {-170.0f, -45.0f, 20.0f, 135.0f})
        EXPECT_NEAR(Vec3::SignedAngle(from, Quat::AngleAxis(angle, axis) * from, axis), angle, 1e-2f);

    // In the plane: counter-clockwise is positive.
    EXPECT_NEAR(Vec2::SignedAngle(Vec2::right, Vec2::up), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec2::SignedAngle(Vec2::right, Vec2::down), -90.0f, 1e-4f);
    EXPECT_NEAR(Vec2::Angle(Vec2::right, {-1, -1}), 135.0f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Quaternion operations.

TEST(Quat, EqualityIsSameRotationWithinTolerance) {
    const Quat q = Quat::Euler(10, 20, 30);
    EXPECT_TRUE(q == -q);  // same rotation, other sign
    EXPECT_TRUE(Quat::Euler(0, 360, 0) == Quat::identity);
    // The tolerance lies between this line and the next: the half-angle cosine falls short of 1 by
    // about 1e-7 for 0.05 degrees and 4e-5 for 1 degree.
    EXPECT_TRUE(Quat::Euler(0, 0.05f, 0) == Quat::identity);
    EXPECT_TRUE(Quat::Euler(0, 1, 0) != Quat::identity);
    EXPECT_FALSE(ExactlyEqual(q, -q));
    EXPECT_EQ(Quat::Angle(q, -q), 0.0f);
    EXPECT_NEAR(Quat::Angle(Quat::identity, Quat::Euler(0, 90, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(Quat::Angle(Quat::Euler(0, 350, 0), Quat::Euler(0, 10, 0)), 20.0f, 1e-3f);
}

TEST(Quat, SlerpAndLerpClampedAndUnclamped) {
    const Quat a = Quat::identity;
    const Quat b = Quat::Euler(0, 90, 0);
    ExpectSameRotation(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0));
    ExpectSameRotation(Quat::Slerp(a, b, 2.0f), b);
    ExpectSameRotation(Quat::Slerp(a, b, -1.0f), a);
    // Past the ends the unclamped form keeps turning at the same rate: twice 90 is 180, and -0.5
    // gives -45.
    ExpectSameRotation(Quat::SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0));
    ExpectSameRotation(Quat::SlerpUnclamped(a, b, -0.5f), Quat::Euler(0, -45, 0));
    // At the halfway point a straight blend of the components and a spherical one agree by
    // symmetry, so the same 45 degrees is expected as from Slerp.
    ExpectSameRotation(Quat::Lerp(a, b, 0.5f), Quat::Euler(0, 45, 0));
    ExpectSameRotation(Quat::Lerp(a, b, 3.0f), b);
    // Both take the shorter arc: 0 to 270 goes through 315.
    ExpectSameRotation(Quat::Slerp(a, Quat::Euler(0, 270, 0), 0.5f), Quat::Euler(0, -45, 0));
    ExpectSameRotation(Quat::Lerp(a, Quat::Euler(0, 270, 0), 0.5f), Quat::Euler(0, -45, 0));
    // Nearly equal inputs stay finite and unit.
    ExpectSameRotation(Quat::Slerp(a, Quat::Euler(0, 1e-4f, 0), 0.5f), a);
}

TEST(Quat, RotateTowardsStopsAtTarget) {
    const Quat from = Quat::identity;
    const Quat to = Quat::Euler(0, 90, 0);
    ExpectSameRotation(Quat::RotateTowards(from, to, 30), Quat::Euler(0, 30, 0));
    // A step larger than the 90 degrees left returns the target itself, compared exactly and not
    // within the rotation tolerance.
    EXPECT_TRUE(ExactlyEqual(Quat::RotateTowards(from, to, 200), to));
    EXPECT_TRUE(ExactlyEqual(Quat::RotateTowards(to, to, 5), to));
    EXPECT_TRUE(ExactlyEqual(Quat::RotateTowards(to, to, -5), to));
    ExpectSameRotation(Quat::RotateTowards(from, to, -10), Quat::Euler(0, -10, 0));  // away

    // A loop that steps until equal ends on the target.
    Quat q = Quat::Euler(10, 200, -30);
    const Quat goal = Quat::Euler(-20, 15, 40);
    int steps = 0;
    // The comparison is the tolerant one, and the cap keeps a stalled step from hanging the test.
    // Two rotations are at most 180 degrees apart, so 26 steps of 7 are enough.
    while (q != goal && steps < 1000) {
        q = Quat::RotateTowards(q, goal, 7);
        ++steps;
    }
    EXPECT_LT(steps, 1000);
}

TEST(Quat, FromToAngleAxisAndInverse) {
    const struct {
        Vec3 from, to;
    } pairs[] = {{Vec3::forward, Vec3::right}, {{1, 2, 3}, {-2, 0.5f, 1}}, {Vec3::forward, Vec3::back},
                 {Vec3::up, Vec3::down},       {Vec3::right, Vec3::left},  {Vec3::right, {2, 0, 0}}};
    for (const auto& p : pairs) {
        // Opposite vectors have a zero cross product, so it gives no axis and another
        // perpendicular has to be chosen. A rotation keeps length, hence both sides are normalised
        // before comparing.
        const Quat q = Quat::FromToRotation(p.from, p.to);
        ASSERT_TRUE(Finite(q));
        ExpectNear(q * p.from.normalized(), p.to.normalized());
    }
    ExpectSameRotation(Quat::FromToRotation(Vec3::forward, Vec3::back), Quat::Euler(0, 180, 0));
    EXPECT_TRUE(ExactlyEqual(Quat::FromToRotation(Vec3::zero, Vec3::up), Quat::identity));

    float angle = 0;
    Vec3 axis;
    Quat::AngleAxis(30, {2, 2, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 30.0f, 1e-3f);
    ExpectNear(axis, Vec3{1, 1, 0}.normalized());
    // Both outputs still hold the 30-degree answer, so this shows that identity overwrites each of
    // them. It has no axis of its own, and right is reported.
    Quat::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vec3::right);
    EXPECT_TRUE(ExactlyEqual(Quat::AngleAxis(45, Vec3::zero), Quat::identity));

    const Quat q = Quat::Euler(25, -60, 110);
    ExpectSameRotation(q * Quat::Inverse(q), Quat::identity);
    ExpectNear(Quat::Inverse(q) * (q * Vec3{1, 2, 3}), {1, 2, 3});
    EXPECT_TRUE(ExactlyEqual(Quat::Normalize(Quat{0, 0, 0, 0}), Quat::identity));
    // Dividing by the length, about 2.83, gives 0.707 in y and w: a half angle of 45, so a yaw of
    // 90.
    ExpectSameRotation(Quat::Normalize(Quat{0, 2, 0, 2}), Quat::Euler(0, 90, 0));
}

// ---------------------------------------------------------------------------------------------
// Vectors.

TEST(Vec, NormalisingATinyVectorGivesZero) {
    // Length 1e-5 itself still gives zero, while 2e-5 below is normalised, so the cut-off value
    // counts as tiny.
    EXPECT_EQ(Vec3(1e-5f, 0, 0).normalized(), Vec3::zero);
    EXPECT_EQ(Vec3(0, 0, 0).normalized(), Vec3::zero);
    // Length is what counts, not the components: 4e-6 times the root of 3 is about 6.9e-6, under
    // the cut-off.
    EXPECT_EQ(Vec3(4e-6f, 4e-6f, 4e-6f).normalized(), Vec3::zero);
    ExpectNear(Vec3(2e-5f, 0, 0).normalized(), Vec3::right);
    ExpectNear(Vec3(0, 3, 4).normalized(), {0, 0.6f, 0.8f});
    Vec3 v{1e-6f, 0, 0};
    v.Normalize();
    EXPECT_EQ(v, Vec3::zero);
    EXPECT_EQ(Vec2(0, 1e-5f).normalized(), Vec2::zero);
    ExpectNear(Vec2(0, -2).normalized(), Vec2::down);
}

TEST(Vec, MoveTowardsAndRotateTowardsNeverOvershoot) {
    EXPECT_EQ(Vec3::MoveTowards(Vec3::zero, {10, 0, 0}, 3), Vec3(3, 0, 0));
    EXPECT_EQ(Vec3::MoveTowards(Vec3::zero, {10, 0, 0}, 20), Vec3(10, 0, 0));
    EXPECT_EQ(Vec3::MoveTowards({1, 1, 1}, {1, 1, 1}, 0), Vec3(1, 1, 1));
    ExpectNear(Vec2::MoveTowards(Vec2::zero, {0, 4}, 1), {0, 1});
    EXPECT_EQ(Vec2::MoveTowards(Vec2::zero, {0, 4}, 5), Vec2(0, 4));

    // Turns by the step, moves the length by its own step.
    const float quarter = Mathf::PI / 4;
    // Halfway through the quarter turn lies the diagonal between forward and right, and the length
    // goes from 1 towards 2 by 0.5, to 1.5.
    ExpectNear(Vec3::RotateTowards(Vec3::forward, {2, 0, 0}, quarter, 0.5f), Vec3{1, 0, 1}.normalized() * 1.5f);
    EXPECT_EQ(Vec3::RotateTowards(Vec3::forward, {2, 0, 0}, 10, 10), Vec3(2, 0, 0));
    // Opposite directions: turns about some perpendicular axis, keeps the length.
    const Vec3 turned = Vec3::RotateTowards(Vec3::forward, Vec3::back, Mathf::PI / 2, 0);
    // The axis is free here, so the result is not one fixed vector; only its length and its right
    // angle to the start can be checked.
    EXPECT_NEAR(turned.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vec3::Dot(turned, Vec3::forward), 0.0f, 1e-5f);
    // Nearly parallel unit vectors still arrive with no magnitude step.
    const Vec3 target = Quat::Euler(0, 0.1f, 0) * Vec3::forward;
    // The two are 0.1 degrees apart, about 0.0017 radians, so a step of 0.1 radians more than
    // covers it. The length step is 0, so rounding in the lengths must not keep the result off the
    // target.
    ExpectNear(Vec3::RotateTowards(Vec3::forward, target, 0.1f, 0), target);
    // A zero vector falls back to a straight move.
    EXPECT_EQ(Vec3::RotateTowards(Vec3::zero, {0, 0, 5}, 1, 2), Vec3(0, 0, 2));
}

TEST(Vec, ProjectionsAnglesAndClamping) {
    EXPECT_NEAR(Vec3::Angle(Vec3::forward, Vec3::right), 90.0f, 1e-4f);
    EXPECT_EQ(Vec3::Angle({1, 2, 3}, {2, 4, 6}), 0.0f);  // cosine clamped, no NaN
    EXPECT_EQ(Vec3::Angle(Vec3::zero, Vec3::right), 0.0f);
    // The axis need not be a unit vector: the dot product 8 over the squared length 4 is 2, and
    // twice (0, 2, 0) is (0, 4, 0).
    EXPECT_EQ(Vec3::Project({3, 4, 5}, {0, 2, 0}), Vec3(0, 4, 0));
    EXPECT_EQ(Vec3::Project({3, 4, 5}, Vec3::zero), Vec3::zero);
    EXPECT_EQ(Vec3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), Vec3(3, 0, 5));
    EXPECT_EQ(Vec3::ProjectOnPlane({3, 4, 5}, Vec3::zero), Vec3(3, 4, 5));
    EXPECT_EQ(Vec3::Reflect({1, -1, 0}, Vec3::up), Vec3(1, 1, 0));
    EXPECT_EQ(Vec3::ClampMagnitude({0, 0, 10}, 2), Vec3(0, 0, 2));
    EXPECT_EQ(Vec3::ClampMagnitude({0, 1, 0}, 2), Vec3(0, 1, 0));
    EXPECT_EQ(Vec3::Cross(Vec3::forward, Vec3::up), Vec3::left);
    EXPECT_EQ(Vec3::Lerp(Vec3::zero, {10, 0, 0}, 1.5f), Vec3(10, 0, 0));
    EXPECT_EQ(Vec3::LerpUnclamped(Vec3::zero, {10, 0, 0}, 1.5f), Vec3(15, 0, 0));
    EXPECT_EQ(Vec3::Scale({1, 2, 3}, {2, 3, 4}), Vec3(2, 6, 12));
    EXPECT_EQ(Vec3::Min({1, 5, 3}, {2, 4, 3}), Vec3(1, 4, 3));
    EXPECT_EQ(Vec3::Max({1, 5, 3}, {2, 4, 3}), Vec3(2, 5, 3));
    EXPECT_FLOAT_EQ(Vec3::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    EXPECT_FLOAT_EQ(Vec2::Distance({1, 2}, {4, 6}), 5.0f);
    EXPECT_EQ(Vec2(1, 2) * Vec2(3, 4), Vec2(3, 8));  // component-wise
    EXPECT_EQ(ToVec3(Vec2{1, 2}), Vec3(1, 2, 0));
    EXPECT_EQ(ToVec2(Vec3{1, 2, 3}), Vec2(1, 2));
}

TEST(Vec, IndexingChecksBounds) {
    Vec3 v{1, 2, 3};
    v[2] = 7;
    EXPECT_EQ(v.z, 7.0f);
    EXPECT_THROW((void)v[3], std::out_of_range);
    // The index is signed, so a negative one must be caught as well as one past the end.
    EXPECT_THROW((void)Vec2{}[-1], std::out_of_range);
    EXPECT_THROW((void)Quat{}[4], std::out_of_range);
    EXPECT_EQ(ColorRGBA::gray[3], 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Smoothing.

TEST(SmoothDamp, NonPositiveDeltaTimeReturnsCurrentAndKeepsVelocity) {
    for (float dt : {0.0f, -0.1f}) {
        // Velocity is passed by reference and carried from frame to frame; a frame in which no
        // time passes must not disturb it.
        float velocity = 2.5f;
        EXPECT_EQ(Mathf::SmoothDamp(1, 10, velocity, 0.3f, Mathf::Infinity, dt), 1.0f);
        EXPECT_EQ(velocity, 2.5f);
        EXPECT_EQ(Mathf::SmoothDampAngle(10, 350, velocity, 0.3f, Mathf::Infinity, dt), 10.0f);
        EXPECT_EQ(velocity, 2.5f);
        Vec3 velocity3{1, 2, 3};
        EXPECT_EQ(Vec3::SmoothDamp({1, 1, 1}, {5, 5, 5}, velocity3, 0.3f, Mathf::Infinity, dt), Vec3(1, 1, 1));
        EXPECT_EQ(velocity3, Vec3(1, 2, 3));
        Vec2 velocity2{1, 2};
        EXPECT_EQ(Vec2::SmoothDamp({1, 1}, {5, 5}, velocity2, 0.3f, Mathf::Infinity, dt), Vec2(1, 1));
        EXPECT_EQ(velocity2, Vec2(1, 2));
    }
}

TEST(SmoothDamp, ApproachesWithoutOvershootWithinMaxSpeed) {
    float value = 0, velocity = 0;
    Vec3 vector, velocity3;
    float previous = value;
    // 200 frames of 0.02 make 4 seconds, 20 times the smoothing time, so both values have time to
    // settle. The speed limit of 20 allows 0.4 per frame.
    for (int frame = 0; frame < 200; ++frame) {
        value = Mathf::SmoothDamp(value, 10, velocity, 0.2f, 20, 0.02f);
        vector = Vec3::SmoothDamp(vector, {0, 10, 0}, velocity3, 0.2f, 20, 0.02f);
        EXPECT_LE(value, 10.0f);
        EXPECT_GE(value, previous);
        EXPECT_LE(value - previous, 20 * 0.02f + 1e-4f);  // never faster than maxSpeed
        EXPECT_LE(vector.y, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);
    ExpectNear(vector, {0, 10, 0}, 1e-3f);
    // Angles go the short way round: 350 to 10 passes 360, not 180.
    float angle = 350, angularVelocity = 0;
    for (int frame = 0; frame < 10; ++frame)
        angle = Mathf::SmoothDampAngle(angle, 10, angularVelocity, 0.3f, Mathf::Infinity, 0.02f);
    // The angle is not wrapped on the way, so moving the short way shows as a value above 350.
    EXPECT_GT(angle, 350.0f);
}

// ---------------------------------------------------------------------------------------------
// Scalar helpers.

TEST(Mathf, Approximately) {
    const struct {
        float a, b;
        bool expected;
    } cases[] = {
        {0, 0, true},
        {0, 1e-45f, true},  // a few denormal steps
        {0, 1e-7f, false},  // no absolute slack beyond that
        {-1e-30f, 1e-30f, false},
        {1, 1.0000001f, true},
        {1, 1.00001f, false},
        {1e6f, 1e6f + 0.5f, true},  // relative: 1e-6 of a million is 1
        {1e6f, 1e6f + 2.0f, false},
        {-1e30f, -1.0000005e30f, true},
        {1e30f, -1e30f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // The smallest positive float, not the gap between 1 and the next float.
    EXPECT_EQ(Mathf::Epsilon, 1.401298e-45f);
}

TEST(Mathf, AnglesAndWrapping) {
    // Results are not wrapped at a full turn: LerpAngle covers half of the 20 degrees up from 350
    // and gives 360. PingPong(5, 2) repeats every 4, so 5 acts as 1. SmoothStep at 0.25 gives 3 *
    // 0.0625 - 2 * 0.015625 = 0.15625, times 10.
    const struct {
        float actual, expected;
        const char* what;
    } cases[] = {
        {Mathf::DeltaAngle(10, 350), -20, "DeltaAngle(10, 350)"},
        {Mathf::DeltaAngle(350, 10), 20, "DeltaAngle(350, 10)"},
        {Mathf::DeltaAngle(1080, 90), 90, "DeltaAngle(1080, 90)"},
        {Mathf::DeltaAngle(0, 180), 180, "DeltaAngle(0, 180)"},
        {Mathf::LerpAngle(350, 10, 0.5f), 360, "LerpAngle(350, 10, 0.5)"},
        {Mathf::LerpAngle(0, 90, 2), 90, "LerpAngle clamps t"},
        {Mathf::MoveTowardsAngle(350, 10, 5), 355, "MoveTowardsAngle(350, 10, 5)"},
        {Mathf::MoveTowardsAngle(350, 10, 30), 10, "MoveTowardsAngle(350, 10, 30)"},
        {Mathf::MoveTowards(0, 10, 3), 3, "MoveTowards(0, 10, 3)"},
        {Mathf::MoveTowards(10, 0, 3), 7, "MoveTowards(10, 0, 3)"},
        {Mathf::MoveTowards(0, 10, 20), 10, "MoveTowards overshoot"},
        {Mathf::Repeat(-1, 3), 2, "Repeat(-1, 3)"},
        {Mathf::Repeat(7.5f, 2.5f), 0, "Repeat(7.5, 2.5)"},
        {Mathf::Repeat(5, 0), 0, "Repeat(5, 0)"},
        {Mathf::PingPong(3, 2), 1, "PingPong(3, 2)"},
        {Mathf::PingPong(5, 2), 1, "PingPong(5, 2)"},
        {Mathf::PingPong(-0.5f, 2), 0.5f, "PingPong(-0.5, 2)"},
        {Mathf::SmoothStep(0, 10, 0.25f), 1.5625f, "SmoothStep(0, 10, 0.25)"},
        {Mathf::SmoothStep(0, 10, -1), 0, "SmoothStep clamps low"},
        {Mathf::SmoothStep(0, 10, 2), 10, "SmoothStep clamps high"},
        {Mathf::SmoothStep(10, 0, 0.5f), 5, "SmoothStep downwards"},
        {Mathf::InverseLerp(0, 10, 15), 1, "InverseLerp clamps"},
        {Mathf::InverseLerp(5, 5, 3), 0, "InverseLerp of an empty range"},
        {Mathf::Lerp(0, 10, -1), 0, "Lerp clamps"},
        {Mathf::LerpUnclamped(0, 10, -1), -10, "LerpUnclamped"},
        {Mathf::Sign(0), 1, "Sign(0)"},
        {Mathf::Sign(-0.0f), 1, "Sign(-0)"},
        {Mathf::Sign(-2), -1, "Sign(-2)"},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.actual, c.expected, 1e-4f) << c.what;
}

TEST(Mathf, RoundingToInt) {
    // Halves go to the even neighbour, so 0.5 gives 0 and both 1.5 and 2.5 give 2. Adding 0.5 and
    // flooring would fail on 0.49999997, where the float sum rounds to 1. Values outside the int
    // range stop at its limits.
    const struct {
        float value;
        int round, floor, ceil;
    } cases[] = {
        {0.5f, 0, 0, 1},
        {1.5f, 2, 1, 2},
        {2.5f, 2, 2, 3},
        {-0.5f, 0, -1, 0},
        {-1.5f, -2, -2, -1},
        {-2.5f, -2, -3, -2},
        {0.49999997f, 0, 0, 1},
        {2.6f, 3, 2, 3},
        {-7.0f, -7, -7, -7},
        {1e20f, 2147483647, 2147483647, 2147483647},
        {-1e20f, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.round) << c.value;
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil) << c.value;
    }
    // NaN has no nearest integer and converting it to int directly is undefined, so it is given a
    // fixed answer.
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, PerlinNoiseIsSmoothAndInRange) {
    float lowest = 1, highest = 0;
    for (int i = 0; i < 400; ++i) {
        // y runs from -7 to about 29, so negative coordinates and the crossing of 0 are covered.
        const float x = i * 0.173f, y = i * 0.091f - 7.0f;
        const float n = Mathf::PerlinNoise(x, y);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        // A step of 0.001 may change the noise by at most 0.01, which a jump at a cell border
        // would break.
        EXPECT_NEAR(Mathf::PerlinNoise(x + 0.001f, y), n, 0.01f);
        EXPECT_EQ(Mathf::PerlinNoise(x, y), n);  // a pure function
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_GT(highest - lowest, 0.3f);  // it does vary
}

// ---------------------------------------------------------------------------------------------
// Colours and matrices.

TEST(ColorRGBA, ConstantsLerpAndOperators) {
    // Alpha is blended with the other channels; black and white are both opaque, so gray keeps
    // alpha 1.
    EXPECT_EQ(ColorRGBA::Lerp(ColorRGBA::black, ColorRGBA::white, 0.5f), ColorRGBA::gray);
    EXPECT_EQ(ColorRGBA::Lerp(ColorRGBA::black, ColorRGBA::white, 4), ColorRGBA::white);
    EXPECT_EQ(ColorRGBA::LerpUnclamped(ColorRGBA::clear, ColorRGBA::red, 2), ColorRGBA(2, 0, 0, 2));
    EXPECT_EQ(ColorRGBA::red + ColorRGBA::green, ColorRGBA(1, 1, 0, 2));
    EXPECT_EQ(ColorRGBA::white * ColorRGBA::cyan, ColorRGBA::cyan);
    EXPECT_EQ(ColorRGBA::white * 0.5f, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(ColorRGBA(1, 0, 0), ColorRGBA::red);  // alpha defaults to opaque
    EXPECT_NE(ColorRGBA::magenta, ColorRGBA::blue);
}

TEST(Matrix4x4, TrsInverseAndComposition) {
    const Vec3 position{1, 2, 3};
    const Quat rotation = Quat::Euler(30, 45, 60);
    const Vec3 scale{2, 3, 0.5f};
    const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    const Vec3 p{0.5f, -1, 4};
    // The matrix scales first, then rotates, then moves.
    ExpectNear(trs.MultiplyPoint3x4(p), position + rotation * Vec3::Scale(scale, p));
    ExpectNear(trs.MultiplyPoint(p), trs.MultiplyPoint3x4(p));
    // A direction is scaled and rotated but not moved, so position is absent here.
    ExpectNear(trs.MultiplyVector(p), rotation * Vec3::Scale(scale, p));
    EXPECT_EQ(trs.GetPosition(), position);
    ExpectNear(trs.inverse().MultiplyPoint3x4(trs.MultiplyPoint3x4(p)), p, 1e-4f);

    const Matrix4x4 parent = Matrix4x4::TRS({-4, 0, 1}, Quat::Euler(0, 90, 0), {1, 1, 1});
    // As with quaternions, the right-hand matrix acts first.
    ExpectNear((parent * trs).MultiplyPoint3x4(p), parent.MultiplyPoint3x4(trs.MultiplyPoint3x4(p)));
    EXPECT_EQ(Matrix4x4{} * trs, trs);
    // The product of the scales, 2 * 3 * 0.5; rotation contributes a factor of 1 and position
    // nothing.
    EXPECT_NEAR(trs.determinant(), 3.0f, 1e-4f);
    EXPECT_EQ(trs.transpose().transpose(), trs);

    // A zero scale cannot be inverted: the zero matrix, not NaN.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero);
}
