/*
 * Decodes, checks, repairs and case-maps UTF-8. Next is the single decoder: IsValidUtf8 reads its
 * valid flag, while the other text functions go through Transform, which maps each decoded code
 * point and writes it back with AppendUtf8. Repair therefore happens in every Transform, including
 * the case mappings.
 */
#include "platform/base/text.hpp"

#include <unicode/uchar.h>

namespace Loomwork::Platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The flag is needed because a correctly encoded U+FFFD in the input decodes to the same code
// point as an error.
struct Decoded {
    char32_t codePoint;
    bool valid;
};

// Decodes the code point at `pos` and advances past it. An ill-formed sequence
// yields REPLACEMENT and advances past its maximal subpart: the lead byte and
// the continuation bytes that were still valid for it.
Decoded Next(std::string_view text, std::size_t& pos) {
    constexpr Decoded INVALID{REPLACEMENT, false};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Needs pos below text.size(). At least this one byte is consumed even on failure, so the
    // callers' loops always end.
    const unsigned char lead = byte(pos++);
    if (lead < 0x80) return {lead, true};

    int length;
    unsigned char low = 0x80, high = 0xBF;  // valid range of the second byte
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong two-byte forms) and F5 upwards land here,
        // one byte consumed.
        return INVALID;
    }
    for (int i = 1; i < length; ++i) {
        if (pos >= text.size()) return INVALID;
        const unsigned char next = byte(pos);
        // The offending byte is not consumed and starts the next call: E2 41 gives U+FFFD, then
        // "A".
        if (next < low || next > high) return INVALID;
        // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
        ++pos;
        // Only the second byte has a narrowed range; later ones accept any continuation byte.
        low = 0x80;
        high = 0xBF;
    }
    return {value, true};
}

template <class Map>
std::string Transform(std::string_view text, Map map) {
    std::string out;
    // Only a first estimate: a stray byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, map(Next(text, pos).codePoint));
    return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 0x03 go in the lead, the low six, 0x29, in the
        // continuation.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (!Next(text, pos).valid) return false;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    // The mapping changes nothing; the replacement has already happened in Next, and valid text
    // comes back byte for byte.
    return Transform(text, [](char32_t c) { return c; });
}

std::string ToLowerInvariant(std::string_view utf8) {
    return Transform(utf8, [](char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); });
}

std::string ToUpperInvariant(std::string_view utf8) {
    return Transform(utf8, [](char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); });
}

}  // namespace Loomwork::Platform
