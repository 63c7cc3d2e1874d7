/*
 * Runs the UI's frame: the current EventSystem calls its input module, which sends navigation
 * events to the selected object, then moves each pointer and raycasts under it. The EventSystem
 * holds the selection, and changes to it reach widgets as OnSelect and OnDeselect, from which a
 * Selectable works out its visual state. Enabled event systems and raycasters are listed in the
 * runtime's UIEventSystemState, which ranks the raycast hits. The input module tracks pointers
 * without sending presses; Click() plays down, up and click by itself.
 */
#include "platform/ui/ui.hpp"

#include <algorithm>
#include <cmath>

#include "platform/input/input.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

namespace {
UIEventSystemState& UIState() { return Runtime::Require().services().Get<UIEventSystemState>(); }
}  // namespace

// --- raycasters and input modules ------------------------------------------------------

void UIRaycaster::OnEnable() { UIState().Register(*this); }
// A raycaster that overrides OnEnable or OnDisable has to call the base version, or the list that
// RaycastAll() walks stops following its enabled state.
void UIRaycaster::OnDisable() { UIState().Unregister(*this); }

PointerEvent* PointerInputModule::GetLastPointerEvent(int pointerId) {
    auto it = pointers.find(pointerId);
    return it == pointers.end() ? nullptr : &it->second;
}

const PointerEvent* PointerInputModule::GetLastPointerEvent(int pointerId) const {
    auto it = pointers.find(pointerId);
    return it == pointers.end() ? nullptr : &it->second;
}

// An existing entry is left untouched, so a pointer's state carries over from frame to frame. The
// returned reference stays valid while other pointers are added, since map nodes do not move.
PointerEvent& PointerInputModule::GetPointerEvent(int pointerId, bool* created) {
    auto [it, inserted] = pointers.try_emplace(pointerId);
    if (inserted) it->second.pointerId = pointerId;
    if (created) *created = inserted;
    return it->second;
}

void PointerInputModule::UpdatePointer(PointerEvent& event, Vec2 position) {
    // The delta needs the old position, so it is taken first: from (10, 5) to (13, 9) it is (3,
    // 4).
    event.delta = position - event.position;
    event.position = position;
    const std::vector<UIRaycastHit> hits = UIState().RaycastAll(event);
    // A miss stores an empty hit, so ObjectUnderPointer() does not go on reporting the object the
    // pointer has left.
    event.currentRaycast = hits.empty() ? UIRaycastHit{} : hits.front();
}

void PointerInputModule::ForgetLiftedTouches(const std::vector<int>& down) {
    std::erase_if(pointers, [&](const auto& entry) {
        // Mouse pointers have negative ids and are kept. With touches 0 and 2 stored and `down`
        // holding only 2, touch 0 is dropped.
        return entry.first >= 0 && std::find(down.begin(), down.end(), entry.first) == down.end();
    });
}

// Reads what the last UpdatePointer() stored and casts nothing itself; an id not seen yet gives
// null.
SceneObject* PointerInputModule::ObjectUnderPointer(int pointerId) const {
    const PointerEvent* event = GetLastPointerEvent(pointerId);
    return event ? event->currentRaycast.object.get() : nullptr;
}

void StandaloneInputModule::SendNavigationEvents() {
    EventSystem* system = EventSystem::current();
    SceneObject* selected = system ? system->currentSelectedObject() : nullptr;
    if (!selected) return;
    // A handler may destroy the object, so the later sends test this Ref; the raw pointer is used
    // only before the first handler runs.
    const Ref<SceneObject> target(selected);
    const InputState& input = Runtime::Require().services().Get<InputState>();
    // HasAxis comes first so that an axis or button the input state does not have counts as not
    // pressed.
    const auto pressed = [&](const char* button) { return input.HasAxis(button) && input.GetButtonDown(button); };
    if (pressed(HORIZONTAL_AXIS) || pressed(VERTICAL_AXIS)) {
        AxisEvent move;
        move.eventSystem = Ref<EventSystem>(system);
        move.moveVector = {input.HasAxis(HORIZONTAL_AXIS) ? input.GetAxisRaw(HORIZONTAL_AXIS) : 0.0f,
                           input.HasAxis(VERTICAL_AXIS) ? input.GetAxisRaw(VERTICAL_AXIS) : 0.0f};
        const Vec2 v = move.moveVector;
        // The larger axis wins and a tie goes to the vertical one: (-1, 0.5) is Left, (1, 1) is
        // Up. (0, 0) leaves None, and then no move is sent.
        if (std::abs(v.x) > std::abs(v.y))
            move.moveDir = v.x > 0 ? MoveDirection::Right : MoveDirection::Left;
        else if (v.y != 0)
            move.moveDir = v.y > 0 ? MoveDirection::Up : MoveDirection::Down;
        if (move.moveDir != MoveDirection::None)
            UIEvents::Send<IMoveHandler>(*selected, [&](IMoveHandler& h) { h.OnMove(move); });
    }
    // Each event goes to the object selected at the start, while it lives.
    UIEvent event;
    event.eventSystem = Ref<EventSystem>(system);
    if (target && pressed(SUBMIT_BUTTON))
        UIEvents::Send<ISubmitHandler>(*target, [&](ISubmitHandler& h) { h.OnSubmit(event); });
    if (target && pressed(CANCEL_BUTTON))
        UIEvents::Send<ICancelHandler>(*target, [&](ICancelHandler& h) { h.OnCancel(event); });
}

