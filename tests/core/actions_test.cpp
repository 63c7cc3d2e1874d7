// Action lists: runs, jumps, starting rules, cancelling and stopping, errors
// at the step boundary, and runs that outlive their list.
#include <limits>

#include "catalogue/core/debug_actions.hpp"
#include "catalogue/core/flow_actions.hpp"
#include "core/coroutines_manager.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

class ActionsTest : public CoreTest {
protected:
    // Records onExecute (with the target) and onFinish of `a`.
    void Watch(Actions& a) {
        a.onExecute.AddListener([](Ref<SceneObject> t) { Seen().push_back("execute@" + (t ? t->name : "none")); });
        a.onFinish.AddListener([] { Seen().push_back("finish"); });
    }
};

TEST_F(ActionsTest, EmptyListFinishesBeforeExecuteReturns) {
    Actions& a = MakeActions("L");
    a.runInBackground = false;
    Watch(a);
    a.ExecuteWithTarget(Ref<SceneObject>(&a.sceneObject()));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@L", "finish"}));
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
    EXPECT_FALSE(a.actionsList->isExecuting);
    EXPECT_EQ(a.actionsList->executingIndex, -1);
}

TEST_F(ActionsTest, InstantHeadRunsInsideTheStartCallAndAZeroEndedStepTakesOneFrame) {
    Actions& a = MakeActions("L");
    Watch(a);
    AddRecord(a, "a");
    AddRecord(a, "b");
    AddYield(a, "c", {0});
    AddRecord(a, "d");
    a.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "a", "b", "c"}));
    EXPECT_TRUE(a.actionsList->isExecuting);
    EXPECT_EQ(a.actionsList->executingIndex, 2);
    ASSERT_NE(a.actionsList->actionCoroutine(), nullptr);
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"d", "finish"}));
    EXPECT_FALSE(a.actionsList->isExecuting);
    EXPECT_EQ(a.actionsList->executingIndex, -1);
}

TEST_F(ActionsTest, JumpsAndEndings) {
    constexpr int NEXT_FRAME = -999999;  // a bare next-frame wait
    struct Case {
        const char* name;
        std::vector<std::vector<int>> steps;  // empty: a record step; else a yield step with these values
        int frames;
        std::vector<std::string> seen;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"+1 skips the next step", {{1}, {}, {}}, 1, {"s0", "s2", "finish"}, true},
        {"0 continues", {{0}, {}, {}}, 1, {"s0", "s1", "s2", "finish"}, true},
        {"past the end finishes", {{100}, {}, {}}, 1, {"s0", "finish"}, true},
        {"restart value from step 2 restarts at 0",
         {{}, {}, {std::numeric_limits<int>::min()}},
         1,
         {"s0", "s1", "s2", "s0", "s1", "s2"},
         false},
        {"-2 goes back to step 1", {{}, {}, {-2}}, 1, {"s0", "s1", "s2", "s1", "s2"}, false},
        {"a sum past int32 wraps negative and restarts",
         {{}, {std::numeric_limits<int>::max()}, {}},
         1,
         {"s0", "s1", "s0", "s1"},
         false},
        {"last plain value counts", {{5, 0}, {}}, 2, {"s0", "s1", "finish"}, true},
        {"ending on a bare wait stops the run", {{0, NEXT_FRAME}, {}}, 2, {"s0", "finish"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        Actions& a = MakeActions("L");
        a.onFinish.AddListener([] { Seen().push_back("finish"); });
        for (size_t i = 0; i < c.steps.size(); ++i) {
            std::string label = std::to_string(i);
            label.insert(label.begin(), 's');
            if (c.steps[i].empty())
                AddRecord(a, label);
            else
                AddYield(a, label, c.steps[i]);
        }
        a.Execute();
        Frames(c.frames);
        EXPECT_EQ(TakeSeen(), c.seen);
        EXPECT_EQ(a.actionsList->isExecuting, !c.finished);
    }
}

TEST_F(ActionsTest, AStepEndingOnAWaitObjectContinuesWithTheNextStep) {
    Actions& a = MakeActions("L");
    AddStep<SecondsStep>(a).seconds = 0.25f;
    AddRecord(a, "after");
    a.Execute();
    Frames(2);
    EXPECT_TRUE(Seen().empty());
    Frames(1);  // 0.3 s have passed
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"after"}));
}

