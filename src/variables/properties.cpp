/*
 * Implements fields that hold a constant or point at a global, local or list variable, and the
 * untyped reference used for writing results. A typed read goes from the selector to one of three
 * helpers, which returns an `AnyValue`; the kind's `Take` then accepts it, or the read throws.
 * Loading, saving and copying go through templates shared by both property types, so the three
 * references are treated alike. The typed members are defined here and instantiated explicitly at
 * the end of their section, so a new kind needs a line there too.
 */
#include "variables/properties.hpp"

#include <algorithm>
#include <iterator>

#include "platform/scene/register.hpp"

namespace Loomwork::Variables {

using Platform::CopyContext;
using Platform::JsonView;
using Platform::JsonWriter;
using Platform::LoadContext;
using Platform::SaveContext;
using Kind = AnyValue::Kind;

namespace {

std::string NameOrNone(const Platform::Object* object) { return object ? object->name : "(none)"; }

// A value kind: present and exactly T.
template <class T>
std::optional<T> Exactly(const AnyValue& value) {
    if (const T* t = value.TryGet<T>()) return *t;
    return std::nullopt;
}

// A reference kind: absent as absent, else exactly R.
template <class R>
std::optional<R> ReferenceOrAbsent(const AnyValue& value) {
    // An absent value becomes an empty reference inside a filled optional, so the caller sees
    // success. `nullopt` is left to mean a value of another kind.
    if (value.IsAbsent()) return R();
    if (const R* r = value.TryGet<R>()) return *r;
    return std::nullopt;
}

}  // namespace

// ---- the kinds ----

const char* const NumberKind::WANTED = "a number";
float NumberKind::Default() { return 0; }
// Uses `IsNumber` instead of an exact type match, so this is the one value kind that converts what
// it is given, always to float.
std::optional<float> NumberKind::Take(const AnyValue& v) {
    if (v.IsNumber()) return v.NumberAsFloat();
    return std::nullopt;
}
// The text follows the current culture, so it can differ between machines and is meant for
// display, not for parsing back.
std::string NumberKind::Name(const float& v) { return CurrentCulture().FormatGeneral(v); }

const char* const StringKind::WANTED = "text";
Text StringKind::Default() { return nullptr; }
std::optional<Text> StringKind::Take(const AnyValue& v) { return ReferenceOrAbsent<Text>(v); }
// Only a null text gives "(none)"; a text that is present but empty gives an empty string.
std::string StringKind::Name(const Text& v) { return v ? *v : "(none)"; }

const char* const BoolKind::WANTED = "a bool";
bool BoolKind::Default() { return false; }
std::optional<bool> BoolKind::Take(const AnyValue& v) { return Exactly<bool>(v); }
std::string BoolKind::Name(const bool& v) { return FormatBool(v); }

const char* const ColorKind::WANTED = "a colour";
ColorRGBA ColorKind::Default() { return ColorRGBA::clear; }
std::optional<ColorRGBA> ColorKind::Take(const AnyValue& v) { return Exactly<ColorRGBA>(v); }
std::string ColorKind::Name(const ColorRGBA& v) { return FormatColor(v, CurrentCulture()); }

const char* const Vector2Kind::WANTED = "a Vector2";
Vec2 Vector2Kind::Default() { return Vec2::zero; }
std::optional<Vec2> Vector2Kind::Take(const AnyValue& v) { return Exactly<Vec2>(v); }
std::string Vector2Kind::Name(const Vec2& v) { return FormatVector(v, CurrentCulture()); }

const char* const Vector3Kind::WANTED = "a Vector3";
Vec3 Vector3Kind::Default() { return Vec3::zero; }
std::optional<Vec3> Vector3Kind::Take(const AnyValue& v) { return Exactly<Vec3>(v); }
std::string Vector3Kind::Name(const Vec3& v) { return FormatVector(v, CurrentCulture()); }

const char* const GameObjectKind::WANTED = "a scene object";
ObjectRef GameObjectKind::Default() { return ObjectRef(); }
std::optional<ObjectRef> GameObjectKind::Take(const AnyValue& v) { return ReferenceOrAbsent<ObjectRef>(v); }
std::string GameObjectKind::Name(const ObjectRef& v) { return NameOrNone(v.get()); }

const char* const SpriteKind::WANTED = "a sprite";
SpriteRef SpriteKind::Default() { return SpriteRef(); }
std::optional<SpriteRef> SpriteKind::Take(const AnyValue& v) { return ReferenceOrAbsent<SpriteRef>(v); }
std::string SpriteKind::Name(const SpriteRef& v) { return NameOrNone(v.get()); }

const char* const Texture2DKind::WANTED = "a texture";
TextureRef Texture2DKind::Default() { return TextureRef(); }
std::optional<TextureRef> Texture2DKind::Take(const AnyValue& v) { return ReferenceOrAbsent<TextureRef>(v); }
std::string Texture2DKind::Name(const TextureRef& v) { return NameOrNone(v.get()); }

// ---- BaseProperty ----

template <class K>
typename K::Value BaseProperty<K>::GetValue(const ObjectRef& invoker) const {
    AnyValue read;
    switch (optionIndex) {
        // The constant already has the right type, so it returns before the kind check and cannot
        // throw.
        case OPTION::Value: return value;
        case OPTION::UseGlobalVariable: read = global.Get(ObjectRef()); break;
        case OPTION::UseLocalVariable: read = local.Get(invoker); break;
        case OPTION::UseListVariable: read = list.Get(invoker); break;
        // A selector outside the enum yields the kind's default, not the stored constant: with
        // `optionIndex` 7 and `value` 5, a number property returns 0.
        default: return K::Default();
    }
    // This tests whether the optional is filled, not the value in it, so 0, false and an empty
    // reference all count as taken. An absent variable therefore throws for a bool property but
    // gives an empty reference for a sprite property.
    if (std::optional<Value> taken = K::Take(read)) return std::move(*taken);
    throw InvalidTypeError(Source() + ": expected " + K::WANTED + ", got " + read.Describe());
}

template <class K>
std::string BaseProperty<K>::Source() const {
    // Supplies the start of the error message in `GetValue`. That call comes after a variable has
    // been read, so the default branch serves only to give every path a result.
    switch (optionIndex) {
        case OPTION::UseGlobalVariable: return "global variable \"" + global.ToString() + "\"";
        case OPTION::UseLocalVariable: return "local variable \"" + local.ToString() + "\"";
        case OPTION::UseListVariable: return "list variable " + list.ToString();
        default: return "constant";
    }
}

template <class K>
std::string BaseProperty<K>::ToString() const {
    switch (optionIndex) {
        // `GetValueName` is virtual, so a derived property's own text is used here.
        case OPTION::Value: return GetValueName();
        case OPTION::UseGlobalVariable: return "(Global Variable)";
        case OPTION::UseLocalVariable: return "(Local Variable)";
        case OPTION::UseListVariable: return "(List Variable)";
    }
    // Reached only when `optionIndex` holds a number outside the enum, which a cast can produce.
    return "unknown";
}

namespace {

// Loads the record form of a property-like type: `option` names the member
// choosing the source; with it missing, a record naming exactly one of the
// three references reads that one.
template <class E>
void LoadSourceRecord(const JsonView& j, LoadContext& ctx, const char* optionMember, E& option, const E (&sources)[3],
                      const std::function<bool(std::string_view, const JsonView&)>& member) {
    int references = 0;
    // Only a candidate: it replaces `option` after the loop, once the whole record has been seen.
    E inferred = option;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Held until the end of the iteration, so that reading the member and any failure both
        // happen within its scope.
        auto scope = ctx.Member(it.key());
        if (it.key() == optionMember) {
            Platform::ReadValue(option, it.value(), ctx);
            continue;
        }
        // The callback does two jobs: it reads a member it knows, and returns false for one it
        // does not, which is reported here.
        if (!member(it.key(), it.value()))
            ctx.Fail(std::string("unknown field (") + optionMember + ", value, global, local or list)");
        // The positions pair with `sources`, so each caller must list its options in the order
        // global, local, list.
        const char* const names[] = {"global", "local", "list"};
        for (int i = 0; i < 3; ++i)
            if (it.key() == names[i]) ++references, inferred = sources[i];
    }
    // Decided after the loop so that member order does not matter. A record with just "local"
    // counts one reference and selects the local source. With both "global" and "local" the count
    // is 2 and `option` keeps the value it came in with; a "value" member blocks the inference in
    // the same way.
    if (!j.contains(optionMember) && !j.contains("value") && references == 1) option = inferred;
}

// The three variable references of a property-like type, as the members
// that follow its source.
template <class P>
void WriteReferences(const P& p, SaveContext& ctx, JsonWriter& out) {
    // All three references are written whichever one is selected, so the unselected ones survive a
    // save and load. The keys must match the names the loader looks for.
    out.Key("global");
    Platform::WriteValue(p.global, ctx, out);
    out.Key("local");
    Platform::WriteValue(p.local, ctx, out);
    out.Key("list");
    Platform::WriteValue(p.list, ctx, out);
}

template <class P>
void CopyReferences(P& p, const P& original, CopyContext& ctx) {
    // Keep this in step with the members written above: a reference left out would keep whatever
    // the target held before.
    Platform::CopyValue(p.global, original.global, ctx);
    Platform::CopyValue(p.local, original.local, ctx);
    Platform::CopyValue(p.list, original.list, ctx);
}

}  // namespace

