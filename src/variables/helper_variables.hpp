// References to one variable, resolved again on every call for the invoker of
// the current run: a global by name, a local by object and name (or path), or
// an element of a list by position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "variables/any_value.hpp"
#include "variables/list_variables.hpp"
#include "variables/variable.hpp"

namespace Loomwork::Variables {

class BaseHelperVariable {
public:
    static constexpr std::int32_t DEFAULT_MASK = -1;

    // The data types the authoring tools offer (bit per type); not read at run time.
    std::int32_t allowTypesMask = DEFAULT_MASK;

    virtual ~BaseHelperVariable() = default;
    virtual AnyValue Get(const ObjectRef& invoker) const = 0;
    virtual void Set(const AnyValue& value, const ObjectRef& invoker) const = 0;
    // The value's text form, or "null" when absent.
    virtual std::string ToStringValue(const ObjectRef& invoker) const;
    virtual DataType GetDataType(const ObjectRef& invoker) const = 0;
    virtual std::string ToString() const = 0;

    static void Fields(Platform::FieldList<BaseHelperVariable>& f);
};

class HelperGlobalVariable final : public BaseHelperVariable {
public:
    std::optional<std::string> name;

    AnyValue Get(const ObjectRef& invoker) const override;
    void Set(const AnyValue& value, const ObjectRef& invoker) const override;
    DataType GetDataType(const ObjectRef& invoker) const override;
    std::string ToString() const override { return name.value_or(""); }

    static void Fields(Platform::FieldList<HelperGlobalVariable>& f);
};

class HelperLocalVariable final : public BaseHelperVariable {
public:
    LOOMWORK_NESTED_ENUM(Target, std::int32_t, Player = 0, Invoker = 1, GameObject = 2, GameObjectPath = 3)

    std::string name;  // a name or a path ("car/speed")
    Target targetType = Target::GameObject;
    ObjectRef targetObject;

    // The object holding the variable: the player's, the invoker, or targetObject.
    SceneObject* GetGameObject(const ObjectRef& invoker) const;

    // Looked up with children.
    AnyValue Get(const ObjectRef& invoker) const override;
    void Set(const AnyValue& value, const ObjectRef& invoker) const override;
    DataType GetDataType(const ObjectRef& invoker) const override;
    std::string ToString() const override { return name; }

    static void Fields(Platform::FieldList<HelperLocalVariable>& f);
};

// Which object's list: note that the members number differently from
// HelperLocalVariable::Target.
class HelperListVariable {
public:
    LOOMWORK_NESTED_ENUM(Target, std::int32_t, Player = 0, Camera = 1, Invoker = 2, GameObject = 3)

    Target targetType = Target::GameObject;
    ObjectRef targetObject;

    virtual ~HelperListVariable() = default;

    // The first ListVariables of that object; null without one.
    ListVariables* GetListVariables(const ObjectRef& invoker) const;
    // The list's type, Null without a list.
    DataType GetDataType(const ObjectRef& invoker) const;
    // The object's name ("(null)" without one) for GameObject, else the target's name.
    virtual std::string ToString() const;

    static void Fields(Platform::FieldList<HelperListVariable>& f);
};

// An element of a list by position. Reading moves the list's iterator to the
// element read (Previous and Next step it first); writing inserts a new
// element, it never overwrites one.
class HelperGetListVariable : public HelperListVariable {
public:
    ListVariables::Position select = ListVariables::Position::First;
    std::int32_t index = 0;

    AnyValue Get(const ObjectRef& invoker) const;
    // Without a list there is nowhere to insert: nothing happens.
    void Set(const AnyValue& value, const ObjectRef& invoker) const;
    SceneObject* GetGameObject(const ObjectRef& invoker) const;
    std::string ToString() const override;  // "list[First]"
    std::string ToStringValue(const ObjectRef& invoker) const;

    static void Fields(Platform::FieldList<HelperGetListVariable>& f);
};

}  // namespace Loomwork::Variables