TEST_F(ActionsTest, ASecondExecuteWhileRunningIsIgnored) {
    Actions& a = MakeActions("L");
    Watch(a);
    AddYield(a, "y", {0});
    a.Execute();
    a.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "y"}));
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"finish"}));
    a.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "y"}));
}

TEST_F(ActionsTest, OneBlockingListAtATime) {
    Actions& first = MakeActions("First");
    Actions& second = MakeActions("Second");
    first.runInBackground = second.runInBackground = false;
    Watch(second);
    AddYield(first, "first", {0});
    AddRecord(second, "second");
    first.Execute();
    EXPECT_TRUE(Actions::IS_BLOCKING_ACTION_RUNNING);
    second.Execute();  // dropped, not queued
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"first"}));
    Frames(1);
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
    EXPECT_TRUE(Seen().empty());
    second.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "second", "finish"}));
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
}

TEST_F(ActionsTest, CancelLetsTheRunningWaitFinishStopEndsItAtTheNextCheck) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop" : "Cancel");
        Start({});
        Actions& a = MakeActions("L");
        a.runInBackground = false;
        Watch(a);
        AddStep<ActionWait>(a).waitTime = 1;
        AddRecord(a, "after");
        a.Execute();
        TakeSeen();
        Frames(2);  // 0.2 s
        if (stop)
            a.Stop();
        else
            a.actionsList->Cancel();
        EXPECT_EQ(a.actionsList->executingIndex, 0);
        int frames = 0;
        while (a.actionsList->isExecuting && frames < 50) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"finish"}));
        EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
        // Stop: the wait sees its flag in the next frame, then the final 0
        // takes one more. Cancel: the wait runs past its second (to 1.1 s),
        // plus the frame of the final 0.
        EXPECT_EQ(frames, stop ? 2 : 10);
    }
}

TEST_F(ActionsTest, StopReadsIndexZeroUntilTheStoppedStepEnds) {
    Actions& a = MakeActions("L");
    AddRecord(a, "r0");
    YieldStep& y = AddYield(a, "y", {0, 0, 0});
    AddRecord(a, "after");
    a.Execute();
    EXPECT_EQ(a.actionsList->executingIndex, 1);
    a.Stop();
    EXPECT_TRUE(y.stopped);
    EXPECT_EQ(a.actionsList->executingIndex, 0);
    Frames(2);
    EXPECT_EQ(a.actionsList->executingIndex, 0);
    Frames(1);
    EXPECT_EQ(a.actionsList->executingIndex, -1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"r0", "y"}));
}

TEST_F(ActionsTest, DestroyAfterFinishingRemovesTheObjectRightAfterOnFinish) {
    Actions& a = MakeActions("Once");
    a.destroyAfterFinishing = true;
    Ref<SceneObject> object(&a.sceneObject());
    a.onFinish.AddListener([object] { Seen().push_back(object ? "finish, object still there" : "finish, gone"); });
    AddYield(a, "y", {0});
    a.Execute();
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"y", "finish, object still there"}));
    EXPECT_FALSE(object);
}

// IActionsList::Execute does not refuse a second run: both share the list's
// state, and whichever finishes first clears isExecuting.
TEST_F(ActionsTest, ADirectSecondRunSharesTheListState) {
    Actions& a = MakeActions("L");
    AddYield(a, "y", {0, 0});
    IActionsList& list = *a.actionsList;
    list.Execute(
        Ref<SceneObject>(), [] { Seen().push_back("first done"); }, Parameters());
    Frames(1);
    list.Execute(
        Ref<SceneObject>(), [] { Seen().push_back("second done"); }, Parameters());
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"y", "y", "first done"}));
    EXPECT_FALSE(list.isExecuting);  // although the second run goes on
    Frames(1);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"second done"}));
}

Routine FailingNested() {
    co_yield {};
    throw std::runtime_error("nested wait failed");
}

// Multi-frame: waits on a nested routine that raises an error.
class NestedThrowStep final : public IAction {
public:
    Routine OnExecute(ActionContext) override { co_yield FailingNested(); }
};

