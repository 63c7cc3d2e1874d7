// How authored field values are read, written and copied. One codec per
// value kind; the registration macros combine them from each class's field
// list.
//
// A codec has one of each operation:
//   Read(T&, const JsonView&, LoadContext&)   from a parsed text (scene files,
//                                             resources, input files, records)
//   Write(const T&, SaveContext&, JsonWriter&) to text (records, dumps)
//   Copy(T&, const T&, CopyContext&)           to another live value (copies
//                                             of objects and assets): the
//                                             value that writing and reading
//                                             back would give, without the text
// Code that builds documents as trees (nlohmann::json) in C++ hands them to
// the loaders, which read them through their text.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/json_text.hpp"
#include "platform/base/math.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

// A rejected scene or resource file: "scene.json: objects[0].name: expected a string, got 3".
class SceneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reference field wants: the type name for messages, how to turn the
// object an id names into the wanted kind (a component-typed field given an
// object takes that object's first component of the type), and where to store it.
struct RefRequest {
    std::string typeName;
    bool componentType = false;  // inline components allowed
    std::function<Object*(Object*)> adapt;
    std::function<void(Object*)> assign;
    // Optional: the message when the id names something `adapt` refuses.
    std::function<std::string(const std::string& id, const Object& found)> mismatch;
};

// State of one load: the file, the JSON path (for messages) and, supplied by
// the loader, reference and asset resolution.
class LoadContext {
public:
    explicit LoadContext(std::string fileLabel) : file(std::move(fileLabel)) {}
    virtual ~LoadContext() = default;

    const std::string& File() const { return file; }
    std::string PathText() const;
    // The JSON path as written: ".objects[0].name" (PathText drops the lead dot).
    const std::string& Path() const { return path; }
    void SetPath(std::string p) { path = std::move(p); }

    // Extends the path for its lifetime. The path is one string, cut back to
    // its previous length at the end of the scope, so reading a member costs
    // no allocation once the string has grown.
    class Scope {
    public:
        // Appends `lead`, `text` and `tail` to the path.
        Scope(LoadContext& context, char lead, std::string_view text, std::string_view tail)
            : ctx(context), length(context.path.size()) {
            context.path += lead;
            context.path += text;
            context.path += tail;
        }
        ~Scope() { ctx.path.resize(length); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx;
        size_t length;
    };
    Scope Member(std::string_view name) { return Scope(*this, '.', name, {}); }
    Scope Index(size_t i);

    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] void Expected(std::string_view what, const JsonView& got) const;
    // The value as messages show it: its compact text, members in name
    // order, cut to 60 characters.
    static std::string Describe(const JsonView& value);

    // Saved records written by another version of the game may hold members
    // this one does not know (a field since removed): reading them skips
    // such members. Scene files and other authored data reject them.
    bool skipUnknownMembers = false;
    // A member the reader does not know: skipped when unknown members are,
    // otherwise the error `what`.
    void UnknownMember(const std::string& what) const {
        if (!skipUnknownMembers) Fail(what);
    }

    // Resolves {"ref": id}, {"template": id}, {"instance": n}, an inline
    // component or null into the request. Loaders override; the default rejects.
    virtual void Reference(const JsonView& value, const RefRequest& request);
    // Resolves {"asset": "path"} to a loaded resource object.
    virtual Object* Asset(const JsonView& value);

private:
    std::string file;
    std::string path;
};

// State of one write: how references are written, and in which form. Scene
// files write vectors and colours as arrays; saved records (recordForm) as
// objects {"x", "y", "z"} and {"r", "g", "b", "a"}. Loading accepts both.
class SaveContext {
public:
    virtual ~SaveContext() = default;
    // Writes the reference to `target` (null when absent); the default writes null.
    virtual void Reference(const Object* target, JsonWriter& out);
    bool recordForm = false;
};

// State of one copy: the objects being copied and their copies. References
// to those point into the copy; others stay as they are.
class CopyContext {
public:
    // Records `copy` as the copy of `original`.
    void Add(const Object* original, Object* copy) {
        copies.emplace_back(original, copy);
        sorted = false;
    }
    // The copy of `original` when it is one of those being copied; otherwise `original`.
    Object* Map(Object* original) const;

private:
    // Sorted by original at the first lookup: a copy records every object
    // before it copies the first field.
    mutable std::vector<std::pair<const Object*, Object*>> copies;
    mutable bool sorted = true;
};

