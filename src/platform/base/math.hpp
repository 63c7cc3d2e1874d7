// Maths types of the engine layer: scalar helpers (Mathf), Vec2, Vec3, Quat, ColorRGBA and
// Matrix4x4.
//
// Conventions the game logic relies on:
// - Left-handed coordinates: +X right, +Y up, +Z forward.
// - Angles are in degrees unless a parameter says radians.
// - Euler angles (x, y, z) are applied Z first, then X, then Y: Euler(x, y, z) = qY * qX * qZ.
//   eulerAngles() reads them back in [0, 360), with x taken in [-90, 90] before wrapping.
// - A positive rotation about an axis turns clockwise when seen from the axis' tip looking
//   back at the origin: Euler(0, 90, 0) turns forward into right, Euler(90, 0, 0) turns
//   forward into down, Euler(0, 0, 90) turns right into up. SignedAngle follows the same rule.
// - Quat * Vec3 rotates the vector; a * b composes, b applied first.
// - Normalising a vector of length 1e-5 or less gives zero, never NaN.
// - Plain float arithmetic throughout, so results are the same on every run.
#pragma once

#include <array>
#include <limits>

namespace Loomwork::Platform {

// A vector is treated as having no direction at or below this length.
inline constexpr float NORMALIZE_EPSILON = 0.00001f;

[[noreturn]] void ThrowIndexOutOfRange(const char* type, int index, int count);

// ---------------------------------------------------------------------------------------------
// Scalar helpers.
namespace Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI * 2.0f / 360.0f;
inline constexpr float Rad2Deg = 360.0f / (PI * 2.0f);
// The smallest positive (denormal) float, 1.401298e-45.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

constexpr float Abs(float f) { return f < 0.0f ? -f : f; }
constexpr int Abs(int i) { return i < 0 ? -i : i; }
constexpr float Min(float a, float b) { return a < b ? a : b; }
constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr float Max(float a, float b) { return a > b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }
// 1 for zero and positive values (including -0), -1 for negative ones.
constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

constexpr float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
constexpr int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }

// |b - a| < max(1e-6 * max(|a|, |b|), Epsilon * 8): relative near large values, a few
// denormal steps near zero.
constexpr bool Approximately(float a, float b) {
    return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

// Moves current towards target by at most maxDelta, never past it. A negative maxDelta
// moves away.
constexpr float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// Hermite interpolation from `from` to `to`, t clamped to [0, 1].
constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float Sqrt(float f);
float Pow(float f, float p);
float Exp(float f);
float Log(float f);
float Sin(float radians);
float Cos(float radians);
float Tan(float radians);
float Asin(float f);
float Acos(float f);
float Atan(float f);
float Atan2(float y, float x);
float Floor(float f);
float Ceil(float f);
// Rounds halves to the even neighbour: 0.5 -> 0, 1.5 -> 2, -2.5 -> -2.
float Round(float f);

// Integer forms saturate at the int range; NaN gives 0.
int RoundToInt(float f);
int FloorToInt(float f);
int CeilToInt(float f);

// t wrapped into [0, length]; 0 when length is 0.
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// The shortest difference from current to target, in (-180, 180].
float DeltaAngle(float current, float target);
// Lerp along the shortest way round; the result is not wrapped.
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);

// Critically damped approach to target taking about smoothTime seconds, at most maxSpeed
// units a second. velocity is the caller's state between calls. A deltaTime of zero or less
// returns current and keeps velocity.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
// SmoothDamp for angles in degrees, along the shortest way round.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);

// Two-dimensional gradient noise in [0, 1]; smooth, and 0.5 at integer points.
float PerlinNoise(float x, float y);

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    static const Vec2 zero, one, up, down, left, right;

    float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        ThrowIndexOutOfRange("Vec2", i, 2);
    }
    float operator[](int i) const { return const_cast<Vec2&>(*this)[i]; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const;
    Vec2 normalized() const;
    void Normalize() { *this = normalized(); }

    // clang-format off
    constexpr Vec2& operator+=(Vec2 v) { x += v.x; y += v.y; return *this; }
    constexpr Vec2& operator-=(Vec2 v) { x -= v.x; y -= v.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // clang-format on

    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static Vec2 Normalize(Vec2 v) { return v.normalized(); }
    static float Distance(Vec2 a, Vec2 b);
    static constexpr Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistanceDelta);
    // Unsigned angle in degrees, 0 to 180; 0 when either vector is zero.
    static float Angle(Vec2 from, Vec2 to);
    // Angle in degrees, positive counter-clockwise (from +X towards +Y).
    static float SignedAngle(Vec2 from, Vec2 to);
    static Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float maxSpeed,
                           float deltaTime);
    static Vec2 ClampMagnitude(Vec2 v, float maxLength);
    static Vec2 Reflect(Vec2 direction, Vec2 normal);
    // v turned 90 degrees counter-clockwise.
    static constexpr Vec2 Perpendicular(Vec2 v) { return {-v.y, v.x}; }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vec2 Min(Vec2 a, Vec2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static constexpr Vec2 Max(Vec2 a, Vec2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
};

inline constexpr Vec2 Vec2::zero{0.0f, 0.0f};
inline constexpr Vec2 Vec2::one{1.0f, 1.0f};
inline constexpr Vec2 Vec2::up{0.0f, 1.0f};
inline constexpr Vec2 Vec2::down{0.0f, -1.0f};
inline constexpr Vec2 Vec2::left{-1.0f, 0.0f};
inline constexpr Vec2 Vec2::right{1.0f, 0.0f};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 v) { return {-v.x, -v.y}; }
// Component-wise.
constexpr Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vec2 operator/(Vec2 a, Vec2 b) { return {a.x / b.x, a.y / b.y}; }
constexpr Vec2 operator*(Vec2 v, float s) { return {v.x * s, v.y * s}; }
constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }
constexpr Vec2 operator/(Vec2 v, float s) { return {v.x / s, v.y / s}; }
// Exact comparison.
constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

