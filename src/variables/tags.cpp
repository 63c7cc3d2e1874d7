/*
 * Parses HTML colour texts into RGBA and resolves a tag's colour index through a fixed palette.
 * `Tag::GetColor` picks a palette entry, and that entry parses its text on first use and keeps the
 * result. Both steps fall back to white instead of failing.
 */
#include "variables/tags.hpp"

#include <optional>

#include "platform/scene/register.hpp"

namespace Loomwork::Variables {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Platform::ColorRGBA> ParseHtmlColor(const std::string& text) {
    // For an empty text this unsigned subtraction wraps round; the `text.empty()` test below
    // rejects it before `digits` is used.
    const size_t digits = text.size() - 1;
    if (text.empty() || text[0] != '#' || (digits != 3 && digits != 4 && digits != 6 && digits != 8))
        return std::nullopt;
    const bool shortForm = digits <= 4;
    // Alpha starts at 1, so forms with three channels stay opaque.
    float channels[4] = {0, 0, 0, 1};
    const size_t count = shortForm ? digits : digits / 2;
    for (size_t i = 0; i < count; ++i) {
        int value = 0;
        if (shortForm) {
            const int d = HexDigit(text[1 + i]);
            if (d < 0) return std::nullopt;
            // Multiplying by 17 doubles the digit: `8` becomes 0x88, or 136, and `f` becomes 255.
            value = d * 17;
        } else {
            // For "#f03e3e" and `i` = 1 this reads "3e", which gives 3 * 16 + 14 = 62.
            const int hi = HexDigit(text[1 + 2 * i]);
            const int lo = HexDigit(text[2 + 2 * i]);
            if (hi < 0 || lo < 0) return std::nullopt;
            value = hi * 16 + lo;
        }
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    return Platform::ColorRGBA{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace

Platform::ColorRGBA HexColor::GetColor() const {
    // Once set, later changes to `hex` no longer affect the result.
    if (!init) {
        init = true;
        color = ParseHtmlColor(hex).value_or(Platform::ColorRGBA::white);
    }
    return color;
}

void HexColor::Fields(Platform::FieldList<HexColor>& f) { LOOMWORK_FIELD(f, hex); }

// The order must match `COLOR_NAMES`, since saved tags store only the index.
const std::array<HexColor, 12> Tag::COLOR_HEXS = {HexColor("#f03e3e"), HexColor("#d6336c"), HexColor("#ae3ec9"),
                                                  HexColor("#7048e8"), HexColor("#4263eb"), HexColor("#1c7ed6"),
                                                  HexColor("#1098ad"), HexColor("#0ca678"), HexColor("#37b24d"),
                                                  HexColor("#74b816"), HexColor("#f59f00"), HexColor("#f76707")};

Platform::ColorRGBA Tag::GetColor() const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (color < 0 || static_cast<size_t>(color) >= COLOR_HEXS.size()) return Platform::ColorRGBA::white;
    return COLOR_HEXS[static_cast<size_t>(color)].GetColor();
}

void Tag::Fields(Platform::FieldList<Tag>& f) {
    LOOMWORK_FIELD(f, name);
    LOOMWORK_FIELD(f, color);
}

void GlobalTags::Fields(Platform::FieldList<GlobalTags>& f) { LOOMWORK_FIELD(f, tags); }

}  // namespace Loomwork::Variables
