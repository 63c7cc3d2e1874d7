// The variable checks and the list checks.
#include <gtest/gtest.h>

#include <limits>

#include "catalogue/variables/variable_conditions.hpp"
#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Comparison = ConditionVariable::Comparison;
using Platform::ColorRGBA;

// A fixture for checks that read a variable or a list and answer true or false. The checks sit on
// `host`, while the value under test sits on a separate object made by Holding or WithLists-style
// helpers, so a check has to follow its descriptor to reach it. On ties the two together, and the
// tests then set compareTo and call Check with the invoking object, which is mostly empty because
// the descriptors name their object outright.
class ConditionTest : public VariablesTest {
protected:
    void SetUp() override {
        VariablesTest::SetUp();
        host = &SceneObject::Create("Host");
    }
    // A check of kind C on the local variable "v" of `holder`.
    template <class C>
    C& On(SceneObject& holder) {
        // Every call adds another component to the same host, so several checks, even of one kind,
        // can be alive side by side within a test.
        C& check = host->AddComponent<C>();
        check.variable = VariableProperty(VariableProperty::GetVarType::LocalVariable);
        // The holder is named by reference, so it does not matter that Holding gives its objects
        // the same name.
        check.variable.local.targetObject = ObjectRef(&holder);
        check.variable.local.name = "v";
        return check;
    }
    // The declared type and the value are passed separately so that a test can pair a type with an
    // absent value, as in a String variable holding AnyValue().
    SceneObject& Holding(DataType type, const AnyValue& value) {
        return WithLocals("Holder", {Variable("v", type, value, true)});
    }
    // Null until SetUp has run; On dereferences it without a check.
    SceneObject* host = nullptr;
};

TEST_F(ConditionTest, NumberComparisons) {
    // The smallest positive float. A purely relative tolerance shrinks to nothing near 0, so the 7
    // and 9 multiples sit on either side of a fixed floor. They need denormals to be kept: flushed
    // to zero, 9 * TINY would compare equal to 0.
    const float TINY = std::numeric_limits<float>::denorm_min();
    // 1.0f + 1e-7f rounds to the next float above 1, about 1.00000012, so that row compares two
    // different numbers. 1e30f is far beyond a 32-bit integer, so rounding has to stay in floating
    // point. The row with comparison 9 has 2 on both sides and still expects false: an unknown
    // comparison fails instead of falling back to equality.
    const struct {
        DataType type;
        AnyValue value;
        Comparison comparison;
        float compareTo;
        bool expected;
    } cases[] = {
        {DataType::Number, 1.0f, Comparison::Equal, 1.0f + 1e-7f, true},  // relative tolerance
        {DataType::Number, 1.0f, Comparison::Equal, 1.00001f, false},
        {DataType::Number, 0.0f, Comparison::Equal, 7 * TINY, true},  // the denormal floor
        {DataType::Number, 0.0f, Comparison::Equal, 9 * TINY, false},
        {DataType::Number, 2.5f, Comparison::EqualInteger, 2, true},  // halves to even
        {DataType::Number, 3.5f, Comparison::EqualInteger, 4, true},
        {DataType::Number, -2.5f, Comparison::EqualInteger, -2, true},
        {DataType::Number, 2.6f, Comparison::EqualInteger, 2, false},
        {DataType::Number, 1e30f, Comparison::EqualInteger, 1e30f, true},  // no integer overflow
        {DataType::Number, 1.0f, Comparison::Less, 2, true},
        {DataType::Number, 2.0f, Comparison::Less, 2, false},
        {DataType::Number, 2.0f, Comparison::LessOrEqual, 2, true},
        {DataType::Number, 3.0f, Comparison::Greater, 2, true},
        {DataType::Number, 2.0f, Comparison::GreaterOrEqual, 2, true},
        {DataType::Number, 2.0f, static_cast<Comparison>(9), 2, false},
        {DataType::String, "3", Comparison::Equal, 3, true},  // text parsed
        {DataType::Bool, true, Comparison::Equal, 1, true},
        {DataType::String, AnyValue(), Comparison::Equal, 0, true},  // absent counts as 0
    };
    for (const auto& c : cases) {
        // std::to_string prints six decimals, so the denormal rows show up as 0.000000 in a
        // failure message, and rows that differ just in their comparison share the same text.
        SCOPED_TRACE(c.value.Describe() + " vs " + std::to_string(c.compareTo));
        SceneObject& holder = Holding(c.type, c.value);
        auto& check = On<ConditionVariableNumber>(holder);
        check.comparison = c.comparison;
        check.compareTo = NumberProperty(c.compareTo);
        EXPECT_EQ(check.Check(ObjectRef()), c.expected);
    }
    // Built without On, so the descriptor keeps its defaults and reads a global variable; the
    // comparison and compareTo are left at their defaults too.
    auto& missing = host->AddComponent<ConditionVariableNumber>();
    missing.variable.global.name = "ghost";
    EXPECT_TRUE(missing.Check(ObjectRef()));  // a missing variable reads 0, and 0 == 0
    auto& colour = On<ConditionVariableNumber>(Holding(DataType::Color, ColorRGBA::red));
    EXPECT_THROW(colour.Check(ObjectRef()), InvalidTypeError);
    // Text is an accepted kind for a number check, so "three" fails on its format, whereas a
    // colour is refused for its kind. The two cases must stay distinct error types.
    auto& text = On<ConditionVariableNumber>(Holding(DataType::String, "three"));
    EXPECT_THROW(text.Check(ObjectRef()), ValueFormatError);
}

