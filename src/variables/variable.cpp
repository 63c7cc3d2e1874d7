/*
 * Converts, stores and copies the values of typed variables. A Variable finds the holder for a
 * data type through WithHolder, and that holder's VariableTraits do the type's own work: Accept
 * checks and converts a written value, ToAny hands it back, Read and Write deal with its stored
 * form. Writes convert before they change anything, so a rejected value leaves the variable as it
 * was. Several tables and loops here rely on the numeric order of DataType and must change
 * together with it. An asset that cannot be found on loading is recorded in its holder as
 * unresolved, and stays so until a value is set or copied in.
 */
#include "variables/variable.hpp"

#include "platform/base/random.hpp"
#include "platform/base/text.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Variables {

using Platform::CopyContext;
using Platform::JsonView;
using Platform::LoadContext;
using Platform::SaveContext;
using Kind = AnyValue::Kind;

namespace {

// Builds messages such as "speed: expected a colour, got ...", with the prefix left out for an
// empty owner. It has to throw on every path, because its callers have no return statement after
// it.
[[noreturn]] void Reject(std::string_view owner, const char* wanted, const AnyValue& got) {
    std::string message;
    if (!owner.empty()) message = std::string(owner) + ": ";
    throw InvalidTypeError(message + "expected " + wanted + ", got " + got.Describe());
}

// A value kind that must be given exactly (bools, colours, vectors).
template <class T>
T Exactly(const AnyValue& value, std::string_view owner, const char* wanted) {
    if (const T* t = value.TryGet<T>()) return *t;
    Reject(owner, wanted, value);
}

// A reference kind: the reference, or absent.
template <class R>
R ReferenceOrAbsent(const AnyValue& value, std::string_view owner, const char* wanted) {
    // Writing an absent value is how a reference is cleared, so it is accepted here although
    // Exactly rejects it.
    if (value.IsAbsent()) return R();
    if (const R* r = value.TryGet<R>()) return *r;
    Reject(owner, wanted, value);
}

template <class T>
void WriteAsset(const Ref<T>& ref, SaveContext& ctx, Platform::JsonWriter& out) {
    const T* asset = ref.get();
    // An asset without a resource path has no name to be found by later, so it is left to the
    // context's own reference form, as is a null reference.
    if (!asset || asset->resourcePath().empty()) {
        ctx.Reference(asset, out);
        return;
    }
    // Stored assets are written by resource path so they resolve after a restart.
    out.BeginObject();
    // Gives {"asset": "<resource path>"}, the form ReadAsset recognises by its "asset" member.
    out.Key("asset");
    out.String(asset->resourcePath());
    out.EndObject();
}

template <class T>
void ReadAsset(Ref<T>& ref, const JsonView& j, LoadContext& ctx, bool& unresolved, const char* wanted) {
    if (j.is_object() && j.contains("asset")) {
        Platform::Object* found = ctx.Asset(j);
        // A missing asset does not stop the load. The reference keeps what it held and the flag
        // lets the owner report it.
        if (!found) {
            unresolved = true;
            return;
        }
        T* typed = dynamic_cast<T*>(found);
        // An asset that exists but has the wrong type is an error in the data, unlike a missing
        // one, so it is reported and not marked as unresolved.
        if (!typed) ctx.Expected(wanted, j);
        ref = Ref<T>(typed);
        return;
    }
    // Whatever lacks an "asset" member is left to the plain reference codec, which does not touch
    // the unresolved flag.
    Platform::ReadValue(ref, j, ctx);
}

}  // namespace

// The kinds read and written as their plain field codec.
#define LOOMWORK_CODEC_TRAITS_(Type, ValueType)                                                                       \
    void VariableTraits<DataType::Type>::Read(ValueType& value, const JsonView& j, LoadContext& ctx, bool&) {         \
        Platform::ReadValue(value, j, ctx);                                                                           \
    }                                                                                                                 \
    void VariableTraits<DataType::Type>::Write(const ValueType& value, SaveContext& ctx, Platform::JsonWriter& out) { \
        Platform::WriteValue(value, ctx, out);                                                                        \
    }

// ---- String ----
Text VariableTraits<DataType::String>::Default() { return nullptr; }
// Numbers and bools are not turned into text; they raise InvalidTypeError. An absent value gives a
// null text, the same as the default.
Text VariableTraits<DataType::String>::Accept(const AnyValue& value, std::string_view owner) {
    return ReferenceOrAbsent<Text>(value, owner, "text");
}
AnyValue VariableTraits<DataType::String>::ToAny(const Text& value) { return AnyValue(value); }
LOOMWORK_CODEC_TRAITS_(String, Text)

