// The scripting-core tests' fixture: the runtime fixture with helpers that
// build action lists in code from the recording steps.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "support/runtime_fixture.hpp"
#include "support/test_classes.hpp"

namespace Loomwork::Core::Testing {

// Frames of 0.1 s, and lists built in code.
class CoreTest : public Loomwork::Testing::RuntimeTest {
protected:
    // An Actions on a new object, with the given steps added to its list.
    Actions& MakeActions(const std::string& name, const std::vector<IAction*>& steps = {}) {
        SceneObject& o = SceneObject::Create(name);
        Actions& a = o.AddComponent<Actions>();
        for (IAction* s : steps) a.actionsList->actions.emplace_back(s);
        return a;
    }
    template <class T>
    T& Step(Actions& owner) {
        return owner.sceneObject().AddComponent<T>();
    }
    template <class T>
    T& AddStep(Actions& owner) {
        T& s = owner.sceneObject().AddComponent<T>();
        owner.actionsList->actions.emplace_back(&s);
        return s;
    }
    RecordStep& AddRecord(Actions& owner, std::string label) {
        RecordStep& s = AddStep<RecordStep>(owner);
        s.label = std::move(label);
        return s;
    }
    YieldStep& AddYield(Actions& owner, std::string label, std::vector<int> yields) {
        YieldStep& s = AddStep<YieldStep>(owner);
        s.label = std::move(label);
        s.yields = std::move(yields);
        return s;
    }
};

}  // namespace Loomwork::Core::Testing
