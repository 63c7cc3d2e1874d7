// Typed properties: a field that holds a constant or reads a global, local or
// list variable, chosen per field by the designer. Nothing is cached: every
// read resolves the variable again for the invoker given.
//
// Scene files write a property as its record,
//   {"optionIndex": "UseGlobalVariable", "global": {"name": "score"}}
// or, for a constant, as the bare value (`5`, `"text"`, `[1, 2, 3]`,
// `{"ref": "car"}`). A record without "optionIndex" that names exactly one of
// "global", "local" or "list" reads that variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "variables/any_value.hpp"
#include "variables/helper_variables.hpp"
#include "variables/variable.hpp"

namespace Loomwork::Variables {

LOOMWORK_ENUM(PropertyOption, std::int32_t, Value = 0, UseGlobalVariable = 1, UseLocalVariable = 2, UseListVariable = 3)

// One row per property kind: the value type, its constant when built without
// one, how a variable's value is taken as it, and its text.
#define LOOMWORK_PROPERTY_KIND_(Kind, ValueType)                          \
    struct Kind {                                                         \
        using Value = ValueType;                                          \
        static const char* const WANTED; /* for messages: "a number" */   \
        static Value Default();                                           \
        /* The value as this kind; nullopt when it is of another kind. */ \
        static std::optional<Value> Take(const AnyValue& value);          \
        static std::string Name(const Value& value);                      \
    }
LOOMWORK_PROPERTY_KIND_(NumberKind, float);
LOOMWORK_PROPERTY_KIND_(StringKind, Text);
LOOMWORK_PROPERTY_KIND_(BoolKind, bool);
LOOMWORK_PROPERTY_KIND_(ColorKind, ColorRGBA);
LOOMWORK_PROPERTY_KIND_(Vector2Kind, Vec2);
LOOMWORK_PROPERTY_KIND_(Vector3Kind, Vec3);
LOOMWORK_PROPERTY_KIND_(GameObjectKind, ObjectRef);
LOOMWORK_PROPERTY_KIND_(SpriteKind, SpriteRef);
LOOMWORK_PROPERTY_KIND_(Texture2DKind, TextureRef);
#undef LOOMWORK_PROPERTY_KIND_

template <class Kind>
class BaseProperty {
public:
    using OPTION = PropertyOption;
    using Value = typename Kind::Value;

    OPTION optionIndex = OPTION::Value;
    Value value = Kind::Default();
    HelperGlobalVariable global;
    HelperLocalVariable local;
    HelperGetListVariable list;

    BaseProperty() = default;
    explicit BaseProperty(Value initial) : value(std::move(initial)) {}
    virtual ~BaseProperty() = default;

    // The constant, or the variable's value taken as this kind. Value kinds
    // need a present value of exactly that kind; reference kinds take absent
    // as absent. Anything else raises InvalidTypeError naming the variable.
    // Global variables are read without the invoker.
    Value GetValue(const ObjectRef& invoker) const;
    Value GetValue() const { return GetValue(ObjectRef()); }
    // The variable references are members and always exist; kept for callers.
    void SetupVariables() {}

    // The constant's text for Value, else "(Global Variable)", "(Local
    // Variable)", "(List Variable)" or "unknown".
    virtual std::string ToString() const;
    virtual std::string GetValueName() const { return Kind::Name(value); }

