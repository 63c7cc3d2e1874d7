// Flow steps: waits, restarts, running, cancelling and branching into other
// lists, triggers, bound methods; and the debug steps.
#include "catalogue/core/debug_actions.hpp"
#include "catalogue/core/flow_actions.hpp"
#include "catalogue/core/igniters.hpp"
#include "core/trigger.hpp"
#include "support/core_fixture.hpp"
#include "variables/list_variables.hpp"
#include "variables/local_variables.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Core::Testing {
namespace {

// Adds two frame counters to the fixture. Both tick first and look afterwards, so the count starts
// at 1, and both give up at `limit` with -1, so a list that hangs fails an expectation instead of
// blocking the run.
class FlowTest : public CoreTest {
protected:
    // Ticks frames of `dt` until something is seen; the number of frames, or -1.
    int FramesUntilSeen(float dt, int limit = 200) {
        // Seen() is read but not emptied. Labels already recorded before the call would make this
        // return 1, so a caller has to start with nothing seen.
        for (int n = 1; n <= limit; ++n) {
            rt->Tick(dt);
            if (!Seen().empty()) return n;
        }
        return -1;
    }
    // Ticks until `a`'s list is idle; the number of frames, or -1.
    int FramesUntilIdle(Actions& a, int limit = 200) {
        // Ticks are fixed at 0.1 s here. A list that is already idle also gives 1, so the result
        // means something only for a list that was running.
        for (int n = 1; n <= limit; ++n) {
            rt->Tick(0.1f);
            if (!a.actionsList->isExecuting) return n;
        }
        return -1;
    }
};

TEST_F(FlowTest, WaitEndsInTheFirstFrameWithMoreThanItsTimePassedPlusOne) {
    Actions& a = MakeActions("L");
    // The time is a whole multiple of the frame length, and 0.25 has an exact binary form, so the
    // sum meets 2.0 without rounding. That makes the strict comparison visible: reaching the time
    // is not enough to end the wait.
    AddStep<ActionWait>(a).waitTime = 2;
    AddRecord(a, "A");
    a.Execute();
    // Frames of 0.25 s: the eighth reaches 2.0 s exactly, the ninth passes it,
    // the tenth ends the final 0.
    EXPECT_EQ(FramesUntilSeen(0.25f), 10);
}

TEST_F(FlowTest, WaitFollowsTheTimeScaleAndNeverEndsAtZero) {
    Actions& a = MakeActions("L");
    AddStep<ActionWait>(a).waitTime = 1;
    AddRecord(a, "A");
    // At scale 0 the frames add no scaled time, so however many are ticked the wait makes no
    // progress.
    Time::SetTimeScale(0);
    a.Execute();
    Frames(50);
    EXPECT_TRUE(Seen().empty());
    a.Stop();  // ends at the next check
    // The first frame lets the wait notice the stop, the second ends its final 0 and leaves the
    // list idle. The step after it is not run, as the next check shows.
    EXPECT_EQ(FramesUntilIdle(a), 2);
    EXPECT_TRUE(Seen().empty());

    // The same list is started again after its stop. Each 0.1 s frame now adds 0.05 s of scaled
    // time: twenty frames make 1 s, the 21st passes it and the 22nd ends the final 0.
    Time::SetTimeScale(0.5f);
    a.Execute();
    // 1 s at half speed: 2 s of frames, plus the frame of the final 0.
    EXPECT_EQ(FramesUntilSeen(0.1f), 22);
}

TEST_F(FlowTest, RestartRunsTheListAgainOneFramePerPass) {
    Actions& a = MakeActions("L");
    AddRecord(a, "A");
    AddStep<ActionRestartActions>(a);
    a.Execute();
    Frames(3);
    // The first pass runs inside Execute and each of the three frames adds one more, 1 + 3 = 4.
    // The parentheses matter: they pick the vector constructor that takes a count and a value.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>(4, "A")));
    // A restarting list has no end of its own, so it still counts as executing.
    EXPECT_TRUE(a.actionsList->isExecuting);
}

TEST_F(FlowTest, ActionActionsStartsTheOtherListDirectlyAndWaitsWhenAsked) {
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waitToFinish" : "no wait");
        Start({});
        Actions& inner = MakeActions("Inner");
        // A foreground Actions with an onExecute listener would show both side effects of an
        // ordinary start. The step starts the list directly, so the checks below expect neither of
        // them.
        inner.runInBackground = false;
        inner.onExecute.AddListener([](Ref<SceneObject>) { Seen().push_back("inner onExecute"); });
        // With withTarget the label carries the run's target, so "inner@Outer" proves that the
        // outer run's target is handed on to the inner list.
        AddRecord(inner, "inner").withTarget = true;
        AddStep<ActionWait>(inner).waitTime = 0.5f;
        AddRecord(inner, "inner done");
        Actions& outer = MakeActions("Outer");
        ActionActions& step = AddStep<ActionActions>(outer);
        step.actions = Ref<Actions>(&inner);
        step.waitToFinish = wait;
        AddRecord(outer, "outer next");
        outer.ExecuteWithTarget(Ref<SceneObject>(&outer.sceneObject()));
        // Bypassed: no onExecute, no blocking flag.
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"inner@Outer"}));
        EXPECT_FALSE(Actions::IS_BLOCKING_ACTION_RUNNING);
        // Without waiting, the step still uses one frame before its list goes on, which is why
        // "outer next" was not among the labels of the call itself. When waiting, nothing new is
        // due yet.
        Frames(1);
        if (!wait) {
            EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"outer next"}));
        }
        // The inner wait passes 0.5 s in the sixth frame and ends its final 0 in
        // the seventh; the waiting step sees that in the eighth and ends its own
        // final 0 in the ninth.
        Frames(wait ? 8 : 6);
        // Together with the single frame above, 1 + 8 = 9 frames have passed when waiting and 1 +
        // 6 = 7 otherwise. In the second case "outer next" was already taken, so only the inner
        // list's last label is left.
        const std::vector<std::string> expected =
            wait ? std::vector<std::string>{"inner done", "outer next"} : std::vector<std::string>{"inner done"};
        EXPECT_EQ(TakeSeen(), expected);
    }
}

