// The variable value model: a Variable keeps one value holder per data type,
// and its `type` says which one is live. Switching the type keeps the other
// holders, so switching back brings back the earlier value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "variables/any_value.hpp"

namespace Loomwork::Variables {

LOOMWORK_ENUM(DataType, std::int32_t, Null = 0, String = 1, Number = 2, Bool = 3, Color = 4, Vector2 = 5, Vector3 = 6,
              Texture2D = 7, Sprite = 8, GameObject = 9)

// The kind of store a variable lives in.
LOOMWORK_ENUM(VarType, std::int32_t, GlobalVariable = 0, LocalVariable = 1, ListVariable = 2)

// What each data type holds, how a written value converts into it, and how it
// is stored. One row per type; the holders and the Variable dispatch through it.
template <DataType D>
struct VariableTraits;

#define LOOMWORK_VARIABLE_TRAITS_(Type, ValueType, Name, Saves)                                                    \
    template <>                                                                                                    \
    struct VariableTraits<DataType::Type> {                                                                        \
        using Value = ValueType;                                                                                   \
        static constexpr const char* NAME = Name;                                                                  \
        static constexpr bool CAN_SAVE = Saves;                                                                    \
        static Value Default();                                                                                    \
        /* The value `value` converts to; throws InvalidTypeError or ValueFormatError naming `owner`. */           \
        static Value Accept(const AnyValue& value, std::string_view owner);                                        \
        static AnyValue ToAny(const Value& value);                                                                 \
        static void Write(const Value& value, Platform::SaveContext& ctx, Platform::JsonWriter& out);              \
        /* Sets `unresolved` (and keeps `value`) for a stored asset that cannot be found. */                       \
        static void Read(Value& value, const Platform::JsonView& j, Platform::LoadContext& ctx, bool& unresolved); \
    }

LOOMWORK_VARIABLE_TRAITS_(String, Text, "String", true);
LOOMWORK_VARIABLE_TRAITS_(Number, float, "Number", true);
LOOMWORK_VARIABLE_TRAITS_(Bool, bool, "Bool", true);
LOOMWORK_VARIABLE_TRAITS_(Color, ColorRGBA, "Color", true);
LOOMWORK_VARIABLE_TRAITS_(Vector2, Vec2, "Vector2", true);
LOOMWORK_VARIABLE_TRAITS_(Vector3, Vec3, "Vector3", true);
LOOMWORK_VARIABLE_TRAITS_(Texture2D, TextureRef, "Texture2D", true);
LOOMWORK_VARIABLE_TRAITS_(Sprite, SpriteRef, "Sprite", true);
LOOMWORK_VARIABLE_TRAITS_(GameObject, ObjectRef, "Game Object", false);
#undef LOOMWORK_VARIABLE_TRAITS_

// Root of the value holders.
class VariableBase {
public:
    static constexpr const char* NAME = "Null";

    virtual ~VariableBase() = default;
    virtual bool CanSave() const { return true; }
    static constexpr DataType GetDataType() { return DataType::Null; }
    // True for String .. Sprite: the types whose values can be stored.
    static bool CanSaveType(DataType dataType);

protected:
    VariableBase() = default;
    VariableBase(const VariableBase&) = default;
    VariableBase& operator=(const VariableBase&) = default;
};

template <class T>
class VariableGeneric : public VariableBase {
public:
    static constexpr const char* NAME = "Generic";

    explicit VariableGeneric(T initial) : value(std::move(initial)) {}
    const T& Get() const { return value; }
    void Set(T newValue) { value = std::move(newValue); }

protected:
    T value;
};

// One concrete holder per data type. Stored as {"value": ...}.
template <DataType D>
class VariableHolder final : public VariableGeneric<typename VariableTraits<D>::Value> {
    using Traits = VariableTraits<D>;
    using Base = VariableGeneric<typename Traits::Value>;

public:
    static constexpr const char* NAME = Traits::NAME;

    VariableHolder() : Base(Traits::Default()) {}
    explicit VariableHolder(typename Traits::Value initial) : Base(std::move(initial)) {}

    bool CanSave() const override { return Traits::CAN_SAVE; }
    static constexpr DataType GetDataType() { return D; }

    // True when the stored form named an asset that could not be found; the
    // holder then kept its value.
    bool IsUnresolved() const { return unresolved; }

    static void ReadField(VariableHolder& holder, const Platform::JsonView& j, Platform::LoadContext& ctx);
    static void WriteField(const VariableHolder& holder, Platform::SaveContext& ctx, Platform::JsonWriter& out);
    // The value as its stored form would give it back: resolved.
    static void CopyField(VariableHolder& holder, const VariableHolder& original, Platform::CopyContext& ctx);

private:
    friend class Variable;

