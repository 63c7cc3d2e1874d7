// Branching: a Conditions runs the actions of its first clause whose checks
// all pass, or its default actions when none passes.
#pragma once

#include <stdexcept>
#include <vector>

#include "core/actions.hpp"
#include "core/condition.hpp"

namespace Loomwork::Core {

// A check raised an error: the evaluation it was part of has no answer. The
// message is the check's, followed by which check of which list raised it.
class CheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A conjunction of checks.
class IConditionsList : public Behaviour {
public:
    // Entries may be absent; absent and destroyed checks count as passed.
    std::vector<Ref<ICondition>> conditions;

    // True when every check passes; stops at the first that fails, so later
    // checks (and their side effects) are not reached. An error raised by a
    // check is not an answer: it ends the evaluation as a CheckError, which
    // the caller reports (a step that asked fails as a step).
    bool Check(Ref<SceneObject> invoker, Parameters parameters);

    static void Fields(FieldList<IConditionsList>& f);
};

// Checks paired with the actions they start.
class Clause : public Behaviour {
public:
    std::string description = "Clause";
    // Absent: the clause passes, like an empty list.
    Ref<IConditionsList> conditionsList;
    Ref<Actions> actions;
    bool isExpanded = false;  // editing-tool state only
    Platform::EventHook<> onCheckConditions;
    Platform::EventHook<> onExecuteActions;

    virtual bool CheckConditions(Ref<SceneObject> target, Parameters parameters);
    virtual void ExecuteActions(Ref<SceneObject> target, Parameters parameters);

    static void Fields(FieldList<Clause>& f);
};

class Conditions : public Behaviour {
public:
    // Tested in order; absent and destroyed clauses are skipped.
    std::vector<Ref<Clause>> clauses;
    Ref<Actions> defaultActions;
    Platform::EventHook<> onInteract;

    virtual void Interact() { Interact(Ref<SceneObject>(), Parameters()); }
    // Starts the first passing clause's actions (or the default actions, with
    // no parameters) and returns at once. A check's error (CheckError) ends
    // the evaluation: no branch runs.
    virtual void Interact(Ref<SceneObject> target, Parameters parameters);
    // Evaluates and runs a branch, ending when its list has finished. Talks to
    // the lists directly: no events fire and the Actions' own checks do not apply.
    virtual Routine InteractCoroutine(Ref<SceneObject> target);

    static void Fields(FieldList<Conditions>& f);
    static void Methods(MethodList<Conditions>& m);

private:
    // The clause Interact and InteractCoroutine would run; null when none passes.
    Clause* FirstPassing(Ref<SceneObject> target, Parameters parameters);
};

}  // namespace Loomwork::Core
