// The variable steps, run one at a time with InstantExecute.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "catalogue/variables/assign_actions.hpp"
#include "catalogue/variables/list_actions.hpp"
#include "catalogue/variables/variable_actions.hpp"
#include "platform/base/culture.hpp"
#include "stats/expression.hpp"
#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Platform::ColorRGBA;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Position = ListVariables::Position;
using ValueFrom = IActionVariablesAssign::ValueFrom;

// A default VariableProperty refers to a global variable, so setting the name is enough. The
// global need not exist: several tests use \"ghost\" for a missing one.
VariableProperty GlobalRef(const char* name) {
    VariableProperty p;
    p.global.name = name;
    return p;
}

// The kind has to be given to the constructor, since the default is a global. The object is held
// directly, so the reference resolves without an invoker unless a test changes its target type.
VariableProperty LocalRef(SceneObject& object, std::string name) {
    VariableProperty p(VariableProperty::GetVarType::LocalVariable);
    p.local.targetObject = ObjectRef(&object);
    p.local.name = std::move(name);
    return p;
}

class ActionTest : public VariablesTest {
protected:
    // The base fixture is set up first, so that the host is created in the runtime belonging to
    // this test.
    void SetUp() override {
        VariablesTest::SetUp();
        host = &SceneObject::Create("Host");
    }
    template <class Step>
    Step& Make() {
        // Each call adds another component to the one host, so a step starts with its default
        // fields even where an earlier step of the same type exists.
        return host->AddComponent<Step>();
    }
    static bool Run(Core::IAction& step, const Ref<SceneObject>& target = {}) {
        // Without a target the step runs with no invoker. Errors are not caught here: a step that
        // throws passes its exception on to the test, which the EXPECT_THROW checks depend on.
        return step.InstantExecute(target, {}, 0);
    }
    SceneObject* host = nullptr;
};

// ---- assign ----

TEST_F(ActionTest, AssignWritesEachKindsConstant) {
    rt->resources().AddDocument("Art/icon", {{"type", "Texture2D"}});
    rt->resources().AddDocument("Art/knob", {{"type", "Sprite"}});
    auto* icon = rt->resources().Load<Platform::Texture2D>("Art/icon");
    auto* knob = rt->resources().Load<Platform::Sprite>("Art/knob");
    SceneObject& car = SceneObject::Create("Car");
    UseDatabase({Global("b", "Bool", false), Global("c", "Color", "#000000"), Global("n", "Number", 0),
                 Global("s", "String", nullptr), Global("o", "GameObject", nullptr), Global("v2", "Vector2", {0, 0}),
                 Global("v3", "Vector3", {0, 0, 0}), Global("t", "Texture2D", nullptr),
                 Global("p", "Sprite", nullptr)});
    // Points the step at a global, runs it without an invoker and returns the stored value as
    // text, so one comparison serves all the kinds. The text comes from the variable and not from
    // the step, which shows that the value was really written.
    const auto Assign = [&](auto& step, const char* name) {
        step.variable = GlobalRef(name);
        EXPECT_TRUE(Run(step));
        return VariablesManager::GetGlobal(name).ToString();
    };
    // The first three steps keep their default constants: true, opaque white and 1. The globals
    // start as false, black and 0, so a step that wrote nothing would be noticed.
    EXPECT_EQ(Assign(Make<ActionVariablesAssignBool>(), "b"), "True");  // default constant true
    EXPECT_EQ(Assign(Make<ActionVariablesAssignColor>(), "c"), "RGBA(1.000, 1.000, 1.000, 1.000)");
    EXPECT_EQ(Assign(Make<ActionVariablesAssignNumber>(), "n"), "1");
    auto& s = Make<ActionVariablesAssignString>();
    s.value = MakeText("hello");
    EXPECT_EQ(Assign(s, "s"), "hello");
    auto& o = Make<ActionVariablesAssignGameObject>();
    o.value = ObjectRef(&car);
    EXPECT_EQ(Assign(o, "o"), "Car");
    auto& v2 = Make<ActionVariablesAssignVector2>();
    v2.value = {1, 2};
    EXPECT_EQ(Assign(v2, "v2"), "(1.0, 2.0)");
    auto& v3 = Make<ActionVariablesAssignVector3>();
    v3.value = {1, 2, 3};
    EXPECT_EQ(Assign(v3, "v3"), "(1.0, 2.0, 3.0)");
    auto& t = Make<ActionVariablesAssignTexture2D>();
    t.value = TextureRef(icon);
    EXPECT_EQ(Assign(t, "t"), "icon");
    auto& p = Make<ActionVariablesAssignSprite>();
    p.value = SpriteRef(knob);
    EXPECT_EQ(Assign(p, "p"), "knob");
    // The constant kinds ignore valueFrom.
    auto& n = Make<ActionVariablesAssignNumber>();
    // The source is set to the invoker although none is given. If the number step obeyed it, there
    // would be nothing to write; instead the constant 7 arrives.
    n.value = 7;
    n.valueFrom = ValueFrom::Invoker;
    EXPECT_EQ(Assign(n, "n"), "7");
}

