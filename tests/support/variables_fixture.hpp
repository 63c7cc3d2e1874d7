// The variables tests' fixture: the runtime fixture with objects holding local
// and list stores built in code, and a variables database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/diagnostics/log.hpp"
#include "platform/scene/runtime.hpp"
#include "support/runtime_fixture.hpp"
#include "variables/global_variables.hpp"
#include "variables/list_variables.hpp"
#include "variables/local_variables.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables::Testing {

using Platform::Json;
using Platform::Runtime;
using Platform::RuntimeOptions;

// A global variable of the database document.
inline Json Global(const std::string& name, const std::string& type, Json value, bool save = true) {
    return {{"type", "SOVariable"},
            {"variable", {{"name", name}, {"type", type}, {"value", std::move(value)}, {"save", save}}}};
}

// The database document with these global variables.
inline Json Database(std::vector<Json> globals) {
    return {{"type", "DatabaseVariables"},
            {"variables", {{"type", "GlobalVariables"}, {"references", std::move(globals)}}}};
}

// Objects with local and list stores built in code, and a variables database.
class VariablesTest : public Loomwork::Testing::RuntimeTest {
protected:
    void UseDatabase(std::vector<Json> globals) {
        rt->resources().AddDocument("Loomwork/Databases/DatabaseVariables", Database(std::move(globals)));
    }

    // An object with a LocalVariables store holding these variables.
    SceneObject& WithLocals(const std::string& name, std::vector<Variable> vars, SceneObject* parent = nullptr) {
        SceneObject& object = SceneObject::Create(name);
        if (parent) object.transform().SetParent(&parent->transform());
        AddStore<LocalVariables>(object, std::move(vars));
        return object;
    }

    template <class Store>
    Store& AddStore(SceneObject& object, std::vector<Variable> vars) {
        std::vector<Ref<MBVariable>> refs;
        for (Variable& v : vars) {
            MBVariable& mb = object.AddComponent<MBVariable>();
            mb.variable = std::move(v);
            refs.emplace_back(&mb);
        }
        Store& added = object.AddComponent<Store>();
        added.references = std::move(refs);
        return added;
    }

    // A list store of `type` with elements made from `values`.
    ListVariables& WithList(SceneObject& object, DataType type, const std::vector<AnyValue>& values) {
        std::vector<Variable> vars;
        for (size_t i = 0; i < values.size(); ++i) {
            std::string name = "e";
            name += std::to_string(i);
            vars.emplace_back(std::move(name), type, values[i], true);
        }
        ListVariables& list = AddStore<ListVariables>(object, std::move(vars));
        list.type = type;
        return list;
    }
};

// The number a value holds, or NaN when it is not a number.
inline float Num(const AnyValue& v) {
    return v.IsNumber() ? v.NumberAsFloat() : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace Loomwork::Variables::Testing
