/*
 * Runs the type registration of the modules in list order, testing a name with FirstUseOf only
 * when the module has a registerTypes.
 */
#include "platform/scene/module.hpp"

#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

void RegisterTypes(std::span<const Module* const> modules) {
    TypeRegistry& registry = TypeRegistry::Get();
    for (const Module* module : modules)
        if (module->registerTypes && registry.FirstUseOf(module->name)) module->registerTypes(registry);
}

}  // namespace Loomwork::Platform
