/*
 * Describes C++ types at run time and looks them up. Each TypeInfo links to its base, and the
 * lookups walk that chain, using `toBase` to turn an object pointer into the one the next class up
 * expects. TypeRegistry is the process-wide index over these descriptions, keyed by short name,
 * C++ type and dotted name. It stores pointers only, so a TypeInfo must outlive its registration.
 * FieldSpec edits a field already placed in a TypeInfo.
 */
#include "platform/reflection/type_info.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace Loomwork::Platform {

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Types are compared by address, which works because TypeOf keeps one TypeInfo per C++ type. A
    // type counts as being itself.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

void TypeInfo::ForEachField(void* self, const std::function<void(const FieldInfo&, void*)>& fn) const {
    // The recursion goes up before any own field is visited, which gives base-first order, and
    // each level receives a pointer already converted for it.
    if (base && toBase) base->ForEachField(toBase(self), fn);
    for (const FieldInfo& f : fields) fn(f, self);
}

void TypeInfo::ForEachField(const void* self, const std::function<void(const FieldInfo&, const void*)>& fn) const {
    // The const_cast is there only because `toBase` takes a plain void*; the callback still gets a
    // const pointer.
    if (base && toBase) base->ForEachField(static_cast<const void*>(toBase(const_cast<void*>(self))), fn);
    for (const FieldInfo& f : fields) fn(f, self);
}

const FieldInfo* TypeInfo::FindField(std::string_view field, void* self, void** adjusted) const {
    // The search starts at the most derived class, so its field hides a base field of the same
    // name. `*adjusted` is written only on a hit, and a null `self` stays null all the way up.
    for (const TypeInfo* t = this; t; t = t->base) {
        for (const FieldInfo& f : t->fields)
            if (f.name == field || (!f.renamedFrom.empty() && f.renamedFrom == field)) {
                if (adjusted) *adjusted = self;
                return &f;
            }
        if (!t->toBase) break;
        if (self) self = t->toBase(self);
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

// Looked up by index each time, since a reference into `fields` would dangle once another field is
// added and the vector reallocates.
FieldInfo& FieldSpec::Field() const { return info.fields[index]; }

FieldSpec& FieldSpec::Doc(const char* description) {
    Field().description = description;
    return *this;
}

FieldSpec& FieldSpec::Min(double min) {
    Field().min = min;
    return *this;
}

FieldSpec& FieldSpec::Max(double max) {
    Field().max = max;
    return *this;
}

FieldSpec& FieldSpec::RenamedFrom(const char* oldName) {
    Field().renamedFrom = oldName;
    return *this;
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo& info, std::type_index cppType) {
    // Adding the same TypeInfo again is harmless. A different one under a taken name throws before
    // the other two maps are touched.
    const auto [it, added] = byName.emplace(info.name, &info);
    if (!added && it->second != &info)
        throw std::logic_error("two classes registered as \"" + info.name + "\": " + it->second->qualifiedName +
                               " and " + info.qualifiedName);
    byType[cppType] = &info;
    byQualifiedName[info.qualifiedName] = &info;
}

const TypeInfo* TypeRegistry::FindQualified(std::string_view qualifiedName) const {
    auto it = byQualifiedName.find(std::string(qualifiedName));
    return it == byQualifiedName.end() ? nullptr : it->second;
}

void TypeRegistry::Reset() {
    // The TypeInfo objects survive a reset, so their flags and lists are emptied here as well as
    // the maps.
    for (const auto& [name, info] : byName) {
        info->registered = false;
        info->fields.clear();
        info->methods.clear();
    }
    byName.clear();
    byType.clear();
    byQualifiedName.clear();
    modules.clear();
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index cppType) const {
    auto it = byType.find(cppType);
    return it == byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : byName) out.push_back(info);
    // Hash map order is unspecified; sorting by the unique names makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

bool TypeRegistry::FirstUseOf(std::string_view module) {
    if (std::find(modules.begin(), modules.end(), module) != modules.end()) return false;
    modules.emplace_back(module);
    return true;
}

std::string QualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // C++ scope separators read as dots: Loomwork::Core::Actions -> Loomwork.Core.Actions.
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // For "A::B" the match at i = 1 writes one dot and the extra increment skips the second
        // colon, giving "A.B".
        if (name.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

const std::string& Object::GetTypeName() const {
    // A static empty string, because the function returns a reference even for an unregistered
    // type.
    static const std::string none;
    const TypeInfo* info = TypeRegistry::Get().Of(*this);
    return info ? info->name : none;
}

}  // namespace Loomwork::Platform