// ---------------------------------------------------------------------------------------------
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const Vec3 zero, one, up, down, left, right, forward, back;

    float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        if (i == 2) return z;
        ThrowIndexOutOfRange("Vec3", i, 3);
    }
    float operator[](int i) const { return const_cast<Vec3&>(*this)[i]; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const;
    Vec3 normalized() const;
    void Normalize() { *this = normalized(); }

    // clang-format off
    constexpr Vec3& operator+=(Vec3 v) { x += v.x; y += v.y; z += v.z; return *this; }
    constexpr Vec3& operator-=(Vec3 v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // clang-format on

    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vec3 Normalize(Vec3 v) { return v.normalized(); }
    static float Distance(Vec3 a, Vec3 b);
    static constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Moves by at most maxDistanceDelta, never past target; a negative delta moves away.
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
    // Turns current's direction towards target's by at most maxRadiansDelta and moves its
    // length towards target's by at most maxMagnitudeDelta. Opposite directions turn about
    // an axis perpendicular to current; a zero vector falls back to MoveTowards.
    static Vec3 RotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    // Unsigned angle in degrees, 0 to 180; 0 when either vector is zero.
    static float Angle(Vec3 from, Vec3 to);
    // Angle in degrees, positive when turning from `from` to `to` is a positive rotation
    // about axis (clockwise seen from the axis' tip): SignedAngle(forward, right, up) = 90.
    static float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
    // As Mathf::SmoothDamp, with maxSpeed limiting the vector's speed.
    static Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                           float deltaTime);
    // Zero when onNormal is zero.
    static Vec3 Project(Vec3 v, Vec3 onNormal);
    // v unchanged when planeNormal is zero.
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
    static Vec3 Reflect(Vec3 direction, Vec3 normal);
    static Vec3 ClampMagnitude(Vec3 v, float maxLength);
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 Min(Vec3 a, Vec3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vec3 Max(Vec3 a, Vec3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
};

inline constexpr Vec3 Vec3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 Vec3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 Vec3::back{0.0f, 0.0f, -1.0f};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 v) { return {-v.x, -v.y, -v.z}; }
constexpr Vec3 operator*(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vec3 operator*(float s, Vec3 v) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vec3 operator/(Vec3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }
// Exact comparison.
constexpr bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// (x, y, z) from a Vec2 and a z; (x, y) from a Vec3.
constexpr Vec3 ToVec3(Vec2 v, float z = 0.0f) { return {v.x, v.y, z}; }
constexpr Vec2 ToVec2(Vec3 v) { return {v.x, v.y}; }

// ---------------------------------------------------------------------------------------------
// A rotation as a unit quaternion. Default-constructed it is the identity.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static const Quat identity;

    float& operator[](int i) {
        if (i == 0) return x;
        if (i == 1) return y;
        if (i == 2) return z;
        if (i == 3) return w;
        ThrowIndexOutOfRange("Quat", i, 4);
    }
    float operator[](int i) const { return const_cast<Quat&>(*this)[i]; }

    // Euler angles in degrees, each in [0, 360); see the conventions at the top.
    Vec3 eulerAngles() const;
    Quat normalized() const;
    void Normalize() { *this = normalized(); }
    // Angle in degrees (0 to 360) and unit axis; the axis is +X when the angle is zero.
    void ToAngleAxis(float& angle, Vec3& axis) const;

    // Rotation by Euler angles in degrees: z about forward, then x about right, then y about up.
    static Quat Euler(float x, float y, float z);
    static Quat Euler(Vec3 euler) { return Euler(euler.x, euler.y, euler.z); }
    // Rotation by angle degrees about axis (normalised here); identity for a zero axis.
    static Quat AngleAxis(float angle, Vec3 axis);
    // The rotation whose forward is `forward` and whose up is as close to `up` as possible.
    // A zero forward gives the identity. A forward parallel to up (or a zero up) gives the
    // shortest rotation from +Z to forward.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up);
    // Shortest rotation turning `from` into `to`; opposite vectors turn 180 degrees about an
    // axis perpendicular to `from` (about up for forward and back); identity for a zero vector.
    static Quat FromToRotation(Vec3 from, Vec3 to);
    // Spherical interpolation along the shorter arc, t clamped to [0, 1] or unclamped.
    static Quat Slerp(Quat a, Quat b, float t);
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    // Normalised linear interpolation along the shorter arc.
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat LerpUnclamped(Quat a, Quat b, float t);
    // Turns from towards to by at most maxDegreesDelta, never past it.
    static Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta);
    // Angle in degrees between two rotations; 0 whenever a == b.
    static float Angle(Quat a, Quat b);
    static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The opposite rotation; identity for a zero quaternion.
    static Quat Inverse(Quat q);
    // q scaled to unit length; identity for a zero quaternion.
    static Quat Normalize(Quat q) { return q.normalized(); }
};