// ---- Number ----
float VariableTraits<DataType::Number>::Default() { return 0; }
// The most lenient conversion: true becomes 1, false and absent become 0, and text is parsed. Text
// that does not parse raises ValueFormatError, for example speed: "abc" is not a number, while
// other kinds raise InvalidTypeError.
float VariableTraits<DataType::Number>::Accept(const AnyValue& value, std::string_view owner) {
    if (value.IsNumber()) return value.NumberAsFloat();
    if (const bool* b = value.TryGet<bool>()) return *b ? 1.0f : 0.0f;
    if (value.IsAbsent()) return 0;
    if (value.kind() == Kind::String) {
        // The first star takes the Text out of the value and the second reaches its string; the
        // kind test above is what allows both without a null check.
        const std::string& text = **value.TryGet<Text>();
        // Parsing follows the current culture, so whether a text counts as a number can depend on
        // that setting.
        if (const std::optional<float> parsed = CurrentCulture().ParseFloat(text)) return *parsed;
        throw ValueFormatError((owner.empty() ? std::string() : std::string(owner) + ": ") + "\"" + text +
                               "\" is not a number");
    }
    Reject(owner, "a number, a bool or text", value);
}
AnyValue VariableTraits<DataType::Number>::ToAny(const float& value) { return AnyValue(value); }
LOOMWORK_CODEC_TRAITS_(Number, float)

// ---- Bool, Color, Vector2, Vector3: exactly that kind ----
#define LOOMWORK_PLAIN_TRAITS_(Type, ValueType, Wanted)                                                \
    ValueType VariableTraits<DataType::Type>::Accept(const AnyValue& value, std::string_view owner) {  \
        return Exactly<ValueType>(value, owner, Wanted);                                               \
    }                                                                                                  \
    AnyValue VariableTraits<DataType::Type>::ToAny(const ValueType& value) { return AnyValue(value); } \
    LOOMWORK_CODEC_TRAITS_(Type, ValueType)
LOOMWORK_PLAIN_TRAITS_(Bool, bool, "a bool")
LOOMWORK_PLAIN_TRAITS_(Color, ColorRGBA, "a colour")
LOOMWORK_PLAIN_TRAITS_(Vector2, Vec2, "a Vector2")
LOOMWORK_PLAIN_TRAITS_(Vector3, Vec3, "a Vector3")
#undef LOOMWORK_PLAIN_TRAITS_
bool VariableTraits<DataType::Bool>::Default() { return false; }
ColorRGBA VariableTraits<DataType::Color>::Default() { return ColorRGBA::white; }
Vec2 VariableTraits<DataType::Vector2>::Default() { return Vec2::zero; }
Vec3 VariableTraits<DataType::Vector3>::Default() { return Vec3::zero; }

// ---- Texture2D, Sprite: asset references ----
#define LOOMWORK_ASSET_TRAITS_(Type, RefType, Wanted)                                                                  \
    RefType VariableTraits<DataType::Type>::Default() { return RefType(); }                                            \
    RefType VariableTraits<DataType::Type>::Accept(const AnyValue& value, std::string_view owner) {                    \
        return ReferenceOrAbsent<RefType>(value, owner, Wanted);                                                       \
    }                                                                                                                  \
    AnyValue VariableTraits<DataType::Type>::ToAny(const RefType& value) { return AnyValue(value); }                   \
    void VariableTraits<DataType::Type>::Write(const RefType& value, SaveContext& ctx, Platform::JsonWriter& out) {    \
        WriteAsset(value, ctx, out);                                                                                   \
    }                                                                                                                  \
    void VariableTraits<DataType::Type>::Read(RefType& value, const JsonView& j, LoadContext& ctx, bool& unresolved) { \
        ReadAsset(value, j, ctx, unresolved, Wanted);                                                                  \
    }
// Unlike the kinds that use the plain codec, whose Read ignores the flag, these two can leave a
// holder unresolved after loading.
LOOMWORK_ASSET_TRAITS_(Texture2D, TextureRef, "a texture")
LOOMWORK_ASSET_TRAITS_(Sprite, SpriteRef, "a sprite")
#undef LOOMWORK_ASSET_TRAITS_

