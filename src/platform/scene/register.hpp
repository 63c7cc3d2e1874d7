// Registration of components, assets and plain records, each once, in its .cpp:
//   LOOMWORK_COMPONENT(ActionWait, IAction);
//   LOOMWORK_ABSTRACT(IAction, Behaviour);
//   LOOMWORK_ASSET(DatabaseGeneral, IDatabase);
//   LOOMWORK_RECORD(TargetGameObject);           LOOMWORK_RECORD(HelperGetListVariable, HelperListVariable);
// The class's own `static void Fields(FieldList<T>&)` and `static void Methods(MethodList<T>&)`
// are collected; fields of registered bases come first.
#pragma once

#include <type_traits>
#include <typeindex>

#include "platform/reflection/fields.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

template <class T>
concept HasOwnFields = requires { &T::Fields; } && std::is_same_v<decltype(&T::Fields), void (*)(FieldList<T>&)>;
template <class T>
concept HasOwnMethods = requires { &T::Methods; } && std::is_same_v<decltype(&T::Methods), void (*)(MethodList<T>&)>;

template <class T, class Base = void>
bool RegisterType(TypeKind kind, const char* name) {
    TypeInfo& info = TypeOf<T>();
    info.name = name;
    info.qualifiedName = QualifiedTypeName(typeid(T));
    info.kind = kind;
    info.registered = true;
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "registered base must be a base class");
        info.base = &TypeOf<Base>();
        info.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (std::is_base_of_v<Object, T>) {
        info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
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
    TypeRegistry::Get().Add(info, std::type_index(typeid(T)));
    return true;
}

}  // namespace Loomwork::Platform

#define LOOMWORK_REG_CAT2_(a, b) a##b
#define LOOMWORK_REG_CAT_(a, b) LOOMWORK_REG_CAT2_(a, b)
#define LOOMWORK_REG_FIRST_(a, ...) a
#define LOOMWORK_REGISTER_(kind, ...)                                                                \
    [[maybe_unused]] static const bool LOOMWORK_REG_CAT_(loomworkRegistered_, __COUNTER__) =         \
        ::Loomwork::Platform::RegisterType<__VA_ARGS__>(::Loomwork::Platform::TypeKind::kind,         \
                                                        LOOMWORK_REG_STR_(LOOMWORK_REG_FIRST_(__VA_ARGS__)))
#define LOOMWORK_REG_STR2_(x) #x
#define LOOMWORK_REG_STR_(x) LOOMWORK_REG_STR2_(x)

#define LOOMWORK_COMPONENT(Class, Base) LOOMWORK_REGISTER_(Component, Class, Base)
#define LOOMWORK_ABSTRACT(Class, Base) LOOMWORK_REGISTER_(Abstract, Class, Base)
#define LOOMWORK_ASSET(Class, Base) LOOMWORK_REGISTER_(Asset, Class, Base)
#define LOOMWORK_RECORD(...) LOOMWORK_REGISTER_(Record, __VA_ARGS__)
