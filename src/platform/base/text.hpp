#pragma once

#include <string>
#include <string_view>

namespace Loomwork::Platform {

// UTF-8 text helpers shared by the event bus, the save records and localisation.
// Ill-formed input never throws: each maximal ill-formed subsequence (as the
// Unicode standard defines it) becomes one U+FFFD, so "a\xFFb" gives "a\uFFFDb"
// and a truncated three-byte sequence gives a single U+FFFD.

bool IsValidUtf8(std::string_view text);
std::string SanitizeUtf8(std::string_view text);
// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// Case mapping independent of any culture: Unicode simple (one code point to
// one code point) lower and upper case of every code point.
std::string ToLowerInvariant(std::string_view utf8);
std::string ToUpperInvariant(std::string_view utf8);

}  // namespace Loomwork::Platform
