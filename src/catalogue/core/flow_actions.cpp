/*
 * Implements the steps that steer a run: waiting, restarting the list, running or cancelling other
 * lists, branching on conditions and raising triggers or events. Instant steps finish inside
 * OnInstantExecute, while the others run as routines that yield {} to wait a frame and end by
 * yielding a number, which is added to the list's index. Steps that work on an Actions or
 * Conditions first call Resolve, which takes a direct reference or searches the object a variable
 * holds. Finding nothing is no error: the step simply completes.
 */
#include "catalogue/core/flow_actions.hpp"

#include <limits>

#include "core/event_dispatch_manager.hpp"
#include "core/trigger.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

using Platform::Time;

namespace {
// The object a Source::Variable step's variable holds for the run's target;
// null when it holds anything else.
SceneObject* HeldObject(const Variables::VariableProperty& variable, const Ref<SceneObject>& target) {
    // The value is kept in a local because TryGet returns a pointer into it, which has to stay
    // valid for the line after.
    const Variables::AnyValue value = variable.Get(target);
    const Variables::ObjectRef* object = value.TryGet<Variables::ObjectRef>();
    return object ? object->get() : nullptr;
}
}  // namespace

// --- ActionWait -------------------------------------------------------------------

Routine ActionWait::OnExecute(ActionContext) {
    // Clears a stop left over from an earlier execution, which would otherwise end this wait at
    // once.
    forceStop = false;
    // The end is fixed at the start, so changing waitTime during the wait has no effect. The
    // comparison includes the end itself: started at 10 s with a wait of 0, the step still yields
    // a frame and goes on once the time is past 10.
    const float stopTime = Time::time() + waitTime;
    while (Time::time() <= stopTime && !forceStop) co_yield {};
    co_yield 0;
}

void ActionWait::Fields(FieldList<ActionWait>& f) {
    LOOMWORK_FIELD(f, waitTime).Min(0).Doc("Seconds of game time to wait");
}

// --- ActionRestartActions ---------------------------------------------------------

Routine ActionRestartActions::OnExecute(ActionContext) {
    // Any index plus this is negative, and a negative index restarts the list.
    co_yield std::numeric_limits<int32_t>::min();
}

// --- ActionActions ----------------------------------------------------------------

Actions* ActionActions::Resolve(const Ref<SceneObject>& target) const {
    // The reference may be empty, in which case null is returned, as it is for an unknown source.
    if (source == Source::Actions) return actions.get();
    if (source != Source::Variable) return nullptr;
    SceneObject* held = HeldObject(variable, target);
    // Looks on the held object alone, whereas ActionCancelActions searches its children too.
    return held ? held->GetComponent<Core::Actions>() : nullptr;
}

Routine ActionActions::OnExecute(ActionContext context) {
    // A stop of an earlier execution must not end this one.
    forceStop = false;
    // An Actions without a list has nothing to run: as if none was found.
    Core::Actions* found = Resolve(context.target);
    if (found && found->actionsList) {
        // The other Actions may be destroyed while this routine waits over frames. The Ref then
        // tests false and ends the wait; the raw pointer isn't used after the first yield.
        const Ref<Core::Actions> inner(found);
        // Cleared before Execute, because a list without waits may finish inside that call;
        // clearing afterwards would erase the mark and the loop would wait for a finish already
        // past.
        actionsComplete = false;
        // A start refused for nesting too deep has nothing to wait for.
        const bool begun = found->actionsList->Execute(
            context.target, RunCallback::Of<&ActionActions::OnInnerFinish>(*this), Parameters());
        while (begun && waitToFinish && inner && !actionsComplete) {
            // Stopping this step while it waits also stops the list it started. Without
            // waitToFinish the loop is never entered, and the other list runs on by itself.
            if (forceStop) {
                if (inner->actionsList) inner->actionsList->Stop();
                break;
            }
            co_yield {};
        }
    }
    co_yield 0;
}

void ActionActions::Fields(FieldList<ActionActions>& f) {
    LOOMWORK_FIELD(f, source);
    LOOMWORK_FIELD(f, actions);
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, waitToFinish);
}

// --- ActionCancelActions ----------------------------------------------------------

Actions* ActionCancelActions::Resolve(const Ref<SceneObject>& target) const {
    if (source == Source::Actions) return actions.get();
    if (source != Source::Variable) return nullptr;
    SceneObject* held = HeldObject(variable, target);
    // Includes children, so an Actions placed below the held object is found as well.
    return held ? held->GetComponentInChildren<Core::Actions>() : nullptr;
}

bool ActionCancelActions::OnInstantExecute(const ActionContext& context) {
    Core::Actions* found = Resolve(context.target);
    if (!found || !found->actionsList) return true;
    // Picks between stopping through the component and asking its list to cancel; either way this
    // step completes at once.
    if (stopImmidiately)
        found->Stop();
    else
        found->actionsList->Cancel();
    return true;
}

void ActionCancelActions::Fields(FieldList<ActionCancelActions>& f) {
    LOOMWORK_FIELD(f, source);
    LOOMWORK_FIELD(f, actions);
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, stopImmidiately);
}

// --- ActionConditions -------------------------------------------------------------

Conditions* ActionConditions::Resolve(const Ref<SceneObject>& target) const {
    if (source == Source::Conditions) return conditions.get();
    if (source != Source::Variable) return nullptr;
    SceneObject* held = HeldObject(variable, target);
    return held ? held->GetComponent<Core::Conditions>() : nullptr;
}

bool ActionConditions::OnInstantExecute(const ActionContext& context) {
    Core::Conditions* found = Resolve(context.target);
    // Returning false leaves the work to OnExecute, which resolves the conditions again and
    // follows them to their end. Calling Interact here as well would run them twice.
    if (waitToFinish) return false;
    if (found) found->Interact(context.target, Parameters());
    return true;
}

Routine ActionConditions::OnExecute(ActionContext context) {
    if (Core::Conditions* found = Resolve(context.target)) {
        // Advanced here, relaying its waits, rather than yielded as a nested
        // routine: an error of a check then fails this step.
        Routine branch = found->InteractCoroutine(context.target);
        while (branch.MoveNext()) co_yield branch.Current();
    }
    co_yield 0;
}

void ActionConditions::Fields(FieldList<ActionConditions>& f) {
    LOOMWORK_FIELD(f, source);
    LOOMWORK_FIELD(f, conditions);
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, waitToFinish);
}

// --- instant steps ------------------------------------------------------------------

bool ActionTrigger::OnInstantExecute(const ActionContext& context) {
    if (Core::Trigger* t = trigger.get()) t->Execute(context.target, Parameters());
    return true;
}

void ActionTrigger::Fields(FieldList<ActionTrigger>& f) { LOOMWORK_FIELD(f, trigger); }

bool ActionDispatchEvent::OnInstantExecute(const ActionContext& context) {
    // Without a manager instance the event is dropped and the step still completes.
    if (EventDispatchManager* events = EventDispatchManager::Instance()) events->Dispatch(eventName, context.target);
    return true;
}

void ActionDispatchEvent::Fields(FieldList<ActionDispatchEvent>& f) { LOOMWORK_FIELD(f, eventName); }

bool ActionMethods::OnInstantExecute(const ActionContext&) {
    events.Invoke();
    return true;
}

void ActionMethods::Fields(FieldList<ActionMethods>& f) { LOOMWORK_FIELD(f, events); }

void ActionComment::Fields(FieldList<ActionComment>& f) { LOOMWORK_FIELD(f, comment); }

}  // namespace Loomwork::Core
