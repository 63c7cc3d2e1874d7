/*
 * Produces the seeded random values of the game logic, and 16-byte ids with their text forms.
 * Every seeded result is built from NextUInt32, so adding, dropping or reordering a draw changes
 * what all later calls return for the same seed. NewUniqueGuid shares only the byte layout in
 * GuidFrom and takes its words from std::random_device, leaving any Random untouched.
 */
#include "platform/base/random.hpp"

#include <algorithm>
#include <random>

namespace Loomwork::Platform {
namespace {

constexpr std::uint64_t PCG_MULTIPLIER = 6364136223846793005ULL;
constexpr std::uint32_t VALUE_STEPS = (1u << 24) - 1;  // Value() takes 24 bits: exact in a float
constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

std::string GuidN(const Guid& guid) {
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : guid.bytes) {
        out += HEX_DIGITS[b >> 4];
        out += HEX_DIGITS[b & 0x0F];
    }
    return out;
}

std::string GuidD(const Guid& guid) {
    const std::string digits = GuidN(guid);
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
           '-' + digits.substr(20);
}

// The forced low bit keeps the increment odd, which the generator needs for its full 2^64 period;
// the top bit of the stream is shifted out. The first step turns the zero state into the
// increment, and the second mixes in the seed.
Random::Random(std::uint64_t seed, std::uint64_t stream) : increment((stream << 1) | 1) {
    NextUInt32();
    state += seed;
    NextUInt32();
}

std::uint32_t Random::NextUInt32() {
    const std::uint64_t old = state;
    state = old * PCG_MULTIPLIER + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<std::uint32_t>(old >> 59);
    // The mask turns a left shift of 32, undefined for a 32-bit value, into 0 when the rotation is
    // 0.
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

int Random::Range(int min, int maxExclusive) {
    // Returns without a draw, so an empty range does not advance the sequence.
    if (maxExclusive <= min) return min;
    // Widened first because the difference can exceed int: the full int range gives 4294967295.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Reject the few values that would make the remainder uneven.
    const std::uint32_t threshold = (0u - span) % span;
    std::uint32_t r;
    // With a span of 10 the threshold is 2^32 mod 10 = 6, so 0 to 5 are redrawn and the 4294967290
    // values left divide evenly by 10.
    do {
        r = NextUInt32();
    } while (r < threshold);
    return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
}

float Random::Range(float min, float maxInclusive) {
    const double t = Value();
    const double value = static_cast<double>(min) + (static_cast<double>(maxInclusive) - min) * t;
    // In double the result cannot leave the bounds by more than rounding; clamp that away.
    return static_cast<float>(std::clamp(value, static_cast<double>(std::min(min, maxInclusive)),
                                         static_cast<double>(std::max(min, maxInclusive))));
}

float Random::Value() { return static_cast<float>(NextUInt32() >> 8) / static_cast<float>(VALUE_STEPS); }

Vec3 Random::InsideUnitSphere() {
    // Rejection from the enclosing cube: accepts about half of the draws.
    while (true) {
        // Braces evaluate left to right, which fixes the draws as x, y, z; function arguments in
        // parentheses would have no set order.
        const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

namespace {
// A version-4 GUID from 32-bit random words.
template <class Next>
Guid GuidFrom(Next&& next) {
    Guid guid;
    for (std::size_t i = 0; i < guid.bytes.size(); i += 4) {
        const std::uint32_t r = next();
        // Low byte first by shifting, so the bytes do not depend on the machine's endianness:
        // 0x04030201 is stored as 01 02 03 04.
        for (std::size_t j = 0; j < 4; ++j) guid.bytes[i + j] = static_cast<std::uint8_t>(r >> (8 * j));
    }
    guid.bytes[6] = static_cast<std::uint8_t>((guid.bytes[6] & 0x0F) | 0x40);  // version 4
    guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return guid;
}
}  // namespace

Guid Random::NewGuid() {
    return GuidFrom([this] { return NextUInt32(); });
}

Guid NewUniqueGuid() {
    std::random_device device;
    return GuidFrom([&device] { return static_cast<std::uint32_t>(device()); });
}

}  // namespace Loomwork::Platform