    static void ReadField(BaseProperty& property, const Platform::JsonView& j, Platform::LoadContext& ctx);
    static void WriteField(const BaseProperty& property, Platform::SaveContext& ctx, Platform::JsonWriter& out);
    static void CopyField(BaseProperty& property, const BaseProperty& original, Platform::CopyContext& ctx);

private:
    std::string Source() const;
};

class NumberProperty : public BaseProperty<NumberKind> {
public:
    using BaseProperty::BaseProperty;
    // The value rounded down (saturating at the int range).
    std::int32_t GetInt(const ObjectRef& invoker) const;
};
class StringProperty : public BaseProperty<StringKind> {
public:
    using BaseProperty::BaseProperty;
    explicit StringProperty(const char* initial) : BaseProperty(MakeText(initial)) {}
};
class BoolProperty : public BaseProperty<BoolKind> {
public:
    using BaseProperty::BaseProperty;
};
class ColorProperty : public BaseProperty<ColorKind> {
public:
    using BaseProperty::BaseProperty;
};
class Vector2Property : public BaseProperty<Vector2Kind> {
public:
    using BaseProperty::BaseProperty;
};
class Vector3Property : public BaseProperty<Vector3Kind> {
public:
    using BaseProperty::BaseProperty;
};
class GameObjectProperty : public BaseProperty<GameObjectKind> {
public:
    using BaseProperty::BaseProperty;
    // The object's name, or "(none)".
    std::string GetValueName() const override;
};
class SpriteProperty : public BaseProperty<SpriteKind> {
public:
    using BaseProperty::BaseProperty;
};
class Texture2DProperty : public BaseProperty<Texture2DKind> {
public:
    using BaseProperty::BaseProperty;
};

// An untyped reference to a variable: where a step writes its result.
class VariableProperty {
public:
    LOOMWORK_NESTED_ENUM(GetVarType, std::int32_t, GlobalVariable = 0, LocalVariable = 1, ListVariable = 2)

    GetVarType variableType = GetVarType::GlobalVariable;
    HelperGlobalVariable global;
    HelperLocalVariable local;
    HelperGetListVariable list;

    VariableProperty() = default;
    // The same-numbered store; numbers outside 0-2 keep GlobalVariable.
    explicit VariableProperty(VarType type);
    explicit VariableProperty(GetVarType type) : variableType(type) {}

    void SetupVariables() {}
    AnyValue Get(const ObjectRef& invoker) const;
    // For ListVariable this inserts a new element.
    void Set(const AnyValue& value, const ObjectRef& invoker) const;
    // The global or local name, the list's selection ("First"); "" otherwise.
    std::string GetVariableID() const;
    VarType GetVariableType() const;
    SceneObject* GetLocalVariableGameObject(const ObjectRef& invoker) const { return local.GetGameObject(invoker); }
    SceneObject* GetListVariableGameObject(const ObjectRef& invoker) const { return list.GetGameObject(invoker); }
    SceneObject* GetLocalVariableGameObject() const { return GetLocalVariableGameObject(ObjectRef()); }
    SceneObject* GetListVariableGameObject() const { return GetListVariableGameObject(ObjectRef()); }
    DataType GetVariableDataType(const ObjectRef& invoker) const;
    // The reference's name ("list[First]" for a list); "(unknown)" when empty.
    std::string ToString() const;
    std::string ToStringValue(const ObjectRef& invoker) const;

    static void ReadField(VariableProperty& property, const Platform::JsonView& j, Platform::LoadContext& ctx);
    static void WriteField(const VariableProperty& property, Platform::SaveContext& ctx, Platform::JsonWriter& out);
    static void CopyField(VariableProperty& property, const VariableProperty& original, Platform::CopyContext& ctx);
};

// A reference that can only point at a global variable.
class VariableGlobalProperty {
public:
    HelperGlobalVariable globalVariable;

    AnyValue Get() const { return globalVariable.Get(ObjectRef()); }
    void Set(const AnyValue& value) const { globalVariable.Set(value, ObjectRef()); }
    std::string GetVariableID() const { return globalVariable.name.value_or(""); }
    std::string ToString() const { return GetVariableID(); }
    std::string ToStringValue() const { return globalVariable.ToStringValue(ObjectRef()); }

    static void Fields(Platform::FieldList<VariableGlobalProperty>& f);
};

extern template class BaseProperty<NumberKind>;
extern template class BaseProperty<StringKind>;
extern template class BaseProperty<BoolKind>;
extern template class BaseProperty<ColorKind>;
extern template class BaseProperty<Vector2Kind>;
extern template class BaseProperty<Vector3Kind>;
extern template class BaseProperty<GameObjectKind>;
extern template class BaseProperty<SpriteKind>;
extern template class BaseProperty<Texture2DKind>;

}  // namespace Loomwork::Variables
