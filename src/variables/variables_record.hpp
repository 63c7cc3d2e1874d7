// The saved record of the three variable stores and how a store applies one.
//
// Stored form (compact JSON, members in declaration order):
//   {"variables":[{"name":"score","save":true,"type":2,"tags":0,
//                  "varStr":{"value":null},"varNum":{"value":3},...},...]}
// Colours and vectors are objects ({"r","g","b","a"}, {"x","y"}), numbers
// that JSON cannot hold are the strings "NaN", "Infinity" and "-Infinity",
// texture and sprite values are {"asset": "path"} or null, scene objects null.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/game_save.hpp"
#include "variables/variable.hpp"
#include "variables/variable_map.hpp"

namespace Loomwork::Variables {

struct VariablesContainer : Persistence::SaveRecord {
    std::vector<Variable> variables;

    // Writes and reads the form above. Reading resolves stored assets through
    // the running game's resources; one that cannot be found leaves its holder
    // marked unresolved rather than failing the record. Members it does not
    // know are skipped, as in every stored record.
    static const Persistence::SaveDataType& Type();
};

// The record a store's OnLoad was given, or an InvalidTypeError naming `store`
// when it is of another type; null for an absent record.
const VariablesContainer* AsContainer(const std::shared_ptr<Persistence::SaveRecord>& generic,
                                      const std::string& store);

// Applies a stored record to a working set: every stored variable whose name
// is in `map`, whose live variable saves, and whose value is not the very same
// value object replaces the live one (a copy of it, so the record stays the
// caller's), and `changed` runs with the replaced variable. A stored texture or sprite that
// could not be found keeps the live value, with a warning on `context`.
void ApplyRecord(VariableMap& map, const VariablesContainer& record, const std::string& store,
                 const Platform::Object* context, const std::function<void(const Variable&)>& changed);

}  // namespace Loomwork::Variables