TEST_F(ActionsTest, AnErrorInsideAStepEndsTheRunNormally) {
    struct Case {
        const char* name;
        std::function<void(Actions&)> add;
        std::string error;
        std::string context;  // the object the error is reported against
    };
    const std::string manager = "Loomwork.Core.CoroutinesManager(singleton)";
    const std::vector<Case> cases = {
        {"instant", [this](Actions& a) { AddStep<ThrowStep>(a); },
         "error: variable \"speed\" holds text (in step 1, ThrowStep, of the list on 'Blocking')", "Blocking"},
        {"in the step's routine", [this](Actions& a) { AddStep<ThrowStep>(a).inRoutine = true; },
         "error: formula failed (in step 1, ThrowStep, of the list on 'Blocking')", "Blocking"},
        // The host reports errors of routines a step waits on.
        {"in a routine the step waits on", [this](Actions& a) { AddStep<NestedThrowStep>(a); },
         "error: nested wait failed (in a routine on '" + manager + "')", manager},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        Actions& a = MakeActions("Blocking");
        a.runInBackground = false;
        Watch(a);
        AddRecord(a, "before");
        c.add(a);
        AddRecord(a, "after");
        a.Execute();
        Frames(3);
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "before", "finish"}));
        ASSERT_EQ(capture->Lines(), (std::vector<std::string>{c.error}));
        EXPECT_FALSE(a.actionsList->isExecuting);
        EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
        EXPECT_EQ(capture->entries.front().contextName, c.context);
        // Nothing is stuck: the list can run again.
        a.Execute();
        const std::vector<std::string> again = TakeSeen();
        ASSERT_GE(again.size(), 2u);
        EXPECT_EQ(again[1], "before");
    }
}

TEST_F(ActionsTest, ARunOutlivesItsListsObjectAndFiresItsFinishHook) {
    // Steps on another object run on after the list's object is destroyed.
    SceneObject& other = SceneObject::Create("Other");
    Actions& a = MakeActions("Doomed");
    a.runInBackground = false;
    Watch(a);
    AddYield(a, "wait", {0, 0});
    RecordStep& later = other.AddComponent<RecordStep>();
    later.label = "later";
    a.actionsList->actions.emplace_back(&later);
    AddRecord(a, "gone with the list");
    Ref<IActionsList> list(a.actionsList.get());
    a.Execute();
    Destroy(a.sceneObject());
    Frames(1);
    EXPECT_FALSE(list);
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);  // released when the Actions went
    // Another blocking list takes the flag meanwhile: the finish of the run
    // that outlived its Actions must not release it.
    Actions& next = MakeActions("Next");
    next.runInBackground = false;
    next.onFinish.AddListener([] { Seen().push_back("next finish"); });
    AddYield(next, "next", {0, 0, 0, 0});
    next.Execute();
    EXPECT_TRUE(Actions::IS_BLOCKING_ACTION_RUNNING);
    Frames(2);
    // The finish hook went on with the run and fired at its end.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "wait", "next", "later", "finish"}));
    EXPECT_TRUE(Actions::IS_BLOCKING_ACTION_RUNNING) << "still held by Next";
    Actions& third = MakeActions("Third");
    third.runInBackground = false;
    AddRecord(third, "third");
    third.Execute();
    EXPECT_TRUE(TakeSeen().empty()) << "one blocking list at a time";
    Frames(3);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"next finish"}));
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
    EXPECT_EQ(rt->routines().RunningCount(), 0u);
}