inline constexpr Quat Quat::identity{0.0f, 0.0f, 0.0f, 1.0f};

// Composition: (a * b) * v == a * (b * v).
constexpr Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
constexpr Quat& operator*=(Quat& a, Quat b) { return a = a * b; }
// Rotates v.
Vec3 operator*(Quat q, Vec3 v);
// Component-wise negation: the same rotation.
constexpr Quat operator-(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }
// Two quaternions compare equal when they are the same rotation within a small tolerance:
// |Dot(a, b)| > 1 - 1e-6, about 0.16 degrees apart at most. q and -q are equal. Use
// ExactlyEqual to compare components.
constexpr bool operator==(Quat a, Quat b) { return Mathf::Abs(Quat::Dot(a, b)) > 1.0f - 0.000001f; }
constexpr bool ExactlyEqual(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// ---------------------------------------------------------------------------------------------
// A colour with four channels, normally in 0..1. Channels are not clamped. Alpha defaults to
// opaque, so ColorRGBA{1, 0, 0} is opaque red.
struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static const ColorRGBA white, black, clear, red, green, blue, yellow, cyan, magenta, gray, grey;

    float& operator[](int i) {
        if (i == 0) return r;
        if (i == 1) return g;
        if (i == 2) return b;
        if (i == 3) return a;
        ThrowIndexOutOfRange("ColorRGBA", i, 4);
    }
    float operator[](int i) const { return const_cast<ColorRGBA&>(*this)[i]; }

    static constexpr ColorRGBA LerpUnclamped(ColorRGBA x, ColorRGBA y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr ColorRGBA Lerp(ColorRGBA x, ColorRGBA y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }
};

inline constexpr ColorRGBA ColorRGBA::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr ColorRGBA ColorRGBA::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::blue{0.0f, 0.0f, 1.0f, 1.0f};
// The engine's yellow is a warm one, (255, 235, 4) in bytes, not pure (1, 1, 0).
inline constexpr ColorRGBA ColorRGBA::yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr ColorRGBA ColorRGBA::grey{0.5f, 0.5f, 0.5f, 1.0f};

constexpr ColorRGBA operator+(ColorRGBA x, ColorRGBA y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr ColorRGBA operator-(ColorRGBA x, ColorRGBA y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
// Component-wise (tinting).
constexpr ColorRGBA operator*(ColorRGBA x, ColorRGBA y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr ColorRGBA operator*(ColorRGBA c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
constexpr ColorRGBA operator*(float s, ColorRGBA c) { return c * s; }
constexpr ColorRGBA operator/(ColorRGBA c, float s) { return {c.r / s, c.g / s, c.b / s, c.a / s}; }
// Exact comparison.
constexpr bool operator==(ColorRGBA x, ColorRGBA y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// ---------------------------------------------------------------------------------------------
// A 4x4 matrix acting on column vectors (M * v), stored column by column. Default-constructed
// it is the identity.
struct Matrix4x4 {
    std::array<float, 16> m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    static const Matrix4x4 identity, zero;

    float& operator()(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float operator()(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }

    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 TRS(Vec3 position, Quat rotation, Vec3 scale);
    static Matrix4x4 Translate(Vec3 v) { return TRS(v, Quat::identity, Vec3::one); }
    static Matrix4x4 Rotate(Quat q) { return TRS(Vec3::zero, q, Vec3::one); }
    static Matrix4x4 Scale(Vec3 s) { return TRS(Vec3::zero, Quat::identity, s); }

    // The inverse; the zero matrix when this one cannot be inverted (a zero scale).
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    Vec3 GetPosition() const { return {m[12], m[13], m[14]}; }

    // Full transform with the perspective divide.
    Vec3 MultiplyPoint(Vec3 p) const;
    // Affine transform: rotation, scale and translation, ignoring the bottom row.
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    // Rotation and scale only.
    Vec3 MultiplyVector(Vec3 v) const;
};

inline constexpr Matrix4x4 Matrix4x4::identity{};
inline constexpr Matrix4x4 Matrix4x4::zero{{}};

// (a * b).MultiplyPoint(p) == a.MultiplyPoint(b.MultiplyPoint(p)).
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) { return a.m == b.m; }

}  // namespace Loomwork::Platform
