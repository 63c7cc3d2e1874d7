// The one entry point through which the game reads and writes variables. Its
// writes fire the change events of VariablesEvents (and a "variable" trace
// line when tracing).
#pragma once

#include <cstdint>
#include <string_view>

#include "variables/any_value.hpp"
#include "variables/list_variables.hpp"
#include "variables/variable.hpp"
#include "variables/variables_events.hpp"

namespace Loomwork::Variables {

class VariablesManager {
public:
    using Position = ListVariables::Position;

    static inline VariablesEvents events;

    // ResetData on the global manager, then on every live store in the register.
    static void Reset();

    // Values and types; absent / Null when there is no such variable.
    static AnyValue GetGlobal(std::string_view name);
    static AnyValue GetLocal(SceneObject* target, std::string_view name, bool inChildren);
    static DataType GetGlobalType(std::string_view name, bool inChildren = false);
    static DataType GetLocalType(SceneObject* target, std::string_view name, bool inChildren);

    // Update the variable, then fire its change event: for a local, under the
    // key of `target` (the object given, not the one holding the variable).
    // Nothing when there is no such variable. A value of the wrong kind raises
    // the error and fires nothing.
    static void SetGlobal(std::string_view name, const AnyValue& value);
    static void SetLocal(SceneObject* target, std::string_view name, const AnyValue& value, bool inChildren);

    static bool ExistsGlobal(std::string_view name);
    static bool ExistsLocal(SceneObject* target, std::string_view name, bool inChildren);

    // With an object, its first ListVariables component. Without a list:
    // null, 0, or nothing.
    static Variable* GetListItem(SceneObject* target, Position position, std::int32_t index);
    static Variable* GetListItem(ListVariables* list, Position position, std::int32_t index);
    static std::int32_t GetListCount(SceneObject* target);
    static std::int32_t GetListCount(ListVariables* list);
    static void ListPush(SceneObject* target, std::int32_t index, const AnyValue& value);
    static void ListPush(SceneObject* target, Position position, const AnyValue& value);
    static void ListPush(ListVariables* list, std::int32_t index, const AnyValue& value);
    static void ListPush(ListVariables* list, Position position, const AnyValue& value);
    static void ListRemove(SceneObject* target, std::int32_t index);
    static void ListRemove(SceneObject* target, Position position);
    static void ListRemove(ListVariables* list, std::int32_t index);
    static void ListRemove(ListVariables* list, Position position);
    // Removes from the last element to the first, one remove event each.
    static void ListClear(SceneObject* target);
    static void ListClear(ListVariables* list);

    // The events (and trace lines) of the stores' own writes.
    static void NotifyGlobalChanged(const Variable& variable);
    static void NotifyLocalChanged(SceneObject* target, std::string_view name, const Variable& variable);
    static void NotifyListAdded(ListVariables& list, std::int32_t index, const AnyValue& value);
    static void NotifyListRemoved(ListVariables& list, std::int32_t index, const AnyValue& value);
};

struct LocalVariablesUtilities {
    static constexpr char SLASH_CHAR = '/';
    static constexpr std::string_view SLASH = "/";

    // `name` may be a path ("car/speed"): each part after the first is looked
    // up on the object the previous variable holds; a variable that holds no
    // object ends the walk and is the result.
    static Variable* Get(SceneObject* target, std::string_view name, bool inChildren);
    // The first store of `target` (then, with `inChildren`, of its active
    // descendants, depth first) that has the name.
    static Variable* GetSingle(SceneObject* target, std::string_view name, bool inChildren);
};

}  // namespace Loomwork::Variables
