#include "core/event_system_manager.hpp"

#include "core/hooks.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

void EventSystemManager::OnCreate() {
    // The scene's own event system and standard input module make way; the
    // new system keeps the scene's first-selected object.
    Ref<SceneObject> firstSelected;
    if (auto* existing = Platform::FindObjectOfType<Platform::EventSystem>(true)) {
        firstSelected = existing->firstSelectedObject;
        existing->SetEnabled(false);
        Platform::Destroy(existing);
    }
    if (auto* module = Platform::FindObjectOfType<Platform::StandaloneInputModule>(true)) {
        module->SetEnabled(false);
        Platform::Destroy(module);
    }
    SceneObject& self = sceneObject();
    Platform::EventSystem& system = self.AddComponent<Platform::EventSystem>();
    system.firstSelectedObject = firstSelected;
    inputModule = Ref<LoomworkStandaloneInputModule>(&self.AddComponent<LoomworkStandaloneInputModule>());

    // The scenes already loaded count as loaded now: a manager made after the
    // first scene's notification still marks its camera. (The raycasters a
    // camera needs for UI pointer events come with the UI toolkit.)
    HookMainCamera();
    sceneLoadedListener = Platform::Runtime::Require().sceneLoaded.AddListener(
        [](const Platform::Scene&, Platform::LoadSceneMode) { HookMainCamera(); }, this);
}

void EventSystemManager::OnDestroy() {
    if (Platform::Runtime* rt = Platform::Runtime::Current()) rt->sceneLoaded.RemoveListener(sceneLoadedListener);
}

void EventSystemManager::HookMainCamera() {
    if (HookCamera::Instance) return;
    SceneObject* camera = Platform::FindWithTag("MainCamera");
    if (!camera)
        if (Platform::Camera* first = Platform::FindObjectOfType<Platform::Camera>()) camera = &first->sceneObject();
    if (camera) camera->AddComponent<HookCamera>();
}

SceneObject* EventSystemManager::GetPointerGameObject(int pointerId) const {
    const LoomworkStandaloneInputModule* module = inputModule.get();
    return module ? module->GameObjectUnderPointer(pointerId) : nullptr;
}

// Until the toolkit's rectangle geometry exists, an object counts as a UI
// element when it carries a UI component.
bool EventSystemManager::IsPointerOverUI(int pointerId) const {
    const SceneObject* object = GetPointerGameObject(pointerId);
    return object && object->GetComponent<Platform::UIBehaviour>() != nullptr;
}

}  // namespace Loomwork::Core