// A step whose object is destroyed while it waits has ended: the run goes on
// with the next live step, whatever the step yielded last, and finishes at
// its end.
TEST_F(ActionsTest, AStepDestroyedWhileItWaitsEndsOnlyItself) {
    constexpr int NEXT_FRAME = -999999;
    for (const std::vector<int>& yields :
         {std::vector<int>{NEXT_FRAME, NEXT_FRAME, NEXT_FRAME, NEXT_FRAME}, std::vector<int>{5, 5, 5, 5}}) {
        SCOPED_TRACE(yields[0] == NEXT_FRAME ? "waiting on a frame" : "after yielding a jump");
        Start({});
        Actions& a = MakeActions("L");
        Watch(a);
        SceneObject& doomed = SceneObject::Create("Doomed");
        YieldStep& step = doomed.AddComponent<YieldStep>();
        step.label = "doomed";
        step.yields = yields;
        a.actionsList->actions.emplace_back(&step);
        AddYield(a, "next", {0, 0});
        AddRecord(a, "last");
        a.Execute();
        Frames(1);
        Destroy(doomed);
        Frames(2);
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "doomed", "next"}));
        EXPECT_TRUE(a.actionsList->isExecuting);
        Frames(2);
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"last", "finish"}));
        EXPECT_FALSE(a.actionsList->isExecuting);
    }
}

// Multi-frame: waits `frames` frames, then ends on 0; its routine holds a
// guard that records when the routine's frame is freed.
class GuardedStep final : public IAction {
public:
    int frames = 4;

    Routine OnExecute(ActionContext) override {
        struct Guard {
            ~Guard() { Seen().push_back("step freed"); }
        } guard;
        Seen().push_back("step");
        for (int i = 0; i < frames; ++i) co_yield {};
        Seen().push_back("step ended");
        co_yield 0;
    }
};

// The wrapper of a running step is shared by the list, the run and the
// wrapper's own routine. With the list and the run gone, the wrapper's routine
// is its last owner: the step must still run to its end (or be stopped with
// its host) and be freed exactly once.
TEST_F(ActionsTest, AStepWhoseWrapperOutlivesItsListAndRunEndsOnce) {
    struct Case {
        const char* name;
        bool stopTheManager;  // else only the host driving the run goes
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"the run's host is destroyed: the step goes on to its end", false, {"step", "step ended", "step freed"}},
        {"the manager hosting both is destroyed: the step is stopped", true, {"step", "step freed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        // The step lives on another object, so it runs on without the list's.
        SceneObject& other = SceneObject::Create("Other");
        Actions& a = MakeActions("L");
        GuardedStep& step = other.AddComponent<GuardedStep>();
        a.actionsList->actions.emplace_back(&step);
        IActionsList& list = *a.actionsList;
        // The run is started first on its host, so at a stop of the manager it
        // is stopped before the wrapper it waits on.
        SceneObject& driver = SceneObject::Create("Driver");
        Component& host = driver.AddComponent<RecordStep>();  // any component can host it
        Routine run = list.ExecuteCoroutine(
            Ref<SceneObject>(), [] { Seen().push_back("finish"); }, Parameters());
        if (c.stopTheManager)
            CoroutinesManager::StartRoutine(std::move(run));
        else
            host.StartCoroutine(std::move(run));
        Destroy(a.sceneObject());
        Frames(1);
        if (c.stopTheManager)
            Destroy(CoroutinesManager::Instance()->sceneObject());
        else
            Destroy(driver);
        Frames(6);
        EXPECT_EQ(TakeSeen(), c.seen);
        EXPECT_EQ(rt->routines().RunningCount(), 0u);
    }
}

// Multi-frame: reads its parameters a frame after the run started.
class ParameterStep final : public IAction {
public:
    Routine OnExecute(ActionContext context) override {
        co_yield {};
        for (const std::any& p : context.parameters) Seen().push_back(std::any_cast<std::string>(p));
        co_yield 0;
    }
};

TEST_F(ActionsTest, ParametersOutliveTheStartingCall) {
    Actions& a = MakeActions("L");
    AddStep<ParameterStep>(a);
    {
        std::vector<std::any> values = {std::string("alpha"), std::string("beta")};
        a.Execute(Parameters(values));
    }
    Frames(2);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(ActionsTest, AnActionsWithoutAListCountsAsNoSteps) {
    SceneObject& hidden = SceneObject::Create("Hidden");
    hidden.SetActive(false);
    Actions& a = hidden.AddComponent<Actions>();  // never awoken: no list added
    ASSERT_FALSE(a.actionsList);
    a.runInBackground = false;
    Watch(a);
    a.Execute();
    a.Stop();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"execute@none", "finish"}));
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
}

