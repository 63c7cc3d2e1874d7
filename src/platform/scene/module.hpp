// A layer's contribution to a runtime. Each layer above the scene model
// exports one Module; a game hands the list to RuntimeOptions::modules, lowest
// layer first, and the runtime installs them in that order. Nothing registers
// itself from a static initialiser, so linking the libraries needs no
// linker options and every runtime is built from what it was given.
#pragma once

#include <span>
#include <string_view>

namespace Loomwork::Platform {

class Runtime;
class TypeRegistry;

struct Module {
    std::string_view name;
    // Registers the layer's classes. Called once per process for each
    // module, the first time a runtime is given it.
    void (*registerTypes)(TypeRegistry& registry) = nullptr;
    // Adds the layer's services and frame phases to a new runtime.
    void (*install)(Runtime& runtime) = nullptr;
    // Resets the process-wide statics the layer's classes name (blocking
    // flags, registers). Called when each runtime starts and when it ends.
    void (*resetStatics)() = nullptr;
    // Runs once per runtime at its first frame, before the scene step (the
    // save manager reading the profile table). An error escaping it is logged
    // and the next module's runs.
    void (*startup)() = nullptr;
};

// Registers the classes of each module not registered yet. A runtime does it
// for its modules; tools that read stored records without running a game
// call it themselves.
void RegisterTypes(std::span<const Module* const> modules);

}  // namespace Loomwork::Platform
