// Variable references and typed properties: reading through each store, the
// typed-read errors, text forms, and the scene-file forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "platform/scene/register.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/variables_fixture.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Platform::ColorRGBA;
using ::testing::HasSubstr;
using Position = ListVariables::Position;

// Checks how typed properties get a value from a constant or from a global, local or list
// variable, and how the untyped references beneath them behave. A property's optionIndex picks the
// source, and the invoker passed to GetValue matters only when a local or list reference targets
// it. Untyped references answer a missing target with an absent value, and the typed read then
// decides whether absent is an error. The second half loads the same properties from scene JSON
// through a small component registered by this file's own module, and dumps one back to text.
class PropertyTest : public VariablesTest {};

// Makes a property of type P that reads the global variable `name`. Inside this namespace the
// plain name Global finds this template, so the fixture's function that describes database entries
// has to be written Testing::Global.
template <class P>
P Global(const char* name) {
    P p;
    p.optionIndex = PropertyOption::UseGlobalVariable;
    p.global.name = name;
    return p;
}

TEST_F(PropertyTest, ConstantsIgnoreTheInvoker) {
    SceneObject& someone = SceneObject::Create("Someone");
    NumberProperty three(3.0f);
    EXPECT_EQ(three.GetValue(&someone), 3.0f);
    EXPECT_EQ(three.GetValue(), 3.0f);
    // GetInt rounds towards minus infinity instead of truncating: -0.5 gives -1, where a cast
    // would give 0. Values beyond the int32 range clamp to its ends, since casting such a float is
    // undefined in C++.
    const struct {
        float value;
        std::int32_t floor;
    } ints[] = {{2.7f, 2},
                {-0.5f, -1},
                {-2.0f, -2},
                {1e20f, std::numeric_limits<std::int32_t>::max()},
                {-1e20f, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& c : ints) EXPECT_EQ(NumberProperty(c.value).GetInt(ObjectRef()), c.floor) << c.value;
}

TEST_F(PropertyTest, ValueKindsNeedAPresentValueOfTheirKind) {
    // "none" exists but holds no value, while "ghost", used below, is not in the database at all.
    // The two cases are told apart because they take different paths to an absent value.
    UseDatabase({Testing::Global("flag", "Bool", true), Testing::Global("speed", "Number", 4),
                 Testing::Global("label", "String", "go"), Testing::Global("none", "String", nullptr)});
    EXPECT_EQ(Global<NumberProperty>("speed").GetValue(), 4.0f);
    EXPECT_EQ(Global<BoolProperty>("flag").GetValue(), true);
    // Number, bool and colour reads reject an absent value as well as one of another kind. String
    // and object reads reject only a wrong kind. No conversion is tried: the number 4 is not
    // accepted as text.
    const struct {
        std::function<void()> read;
        const char* message;
    } errors[] = {
        {[] { Global<NumberProperty>("ghost").GetValue(); },
         "global variable \"ghost\": expected a number, got nothing"},
        {[] { Global<NumberProperty>("flag").GetValue(); },
         "global variable \"flag\": expected a number, got bool True"},
        {[] { Global<NumberProperty>("label").GetValue(); }, "expected a number, got text \"go\""},
        {[] { Global<BoolProperty>("speed").GetValue(); }, "expected a bool, got number 4"},
        {[] { Global<ColorProperty>("none").GetValue(); }, "expected a colour, got nothing"},
        {[] { Global<StringProperty>("speed").GetValue(); }, "expected text, got number 4"},
        {[] { Global<GameObjectProperty>("label").GetValue(); }, "expected a scene object, got text \"go\""},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.message);
        try {
            e.read();
            // A read that returns is recorded and the loop goes on, so one wrong case does not
            // hide the others.
            ADD_FAILURE() << "no error";
        } catch (const InvalidTypeError& error) {
            EXPECT_THAT(error.what(), HasSubstr(e.message));
        }
    }
    // Reference kinds take a missing variable as absent.
    EXPECT_EQ(Global<StringProperty>("ghost").GetValue(), nullptr);
    // A variable without a value reads the same as a missing one here: both give null, not an
    // empty string.
    EXPECT_EQ(Global<StringProperty>("none").GetValue(), nullptr);
    EXPECT_FALSE(Global<GameObjectProperty>("ghost").GetValue());
}

