// Variables by name, in the order they were added.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "variables/variable.hpp"
#include "variables/variables_events.hpp"

namespace Loomwork::Variables {

class VariableMap {
public:
    Variable* Find(std::string_view name) {
        auto it = index.find(name);
        return it == index.end() ? nullptr : entries[it->second].get();
    }
    const Variable* Find(std::string_view name) const { return const_cast<VariableMap*>(this)->Find(name); }

    // Adds a copy (made by the copy constructor: tags start from 0) unless
    // the name is taken: the first of a name wins.
    bool Add(const Variable& variable) { return Add(Variable(variable)); }
    // Adds the variable itself, tags included, unless the name is taken.
    bool Add(Variable&& variable) {
        if (index.count(variable.name)) return false;
        index.emplace(variable.name, entries.size());
        entries.push_back(std::make_unique<Variable>(std::move(variable)));
        return true;
    }

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    // Entries stay where they are while the map lives, so a Variable* stays
    // valid until the map is rebuilt.
    const std::vector<std::unique_ptr<Variable>>& Entries() const { return entries; }

private:
    std::vector<std::unique_ptr<Variable>> entries;
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index;
};

}  // namespace Loomwork::Variables