TEST_F(ActionTest, AssignTakesItsValueFromTheChosenSource) {
    UseDatabase({Global("s", "String", nullptr), Global("pos", "Vector3", {0, 0, 0}), Global("flat", "Vector2", {0, 0}),
                 Global("other", "String", "from global"), Global("count", "Number", 0)});
    // One object supplies the invoker's name, the local variable and the list, each with a
    // different text, so the result tells which source was read.
    SceneObject& invoker = WithLocals("Runner", {Variable("label", DataType::String, "from local", true)});
    invoker.transform().SetPosition({1, 2, 3});
    WithList(invoker, DataType::String, {"first", "second"});
    const struct {
        ValueFrom from;
        std::string expected;
    } texts[] = {{ValueFrom::Invoker, "Runner"},
                 {ValueFrom::Constant, "const"},
                 {ValueFrom::GlobalVariable, "from global"},
                 {ValueFrom::LocalVariable, "from local"},
                 {ValueFrom::ListVariable, "first"}};
    // The constant, global, local and list fields are filled in on every pass and `valueFrom`
    // alone differs, so a step that reads the wrong field gives a wrong text and not an empty one.
    // The list reference sets no position and therefore takes the first element.
    for (const auto& c : texts) {
        SCOPED_TRACE(static_cast<int>(c.from));
        auto& step = Make<ActionVariablesAssignString>();
        step.variable = GlobalRef("s");
        step.valueFrom = c.from;
        step.value = MakeText("const");
        step.global.name = "other";
        step.local.targetType = HelperLocalVariable::Target::Invoker;
        step.local.name = "label";
        step.list.targetType = HelperListVariable::Target::Invoker;
        Run(step, &invoker);
        EXPECT_EQ(VariablesManager::GetGlobal("s").ToString(), c.expected);
    }
    // For a vector the invoker stands for its position, where the string step above took its name.
    auto& pos = Make<ActionVariablesAssignVector3>();
    pos.variable = GlobalRef("pos");
    pos.valueFrom = ValueFrom::Invoker;
    Run(pos, &invoker);
    EXPECT_EQ(VariablesManager::GetGlobal("pos").ToString(), "(1.0, 2.0, 3.0)");
    auto& flat = Make<ActionVariablesAssignVector2>();
    flat.variable = GlobalRef("flat");
    flat.valueFrom = ValueFrom::Invoker;
    Run(flat, &invoker);
    EXPECT_EQ(VariablesManager::GetGlobal("flat").ToString(), "(1.0, 3.0)");  // the ground plane: x and z
    // No player and no invoker: nothing is written.
    pos.valueFrom = ValueFrom::Player;
    // A source that resolves to nothing leaves the destination as it was. Both globals still hold
    // the values from the runs above and are not reset to zero.
    Run(pos, &invoker);
    flat.valueFrom = ValueFrom::Invoker;
    Run(flat);
    EXPECT_EQ(VariablesManager::GetGlobal("pos").ToString(), "(1.0, 2.0, 3.0)");
    EXPECT_EQ(VariablesManager::GetGlobal("flat").ToString(), "(1.0, 3.0)");
    // Values are written as they are; the destination converts or rejects them.
    auto& count = Make<ActionVariablesAssignString>();
    // A string step may point at a number variable: \"12\" is converted on writing and stored as
    // 12. Text that is no number makes the write throw, and the error leaves the step.
    count.variable = GlobalRef("count");
    count.value = MakeText("12");
    Run(count);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("count")), 12.0f);
    count.value = MakeText("twelve");
    EXPECT_THROW(Run(count), ValueFormatError);
}

