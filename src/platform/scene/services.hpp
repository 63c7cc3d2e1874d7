// The services a runtime owns above its scene model: input and device facts,
// the UI event system, and later physics, navigation, animation and audio.
// Each layer's Module::install adds its services; game code reaches them
// through their facades (Input::GetKey, Device::platform), which look them up
// by type in the current runtime's table.
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/base/type_key.hpp"

namespace Loomwork::Platform {

class ServiceTable {
public:
    ServiceTable() = default;
    ~ServiceTable() { Clear(); }
    ServiceTable(const ServiceTable&) = delete;
    ServiceTable& operator=(const ServiceTable&) = delete;

    // Takes `service` as the table's T. Throws std::logic_error naming the
    // type when the table has one already.
    template <class T>
    T& Add(std::unique_ptr<T> service);
    // The table's T; null when it has none.
    template <class T>
    T* Find() const;
    // The table's T. Throws std::logic_error naming the type, and the module
    // to add, when it has none.
    template <class T>
    T& Get() const;

    // Frees the services, the last added first.
    void Clear();

private:
    struct Entry {
        const void* key;
        void* service;
        void (*free)(void*);
    };
    [[noreturn]] static void Missing(const std::type_info& type);
    [[noreturn]] static void Duplicate(const std::type_info& type);

    std::vector<Entry> entries;
};

template <class T>
T& ServiceTable::Add(std::unique_ptr<T> service) {
    if (Find<T>()) Duplicate(typeid(T));
    T& added = *service;
    entries.push_back({TypeKey<T>(), service.release(), [](void* p) { delete static_cast<T*>(p); }});
    return added;
}

template <class T>
T* ServiceTable::Find() const {
    for (const Entry& e : entries)
        if (e.key == TypeKey<T>()) return static_cast<T*>(e.service);
    return nullptr;
}

template <class T>
T& ServiceTable::Get() const {
    if (T* service = Find<T>()) return *service;
    Missing(typeid(T));
}

}  // namespace Loomwork::Platform