template <class T, class = void>
struct FieldCodec {
    static_assert(sizeof(T) == 0, "no field codec for this type");
};

template <class T>
void ReadValue(T& out, const JsonView& value, LoadContext& ctx) {
    FieldCodec<T>::Read(out, value, ctx);
}
template <class T>
void WriteValue(const T& value, SaveContext& ctx, JsonWriter& out) {
    FieldCodec<T>::Write(value, ctx, out);
}
template <class T>
void CopyValue(T& out, const T& value, CopyContext& ctx) {
    FieldCodec<T>::Copy(out, value, ctx);
}

// Values that hold no references copy as they are.
template <class T>
struct CopyByValue {
    static void Copy(T& out, const T& value, CopyContext&) { out = value; }
};

// Types that read, write and copy themselves (event hooks, maps, properties,
// variables): static ReadField, WriteField and CopyField, as a codec's three.
template <class T>
concept SelfCodec = requires(T& t, const T& c, const JsonView& j, LoadContext& l, SaveContext& s, JsonWriter& w,
                             CopyContext& k) {
    {T::ReadField(t, j, l)};
    {T::WriteField(c, s, w)};
    {T::CopyField(t, c, k)};
};
template <SelfCodec T>
struct FieldCodec<T> {
    static void Read(T& out, const JsonView& j, LoadContext& ctx) { T::ReadField(out, j, ctx); }
    static void Write(const T& v, SaveContext& ctx, JsonWriter& out) { T::WriteField(v, ctx, out); }
    static void Copy(T& out, const T& v, CopyContext& ctx) { T::CopyField(out, v, ctx); }
};

template <>
struct FieldCodec<bool> : CopyByValue<bool> {
    static void Read(bool& out, const JsonView& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.Expected("a bool", j);
        out = j.get<bool>();
    }
    static void Write(bool v, SaveContext&, JsonWriter& out) { out.Bool(v); }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> : CopyByValue<T> {
    static void Read(T& out, const JsonView& j, LoadContext& ctx) {
        if (!j.is_number_integer()) ctx.Expected("an integer", j);
        if constexpr (std::is_signed_v<T>) {
            const bool tooBig =
                j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max());
            const int64_t v = tooBig ? 0 : j.get<int64_t>();
            if (tooBig || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                ctx.Expected("an integer in range", j);
            out = static_cast<T>(v);
        } else {
            if (!j.is_number_unsigned() || j.get<uint64_t>() > std::numeric_limits<T>::max())
                ctx.Expected("a non-negative integer in range", j);
            out = static_cast<T>(j.get<uint64_t>());
        }
    }
    static void Write(T v, SaveContext&, JsonWriter& out) {
        if constexpr (std::is_signed_v<T>)
            out.Int(v);
        else
            out.Uint(v);
    }
};

// Numbers; the texts "NaN", "Infinity" and "-Infinity" stand for the values
// JSON cannot hold.
double ReadNumber(const JsonView& j, LoadContext& ctx);
void WriteNumber(double v, JsonWriter& out);
// A float as the double that spells its shortest digits, so the text stays
// short ("0.1", not "0.10000000149011612") and reads back equal.
double ShortestDouble(float v);
void WriteFloatValue(float v, JsonWriter& out);

template <class T>
requires std::is_floating_point_v<T>
struct FieldCodec<T> : CopyByValue<T> {
    static void Read(T& out, const JsonView& j, LoadContext& ctx) { out = static_cast<T>(ReadNumber(j, ctx)); }
    static void Write(T v, SaveContext&, JsonWriter& out) {
        if constexpr (std::is_same_v<T, float>)
            WriteFloatValue(v, out);
        else
            WriteNumber(v, out);
    }
};

template <>
struct FieldCodec<std::string> : CopyByValue<std::string> {
    static void Read(std::string& out, const JsonView& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.Expected("a string", j);
        out = j.str();
    }
    static void Write(const std::string& v, SaveContext&, JsonWriter& out) { out.String(v); }
};

// Absent text, as opposed to empty text.
template <>
struct FieldCodec<std::optional<std::string>> : CopyByValue<std::optional<std::string>> {
    static void Read(std::optional<std::string>& out, const JsonView& j, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return;
        }
        if (!j.is_string()) ctx.Expected("a string or null", j);
        out = std::string(j.str());
    }
    static void Write(const std::optional<std::string>& v, SaveContext&, JsonWriter& out) {
        if (v)
            out.String(*v);
        else
            out.Null();
    }
};

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> : CopyByValue<E> {
    static void Read(E& out, const JsonView& j, LoadContext& ctx) {
        const EnumTable& table = EnumTableOf<E>();
        if (j.is_string()) {
            const auto v = table.Value(j.str());
            if (!v) ctx.Expected("one of " + table.MemberList(), j);
            out = static_cast<E>(*v);
        } else if (j.is_number_integer()) {
            // A number stands for the member that has it, and only for one.
            const bool member = !j.is_number_unsigned() || j.get<uint64_t>() <= INT64_MAX;
            if (!member || !table.Name(j.get<int64_t>())) ctx.Expected("one of " + table.MemberList(), j);
            out = static_cast<E>(j.get<int64_t>());
        } else {
            ctx.Expected("one of " + table.MemberList() + " or an integer", j);
        }
    }
    static void Write(E v, SaveContext&, JsonWriter& out) {
        if (const std::string* name = EnumTableOf<E>().Name(static_cast<int64_t>(v)))
            out.String(*name);
        else
            out.Int(static_cast<int64_t>(v));
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& out, const JsonView& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.Expected("an array", j);
        // Sized once before filling, so deferred reference assignments into
        // the elements keep valid addresses.
        out.clear();
        out.resize(j.size());
        size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            auto scope = ctx.Index(i);
            ReadValue(out[i], it.value(), ctx);
        }
    }
    static void Write(const std::vector<T>& v, SaveContext& ctx, JsonWriter& out) {
        out.BeginArray();
        for (const T& e : v) WriteValue(e, ctx, out);
        out.EndArray();
    }
    static void Copy(std::vector<T>& out, const std::vector<T>& v, CopyContext& ctx) {
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) CopyValue(out[i], v[i], ctx);
    }
};