TEST_F(FlowTest, ActionActionsStopsWaitingWhenTheOtherActionsIsGoneOrItIsStopped) {
    Actions& inner = MakeActions("Inner");
    // Far longer than the few frames ticked here, so the inner list cannot finish by itself and
    // "inner done" would point to a wait cut short wrongly.
    AddStep<ActionWait>(inner).waitTime = 100;
    AddRecord(inner, "inner done");
    Actions& outer = MakeActions("Outer");
    ActionActions& step = AddStep<ActionActions>(outer);
    step.actions = Ref<Actions>(&inner);
    step.waitToFinish = true;
    AddRecord(outer, "outer next");

    // Stopped: the inner list is stopped too.
    outer.Execute();
    // Lets the outer step settle into its waiting before the stop, so that the stop has to
    // interrupt a wait already under way.
    Frames(2);
    outer.Stop();
    EXPECT_EQ(FramesUntilIdle(outer), 2);
    Frames(2);
    // Stopping the outer list has to reach the list it started. Two further frames were allowed
    // for that, since the inner wait also needs frames to notice its stop.
    EXPECT_FALSE(inner.actionsList->isExecuting);
    EXPECT_TRUE(Seen().empty());

    // A later run waits again: the earlier stop does not end it at once.
    outer.Execute();
    // A stop flag left over from the first run would end the wait within these frames, and the
    // outer list would no longer be executing.
    Frames(5);
    EXPECT_TRUE(outer.actionsList->isExecuting);

    // The inner Actions destroyed: the wait ends.
    Destroy(inner.sceneObject());
    Frames(3);
    // The outer list moves on although the inner one did not finish, so "inner done" must be
    // absent.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"outer next"}));
}