TEST_F(ConditionTest, EqualityChecksByKind) {
    SceneObject& car = SceneObject::Create("Car");
    // Two assets of the same type, so that the texture check further down has to tell them apart
    // by identity.
    rt->resources().AddDocument("Art/a", {{"type", "Texture2D"}});
    rt->resources().AddDocument("Art/b", {{"type", "Texture2D"}});
    auto* a = rt->resources().Load<Platform::Texture2D>("Art/a");
    auto* b = rt->resources().Load<Platform::Texture2D>("Art/b");

    auto& flag = On<ConditionVariableBool>(Holding(DataType::Bool, true));
    EXPECT_FALSE(flag.Check(ObjectRef()));  // compareTo defaults to false
    flag.compareTo = BoolProperty(true);
    EXPECT_TRUE(flag.Check(ObjectRef()));

    auto& tint = On<ConditionVariableColor>(Holding(DataType::Color, ColorRGBA{0, 0, 0, 0}));
    EXPECT_TRUE(tint.Check(ObjectRef()));  // compareTo defaults to (0, 0, 0, 0)
    // The colours differ in alpha alone, which shows that alpha takes part in the comparison. A
    // gap of 1e-4 is too wide and one of 1e-6 is accepted.
    tint.compareTo = ColorProperty(ColorRGBA{0, 0, 0, 1e-4f});
    EXPECT_FALSE(tint.Check(ObjectRef()));
    tint.compareTo = ColorProperty(ColorRGBA{0, 0, 0, 1e-6f});
    EXPECT_TRUE(tint.Check(ObjectRef()));

    auto& flat = On<ConditionVariableVector2>(Holding(DataType::Vector2, Vec2{1, 2}));
    // The vectors differ by about 1e-6 in y, which still counts as equal; the 0.01 in z below does
    // not.
    flat.compareTo = Vector2Property(Vec2{1, 2.000001f});
    EXPECT_TRUE(flat.Check(ObjectRef()));
    auto& space = On<ConditionVariableVector3>(Holding(DataType::Vector3, Vec3{1, 2, 3}));
    space.compareTo = Vector3Property(Vec3{1, 2, 3.01f});
    EXPECT_FALSE(space.Check(ObjectRef()));

    auto& name = On<ConditionVariableString>(Holding(DataType::String, AnyValue()));
    EXPECT_TRUE(name.Check(ObjectRef()));  // two absent texts
    name.compareTo = StringProperty("");
    EXPECT_FALSE(name.Check(ObjectRef()));
    auto& word = On<ConditionVariableString>(Holding(DataType::String, "Go"));
    word.compareTo = StringProperty("Go");
    EXPECT_TRUE(word.Check(ObjectRef()));
    word.compareTo = StringProperty("go");
    EXPECT_FALSE(word.Check(ObjectRef()));  // ordinal

    auto& who = On<ConditionVariableGameObject>(Holding(DataType::GameObject, AnyValue()));
    EXPECT_TRUE(who.Check(ObjectRef()));  // both absent
    who.compareTo.gameObject = ObjectRef(&car);
    EXPECT_FALSE(who.Check(ObjectRef()));
    auto& driver = On<ConditionVariableGameObject>(Holding(DataType::GameObject, &car));
    // Here the comparand comes from the argument of Check: with the target set to Invoker, passing
    // &car makes it equal to the stored object.
    driver.compareTo.target = Core::TargetGameObject::Target::Invoker;
    EXPECT_TRUE(driver.Check(&car));

    auto& image = On<ConditionVariableTexture2D>(Holding(DataType::Texture2D, a));
    image.compareTo = Texture2DProperty(TextureRef(a));
    EXPECT_TRUE(image.Check(ObjectRef()));
    image.compareTo = Texture2DProperty(TextureRef(b));
    EXPECT_FALSE(image.Check(ObjectRef()));
    auto& sprite = On<ConditionVariableSprite>(Holding(DataType::Sprite, AnyValue()));
    EXPECT_TRUE(sprite.Check(ObjectRef()));
}