TEST_F(ActionTest, AnObjectFromTheInvokerIsWrittenWithoutInvoker) {
    SceneObject& invoker = WithLocals("Runner", {Variable("me", DataType::GameObject, AnyValue(), true)});
    SceneObject& keeper = WithLocals("Keeper", {Variable("who", DataType::GameObject, AnyValue(), true)});
    auto& step = Make<ActionVariablesAssignGameObject>();
    // The value is read through the invoker, but the write gets no invoker. The first run succeeds
    // because its destination names the keeper object directly.
    step.valueFrom = ValueFrom::Invoker;
    step.variable = LocalRef(keeper, "who");
    Run(step, &invoker);
    EXPECT_EQ(VariablesManager::GetLocal(&keeper, "who", false).ToString(), "Runner");
    // A destination that resolves through the invoker finds none.
    step.variable.local.targetType = HelperLocalVariable::Target::Invoker;
    step.variable.local.name = "me";
    Run(step, &invoker);
    // The write that finds no destination is dropped without an error, so \"me\" is still absent,
    // although the invoker does have a variable of that name.
    EXPECT_TRUE(VariablesManager::GetLocal(&invoker, "me", false).IsAbsent());
}

// ---- arithmetic, toggle, math, random ----

TEST_F(ActionTest, ArithmeticOnANumber) {
    // Each row holds a function that makes its step, since the five operations are separate types
    // behind one base. The explicit return type keeps the result a reference; a deduced one would
    // drop the reference and try to copy the step.
    const struct {
        std::function<ActionVariableOperationBase&()> make;
        float operand;
        float expected;
    } cases[] = {
        {[&]() -> ActionVariableOperationBase& { return Make<ActionVariableAdd>(); }, 2, 7},
        {[&]() -> ActionVariableOperationBase& { return Make<ActionVariableSubtract>(); }, 2, 3},
        {[&]() -> ActionVariableOperationBase& { return Make<ActionVariableMultiply>(); }, 2, 10},
        {[&]() -> ActionVariableOperationBase& { return Make<ActionVariableDivide>(); }, 2, 2.5f},
        {[&]() -> ActionVariableOperationBase& { return Make<ActionVariableDivide>(); }, 0,
         std::numeric_limits<float>::infinity()},
    };
    SceneObject& holder = WithLocals("Holder", {Variable("n", DataType::Number, 5, true)});
    for (const auto& c : cases) {
        // The steps write their result back to the variable they read, so it has to be set to 5
        // again before each row.
        VariablesManager::SetLocal(&holder, "n", 5, false);
        ActionVariableOperationBase& step = c.make();
        step.variable = LocalRef(holder, "n");
        step.value = c.operand;
        EXPECT_TRUE(Run(step));
        EXPECT_EQ(Num(VariablesManager::GetLocal(&holder, "n", false)), c.expected);
    }
}

TEST_F(ActionTest, ArithmeticOnAMissingOrWrongVariable) {
    UseDatabase({Global("label", "String", "x")});
    auto& add = Make<ActionVariableAdd>();
    add.variable = GlobalRef("ghost");  // reads 0, writes nowhere
    EXPECT_TRUE(Run(add));
    EXPECT_FALSE(VariablesManager::ExistsGlobal("ghost"));
    add.variable = GlobalRef("label");
    try {
        // FAIL sits inside the try block and is reached only when the step did not throw. The
        // message is compared in full, because it has to name the variable, the type expected and
        // the value found.
        Run(add);
        FAIL() << "no error";
    } catch (const InvalidTypeError& e) {
        EXPECT_STREQ(e.what(), "variable \"label\": expected a number, got text \"x\"");
    }
}

