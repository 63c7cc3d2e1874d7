// Conditions: the first passing clause, default actions, the checks' order,
// the pattern check, and errors inside checks.
#include "core/coroutines_manager.hpp"
#include "core/general_conditions.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

class ConditionsTest : public CoreTest {
protected:
    // A clause on `owner`'s object whose checks answer `answers` and whose
    // actions record `label`.
    Clause& AddClause(Conditions& owner, const std::string& label, std::vector<bool> answers) {
        SceneObject& o = owner.sceneObject();
        Clause& clause = o.AddComponent<Clause>();
        clause.description = label;
        IConditionsList& list = o.AddComponent<IConditionsList>();
        for (size_t i = 0; i < answers.size(); ++i) {
            RecordCheck& check = o.AddComponent<RecordCheck>();
            check.label = label + ".check" + std::to_string(i);
            check.answer = answers[i];
            list.conditions.emplace_back(&check);
        }
        clause.conditionsList = Ref<IConditionsList>(&list);
        Actions& actions = MakeActions(label + ".actions");
        AddRecord(actions, label + " runs").withTarget = true;
        clause.actions = Ref<Actions>(&actions);
        clause.onCheckConditions.AddListener([label] { Seen().push_back(label + " checked"); });
        owner.clauses.emplace_back(&clause);
        return clause;
    }
    Conditions& MakeConditions() { return SceneObject::Create("Branch").AddComponent<Conditions>(); }
};

TEST_F(ConditionsTest, TheFirstPassingClauseWinsAndLaterOnesAreNotChecked) {
    Conditions& c = MakeConditions();
    AddClause(c, "A", {true, false});
    AddClause(c, "B", {true});
    AddClause(c, "C", {true});
    c.onInteract.AddListener([] { Seen().push_back("interact"); });
    SceneObject& invoker = SceneObject::Create("Invoker");
    c.Interact(Ref<SceneObject>(&invoker), Parameters());
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"interact", "A checked", "A.check0", "A.check1", "B checked",
                                                    "B.check0", "B runs@Invoker"}));
}

// Receives the parameters its list was started with.
class ParameterCount final : public IAction {
public:
    bool OnInstantExecute(const ActionContext& context) override {
        Seen().push_back("parameters " + std::to_string(context.parameters.size()));
        return true;
    }
};

TEST_F(ConditionsTest, DefaultActionsRunWithEmptyParametersWhenNoClausePasses) {
    Conditions& c = MakeConditions();
    AddClause(c, "A", {false});
    Actions& fallback = MakeActions("Fallback");
    AddStep<ParameterCount>(fallback);
    c.defaultActions = Ref<Actions>(&fallback);
    const std::vector<std::any> values = {1, 2};
    c.Interact(Ref<SceneObject>(), Parameters(values));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A checked", "A.check0", "parameters 0"}));
    // A passing clause passes its parameters on.
    Conditions& d = MakeConditions();
    Clause& only = AddClause(d, "B", {});
    AddStep<ParameterCount>(*only.actions);
    d.Interact(Ref<SceneObject>(), Parameters(values));
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"B checked", "B runs@none", "parameters 2"}));
}

TEST_F(ConditionsTest, ClauseEdges) {
    // A clause without actions that passes ends the search: no default actions.
    Conditions& c = MakeConditions();
    Clause& empty = AddClause(c, "A", {true});
    empty.actions.Reset();
    Actions& fallback = MakeActions("Fallback");
    AddRecord(fallback, "fallback");
    c.defaultActions = Ref<Actions>(&fallback);
    c.Interact();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A checked", "A.check0"}));

    // Absent and destroyed clauses are skipped; a clause without a checks list passes.
    Conditions& d = MakeConditions();
    d.clauses.emplace_back(nullptr);
    Clause& doomed = AddClause(d, "Doomed", {true});
    Clause& listless = AddClause(d, "Listless", {false});
    listless.conditionsList.Reset();
    Destroy(doomed);
    Frames(1);
    d.Interact();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"Listless checked", "Listless runs@none"}));

    // Without clauses the default actions run on every interaction.
    Conditions& e = MakeConditions();
    e.defaultActions = Ref<Actions>(&fallback);
    e.Interact();
    e.Interact();
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"fallback", "fallback"}));
}

