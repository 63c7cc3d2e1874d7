/*
 * Moves the fields of reflected records between memory and JSON, and copies them between objects.
 * ReadRecord and WriteRecord walk a TypeInfo and hand each value to that field's own read or write
 * function; the codecs for vectors, rotations and colours share the float readers and writers.
 * While reading, scopes on the LoadContext track the path to the current value, so a failure can
 * throw a SceneFileError naming the file and that path. Infinities and NaN, which JSON lacks,
 * travel as strings.
 */
#include "platform/reflection/fields.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

namespace Loomwork::Platform {

// Drops a leading dot, so ".size[1]" is reported as "size[1]"; a path starting with an index is
// left as it is.
std::string LoadContext::PathText() const { return !path.empty() && path.front() == '.' ? path.substr(1) : path; }

LoadContext::Scope LoadContext::Index(size_t i) {
    // Room for any 64-bit index, at most 20 digits. to_chars adds no terminator, so the length
    // comes from its end pointer.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    return Scope(*this, '[', std::string_view(digits, static_cast<size_t>(end - digits)), "]");
}

void LoadContext::Fail(const std::string& what) const {
    const std::string where = PathText();
    throw SceneFileError(file + ": " + (where.empty() ? "" : where + ": ") + what);
}

std::string LoadContext::Describe(const JsonView& value) {
    // Invalid UTF-8 is replaced, so that describing a value with broken text does not raise a JSON
    // error in place of the intended one.
    std::string text = value.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
    // Texts over 60 bytes keep 57 and gain three dots, so the result never exceeds 60.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

void LoadContext::Expected(std::string_view what, const JsonView& got) const {
    Fail("expected " + std::string(what) + ", got " + Describe(got));
}

void LoadContext::Reference(const JsonView& value, const RefRequest& request) {
    Expected("no reference to " + request.typeName + " here", value);
}

// Needs no return statement because Expected ends in the throw in Fail.
Object* LoadContext::Asset(const JsonView& value) { Expected("no asset reference here", value); }

void SaveContext::Reference(const Object*, JsonWriter& out) { out.Null(); }

// Gives the copy made of an object, or the object itself when it has none, so references leading
// outside the copied set keep their target. Pairs are sorted by address on the first lookup and
// binary searched from then on; code that adds pairs later has to clear sorted, or the search
// would run over unordered data.
Object* CopyContext::Map(Object* original) const {
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    const auto byOriginal = [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); };
    if (!sorted) {
        std::sort(copies.begin(), copies.end(), byOriginal);
        sorted = true;
    }
    const auto at = std::lower_bound(copies.begin(), copies.end(), std::pair<const Object*, Object*>(original, nullptr),
                                     byOriginal);
    return at != copies.end() && at->first == original ? at->second : original;
}

// Accepts a JSON number or one of the three strings that NonFiniteText produces; other strings
// fail like any wrong type.
double ReadNumber(const JsonView& j, LoadContext& ctx) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        const std::string_view s = j.str();
        if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<double>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    ctx.Expected("a number", j);
}

