/*
 * Converts field values between JSON and memory: numbers, vectors, rotations, colours and whole
 * records. LoadRecordFields and SaveRecordFields walk the fields of a type and hand each to its
 * own load or save function; the codecs for the math types share ReadFloats and WriteFloats. A
 * LoadContext travels along with the path to the current value, which scopes extend, so a failure
 * deep in a record names the file and the place. Load errors leave as exceptions, so a failed
 * record may keep the fields already read.
 */
#include "platform/fields.hpp"

#include <charconv>
#include <cstdio>

#include "platform/scene_object.hpp"

namespace Loomwork::Platform {

// Segments carry their own punctuation, so they are joined as they are and only a leading dot is
// dropped: ".pos" and "[1]" give "pos[1]".
std::string LoadContext::PathText() const {
    std::string out;
    for (const std::string& segment : path) out += segment;
    if (!out.empty() && out.front() == '.') out.erase(0, 1);
    return out;
}

// Always throws; callers rely on that and return nothing after it. At the root the path is empty,
// and its separator is left out too.
void LoadContext::Fail(const std::string& what) const {
    const std::string where = PathText();
    throw SceneFileError(file + ": " + (where.empty() ? "" : where + ": ") + what);
}

std::string LoadContext::Describe(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A text of 60 bytes stays whole; one of 61 is cut to 57 plus three dots, so 60 is the limit
    // either way.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

void LoadContext::Expected(std::string_view what, const Json& got) const {
    Fail("expected " + std::string(what) + ", got " + Describe(got));
}

// This version resolves no references: it rejects each one and names the type that was asked for.
void LoadContext::Reference(const Json& value, const RefRequest& request) {
    Expected("no reference to " + request.typeName + " here", value);
}

Object* LoadContext::Asset(const Json& value) { Expected("no asset reference here", value); }

OrderedJson SaveContext::Reference(const Object*) { return nullptr; }

double ReadNumber(const Json& j, LoadContext& ctx) {
    if (j.is_number()) return j.get<double>();
    // JSON has no literals for these three values, so WriteNumber spells them as strings. The
    // spellings here must match it exactly.
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<double>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    ctx.Expected("a number", j);
}

OrderedJson WriteNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return v;
}

OrderedJson WriteFloatValue(float v) {
    // JSON numbers cannot hold NaN or infinity, so these take the string form before any digits
    // are made.
    if (!std::isfinite(v)) return WriteNumber(v);
    // The float's shortest digits, held as the double they spell, so the text
    // stays short ("0.1", not "0.10000000149011612") and reads back equal.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    // For 0.1f the digits "0.1" parse to the double 0.1, which narrows back to the same float and
    // is returned. If the narrowed value differed, the exact widened float is written instead.
    if (static_cast<float>(d) == v) return d;
    return static_cast<double>(v);
}

namespace {
// Reads n floats from an array, or from an object with the given member names.
void ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t n, const char* what,
                const char* const* names = nullptr) {
    // The size test and the contains test together demand exactly these names, with none missing
    // or extra. An object of another size falls through to the array check and fails there.
    if (names && j.is_object() && j.size() == n) {
        for (size_t i = 0; i < n; ++i) {
            if (!j.contains(names[i])) ctx.Expected(what, j);
            auto scope = ctx.Member(names[i]);
            out[i] = static_cast<float>(ReadNumber(j[names[i]], ctx));
        }
        return;
    }
    if (!j.is_array() || j.size() != n) ctx.Expected(what, j);
    for (size_t i = 0; i < n; ++i) {
        auto scope = ctx.Index(i);
        out[i] = static_cast<float>(ReadNumber(j[i], ctx));
    }
}
OrderedJson WriteFloats(const float* v, size_t n, const SaveContext& ctx, const char* const* names) {
    // The record form needs n names; the array form ignores them. ReadFloats accepts both when it
    // is given the same names.
    if (ctx.recordForm) {
        OrderedJson o = OrderedJson::object();
        for (size_t i = 0; i < n; ++i) o[names[i]] = WriteFloatValue(v[i]);
        return o;
    }
    OrderedJson a = OrderedJson::array();
    for (size_t i = 0; i < n; ++i) a.push_back(WriteFloatValue(v[i]));
    return a;
}
const char* const XY[] = {"x", "y"};
const char* const XYZ[] = {"x", "y", "z"};
const char* const RGBA[] = {"r", "g", "b", "a"};
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void FieldCodec<Vec2>::Load(Vec2& out, const Json& j, LoadContext& ctx) {
    float v[2];
    ReadFloats(j, ctx, v, 2, "an array of 2 numbers", XY);
    out = {v[0], v[1]};
}
OrderedJson FieldCodec<Vec2>::Save(const Vec2& v, SaveContext& ctx) {
    const float a[2] = {v.x, v.y};
    return WriteFloats(a, 2, ctx, XY);
}

void FieldCodec<Vec3>::Load(Vec3& out, const Json& j, LoadContext& ctx) {
    float v[3];
    ReadFloats(j, ctx, v, 3, "an array of 3 numbers", XYZ);
    out = {v[0], v[1], v[2]};
}
OrderedJson FieldCodec<Vec3>::Save(const Vec3& v, SaveContext& ctx) {
    const float a[3] = {v.x, v.y, v.z};
    return WriteFloats(a, 3, ctx, XYZ);
}

void FieldCodec<Quat>::Load(Quat& out, const Json& j, LoadContext& ctx) {
    // An object is a quaternion, an array holds Euler angles. Normalising lets hand-written
    // components have any common scale, so 0, 0, 0, 2 loads as 0, 0, 0, 1.
    if (j.is_object()) {
        float v[4];
        const char* names[4] = {"x", "y", "z", "w"};
        for (size_t i = 0; i < 4; ++i) {
            if (!j.contains(names[i])) ctx.Expected("a rotation {\"x\", \"y\", \"z\", \"w\"}", j);
            auto scope = ctx.Member(names[i]);
            v[i] = static_cast<float>(ReadNumber(j[names[i]], ctx));
        }
        out = Quat{v[0], v[1], v[2], v[3]}.normalized();
        return;
    }
    float e[3];
    ReadFloats(j, ctx, e, 3, "Euler angles [x, y, z] in degrees or {\"x\", \"y\", \"z\", \"w\"}");
    out = Quat::Euler(e[0], e[1], e[2]);
}
// Writes the four components whatever form the context asks for, so saving never converts to Euler
// angles.
OrderedJson FieldCodec<Quat>::Save(const Quat& v, SaveContext&) {
    OrderedJson o = OrderedJson::object();
    o["x"] = WriteFloatValue(v.x);
    o["y"] = WriteFloatValue(v.y);
    o["z"] = WriteFloatValue(v.z);
    o["w"] = WriteFloatValue(v.w);
    return o;
}

void FieldCodec<ColorRGBA>::Load(ColorRGBA& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // Alpha starts at 1, so "#rrggbb" loads as opaque.
        float ch[4] = {0, 0, 0, 1};
        // Each step reads the digit pair after the '#': "#ff8000" gives 255, 128 and 0, stored as
        // 1, about 0.502 and 0. With a bad length or no '#', the loop is skipped and the check
        // after it fails.
        for (size_t i = 0; ok && i + 1 < s.size(); i += 2) {
            const int hi = HexDigit(s[i + 1]);
            const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) ctx.Expected("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!ok) ctx.Expected("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
        out = {ch[0], ch[1], ch[2], ch[3]};
        return;
    }
    // Three numbers are also accepted, with alpha set to 1. The object form is read below and
    // needs all four members.
    if (j.is_array() && j.size() == 3) {
        float v[3];
        ReadFloats(j, ctx, v, 3, "an array of 3 or 4 numbers");
        out = {v[0], v[1], v[2], 1};
        return;
    }
    float v[4];
    ReadFloats(j, ctx, v, 4, "a colour [r, g, b, a] or \"#rrggbb\"", RGBA);
    out = {v[0], v[1], v[2], v[3]};
}
OrderedJson FieldCodec<ColorRGBA>::Save(const ColorRGBA& v, SaveContext& ctx) {
    const float a[4] = {v.r, v.g, v.b, v.a};
    return WriteFloats(a, 4, ctx, RGBA);
}

void LoadRecordFields(const TypeInfo& info, void* self, const Json& j, LoadContext& ctx) {
    if (!info.registered) ctx.Fail("record type " + info.name + " is not registered");
    if (!j.is_object()) ctx.Expected("an object (" + info.name + ")", j);
    // The keys of the JSON drive the loop, so a field it does not mention keeps the value it had
    // before the load.
    for (auto it = j.begin(); it != j.end(); ++it) {
        void* target = nullptr;
        const FieldInfo* field = info.FindField(it.key(), self, &target);
        // Opened before the unknown-field check so that the error path ends in the offending key.
        auto scope = ctx.Member(it.key());
        if (!field) ctx.Fail("unknown field of " + info.name);
        field->load(target, it.value(), ctx);
    }
}

OrderedJson SaveRecordFields(const TypeInfo& info, const void* self, SaveContext& ctx) {
    OrderedJson o = OrderedJson::object();
    // The ordered object keeps fields in the order ForEachField visits them, which keeps saved
    // text stable.
    info.ForEachField(self, [&](const FieldInfo& f, const void* p) { o[f.name] = f.save(p, ctx); });
    return o;
}

// Returns null when the object is null or not a SceneObject, or when no component matches.
// Components already marked for destruction are passed over.
Object* FirstComponentOfType(Object* sceneObject, const std::function<bool(Object*)>& isT) {
    auto* obj = dynamic_cast<SceneObject*>(sceneObject);
    if (!obj) return nullptr;
    for (const auto& c : obj->Components())
        if (!c->IsDestroyRequested() && isT(c.get())) return c.get();
    return nullptr;
}

// When the asset is a scene object, the likely cause is a missing component, so the message names
// the template and the type. Any other mismatch gets the general message.
void AssetMismatch(LoadContext& ctx, const Object* asset, const std::string& typeName, const Json& j) {
    if (dynamic_cast<const SceneObject*>(asset) && j.is_object() && j.contains("asset")) {
        auto scope = ctx.Member("asset");
        ctx.Fail("the template " + j["asset"].dump() + " has no component of type " + typeName + " on its root object");
    }
    ctx.Expected("an asset of type " + typeName, j);
}

}  // namespace Loomwork::Platform
