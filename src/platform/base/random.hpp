#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

#include "platform/base/math.hpp"

namespace Loomwork::Platform {

// 16 bytes of identity, written in the usual text forms.
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// 32 lower-case hex digits, the bytes in order.
std::string GuidN(const Guid& guid);
// The same digits hyphenated 8-4-4-4-12 (36 characters).
std::string GuidD(const Guid& guid);

// 16 bytes from the operating system's random source with the version-4 and
// variant bits set: different on every run, apart from the game's seeded
// source, for ids that must never repeat across runs.
Guid NewUniqueGuid();

// The one seeded random source of the game logic: PCG32 (XSH-RR, 64-bit state,
// 32-bit output) with the reference seeding. Every result is derived from the
// generator's integers with fixed arithmetic, so a seed gives the same sequence
// on every platform and library.
class Random {
public:
    static constexpr std::uint64_t DEFAULT_STREAM = 0xda3e39cb94b95bdbULL;

    explicit Random(std::uint64_t seed = 0, std::uint64_t stream = DEFAULT_STREAM);

    // The next 32 random bits.
    std::uint32_t NextUInt32();

    // Uniform in [min, maxExclusive); min when the range is empty or inverted.
    int Range(int min, int maxExclusive);
    // Uniform between the two bounds, both included; works with the bounds in
    // either order.
    float Range(float min, float maxInclusive);
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform inside the ball of radius 1 (its surface included).
    Vec3 InsideUnitSphere();
    // 16 random bytes with the version-4 and variant bits set.
    Guid NewGuid();

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

}  // namespace Loomwork::Platform
