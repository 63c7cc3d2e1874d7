// Minimal UI: the event system and its pointer input module, UI events and
// their handler interfaces, the canvas, and the first widgets (Text,
// Selectable, Button).
//
// UI events go to components that implement a handler interface: any
// component can (a Selectable, an igniter waiting for clicks), and only
// active, enabled ones receive them. A pointer event travels up from the
// object it hit to the first object that has a handler for it.
//
// What the full toolkit adds grows from here: raycasters (UIRaycaster) that
// put objects under pointers, so the input module can send enter, exit, down,
// up, click and drag events itself; rectangle geometry on the canvas; images,
// sliders and toggles as further Graphic and Selectable kinds.
#pragma once

#include <map>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

class EventSystem;
class UIRaycaster;

// Pointer buttons as UI events number them.
LOOMWORK_ENUM(PointerButton, int, Left = 0, Right = 1, Middle = 2)

// Pointer ids: the mouse buttons are -1 (left), -2 (right) and -3 (middle);
// touches use their finger id.
inline constexpr int MOUSE_LEFT_POINTER = -1;
inline constexpr int MouseButtonPointerId(PointerButton b) { return -1 - static_cast<int>(b); }

// What a raycaster found under a pointer.
struct UIRaycastHit {
    Ref<SceneObject> object;
    Ref<UIRaycaster> raycaster;
    float distance = 0;
    Vec2 screenPosition;
    Vec3 worldPosition;

    bool isValid() const { return static_cast<bool>(object); }
};

// Any UI event. A handler that consumes it calls Use().
class UIEvent {
public:
    virtual ~UIEvent() = default;
    bool used = false;
    void Use() { used = true; }
    // The event system the event came through; null for scripted events.
    Ref<EventSystem> eventSystem;
};

// A pointer's state as the input module last saw it, handed to pointer handlers.
class PointerEvent : public UIEvent {
public:
    int pointerId = MOUSE_LEFT_POINTER;
    PointerButton button = PointerButton::Left;
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Vec2 scrollDelta;
    int clickCount = 0;
    float clickTime = 0;  // unscaled time of the last click
    bool eligibleForClick = false;
    bool dragging = false;
    Ref<SceneObject> pointerEnter;  // the object the pointer is over
    Ref<SceneObject> pointerPress;  // the object that took the press
    Ref<SceneObject> pointerDrag;
    UIRaycastHit currentRaycast;  // this frame's nearest hit
    UIRaycastHit pressRaycast;    // the hit when the press began
};

// Handler interfaces; a component implements the ones it wants.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEvent& event) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEvent& event) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEvent& event) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEvent& event) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEvent& event) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEvent& event) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEvent& event) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEvent& event) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(UIEvent& event) = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(UIEvent& event) = 0;
};
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(UIEvent& event) = 0;
};
class ICancelHandler {
public:
    virtual ~ICancelHandler() = default;
    virtual void OnCancel(UIEvent& event) = 0;
};

LOOMWORK_ENUM(MoveDirection, int, Left = 0, Up = 1, Right = 2, Down = 3, None = 4)

// A move of the selection: the navigation axes' raw values, and the
// direction of the larger one.
class AxisEvent : public UIEvent {
public:
    Vec2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};
class IMoveHandler {
public:
    virtual ~IMoveHandler() = default;
    virtual void OnMove(AxisEvent& event) = 0;
};

// Delivery of UI events to handlers.
struct UIEvents {
    // Calls `call(handler)` on every active, enabled component of `target`
    // that implements H, in component order. True when one did.
    template <class H, class F>
    static bool Send(SceneObject& target, F&& call);
    // The first object from `target` up its parents with an active, enabled H.
    template <class H>
    static SceneObject* FindHandler(SceneObject* target);
    // Sends to FindHandler<H>(target); returns the object that handled it.
    template <class H, class F>
    static SceneObject* SendUpwards(SceneObject& target, F&& call);
};

// Base of every UI component.
class UIBehaviour : public Behaviour {
public:
    bool IsActive() const { return isActiveAndEnabled(); }
};