TEST_F(FlowTest, ActionActionsWithNothingToRunContinues) {
    SceneObject& hidden = SceneObject::Create("Hidden");
    // Deactivated before the Actions is added, and the order matters: this component stands for an
    // Actions that exists but has no list to run, as opposed to the null reference tried first.
    hidden.SetActive(false);
    Actions& listless = hidden.AddComponent<Actions>();
    // The cast gives both entries the type Actions*; a bare nullptr beside a pointer would leave
    // the type of the braced list undeducible.
    for (Actions* target : {static_cast<Actions*>(nullptr), &listless}) {
        Actions& outer = MakeActions("Outer");
        ActionActions& step = AddStep<ActionActions>(outer);
        step.actions = Ref<Actions>(target);
        step.waitToFinish = true;
        AddRecord(outer, "next");
        outer.Execute();
        // Even with waitToFinish there is nothing to wait for, so one frame is enough to reach the
        // next step.
        Frames(1);
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"next"}));
    }
}

TEST_F(FlowTest, CancelActionsLetsTheRunningStepFinishStopImmediatelyDoesNot) {
    struct Case {
        bool stopImmidiately;
        // Counted from the canceller's run, one frame after the victim started.
        int framesToIdle;
    };
    // A plain cancel leaves the 5 s wait to run out; the immediate stop takes the same two frames
    // as Stop, one to notice it and one for the final 0.
    for (const Case& c : {Case{false, 51}, Case{true, 2}}) {
        SCOPED_TRACE(c.stopImmidiately ? "stopImmidiately" : "cancel");
        Start({});
        Actions& victim = MakeActions("Victim");
        AddStep<ActionWait>(victim).waitTime = 5;
        AddRecord(victim, "victim next");
        Actions& canceller = MakeActions("Canceller");
        ActionCancelActions& cancel = AddStep<ActionCancelActions>(canceller);
        cancel.actions = Ref<Actions>(&victim);
        cancel.stopImmidiately = c.stopImmidiately;
        victim.Execute();
        Frames(1);
        canceller.Execute();
        // The cancelling step does not wait for its victim: its list ends within the call even
        // when the victim goes on for 51 more frames.
        EXPECT_FALSE(canceller.actionsList->isExecuting);  // instant
        // Frames of 0.1 s: the wait passes 5 s at 5.1 s, 50 frames on, plus one frame.
        EXPECT_EQ(FramesUntilIdle(victim), c.framesToIdle);
        // The two cases differ in when the victim falls idle, not in what it runs: "victim next"
        // is recorded in neither.
        EXPECT_TRUE(Seen().empty());
    }
}