// ---- GameObject ----
ObjectRef VariableTraits<DataType::GameObject>::Default() { return ObjectRef(); }
ObjectRef VariableTraits<DataType::GameObject>::Accept(const AnyValue& value, std::string_view owner) {
    return ReferenceOrAbsent<ObjectRef>(value, owner, "a scene object");
}
AnyValue VariableTraits<DataType::GameObject>::ToAny(const ObjectRef& value) { return AnyValue(value); }
// Records get null (objects do not outlive a run); scene dumps get the
// reference form of their context.
LOOMWORK_CODEC_TRAITS_(GameObject, ObjectRef)
#undef LOOMWORK_CODEC_TRAITS_

// ---- holders ----

bool VariableBase::CanSaveType(DataType dataType) {
    // Relies on the storable types being numbered without a gap from String (1) to Sprite (8);
    // Null (0) and GameObject (9) fall outside. A new type has to be placed so that this range
    // agrees with the CAN_SAVE value in its traits.
    const auto t = static_cast<std::int32_t>(dataType);
    return t >= static_cast<std::int32_t>(DataType::String) && t <= static_cast<std::int32_t>(DataType::Sprite);
}

template <DataType D>
void VariableHolder<D>::ReadField(VariableHolder& holder, const JsonView& j, LoadContext& ctx) {
    // An object without "value", such as {}, is accepted and leaves the holder as it was.
    if (!j.is_object()) ctx.Expected(std::string("a holder {\"value\": ...} (") + Traits::NAME + ")", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto scope = ctx.Member(it.key());
        if (it.key() != "value") {
            ctx.UnknownMember("unknown field of a variable holder (only \"value\")");
            continue;
        }
        Traits::Read(holder.value, it.value(), ctx, holder.unresolved);
    }
}

// The unresolved flag is not part of the stored form: what gets written is the value the holder
// kept. HasUnresolvedValue tells a caller beforehand that a live value is such a leftover.
template <DataType D>
void VariableHolder<D>::WriteField(const VariableHolder& holder, SaveContext& ctx, Platform::JsonWriter& out) {
    out.BeginObject();
    out.Key("value");
    Traits::Write(holder.value, ctx, out);
    out.EndObject();
}

template <DataType D>
void VariableHolder<D>::CopyField(VariableHolder& holder, const VariableHolder& original, CopyContext& ctx) {
    Platform::CopyValue(holder.value, original.value, ctx);
    // The flag describes a load of this holder. The value has just been replaced, so an earlier
    // failure no longer applies, nor is the original's flag taken over.
    holder.unresolved = false;
}

// The bodies of ReadField, WriteField and CopyField are in this source file, so other sources link
// against these instantiations. A new data type needs its own line here.
template class VariableHolder<DataType::String>;
template class VariableHolder<DataType::Number>;
template class VariableHolder<DataType::Bool>;
template class VariableHolder<DataType::Color>;
template class VariableHolder<DataType::Vector2>;
template class VariableHolder<DataType::Vector3>;
template class VariableHolder<DataType::Texture2D>;
template class VariableHolder<DataType::Sprite>;
template class VariableHolder<DataType::GameObject>;

// ---- Variable ----

template <class R, class F>
R Variable::WithHolder(DataType dataType, R otherwise, F&& fn) {
    // Each holder is a different class, so `fn` has to be generic and its result must convert to R
    // for all nine. There is no `default` case: Null and numbers outside the enum leave the switch
    // and return `otherwise`. Callers without a result pass 0 and return 0.
    switch (dataType) {
        case DataType::String: return fn(varStr);
        case DataType::Number: return fn(varNum);
        case DataType::Bool: return fn(varBol);
        case DataType::Color: return fn(varCol);
        case DataType::Vector2: return fn(varVc2);
        case DataType::Vector3: return fn(varVc3);
        case DataType::Texture2D: return fn(varTxt);
        case DataType::Sprite: return fn(varSpr);
        case DataType::GameObject: return fn(varObj);
        case DataType::Null: break;
    }
    return otherwise;
}

template <class R, class F>
R Variable::WithHolder(DataType dataType, R otherwise, F&& fn) const {
    // Reuses the switch above instead of repeating it. The cast is contained by the inner lambda,
    // which passes the holder on as const, so `fn` cannot change it.
    return const_cast<Variable*>(this)->WithHolder(dataType, std::move(otherwise),
                                                   [&](const auto& holder) { return fn(holder); });
}

// Written out by hand so that `tags` can stay at its default; any new member has to be added to
// this list or copies will lose it. The holders are copied whole, so an unresolved flag goes
// along, unlike in CopyField.
Variable::Variable(const Variable& other)
    : name(other.name),
      save(other.save),
      type(other.type),
      varStr(other.varStr),
      varNum(other.varNum),
      varBol(other.varBol),
      varCol(other.varCol),
      varVc2(other.varVc2),
      varVc3(other.varVc3),
      varTxt(other.varTxt),
      varSpr(other.varSpr),
      varObj(other.varObj) {}