void StandaloneInputModule::Process() {
    SendNavigationEvents();
    const InputState& input = Runtime::Require().services().Get<InputState>();
    // Each mouse button has a pointer of its own, all at the same position, so press state can be
    // kept per button.
    for (PointerButton b : {PointerButton::Left, PointerButton::Right, PointerButton::Middle}) {
        bool created = false;
        PointerEvent& event = GetPointerEvent(MouseButtonPointerId(b), &created);
        event.button = b;
        // A new pointer starts where the mouse is, so its first delta is zero and not the distance
        // from the origin.
        if (created) event.position = input.mousePosition();
        UpdatePointer(event, input.mousePosition());
    }
    // Touches: one pointer per finger, forgotten once the finger is gone.
    std::vector<int> fingers;
    for (const Touch& t : input.touches()) {
        bool created = false;
        PointerEvent& event = GetPointerEvent(t.fingerId, &created);
        if (created) event.position = t.position;
        UpdatePointer(event, t.position);
        fingers.push_back(t.fingerId);
    }
    ForgetLiftedTouches(fingers);
}

// --- event system -----------------------------------------------------------------------

void EventSystem::Fields(FieldList<EventSystem>& f) {
    LOOMWORK_FIELD(f, firstSelectedObject);
    LOOMWORK_FIELD(f, pixelDragThreshold);
}

// Returns null when there is no runtime or no UI service, so widgets can ask for the event system
// without checking for either.
EventSystem* EventSystem::current() {
    Runtime* rt = Runtime::Current();
    const UIEventSystemState* ui = rt ? rt->services().Find<UIEventSystemState>() : nullptr;
    return ui ? ui->current() : nullptr;
}

void EventSystem::OnEnable() { UIState().Register(*this); }
void EventSystem::OnDisable() { UIState().Unregister(*this); }

void EventSystem::Start() {
    if (firstSelectedObject) SetSelectedObject(firstSelectedObject.get());
}

void EventSystem::Update() {
    // Several event systems may be enabled at once; only the current one processes input, or each
    // event would be sent more than once a frame.
    if (current() != this) return;
    if (BaseInputModule* module = currentInputModule()) module->Process();
}

// Looked up anew on each call, so when a module is disabled the next enabled one on the object
// takes over.
BaseInputModule* EventSystem::currentInputModule() const {
    for (BaseInputModule* m : sceneObject().GetComponents<BaseInputModule>())
        if (m->isActiveAndEnabled()) return m;
    return nullptr;
}

bool EventSystem::IsPointerOverObject(int pointerId) const {
    const BaseInputModule* module = currentInputModule();
    return module && module->IsPointerOverObject(pointerId);
}

void EventSystem::SetSelectedObject(SceneObject* object) {
    // Selecting the same object again sends nothing. `selecting` is set while handlers run, which
    // keeps them from starting a nested change.
    if (selecting || object == selected.get()) return;
    // Clears the flag on every way out, including a handler that throws; otherwise no later
    // selection would be accepted.
    struct Selecting {
        bool& flag;
        explicit Selecting(bool& f) : flag(f) { flag = true; }
        ~Selecting() { flag = false; }
    } scope(selecting);
    UIEvent event;
    event.eventSystem = Ref<EventSystem>(this);
    if (SceneObject* previous = selected.get())
        UIEvents::Send<IDeselectHandler>(*previous, [&](IDeselectHandler& h) { h.OnDeselect(event); });
    // Changed between the two sends: OnDeselect handlers still see the old object as selected,
    // OnSelect handlers already see the new one. A null object just clears the selection.
    selected = Ref<SceneObject>(object);
    if (object) UIEvents::Send<ISelectHandler>(*object, [&](ISelectHandler& h) { h.OnSelect(event); });
}

