/*
 * Carries out the debug steps within a single call each, sending text to the log or an event to
 * the trace, and returns true so that the list goes on in every case.
 */
#include "catalogue/core/debug_actions.hpp"

#include <nlohmann/json.hpp>

#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

namespace {
// With tracing off nothing is emitted and the event's data isn't built.
void TraceMarker(const char* event, const IAction& step) {
    if (Platform::Trace::Enabled()) Platform::Trace::Emit(event, {{"object", step.sceneObject().name}});
}
}  // namespace

bool ActionDebugMessage::OnInstantExecute(const ActionContext&) {
    switch (logType) {
        case LogType::WARNING: Platform::Log::Warning(message, this); break;
        case LogType::ERROR: Platform::Log::Error(message, this); break;
        // A number outside the enum, as loaded data might hold, is logged as plain information.
        case LogType::NORMAL:
        default: Platform::Log::Info(message, this); break;
    }
    return true;
}

void ActionDebugMessage::Fields(Platform::FieldList<ActionDebugMessage>& f) {
    LOOMWORK_FIELD(f, logType);
    LOOMWORK_FIELD(f, message);
}

bool ActionDebugName::OnInstantExecute(const ActionContext& context) {
    const SceneObject* object = _object.GetGameObject(context.target);
    Platform::Log::Info(object ? object->name : "(none)", this);
    return true;
}

bool ActionDebugBreak::OnInstantExecute(const ActionContext&) {
    // A disabled step leaves no mark but still counts as done.
    if (isEnabled) TraceMarker("debug-break", *this);
    return true;
}

bool ActionDebugPause::OnInstantExecute(const ActionContext&) {
    TraceMarker("debug-pause", *this);
    return true;
}

void ActionDebugName::Fields(Platform::FieldList<ActionDebugName>& f) { LOOMWORK_FIELD(f, _object); }

void ActionDebugBreak::Fields(Platform::FieldList<ActionDebugBreak>& f) { LOOMWORK_FIELD(f, isEnabled); }

}  // namespace Loomwork::Core