TEST_F(FlowTest, ActionConditionsBranches) {
    // The branch: a clause that always passes, whose actions wait 0.3 s.
    auto makeBranch = [this]() -> Conditions& {
        // The scene keeps these objects after the lambda returns, so handing back a reference is
        // valid.
        SceneObject& o = SceneObject::Create("Branch");
        Conditions& c = o.AddComponent<Conditions>();
        Clause& clause = o.AddComponent<Clause>();
        Actions& actions = MakeActions("Branch.actions");
        AddRecord(actions, "branch");
        AddStep<ActionWait>(actions).waitTime = 0.3f;
        AddRecord(actions, "branch done");
        clause.actions = Ref<Actions>(&actions);
        c.clauses.emplace_back(&clause);
        return c;
    };
    // `first` lists what is recorded inside Execute itself, and `framesToNext` the further frames
    // until "next". Zero means that "next" is already in `first`, and the counting is then
    // skipped.
    struct Case {
        const char* name;
        bool withConditions;
        bool waitToFinish;
        int framesToNext;
        std::vector<std::string> first;
    };
    const std::vector<Case> cases = {
        {"nothing to resolve, no wait: at once", false, false, 0, {"next"}},
        {"nothing to resolve, waiting: the final 0", false, true, 1, {}},
        {"no wait: continues while the branch runs", true, false, 0, {"branch", "next"}},
        // 0.3 s of wait, its final 0, then the step's own final 0.
        {"waiting: after the branch's list has finished", true, true, 6, {"branch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        Actions& outer = MakeActions("Outer");
        ActionConditions& step = AddStep<ActionConditions>(outer);
        // Left unset, the reference is null, which is the "nothing to resolve" of the first two
        // cases.
        if (c.withConditions) step.conditions = Ref<Conditions>(&makeBranch());
        step.waitToFinish = c.waitToFinish;
        AddRecord(outer, "next");
        outer.Execute();
        EXPECT_EQ(TakeSeen(), c.first);
        if (c.framesToNext > 0) {
            // FramesUntilSeen would stop at "branch done", which comes before "next" in the
            // waiting case, so this loop looks for the label itself. The bound of 50 turns a step
            // that does not continue into a wrong count.
            int n = 0;
            while (n < 50) {
                rt->Tick(0.1f);
                ++n;
                const auto& seen = Seen();
                if (std::find(seen.begin(), seen.end(), "next") != seen.end()) break;
            }
            // For the waiting case, the fourth frame is the first past 0.3 s, the fifth ends the
            // branch's final 0 and the sixth ends the step's own, giving 6.
            EXPECT_EQ(n, c.framesToNext);
        }
    }
}

// Source Variable: the variable is read for the run's target, and the list
// or branch is looked up on the object it holds: ActionActions and
// ActionConditions on that object only, ActionCancelActions on it or its
// descendants. Anything else held (another object, nothing) is nothing to run.
TEST_F(FlowTest, VariableSourcesFindTheirComponentOnTheHeldObject) {
    enum class Kind { Actions, Cancel, Conditions };
    enum class Holds { Carrier, ParentOfCarrier, ObjectWithout, Nothing };
    struct Case {
        Kind kind;
        Holds holds;
        bool found;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {Kind::Actions, Holds::Carrier, true},          {Kind::Actions, Holds::ParentOfCarrier, false},
        {Kind::Actions, Holds::ObjectWithout, false},   {Kind::Actions, Holds::Nothing, false},
        {Kind::Cancel, Holds::Carrier, true},           {Kind::Cancel, Holds::ParentOfCarrier, true},
        {Kind::Cancel, Holds::ObjectWithout, false},    {Kind::Conditions, Holds::Carrier, true},
        {Kind::Conditions, Holds::ParentOfCarrier, false}, {Kind::Conditions, Holds::ObjectWithout, false},
        // clang-format on
        {Kind::Conditions, Holds::Nothing, false},
    };
    for (const Case& c : cases) {
        // Both arrays are indexed by the enumerators' values, so their entries must keep the order
        // of Kind and Holds.
        const char* const kinds[] = {"ActionActions", "ActionCancelActions", "ActionConditions"};
        const char* const holds[] = {"the carrier", "the carrier's parent", "an object without", "nothing"};
        SCOPED_TRACE(std::string(kinds[static_cast<int>(c.kind)]) + " holding " + holds[static_cast<int>(c.holds)]);
        Start({});
        SceneObject& parent = SceneObject::Create("Parent");
        Actions& carried = MakeActions("Carrier");
        // Makes the carrier a descendant of the parent, which is what separates a search that
        // includes children from one on the held object alone.
        carried.transform().SetParent(&parent.transform());
        SceneObject& without = SceneObject::Create("Without");
        if (c.kind == Kind::Cancel) {
            // Cancelling can be observed only on a list that is still running, so this one waits
            // before its label. For the other kinds the label itself shows that the list was
            // started.
            AddStep<ActionWait>(carried).waitTime = 0.2f;
            AddRecord(carried, "carried next");
        } else {
            AddRecord(carried, "carried");
        }
        if (c.kind == Kind::Conditions) {
            // No clause passes, so the branch is its default actions: the carried list.
            Conditions& conditions = carried.sceneObject().AddComponent<Conditions>();
            conditions.defaultActions = Ref<Actions>(&carried);
        }

        // The run's target holds the variable the step reads.
        SceneObject* held = c.holds == Holds::Carrier           ? &carried.sceneObject()
                            : c.holds == Holds::ParentOfCarrier ? &parent
                            : c.holds == Holds::ObjectWithout   ? &without
                                                                : nullptr;
        Actions& outer = MakeActions("Outer");
        Variables::MBVariable& mb = outer.sceneObject().AddComponent<Variables::MBVariable>();
        mb.variable = Variables::Variable("held", Variables::DataType::GameObject, Variables::AnyValue(held), false);
        // The store has to list the variable's component among its references for the name "held"
        // to be found on this object.
        outer.sceneObject().AddComponent<Variables::LocalVariables>().references = {Ref<Variables::MBVariable>(&mb)};
        // Points at the variable field of whichever step is added below, so that the three step
        // types can share the setup that follows.
        Variables::VariableProperty* variable = nullptr;
        if (c.kind == Kind::Actions) {
            auto& step = AddStep<ActionActions>(outer);
            step.source = ActionActions::Source::Variable;
            variable = &step.variable;
        } else if (c.kind == Kind::Cancel) {
            auto& step = AddStep<ActionCancelActions>(outer);
            step.source = ActionCancelActions::Source::Variable;
            variable = &step.variable;
        } else {
            auto& step = AddStep<ActionConditions>(outer);
            step.source = ActionConditions::Source::Variable;
            variable = &step.variable;
        }
        // Checks the default and guards the lines below, which fill in only the `local` part of
        // the property.
        EXPECT_EQ(variable->variableType, Variables::VariableProperty::GetVarType::LocalVariable);
        variable->local.name = "held";
        // The variable is looked up on the object the run is given, here the outer object itself,
        // passed to ExecuteWithTarget below.
        variable->local.targetType = Variables::HelperLocalVariable::Target::Invoker;
        AddRecord(outer, "next");

        // Started before the outer list, because the cancelling step needs a run to act on.
        if (c.kind == Kind::Cancel) carried.Execute();
        outer.ExecuteWithTarget(Ref<SceneObject>(&outer.sceneObject()));
        // Enough for an uncancelled 0.2 s wait: the third 0.1 s frame passes the time and the
        // fourth ends the final 0, so "carried next" would be recorded by then.
        Frames(5);
        EXPECT_FALSE(outer.actionsList->isExecuting);
        std::vector<std::string> expected;
        if (c.kind == Kind::Cancel) {
            expected = {"next"};
            if (!c.found) expected.push_back("carried next");  // not cancelled: its next step ran
        } else {
            // The carried list records its label while the step starts it, so it comes before
            // "next". In the cancel case above the order is reversed, because the carried list is
            // still waiting when "next" is recorded.
            if (c.found) expected.push_back("carried");
            expected.push_back("next");
        }
        EXPECT_EQ(TakeSeen(), expected);
    }
}

// Lists that start themselves, directly or through another list, a loop or a
// branch, nest starts in one call without end. The 65th start is refused with
// one error naming the step that made it; the 64 runs begun go on to their
// next step and finish, and nothing is left running.
TEST_F(FlowTest, ListStartsNestedTooDeepInOneCallAreRefusedAndTheRunsGoOn) {
    // An Actions whose list runs the step `first`, then records "after".
    const auto list = [](const std::string& id, Json first) {
        Json steps = Json::array({std::move(first), Json{{"type", "RecordStep"}, {"label", "after"}}});
        return Json{{"type", "Actions"}, {"id", id}, {"actionsList", {{"type", "IActionsList"}, {"actions", steps}}}};
    };
    const auto startsList = [](const std::string& id) {
        return Json{{"type", "ActionActions"}, {"actions", {{"ref", id}}}};
    };
    const auto object = [](const std::string& name, Json components) {
        return Json{{"name", name}, {"components", std::move(components)}};
    };
    // The list that the loop step walks. It is created empty and gets its single element after
    // loading.
    const Json bag = {
        {"id", "bag"}, {"name", "Bag"}, {"components", {{{"type", "ListVariables"}, {"dataType", "GameObject"}}}}};
    // Runs the list "loop" for the bag's elements, and that is the very list containing this step.
    const Json loop = {{"type", "ActionListVariableLoop"},
                       {"listVariables", {{"targetObject", {{"ref", "bag"}}}}},
                       {"actions", {{"ref", "loop"}}}};
    const Json branch = {{"type", "ActionConditions"}, {"conditions", {{"ref", "branch"}}}, {"waitToFinish", true}};
    // Nothing here sends the event its igniter listens for, so this trigger runs only when `start`
    // executes it.
    const Json templateTrigger = {{"type", "Trigger"},
                                  {"igniters", {{"-1", {{"type", "IgniterEventReceive"}, {"eventName", "never"}}}}},
                                  {"items", {{{"actions", {{"template", "popup"}}}}}}};
    struct Case {
        const char* name;
        Json objects;
        Json templates;
        std::string starter;  // the object whose Trigger, or else Actions, is started
        std::string step;     // the type of the step that made the refused start
        std::string stepOn;   // its object
        std::string listOn;   // the object of the list refused
    };
    // In the two-list case the starts alternate: A makes the odd ones and B the even ones. The
    // 65th is therefore A's, requested by the step on B, which is why that row names "B" as stepOn
    // and "A" as listOn.
    const std::vector<Case> cases = {
        // clang-format off
        {"a list that starts itself", {object("Loop", {list("loop", startsList("loop"))})}, Json::array(), "Loop",
         "ActionActions", "Loop", "Loop"},
        // clang-format on
        {"two lists that start each other",
         // clang-format off
         {object("A", {list("a", startsList("b"))}), object("B", {list("b", startsList("a"))})}, Json::array(), "A",
         "ActionActions", "B", "A"},
        {"a loop whose body is its own list", {bag, object("Loop", {list("loop", loop)})}, Json::array(), "Loop",
         "ActionListVariableLoop", "Loop", "Loop"},
        // clang-format on
        {"a branch waited for that runs its own list",
         // clang-format off
         {object("Loop", {list("loop", branch), {{"type", "Conditions"}, {"id", "branch"}, {"defaultActions", {{"ref", "loop"}}}}})},
         Json::array(), "Loop", "ActionConditions", "Loop", "Loop"},
        {"a template whose list starts itself", {object("T", {templateTrigger})},
         // clang-format on
         {{{"id", "popup"}, {"name", "Popup"}, {"components", {list("popup.actions", startsList("popup.actions"))}}}},
         "T",
         "ActionActions",
         "Popup",
         "Popup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({});
        LoadLevel({{"objects", c.objects}, {"templates", c.templates}});
        // Only the loop case has a bag. Its one element makes the body run once per pass; with an
        // empty list the loop would start nothing and no nesting would arise.
        if (SceneObject* b = FindSceneObject("Bag"))
            Variables::VariablesManager::ListPush(b, Variables::ListVariables::Position::Last, FindSceneObject("Loop"));
        SceneObject& starter = Object(c.starter);
        // The trigger is looked for first because the template case has no Actions on its starting
        // object; the other cases have no Trigger there.
        const auto start = [&] {
            if (Trigger* trigger = starter.GetComponent<Trigger>())
                trigger->Execute();
            else
                starter.GetComponent<Actions>()->Execute();
        };
        // The second round proves that the nesting count falls back when a call returns. If it did
        // not, the later call would be refused earlier and record fewer labels.
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call == 0 ? "first call" : "a later call is bounded on its own");
            capture->entries.clear();
            start();
            // An assertion rather than an expectation, because entries[0] is read next and must
            // exist.
            ASSERT_EQ(
                capture->Lines(),
                (std::vector<std::string>{"error: list start refused: 64 list starts are nested in this call, the last "
                                          "by step 0 (" +
                                          c.step + ") on '" + c.stepOn + "'; the list on '" + c.listOn +
                                          "' does not run (does a list start itself?)"}));
            EXPECT_EQ(capture->entries[0].contextName, c.stepOn) << "reported against the step";
            // Runs that wait for the runs they started end one after another.
            for (int frame = 0; frame < 500 && rt->routines().RunningCount() > 0; ++frame) Frames(1);
            // One label for each of the 64 runs begun, including the innermost, whose own start
            // was refused. The loop above is bounded at 500 frames, so runs that do not end fail
            // the following check instead of hanging.
            EXPECT_EQ(TakeSeen(), std::vector<std::string>(64, "after"));
            EXPECT_EQ(rt->routines().RunningCount(), 0u);
            // Finishing the runs must add no second error to the one reported during the call.
            EXPECT_EQ(capture->Lines().size(), 1u);
        }
    }
}

// A check that errors ends the branching step as a step error: one error
// line saying which check and which step, no branch, and the list stops.
TEST_F(FlowTest, AnErrorInsideACheckIsAnErrorOfTheBranchingStep) {
    // Both modes are tried, as an error raised while the branch is being chosen has to surface on
    // the calling step whether or not that step waits.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waiting for the branch" : "not waiting");
        Start({});
        // The labels cover the possible wrong outcomes: "yes" if the clause passed, "no" if the
        // failure fell through to the default actions, "after" if the caller's list went on. The
        // flag is spliced in between the two raw strings as a JSON boolean.
        LoadLevel(Json::parse(R"({"objects": [
          {"name": "Branch", "components": [
            {"type": "Conditions", "id": "branch", "clauses": [{"ref": "clause"}], "defaultActions": {"ref": "fallback"}},
            {"type": "Clause", "id": "clause", "conditionsList": {"ref": "checks"}, "actions": {"ref": "yes"}},
            {"type": "IConditionsList", "id": "checks", "conditions": [{"type": "RecordCheck", "label": "check", "fail": true}]},
            {"type": "Actions", "id": "yes", "actionsList": {"type": "IActionsList", "actions": [{"type": "RecordStep", "label": "yes"}]}},
            {"type": "Actions", "id": "fallback", "actionsList": {"type": "IActionsList", "actions": [{"type": "RecordStep", "label": "no"}]}}]},
          {"name": "Caller", "components": [{"type": "Actions", "actionsList": {"type": "IActionsList", "actions": [
            {"type": "ActionConditions", "conditions": {"ref": "branch"}, "waitToFinish": )" +
                              std::string(wait ? "true" : "false") + R"(},
            {"type": "RecordStep", "label": "after"}]}}]}]})"));
        On<Actions>("Caller").Execute();
        // The extra frames give a branch or a next step that starts late the chance to show up.
        Frames(2);
        EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"check"}));
        // Each level adds its place to the message, the check first and then the step, and the
        // whole still makes a single line.
        EXPECT_EQ(capture->Lines(), (std::vector<std::string>{
                                        "error: list variable is empty (in check 0, RecordCheck, of the conditions on "
                                        "'Branch') (in step 0, ActionConditions, of the list on 'Caller')"}));
        EXPECT_FALSE(On<Actions>("Caller").actionsList->isExecuting);
    }
}

