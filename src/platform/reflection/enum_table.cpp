/*
 * Keeps the list that pairs enumeration member names with values, and searches it both ways. The
 * constructor cuts declaration text at its commas and gives each name the value at the same
 * position, stopping when either side runs out. The lookups scan in declaration order, so when
 * members share a value the first one supplies its name.
 */
#include "platform/reflection/enum_table.hpp"

#include <cctype>

namespace Loomwork::Platform {

EnumTable::EnumTable(std::string_view names, std::vector<int64_t> values) {
    size_t index = 0;
    while (!names.empty() && index < values.size()) {
        const size_t comma = names.find(',');
        std::string_view part = names.substr(0, comma);
        const size_t eq = part.find('=');
        // Cuts off the initializer, so "B = 3" becomes "B " and, after trimming, "B".
        if (eq != std::string_view::npos) part = part.substr(0, eq);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
        members.emplace_back(std::string(part), values[index++]);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
}

std::optional<int64_t> EnumTable::Value(std::string_view name) const {
    for (const auto& [n, v] : members)
        if (n == name) return v;
    return std::nullopt;
}

const std::string* EnumTable::Name(int64_t value) const {
    for (const auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

std::string EnumTable::MemberList() const {
    std::string out;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += i + 1 == members.size() ? " or " : ", ";
        out += "\"" + members[i].first + "\"";
    }
    return out;
}

}  // namespace Loomwork::Platform