TEST_F(PropertyTest, LocalAndListSourcesResolveForTheInvoker) {
    SceneObject& player = WithLocals("Invoker", {Variable("hp", DataType::Number, 30, true)});
    // The list sits on the same object as the locals, so one invoker serves both sources.
    WithList(player, DataType::Number, {1, 2, 3});
    NumberProperty hp;
    hp.optionIndex = PropertyOption::UseLocalVariable;
    hp.local.targetType = HelperLocalVariable::Target::Invoker;
    hp.local.name = "hp";
    EXPECT_EQ(hp.GetValue(&player), 30.0f);
    EXPECT_THROW(hp.GetValue(), InvalidTypeError);  // no invoker: nothing to read

    NumberProperty next;
    next.optionIndex = PropertyOption::UseListVariable;
    next.list.targetType = HelperListVariable::Target::Invoker;
    next.list.select = Position::Next;
    // Each read steps the iterator: two reads, two elements.
    EXPECT_EQ(next.GetValue(&player), 2.0f);
    EXPECT_EQ(next.GetValue(&player), 3.0f);
    // Reading past the last element wraps round. The iterator starts on the first element, so the
    // three reads give 2, 3 and then 1.
    EXPECT_EQ(next.GetValue(&player), 1.0f);
}

TEST_F(PropertyTest, ReferencesWithoutTheirObjectGiveAbsent) {
    HelperLocalVariable byInvoker;
    byInvoker.targetType = HelperLocalVariable::Target::Invoker;
    byInvoker.name = "hp";
    // The untyped reference does not throw for a missing invoker. The InvalidTypeError of the test
    // above comes from the typed read, which needs a number and finds nothing.
    EXPECT_TRUE(byInvoker.Get(ObjectRef()).IsAbsent());
    EXPECT_EQ(byInvoker.GetDataType(ObjectRef()), DataType::Null);
    EXPECT_EQ(byInvoker.ToStringValue(ObjectRef()), "null");
    byInvoker.Set(3, ObjectRef());  // nowhere to write
    HelperLocalVariable player;
    player.targetType = HelperLocalVariable::Target::Player;
    player.name = "hp";
    EXPECT_TRUE(player.Get(ObjectRef()).IsAbsent());  // no player hook
    HelperGetListVariable list;
    list.targetType = HelperListVariable::Target::Camera;
    EXPECT_EQ(list.GetListVariables(ObjectRef()), nullptr);
    // With no list to resolve, the write is dropped; the check is that it does not throw.
    list.Set(1, ObjectRef());
    EXPECT_EQ(list.GetGameObject(ObjectRef()), nullptr);
}

TEST_F(PropertyTest, WritingThroughAListReferenceAppends) {
    SceneObject& bag = SceneObject::Create("Bag");
    ListVariables& items = WithList(bag, DataType::Number, {1, 2});
    VariableProperty last(VariableProperty::GetVarType::ListVariable);
    last.list.targetObject = ObjectRef(&bag);
    // Last means different things by direction. A read takes the final element, but a write goes
    // behind it: Set(5) on {1, 2} gives three elements, and the next read returns 5 with the 2
    // still in place.
    last.list.select = Position::Last;
    last.Set(5, ObjectRef());
    EXPECT_EQ(items.Count(), 3);
    EXPECT_EQ(Num(last.Get(ObjectRef())), 5.0f);
    EXPECT_EQ(last.GetVariableDataType(ObjectRef()), DataType::Number);
    EXPECT_EQ(last.GetListVariableGameObject(), &bag);
    // A list reference has no variable name, so the name of its selection stands in as the ID.
    EXPECT_EQ(last.GetVariableID(), "Last");
    EXPECT_EQ(last.GetVariableType(), VarType::ListVariable);
}

