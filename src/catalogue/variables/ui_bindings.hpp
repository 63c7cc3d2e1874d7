// UI widgets bound to a variable. The text label is the one widget the engine
// layer has so far; the input field, slider, vector slider and toggle bindings
// come with those widgets.
#pragma once

#include <string>

#include "platform/ui/ui.hpp"
#include "variables/properties.hpp"
#include "variables/variable_subscription.hpp"

namespace Loomwork::Variables {

// A text label showing a variable: `format` with every "{0}" replaced by the
// variable's text form in the current culture, or `format` itself when it has
// no "{0}". It follows the variable's changes while enabled (the reference is
// resolved with the label's own object as invoker) and stops listening when
// disabled or destroyed.
class TextVariable final : public Platform::Text {
public:
    std::string format = "Variable: {0}";
    VariableProperty variable;

    void Awake() override;
    void OnEnable() override;
    // Shows the value once more, then stops listening.
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationQuit() override { exitingApplication = true; }

    void UpdateText();

    static void Fields(Platform::FieldList<TextVariable>& f);

private:
    // Shows the value and listens, replacing any earlier listening (the label
    // is both created and enabled before its first frame).
    void Bind();
    bool InPlay() const;

    bool exitingApplication = false;
    VariableSubscription listening;
};

}  // namespace Loomwork::Variables
