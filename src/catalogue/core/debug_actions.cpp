#include "catalogue/core/debug_actions.hpp"

#include <nlohmann/json.hpp>

#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"
#include "platform/diagnostics/trace.hpp"

namespace Loomwork::Core {

namespace {
void TraceMarker(const char* event, const IAction& step) {
    if (Platform::Trace::Enabled()) Platform::Trace::Emit(event, {{"object", step.sceneObject().name}});
}
}  // namespace

bool ActionDebugMessage::InstantExecute(Ref<SceneObject>, ActionSpan, int) {
    switch (logType) {
        case LogType::WARNING: Platform::Log::Warning(message, this); break;
        case LogType::ERROR: Platform::Log::Error(message, this); break;
        case LogType::NORMAL:
        default: Platform::Log::Info(message, this); break;
    }
    return true;
}

void ActionDebugMessage::Fields(Platform::FieldList<ActionDebugMessage>& f) {
    f("logType", &ActionDebugMessage::logType);
    f("message", &ActionDebugMessage::message);
}

bool ActionDebugName::InstantExecute(Ref<SceneObject> target, ActionSpan, int) {
    const SceneObject* object = _object.GetGameObject(target);
    Platform::Log::Info(object ? object->name : "(none)", this);
    return true;
}

bool ActionDebugBreak::InstantExecute(Ref<SceneObject>, ActionSpan, int) {
    if (isEnabled) TraceMarker("debug-break", *this);
    return true;
}

bool ActionDebugPause::InstantExecute(Ref<SceneObject>, ActionSpan, int) {
    TraceMarker("debug-pause", *this);
    return true;
}

LOOMWORK_COMPONENT(ActionDebugMessage, IAction);
LOOMWORK_COMPONENT(ActionDebugName, IAction);
LOOMWORK_COMPONENT(ActionDebugBreak, IAction);
LOOMWORK_COMPONENT(ActionDebugPause, IAction);
LOOMWORK_COMPONENT(ActionDebugBeep, IAction);

}  // namespace Loomwork::Core
