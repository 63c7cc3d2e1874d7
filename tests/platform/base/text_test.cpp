/*
 * Checks invariant case mapping and the repair of ill-formed UTF-8. The two meet in the mapping
 * functions, which also replace broken sequences while they convert the rest. SanitizeUtf8 and
 * IsValidUtf8 are held to one rule: text is valid exactly when sanitizing leaves it unchanged.
 */
#include "platform/base/text.hpp"

#include <gtest/gtest.h>

namespace Loomwork::Platform {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(Text, CaseMappingCoversUnicodeWithSimpleMappings) {
    const struct {
        const char* text;
        const char* lower;
        const char* upper;
    } CASES[] = {
        {"HeLLo, World 42", "hello, world 42", "HELLO, WORLD 42"},
        {"ÀÉÎõü", "àéîõü", "ÀÉÎÕÜ"},
        {"ΣΑΣ σας", "σασ σας", "ΣΑΣ ΣΑΣ"},  // simple mapping: no final-sigma rule
        {"straße", "straße", "STRAßE"},     // simple mapping: ß has no one-letter capital
        {"ЖЁЛТЫЙ", "жёлтый", "ЖЁЛТЫЙ"},
        {"İI", "ii", "İI"},  // invariant, not Turkish
        {"日本語 🚗", "日本語 🚗", "日本語 🚗"},
        {"", "", ""},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(ToLowerInvariant(c.text), c.lower) << c.text;
        EXPECT_EQ(ToUpperInvariant(c.text), c.upper) << c.text;
    }
    // The length 3 is given because a plain C string would end at the NUL and lose the B.
    EXPECT_EQ(ToLowerInvariant(std::string_view("A\0B", 3)), std::string("a\0b", 3));  // NUL is text too
}

TEST(Text, IllFormedSequencesBecomeOneReplacementEach) {
    const struct {
        // Some literals are split after an escape because \x takes in every hex digit that
        // follows: "\xFFb" would be a single escape. A cut-off but possible start such as E2 82
        // gives one replacement, while in ED A0 80 the A0 cannot follow ED, so the three bytes are
        // replaced one by one.
        std::string_view text;
        std::string sanitized;
    } CASES[] = {
        {"a\xFF"
         "b",
         std::string("a") + FFFD + "b"},
        {"\xE2\x82", FFFD},  // truncated three-byte sequence
        {"\xE2\x82"
         "A",
         std::string(FFFD) + "A"},
        {"\xC0\xAF", std::string(FFFD) + FFFD},                        // overlong '/'
        {"\xED\xA0\x80", std::string(FFFD) + FFFD + FFFD},             // a surrogate
        {"\xF4\x90\x80\x80", std::string(FFFD) + FFFD + FFFD + FFFD},  // above U+10FFFF
        {"\xF0\x9F\x9A", FFFD},                                        // truncated four-byte sequence
        {"\x80\x80", std::string(FFFD) + FFFD},                        // lone continuation bytes
        {"ok \xF0\x9F\x9A\x97", "ok \xF0\x9F\x9A\x97"},                // valid four bytes untouched
        {FFFD, FFFD},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(SanitizeUtf8(c.text), c.sanitized);
        EXPECT_EQ(IsValidUtf8(c.text), c.text == c.sanitized);
        EXPECT_TRUE(IsValidUtf8(SanitizeUtf8(c.text)));
    }
    // C3 opens a two-byte sequence that the end of the text cuts off, so it is replaced like the
    // FF in front.
    EXPECT_EQ(ToLowerInvariant("\xFF"
                               "ABC\xC3"),
              std::string(FFFD) + "abc" + FFFD);
    EXPECT_EQ(ToUpperInvariant("\xE2\x82"
                               "abc"),
              std::string(FFFD) + "ABC");
}

}  // namespace
}  // namespace Loomwork::Platform