// Finds what lies under a pointer. Enabled raycasters register with the
// runtime's UI state; the toolkit's graphic and physics raycasters derive.
class UIRaycaster : public UIBehaviour {
public:
    // Appends the hits under `event.position`.
    virtual void Raycast(const PointerEvent& event, std::vector<UIRaycastHit>& hits) = 0;
    // Hits of raycasters with a higher priority come first.
    virtual int priority() const { return 0; }

    void OnEnable() override;
    void OnDisable() override;
};

// Turns input into UI events; the event system runs the current module each frame.
class BaseInputModule : public UIBehaviour {
public:
    virtual void Process() = 0;
    // The object under the pointer as its last raycast found it; null when none.
    virtual SceneObject* ObjectUnderPointer(int /*pointerId*/) const { return nullptr; }
    bool IsPointerOverObject(int pointerId) const { return ObjectUnderPointer(pointerId) != nullptr; }
};

// Keeps a PointerEvent per pointer id (the mouse's three buttons, each touch).
class PointerInputModule : public BaseInputModule {
public:
    SceneObject* ObjectUnderPointer(int pointerId) const override;

protected:
    // The pointer's last event; null when the pointer has not been seen.
    PointerEvent* GetLastPointerEvent(int pointerId);
    const PointerEvent* GetLastPointerEvent(int pointerId) const;
    // The pointer's event, made when missing; `created` tells which.
    PointerEvent& GetPointerEvent(int pointerId, bool* created = nullptr);
    // Moves the pointer to `position` and raycasts there.
    void UpdatePointer(PointerEvent& event, Vec2 position);
    // Drops the touch pointers (ids 0 and up) whose finger is not in `down`.
    void ForgetLiftedTouches(const std::vector<int>& down);

private:
    std::map<int, PointerEvent> pointers;
};

// The mouse, the touches and the navigation buttons. Each frame it sends the
// selected object a move when a navigation axis is pressed, then a submit and
// a cancel when their buttons are, and tracks every pointer's position and the
// object under it. Until raycasters exist nothing is ever under a pointer.
class StandaloneInputModule : public PointerInputModule {
public:
    static constexpr const char* HORIZONTAL_AXIS = "Horizontal";
    static constexpr const char* VERTICAL_AXIS = "Vertical";
    static constexpr const char* SUBMIT_BUTTON = "Submit";
    static constexpr const char* CANCEL_BUTTON = "Cancel";

    void Process() override;

private:
    void SendNavigationEvents();
};

// The scene's UI event system: selection and the input module's frame.
class EventSystem : public UIBehaviour {
public:
    Ref<SceneObject> firstSelectedObject;  // selected when the system starts
    int pixelDragThreshold = 10;

    // The first enabled event system; null when none.
    static EventSystem* current();

    SceneObject* currentSelectedObject() const { return selected.get(); }
    // Deselects the current object (IDeselectHandler) and selects `object`
    // (ISelectHandler); a selection made from inside a selection is ignored.
    void SetSelectedObject(SceneObject* object);
    // The first enabled input module on the system's object.
    BaseInputModule* currentInputModule() const;
    bool IsPointerOverObject(int pointerId = MOUSE_LEFT_POINTER) const;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    static void Fields(FieldList<EventSystem>& f);

private:
    Ref<SceneObject> selected;
    bool selecting = false;
};

// The surface a UI hierarchy is drawn on, and how it is placed: over the
// screen, on a plane in front of a camera, or as an object in the world.
// Headless, nothing is drawn; the placement is what layout and pointer
// raycasts of the full toolkit read.
class Canvas : public Behaviour {
public:
    LOOMWORK_NESTED_ENUM(RenderMode, int, ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2)

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera of camera-space and world-space canvases (pointer rays come
    // from it); overlay canvases use none.
    Ref<Camera> worldCamera;
    // Canvases with a higher order are drawn, and take pointers, above lower ones.
    int sortingOrder = 0;

    static void Fields(FieldList<Canvas>& f);
};

// A UI element that draws something.
class Graphic : public UIBehaviour {
public:
    ColorRGBA color = ColorRGBA::white;
    bool raycastTarget = true;

