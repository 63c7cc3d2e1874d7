/*
 * Plugs the UI layer into a runtime in two steps: one function registers its component and record
 * types, the other adds the UIEventSystemState service. Event systems and raycasters enter
 * themselves in that service when they are enabled, so it has to be installed before then.
 */
#include "platform/ui/module.hpp"

#include <memory>
#include <stdexcept>

#include "platform/input/input.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Platform {

namespace {
void RegisterUITypes(TypeRegistry& registry) {
    // Bases stand above the types that derive from them; keep that order when adding one.
    LOOMWORK_ABSTRACT(registry, UIBehaviour, Behaviour);
    LOOMWORK_ABSTRACT(registry, UIRaycaster, UIBehaviour);
    LOOMWORK_ABSTRACT(registry, BaseInputModule, UIBehaviour);
    LOOMWORK_ABSTRACT(registry, PointerInputModule, BaseInputModule);
    LOOMWORK_COMPONENT(registry, StandaloneInputModule, PointerInputModule);
    LOOMWORK_COMPONENT(registry, EventSystem, UIBehaviour);
    LOOMWORK_COMPONENT(registry, Canvas, Behaviour);
    LOOMWORK_ABSTRACT(registry, Graphic, UIBehaviour);
    LOOMWORK_COMPONENT(registry, Text, Graphic);
    LOOMWORK_RECORD(registry, SelectableColors);
    LOOMWORK_COMPONENT(registry, Selectable, UIBehaviour);
    LOOMWORK_COMPONENT(registry, Button, Selectable);
}

void Install(Runtime& rt) {
    // Fails at install, before the input module's first Process() would ask for InputState.
    if (!rt.services().Find<InputState>())
        throw std::logic_error("the UI module needs the input module (Platform::INPUT_MODULE) before it");
    rt.services().Add(std::make_unique<UIEventSystemState>());
}
}  // namespace

const Module UI_MODULE{.name = "platform.ui", .registerTypes = RegisterUITypes, .install = Install};

}  // namespace Loomwork::Platform
