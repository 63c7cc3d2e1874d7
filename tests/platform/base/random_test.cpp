/*
 * Pins the exact output of the seeded generator and the rules of what is drawn from it: integer
 * and float ranges, points in the unit sphere and GUIDs. Fixed seeds repeat the same draws on
 * every run, so even the statistical checks have a stable outcome. Draws advance the generator's
 * state, so adding, dropping or reordering calls in a test changes the values that follow.
 */
#include "platform/base/random.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <string>

namespace Loomwork::Platform {
namespace {

TEST(Random, MatchesTheReferenceGenerator) {
    // The published PCG32 demo output for seed 42, stream 54.
    Random random(42, 54);
    for (std::uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
        EXPECT_EQ(random.NextUInt32(), expected);
    }
}

// Recorded once; a change here changes every seeded run of the game.
TEST(Random, DefaultSeedGivesTheRecordedSequence) {
    // A new generator for each kind of draw restarts the default sequence, so the lists below can
    // be compared with one another.
    Random bits;
    for (std::uint32_t expected : {0x0a65ce7du, 0x97a1773eu, 0xc03f123au, 0xf1654d25u})
        EXPECT_EQ(bits.NextUInt32(), expected);
    Random ints;
    // These agree with the words above modulo 100: 0x0a65ce7d is 174444157 and gives 57,
    // 0x97a1773e is 2543941438 and gives 38.
    for (int expected : {57, 38, 6, 41, 54, 3}) EXPECT_EQ(ints.Range(0, 100), expected);
    Random floats;
    // The same words divided by 2^32: 174444157 / 4294967296 is about 0.040616.
    for (float expected : {0.04061592f, 0.592307568f, 0.750962436f, 0.942952037f}) EXPECT_EQ(floats.Value(), expected);
    Random guids(2026);
    EXPECT_EQ(GuidD(guids.NewGuid()), "dac11560-c192-4aaf-90a5-3b0547e85c89");
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
    Random a(1234), b(1234), c(1235);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(a.Range(-50, 50), b.Range(-50, 50));
        EXPECT_EQ(a.Range(0.0f, 10.0f), b.Range(0.0f, 10.0f));
        EXPECT_EQ(a.InsideUnitSphere(), b.InsideUnitSphere());
        EXPECT_EQ(a.NewGuid(), b.NewGuid());
        // This takes one word from a, so b has to draw and drop one as well, or the two would be
        // out of step in the next round.
        differs |= a.NextUInt32() != c.NextUInt32();
        (void)b.NextUInt32();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, IntRangeStaysInsideAndReachesBothEnds) {
    Random random(9);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        const int v = random.Range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    // The upper bound is exclusive: -3 to 2 makes six values.
    EXPECT_EQ(seen.size(), 6u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(random.Range(7, 8), 7);
        // The width, INT_MAX - INT_MIN, is 2^32 - 1 and overflows an int, so this fails if the
        // range is computed in plain int arithmetic.
        const int wide = random.Range(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
    }
    // Empty and inverted ranges give min.
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, -3), 5);
    EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, FloatRangeIncludesBothBoundsInEitherOrder) {
    Random random(11);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        const float r = random.Range(0.1f, 0.3f);
        ASSERT_GE(r, 0.1f);
        ASSERT_LE(r, 0.3f);
        // Swapped bounds still give a value between them, unlike the integer form, which returns
        // its first argument.
        const float inverted = random.Range(2.0f, -2.0f);
        ASSERT_GE(inverted, -2.0f);
        ASSERT_LE(inverted, 2.0f);
    }
    // The mean of 10000 uniform draws has a standard error of about 0.003, so 0.02 leaves ample
    // room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, InsideUnitSphereStaysInsideAndSpreads) {
    Random random(3);
    std::set<float> xs;
    for (int i = 0; i < 1000; ++i) {
        const Vec3 p = random.InsideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
        xs.insert(p.x);
    }
    // Two points may share an x by chance, so up to nine repeats among the 1000 are accepted.
    EXPECT_GT(xs.size(), 990u);
}

TEST(Random, GuidsAreVersionFourInBothTextForms) {
    Guid known;
    // 17 is 0x11, so byte i prints as the same hex digit twice, up to 0xff for byte 15, and a byte
    // out of place shows in the text.
    for (std::size_t i = 0; i < known.bytes.size(); ++i) known.bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(GuidN(known), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(GuidD(known), "00112233-4455-6677-8899-aabbccddeeff");

    Random random(5);
    // The fixed 4 is the version digit; the digit from 8 to b carries the variant bits, binary 10.
    const auto dForm = ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Guid guid = random.NewGuid();
        const std::string d = GuidD(guid);
        EXPECT_THAT(d, dForm);
        std::string n = d;
        std::erase(n, '-');
        EXPECT_EQ(n, GuidN(guid));
        seen.insert(d);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace Loomwork::Platform