TEST_F(ActionTest, ToggleNeedsABool) {
    UseDatabase({Global("on", "Bool", true), Global("n", "Number", 1)});
    auto& toggle = Make<ActionVariablesToggleBool>();
    toggle.variable = GlobalRef("on");
    Run(toggle);
    EXPECT_EQ(VariablesManager::GetGlobal("on").ToString(), "False");
    Run(toggle);
    EXPECT_EQ(VariablesManager::GetGlobal("on").ToString(), "True");
    toggle.variable = GlobalRef("n");
    EXPECT_THROW(Run(toggle), InvalidTypeError);
    // Toggling is stricter than arithmetic: a missing variable counts as 0 for the add step, but
    // here it is an error, the same one as for a number.
    toggle.variable = GlobalRef("ghost");
    EXPECT_THROW(Run(toggle), InvalidTypeError);
}

TEST_F(ActionTest, MathFillsThePlaceholdersAndEvaluates) {
    UseDatabase({Global("r", "Number", 0), Global("a", "Number", 3), Global("b", "Number", 4)});
    auto& math = Make<ActionVariableMath>();
    // The result variable is also an input: {0} is its value before the step, {1} and {2} are the
    // other two variables. With r = 11, a = 3 and b = 4, \"({0} - {1}) / {2}\" becomes \"(11 - 3)
    // / 4\", and 2 is written back to r.
    math.result = GlobalRef("r");
    math.variable1 = GlobalRef("a");
    math.variable2 = GlobalRef("b");
    // The placeholders are filled in as text before anything is evaluated, so format specifiers
    // work: {0:F1} turns 0.25 into 0.3, and 0.3 + 3 gives 3.3, not 3.25. In \"{0}*-{1}\" the text
    // becomes \"2*-3\", which needs a unary minus after an operator.
    const struct {
        const char* expression;
        float start;
        float expected;
    } cases[] = {{"{1} * {2}", 0, 12}, {"{0} + 1", 41, 42},           {"({0} - {1}) / {2}", 11, 2},
                 {"{0}*-{1}", 2, -6},  {"{0:F1} + {1}", 0.25f, 3.3f}, {"{{0}}", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The previous row has overwritten r with its result, so the start value has to be set
        // again.
        VariablesManager::SetGlobal("r", c.start);
        math.expression = c.expression;
        if (std::string(c.expression) == "{{0}}") {
            // Escaped braces leave "{0}" as text, which the engine rejects.
            EXPECT_THROW(Run(math), Core::Math::ExpressionError);
            continue;
        }
        Run(math);
        EXPECT_FLOAT_EQ(Num(VariablesManager::GetGlobal("r")), c.expected);
    }
    // Absent values count as 0.
    math.variable1 = GlobalRef("ghost");
    math.expression = "{1} + 5";
    Run(math);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), 5.0f);
}

TEST_F(ActionTest, MathWritesNumbersInTheInvariantCulture) {
    rt->SetCulture(*Platform::Culture::Find("de-DE"));
    // The value needs a fraction for this test, since a whole number would look the same with
    // either decimal sign.
    UseDatabase({Global("r", "Number", 2.5)});
    auto& math = Make<ActionVariableMath>();
    math.result = GlobalRef("r");
    math.expression = "{0} * 2";
    Run(math);  // "2.5 * 2", not "2,5 * 2"
    EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), 5.0f);
}

