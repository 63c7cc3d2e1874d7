/*
 * Puts the input state and the device facts into a runtime as services and runs the state from the
 * input phase: NewFrame at the begin order, Sample at the settle order, so that work registered
 * between the two feeds the current frame.
 */
#include "platform/input/module.hpp"

#include <memory>

#include "platform/input/device.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

namespace {
void RegisterInputTypes(TypeRegistry& registry) {
    LOOMWORK_RECORD(registry, CameraDevice);
    LOOMWORK_RECORD(registry, DeviceFacts);
}

void Install(Runtime& rt) {
    // The two phase callbacks below keep references to this state and to rt, so both must outlive
    // them.
    InputState& input = rt.services().Add(std::make_unique<InputState>());
    // Throws for a platform other than "mobile" or "desktop".
    rt.services().Add(std::make_unique<DeviceInfo>()).SetPlatform(rt.options().platform);
    rt.phases().Add(Phase::Input, INPUT_BEGIN_ORDER, "input.begin",
                    [&rt, &input] { input.NewFrame(rt.time().frameCount); });
    rt.phases().Add(Phase::Input, INPUT_SETTLE_ORDER, "input.settle",
                    [&rt, &input] { input.Sample(rt.time().unscaledDeltaTime); });
}
}  // namespace

const Module INPUT_MODULE{.name = "platform.input", .registerTypes = RegisterInputTypes, .install = Install};

}  // namespace Loomwork::Platform
