// Run-time type descriptions: every component, asset and plain authored record
// registers once with its field list, and that one declaration serves loading,
// instantiation (deep copy), validation and dumping.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

class LoadContext;
class SaveContext;
class CopyContext;
class Component;
class JsonView;
class JsonWriter;

// A value handed to an authored listener call: the event's own argument or a
// constant written in the scene file.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

enum class MethodArgKind { None, Bool, Int, Float, String, Object };

// How one field is read from a parsed text, written as text, and copied
// from the same field of another object (fields.hpp has the codecs), with
// the metadata tools and the loader read.
class EnumTable;

struct FieldInfo {
    std::string name;
    // What tools show of it, and the name an older scene file may still use.
    std::string description;
    std::string renamedFrom;
    // The range authored numbers must lie in; a value outside is an error.
    std::optional<double> min;
    std::optional<double> max;
    // The members of an enumeration field (or of a list of them); null otherwise.
    const EnumTable* enumeration = nullptr;
    std::function<void(void* self, const JsonView& value, LoadContext& ctx)> read;
    std::function<void(const void* self, SaveContext& ctx, JsonWriter& out)> write;
    std::function<void(void* self, const void* original, CopyContext& ctx)> copy;
};

struct MethodInfo {
    std::string name;
    MethodArgKind arg = MethodArgKind::None;
    std::function<void(void* self, const MethodArg& arg)> invoke;
};

enum class TypeKind { Abstract, Component, Asset, Record };

struct TypeInfo {
    std::string name;           // "Actions"
    std::string qualifiedName;  // "Loomwork.Core.Actions"
    TypeKind kind = TypeKind::Record;
    bool registered = false;
    const TypeInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;        // this type's pointer to the base's
    void* (*fromObject)(Object*) = nullptr;  // object kinds: Object* to this type's pointer
    std::unique_ptr<Object> (*create)() = nullptr;
    // Plain records: a default-constructed one on the heap, and its deletion.
    void* (*newRecord)() = nullptr;
    void (*deleteRecord)(void*) = nullptr;
    std::vector<FieldInfo> fields;  // own fields only; see ForEachField
    std::vector<MethodInfo> methods;
    // Which per-frame notifications the class overrides, so the loop calls only those.
    bool hasFixedUpdate = false;
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    // Where the class's per-frame notifications run among the others: lower
    // orders first, equal ones in creation order. The class's static
    // EXECUTION_ORDER when it has one (scene_object.hpp).
    int executionOrder = 0;

    bool IsA(const TypeInfo& other) const;
    // Fields of the whole chain, base classes first; `self` is adjusted per class.
    void ForEachField(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const;
    void ForEachField(const void* self, const std::function<void(const FieldInfo&, const void*)>& fn) const;
    // Finds a field by name along the chain and the adjusted pointer to pass it.
    const FieldInfo* FindField(std::string_view field, void* self, void** adjusted) const;
    const MethodInfo* FindMethod(std::string_view method) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(TypeInfo& info, std::type_index cppType);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index cppType) const;
    // By the C++ name with dots: "Loomwork.Core.Actions".
    const TypeInfo* FindQualified(std::string_view qualifiedName) const;
    const TypeInfo* Of(const Object& object) const { return Find(std::type_index(typeid(object))); }
    std::vector<const TypeInfo*> All() const;
    // True the first time a module of this name asks: its classes are
    // registered then, and never twice.
    bool FirstUseOf(std::string_view module);
    // Forgets every registration, so that the next runtime registers its
    // modules afresh (tests start from a clean registry).
    void Reset();

private:
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::unordered_map<std::string, TypeInfo*> byQualifiedName;
    std::vector<std::string> modules;
};

// The one TypeInfo of a C++ type; filled in by the registration macros.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo info;
    return info;
}

std::string QualifiedTypeName(const std::type_info& type);

// The metadata of the field just declared, set by chaining.
class FieldSpec {
public:
    FieldSpec(TypeInfo& type, size_t field) : info(type), index(field) {}
    FieldSpec& Doc(const char* description);
    FieldSpec& Min(double min);
    FieldSpec& Max(double max);
    FieldSpec& Range(double min, double max) { return Min(min).Max(max); }
    // An older name still accepted when loading.
    FieldSpec& RenamedFrom(const char* oldName);

private:
    FieldInfo& Field() const;
    TypeInfo& info;
    size_t index;
};

// Collects the authored fields of T. A class declares them once, in its
// source file:
//   void ActionWait::Fields(FieldList<ActionWait>& f) { LOOMWORK_FIELD(f, waitTime).Min(0); }
template <class T>
class FieldList {
public:
    using Class = T;

    explicit FieldList(TypeInfo& type) : info(type) {}

    // The field of `member`, under the scene-file name `name` (LOOMWORK_FIELD
    // takes the name from the member).
    template <class M, class Owner>
    FieldSpec operator()(const char* name, M Owner::*member);

    // A field reached through accessors, for state that is not a plain member.
    template <class M>
    FieldSpec Property(const char* name, std::function<const M&(const T&)> get, std::function<void(T&, M)> set);

private:
    FieldSpec Add(FieldInfo field);
    TypeInfo& info;
};

// Declares a field under its member's own name, with optional metadata:
//   LOOMWORK_FIELD(f, waitTime).Min(0).Doc("Seconds of game time to wait");
#define LOOMWORK_FIELD(list, member) (list)(#member, &std::remove_reference_t<decltype(list)>::Class::member)

// Collects the operations that authored listener calls may name:
//   static void Methods(MethodList<Actions>& m) { m("Execute", [](Actions& a) { a.Execute(); }); }
template <class T>
class MethodList {
public:
    explicit MethodList(TypeInfo& type) : info(type) {}

    template <class F>
    MethodList& operator()(const char* name, F fn);

private:
    TypeInfo& info;
};

}  // namespace Loomwork::Platform
