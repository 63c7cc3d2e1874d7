/*
 * Applies the general settings' render mode to the canvas beside this component, once, in Awake. A
 * missing canvas, missing settings or an unlisted mode leaves the canvas as it was.
 */
#include "core/canvas_render_mode.hpp"

#include "core/databases.hpp"
#include "core/hooks.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/register.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Core {

using Platform::Camera;
using Platform::Canvas;
using Mode = DatabaseGeneral::GENERAL_SCREEN_SPACE;

namespace {
Camera* HookedCamera() {
    // An existing hook decides alone: its result is returned even when null, without trying the
    // main camera.
    if (HookCamera* hook = HookCamera::Instance.get()) return hook->Get<Camera>();
    return Camera::main();
}
}  // namespace

void CanvasRenderMode::Awake() {
    Canvas* canvas = GetComponent<Canvas>();
    const DatabaseGeneral* general = DatabaseGeneral::Load();
    if (!canvas || !general) return;
    Camera* camera = HookedCamera();
    switch (general->generalRenderMode) {
        // Overlay returns before the assignment below, so worldCamera keeps its value.
        case Mode::ScreenSpaceOverlay: canvas->renderMode = Canvas::RenderMode::ScreenSpaceOverlay; return;
        case Mode::ScreenSpaceCamera: canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera; break;
        case Mode::WorldSpaceCamera: canvas->renderMode = Canvas::RenderMode::WorldSpace; break;
        default: return;
    }
    canvas->worldCamera = Platform::Ref<Camera>(camera);
}

}  // namespace Loomwork::Core
