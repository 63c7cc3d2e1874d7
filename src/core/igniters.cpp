#include "core/igniters.hpp"

#include "core/trigger.hpp"
#include "platform/camera.hpp"
#include "platform/register.hpp"

namespace Loomwork::Core {

void IgniterOnDisable::OnDisable() {
    if (Trigger* t = GetTrigger()) t->NoteDisabling();
    ExecuteTrigger();
}

template <bool WhenVisible>
void IgniterVisibility<WhenVisible>::LateUpdate() {
    const Platform::Vec3 position = transform().position();
    bool now = false;
    for (const Platform::Camera* camera : Platform::FindObjectsOfType<Platform::Camera>())
        if (camera->Sees(position)) {
            now = true;
            break;
        }
    if (now == visible) return;
    visible = now;
    if (now == WhenVisible) ExecuteTrigger();
}

template class IgniterVisibility<true>;
template class IgniterVisibility<false>;

LOOMWORK_COMPONENT(IgniterStart, Igniter);
LOOMWORK_COMPONENT(IgniterOnEnable, Igniter);
LOOMWORK_COMPONENT(IgniterOnDisable, Igniter);
LOOMWORK_COMPONENT(IgniterVisible, Igniter);
LOOMWORK_COMPONENT(IgniterInvisible, Igniter);

}  // namespace Loomwork::Core