template <class K>
void BaseProperty<K>::ReadField(BaseProperty& p, const JsonView& j, LoadContext& ctx) {
    static constexpr const char* MEMBERS[] = {"optionIndex", "value", "global", "local", "list"};
    // One known member is enough to make an object a record. An object with none of them, such as
    // `{"ref": "car"}`, is taken as a constant, as are arrays and plain values. A new member must
    // be added to `MEMBERS` as well as to the callback below, or a record holding only that member
    // would be read as a constant.
    const bool record = j.is_object() && std::any_of(std::begin(MEMBERS), std::end(MEMBERS),
                                                     [&](const char* m) { return j.contains(m); });
    if (!record) {
        // A bare constant.
        Platform::ReadValue(p.value, j, ctx);
        // Set explicitly because the property may have pointed at a variable before loading, and
        // the constant just read would then be ignored.
        p.optionIndex = OPTION::Value;
        return;
    }
    // Same order as the "global", "local", "list" names in `LoadSourceRecord`.
    static constexpr OPTION SOURCES[] = {OPTION::UseGlobalVariable, OPTION::UseLocalVariable, OPTION::UseListVariable};
    LoadSourceRecord(j, ctx, "optionIndex", p.optionIndex, SOURCES, [&](std::string_view key, const JsonView& v) {
        // clang-format off
        if (key == "value") Platform::ReadValue(p.value, v, ctx);
        else if (key == "global") Platform::ReadValue(p.global, v, ctx);
        else if (key == "local") Platform::ReadValue(p.local, v, ctx);
        else if (key == "list") Platform::ReadValue(p.list, v, ctx);
        else return false;
        // clang-format on
        return true;
    });
}

