/*
 * Turns a variant-based value into its kind, its text and its identity. The constructors leave the
 * variant empty for null references, and kind() tests the references again on each call because
 * they can become null later. Describe and SameObject build on kind(), while ToString picks its
 * format from the stored alternative and the current culture. The field codec at the end replaces
 * ill-formed UTF-8 both when a text is copied and when it is saved.
 */
#include "variables/any_value.hpp"

#include <initializer_list>

#include "platform/base/text.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Variables {

// Each call allocates a new string, so two calls with equal characters give references that
// SameObject tells apart.
Text MakeText(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// A null Text leaves the variant at monostate, so TryGet<Text> then returns null instead of a
// pointer to a null Text.
AnyValue::AnyValue(Text text) {
    if (text) data = std::move(text);
}
// The test has to come first, since building a std::string from a null pointer is undefined.
AnyValue::AnyValue(const char* text) {
    if (text) data = MakeText(text);
}
AnyValue::AnyValue(TextureRef value) {
    if (value) data = std::move(value);
}
AnyValue::AnyValue(SpriteRef value) {
    if (value) data = std::move(value);
}
AnyValue::AnyValue(ObjectRef value) {
    if (value) data = std::move(value);
}

// Reads the alternative and, for references, whether they still point at something. The stored
// alternative isn't changed, so a value can be Absent here while TryGet still finds its reference.
AnyValue::Kind AnyValue::kind() const {
    struct Visitor {
        Kind operator()(std::monostate) const { return Kind::Absent; }
        // A moved-from value still holds the Text alternative, but with a null pointer, and counts
        // as Absent.
        Kind operator()(const Text& t) const { return t ? Kind::String : Kind::Absent; }
        Kind operator()(float) const { return Kind::Float; }
        Kind operator()(bool) const { return Kind::Bool; }
        Kind operator()(const ColorRGBA&) const { return Kind::Color; }
        Kind operator()(const Vec2&) const { return Kind::Vector2; }
        Kind operator()(const Vec3&) const { return Kind::Vector3; }
        Kind operator()(const TextureRef& r) const { return r ? Kind::Texture : Kind::Absent; }
        Kind operator()(const SpriteRef& r) const { return r ? Kind::Sprite : Kind::Absent; }
        Kind operator()(const ObjectRef& r) const { return r ? Kind::Object : Kind::Absent; }
        Kind operator()(std::int64_t) const { return Kind::Integer; }
        Kind operator()(double) const { return Kind::Double; }
    };
    return std::visit(Visitor{}, data);
}

// Bools don't count as numbers, nor does text made of digits.
bool AnyValue::IsNumber() const {
    return std::holds_alternative<float>(data) || std::holds_alternative<std::int64_t>(data) ||
           std::holds_alternative<double>(data);
}

// Large integers and most doubles are rounded to the nearest float: 16777217 comes back as
// 16777216. A result of 0 may be a real zero or another kind, so ask IsNumber when that matters.
float AnyValue::NumberAsFloat() const {
    if (const float* f = std::get_if<float>(&data)) return *f;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&data)) return static_cast<float>(*i);
    if (const double* d = std::get_if<double>(&data)) return static_cast<float>(*d);
    return 0;
}

// Looked up on each call, so the same value can read differently once a run starts or ends.
const Platform::Culture& CurrentCulture() {
    const Platform::Runtime* rt = Platform::Runtime::Current();
    return rt ? rt->culture() : Platform::Culture::Invariant();
}

std::string FormatBool(bool value) { return value ? "True" : "False"; }

namespace {
// "open" then the parts with `decimals` decimals, separated by ", ", then ")".
std::string Join(const char* open, std::initializer_list<float> parts, int decimals, const Platform::Culture& culture) {
    // With "(", the parts 1 and 2.5 and one decimal, the invariant culture gives "(1.0, 2.5)". The
    // ", " between parts is fixed; only the numbers go through the culture.
    std::string out = open;
    bool first = true;
    for (float part : parts) {
        if (!first) out += ", ";
        out += culture.FormatFixed(part, decimals);
        first = false;
    }
    out += ')';
    return out;
}
}  // namespace

