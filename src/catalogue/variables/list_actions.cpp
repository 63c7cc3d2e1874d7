/*
 * Changes, walks and searches list variables. The instant steps resolve their list for the
 * invoker, work within one call and return true even when there was nothing to do. The loop is a
 * coroutine spread over frames: it starts a body on an object, then yields until OnBodyFinished
 * sets `executionComplete` or OnStop sets `forceStop`. Objects are read from elements through
 * ObjectIn, which turns other kinds of value into null.
 */
#include "catalogue/variables/list_actions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Variables {

namespace {
// The kind is tested first because the result of TryGet is dereferenced without a check.
SceneObject* ObjectIn(const AnyValue& value) {
    return value.kind() == AnyValue::Kind::Object ? value.TryGet<ObjectRef>()->get() : nullptr;
}
}  // namespace

bool ActionListVariableAdd::OnInstantExecute(const ActionContext& context) {
    ListVariables* list = listVariables.GetListVariables(context.target);
    if (!list) return true;
    if (SceneObject* object = item.GetGameObject(context.target))
        list->Push(AnyValue(object), listVariables.select, listVariables.index);
    return true;
}

void ActionListVariableAdd::Fields(Platform::FieldList<ActionListVariableAdd>& f) {
    LOOMWORK_FIELD(f, listVariables);
    LOOMWORK_FIELD(f, item);
}

bool ActionListVariableClear::OnInstantExecute(const ActionContext& context) {
    ListVariables* list = listVariables.GetListVariables(context.target);
    if (!list) return true;
    // Going from the back keeps the remaining indices valid. With A, B, C, removing B at index 1
    // shifts C, which has already been visited, while A stays at index 0.
    for (std::int32_t i = list->Count() - 1; i >= 0; --i) {
        if (clear == ClearType::ClearAll) {
            list->Remove(i);
            continue;
        }
        const Variable* element = list->Get(i);
        // A destroyed object reads as absent.
        if (!element || element->Get().IsAbsent()) list->Remove(i);
    }
    return true;
}

void ActionListVariableClear::Fields(Platform::FieldList<ActionListVariableClear>& f) {
    LOOMWORK_FIELD(f, clear);
    LOOMWORK_FIELD(f, listVariables);
}

bool ActionListVariableIterator::OnInstantExecute(const ActionContext& context) {
    ListVariables* list = listVariables.GetListVariables(context.target);
    if (!list) return true;
    switch (operation) {
        // The number to set comes from `pointer`; `variable` serves solely as the destination of
        // IteratorToVariable.
        case Operation::VariableToIterator: list->SetInterator(pointer.GetInt(context.target)); break;
        case Operation::IteratorToVariable: variable.Set(list->iterator(), context.target); break;
        case Operation::IteratorToNext: list->NextIterator(); break;
        case Operation::IteratorToPrevious: list->PrevIterator(); break;
    }
    return true;
}

void ActionListVariableIterator::Fields(Platform::FieldList<ActionListVariableIterator>& f) {
    LOOMWORK_FIELD(f, operation);
    LOOMWORK_FIELD(f, listVariables);
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, pointer);
}