Variable::Variable(std::string variableName, DataType dataType, const AnyValue& value, bool saveFlag)
    : name(std::move(variableName)), type(dataType) {
    // Name and type must be in place by now: Update writes into the holder that `type` selects,
    // and the name appears in its errors. If the value is rejected, the exception leaves the
    // constructor and no variable is created.
    Update(value);
    save = saveFlag;
}

Variable Variable::Clone() const {
    Variable copy(*this);
    // Set by hand because the copy constructor starts tags from 0. Returning the local moves it or
    // builds it in place, so the tags are not lost again.
    copy.tags = tags;
    return copy;
}

AnyValue Variable::Get() const {
    return WithHolder(type, AnyValue(), [](const auto& holder) {
        using H = std::decay_t<decltype(holder)>;
        // The holder's class supplies the data type at compile time, so the matching ToAny is
        // chosen without a second switch.
        return VariableTraits<H::GetDataType()>::ToAny(holder.Get());
    });
}

void Variable::Update(const AnyValue& value) { Set(type, value); }

void Variable::Set(DataType newType, const AnyValue& value) {
    WithHolder(newType, 0, [&](auto& holder) {
        using H = std::decay_t<decltype(holder)>;
        using Traits = VariableTraits<H::GetDataType()>;
        // Accept runs before anything is assigned. If it throws, as for the text "abc" written to
        // a Number, the holder, its flag and `type` are all unchanged.
        holder.Set(Traits::Accept(value, name.empty() ? std::string_view("variable") : std::string_view(name)));
        // The value now comes from the caller, so a failed asset lookup from loading no longer
        // describes it.
        holder.unresolved = false;
        return 0;
    });
    // Has to stay after the conversion, or a rejected value would still switch the type. With Null
    // no holder is touched: `value` is ignored and the type alone changes, so the earlier values
    // remain in their holders.
    type = newType;
}

bool Variable::CanSave() const {
    // Answers for the live type alone and does not look at the `save` flag. Null gives false
    // through the fallback, and GameObject through its traits.
    return WithHolder(type, false, [](const auto& holder) { return holder.CanSave(); });
}

bool Variable::HasUnresolvedValue() const {
    // An unresolved holder that is not live does not count here.
    return WithHolder(type, false, [](const auto& holder) { return holder.IsUnresolved(); });
}

const char* DataTypeName(DataType dataType) {
    // Indexed by the number of the data type, so the entries must follow the enum: 9 gives "Game
    // Object", while -1 or 10 fails the range test below and gives "Null".
    static constexpr const char* NAMES[] = {VariableBase::NAME, VariableStr::NAME, VariableNum::NAME, VariableBol::NAME,
                                            VariableCol::NAME,  VariableVc2::NAME, VariableVc3::NAME, VariableTxt::NAME,
                                            VariableSpr::NAME,  VariableObj::NAME};
    const auto i = static_cast<std::int32_t>(dataType);
    return i >= 0 && i < static_cast<std::int32_t>(std::size(NAMES)) ? NAMES[i] : VariableBase::NAME;
}

