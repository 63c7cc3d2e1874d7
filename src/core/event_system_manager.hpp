// Keeps exactly one UI event system alive, with the scripting core's input
// module, and marks the main camera with the camera hook on every scene load.
#pragma once

#include "core/singleton.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Core {

using Platform::SceneObject;

// The standalone input module, with the object under a pointer as its last
// raycast found it.
class LoomworkStandaloneInputModule final : public Platform::StandaloneInputModule {
public:
    // Null when nothing is under the pointer (or the pointer was never seen).
    SceneObject* GameObjectUnderPointer(int pointerId) const { return ObjectUnderPointer(pointerId); }
    // The mouse's left button.
    SceneObject* GameObjectUnderPointer() const { return GameObjectUnderPointer(Platform::MOUSE_LEFT_POINTER); }
};

class EventSystemManager final : public Singleton<EventSystemManager> {
public:
    // The input module it made for its own event system.
    Ref<LoomworkStandaloneInputModule> inputModule;

    // Does nothing; triggers, UI igniters and buttons call it through
    // Instance so that the UI input system exists.
    void Wakeup() {}
    // The object under the pointer per the input module; null when none.
    SceneObject* GetPointerGameObject(int pointerId) const;
    // True when the object under the pointer is a UI element.
    bool IsPointerOverUI(int pointerId) const;

    // Replaces the scenes' event system and input module with its own
    // (keeping their first-selected object), and marks the main camera now
    // and after every scene load.
    void OnCreate() override;
    void OnDestroy() override;

private:
    // When there is no camera hook: adds one to the object tagged MainCamera,
    // else to the first camera found.
    static void HookMainCamera();

    Platform::ListenerId sceneLoadedListener = 0;
};

}  // namespace Loomwork::Core