// The fields of a registered type, base classes first. A record is an
// object of its fields: reading takes the members in the order given (an
// unknown one is an error unless the context skips them); writing gives them
// in declaration order. WriteFields writes the members alone, for objects
// that hold more (a component's type and id).
void ReadRecord(const TypeInfo& info, void* self, const JsonView& j, LoadContext& ctx);
void WriteRecord(const TypeInfo& info, const void* self, SaveContext& ctx, JsonWriter& out);
void WriteFields(const TypeInfo& info, const void* self, SaveContext& ctx, JsonWriter& out);
void CopyFields(const TypeInfo& info, void* self, const void* original, CopyContext& ctx);

// Plain records: classes with a registered field list.
template <class T>
concept Record = std::is_class_v<T> && !std::is_base_of_v<Object, T> && !SelfCodec<T> && requires {
    T::Fields;
};

template <Record T>
struct FieldCodec<T> {
    static void Read(T& out, const JsonView& j, LoadContext& ctx) { ReadRecord(TypeOf<T>(), &out, j, ctx); }
    static void Write(const T& v, SaveContext& ctx, JsonWriter& out) { WriteRecord(TypeOf<T>(), &v, ctx, out); }
    static void Copy(T& out, const T& v, CopyContext& ctx) { CopyFields(TypeOf<T>(), &out, &v, ctx); }
};

// Maths values as arrays; rotations also as {"x","y","z","w"}; colours also as "#rrggbb[aa]".
#define LOOMWORK_MATHS_CODEC_(Type)                                          \
    template <>                                                              \
    struct FieldCodec<Type> : CopyByValue<Type> {                            \
        static void Read(Type& out, const JsonView& j, LoadContext& ctx);    \
        static void Write(const Type& v, SaveContext& ctx, JsonWriter& out); \
    }
LOOMWORK_MATHS_CODEC_(Vec2);
LOOMWORK_MATHS_CODEC_(Vec3);
LOOMWORK_MATHS_CODEC_(Quat);
LOOMWORK_MATHS_CODEC_(ColorRGBA);
#undef LOOMWORK_MATHS_CODEC_