namespace {
// Entry i belongs to data type i + 1, because Null has no holder. Reading and writing both depend
// on this, and the order here is also the order of the holders in the stored form.
const char* const HOLDER_NAMES[] = {"varStr", "varNum", "varBol", "varCol", "varVc2",
                                    "varVc3", "varTxt", "varSpr", "varObj"};

DataType ReadDataType(const JsonView& j, LoadContext& ctx) {
    const Platform::EnumTable& table = Platform::EnumTableOf<DataType>();
    if (j.is_string()) {
        if (const auto v = table.Value(j.str())) return static_cast<DataType>(*v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        // The range is checked before the cast, so a stored number such as 10 cannot become a type
        // without a holder. It falls through to the error below, as an unknown name does.
        if (v >= 0 && v <= static_cast<std::int64_t>(DataType::GameObject)) return static_cast<DataType>(v);
    }
    ctx.Expected("a data type, one of " + table.MemberList() + ", or its number 0-9", j);
}
}  // namespace

void Variable::ReadField(Variable& v, const JsonView& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Expected("a variable object {\"name\", \"type\", ...}", j);
    // The type first: a shorthand "value" is read into the holder it names.
    if (j.contains("type")) {
        auto scope = ctx.Member("type");
        v.type = ReadDataType(j["type"], ctx);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string_view key = it.key();
        auto scope = ctx.Member(key);
        if (key == "type") continue;
        if (key == "name") {
            Platform::ReadValue(v.name, it.value(), ctx);
        } else if (key == "save") {
            Platform::ReadValue(v.save, it.value(), ctx);
        } else if (key == "tags") {
            Platform::ReadValue(v.tags, it.value(), ctx);
        } else if (key == "value") {
            // Reads straight into the live holder's value, without the {"value": ...} object that
            // the named holder fields expect.
            const bool loaded = v.WithHolder(v.type, false, [&](auto& holder) {
                using H = std::decay_t<decltype(holder)>;
                VariableTraits<H::GetDataType()>::Read(holder.value, it.value(), ctx, holder.unresolved);
                return true;
            });
            // WithHolder returned its fallback, so no holder took the value. Failing here keeps
            // the authored value from being dropped silently.
            if (!loaded) ctx.Fail("a variable of type Null holds no value; give it a \"type\"");
        } else {
            bool found = false;
            for (size_t i = 0; i < std::size(HOLDER_NAMES) && !found; ++i) {
                if (key != HOLDER_NAMES[i]) continue;
                found = true;
                // "varNum" is entry 1 and so selects type 2, Number. The holder is filled whether
                // or not it is live. If the data has both "value" and the live holder's own field,
                // the one visited later overwrites the other.
                v.WithHolder(static_cast<DataType>(i + 1), 0, [&](auto& holder) {
                    std::decay_t<decltype(holder)>::ReadField(holder, it.value(), ctx);
                    return 0;
                });
            }
            if (!found) ctx.UnknownMember("unknown field of Variable");
        }
    }
}

void Variable::WriteField(const Variable& v, SaveContext& ctx, Platform::JsonWriter& out) {
    out.BeginObject();
    out.Key("name");
    // As text values are written: ill-formed UTF-8 replaced first.
    if (Platform::IsValidUtf8(v.name))
        out.String(v.name);
    else
        out.String(Platform::SanitizeUtf8(v.name));
    out.Key("save");
    out.Bool(v.save);
    out.Key("type");
    out.Int(static_cast<std::int32_t>(v.type));
    out.Key("tags");
    out.Int(v.tags);
    // A Number variable holding 5 is written with "type": 2 and "varNum": {"value": 5}, beside the
    // eight holders that are not live. Writing those too is what lets a later switch of type find
    // its earlier value.
    for (size_t i = 0; i < std::size(HOLDER_NAMES); ++i) {
        out.Key(HOLDER_NAMES[i]);
        v.WithHolder(static_cast<DataType>(i + 1), 0, [&](const auto& holder) {
            std::decay_t<decltype(holder)>::WriteField(holder, ctx, out);
            return 0;
        });
    }
    out.EndObject();
}

// Gives what writing the original and reading it back would give, without going through JSON. A
// member added to the stored form therefore has to be added here as well as in ReadField and
// WriteField.
void Variable::CopyField(Variable& v, const Variable& original, CopyContext& ctx) {
    // As the name is written: ill-formed UTF-8 replaced.
    v.name = Platform::IsValidUtf8(original.name) ? original.name : Platform::SanitizeUtf8(original.name);
    v.save = original.save;
    v.type = original.type;
    v.tags = original.tags;
    // Takes a pointer to member, so one argument names the same holder in both variables and
    // source and destination cannot be mismatched.
    const auto copy = [&](auto holder) {
        using H = std::remove_reference_t<decltype(v.*holder)>;
        H::CopyField(v.*holder, original.*holder, ctx);
    };
    copy(&Variable::varStr);
    copy(&Variable::varNum);
    copy(&Variable::varBol);
    copy(&Variable::varCol);
    copy(&Variable::varVc2);
    copy(&Variable::varVc3);
    copy(&Variable::varTxt);
    copy(&Variable::varSpr);
    copy(&Variable::varObj);
}

VariableAttribute::VariableAttribute() {
    controlName.reserve(8);
    Platform::Runtime* rt = Platform::Runtime::Current();
    for (int i = 0; i < 8; ++i) {
        // The character set has 36 entries, with indexes 0 to 35, so the upper bound passed here
        // has to be exclusive. Without a current runtime there is no generator, each pick is 0 and
        // the name is "aaaaaaaa"; nothing here makes names unique.
        const int pick = rt ? rt->random().Range(0, static_cast<int>(NAME_CHARACTERS.size())) : 0;
        controlName += NAME_CHARACTERS[static_cast<size_t>(pick)];
    }
}

}  // namespace Loomwork::Variables