TEST_F(PropertyTest, TextForms) {
    VariableProperty global;
    EXPECT_EQ(global.ToString(), "(unknown)");
    // An empty name counts as no name, just like the unset one before it.
    global.global.name = "";
    EXPECT_EQ(global.ToString(), "(unknown)");
    global.global.name = "score";
    EXPECT_EQ(global.ToString(), "score");
    // ToString names the reference and works without the variable; ToStringValue reads it, and no
    // "score" exists here.
    EXPECT_EQ(global.ToStringValue(ObjectRef()), "null");
    VariableProperty list(VariableProperty::GetVarType::ListVariable);
    list.list.select = Position::Random;
    EXPECT_EQ(list.ToString(), "list[Random]");
    // A number outside the enum falls back to the global source instead of being kept.
    EXPECT_EQ(VariableProperty(static_cast<VarType>(7)).variableType, VariableProperty::GetVarType::GlobalVariable);
    EXPECT_EQ(VariableProperty(VarType::LocalVariable).variableType, VariableProperty::GetVarType::LocalVariable);

    HelperListVariable byObject;
    EXPECT_EQ(byObject.ToString(), "(null)");
    SceneObject& bag = SceneObject::Create("Bag");
    byObject.targetObject = ObjectRef(&bag);
    EXPECT_EQ(byObject.ToString(), "Bag");
    // The target type decides: targetObject still points at Bag, but it is ignored once the target
    // is the camera.
    byObject.targetType = HelperListVariable::Target::Camera;
    EXPECT_EQ(byObject.ToString(), "Camera");

    NumberProperty local;
    local.optionIndex = PropertyOption::UseLocalVariable;
    EXPECT_EQ(local.ToString(), "(Local Variable)");
    local.optionIndex = static_cast<PropertyOption>(9);
    EXPECT_EQ(local.ToString(), "unknown");
    EXPECT_EQ(local.GetValue(), 0.0f);  // outside the enum: the zero value

    // Kinds that can be absent print "(none)" by default, while value kinds print their zero
    // value. Colours use three decimals and vectors one.
    const struct {
        std::string text, expected;
    } names[] = {
        {NumberProperty(0.5f).ToString(), "0.5"},
        {StringProperty().ToString(), "(none)"},
        {StringProperty("hi").ToString(), "hi"},
        {BoolProperty(true).ToString(), "True"},
        {ColorProperty().ToString(), "RGBA(0.000, 0.000, 0.000, 0.000)"},
        {Vector2Property().ToString(), "(0.0, 0.0)"},
        {Vector3Property(Vec3{1, 2, 3}).ToString(), "(1.0, 2.0, 3.0)"},
        {GameObjectProperty().ToString(), "(none)"},
        {GameObjectProperty(ObjectRef(&bag)).ToString(), "Bag"},
        {SpriteProperty().ToString(), "(none)"},
        {Texture2DProperty().ToString(), "(none)"},
    };
    for (const auto& n : names) EXPECT_EQ(n.text, n.expected);
}

// ---- scene-file forms ----

class Holder : public Platform::Behaviour {
public:
    NumberProperty number;
    StringProperty text;
    ColorProperty tint;
    GameObjectProperty other;
    VariableProperty variable;
    // Scene files reach these members by the names listed here, so renaming one changes the file
    // format that the tests below spell out.
    static void Fields(Platform::FieldList<Holder>& f) {
        LOOMWORK_FIELD(f, number);
        LOOMWORK_FIELD(f, text);
        LOOMWORK_FIELD(f, tint);
        LOOMWORK_FIELD(f, other);
        LOOMWORK_FIELD(f, variable);
    }
};

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// Its address is a template argument of the fixture below, so it has to be a namespace-scope
// object declared before it. That is also why RegisterTypes is declared ahead of its body.
const Platform::Module TYPES{.name = "tests.properties", .registerTypes = RegisterTypes};

// Runs the variables fixture with this file's module added, so that the loader can resolve the
// type name "Holder".
class PropertyFileTest : public Loomwork::Testing::WithOwnModules<VariablesTest, &TYPES> {
protected:
    // Builds a two-object scene and returns the component on A. `fields` is taken by value because
    // the type is added to it. B carries the id that {"ref": "b"} looks up, and A comes second,
    // which is why error paths start with objects[1].components[0].
    Holder& Load(Json fields) {
        fields["type"] = "Holder";
        Json scene = {{"name", "Level"},
                      {"objects", {{{"id", "b"}, {"name", "B"}}, {{"name", "A"}, {"components", {fields}}}}}};
        // The scene is passed as JSON; "level.json" serves as the name that errors begin with.
        Platform::SceneLoader::Build(scene, "level.json", rt->GetActiveScene(), *rt);
        return *Platform::FindSceneObject("A")->GetComponent<Holder>();
    }
};

