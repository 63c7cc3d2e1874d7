// Debug steps: messages to the log, and markers for a debugging session.
#pragma once

#include <string>

#include "core/action.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Core {

// Writes `message` to the log at its level, with the step as context.
class ActionDebugMessage final : public IAction {
public:
    LOOMWORK_NESTED_ENUM(LogType, int32_t, NORMAL = 0, WARNING = 1, ERROR = 2)

    LogType logType = LogType::NORMAL;
    std::string message = "debug message";

    static void Fields(Platform::FieldList<ActionDebugMessage>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Writes the name of the object `_object` resolves for the run's target to
// the log, with the step as context; "(none)" when it resolves to nothing.
class ActionDebugName final : public IAction {
public:
    TargetGameObject _object{TargetGameObject::Target::Invoker};

    static void Fields(Platform::FieldList<ActionDebugName>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Pauses an editor's player when enabled; a run outside an editor (every run
// of this runtime) only marks the point in the trace as "debug-break".
class ActionDebugBreak final : public IAction {
public:
    bool isEnabled = true;

    static void Fields(Platform::FieldList<ActionDebugBreak>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Asks an editor's player to pause; outside an editor it marks the point in
// the trace as "debug-pause".
class ActionDebugPause final : public IAction {
protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Does nothing.
class ActionDebugBeep final : public IAction {
protected:
    bool OnInstantExecute(const ActionContext&) override { return true; }
};

}  // namespace Loomwork::Core
