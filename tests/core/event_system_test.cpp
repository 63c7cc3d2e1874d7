// The UI event-system manager: one event system with the core's input module,
// the main camera marked on every scene load (the first one included), and
// the object under a pointer.
#include "core/event_system_manager.hpp"
#include "core/hooks.hpp"
#include "platform/input/input.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/register.hpp"
#include "platform/ui/ui.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

// Puts `hit` under every pointer.
class StubRaycaster final : public UIRaycaster {
public:
    Ref<SceneObject> hit;
    // The pointer event is ignored, and an empty hit reports nothing, as if the pointer were over
    // bare background.
    void Raycast(const PointerEvent&, std::vector<UIRaycastHit>& hits) override {
        if (!hit) return;
        UIRaycastHit h;
        h.object = hit;
        hits.push_back(h);
    }
};

using EventSystemTest = CoreTest;

TEST_F(EventSystemTest, ReplacesTheScenesEventSystemAndKeepsItsFirstSelectedObject) {
    // The Trigger on "T" is there to make the manager while the scene loads; the test itself does
    // not ask for it until afterwards. The scene brings its own event system and input module for
    // the manager to replace.
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "UI", "components": [
        {"type": "EventSystem", "firstSelectedObject": {"ref": "start"}},
        {"type": "StandaloneInputModule"}]},
      {"id": "start", "name": "Start", "components": [{"type": "Button"}]},
      {"name": "T", "components": [{"type": "Trigger"}]}]})"));
    EventSystemManager* manager = EventSystemManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->sceneObject().name, "Loomwork.Core.EventSystemManager(singleton)");
    // The components are removed from the scene's object, but the object itself stays. The
    // replacement event system lives on the manager's own object.
    EXPECT_EQ(Object("UI").GetComponent<EventSystem>(), nullptr);
    EXPECT_EQ(Object("UI").GetComponent<StandaloneInputModule>(), nullptr);
    EventSystem* system = manager->sceneObject().GetComponent<EventSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(EventSystem::current(), system);
    // The reference is carried over from the removed event system. It becomes the current
    // selection later, which is why that check waits for a frame.
    EXPECT_EQ(system->firstSelectedObject.get(), &Object("Start"));
    ASSERT_TRUE(manager->inputModule);
    EXPECT_EQ(system->currentInputModule(), manager->inputModule.get());
    Frames(1);
    EXPECT_EQ(system->currentSelectedObject(), &Object("Start"));
}

TEST_F(EventSystemTest, MarksTheMainCameraOnEverySceneLoadTheFirstIncluded) {
    struct Case {
        const char* name;
        const char* objects;
        const char* hooked;  // "" for none
    };
    // In the first row "Side" comes before "Main", so choosing "Main" shows that the tag outranks
    // the order of the objects. In the second an object without a camera comes first and must be
    // passed over.
    const std::vector<Case> cases = {
        {"the object tagged MainCamera", R"([{"name": "Side", "components": [{"type": "Camera"}]},
            {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}])",
         "Main"},
        {"else the first camera", R"([{"name": "Plain"}, {"name": "Side", "components": [{"type": "Camera"}]}])",
         "Side"},
        {"no camera, no hook", R"([{"name": "Plain"}])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HookCamera::Instance is shared state. Starting again keeps the camera hooked in one row
        // from being found in the next, which matters most for the last row, where none may be
        // set.
        Start({});
        Json objects = Json::parse(c.objects);
        // Added to each row so that the manager exists during the load.
        objects.push_back({{"name", "T"}, {"components", {{{"type", "Trigger"}}}}});
        LoadLevel(Json{{"objects", objects}});
        // Tests the first character: the empty text of the last row selects the branch that
        // expects no hook.
        if (*c.hooked) {
            ASSERT_TRUE(HookCamera::Instance);
            EXPECT_EQ(HookCamera::Instance->sceneObject().name, c.hooked);
        } else {
            EXPECT_FALSE(HookCamera::Instance);
        }
    }
}

TEST_F(EventSystemTest, AManagerMadeAfterTheFirstSceneLoadStillMarksItsCamera) {
    // No Trigger: nothing makes the manager while the scene loads.
    LoadLevel(Json::parse(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]}]})"));
    EXPECT_FALSE(HookCamera::Instance);
    // Instance() makes the manager here, after the load it would normally react to. By the time
    // Wakeup() returns, the camera of the scene already loaded carries the hook.
    EventSystemManager::Instance()->Wakeup();
    ASSERT_TRUE(HookCamera::Instance);
    EXPECT_EQ(HookCamera::Instance->sceneObject().name, "Cam");

    // A later scene without a hooked camera gets one on its load.
    Destroy(Object("Cam"));
    // "NextCam" has no tag and no hook of its own, so finding it hooked shows that the late
    // manager also reacts to later loads.
    rt->RegisterScene("Next", Json::parse(R"({"objects": [{"name": "NextCam", "components": [{"type": "Camera"}]}]})"),
                      "next.json");
    rt->LoadScene("Next");
    Frames(1);
    ASSERT_TRUE(HookCamera::Instance);
    EXPECT_EQ(HookCamera::Instance->sceneObject().name, "NextCam");
}

TEST_F(EventSystemTest, TheObjectUnderAPointer) {
    EventSystemManager& manager = *EventSystemManager::Instance();
    // Asked before any frame has run and with nothing to hit: the answers are null and false, not
    // a failure.
    EXPECT_EQ(manager.GetPointerGameObject(MOUSE_LEFT_POINTER), nullptr);
    EXPECT_FALSE(manager.IsPointerOverUI(MOUSE_LEFT_POINTER));

    SceneObject& sign = SceneObject::Create("Sign");
    SceneObject& button = SceneObject::Create("Button");
    // The Button component is what makes this object count as UI. "Sign" has no such component, so
    // it is found under the pointer but does not count as being over UI.
    button.AddComponent<Button>();
    StubRaycaster& raycaster = SceneObject::Create("Raycaster").AddComponent<StubRaycaster>();
    raycaster.hit = Ref<SceneObject>(&sign);
    rt->services().Get<InputState>().SetMousePosition({100, 100});
    Frames(1);
    EXPECT_EQ(manager.inputModule->GameObjectUnderPointer(), &sign);
    EXPECT_EQ(manager.GetPointerGameObject(MOUSE_LEFT_POINTER), &sign);
    EXPECT_FALSE(manager.IsPointerOverUI(MOUSE_LEFT_POINTER));  // a scene object, not a UI element
    raycaster.hit = Ref<SceneObject>(&button);
    // The change of hit is seen once a frame has run the raycast again, so a frame comes between
    // setting it and asking.
    Frames(1);
    EXPECT_TRUE(manager.IsPointerOverUI(MOUSE_LEFT_POINTER));
    EXPECT_EQ(manager.GetPointerGameObject(7), nullptr);  // a finger never seen
}

}  // namespace
}  // namespace Loomwork::Core::Testing