template <class K>
void BaseProperty<K>::WriteField(const BaseProperty& p, SaveContext& ctx, JsonWriter& out) {
    // Writes the full record even for a constant, never the bare form. As "optionIndex" is always
    // present, loading this output needs no inference.
    out.BeginObject();
    out.Key("optionIndex");
    Platform::WriteValue(p.optionIndex, ctx, out);
    out.Key("value");
    Platform::WriteValue(p.value, ctx, out);
    WriteReferences(p, ctx, out);
    out.EndObject();
}

template <class K>
void BaseProperty<K>::CopyField(BaseProperty& p, const BaseProperty& original, CopyContext& ctx) {
    // Copies the selector along with the constant and all the references, so the copy can be
    // switched to another source just like the original.
    p.optionIndex = original.optionIndex;
    Platform::CopyValue(p.value, original.value, ctx);
    CopyReferences(p, original, ctx);
}

// These match the `extern template` declarations in the header, which stop other files from
// instantiating the classes themselves. Dropping a line here leaves its users with unresolved
// symbols at link time.
template class BaseProperty<NumberKind>;
template class BaseProperty<StringKind>;
template class BaseProperty<BoolKind>;
template class BaseProperty<ColorKind>;
template class BaseProperty<Vector2Kind>;
template class BaseProperty<Vector3Kind>;
template class BaseProperty<GameObjectKind>;
template class BaseProperty<SpriteKind>;
template class BaseProperty<Texture2DKind>;

std::int32_t NumberProperty::GetInt(const ObjectRef& invoker) const {
    // Rounds towards negative infinity, so 2.7 gives 2 and -2.5 gives -3, not -2. The read goes
    // through `GetValue`, so a variable that is not a number throws here too.
    return Platform::Mathf::FloorToInt(GetValue(invoker));
}

// Gives the same text as `GameObjectKind::Name`, which the base version would call.
std::string GameObjectProperty::GetValueName() const { return NameOrNone(value.get()); }

// ---- VariableProperty ----

VariableProperty::VariableProperty(VarType type) {
    // The number is checked before the cast back, so 1 selects `LocalVariable`, while 3 or -1
    // leaves the member's initial `GlobalVariable` in place.
    const auto t = static_cast<std::int32_t>(type);
    if (t >= 0 && t <= 2) variableType = static_cast<GetVarType>(t);
}

// Returns whatever the variable holds, with no kind check. Unlike `BaseProperty::GetValue`, it
// hands the invoker to the global helper as well.
AnyValue VariableProperty::Get(const ObjectRef& invoker) const {
    switch (variableType) {
        case GetVarType::GlobalVariable: return global.Get(invoker);
        case GetVarType::LocalVariable: return local.Get(invoker);
        case GetVarType::ListVariable: return list.Get(invoker);
    }
    return AnyValue();
}

