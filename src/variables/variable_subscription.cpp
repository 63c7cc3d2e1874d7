/*
 * Registers change listeners on the shared VariablesManager::events and remembers the key and id
 * each one was stored under. Listen picks the store from the reference and hands over to one of
 * the three specific functions, which append one entry per listener added. Stop later works from
 * those entries alone and needs neither the objects nor the property again.
 */
#include "variables/variable_subscription.hpp"

#include "variables/properties.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

void VariableSubscription::ListenGlobal(std::string_view name, VariablesEvents::VarEvent::Function fn,
                                        const Platform::Object* owner) {
    const Platform::ListenerId id = VariablesManager::events.SetOnChangeGlobal(std::move(fn), name, owner);
    entries.push_back({false, std::string(name), id});
}

void VariableSubscription::ListenLocal(const SceneObject* object, std::string_view name,
                                       VariablesEvents::VarEvent::Function fn, const Platform::Object* owner) {
    // Without this return GetLocalID below would dereference null, and an entry would be kept for
    // a listener that was not added.
    if (!object) return;
    const Platform::ListenerId id = VariablesManager::events.SetOnChangeLocal(std::move(fn), object, name, owner);
    entries.push_back({false, VariablesEvents::GetLocalID(*object, name), id});
}

void VariableSubscription::ListenList(const SceneObject* object, VariablesEvents::ListEvent::Function fn,
                                      const Platform::Object* owner) {
    if (!object) return;
    const Platform::ListenerId id = VariablesManager::events.StartListenListAny(std::move(fn), object, owner);
    entries.push_back({true, VariablesEvents::GetListID(*object), id});
}

void VariableSubscription::Listen(const VariableProperty& property, const Ref<SceneObject>& invoker,
                                  const OnChange& onChange, const Platform::Object* owner) {
    // Nothing is stopped first, so a second call adds to the listeners already held. Each lambda
    // copies onChange, so the caller's function need not outlive this call. Objects are resolved
    // once, here.
    switch (property.variableType) {
        case VariableProperty::GetVarType::GlobalVariable:
            if (property.global.name)
                ListenGlobal(
                    *property.global.name, [onChange](const std::string&) { onChange(); }, owner);
            break;
        case VariableProperty::GetVarType::LocalVariable:
            ListenLocal(
                property.local.GetGameObject(invoker), property.local.name,
                [onChange](const std::string&) { onChange(); }, owner);
            break;
        case VariableProperty::GetVarType::ListVariable:
            ListenList(
                property.list.GetGameObject(invoker),
                [onChange](std::int32_t, const AnyValue&, const AnyValue&) { onChange(); }, owner);
            break;
    }
}

void VariableSubscription::Stop() {
    for (const Entry& e : entries) {
        if (e.list)
            VariablesEvents::RemoveListListener(VariablesManager::events.onListAny, e.key, e.id);
        else
            VariablesManager::events.RemoveVariableListener(e.key, e.id);
    }
    // Emptying the list makes a later Stop, such as the one in the destructor, do nothing.
    entries.clear();
}

}  // namespace Loomwork::Variables
