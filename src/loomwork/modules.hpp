// Every layer of the runtime, lowest first: what a game hands to
// RuntimeOptions::modules to get the whole of Loomwork.
#pragma once

#include <span>

#include "platform/scene/module.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork {

std::span<const Platform::Module* const> Modules();

// `options` with every layer's module.
inline Platform::RuntimeOptions WithModules(Platform::RuntimeOptions options = {}) {
    options.modules.assign(Modules().begin(), Modules().end());
    return options;
}

}  // namespace Loomwork