// --- widgets ----------------------------------------------------------------------------

void Canvas::Fields(FieldList<Canvas>& f) {
    LOOMWORK_FIELD(f, renderMode);
    LOOMWORK_FIELD(f, worldCamera);
    LOOMWORK_FIELD(f, sortingOrder);
}

void Graphic::Fields(FieldList<Graphic>& f) {
    LOOMWORK_FIELD(f, color);
    LOOMWORK_FIELD(f, raycastTarget);
}

void Text::Fields(FieldList<Text>& f) {
    LOOMWORK_FIELD(f, text);
    LOOMWORK_FIELD(f, fontSize);
}

void Text::Methods(MethodList<Text>& m) {
    m("SetText", [](Text& t, std::string value) { t.text = std::move(value); });
}

void SelectableColors::Fields(FieldList<SelectableColors>& f) {
    LOOMWORK_FIELD(f, normalColor);
    LOOMWORK_FIELD(f, highlightedColor);
    LOOMWORK_FIELD(f, pressedColor);
    LOOMWORK_FIELD(f, selectedColor);
    LOOMWORK_FIELD(f, disabledColor);
    LOOMWORK_FIELD(f, colorMultiplier);
    LOOMWORK_FIELD(f, fadeDuration);
}

void Selectable::Fields(FieldList<Selectable>& f) {
    LOOMWORK_FIELD(f, interactable);
    LOOMWORK_FIELD(f, colors);
    LOOMWORK_FIELD(f, targetGraphic);
}

void Selectable::Methods(MethodList<Selectable>& m) {
    m("Select", [](Selectable& s) { s.Select(); });
    m("SetInteractable", [](Selectable& s, bool value) { s.SetInteractable(value); });
}

void Selectable::SetInteractable(bool value) {
    if (interactable == value) return;
    interactable = value;
    if (!value) {
        EventSystem* system = EventSystem::current();
        // `interactable` is already false here, so the OnDeselect this sends evaluates to Disabled
        // and not to a state in between.
        if (system && system->currentSelectedObject() == &sceneObject()) system->SetSelectedObject(nullptr);
    }
    EvaluateAndTransition();
}

// The order of the tests is the priority. A selected widget held down under the pointer is
// Pressed, on release it is Selected, and it shows Highlighted only once it is no longer selected.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown) return SelectionState::Pressed;
    if (hasSelection) return SelectionState::Selected;
    if (isPointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    // An inactive widget gets no transition from here, which is why OnDisable() calls
    // DoStateTransition() directly.
    if (IsActive()) DoStateTransition(currentSelectionState(), instant);
}

void Selectable::Select() {
    if (EventSystem* system = EventSystem::current()) system->SetSelectedObject(&sceneObject());
}