std::string FormatColor(ColorRGBA c, const Platform::Culture& culture) {
    return Join("RGBA(", {c.r, c.g, c.b, c.a}, 3, culture);
}
std::string FormatVector(Vec2 v, const Platform::Culture& culture) { return Join("(", {v.x, v.y}, 1, culture); }
std::string FormatVector(Vec3 v, const Platform::Culture& culture) { return Join("(", {v.x, v.y, v.z}, 1, culture); }

std::string AnyValue::ToString() const {
    const Platform::Culture& culture = CurrentCulture();
    // Needs an overload for each alternative of the variant, as does the visitor in kind(). The
    // reference overloads test before reading the name, so a destroyed object gives "".
    struct Visitor {
        const Platform::Culture& culture;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const Text& t) const { return t ? *t : std::string(); }
        std::string operator()(float f) const { return culture.FormatGeneral(f); }
        std::string operator()(bool b) const { return FormatBool(b); }
        std::string operator()(const ColorRGBA& c) const { return FormatColor(c, culture); }
        std::string operator()(const Vec2& v) const { return FormatVector(v, culture); }
        std::string operator()(const Vec3& v) const { return FormatVector(v, culture); }
        std::string operator()(const TextureRef& r) const { return r ? r->name : std::string(); }
        std::string operator()(const SpriteRef& r) const { return r ? r->name : std::string(); }
        std::string operator()(const ObjectRef& r) const { return r ? r->name : std::string(); }
        std::string operator()(std::int64_t i) const { return culture.FormatInteger(i); }
        std::string operator()(double d) const { return culture.FormatGeneral(d); }
    };
    return std::visit(Visitor{culture}, data);
}

std::string AnyValue::Describe() const {
    const std::string text = ToString();
    // The kind keeps apart what ToString alone can't: an absent value gives `nothing`, while a
    // texture with an empty name gives `texture ""`.
    switch (kind()) {
        case Kind::Absent: return "nothing";
        case Kind::String: return "text \"" + text + "\"";
        case Kind::Float:
        case Kind::Integer:
        case Kind::Double: return "number " + text;
        case Kind::Bool: return "bool " + text;
        case Kind::Color: return "colour " + text;
        case Kind::Vector2:
        case Kind::Vector3: return "vector " + text;
        case Kind::Texture: return "texture \"" + text + "\"";
        case Kind::Sprite: return "sprite \"" + text + "\"";
        case Kind::Object: return "object \"" + text + "\"";
    }
    return text;
}

bool AnyValue::SameObject(const AnyValue& a, const AnyValue& b) {
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    // Also guards the dereferences below: an absent value may hold no reference, and TryGet would
    // then return null.
    if (ka == Kind::Absent || kb == Kind::Absent) return ka == kb;
    if (ka != kb) return false;
    switch (ka) {
        // Compares the pointers, not the characters. Two values each built from "a" differ, while
        // a value and its copy share one string and match.
        case Kind::String: return *a.TryGet<Text>() == *b.TryGet<Text>();
        case Kind::Texture: return *a.TryGet<TextureRef>() == *b.TryGet<TextureRef>();
        case Kind::Sprite: return *a.TryGet<SpriteRef>() == *b.TryGet<SpriteRef>();
        case Kind::Object: return *a.TryGet<ObjectRef>() == *b.TryGet<ObjectRef>();
        // Plain kinds end here, so even a number compared with itself gives false.
        default: return false;
    }
}

}  // namespace Loomwork::Variables

namespace Loomwork::Platform {

void FieldCodec<Variables::Text>::Copy(Variables::Text& out, const Variables::Text& v, CopyContext&) {
    // Makes a new string even when the characters are valid, so SameObject sees the copy and its
    // source as different. Null stays null.
    out = v ? Variables::MakeText(IsValidUtf8(*v) ? *v : SanitizeUtf8(*v)) : nullptr;
}

void FieldCodec<Variables::Text>::Write(const Variables::Text& v, SaveContext&, JsonWriter& out) {
    // Null and empty text stay distinct: one is written as null, the other as "".
    if (!v)
        out.Null();
    else if (IsValidUtf8(*v))
        out.String(*v);
    else
        out.String(SanitizeUtf8(*v));
}

}  // namespace Loomwork::Platform
