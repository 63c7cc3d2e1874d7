// Shared by the scripting-core tests: a runtime per test, a capture of its
// log, and small steps and checks that record what ran.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/diagnostics/trace.hpp"
#include "loomwork/modules.hpp"

namespace Loomwork::Core::Testing {

using namespace Loomwork::Platform;

// What the recording steps and checks wrote, in order.
inline std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}

// Instant: writes its label (and the target's name, when asked).
class RecordStep final : public IAction {
public:
    std::string label;
    bool withTarget = false;

    using IAction::InstantExecute;
    bool InstantExecute(Ref<SceneObject> target, ActionSpan, int) override {
        Seen().push_back(withTarget ? label + "@" + (target ? target->name : std::string("none")) : label);
        return true;
    }
    static void Fields(FieldList<RecordStep>& f) {
        f("label", &RecordStep::label);
        f("withTarget", &RecordStep::withTarget);
    }
};

// Multi-frame: writes its label, then yields each of `yields` in turn (an
// integer, or nothing for -999999: a bare next-frame wait), then ends.
class YieldStep final : public IAction {
public:
    std::string label;
    std::vector<int> yields = {0};
    bool stopped = false;

    using IAction::Execute;
    Routine Execute(Ref<SceneObject>, ActionSpan, int) override {
        Seen().push_back(label);
        for (int v : yields) {
            if (v == -999999)
                co_yield {};
            else
                co_yield v;
        }
    }
    void Stop() override { stopped = true; }
    static void Fields(FieldList<YieldStep>& f) {
        f("label", &YieldStep::label);
        f("yields", &YieldStep::yields);
    }
};

// Multi-frame: waits `seconds` of game time as a wait object and ends on it.
class SecondsStep final : public IAction {
public:
    float seconds = 0.5f;

    using IAction::Execute;
    Routine Execute(Ref<SceneObject>, ActionSpan, int) override { co_yield WaitForSeconds{seconds}; }
    static void Fields(FieldList<SecondsStep>& f) { f("seconds", &SecondsStep::seconds); }
};

// Raises an error, at once or from inside its routine after one frame.
class ThrowStep final : public IAction {
public:
    bool inRoutine = false;

    using IAction::Execute;
    using IAction::InstantExecute;
    bool InstantExecute(Ref<SceneObject>, ActionSpan, int) override {
        if (!inRoutine) throw std::runtime_error("variable \"speed\" holds text");
        return false;
    }
    Routine Execute(Ref<SceneObject>, ActionSpan, int) override {
        co_yield {};
        throw std::runtime_error("formula failed");
    }
    static void Fields(FieldList<ThrowStep>& f) { f("inRoutine", &ThrowStep::inRoutine); }
};

// A check with a fixed answer that writes its label when checked.
class RecordCheck final : public ICondition {
public:
    std::string label;
    bool answer = true;
    bool fail = false;

    using ICondition::Check;
    bool Check(Ref<SceneObject>) override {
        Seen().push_back(label);
        if (fail) throw std::runtime_error("list variable is empty");
        return answer;
    }
    static void Fields(FieldList<RecordCheck>& f) {
        f("label", &RecordCheck::label);
        f("answer", &RecordCheck::answer);
        f("fail", &RecordCheck::fail);
    }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { Start(RuntimeOptions{}); }
    void TearDown() override {
        rt.reset();
        Seen().clear();
    }
    // A fresh runtime with `options` (for the platform key).
    void Start(RuntimeOptions options) {
        rt.reset();
        Seen().clear();
        rt = std::make_unique<Runtime>(Loomwork::WithModules(std::move(options)));
        capture = std::make_shared<CaptureLogSink>();
        rt->AddLogSink(capture);
    }
    // Frames of `dt` seconds.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) rt->Tick(dt);
    }
    std::vector<std::string> TakeSeen() { return std::exchange(Seen(), {}); }
    // Registers a scene document under "Level", loads it and runs one frame.
    void LoadLevel(const Json& document, float dt = 0.1f) {
        rt->RegisterScene("Level", document, "level.json");
        ASSERT_TRUE(rt->LoadScene("Level"));
        rt->Tick(dt);
    }
    // An object by name in the loaded scenes; fails the test when missing.
    SceneObject& Object(const std::string& name) {
        SceneObject* o = FindSceneObject(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    template <class T>
    T& On(const std::string& name) {
        T* c = Object(name).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + name);
        return *c;
    }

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

    std::unique_ptr<Runtime> rt;
    std::shared_ptr<CaptureLogSink> capture;
};

}  // namespace Loomwork::Core::Testing