    bool unresolved = false;
};

using VariableStr = VariableHolder<DataType::String>;
using VariableNum = VariableHolder<DataType::Number>;
using VariableBol = VariableHolder<DataType::Bool>;
using VariableCol = VariableHolder<DataType::Color>;
using VariableVc2 = VariableHolder<DataType::Vector2>;
using VariableVc3 = VariableHolder<DataType::Vector3>;
using VariableTxt = VariableHolder<DataType::Texture2D>;
using VariableSpr = VariableHolder<DataType::Sprite>;
using VariableObj = VariableHolder<DataType::GameObject>;

// A named, typed variable. It owns its nine holders; the texts, assets and
// objects they refer to are shared.
//
// Stored form, members in this order: name, save, type (its number), tags and
// the nine holders, all written whatever the type. Scene files may write
// `type` by name and give the live holder's value directly as "value".
class Variable {
public:
    using DataType = Variables::DataType;
    using VarType = Variables::VarType;

    static constexpr bool SAVE_BY_DEFAULT = true;

    std::string name;
    bool save = SAVE_BY_DEFAULT;
    DataType type = DataType::Null;
    // Bit i set: the variable carries tag i of the GlobalTags table. Authoring data only.
    std::int32_t tags = 0;
    VariableStr varStr;
    VariableNum varNum;
    VariableBol varBol;
    VariableCol varCol;
    VariableVc2 varVc2;
    VariableVc3 varVc3;
    VariableTxt varTxt;
    VariableSpr varSpr;
    VariableObj varObj;

    Variable() = default;
    // name, type and save, and new holders carrying the source's values; the
    // tags start again from 0, as for every copy made from authored data.
    Variable(const Variable& other);
    // Sets name and type, applies Update(value), then sets save.
    Variable(std::string name, DataType type, const AnyValue& value, bool save);
    Variable(Variable&&) noexcept = default;
    Variable& operator=(Variable&&) noexcept = default;
    Variable& operator=(const Variable&) = delete;

    // An exact copy, tags included (saved records are taken this way).
    Variable Clone() const;

    // The live holder's value; absent for Null and types outside the enum.
    AnyValue Get() const;
    // Get() as T: absent gives nullopt; another kind raises InvalidTypeError.
    template <class T>
    std::optional<T> Get() const;

    // Converts `value` into the holder of `newType`, then makes that type
    // live. A rejected value raises the error and changes neither.
    void Set(DataType newType, const AnyValue& value);
    // Writes `value` into the live holder. Null and types outside the enum do
    // nothing. Raises InvalidTypeError (wrong kind) or ValueFormatError (text
    // that is not a number) and leaves the holder unchanged.
    void Update(const AnyValue& value);

    bool CanSave() const;
    static bool CanSave(DataType dataType) { return VariableBase::CanSaveType(dataType); }

    // The live holder was stored naming an asset that could not be found.
    bool HasUnresolvedValue() const;

    static void ReadField(Variable& variable, const Platform::JsonView& j, Platform::LoadContext& ctx);
    static void WriteField(const Variable& variable, Platform::SaveContext& ctx, Platform::JsonWriter& out);
    // Every member of the stored form, tags included.
    static void CopyField(Variable& variable, const Variable& original, Platform::CopyContext& ctx);

private:
    // Calls fn with the holder of `dataType`; returns `otherwise` for Null and
    // numbers outside the enum.
    template <class R, class F>
    R WithHolder(DataType dataType, R otherwise, F&& fn);
    template <class R, class F>
    R WithHolder(DataType dataType, R otherwise, F&& fn) const;
};

// The display name of a data type ("Game Object" for GameObject), "Null" otherwise.
const char* DataTypeName(DataType dataType);

template <class T>
std::optional<T> Variable::Get() const {
    const AnyValue value = Get();
    if (value.IsAbsent()) return std::nullopt;
    if (const T* t = value.TryGet<T>()) return *t;
    throw InvalidTypeError("variable \"" + name + "\": " + value.Describe() + " is not of the kind asked for");
}

// Authoring annotations for variable-name fields. Editing tools read them;
// nothing at run time does.
struct VariableFilterAttribute {
    std::vector<DataType> types;
    explicit VariableFilterAttribute(std::vector<DataType> allowed) : types(std::move(allowed)) {}
};

struct VariableAttribute {
    static constexpr std::string_view LABEL = "Suggested Variables";
    static constexpr std::string_view NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyz1234567890";

    std::string controlName;  // 8 random characters from NAME_CHARACTERS
    std::vector<std::string> suggestions;
    std::string suggestionsSeed;

    VariableAttribute();
};

}  // namespace Loomwork::Variables