TEST_F(ConditionTest, AValueOfTheWrongKindIsAnError) {
    // On is a template with a different return type per kind, so the table holds factories that
    // return the common base. The String row with no value shows that a Bool check does not read
    // an absent value as false, unlike the number check, which reads it as 0.
    const struct {
        std::function<ConditionVariable&(SceneObject&)> make;
        DataType type;
        AnyValue value;
    } cases[] = {
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableBool>(h); }, DataType::Number, 1},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableBool>(h); }, DataType::String,
         AnyValue()},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableColor>(h); }, DataType::Number, 1},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableVector2>(h); }, DataType::Vector3,
         Vec3{}},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableString>(h); }, DataType::Number, 1},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableGameObject>(h); }, DataType::String,
         "Car"},
        {[&](SceneObject& h) -> ConditionVariable& { return On<ConditionVariableSprite>(h); }, DataType::Number, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.Describe());
        // The check is built outside EXPECT_THROW, so an exception from the set-up cannot pass for
        // the expected one.
        ConditionVariable& check = c.make(Holding(c.type, c.value));
        EXPECT_THROW(check.Check(ObjectRef()), InvalidTypeError);
    }
}

TEST_F(ConditionTest, ListCount) {
    SceneObject& bag = SceneObject::Create("Bag");
    WithList(bag, DataType::Number, {1, 2, 3});
    auto& check = host->AddComponent<ConditionListVariableCount>();
    check.listVariable.targetObject = ObjectRef(&bag);
    using C = ConditionListVariableCount::Comparison;
    const struct {
        C comparison;
        std::int32_t count;
        bool expected;
    } cases[] = {{C::Equals, 3, true},   {C::Equals, 2, false},      {C::Different, 2, true},
                 {C::LessThan, 4, true}, {C::GreaterThan, 3, false}, {static_cast<C>(7), 3, false}};
    for (const auto& c : cases) {
        // One check is reused for all rows, so Check has to read its fields afresh on each call.
        check.comparison = c.comparison;
        check.count = c.count;
        EXPECT_EQ(check.Check(ObjectRef()), c.expected);
    }
    check.comparison = C::Equals;
    // With Equals and 0, a missing list treated as an empty one would give true. Expecting false
    // keeps "no list" apart from "no elements".
    check.count = 0;
    check.listVariable.targetObject = ObjectRef(host);  // no list
    EXPECT_FALSE(check.Check(ObjectRef()));
}

TEST_F(ConditionTest, ObjectInList) {
    SceneObject& coin = SceneObject::Create("Coin");
    SceneObject& objects = SceneObject::Create("Objects");
    // The absent first element matters: a check whose containsObject gives nothing must not match
    // it.
    WithList(objects, DataType::GameObject, {AnyValue(), &coin});
    SceneObject& numbers = SceneObject::Create("Numbers");
    ListVariables& numberList = WithList(numbers, DataType::Number, {1});
    auto& check = host->AddComponent<ConditionGameObjectInList>();
    check.listVariables.targetObject = ObjectRef(&objects);
    EXPECT_FALSE(check.Check(ObjectRef()));  // containsObject gives nothing
    check.containsObject.gameObject = ObjectRef(&coin);
    EXPECT_TRUE(check.Check(ObjectRef()));
    check.containsObject.gameObject = ObjectRef(&numbers);
    EXPECT_FALSE(check.Check(ObjectRef()));
    // A list of another type never contains an object, whatever it holds.
    ASSERT_EQ(numberList.Count(), 1);
    (*numberList.variables)[0]->varObj.Set(ObjectRef(&coin));
    // The number list now really holds the coin, written straight into its element, so a plain
    // search would find it. The false result can come only from the list's declared type.
    check.listVariables.targetObject = ObjectRef(&numbers);
    check.containsObject.gameObject = ObjectRef(&coin);
    EXPECT_FALSE(check.Check(ObjectRef()));
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