// Builds the text for a value outside a field's limits: with min 0, max 1 and value 1.5 it is
// "expected a number from 0 to 1, got 1.5".
std::string RangeMessage(const FieldInfo& field, double value) {
    const auto text = [](double v) {
        char digits[32];
        return std::string(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    std::string expected = "expected a number ";
    if (field.min && field.max)
        expected += "from " + text(*field.min) + " to " + text(*field.max);
    else if (field.min)
        expected += "of at least " + text(*field.min);
    else
        expected += "of at most " + text(field.max.value_or(0));
    return expected + ", got " + text(value);
}

namespace {
// The text standing for a number JSON cannot hold; null for the others.
const char* NonFiniteText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}
}  // namespace

double ShortestDouble(float v) {
    // Whole floats below 2^24 are exact, and their digits are their shortest.
    if (v == std::trunc(v) && std::fabs(v) < 16777216.0f) return v;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    // Uses the short value only if it narrows back to v exactly; otherwise falls back to plain
    // widening, which loses nothing.
    return static_cast<float>(d) == v ? d : static_cast<double>(v);
}

void WriteNumber(double v, JsonWriter& out) {
    if (const char* text = NonFiniteText(v))
        out.String(text);
    else
        out.Double(v);
}

void WriteFloatValue(float v, JsonWriter& out) {
    if (!std::isfinite(v))
        WriteNumber(v, out);
    else
        out.Double(ShortestDouble(v));
}

namespace {
// Reads n floats from an array, or from an object with the given member names
// (and, where unknown members are skipped, others beside them).
void ReadFloats(const JsonView& j, LoadContext& ctx, float* out, size_t n, const char* what,
                const char* const* names = nullptr) {
    // With exactly n members, finding all n names also proves there are no others; a larger object
    // gets in only when unknown members may be skipped. Any other object falls through to the
    // array check and fails there.
    if (names && j.is_object() && (j.size() == n || (ctx.skipUnknownMembers && j.size() > n))) {
        for (size_t i = 0; i < n; ++i) {
            if (!j.contains(names[i])) ctx.Expected(what, j);
            // Kept alive through the read, so an error in the number names this member.
            auto scope = ctx.Member(names[i]);
            out[i] = static_cast<float>(ReadNumber(j[names[i]], ctx));
        }
        return;
    }
    if (!j.is_array() || j.size() != n) ctx.Expected(what, j);
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        auto scope = ctx.Index(i);
        out[i] = static_cast<float>(ReadNumber(it.value(), ctx));
    }
}
void WriteFloatObject(const float* v, size_t n, const char* const* names, JsonWriter& out) {
    out.BeginObject();
    for (size_t i = 0; i < n; ++i) {
        out.Key(names[i]);
        WriteFloatValue(v[i], out);
    }
    out.EndObject();
}
void WriteFloats(const float* v, size_t n, const SaveContext& ctx, const char* const* names, JsonWriter& out) {
    // Record form writes named members, the other form a bare array; ReadFloats takes both when
    // given the names.
    if (ctx.recordForm) {
        WriteFloatObject(v, n, names, out);
        return;
    }
    out.BeginArray();
    for (size_t i = 0; i < n; ++i) WriteFloatValue(v[i], out);
    out.EndArray();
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
const char* const XYZW[] = {"x", "y", "z", "w"};

void ReadVec2(Vec2& out, const JsonView& j, LoadContext& ctx) {
    float v[2];
    ReadFloats(j, ctx, v, 2, "an array of 2 numbers", XY);
    out = {v[0], v[1]};
}
void ReadVec3(Vec3& out, const JsonView& j, LoadContext& ctx) {
    float v[3];
    ReadFloats(j, ctx, v, 3, "an array of 3 numbers", XYZ);
    out = {v[0], v[1], v[2]};
}
void ReadQuat(Quat& out, const JsonView& j, LoadContext& ctx) {
    if (j.is_object()) {
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!j.contains(XYZW[i])) ctx.Expected("a rotation {\"x\", \"y\", \"z\", \"w\"}", j);
            auto scope = ctx.Member(XYZW[i]);
            v[i] = static_cast<float>(ReadNumber(j[XYZW[i]], ctx));
        }
        // Rounded or hand-written components may be off unit length, so they are rescaled.
        out = Quat{v[0], v[1], v[2], v[3]}.normalized();
        return;
    }
    float e[3];
    ReadFloats(j, ctx, e, 3, "Euler angles [x, y, z] in degrees or {\"x\", \"y\", \"z\", \"w\"}");
    out = Quat::Euler(e[0], e[1], e[2]);
}
void ReadColor(ColorRGBA& out, const JsonView& j, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string_view s = j.str();
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        float ch[4] = {0, 0, 0, 1};
        // Each pass turns two hex digits into one channel: in "#ff8000" the pairs give 255, 128
        // and 0, which become 1, about 0.502 and 0. Alpha keeps its initial 1 unless a fourth pair
        // follows.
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
    // Three numbers mean an opaque colour. This has to come before the general read below, which
    // insists on four.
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
}  // namespace

void FieldCodec<Vec2>::Read(Vec2& out, const JsonView& j, LoadContext& ctx) { ReadVec2(out, j, ctx); }
void FieldCodec<Vec2>::Write(const Vec2& v, SaveContext& ctx, JsonWriter& out) {
    const float a[2] = {v.x, v.y};
    WriteFloats(a, 2, ctx, XY, out);
}