    static void Fields(FieldList<Graphic>& f);
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;

    static void Fields(FieldList<Text>& f);
    static void Methods(MethodList<Text>& m);
};

// Tints and timing of a selectable's visual states.
struct SelectableColors {
    ColorRGBA normalColor = ColorRGBA::white;
    ColorRGBA highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    ColorRGBA pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    ColorRGBA selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    ColorRGBA disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;  // seconds of unscaled time

    static void Fields(FieldList<SelectableColors>& f);
};

// A widget the user can select and press. It tracks its visual state; the
// toolkit's transitions (tints, sprite swaps) override DoStateTransition.
class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    bool interactable = true;
    SelectableColors colors;
    Ref<Graphic> targetGraphic;

    // Whether it takes input: interactable (and, once canvas groups exist,
    // allowed by them).
    virtual bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value);
    SelectionState currentSelectionState() const;
    // Makes it the event system's selection.
    void Select();

    void OnPointerDown(PointerEvent& event) override;
    void OnPointerUp(PointerEvent& event) override;
    void OnPointerEnter(PointerEvent& event) override;
    void OnPointerExit(PointerEvent& event) override;
    void OnSelect(UIEvent& event) override;
    void OnDeselect(UIEvent& event) override;
    void OnEnable() override;
    void OnDisable() override;

    static void Fields(FieldList<Selectable>& f);
    static void Methods(MethodList<Selectable>& m);

protected:
    // Shows `state`; `instant` skips the fade.
    virtual void DoStateTransition(SelectionState /*state*/, bool /*instant*/) {}
    void EvaluateAndTransition(bool instant = false);

    bool isPointerInside = false;
    bool isPointerDown = false;
    bool hasSelection = false;
};

// A selectable that fires `onClick` when clicked with the left button or submitted.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    EventHook<> onClick;

    // Fires onClick when the button is active and interactable.
    void Press();

    void OnPointerClick(PointerEvent& event) override;
    void OnSubmit(UIEvent& event) override;

    static void Fields(FieldList<Button>& f);
    static void Methods(MethodList<Button>& m);

private:
    Routine FinishSubmit();
};

// The runtime's UI state: the event systems and raycasters that are enabled,
// and scripted pointer clicks.
class UIEventSystemState {
public:
    EventSystem* current() const;
    void Register(EventSystem& system);
    void Unregister(EventSystem& system);
    void Register(UIRaycaster& raycaster);
    void Unregister(UIRaycaster& raycaster);

    // Every enabled raycaster's hits at the event's position, nearest first
    // (higher-priority raycasters before lower ones).
    std::vector<UIRaycastHit> RaycastAll(const PointerEvent& event) const;

    // A click on `target` as if the pointer lay on it: pointer down, up and
    // click with `button`, each to the first handler from the object upwards.
    // Needs no event system. Returns whether a click handler took it.
    bool Click(SceneObject& target, PointerButton button = PointerButton::Left);

private:
    std::vector<Ref<EventSystem>> systems;
    std::vector<Ref<UIRaycaster>> raycasters;
};

// --- templates -----------------------------------------------------------------

template <class H, class F>
bool UIEvents::Send(SceneObject& target, F&& call) {
    bool any = false;
    // Index loop over a snapshot of pointers: a handler may add components.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target.Components())
        if (dynamic_cast<H*>(c.get())) receivers.emplace_back(c.get());
    for (const Ref<Component>& ref : receivers) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        call(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}

template <class H>
SceneObject* UIEvents::FindHandler(SceneObject* target) {
    for (SceneObject* o = target; o; o = o->transform().parent() ? &o->transform().parent()->sceneObject() : nullptr) {
        for (const auto& c : o->Components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return o;
    }
    return nullptr;
}

template <class H, class F>
SceneObject* UIEvents::SendUpwards(SceneObject& target, F&& call) {
    SceneObject* handler = FindHandler<H>(&target);
    if (handler) Send<H>(*handler, std::forward<F>(call));
    return handler;
}

}  // namespace Loomwork::Platform