TEST_F(ConditionsTest, ChecksStopAtTheFirstFailureSoAPatternDoesNotAdvance) {
    SceneObject& o = SceneObject::Create("Checks");
    IConditionsList& list = o.AddComponent<IConditionsList>();
    RecordCheck& no = o.AddComponent<RecordCheck>();
    no.label = "no";
    no.answer = false;
    ConditionPattern& pattern = o.AddComponent<ConditionPattern>();
    list.conditions = {Ref<ICondition>(&no), Ref<ICondition>(&pattern)};
    EXPECT_FALSE(list.Check(Ref<SceneObject>(), Parameters()));
    EXPECT_FALSE(list.Check(Ref<SceneObject>(), Parameters()));
    // Had it advanced twice, the default pattern would answer true again.
    EXPECT_TRUE(pattern.Check());
    EXPECT_TRUE(IConditionsList().Check(Ref<SceneObject>(), Parameters()));  // an empty list passes
}

TEST_F(ConditionsTest, PatternSequences) {
    using V = ConditionPattern::Value;
    struct Case {
        std::vector<V> pattern;
        std::vector<bool> answers;
    };
    const std::vector<Case> cases = {
        {{V::True, V::False}, {true, false, true, false}},
        {{V::True, V::True, V::False}, {true, true, false, true, true}},
        {{V::False}, {false, false}},
        {{}, {false, false}},
    };
    for (const Case& c : cases) {
        ConditionPattern& p = SceneObject::Create("P").AddComponent<ConditionPattern>();
        p.pattern = c.pattern;
        std::vector<bool> got;
        for (size_t i = 0; i < c.answers.size(); ++i) got.push_back(p.Check(Ref<SceneObject>(), Parameters()));
        EXPECT_EQ(got, c.answers);
    }
    // Shortening the pattern between checks restarts it instead of reading past its end.
    ConditionPattern& p = SceneObject::Create("P").AddComponent<ConditionPattern>();
    p.pattern = {V::False, V::False, V::True};
    p.Check();
    p.Check();
    p.pattern = {V::True};
    EXPECT_TRUE(p.Check());
}

// An error is not an answer: it ends the evaluation, no later clause is
// checked and neither a branch nor the default actions run. The caller gets
// the error, saying which check raised it, to report once.
TEST_F(ConditionsTest, AnErrorInsideACheckEndsTheEvaluationWithoutABranch) {
    Conditions& c = MakeConditions();
    Clause& a = AddClause(c, "A", {true});
    a.conditionsList->conditions.front().As<RecordCheck>()->fail = true;
    AddClause(c, "B", {true});
    Actions& fallback = MakeActions("Fallback");
    AddRecord(fallback, "fallback");
    c.defaultActions = Ref<Actions>(&fallback);
    try {
        c.Interact();
        ADD_FAILURE() << "no error";
    } catch (const CheckError& e) {
        EXPECT_STREQ(e.what(), "list variable is empty (in check 0, RecordCheck, of the conditions on 'Branch')");
    }
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A checked", "A.check0"}));
    EXPECT_TRUE(capture->Lines().empty()) << "reported by the caller, not here";
    // The same in the coroutine form: the routine ends with the error.
    EXPECT_THROW(
        {
            Routine r = c.InteractCoroutine(Ref<SceneObject>());
            r.MoveNext();
        },
        CheckError);
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A checked", "A.check0"}));
}

TEST_F(ConditionsTest, InteractCoroutineEndsWhenTheBranchHasFinished) {
    Conditions& c = MakeConditions();
    Clause& a = AddClause(c, "A", {true});
    AddYield(*a.actions, "A waits", {0, 0});
    a.actions->onExecute.AddListener([](Ref<SceneObject>) { Seen().push_back("onExecute"); });
    c.onInteract.AddListener([] { Seen().push_back("interact"); });
    RoutineHandle h = CoroutinesManager::StartRoutine(c.InteractCoroutine(Ref<SceneObject>()));
    // The list is run directly: no events of the Conditions or the Actions.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"A checked", "A.check0", "A runs@none", "A waits"}));
    Frames(1);
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_FALSE(h.IsRunning());

    // No passing clause and no default actions: ends at once.
    Conditions& d = MakeConditions();
    AddClause(d, "B", {false});
    EXPECT_FALSE(CoroutinesManager::StartRoutine(d.InteractCoroutine(Ref<SceneObject>())).IsRunning());
}

}  // namespace
}  // namespace Loomwork::Core::Testing
