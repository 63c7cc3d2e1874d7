/*
 * Turns pointer clicks and submit input into one onClick event carrying the button's object. Both
 * handlers go through Press, which drops the press while the button is inactive or not
 * interactable; a submit adds a timed pressed look.
 */
#include "core/button_actions.hpp"

#include "core/event_system_manager.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

void ButtonActions::Awake() {
    if (!Platform::Application::isPlaying()) return;
    if (EventSystemManager* manager = EventSystemManager::Instance()) manager->Wakeup();
}

void ButtonActions::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke(Ref<SceneObject>(&sceneObject()));
}

void ButtonActions::OnPointerClick(Platform::PointerEvent& event) {
    if (event.button != Platform::PointerButton::Left) return;
    Press();
}

void ButtonActions::OnSubmit(Platform::UIEvent&) {
    Press();
    // Checked again because a handler of onClick may have disabled the button during Press.
    if (!IsActive() || !IsInteractable()) return;
    DoStateTransition(SelectionState::Pressed, false);
    StartCoroutine(FinishSubmit());
}

Routine ButtonActions::FinishSubmit() {
    // Waits in real time, so a zero time scale does not hold the pressed look.
    co_yield Platform::WaitForSecondsRealtime{colors.fadeDuration};
    EvaluateAndTransition();
}

void ButtonActions::Fields(Platform::FieldList<ButtonActions>& f) {
    LOOMWORK_FIELD(f, actions);
    LOOMWORK_FIELD(f, onClick);
}

void ButtonActions::Methods(Platform::MethodList<ButtonActions>& m) {
    m("Press", [](ButtonActions& b) { b.Press(); });
}

}  // namespace Loomwork::Core
