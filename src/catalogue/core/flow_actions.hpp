// Flow steps: waiting, restarting a list, running or cancelling another list,
// branching, firing a trigger, broadcasting an event, calling bound methods,
// and comments.
#pragma once

#include <string>

#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Core {

class Trigger;

// Waits `waitTime` seconds of game time (stretched by the time scale; never
// ends while it is 0), or until stopped.
class ActionWait final : public IAction {
public:
    float waitTime = 0;

    static void Fields(FieldList<ActionWait>& f);

protected:
    Routine OnExecute(ActionContext context) override;
    void OnStop() override { forceStop = true; }

private:
    bool forceStop = false;
};

// Continues its list at step 0.
class ActionRestartActions final : public IAction {
protected:
    Routine OnExecute(ActionContext context) override;
};

// Starts another list directly (bypassing its Actions: no running check, no
// blocking flag, no events), and with waitToFinish waits until that list has
// finished, its Actions is gone, or this step is stopped (which stops it too).
// The list is `actions`, or with source Variable the Actions on the object the
// variable holds (that object only, not its children).
class ActionActions final : public IAction {
public:
    LOOMWORK_NESTED_ENUM(Source, int32_t, Actions = 0, Variable = 1)

    Source source = Source::Actions;
    Ref<Core::Actions> actions;
    Variables::VariableProperty variable{Variables::VariableProperty::GetVarType::LocalVariable};
    bool waitToFinish = false;

    static void Fields(FieldList<ActionActions>& f);

protected:
    Routine OnExecute(ActionContext context) override;
    void OnStop() override { forceStop = true; }

private:
    void OnInnerFinish() { actionsComplete = true; }
    Core::Actions* Resolve(const Ref<SceneObject>& target) const;

    bool actionsComplete = false;
    bool forceStop = false;
};

// Cancels another list (its running step finishes first) or, with
// stopImmidiately, stops it (its running step is told to stop). The list is
// `actions`, or with source Variable the first Actions on the object the
// variable holds or its descendants.
class ActionCancelActions final : public IAction {
public:
    LOOMWORK_NESTED_ENUM(Source, int32_t, Actions = 0, Variable = 1)

    Source source = Source::Actions;
    Ref<Core::Actions> actions;
    Variables::VariableProperty variable{Variables::VariableProperty::GetVarType::LocalVariable};
    bool stopImmidiately = false;

    static void Fields(FieldList<ActionCancelActions>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;

private:
    Core::Actions* Resolve(const Ref<SceneObject>& target) const;
};

// Runs a Conditions: with waitToFinish the list waits for the chosen branch's
// actions to finish; without, the branch runs in the background through its
// Actions. The Conditions is `conditions`, or with source Variable the one on
// the object the variable holds (that object only, not its children).
class ActionConditions final : public IAction {
public:
    LOOMWORK_NESTED_ENUM(Source, int32_t, Conditions = 0, Variable = 1)

    Source source = Source::Conditions;
    Ref<Core::Conditions> conditions;
    Variables::VariableProperty variable{Variables::VariableProperty::GetVarType::LocalVariable};
    bool waitToFinish = true;

    static void Fields(FieldList<ActionConditions>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
    Routine OnExecute(ActionContext context) override;

private:
    Core::Conditions* Resolve(const Ref<SceneObject>& target) const;
};

// Executes a Trigger for the list's target; the Trigger's own gates apply,
// its igniters are bypassed.
class ActionTrigger final : public IAction {
public:
    Ref<Core::Trigger> trigger;

    static void Fields(FieldList<ActionTrigger>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Broadcasts a named event with the list's target as the invoker.
class ActionDispatchEvent final : public IAction {
public:
    std::string eventName = "my-event";

    static void Fields(FieldList<ActionDispatchEvent>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Calls the bound methods.
class ActionMethods final : public IAction {
public:
    Platform::EventHook<> events;

    static void Fields(FieldList<ActionMethods>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// A designer's note; does nothing.
class ActionComment final : public IAction {
public:
    std::string comment;

    static void Fields(FieldList<ActionComment>& f);

protected:
    bool OnInstantExecute(const ActionContext&) override { return true; }
};

}  // namespace Loomwork::Core