TEST_F(ActionTest, MathPassesTheEnginesErrorsOn) {
    UseDatabase({Global("r", "Number", 1), Global("big", "Number", 1e15)});
    auto& math = Make<ActionVariableMath>();
    math.result = GlobalRef("r");
    math.variable1 = GlobalRef("big");
    // Each row breaks the syntax in a different way after {0} has been replaced by 1, such as \"1
    // +\" or \"(1\". The engine's own message has to reach the caller unchanged.
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {{"{0} +", "Unexpected token: EOF"},
                 {"({0}", "Missing close parenthesis"},
                 {"{0} )", "Unexpected characters at end of expression"},
                 {"{0} e", "Unexpected character: e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        math.expression = c.expression;
        try {
            Run(math);
            // ADD_FAILURE records the fault and carries on, so the remaining rows are still tried;
            // FAIL would end the test here.
            ADD_FAILURE() << "no error";
        } catch (const Core::Math::ExpressionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The step supplies three values, numbered 0 to 2, so {3} fails while the text is being filled
    // in. That is why the error is a FormatError and not an ExpressionError.
    math.expression = "{3}";
    EXPECT_THROW(Run(math), Platform::FormatError);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), 1.0f);  // nothing written
}

// The general format writes exponents from 10^7 up and below 10^-4; the
// expression engine reads none, so the step writes every number positionally.
TEST_F(ActionTest, MathTakesNumbersOfEveryMagnitude) {
    UseDatabase({Global("r", "Number", 0), Global("a", "Number", 0)});
    auto& math = Make<ActionVariableMath>();
    math.result = GlobalRef("r");
    math.variable1 = GlobalRef("a");
    // The rows cover both ends of the float range and both sides of the limit at 10^7. 10000001 is
    // still exact as a float, being below 2^24 = 16777216, so the first sum would show a lost
    // digit.
    const struct {
        float value;
        const char* expression;
        float expected;
    } cases[] = {
        {1e7f, "{1} + 1", 10000001.0f},  // a score of 10,000,000
        {-2.5e8f, "{1} / 10", -2.5e7f}, {1e15f, "{1} * 1", 1e15f},   {3.4028235e38f, "{1} / 2", 3.4028235e38f / 2},
        {1.5e-5f, "{1} * 2", 3e-5f},    {1e-45f, "{1} * 1", 1e-45f},  // the smallest float
        {9999999.0f, "{1} + 1", 1e7f},                                // below 10^7: already positional
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        VariablesManager::SetGlobal("a", c.value);
        math.expression = c.expression;
        Run(math);
        // Compared exactly and not with a tolerance: writing the number as text and reading it
        // back must not change the float at all.
        EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), c.expected);
    }
}

TEST_F(ActionTest, RandomIntegersExcludeTheMaximumDecimalsIncludeIt) {
    UseDatabase({Global("r", "Number", 0)});
    auto& random = Make<ActionVariableRandom>();
    random.variable = GlobalRef("r");
    random.step = ActionVariableRandom::Step::Integer;
    // Integer mode cuts the limits to whole numbers first: 1.9 becomes 1 and 3.9 becomes 3. As the
    // maximum is left out, only 1 and 2 can come up. Rounding the limits would give 2 and 3
    // instead.
    random.minValue = 1.9f;
    random.maxValue = 3.9f;
    std::set<float> seen;
    // With two possible results, 200 draws make it practically certain that both are seen, so the
    // exact comparison of the set below is stable.
    for (int i = 0; i < 200; ++i) {
        Run(random);
        seen.insert(Num(VariablesManager::GetGlobal("r")));
    }
    EXPECT_EQ(seen, (std::set<float>{1, 2}));
    // Equal limits leave an empty range once the maximum is excluded. The step then returns the
    // minimum, 4.
    random.minValue = random.maxValue = 4;
    Run(random);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), 4.0f);
    // The value lies far outside a 32-bit integer, where a plain cast from float would be
    // undefined behaviour. The limit is clamped to the smallest such integer, -2^31, which a float
    // holds exactly.
    random.minValue = -1e30f;  // saturates rather than overflowing
    random.maxValue = -1e30f;
    Run(random);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("r")), static_cast<float>(std::numeric_limits<std::int32_t>::min()));
    random.step = ActionVariableRandom::Step::Decimal;
    random.minValue = 0.5f;
    random.maxValue = 0.75f;
    for (int i = 0; i < 200; ++i) {
        // Decimal limits are used as they are, without being cut, and a draw may equal either of
        // them, hence the inclusive comparisons.
        Run(random);
        const float r = Num(VariablesManager::GetGlobal("r"));
        EXPECT_GE(r, 0.5f);
        EXPECT_LE(r, 0.75f);
    }
}