// Const because the write lands in the variable the reference resolves to, not in this object. A
// `variableType` outside the enum writes nothing.
void VariableProperty::Set(const AnyValue& value, const ObjectRef& invoker) const {
    switch (variableType) {
        case GetVarType::GlobalVariable: global.Set(value, invoker); break;
        case GetVarType::LocalVariable: local.Set(value, invoker); break;
        case GetVarType::ListVariable: list.Set(value, invoker); break;
    }
}

std::string VariableProperty::GetVariableID() const {
    switch (variableType) {
        // The global name is optional while the local one is a plain string, so an unset global
        // name and an empty one look the same to callers.
        case GetVarType::GlobalVariable: return global.name.value_or("");
        case GetVarType::LocalVariable: return local.name;
        // This is the selection mode, not the identity of a list, so references to different lists
        // can return the same text.
        case GetVarType::ListVariable: return Platform::EnumName(list.select);
    }
    return "";
}

// Any unrecognised `variableType` is reported as global here, although `Get` and `Set` do not
// treat it as one.
VarType VariableProperty::GetVariableType() const {
    if (variableType == GetVarType::LocalVariable) return VarType::LocalVariable;
    if (variableType == GetVarType::ListVariable) return VarType::ListVariable;
    return VarType::GlobalVariable;
}

DataType VariableProperty::GetVariableDataType(const ObjectRef& invoker) const {
    switch (variableType) {
        case GetVarType::GlobalVariable: return global.GetDataType(invoker);
        case GetVarType::LocalVariable: return local.GetDataType(invoker);
        case GetVarType::ListVariable: return list.GetDataType(invoker);
    }
    return DataType::Null;
}

std::string VariableProperty::ToString() const {
    std::string text;
    switch (variableType) {
        case GetVarType::GlobalVariable: text = global.name.value_or(""); break;
        case GetVarType::LocalVariable: text = local.name; break;
        case GetVarType::ListVariable: text = list.ToString(); break;
    }
    // Testing the finished text covers an unset name, an empty name and an unrecognised
    // `variableType` in one place. `GetVariableID` returns "" in those cases instead.
    return text.empty() ? "(unknown)" : text;
}

std::string VariableProperty::ToStringValue(const ObjectRef& invoker) const {
    switch (variableType) {
        case GetVarType::GlobalVariable: return global.ToStringValue(invoker);
        case GetVarType::LocalVariable: return local.ToStringValue(invoker);
        case GetVarType::ListVariable: return list.ToStringValue(invoker);
    }
    return "unknown";
}

void VariableProperty::ReadField(VariableProperty& p, const JsonView& j, LoadContext& ctx) {
    // There is no constant to fall back on here, so a bare value is reported as an error where a
    // typed property would accept it.
    if (!j.is_object()) ctx.Expected("a variable reference {\"variableType\", \"global\", \"local\", \"list\"}", j);
    static constexpr GetVarType SOURCES[] = {GetVarType::GlobalVariable, GetVarType::LocalVariable,
                                             GetVarType::ListVariable};
    // Shares the inference with typed properties: `{"list": {...}}` without "variableType" selects
    // the list. The callback has no "value" branch because this type holds no constant.
    LoadSourceRecord(j, ctx, "variableType", p.variableType, SOURCES, [&](std::string_view key, const JsonView& v) {
        if (key == "global")
            Platform::ReadValue(p.global, v, ctx);
        else if (key == "local")
            Platform::ReadValue(p.local, v, ctx);
        else if (key == "list")
            Platform::ReadValue(p.list, v, ctx);
        else
            return false;
        return true;
    });
}

void VariableProperty::WriteField(const VariableProperty& p, SaveContext& ctx, JsonWriter& out) {
    out.BeginObject();
    out.Key("variableType");
    Platform::WriteValue(p.variableType, ctx, out);
    WriteReferences(p, ctx, out);
    out.EndObject();
}

void VariableProperty::CopyField(VariableProperty& p, const VariableProperty& original, CopyContext& ctx) {
    p.variableType = original.variableType;
    CopyReferences(p, original, ctx);
}

// With a single reference and no source to choose, a plain field list is enough and no custom
// read, write or copy is needed.
void VariableGlobalProperty::Fields(Platform::FieldList<VariableGlobalProperty>& f) {
    LOOMWORK_FIELD(f, globalVariable);
}

}  // namespace Loomwork::Variables
