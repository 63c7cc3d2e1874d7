/*
 * Keeps a label's text in step with a variable. Awake and OnEnable both go through Bind, which
 * refreshes the text and then subscribes in the way the variable's type calls for; later changes
 * come back as calls to UpdateText. All of this is held back outside play and while the
 * application is quitting.
 */
#include "catalogue/variables/ui_bindings.hpp"

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Variables {

namespace {
constexpr std::string_view PLACEHOLDER = "{0}";
}

bool TextVariable::InPlay() const {
    return Platform::Application::isPlaying() && !exitingApplication && !Platform::Application::isQuitting();
}

void TextVariable::Awake() {
    if (InPlay()) Bind();
}

void TextVariable::OnEnable() {
    if (InPlay()) Bind();
}

void TextVariable::OnDisable() {
    if (!InPlay()) return;
    UpdateText();
    listening.Stop();
}

// Stops without asking InPlay, so it also ends a subscription that OnDisable left running because
// the application was quitting.
void TextVariable::OnDestroy() { listening.Stop(); }

void TextVariable::Bind() {
    UpdateText();
    listening.Stop();
    const Ref<SceneObject> self(&sceneObject());
    switch (variable.variableType) {
        case VariableProperty::GetVarType::GlobalVariable:
        case VariableProperty::GetVarType::LocalVariable: {
            // The id is looked up at the time of the change, and an empty id matches nothing, so
            // an unnamed reference causes no refresh.
            auto changed = [this](const std::string& changedName) {
                const std::string id = variable.GetVariableID();
                if (!id.empty() && changedName == id) UpdateText();
            };
            if (variable.variableType == VariableProperty::GetVarType::GlobalVariable) {
                if (variable.global.name) listening.ListenGlobal(*variable.global.name, changed, this);
            } else {
                listening.ListenLocal(variable.local.GetGameObject(self), variable.local.name, changed, this);
            }
            break;
        }
        case VariableProperty::GetVarType::ListVariable:
            listening.ListenList(
                variable.list.GetGameObject(self),
                [this](std::int32_t, const AnyValue&, const AnyValue&) { UpdateText(); }, this);
            break;
    }
}

void TextVariable::UpdateText() {
    // Without a placeholder the variable is not read at all.
    if (format.find(PLACEHOLDER) == std::string::npos) {
        text = format;
        return;
    }
    const std::string value = variable.Get(Ref<SceneObject>(&sceneObject())).ToString();
    std::string out;
    size_t start = 0;
    // The search runs over `format`, not over the output, so a value that itself contains "{0}" is
    // not expanded again. "HP {0}!" with the value 7 copies "HP ", adds "7", moves `start` to 6
    // and ends with "!".
    for (size_t at = format.find(PLACEHOLDER); at != std::string::npos; at = format.find(PLACEHOLDER, start)) {
        out.append(format, start, at - start);
        out += value;
        start = at + PLACEHOLDER.size();
    }
    out.append(format, start, std::string::npos);
    text = std::move(out);
}

void TextVariable::Fields(Platform::FieldList<TextVariable>& f) {
    LOOMWORK_FIELD(f, format);
    LOOMWORK_FIELD(f, variable);
}

}  // namespace Loomwork::Variables