TEST_F(ActionTest, DebugLogsTheReferenceAndItsValue) {
    UseDatabase({Global("score", "Number", 5)});
    SceneObject& bag = SceneObject::Create("Bag");
    WithList(bag, DataType::Number, {10});
    auto& debug = Make<ActionVariableDebug>();
    debug.variable = GlobalRef("score");
    Run(debug);
    debug.variable = GlobalRef("ghost");
    Run(debug);
    // The list reference sets no position, so the first element is read, and the log names it by
    // that position as \"list[First]\". A missing global is logged as null and is no error.
    debug.variable = VariableProperty(VariableProperty::GetVarType::ListVariable);
    debug.variable.list.targetObject = ObjectRef(&bag);
    Run(debug);
    EXPECT_THAT(capture->Lines(), ElementsAre("score: 5", "ghost: null", "list[First]: 10"));
}

TEST_F(ActionTest, ResetStepRestoresAuthoredValues) {
    UseDatabase({Global("score", "Number", 5)});
    // The value is moved away from the authored 5 first, since otherwise a reset that did nothing
    // would pass.
    VariablesManager::SetGlobal("score", 50);
    Run(Make<ActionVariablesReset>());
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 5.0f);
}

// ---- lists ----

TEST_F(ActionTest, ListAddInsertsTheItemsObject) {
    SceneObject& bag = SceneObject::Create("Bag");
    SceneObject& coin = SceneObject::Create("Coin");
    ListVariables& list = WithList(bag, DataType::GameObject, {});
    auto& add = Make<ActionListVariableAdd>();
    add.listVariables.targetObject = ObjectRef(&bag);
    // New items go behind the last element, so the coin is at index 0 and the bag, added second,
    // at index 1. Starting from an empty list, this position must also work when there is no last
    // element yet.
    add.listVariables.select = Position::Last;
    Run(add);  // item gives no object: nothing
    EXPECT_EQ(list.Count(), 0);
    add.item.gameObject = ObjectRef(&coin);
    Run(add);
    add.item.target = Core::TargetGameObject::Target::Invoker;
    Run(add, &bag);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->Get().ToString(), "Bag");
    // The coin carries no list component. The step has nothing to insert into, yet it completes,
    // so a list of steps would go on.
    add.listVariables.targetObject = ObjectRef(&coin);  // no list there
    EXPECT_TRUE(Run(add, &bag));
}

TEST_F(ActionTest, ClearEmptyRemovesDestroyedObjects) {
    SceneObject& bag = SceneObject::Create("Bag");
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B");
    SceneObject& c = SceneObject::Create("C");
    // The fourth entry never held an object, so it is empty from the start, while A and C become
    // empty by being destroyed. C and that entry are neighbours: a loop that removed one and then
    // moved on would skip the other.
    ListVariables& list = WithList(bag, DataType::GameObject, {&a, &b, &c, AnyValue()});
    Platform::Destroy(a);
    Platform::Destroy(c);
    // Destroyed objects go away when the frame completes, so without this tick A and C would still
    // count as present and stay in the list.
    rt->Tick(0.02f);
    auto& clear = Make<ActionListVariableClear>();
    clear.clear = ActionListVariableClear::ClearType::ClearEmpty;
    clear.listVariables.targetObject = ObjectRef(&bag);
    Run(clear);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0)->Get().ToString(), "B");
    list.SetInterator(0);
    EXPECT_EQ(list.iterator(), 0);
    clear.clear = ActionListVariableClear::ClearType::ClearAll;
    Run(clear);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ActionTest, ClearEmptyLeavesTheIteratorOnTheLastElementRead) {
    SceneObject& bag = SceneObject::Create("Bag");
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B");
    SceneObject& c = SceneObject::Create("C");
    ListVariables& list = WithList(bag, DataType::GameObject, {&a, &b, &c});
    Platform::Destroy(a);
    Platform::Destroy(c);
    rt->Tick(0.02f);
    auto& clear = Make<ActionListVariableClear>();
    clear.clear = ActionListVariableClear::ClearType::ClearEmpty;
    clear.listVariables.targetObject = ObjectRef(&bag);
    Run(clear);
    EXPECT_EQ(list.Count(), 1);
    // Three elements shrink to one, so 0 is the one index that is still valid. An iterator left at
    // a removed position would point past the end.
    EXPECT_EQ(list.iterator(), 0);
}

