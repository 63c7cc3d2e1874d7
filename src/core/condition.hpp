// The check contract: every check of a conditions list is an ICondition.
#pragma once

#include "core/action.hpp"

namespace Loomwork::Core {

// Callers always use the widest form; a check overrides the form it needs and
// brings the others into scope (`using ICondition::Check;`).
class ICondition : public Platform::Behaviour {
public:
    virtual bool Check() { return true; }
    virtual bool Check(Ref<SceneObject> /*target*/) { return Check(); }
    virtual bool Check(Ref<SceneObject> target, Parameters /*parameters*/) { return Check(target); }
};

// True when every form of Check can be called on T itself, that is when T's
// own override does not hide the other forms.
template <class T>
concept CompleteConditionFamily = requires(T& t, Ref<SceneObject> target, Parameters parameters) {
    { t.Check() } -> std::same_as<bool>;
    { t.Check(target) } -> std::same_as<bool>;
    { t.Check(target, parameters) } -> std::same_as<bool>;
};

}  // namespace Loomwork::Core
