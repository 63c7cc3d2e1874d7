// Run-time type descriptions: every component, asset and plain authored record
// registers once with its field list, and that one declaration serves loading,
// instantiation (deep copy), validation and dumping.
#pragma once

#include <functional>
#include <memory>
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
// from the same field of another object (fields.hpp has the codecs).
struct FieldInfo {
    std::string name;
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
    std::vector<FieldInfo> fields;  // own fields only; see ForEachField
    std::vector<MethodInfo> methods;
    // Which per-frame notifications the class overrides, so the loop calls only those.
    bool hasFixedUpdate = false;
    bool hasUpdate = false;
    bool hasLateUpdate = false;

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
    const TypeInfo* Of(const Object& object) const { return Find(std::type_index(typeid(object))); }
    std::vector<const TypeInfo*> All() const;
    // True the first time a module of this name asks: its classes are
    // registered then, and never twice.
    bool FirstUseOf(std::string_view module);

private:
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::vector<std::string> modules;
};

// The one TypeInfo of a C++ type; filled in by the registration macros.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo info;
    return info;
}

std::string QualifiedTypeName(const std::type_info& type);

// Collects the authored fields of T. A class declares them once:
//   static void Fields(FieldList<ActionWait>& f) { f("waitTime", &ActionWait::waitTime); }
template <class T>
class FieldList {
public:
    explicit FieldList(TypeInfo& info) : info(info) {}

    template <class M, class Owner>
    FieldList& operator()(const char* name, M Owner::*member);

    // A field reached through accessors, for state that is not a plain member.
    template <class M>
    FieldList& Property(const char* name, std::function<const M&(const T&)> get,
                        std::function<void(T&, M)> set);

private:
    TypeInfo& info;
};

// Collects the operations that authored listener calls may name:
//   static void Methods(MethodList<Actions>& m) { m("Execute", [](Actions& a) { a.Execute(); }); }
template <class T>
class MethodList {
public:
    explicit MethodList(TypeInfo& info) : info(info) {}

    template <class F>
    MethodList& operator()(const char* name, F fn);

private:
    TypeInfo& info;
};

}  // namespace Loomwork::Platform