TEST_F(ActionTest, IteratorOperations) {
    UseDatabase({Global("at", "Number", 0)});
    SceneObject& bag = SceneObject::Create("Bag");
    ListVariables& list = WithList(bag, DataType::Number, {1, 2, 3});
    auto& step = Make<ActionListVariableIterator>();
    step.listVariables.targetObject = ObjectRef(&bag);
    step.variable = GlobalRef("at");
    using Op = ActionListVariableIterator::Operation;
    // The rows run in order, and each starts from the iterator the row before it left. 1.7 is cut
    // to 1, next goes to 2, and next again wraps round to 0; previous wraps back to 2. Values set
    // from a variable do not wrap but are clamped, so 9 gives 2 and -9 gives 0.
    const struct {
        Op op;
        float pointer;
        std::int32_t iterator;
    } cases[] = {{Op::VariableToIterator, 1.7f, 1}, {Op::IteratorToNext, 0, 2},     {Op::IteratorToNext, 0, 0},
                 {Op::IteratorToPrevious, 0, 2},    {Op::VariableToIterator, 9, 2}, {Op::VariableToIterator, -9, 0}};
    for (const auto& c : cases) {
        step.operation = c.op;
        // The pointer is assigned for every row, but next and previous do not use it: with a
        // pointer of 0 the second row still moves from 1 to 2.
        step.pointer = NumberProperty(c.pointer);
        Run(step);
        EXPECT_EQ(list.iterator(), c.iterator);
    }
    // The last row left the iterator at 0, which is also the start value of the global, so it is
    // moved to 2 to make the write visible.
    list.SetInterator(2);
    step.operation = Op::IteratorToVariable;
    Run(step);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("at")), 2.0f);
}

TEST_F(ActionTest, RemoveTakesTheReferencesPosition) {
    SceneObject& bag = SceneObject::Create("Bag");
    ListVariables& list = WithList(bag, DataType::Number, {1, 2, 3});
    auto& remove = Make<ActionListVariableRemove>();
    remove.listVariables.targetObject = ObjectRef(&bag);
    // Last is worked out again on each run, so repeated steps take 3, then 2, then 1. The fourth
    // run finds no last element and leaves the empty list alone.
    remove.listVariables.select = Position::Last;
    Run(remove);
    Run(remove);
    Run(remove);
    Run(remove);  // empty: nothing
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ActionTest, SelectNearestAndFarthestKeepTheEarlierOnTies) {
    UseDatabase({Global("chosen", "GameObject", nullptr)});
    SceneObject& bag = SceneObject::Create("Bag");
    // The return type is written out because a deduced one would drop the reference and try to
    // return a copy of the object.
    const auto At = [](const char* name, Vec3 p) -> SceneObject& {
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition(p);
        return o;
    };
    SceneObject& left = At("Left", {-2, 0, 0});
    SceneObject& right = At("Right", {2, 0, 0});
    SceneObject& far = At("Far", {0, 0, 9});
    SceneObject& farToo = At("FarToo", {0, 0, -9});
    // From the origin, Left and Right are both 2 away, Far and FarToo both 9. A candidate replaces
    // the current choice only when it is strictly better, so the one earlier in the list wins. The
    // empty entry in front has no position and must be passed over.
    WithList(bag, DataType::GameObject, {AnyValue(), &left, &right, &far, &farToo});
    SceneObject& from = At("From", {});
    auto& select = Make<ActionListVariableSelect>();
    select.fromListVariables.targetObject = ObjectRef(&bag);
    select.assignToVariable = GlobalRef("chosen");
    Run(select, &from);
    EXPECT_EQ(VariablesManager::GetGlobal("chosen").ToString(), "Left");
    select.select = ActionListVariableSelect::Select::Farthest;
    Run(select, &from);
    EXPECT_EQ(VariablesManager::GetGlobal("chosen").ToString(), "Far");
    // The last choice is removed first, so a run that chooses nothing can be told from one that
    // leaves \"Far\" in place.
    VariablesManager::SetGlobal("chosen", AnyValue());
    Run(select);  // `to` is the invoker: none, nothing chosen
    EXPECT_TRUE(VariablesManager::GetGlobal("chosen").IsAbsent());
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