TEST_F(ActionsTest, AbsentAndDestroyedStepsAreSkipped) {
    Actions& a = MakeActions("L");
    a.actionsList->actions.emplace_back(nullptr);
    RecordStep& doomed = AddRecord(a, "doomed");
    AddRecord(a, "kept");
    Destroy(doomed);
    Frames(1);
    a.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"kept"}));
}

TEST_F(ActionsTest, OnFinishReleasesTheBlockingFlagEvenWhenAListenerFails) {
    Actions& a = MakeActions("L");
    a.runInBackground = false;
    a.onFinish.AddListener([] { throw std::runtime_error("listener failed"); });
    a.Execute();
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
    EXPECT_EQ(capture->Lines(),
              (std::vector<std::string>{"error: listener failed (in the finish of the list on 'L')"}));
}

TEST_F(ActionsTest, ExecuteCoroutineRunsWhenStartedAndCanBeWaitedFor) {
    Actions& a = MakeActions("L");
    AddRecord(a, "a");
    AddYield(a, "b", {0});
    Routine run = a.actionsList->ExecuteCoroutine(
        Ref<SceneObject>(), [] { Seen().push_back("done"); }, Parameters());
    EXPECT_FALSE(a.actionsList->isExecuting);
    EXPECT_TRUE(Seen().empty());
    RoutineHandle h = CoroutinesManager::StartRoutine(std::move(run));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"done"}));
}

TEST_F(ActionsTest, AuthoredCallsStartAndStopALists) {
    rt->RegisterScene("Level", Json::parse(R"({"objects": [
        {"id": "door", "name": "Door", "components": [
          {"type": "Actions", "id": "door.actions", "runInBackground": false,
           "actionsList": {"type": "IActionsList", "actions": [
             {"type": "RecordStep", "label": "open", "withTarget": true},
             {"type": "ActionWait", "waitTime": 5},
             {"type": "RecordStep", "label": "closed"}]}}]},
        {"name": "Switch", "components": [
          {"type": "ActionMethods", "id": "start", "events": [
            {"target": {"ref": "door.actions"}, "method": "ExecuteWithTarget", "arg": null}]},
          {"type": "ActionMethods", "id": "stop", "events": [{"target": {"ref": "door"}, "method": "Stop"}]}]}]})"),
                      "level.json");
    rt->LoadScene("Level");
    Frames(1);
    auto methods = Object("Switch").GetComponents<ActionMethods>();
    ASSERT_EQ(methods.size(), 2u);
    methods[0]->events.Invoke();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"open@none"}));
    EXPECT_TRUE(Actions::IS_BLOCKING_ACTION_RUNNING);
    methods[1]->events.Invoke();
    Frames(3);
    EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(ActionsTest, TracesStepsWhenTracing) {
    auto trace = std::make_shared<MemoryTraceWriter>();
    rt->SetTrace(trace);
    Actions& a = MakeActions("L");
    AddRecord(a, "a");
    AddYield(a, "b", {0});
    a.Execute();
    Frames(1);
    std::vector<std::string> events;
    for (const auto& line : trace->lines)
        events.push_back(line["event"].get<std::string>() + " " + line["step"].get<std::string>() + " " +
                         std::to_string(line["index"].get<int>()));
    EXPECT_EQ(events, (std::vector<std::string>{"step-start RecordStep 0", "step-end RecordStep 0",
                                                "step-start YieldStep 1", "step-end YieldStep 1"}));
}

}  // namespace
}  // namespace Loomwork::Core::Testing

namespace Loomwork::Core::Testing {
namespace {

// Multi-frame, but its routine ends inside the start: it waits on a routine
// that has nothing to do.
class AtOnceStep final : public IAction {
public:
    Routine OnExecute(ActionContext) override { co_yield Routine::Empty(); }
};

TEST_F(ActionsTest, ManyStepsEndingBeforeTheirFirstWaitRunWithinTheCall) {
    Actions& a = MakeActions("L");
    for (int i = 0; i < 50000; ++i) AddStep<AtOnceStep>(a);
    AddRecord(a, "end");
    Frames(1);
    a.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"end"}));
    EXPECT_FALSE(a.actionsList->isExecuting);
}

}  // namespace
}  // namespace Loomwork::Core::Testing
