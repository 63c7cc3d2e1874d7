// Colour and tag helpers used to label variables in the authoring tools.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/resources.hpp"

namespace Loomwork::Variables {

// An HTML colour text, parsed once on first use.
class HexColor {
public:
    std::string hex = "#ffffff";

    HexColor() = default;
    explicit HexColor(std::string hexText) : hex(std::move(hexText)) {}

    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (alpha 1 when not given);
    // white for text that does not parse.
    Platform::ColorRGBA GetColor() const;

    static void Fields(Platform::FieldList<HexColor>& f);

private:
    mutable bool init = false;
    mutable Platform::ColorRGBA color = Platform::ColorRGBA::white;
};

// A named label; `color` indexes the tag palette.
class Tag {
public:
    static constexpr std::array<const char*, 12> COLOR_NAMES = {"Red",  "Pink", "Grape", "Violet", "Indigo", "Blue",
                                                                "Cyan", "Teal", "Green", "Lime",   "Yellow", "Orange"};
    static const std::array<HexColor, 12> COLOR_HEXS;

    std::string name;
    std::int32_t color = 0;

    Tag() = default;
    Tag(std::string tagName, std::int32_t colorIndex) : name(std::move(tagName)), color(colorIndex) {}

    // The palette colour; white for an index outside the palette.
    Platform::ColorRGBA GetColor() const;

    static void Fields(Platform::FieldList<Tag>& f);
};

// The 32 tags a variable's `tags` bits refer to.
class GlobalTags : public Platform::DataAsset {
public:
    static constexpr size_t COUNT = 32;
    std::vector<Tag> tags = std::vector<Tag>(COUNT);

    static void Fields(Platform::FieldList<GlobalTags>& f);
};

}  // namespace Loomwork::Variables
