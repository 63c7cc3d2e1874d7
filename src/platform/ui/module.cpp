#include "platform/ui/module.hpp"

#include <memory>
#include <stdexcept>

#include "platform/input/input.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Platform {

namespace {
void Install(Runtime& rt) {
    if (!rt.services().Find<InputState>())
        throw std::logic_error("the UI module needs the input module (Platform::INPUT_MODULE) before it");
    rt.services().Add(std::make_unique<UIEventSystemState>());
}
}  // namespace

const Module UI_MODULE{.name = "platform.ui", .install = Install};

}  // namespace Loomwork::Platform