void FieldCodec<Vec3>::Read(Vec3& out, const JsonView& j, LoadContext& ctx) { ReadVec3(out, j, ctx); }
void FieldCodec<Vec3>::Write(const Vec3& v, SaveContext& ctx, JsonWriter& out) {
    const float a[3] = {v.x, v.y, v.z};
    WriteFloats(a, 3, ctx, XYZ, out);
}

// Rotations are written as {"x", "y", "z", "w"} in both forms.
void FieldCodec<Quat>::Read(Quat& out, const JsonView& j, LoadContext& ctx) { ReadQuat(out, j, ctx); }
void FieldCodec<Quat>::Write(const Quat& v, SaveContext&, JsonWriter& out) {
    const float a[4] = {v.x, v.y, v.z, v.w};
    WriteFloatObject(a, 4, XYZW, out);
}

void FieldCodec<ColorRGBA>::Read(ColorRGBA& out, const JsonView& j, LoadContext& ctx) { ReadColor(out, j, ctx); }
void FieldCodec<ColorRGBA>::Write(const ColorRGBA& v, SaveContext& ctx, JsonWriter& out) {
    const float a[4] = {v.r, v.g, v.b, v.a};
    WriteFloats(a, 4, ctx, RGBA, out);
}

// Fills self in the order of the JSON object's members. Fields the JSON does not mention are not
// touched, so defaults must be in place before the call.
void ReadRecord(const TypeInfo& info, void* self, const JsonView& j, LoadContext& ctx) {
    if (!info.registered) ctx.Fail("record type " + info.name + " is not registered");
    if (!j.is_object()) ctx.Expected("an object (" + info.name + ")", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        void* target = nullptr;
        const FieldInfo* field = info.FindField(it.key(), self, &target);
        // Opened before the unknown-field check so that the report names the member too.
        auto scope = ctx.Member(it.key());
        if (!field) {
            // If this returns instead of throwing, the member is skipped and reading goes on.
            ctx.UnknownMember("unknown field of " + info.name);
            continue;
        }
        field->read(target, it.value(), ctx);
    }
}

// Writes the members without braces, so the caller must have an object open in the writer, as
// WriteRecord does.
void WriteFields(const TypeInfo& info, const void* self, SaveContext& ctx, JsonWriter& out) {
    info.ForEachField(self, [&](const FieldInfo& f, const void* p) {
        out.Key(f.name);
        f.write(p, ctx, out);
    });
}

void WriteRecord(const TypeInfo& info, const void* self, SaveContext& ctx, JsonWriter& out) {
    out.BeginObject();
    WriteFields(info, self, ctx, out);
    out.EndObject();
}

// Copies the base part first, by recursion up the chain, then the type's own fields. toBase takes
// a non-const pointer, hence the const_cast; the original serves only as the source.
void CopyFields(const TypeInfo& info, void* self, const void* original, CopyContext& ctx) {
    if (info.base && info.toBase)
        CopyFields(*info.base, info.toBase(self), info.toBase(const_cast<void*>(original)), ctx);
    for (const FieldInfo& f : info.fields) f.copy(self, original, ctx);
}

// A null object gives null, so callers need no check of their own.
Object* FirstComponentOfType(Object* sceneObject, const std::function<bool(Object*)>& isT) {
    return sceneObject ? sceneObject->ComponentFor(isT) : nullptr;
}

void AssetMismatch(LoadContext& ctx, const Object* asset, const std::string& typeName, const JsonView& j) {
    // An asset with components is a stored template (it has its transform at least).
    const bool isTemplate = asset && asset->ComponentFor([](Object*) { return true; });
    // A template referenced through an "asset" member gets the more exact message, that its root
    // lacks the component; other cases only state the wanted type.
    if (isTemplate && j.is_object() && j.contains("asset")) {
        auto scope = ctx.Member("asset");
        ctx.Fail("the template " + j["asset"].ToJson().dump() + " has no component of type " + typeName +
                 " on its root object");
    }
    ctx.Expected("an asset of type " + typeName, j);
}

}  // namespace Loomwork::Platform