TEST_F(PropertyFileTest, BareConstantsAndRecords) {
    // A bare value fills the constant and selects PropertyOption::Value. The object with "ref" is
    // also a constant, not a property record: it resolves to the scene object with that id.
    Holder& h = Load({{"number", 2.5},
                      {"text", "hello"},
                      {"tint", "#00ff00"},
                      {"other", {{"ref", "b"}}},
                      {"variable", {{"local", {{"name", "hp"}, {"targetType", "Invoker"}}}}}});
    EXPECT_EQ(h.number.optionIndex, PropertyOption::Value);
    EXPECT_EQ(h.number.GetValue(), 2.5f);
    EXPECT_EQ(*h.text.GetValue(), "hello");
    EXPECT_EQ(h.tint.GetValue(), ColorRGBA::green);
    EXPECT_EQ(h.other.GetValue()->name, "B");
    // A record naming one reference and no source reads that reference.
    EXPECT_EQ(h.variable.variableType, VariableProperty::GetVarType::LocalVariable);
    EXPECT_EQ(h.variable.local.targetType, HelperLocalVariable::Target::Invoker);
}

TEST_F(PropertyFileTest, RecordFormsAndInference) {
    // Three ways to pick the source: a lone "global" implies it, an explicit optionIndex wins even
    // when another reference is present, and a number works in place of the name (3 is
    // UseListVariable).
    Holder& h = Load({{"number", {{"global", {{"name", "score"}}}}},
                      {"text", {{"optionIndex", "Value"}, {"value", nullptr}, {"global", {{"name", "x"}}}}},
                      {"tint", {{"optionIndex", 3}, {"list", {{"select", "Last"}}}}}});
    EXPECT_EQ(h.number.optionIndex, PropertyOption::UseGlobalVariable);
    EXPECT_EQ(*h.number.global.name, "score");
    EXPECT_EQ(h.text.optionIndex, PropertyOption::Value);
    EXPECT_EQ(h.tint.optionIndex, PropertyOption::UseListVariable);
    EXPECT_EQ(h.tint.list.select, Position::Last);
    const Platform::OrderedJson dumped = Platform::SceneLoader::Dump(*Platform::FindSceneObject("A"));
    const Platform::OrderedJson& number = dumped["components"][0]["number"];
    // A dump writes all sources, also the unused ones with their defaults, and enums by name. The
    // key order is part of the comparison, so the ordered JSON type is needed.
    EXPECT_EQ(number.dump(),
              R"({"optionIndex":"UseGlobalVariable","value":0.0,"global":{"allowTypesMask":-1,"name":"score"},)"
              R"("local":{"allowTypesMask":-1,"name":"","targetType":"GameObject","targetObject":null},)"
              R"("list":{"targetType":"GameObject","targetObject":null,"select":"First","index":0}})");
}

TEST_F(PropertyFileTest, BadPropertiesAreRejected) {
    // Unknown keys are errors here, so a misspelt "globals" or "nam" cannot pass as an unset
    // reference. Each message leads with the path down to the offending key; most cases match just
    // its tail.
    const struct {
        Json fields;
        const char* message;
    } cases[] = {
        {{{"number", "fast"}}, "level.json: objects[1].components[0].number: expected a number, got \"fast\""},
        {{{"number", {{"optionIndex", "Global"}}}}, "number.optionIndex: expected one of"},
        {{{"number", {{"value", 1}, {"globals", 2}}}}, "number.globals: unknown field"},
        {{{"variable", {{"variableType", "LocalVariable"}, {"local", {{"nam", "x"}}}}}},
         "variable.local.nam: unknown field of HelperLocalVariable"},
        {{{"tint", {{"value", "#12"}}}}, "tint.value: expected a colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Load(c.fields);
            ADD_FAILURE() << "no error";
        } catch (const Platform::SceneFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

// Registers the class under the name that Load writes as "type", together with its base.
void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, Holder, Platform::Behaviour); }

}  // namespace
}  // namespace Loomwork::Variables::Testing
