/*
 * Implements the out-of-line parts of the engine's maths: scalar helpers, vector operations,
 * quaternion rotations and 4x4 matrices. Vec2 and Vec3 forward shared work to templates that need
 * just the vector operators, Dot and sqrMagnitude, so a change there reaches both types. Rotations
 * go through half-angle quaternions; RotationMatrix turns these into the 3x3 form that eulerAngles
 * and TRS read, and FromBasis goes the other way for LookRotation. glm supplies noise, slerp,
 * determinant and matrix inverse behind small conversion functions. The functions keep no state
 * between calls; smoothing velocity lives with the caller and must be passed back each time.
 */
#include "platform/base/math.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/gtc/noise.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace Loomwork::Platform {

// Reached from the subscript operators of the value types. Since it never returns, they need no
// return statement after the call. Index 3 on a Vec3 reports "Vec3 index 3 is out of range (0 to
// 2)".
void ThrowIndexOutOfRange(const char* type, int index, int count) {
    throw std::out_of_range(std::string(type) + " index " + std::to_string(index) + " is out of range (0 to " +
                            std::to_string(count - 1) + ")");
}

// ---------------------------------------------------------------------------------------------
namespace Mathf {

float Sqrt(float f) { return std::sqrt(f); }
float Pow(float f, float p) { return std::pow(f, p); }
float Exp(float f) { return std::exp(f); }
float Log(float f) { return std::log(f); }
float Sin(float radians) { return std::sin(radians); }
float Cos(float radians) { return std::cos(radians); }
float Tan(float radians) { return std::tan(radians); }
float Asin(float f) { return std::asin(f); }
float Acos(float f) { return std::acos(f); }
float Atan(float f) { return std::atan(f); }
float Atan2(float y, float x) { return std::atan2(y, x); }
float Floor(float f) { return std::floor(f); }
float Ceil(float f) { return std::ceil(f); }

// Independent of the floating-point environment's rounding mode.
float Round(float f) {
    const float lower = std::floor(f);
    const float fraction = f - lower;  // exact for every float
    if (fraction > 0.5f) return lower + 1.0f;
    if (fraction < 0.5f) return lower;
    // Exact halves arrive here and go to the even neighbour: 2.5 has lower 2, which is even and
    // stays; -2.5 has lower -3, which is odd, so the result is -2. NaN also falls through both
    // comparisons and stays NaN.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

namespace {
// Converting a float outside the int range is undefined behaviour in C++, so NaN and both limits
// are handled before the cast. The upper test uses 2^31 because the largest int, 2147483647, has
// no exact float.
int SaturatingInt(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}
}  // namespace

int RoundToInt(float f) { return SaturatingInt(Round(f)); }
int FloorToInt(float f) { return SaturatingInt(std::floor(f)); }
int CeilToInt(float f) { return SaturatingInt(std::ceil(f)); }

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // Using floor rather than truncation brings negative input into range: t = -30 with length 360
    // gives -30 + 360 = 330. The clamp catches results that rounding pushes just outside the
    // range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    // One full cycle is there and back, hence twice the length. With length 3, t = 4 stays 4 after
    // wrapping and folds back to 3 - |4 - 3| = 2.
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference -340 wraps to 20. From 10 to 350 it is 340, which the next
    // step turns into -20. Exactly 180 stays positive.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    // Within reach the target is returned as the caller wrote it: 350 towards 10 with maxDelta 30
    // gives 10, not 370. With maxDelta 5 the step below gives 355. A negative maxDelta fails this
    // test and moves away.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

// Evaluates the closed-form solution of a critically damped spring for one step. From 0 towards 10
// at rest, with smoothTime 1, deltaTime 0.1 and no speed limit, omega is 2, decay about 0.819 and
// temp -2, so output is about 0.17 and velocity about 3.28.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Written as a negated comparison so that a NaN deltaTime also returns early and leaves
    // velocity untouched.
    if (!(deltaTime > 0.0f)) return current;
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A cheap, accurate-enough stand-in for exp(-x).
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    // Speed is limited by shortening the gap the spring sees: maxSpeed 10 and smoothTime 0.3 let
    // it react to at most 3 units.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    // The spring aims at this nearer point, so the true target is kept aside in originalTarget for
    // the overshoot test.
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    // temp must be computed before this line because it depends on the velocity from the previous
    // step.
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Restating the target relative to current makes 350 to 10 a move from 350 to 370. The result
    // is therefore not wrapped and can leave [0, 360).
    return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
}

// The noise is centred on zero, so halving and shifting maps -1..1 to 0..1; the clamp holds any
// slight excess.
float PerlinNoise(float x, float y) { return Clamp01(0.5f + 0.5f * glm::perlin(glm::vec2(x, y))); }

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
// Shared by Vec2 and Vec3: the operations differ only in the number of components.
namespace {

template <typename V>
float Length(const V& v) {
    return std::sqrt(v.sqrMagnitude());
}

template <typename V>
V Normalized(const V& v) {
    const float length = Length(v);
    // A NaN length fails the comparison too, so it yields zero. Callers such as AngleAxis rely on
    // getting exactly zero back and test for it with ==.
    return length > NORMALIZE_EPSILON ? v / length : V{};
}

template <typename V>
V MoveTowardsImpl(V current, V target, float maxDistanceDelta) {
    const V toTarget = target - current;
    const float sqrDistance = toTarget.sqrMagnitude();
    // The zero test comes first so that the division below never sees a zero length, whatever the
    // delta. The sign of maxDistanceDelta is checked because squaring would lose it, and a
    // negative delta has to move away.
    if (sqrDistance == 0.0f || (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
        return target;
    // From (0, 0) towards (3, 4) by 2, the distance is 5 and the result is (1.2, 1.6).
    return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

template <typename V>
float AngleImpl(V from, V to) {
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can lift the quotient of parallel vectors slightly above 1, for which acos would
    // return NaN.
    const float cosine = Mathf::Clamp(V::Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

template <typename V>
V ClampMagnitudeImpl(V v, float maxLength) {
    const float sqrLength = v.sqrMagnitude();
    // Comparing squares avoids a square root for vectors that are already short enough. (3, 4)
    // limited to 2 becomes (1.2, 1.6), with its direction kept.
    if (sqrLength > maxLength * maxLength) return v / std::sqrt(sqrLength) * maxLength;
    return v;
}

// Mathf::SmoothDamp per component, with maxSpeed limiting the whole vector.
template <typename V>
V SmoothDampImpl(V current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const V originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // The gap is clamped as one vector. Clamping each component separately would let diagonal
    // moves run faster than maxSpeed and would bend the path.
    const V change = ClampMagnitudeImpl(current - target, maxChange);
    target = current - change;
    const V temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    V output = target + (change + temp) * decay;
    // Never overshoot the real target.
    if (V::Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        // The dot product is positive when the step from the target to output points the same way
        // as the approach, meaning output lies beyond the target. Velocity is cleared so the next
        // call starts at rest.
        output = originalTarget;
        velocity = V{};
    }
    return output;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
float Vec2::magnitude() const { return Length(*this); }
Vec2 Vec2::normalized() const { return Normalized(*this); }
float Vec2::Distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
Vec2 Vec2::MoveTowards(Vec2 current, Vec2 target, float maxDistanceDelta) {
    return MoveTowardsImpl(current, target, maxDistanceDelta);
}
float Vec2::Angle(Vec2 from, Vec2 to) { return AngleImpl(from, to); }
// The sign comes from the 2D cross product: (1, 0) to (0, 1) gives 1, hence +90. Opposite vectors
// have a cross product of 0, which Sign reads as positive, so they give +180.
float Vec2::SignedAngle(Vec2 from, Vec2 to) { return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x); }
Vec2 Vec2::SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    return SmoothDampImpl(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}
Vec2 Vec2::ClampMagnitude(Vec2 v, float maxLength) { return ClampMagnitudeImpl(v, maxLength); }
// The normal must have unit length, as it is not normalised here. (1, -1) against (0, 1) has dot
// -1 and becomes (1, 1).
Vec2 Vec2::Reflect(Vec2 direction, Vec2 normal) { return direction - 2.0f * Dot(normal, direction) * normal; }

// ---------------------------------------------------------------------------------------------
float Vec3::magnitude() const { return Length(*this); }
Vec3 Vec3::normalized() const { return Normalized(*this); }
float Vec3::Distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
    return MoveTowardsImpl(current, target, maxDistanceDelta);
}
float Vec3::Angle(Vec3 from, Vec3 to) { return AngleImpl(from, to); }
float Vec3::SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    // The axis decides the sign alone; the vectors are not projected onto the plane around it, so
    // the size is the full 3D angle.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}
Vec3 Vec3::SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    return SmoothDampImpl(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}
Vec3 Vec3::ClampMagnitude(Vec3 v, float maxLength) { return ClampMagnitudeImpl(v, maxLength); }
Vec3 Vec3::Reflect(Vec3 direction, Vec3 normal) { return direction - 2.0f * Dot(normal, direction) * normal; }

Vec3 Vec3::Project(Vec3 v, Vec3 onNormal) {
    const float sqrLength = Dot(onNormal, onNormal);
    if (sqrLength < Mathf::Epsilon) return zero;
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2,
    // 0, 0) gives 6 / 4 = 1.5 and so (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
    const float sqrLength = Dot(planeNormal, planeNormal);
    if (sqrLength < Mathf::Epsilon) return v;
    return v - planeNormal * (Dot(v, planeNormal) / sqrLength);
}

namespace {

// A unit vector perpendicular to the unit vector v; up for v along forward or back.
Vec3 Perpendicular(Vec3 v) {
    Vec3 axis = Vec3::Cross(v, Vec3::right);
    // A v along right has no cross product with right, so forward serves as the second choice. A
    // unit vector cannot be parallel to both, so the normalisation below has a usable length.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::Cross(v, Vec3::forward);
    return axis.normalized();
}

// Moves a length towards another by at most maxDelta.
float ClampedMove(float from, float to, float maxDelta) {
    const float delta = to - from;
    return delta > 0.0f ? from + Mathf::Min(delta, maxDelta) : from - Mathf::Min(-delta, maxDelta);
}

}  // namespace

// Treats direction and length separately: the unit vectors are turned by the angle limit, and the
// length is moved by its own limit and multiplied back in at the end.
Vec3 Vec3::RotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    const float currentLength = current.magnitude();
    const float targetLength = target.magnitude();
    if (currentLength <= NORMALIZE_EPSILON || targetLength <= NORMALIZE_EPSILON)
        return MoveTowards(current, target, maxMagnitudeDelta);
    const Vec3 from = current / currentLength;
    const Vec3 to = target / targetLength;
    const float length = ClampedMove(currentLength, targetLength, maxMagnitudeDelta);
    const float cosine = Mathf::Clamp(Dot(from, to), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    // When both limits are reached the target itself is returned, free of the rounding that to *
    // length would add, so callers can compare for arrival.
    if (angle <= maxRadiansDelta) return length == targetLength ? target : to * length;
    Vec3 axis = Cross(from, to);
    if (axis.magnitude() <= NORMALIZE_EPSILON) {
        // Nearly the same direction: no axis to turn about, and the turn would be negligible.
        if (cosine > 0.0f) return from * length;
        // The cross product vanishes for opposite directions as well, where a half turn is still
        // due, so another axis is needed. AngleAxis would return the identity for a zero axis and
        // the turn would stall.
        axis = Perpendicular(from);
    }
    return (Quat::AngleAxis(maxRadiansDelta * Mathf::Rad2Deg, axis) * from) * length;
}

// ---------------------------------------------------------------------------------------------
namespace {

// Copies by name because the component order of glm's quaternion constructor, with w first,
// differs from Quat's, with w last.
glm::quat ToGlm(Quat q) {
    glm::quat g;
    g.x = q.x;
    g.y = q.y;
    g.z = q.z;
    g.w = q.w;
    return g;
}

Quat FromGlm(const glm::quat& g) { return {g.x, g.y, g.z, g.w}; }

// Rotation matrix of a unit quaternion, element [row][column].
using Matrix3 = std::array<std::array<float, 3>, 3>;

// Expects a unit quaternion and does not normalise. eulerAngles normalises before calling, while
// TRS passes its rotation on unchanged, so its callers must supply a unit one.
Matrix3 RotationMatrix(Quat q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1.0f - 2.0f * (yy + zz), 2.0f * (xy - wz), 2.0f * (xz + wy)},
             {2.0f * (xy + wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz - wx)},
             {2.0f * (xz - wy), 2.0f * (yz + wx), 1.0f - 2.0f * (xx + yy)}}};
}

// The quaternion of an orthonormal basis (columns right, up, forward), taking the square root
// of the largest of the four candidates for accuracy.
Quat FromBasis(Vec3 right, Vec3 up, Vec3 forward) {
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    // For a rotation the trace equals 4w² - 1, so a positive trace means |w| is above one half.
    // Otherwise the largest diagonal element picks x, y or z. Either way the divisor s stays at
    // about 2 or more, apart from rounding. The identity has trace 3, giving s = 4 and w = 1.
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Degrees wrapped into [0, 360), with -0 read as 0.
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here. A tiny negative
    // value can round up to exactly 360, which the next line turns into 0.
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f || wrapped == 0.0f) wrapped = 0.0f;
    return wrapped;
}

}  // namespace

// Applies the same matrix as RotationMatrix, written out with the components doubled beforehand.
// It also expects a unit q; any other length distorts the vector.
Vec3 operator*(Quat q, Vec3 v) {
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

Quat Quat::normalized() const {
    const float length = std::sqrt(Dot(*this, *this));
    if (length < Mathf::Epsilon) return identity;
    return {x / length, y / length, z / length, w / length};
}

Quat Quat::Euler(float x, float y, float z) {
    const float hx = x * Mathf::Deg2Rad * 0.5f;
    const float hy = y * Mathf::Deg2Rad * 0.5f;
    const float hz = z * Mathf::Deg2Rad * 0.5f;
    const Quat qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    const Quat qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    const Quat qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

// With R = Ry * Rx * Rz: R[1][2] = -sin x, R[0][2] / R[2][2] = tan y, R[1][0] / R[1][1] = tan z.
// When x is at +-90 degrees only y -/+ z is defined; z is then read as 0.
Vec3 Quat::eulerAngles() const {
    const Matrix3 m = RotationMatrix(normalized());
    const float sinX = -m[1][2];
    // Taken as a length, this is never negative, which confines x to [-90, 90] and makes the three
    // angles unique away from the poles.
    const float cosX = std::sqrt(m[0][2] * m[0][2] + m[2][2] * m[2][2]);
    float ex, ey, ez;
    if (cosX > 0.0001f) {
        ex = std::atan2(sinX, cosX);
        ey = std::atan2(m[0][2], m[2][2]);
        ez = std::atan2(m[1][0], m[1][1]);
    } else {
        ex = sinX > 0.0f ? Mathf::PI * 0.5f : -Mathf::PI * 0.5f;
        // With z taken as 0 the rotation is Ry * Rx, whose first column is (cos y, 0, -sin y).
        // That column remains usable here, whereas the elements used for y above shrink to noise.
        ey = std::atan2(-m[2][0], m[0][0]);
        ez = 0.0f;
    }
    return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

void Quat::ToAngleAxis(float& angle, Vec3& axis) const {
    Quat q = *this;
    // Only a w beyond 1 in size triggers normalisation, so a quaternion shorter than unit length
    // is read as it stands.
    if (Mathf::Abs(q.w) > 1.0f) q = q.normalized();
    angle = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    const float sinHalf = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    // Near a zero or full turn the vector part is too small to divide reliably, so a fixed axis is
    // given instead. For w = 0.7071 the angle is 90 and sinHalf is 0.7071.
    if (sinHalf > 0.0001f)
        axis = Vec3{q.x, q.y, q.z} / sinHalf;
    else
        axis = Vec3::right;
}

Quat Quat::AngleAxis(float angle, Vec3 axis) {
    const Vec3 unit = axis.normalized();
    if (unit == Vec3::zero) return identity;
    const float half = angle * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 z = forward.normalized();
    if (z == Vec3::zero) return identity;
    // The order matters in this handedness: up cross forward gives right, while the reverse would
    // give left.
    const Vec3 x = Vec3::Cross(up.normalized(), z);
    const float xLength = x.magnitude();
    if (xLength <= NORMALIZE_EPSILON) return FromToRotation(Vec3::forward, z);
    const Vec3 right = x / xLength;
    // The up axis is rebuilt from the other two, so the basis is orthonormal even if the given up
    // leans towards forward. It is already unit length, since z and right are perpendicular unit
    // vectors.
    return FromBasis(right, Vec3::Cross(z, right), z);
}

// The half-way quaternion (cross, 1 + dot), normalised, is the shortest arc; it degenerates only
// for opposite vectors.
Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    const Vec3 a = from.normalized();
    const Vec3 b = to.normalized();
    if (a == Vec3::zero || b == Vec3::zero) return identity;
    const float cosine = Vec3::Dot(a, b);
    if (1.0f + cosine < 0.000001f) {
        const Vec3 axis = Perpendicular(a);
        // With w = 0 this is a half turn about the axis. The general formula would normalise a
        // nearly zero quaternion here.
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vec3 c = Vec3::Cross(a, b);
    // The cross product has length sin a and w is 1 + cos a, whose ratio is tan(a / 2), as a
    // half-angle quaternion needs. Forward to right gives (0, 1, 0, 1), normalised to 90 degrees
    // about up.
    return Quat{c.x, c.y, c.z, 1.0f + cosine}.normalized();
}

// glm's slerp negates one end when the dot product is negative, which gives the shorter arc.
// Values of t outside [0, 1] continue along that arc.
Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) { return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), t)).normalized(); }

Quat Quat::Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quat Quat::LerpUnclamped(Quat a, Quat b, float t) {
    // q and -q are the same rotation, so b is flipped when it lies in the opposite half; blending
    // without the flip would go the long way round.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    const float v = t * sign;
    return Quat{a.x * u + b.x * v, a.y * u + b.y * v, a.z * u + b.z * v, a.w * u + b.w * v}.normalized();
}

Quat Quat::Lerp(Quat a, Quat b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

float Quat::Angle(Quat a, Quat b) {
    // This is the tolerant ==, so rotations within its small tolerance count as 0 degrees apart,
    // and RotateTowards then returns its target directly.
    if (a == b) return 0.0f;
    const float cosine = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return std::acos(cosine) * 2.0f * Mathf::Rad2Deg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // The zero test also protects the division below when maxDegreesDelta is negative. For
    // rotations 90 degrees apart and a limit of 30, t is 1/3.
    if (angle == 0.0f || angle <= maxDegreesDelta) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Quat Quat::Inverse(Quat q) {
    const float sqrLength = Dot(q, q);
    if (sqrLength == 0.0f) return identity;
    // Dividing the conjugate by the squared length makes this a true inverse for non-unit
    // quaternions as well: (0, 0, 0, 2) gives w = 0.5, and their product is the identity.
    return {-q.x / sqrLength, -q.y / sqrLength, -q.z / sqrLength, q.w / sqrLength};
}

// ---------------------------------------------------------------------------------------------
namespace {

// glm indexes by column first, Matrix4x4 by row first, so the subscripts swap in both conversions.
glm::mat4 ToGlm(const Matrix4x4& a) {
    glm::mat4 g;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) g[c][r] = a(r, c);
    return g;
}

Matrix4x4 FromGlm(const glm::mat4& g) {
    Matrix4x4 a;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) a(r, c) = g[c][r];
    return a;
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(Vec3 position, Quat rotation, Vec3 scale) {
    const Matrix3 r = RotationMatrix(rotation);
    // Starts as the identity, which supplies the bottom row (0, 0, 0, 1) that the loop never
    // writes. Each rotation column is multiplied by its own scale factor, which gives R * S.
    Matrix4x4 a;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            a(row, column) = r[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] * scale[column];
        a(row, 3) = position[row];
    }
    return a;
}

Matrix4x4 Matrix4x4::inverse() const {
    const glm::mat4 g = ToGlm(*this);
    const float det = glm::determinant(g);
    // An infinite or NaN determinant is treated like a singular matrix, so callers can detect
    // failure by comparing with zero.
    if (det == 0.0f || !std::isfinite(det)) return zero;
    return FromGlm(glm::inverse(g));
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t(r, c) = (*this)(c, r);
    return t;
}

float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }

Vec3 Matrix4x4::MultiplyPoint3x4(Vec3 p) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

Vec3 Matrix4x4::MultiplyPoint(Vec3 p) const {
    const Matrix4x4& a = *this;
    // For matrices built by TRS the bottom row makes w exactly 1 for finite points, so the divide
    // changes nothing; it matters for projections. The point must not map to w = 0.
    const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    return MultiplyPoint3x4(p) / w;
}

// Leaves out the translation column, so directions and offsets are turned and scaled but not
// shifted.
Vec3 Matrix4x4::MultiplyVector(Vec3 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // The loop accumulates, so it has to start from zero; a default-constructed matrix is the
    // identity and would add 1 to each diagonal element.
    Matrix4x4 p = Matrix4x4::zero;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) p(r, c) += a(r, k) * b(k, c);
    return p;
}

}  // namespace Loomwork::Platform