TEST_F(FlowTest, ActionTriggerExecutesATriggerForTheListsTargetThroughItsGates) {
    // The igniter is disabled, leaving ActionTrigger as the way this trigger runs. The second
    // ActionTrigger names no trigger and must be passed over without stopping the list.
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "T", "components": [
        {"type": "Trigger", "id": "t", "igniters": {"-1": {"type": "IgniterOnEnable", "enabled": false}},
         "items": [{"actions": {"ref": "t.actions"}}]},
        {"type": "Actions", "id": "t.actions", "actionsList": {"type": "IActionsList",
          "actions": [{"type": "RecordStep", "label": "triggered", "withTarget": true}]}}]},
      {"name": "Caller", "components": [
        {"type": "Actions", "actionsList": {"type": "IActionsList", "actions": [
          {"type": "ActionTrigger", "trigger": {"ref": "t"}},
          {"type": "ActionComment", "comment": "the trigger's list ran inside the call"},
          {"type": "ActionTrigger"},
          {"type": "RecordStep", "label": "after"}]}}]}]})"));
    // Drops anything recorded while the level loaded, so that the comparison below covers the
    // caller's run alone.
    TakeSeen();
    Actions& caller = On<Actions>("Caller");
    caller.ExecuteWithTarget(Ref<SceneObject>(&caller.sceneObject()));
    // No frame is ticked between the run and this check, so the trigger's list and the rest of the
    // caller's list both ran inside the call, with the caller's target passed through.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"triggered@Caller", "after"}));
    // A disabled trigger is one of the gates: the step then starts nothing, yet the caller's list
    // still reaches "after".
    On<Trigger>("T").SetEnabled(false);
    Frames(1);
    caller.Execute();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"after"}));
}

