// The dynamically typed value that crosses the variables interfaces, its text
// forms and the two errors variable code raises to its callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/base/culture.hpp"
#include "platform/base/math.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/reflection/object.hpp"
#include "platform/render/image_assets.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Variables {

using Platform::ColorRGBA;
using Platform::Ref;
using Platform::SceneObject;
using Platform::Vec2;
using Platform::Vec3;

// Text is a shared, immutable reference, compared by identity like the asset
// and object references: two texts made separately are two values even when
// their characters match. Absent text is a null Text.
using Text = std::shared_ptr<const std::string>;
Text MakeText(std::string text);

using TextureRef = Ref<Platform::Texture2D>;
using SpriteRef = Ref<Platform::Sprite>;
using ObjectRef = Ref<SceneObject>;

// A value of the wrong kind for where it is written or read.
class InvalidTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text given where a number is needed that does not read as one.
class ValueFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AnyValue {
public:
    enum class Kind { Absent, String, Float, Bool, Color, Vector2, Vector3, Texture, Sprite, Object, Integer, Double };

    AnyValue() = default;
    AnyValue(std::nullptr_t) {}
    AnyValue(Text text);
    AnyValue(std::string text) : AnyValue(MakeText(std::move(text))) {}
    AnyValue(const char* text);
    AnyValue(bool value) : data(value) {}
    AnyValue(float value) : data(value) {}
    AnyValue(double value) : data(value) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>) AnyValue(I value)
        : data(static_cast<std::int64_t>(value)) {}
    AnyValue(ColorRGBA value) : data(value) {}
    AnyValue(Vec2 value) : data(value) {}
    AnyValue(Vec3 value) : data(value) {}
    AnyValue(TextureRef value);
    AnyValue(SpriteRef value);
    AnyValue(ObjectRef value);
    AnyValue(Platform::Texture2D* value) : AnyValue(TextureRef(value)) {}
    AnyValue(Platform::Sprite* value) : AnyValue(SpriteRef(value)) {}
    AnyValue(SceneObject* value) : AnyValue(ObjectRef(value)) {}
    // Other pointers would silently become bools.
    template <class P>
    AnyValue(P*) = delete;

    // Absent also for a reference whose object has been destroyed since.
    Kind kind() const;
    bool IsAbsent() const { return kind() == Kind::Absent; }
    bool HasValue() const { return !IsAbsent(); }
    // Float, integer or double.
    bool IsNumber() const;
    // The number as a float; 0 for other kinds.
    float NumberAsFloat() const;

    // The stored alternative, or null when the value holds another kind.
    template <class T>
    const T* TryGet() const {
        return std::get_if<T>(&data);
    }

    // Text form in the current culture: numbers in the general format, bools
    // "True"/"False", colours "RGBA(1.000, 0.000, 0.000, 1.000)", vectors
    // "(0.0, 0.0)", objects and assets their name; "" when absent.
    std::string ToString() const;
    // For error messages: `nothing`, `number 3`, `text "abc"`, `object "Car"`.
    std::string Describe() const;

    // Whether the two are the same value object: texts, assets and objects by
    // identity (two absent values count as the same); plain values never are,
    // since each read makes a new one.
    static bool SameObject(const AnyValue& a, const AnyValue& b);

private:
    std::variant<std::monostate, Text, float, bool, ColorRGBA, Vec2, Vec3, TextureRef, SpriteRef, ObjectRef,
                 std::int64_t, double>
        data;
};

// The culture of the running game, or the invariant one outside a run.
const Platform::Culture& CurrentCulture();

// Text forms shared by the values and the typed properties.
std::string FormatColor(ColorRGBA color, const Platform::Culture& culture);  // RGBA(r, g, b, a), three decimals
std::string FormatVector(Vec2 v, const Platform::Culture& culture);          // (x, y), one decimal
std::string FormatVector(Vec3 v, const Platform::Culture& culture);          // (x, y, z), one decimal
std::string FormatBool(bool value);                                          // True / False

}  // namespace Loomwork::Variables

namespace Loomwork::Platform {

// Text fields: a string, or null for absent text. Written with ill-formed
// UTF-8 replaced, so a record always dumps. A copy is a text of its own, as
// one read back from its text would be.
template <>
struct FieldCodec<Variables::Text> {
    static void Read(Variables::Text& out, const JsonView& j, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return;
        }
        if (!j.is_string()) ctx.Expected("a string or null", j);
        out = Variables::MakeText(std::string(j.str()));
    }
    static void Write(const Variables::Text& v, SaveContext& ctx, JsonWriter& out);
    static void Copy(Variables::Text& out, const Variables::Text& v, CopyContext& ctx);
};

}  // namespace Loomwork::Platform