void Selectable::OnPointerDown(PointerEvent& event) {
    if (event.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even when not interactable: the state stays Disabled, but turns to Pressed if the
    // widget becomes interactable during the press.
    isPointerDown = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEvent& event) {
    if (event.button != PointerButton::Left) return;
    isPointerDown = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEvent&) {
    isPointerInside = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEvent&) {
    isPointerInside = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(UIEvent&) {
    hasSelection = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(UIEvent&) {
    hasSelection = false;
    EvaluateAndTransition();
}

void Selectable::OnEnable() { EvaluateAndTransition(true); }

void Selectable::OnDisable() {
    // Disabled components receive no UI events, so an up, exit or deselect could be missed;
    // without this reset the widget could come back looking pressed.
    isPointerInside = isPointerDown = hasSelection = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Button::Fields(FieldList<Button>& f) { LOOMWORK_FIELD(f, onClick); }

void Button::Methods(MethodList<Button>& m) {
    m("Press", [](Button& b) { b.Press(); });
}

void Button::Press() {
    // Checked here as well as on event delivery, because the "Press" method can be called without
    // any event.
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEvent& event) {
    if (event.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(UIEvent&) {
    Press();
    // An onClick listener may have disabled the button or made it non-interactable; then the
    // pressed look is skipped.
    if (!IsActive() || !IsInteractable()) return;
    // A submit has no pointer up to end it, so the pressed look is shown directly, without setting
    // isPointerDown, and FinishSubmit() ends it.
    DoStateTransition(SelectionState::Pressed, false);
    StartCoroutine(FinishSubmit());
}

Routine Button::FinishSubmit() {
    // Waits in real time, 0.1 seconds with the default colors, so a scaled or stopped game clock
    // does not hold the button down. The state is then worked out afresh, for example Selected.
    co_yield WaitForSecondsRealtime{colors.fadeDuration};
    EvaluateAndTransition();
}

// --- the runtime's UI state ----------------------------------------------------------------

namespace {
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    // Dead references are swept out on each change to the list, and an item already in it is not
    // added twice. New items go to the end, so the list keeps the order of enabling.
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.emplace_back(&item);
}
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r == &item; });
}
}  // namespace

// The first in order of enabling wins. A system that is disabled and enabled again moves to the
// back of the list.
EventSystem* UIEventSystemState::current() const {
    for (const Ref<EventSystem>& s : systems)
        if (s && s->isActiveAndEnabled()) return s.get();
    return nullptr;
}

void UIEventSystemState::Register(EventSystem& system) { AddOnce(systems, system); }
void UIEventSystemState::Unregister(EventSystem& system) { RemoveFrom(systems, system); }
void UIEventSystemState::Register(UIRaycaster& raycaster) { AddOnce(raycasters, raycaster); }
void UIEventSystemState::Unregister(UIRaycaster& raycaster) { RemoveFrom(raycasters, raycaster); }

std::vector<UIRaycastHit> UIEventSystemState::RaycastAll(const PointerEvent& event) const {
    std::vector<UIRaycastHit> hits;
    if (raycasters.empty()) return hits;
    std::vector<std::pair<int, UIRaycastHit>> ranked;
    for (const Ref<UIRaycaster>& r : raycasters) {
        UIRaycaster* raycaster = r.get();
        if (!raycaster || !raycaster->isActiveAndEnabled()) continue;
        std::vector<UIRaycastHit> found;
        raycaster->Raycast(event, found);
        for (UIRaycastHit& hit : found) {
            // Filled in here for every hit, so a raycaster need not set it.
            hit.raycaster = r;
            ranked.emplace_back(raycaster->priority(), std::move(hit));
        }
    }
    // Priority outranks distance: a hit of priority 1 at distance 9 comes before one of priority 0
    // at distance 2. The sort is stable, so full ties keep the order of registration, then the
    // order in which the raycaster reported them.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.distance < b.second.distance;
    });
    for (auto& [priority, hit] : ranked)
        if (hit.isValid()) hits.push_back(std::move(hit));
    return hits;
}

bool UIEventSystemState::Click(SceneObject& target, PointerButton button) {
    Runtime& rt = Runtime::Require();
    PointerEvent event;
    event.pointerId = MouseButtonPointerId(button);
    event.button = button;
    // Null when no event system is enabled; the click works without one.
    event.eventSystem = Ref<EventSystem>(current());
    event.position = event.pressPosition = rt.services().Get<InputState>().mousePosition();
    event.currentRaycast.object = Ref<SceneObject>(&target);
    event.currentRaycast.screenPosition = event.position;
    event.pressRaycast = event.currentRaycast;
    event.pointerEnter = Ref<SceneObject>(&target);
    event.eligibleForClick = true;
    event.clickCount = 1;
    event.clickTime = static_cast<float>(rt.time().unscaledTime);

    // The press goes to the first down handler upwards, else to the click
    // handler; the click only when the press and the click land on the same object.
    SceneObject* pressed =
        UIEvents::SendUpwards<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(event); });
    // Lets a component that handles only clicks still be clicked, as the press then lands on it.
    if (!pressed) pressed = UIEvents::FindHandler<IPointerClickHandler>(&target);
    event.pointerPress = Ref<SceneObject>(pressed);
    if (pressed) UIEvents::Send<IPointerUpHandler>(*pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(event); });
    // Looked up again because the down and up handlers may have disabled or removed the click
    // handler found before.
    SceneObject* clicked = UIEvents::FindHandler<IPointerClickHandler>(&target);
    // If a child handles the press and only its parent handles clicks, the two objects differ and
    // there is no click. A down or up handler can also call it off by clearing eligibleForClick.
    if (!clicked || clicked != pressed || !event.eligibleForClick) return false;
    return UIEvents::Send<IPointerClickHandler>(*clicked, [&](IPointerClickHandler& h) { h.OnPointerClick(event); });
}

}  // namespace Loomwork::Platform
