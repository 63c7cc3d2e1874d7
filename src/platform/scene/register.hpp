// Registration of components, assets and plain records. Each layer registers
// its classes in the one function its Module hands the runtime, a line each:
//   LOOMWORK_COMPONENT(registry, ActionWait, IAction);
//   LOOMWORK_ABSTRACT(registry, IAction, Behaviour);
//   LOOMWORK_ASSET(registry, DatabaseGeneral, IDatabase);
//   LOOMWORK_RECORD(registry, TargetGameObject);   LOOMWORK_RECORD(registry, HelperGetListVariable,
//   HelperListVariable);
// The class's own `static void Fields(FieldList<T>&)` and `static void Methods(MethodList<T>&)`
// are collected; fields of registered bases come first. The name is the class's
// as written. Registering a class again is harmless; another class under a
// name already taken is refused.
#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>

#include "platform/reflection/fields.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

template <class T>
concept HasOwnFields = requires {
    &T::Fields;
}
&&std::is_same_v<decltype(&T::Fields), void (*)(FieldList<T>&)>;
template <class T>
concept HasOwnMethods = requires {
    &T::Methods;
}
&&std::is_same_v<decltype(&T::Methods), void (*)(MethodList<T>&)>;

template <class T, class Base = void>
TypeInfo& RegisterType(TypeRegistry& registry, TypeKind kind, const char* name) {
    TypeInfo& info = TypeOf<T>();
    if (info.registered && registry.Find(name) == &info) return info;
    info.name = name;
    info.qualifiedName = QualifiedTypeName(typeid(T));
    info.kind = kind;
    info.fields.clear();
    info.methods.clear();
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "registered base must be a base class");
        info.base = &TypeOf<Base>();
        info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (std::is_base_of_v<Object, T>) {
        info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
    } else if constexpr (std::is_default_constructible_v<T> && std::is_destructible_v<T>) {
        info.newRecord = []() -> void* { return new T(); };
        info.deleteRecord = [](void* p) { delete static_cast<T*>(p); };
    }
    if constexpr (std::is_base_of_v<Component, T>) {
        ComponentTypeOf<T>();
        if (kind == TypeKind::Abstract) info.create = nullptr;
    } else if constexpr (std::is_base_of_v<Object, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        if (kind != TypeKind::Abstract) info.create = []() -> std::unique_ptr<Object> { return std::make_unique<T>(); };
    }
    if constexpr (HasOwnFields<T>) {
        FieldList<T> list(info);
        T::Fields(list);
    }
    if constexpr (HasOwnMethods<T>) {
        MethodList<T> list(info);
        T::Methods(list);
    }
    registry.Add(info, std::type_index(typeid(T)));
    info.registered = true;
    return info;
}

}  // namespace Loomwork::Platform

#define LOOMWORK_REG_FIRST_(a, ...) a
#define LOOMWORK_REG_STR2_(x) #x
#define LOOMWORK_REG_STR_(x) LOOMWORK_REG_STR2_(x)
#define LOOMWORK_REGISTER_(registry, kind, ...)                                                       \
    ::Loomwork::Platform::RegisterType<__VA_ARGS__>((registry), ::Loomwork::Platform::TypeKind::kind, \
                                                    LOOMWORK_REG_STR_(LOOMWORK_REG_FIRST_(__VA_ARGS__)))

#define LOOMWORK_COMPONENT(registry, Class, Base) LOOMWORK_REGISTER_(registry, Component, Class, Base)
#define LOOMWORK_ABSTRACT(registry, Class, Base) LOOMWORK_REGISTER_(registry, Abstract, Class, Base)
#define LOOMWORK_ASSET(registry, Class, Base) LOOMWORK_REGISTER_(registry, Asset, Class, Base)
#define LOOMWORK_RECORD(registry, ...) LOOMWORK_REGISTER_(registry, Record, __VA_ARGS__)