// Fails the load of an {"asset": path} that is not of the field's type.
[[noreturn]] void AssetMismatch(LoadContext& ctx, const Object* asset, const std::string& typeName, const JsonView& j);

// References: {"ref": id}, {"template": id}, an inline component, {"asset": path} or null.
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(Ref<T>& out, const JsonView& j, LoadContext& ctx) {
        if (j.is_null()) {
            out.Reset();
            return;
        }
        if (j.is_object() && j.contains("asset")) {
            // A stored template stands for its root object, so a component
            // field takes the root's first component of its type, as it does
            // for {"template": id}.
            Object* asset = ctx.Asset(j);
            Object* adapted = asset ? Adapt(asset) : nullptr;
            if (!adapted) AssetMismatch(ctx, asset, TypeNameOf(), j);
            out = Ref<T>(static_cast<T*>(adapted));
            return;
        }
        RefRequest request;
        request.typeName = TypeNameOf();
        request.componentType = std::is_base_of_v<Component, T>;
        request.adapt = &Adapt;
        request.assign = [&out](Object* o) { out = Ref<T>(static_cast<T*>(o)); };
        ctx.Reference(j, request);
    }
    static void Write(const Ref<T>& v, SaveContext& ctx, JsonWriter& out) { ctx.Reference(v.get(), out); }
    static void Copy(Ref<T>& out, const Ref<T>& v, CopyContext& ctx) {
        T* original = v.get();
        Object* mapped = original ? ctx.Map(original) : nullptr;
        // A copy is of the same class as its original.
        out = mapped == original ? v : Ref<T>(static_cast<T*>(mapped));
    }

    static std::string TypeNameOf() {
        const TypeInfo& info = TypeOf<T>();
        return info.registered ? info.name : QualifiedTypeName(typeid(T));
    }
    static Object* Adapt(Object* o);
};

// Components of a scene object, used when a component-typed reference names an object.
Object* FirstComponentOfType(Object* sceneObject, const std::function<bool(Object*)>& isT);

template <class T>
Object* FieldCodec<Ref<T>>::Adapt(Object* o) {
    if (T* typed = dynamic_cast<T*>(o)) return static_cast<Object*>(typed);
    if constexpr (std::is_base_of_v<Component, T>) {
        return FirstComponentOfType(o, [](Object* c) { return dynamic_cast<T*>(c) != nullptr; });
    }
    return nullptr;
}

// FieldList / MethodList members.

template <class M>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

// "expected a number from 0 to 1, got 3" for a field with a declared range.
std::string RangeMessage(const FieldInfo& field, double value);

// Authored numbers outside a field's declared range are refused; stored
// records (which skip unknown members) keep what was saved.
template <class M>
void CheckRange(const TypeInfo& info, size_t index, const M& value, LoadContext& ctx) {
    if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
        if (ctx.skipUnknownMembers) return;
        const FieldInfo& field = info.fields[index];
        const double v = static_cast<double>(value);
        const bool low = field.min && !(v >= *field.min);
        const bool high = field.max && !(v <= *field.max);
        if (low || high) ctx.Fail(RangeMessage(field, v));
    }
}

template <class M>
const EnumTable* EnumerationOf() {
    if constexpr (ReflectedEnum<M>)
        return &EnumTableOf<M>();
    else if constexpr (IsVector<M>::value)
        return EnumerationOf<typename M::value_type>();
    else
        return nullptr;
}

template <class T>
FieldSpec FieldList<T>::Add(FieldInfo field) {
    if constexpr (std::is_base_of_v<Object, T>) {
        // The loader reads these keys itself, so a field could never be set.
        if (field.name == "type" || field.name == "id" || field.name == "enabled")
            throw std::logic_error(info.name + ": a field cannot be named \"" + field.name +
                                   "\" (the scene loader reads that key itself); give it another scene name");
    }
    for (const FieldInfo& other : info.fields)
        if (other.name == field.name) throw std::logic_error(info.name + ": two fields named \"" + field.name + "\"");
    info.fields.push_back(std::move(field));
    return FieldSpec(info, info.fields.size() - 1);
}

