/*
 * Tests clauses in order and runs the first that passes, else the default actions. Interact and
 * InteractCoroutine share FirstPassing, which asks a clause and, through it, the clause's list of
 * checks; they differ in how the branch starts, one through Actions::Execute and the other
 * straight on the list. A check's error leaves through all these calls, so no branch starts.
 */
#include "core/conditions.hpp"

#include "core/coroutines_manager.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

bool IConditionsList::Check(Ref<SceneObject> invoker, Parameters parameters) {
    for (size_t i = 0; i < conditions.size(); ++i) {
        ICondition* condition = conditions[i].get();
        if (!condition) continue;
        // CheckError is itself a std::exception, so its handler has to come first; otherwise an
        // enclosing list would wrap the message again.
        try {
            if (!condition->Check(invoker, parameters)) return false;
        } catch (const CheckError&) {
            throw;  // a nested evaluation already said where
        } catch (const std::exception& e) {
            // The index is zero-based and counts absent entries: with {absent, A, B}, an error in
            // B reads "check 2".
            throw CheckError(std::string(e.what()) + " (in check " + std::to_string(i) + ", " +
                             condition->GetTypeName() + ", of the conditions on '" + sceneObject().name + "')");
        }
    }
    return true;
}

void IConditionsList::Fields(FieldList<IConditionsList>& f) { LOOMWORK_FIELD(f, conditions); }

bool Clause::CheckConditions(Ref<SceneObject> target, Parameters parameters) {
    // Fires before the checks and whatever their outcome, also for a clause without a list.
    onCheckConditions.Invoke();
    IConditionsList* list = conditionsList.get();
    return !list || list->Check(target, parameters);
}

void Clause::ExecuteActions(Ref<SceneObject> target, Parameters parameters) {
    Actions* a = actions.get();
    if (!a) return;
    // Fires before Execute, which may still drop the start, for example while the list is running.
    onExecuteActions.Invoke();
    a->Execute(target, parameters);
}

void Clause::Fields(FieldList<Clause>& f) {
    LOOMWORK_FIELD(f, description);
    LOOMWORK_FIELD(f, conditionsList);
    LOOMWORK_FIELD(f, actions);
    LOOMWORK_FIELD(f, isExpanded);
    LOOMWORK_FIELD(f, onCheckConditions);
    LOOMWORK_FIELD(f, onExecuteActions);
}

Clause* Conditions::FirstPassing(Ref<SceneObject> target, Parameters parameters) {
    for (size_t i = 0; i < clauses.size(); ++i) {
        Clause* clause = clauses[i].get();
        if (clause && clause->CheckConditions(target, parameters)) return clause;
    }
    return nullptr;
}

void Conditions::Interact(Ref<SceneObject> target, Parameters parameters) {
    onInteract.Invoke();
    if (Clause* clause = FirstPassing(target, parameters)) {
        // A passing clause ends the search even when it has nothing to run.
        clause->ExecuteActions(target, parameters);
        return;
    }
    if (Actions* fallback = defaultActions.get()) fallback->Execute(target, Parameters());
}

Routine Conditions::InteractCoroutine(Ref<SceneObject> target) {
    Actions* branch = nullptr;
    if (Clause* clause = FirstPassing(target, Parameters()))
        branch = clause->actions.get();
    else
        branch = defaultActions.get();
    // An Actions without a list has no steps: nothing to wait for.
    if (branch && branch->actionsList) {
        // Bypasses Actions::Execute, so the blocking flag is neither consulted nor taken. Yielding
        // the handle waits until the run ends; a start refused for nesting ends at once, and the
        // wait with it.
        Platform::RoutineHandle run =
            CoroutinesManager::StartRoutine(branch->actionsList->ExecuteCoroutine(target, nullptr, Parameters()));
        co_yield run;
    }
}

void Conditions::Fields(FieldList<Conditions>& f) {
    LOOMWORK_FIELD(f, clauses);
    LOOMWORK_FIELD(f, defaultActions);
    LOOMWORK_FIELD(f, onInteract);
}

void Conditions::Methods(MethodList<Conditions>& m) {
    m("Interact", [](Conditions& c) { c.Interact(); });
    m("InteractWithTarget", [](Conditions& c, Ref<SceneObject> target) { c.Interact(target, Parameters()); });
}

}  // namespace Loomwork::Core
