// A UI button that reports a press as an event carrying its own object.
#pragma once

#include "core/actions.hpp"
#include "platform/ui/ui.hpp"

namespace Loomwork::Core {

class ButtonActions : public Platform::Selectable,
                      public Platform::IPointerClickHandler,
                      public Platform::ISubmitHandler {
public:
    using ButtonActionsEvent = Platform::EventHook<Ref<SceneObject>>;

    // The list that belongs to the button; what runs is whatever onClick is bound to.
    Ref<Actions> actions;
    ButtonActionsEvent onClick;

    // Makes sure the UI input system exists (the EventSystemManager).
    void Awake() override;
    // Fires onClick with the button's object when it is active and interactable.
    void Press();
    // Only the left button presses.
    void OnPointerClick(Platform::PointerEvent& event) override;
    // Presses, then shows the pressed state for the colour fade (unscaled time).
    void OnSubmit(Platform::UIEvent& event) override;

    static void Fields(Platform::FieldList<ButtonActions>& f);
    static void Methods(Platform::MethodList<ButtonActions>& m);

private:
    Routine FinishSubmit();
};

}  // namespace Loomwork::Core