Routine ActionListVariableLoop::OnExecute(ActionContext context) {
    // A stop of an earlier run must not end this one before it starts.
    forceStop = false;
    // Held as a Ref, not a raw pointer, because the list can go away while the coroutine is
    // suspended; the loop tests it again before each turn.
    const Ref<ListVariables> list(listVariables.GetListVariables(context.target));
    if (!list) {
        co_yield 0;
        co_return;
    }
    Ref<Core::Actions> bodyActions;
    Ref<Core::Conditions> bodyConditions;
    // The body is settled once, before the first object, so changing `variable` during the run
    // does not switch it. If no body is found, the loop passes over the elements without running
    // anything.
    switch (source) {
        case Source::Actions: bodyActions = actions; break;
        case Source::Conditions: bodyConditions = conditions; break;
        case Source::VariableWithActions:
        case Source::VariableWithConditions:
            if (SceneObject* holder = ObjectIn(variable.Get(context.target))) {
                if (source == Source::VariableWithActions)
                    bodyActions = Ref<Core::Actions>(holder->GetComponent<Core::Actions>());
                else
                    bodyConditions = Ref<Core::Conditions>(holder->GetComponent<Core::Conditions>());
            }
            break;
    }
    // The count is read again on each turn, since a body may add or remove elements while it runs.
    for (std::int32_t i = 0; list && i < list->Count() && !forceStop; ++i) {
        const Variable* element = list->Get(i);
        const ObjectRef object(element ? ObjectIn(element->Get()) : nullptr);
        if (!object) continue;
        if (bodyActions) {
            const Ref<Core::IActionsList> run = bodyActions->actionsList;
            if (!run) continue;
            // Must be cleared before Execute: a body that finishes within that call sets the flag
            // at once, and clearing it afterwards would leave the loop waiting for a callback that
            // has already come.
            executionComplete = false;
            // A start refused for nesting too deep has nothing to wait for.
            if (!run->Execute(object, Core::RunCallback::Of<&ActionListVariableLoop::OnBodyFinished>(*this),
                              Core::Parameters()))
                continue;
            while (!executionComplete) {
                // If the component or its action list disappears during the wait, the callback may
                // not come, so the wait is given up.
                if (!bodyActions || !run) break;
                // Checked on each resumption, so a stop reaches the running body; the same flag
                // then ends the outer loop.
                if (forceStop) {
                    run->Stop();
                    break;
                }
                co_yield {};
            }
        } else if (bodyConditions) {
            // No callback is passed and nothing is yielded here, so the loop moves on to the next
            // object as soon as Interact returns.
            bodyConditions->Interact(object, Core::Parameters());
        }
    }
    co_yield 0;
}

// Merely raises the flag; the body is stopped by the coroutine when it next resumes and sees it.
void ActionListVariableLoop::OnStop() {
    IAction::OnStop();
    forceStop = true;
}

void ActionListVariableLoop::Fields(Platform::FieldList<ActionListVariableLoop>& f) {
    LOOMWORK_FIELD(f, listVariables);
    LOOMWORK_FIELD(f, source);
    LOOMWORK_FIELD(f, actions);
    LOOMWORK_FIELD(f, conditions);
    LOOMWORK_FIELD(f, variable);
}

bool ActionListVariableRemove::OnInstantExecute(const ActionContext& context) {
    ListVariables* list = listVariables.GetListVariables(context.target);
    if (list && list->Count() > 0) list->Remove(listVariables.select, listVariables.index);
    return true;
}

void ActionListVariableRemove::Fields(Platform::FieldList<ActionListVariableRemove>& f) {
    LOOMWORK_FIELD(f, listVariables);
}

bool ActionListVariableSelect::OnInstantExecute(const ActionContext& context) {
    ListVariables* list = fromListVariables.GetListVariables(context.target);
    if (!list || list->Count() == 0) return true;
    // The object that distances are measured from; it is not left out of the search, so if it is
    // in the list itself it counts with distance 0.
    SceneObject* from = to.GetGameObject(context.target);
    if (!from) return true;
    const Vec3 origin = from->transform().position();
    SceneObject* chosen = nullptr;
    float best = 0;
    // Walks the elements directly, not through the list's Get, which would move its iterator.
    for (const auto& element : *list->variables) {
        SceneObject* object = ObjectIn(element->Get());
        if (!object) continue;
        const float distance = Vec3::Distance(origin, object->transform().position());
        const bool better = select == Select::Nearest ? distance < best : distance > best;
        // The first object is taken whatever its distance, as `best` has no meaning until then.
        // For Nearest with distances 5, 3, 3: 5 is taken as the first, 3 beats it, and the second
        // 3 is not less than 3, so the earlier one stays.
        if (!chosen || better) {
            chosen = object;
            best = distance;
        }
    }
    if (chosen) assignToVariable.Set(AnyValue(chosen), Ref<SceneObject>());
    return true;
}

void ActionListVariableSelect::Fields(Platform::FieldList<ActionListVariableSelect>& f) {
    LOOMWORK_FIELD(f, fromListVariables);
    LOOMWORK_FIELD(f, select);
    LOOMWORK_FIELD(f, to);
    LOOMWORK_FIELD(f, assignToVariable);
}

}  // namespace Loomwork::Variables