template <class T>
template <class M, class Owner>
FieldSpec FieldList<T>::operator()(const char* name, M Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>, "field must belong to the class or a base");
    TypeInfo* type = &info;
    const size_t index = info.fields.size();
    FieldInfo field;
    field.name = name;
    field.enumeration = EnumerationOf<M>();
    field.read = [member, type, index](void* self, const JsonView& j, LoadContext& ctx) {
        M& out = static_cast<T*>(self)->*member;
        ReadValue(out, j, ctx);
        CheckRange(*type, index, out, ctx);
    };
    field.write = [member](const void* self, SaveContext& ctx, JsonWriter& out) {
        WriteValue(static_cast<const T*>(self)->*member, ctx, out);
    };
    field.copy = [member](void* self, const void* original, CopyContext& ctx) {
        CopyValue(static_cast<T*>(self)->*member, static_cast<const T*>(original)->*member, ctx);
    };
    return Add(std::move(field));
}

template <class T>
template <class M>
FieldSpec FieldList<T>::Property(const char* name, std::function<const M&(const T&)> get,
                                 std::function<void(T&, M)> set) {
    TypeInfo* type = &info;
    const size_t index = info.fields.size();
    FieldInfo field;
    field.name = name;
    field.enumeration = EnumerationOf<M>();
    field.read = [set, type, index](void* self, const JsonView& j, LoadContext& ctx) {
        M value{};
        ReadValue(value, j, ctx);
        CheckRange(*type, index, value, ctx);
        set(*static_cast<T*>(self), std::move(value));
    };
    field.write = [get](const void* self, SaveContext& ctx, JsonWriter& out) {
        WriteValue(get(*static_cast<const T*>(self)), ctx, out);
    };
    field.copy = [get, set](void* self, const void* original, CopyContext& ctx) {
        M value{};
        CopyValue(value, get(*static_cast<const T*>(original)), ctx);
        set(*static_cast<T*>(self), std::move(value));
    };
    return Add(std::move(field));
}

namespace Detail {
template <class>
struct MethodSignature;
template <class C, class R, class Self>
struct MethodSignature<R (C::*)(Self&) const> {
    using Arg = void;
};
template <class C, class R, class Self, class A>
struct MethodSignature<R (C::*)(Self&, A) const> {
    using Arg = std::decay_t<A>;
};

template <class A>
constexpr MethodArgKind KindOf() {
    if constexpr (std::is_void_v<A>)
        return MethodArgKind::None;
    else if constexpr (std::is_same_v<A, bool>)
        return MethodArgKind::Bool;
    else if constexpr (std::is_integral_v<A>)
        return MethodArgKind::Int;
    else if constexpr (std::is_floating_point_v<A>)
        return MethodArgKind::Float;
    else if constexpr (std::is_same_v<A, std::string>)
        return MethodArgKind::String;
    else
        return MethodArgKind::Object;
}

template <class A>
A ArgAs(const MethodArg& arg) {
    if constexpr (std::is_same_v<A, bool>)
        return std::holds_alternative<bool>(arg) && std::get<bool>(arg);
    else if constexpr (std::is_integral_v<A>) {
        if (auto* i = std::get_if<int>(&arg)) return static_cast<A>(*i);
        if (auto* f = std::get_if<float>(&arg)) return static_cast<A>(*f);
        return A{};
    } else if constexpr (std::is_floating_point_v<A>) {
        if (auto* f = std::get_if<float>(&arg)) return static_cast<A>(*f);
        if (auto* i = std::get_if<int>(&arg)) return static_cast<A>(*i);
        return A{};
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return {};
    } else {
        // A Ref<U> of some object type.
        if (auto* o = std::get_if<Ref<Object>>(&arg)) return A(o->template As<typename A::element_type>());
        return A{};
    }
}
}  // namespace Detail

template <class T>
template <class F>
MethodList<T>& MethodList<T>::operator()(const char* name, F fn) {
    using Arg = typename Detail::MethodSignature<decltype(&F::operator())>::Arg;
    MethodInfo method;
    method.name = name;
    method.arg = Detail::KindOf<Arg>();
    method.invoke = [fn](void* self, const MethodArg& arg) {
        T& t = *static_cast<T*>(self);
        if constexpr (std::is_void_v<Arg>)
            fn(t);
        else
            fn(t, Detail::ArgAs<Arg>(arg));
    };
    info.methods.push_back(std::move(method));
    return *this;
}

}  // namespace Loomwork::Platform