TEST_F(FlowTest, ActionMethodsCallsItsBoundMethods) {
    // The event entry binds a component by reference and a method by its name; calling it starts
    // the target's list.
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "Target", "components": [{"type": "Actions", "id": "target", "actionsList": {"type": "IActionsList",
        "actions": [{"type": "RecordStep", "label": "called"}]}}]},
      {"name": "Caller", "components": [{"type": "Actions", "actionsList": {"type": "IActionsList", "actions": [
        {"type": "ActionMethods", "events": [{"target": {"ref": "target"}, "method": "Execute"}]},
        {"type": "RecordStep", "label": "after"}]}}]}]})"));
    On<Actions>("Caller").Execute();
    // "called" comes first and no frame is needed, so the bound method runs while the step does
    // and the list continues in the same call.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"called", "after"}));
}

TEST_F(FlowTest, DebugSteps) {
    auto trace = std::make_shared<MemoryTraceWriter>();
    // Set before the list runs, because the break and pause steps are checked through the trace
    // rather than the log.
    rt->SetTrace(trace);
    // logType is given once as a name and once as a number, so both forms have to load. The
    // message step with no fields covers the defaults.
    LoadLevel(Json::parse(R"({"objects": [
      {"name": "Other", "id": "other"},
      {"name": "Debug", "components": [{"type": "Actions", "actionsList": {"type": "IActionsList", "actions": [
        {"type": "ActionDebugMessage"},
        {"type": "ActionDebugMessage", "logType": "WARNING", "message": "low fuel"},
        {"type": "ActionDebugMessage", "logType": 2, "message": "no road"},
        {"type": "ActionDebugName"},
        {"type": "ActionDebugName", "_object": {"target": "GameObject", "gameObject": {"ref": "other"}}},
        {"type": "ActionDebugName", "_object": {"target": "Player"}},
        {"type": "ActionDebugBreak"},
        {"type": "ActionDebugBreak", "isEnabled": false},
        {"type": "ActionDebugPause"},
        {"type": "ActionDebugBeep"}]}}]}]})"));
    SceneObject& driver = SceneObject::Create("Driver");
    On<Actions>("Debug").ExecuteWithTarget(Ref<SceneObject>(&driver));
    // The names: the invoker by default, a fixed object, and no player.
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"debug message", "warning: low fuel", "error: no road",
                                                          "Driver", "Other", "(none)"}));
    // The context is the object carrying the steps, even where the logged text names another
    // object such as the driver.
    for (const LogEntry& e : capture->entries) EXPECT_EQ(e.contextName, "Debug");
    std::vector<std::string> markers;
    // Other trace events are filtered out, so the comparison covers the two markers and their
    // order alone.
    for (const auto& line : trace->lines)
        if (line["event"] == "debug-break" || line["event"] == "debug-pause")
            markers.push_back(line["event"].get<std::string>());
    // Two break steps are in the list but one marker is expected: the step with isEnabled false
    // must leave no trace of itself.
    EXPECT_EQ(markers, (std::vector<std::string>{"debug-break", "debug-pause"}));
}

}  // namespace
}  // namespace Loomwork::Core::Testing
