// The value model: conversions by data type, type switching, copies, text
// forms, the tag palette and the scene-file form of a variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/scene/register.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/variables_fixture.hpp"
#include "variables/tags.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Platform::ColorRGBA;
using Kind = AnyValue::Kind;

// Adds nothing to the shared fixture; it gives the tests of the value model a suite name of their
// own, apart from the scene-file tests below.
class VariableTest : public VariablesTest {};

// The two failures differ in what is wrong. InvalidType means the kind of value is not accepted by
// the data type at all; BadFormat means text was acceptable, but its characters don't form a
// number.
enum class Outcome { Stored, InvalidType, BadFormat };

struct ConversionCase {
    const char* label;
    DataType type;
    AnyValue input;
    Outcome outcome;
    // Read for Stored rows alone. The failing rows leave it empty and are checked against the
    // value from before the update.
    std::string text;  // the stored value's text form (invariant culture)
};

TEST_F(VariableTest, UpdateConvertsOrRejectsByDataType) {
    SceneObject& car = SceneObject::Create("Car");
    // The test owns the texture and the rows hold a plain pointer to it, so it has to outlive the
    // table. Its name is what the text form shows.
    auto texture = std::make_unique<Platform::Texture2D>();
    texture->name = "icon";
    // Absent input is stored for String, Number and Texture2D but refused for Bool and Color.
    // Absent into Number gives 0, while empty text is a format error. Text beyond the float range,
    // such as 1e39 against a maximum of about 3.4e38, is stored as infinity and not refused. Vec2
    // and Vec3 don't convert into each other.
    const std::vector<ConversionCase> cases = {
        {"text into String", DataType::String, "abc", Outcome::Stored, "abc"},
        {"absent into String", DataType::String, AnyValue(), Outcome::Stored, ""},
        {"number into String", DataType::String, 3.0f, Outcome::InvalidType, ""},
        {"float into Number", DataType::Number, 2.5f, Outcome::Stored, "2.5"},
        {"integer into Number", DataType::Number, 7, Outcome::Stored, "7"},
        {"double into Number", DataType::Number, 0.25, Outcome::Stored, "0.25"},
        {"true into Number", DataType::Number, true, Outcome::Stored, "1"},
        {"false into Number", DataType::Number, false, Outcome::Stored, "0"},
        {"text 2.5 into Number", DataType::Number, "2.5", Outcome::Stored, "2.5"},
        {"text with spaces into Number", DataType::Number, " 7 ", Outcome::Stored, "7"},
        {"exponent text into Number", DataType::Number, "1e3", Outcome::Stored, "1000"},
        {"huge text into Number", DataType::Number, "1e39", Outcome::Stored, "Infinity"},
        {"absent into Number", DataType::Number, AnyValue(), Outcome::Stored, "0"},
        {"trailing junk into Number", DataType::Number, "7abc", Outcome::BadFormat, ""},
        {"hex into Number", DataType::Number, "0x10", Outcome::BadFormat, ""},
        {"empty text into Number", DataType::Number, "", Outcome::BadFormat, ""},
        {"colour into Number", DataType::Number, ColorRGBA::red, Outcome::InvalidType, ""},
        {"bool into Bool", DataType::Bool, true, Outcome::Stored, "True"},
        {"number into Bool", DataType::Bool, 1.0f, Outcome::InvalidType, ""},
        {"absent into Bool", DataType::Bool, AnyValue(), Outcome::InvalidType, ""},
        {"colour into Color", DataType::Color, ColorRGBA::red, Outcome::Stored, "RGBA(1.000, 0.000, 0.000, 1.000)"},
        {"absent into Color", DataType::Color, AnyValue(), Outcome::InvalidType, ""},
        {"Vec2 into Vector2", DataType::Vector2, Vec2{1, 2}, Outcome::Stored, "(1.0, 2.0)"},
        {"Vec3 into Vector2", DataType::Vector2, Vec3{1, 2, 3}, Outcome::InvalidType, ""},
        {"Vec3 into Vector3", DataType::Vector3, Vec3{1, 2, 3}, Outcome::Stored, "(1.0, 2.0, 3.0)"},
        {"Vec2 into Vector3", DataType::Vector3, Vec2{1, 2}, Outcome::InvalidType, ""},
        {"texture into Texture2D", DataType::Texture2D, texture.get(), Outcome::Stored, "icon"},
        {"absent into Texture2D", DataType::Texture2D, AnyValue(), Outcome::Stored, ""},
        {"object into Texture2D", DataType::Texture2D, &car, Outcome::InvalidType, ""},
        {"object into GameObject", DataType::GameObject, &car, Outcome::Stored, "Car"},
        {"text into GameObject", DataType::GameObject, "Car", Outcome::InvalidType, ""},
        {"texture into Sprite", DataType::Sprite, texture.get(), Outcome::InvalidType, ""},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new variable for each row, with the type assigned directly, so the holder starts at
        // its default value and no earlier row can affect the outcome.
        Variable v;
        v.name = "v";
        v.type = c.type;
        // The error leaves the holder as it was: compare against the value before.
        const std::string before = v.Get().ToString();
        switch (c.outcome) {
            case Outcome::Stored:
                v.Update(c.input);
                EXPECT_EQ(v.Get().ToString(), c.text);
                break;
            case Outcome::InvalidType:
                // The throw alone isn't enough: the comparison after it shows that the conversion
                // is finished before anything is written, so a failed update leaves no
                // half-changed value.
                EXPECT_THROW(v.Update(c.input), InvalidTypeError);
                EXPECT_EQ(v.Get().ToString(), before);
                break;
            case Outcome::BadFormat:
                EXPECT_THROW(v.Update(c.input), ValueFormatError);
                EXPECT_EQ(v.Get().ToString(), before);
                break;
        }
    }
}

TEST_F(VariableTest, ConstructedWithoutArgumentsIsNullAndInert) {
    Variable v;
    EXPECT_EQ(v.type, DataType::Null);
    EXPECT_TRUE(v.Get().IsAbsent());
    EXPECT_FALSE(v.CanSave());
    v.Update(3.0f);  // nothing to write into
    EXPECT_TRUE(v.Get().IsAbsent());
    // The input was a number, yet the number holder is still 0: the data type picks the holder,
    // not the kind of value passed in.
    EXPECT_EQ(v.varNum.Get(), 0.0f);
}

TEST_F(VariableTest, SwitchingTypeKeepsTheOtherHolders) {
    Variable v("v", DataType::String, "a", true);
    // Set changes type and value together. Each type writes to a holder of its own, so the text
    // "a" is not converted or needed here.
    v.Set(DataType::Number, 3);
    EXPECT_EQ(Num(v.Get()), 3.0f);
    v.Set(DataType::String, "b");
    EXPECT_EQ(v.Get().ToString(), "b");
    // The 3 is still in the number holder while the variable is a String. Code that reads a holder
    // directly can thus see a value from an earlier type; Get goes by the current type.
    EXPECT_EQ(v.varNum.Get(), 3.0f);
    v.Set(DataType::Number, AnyValue());  // absent counts as 0
    EXPECT_EQ(Num(v.Get()), 0.0f);
}

TEST_F(VariableTest, RejectedSetKeepsTypeAndValue) {
    Variable v("v", DataType::String, "a", true);
    // The new value must be converted before the type is changed. In the other order a failed Set
    // would leave a Bool variable showing whatever its bool holder had, with the text "a" out of
    // reach.
    EXPECT_THROW(v.Set(DataType::Bool, 1.0f), InvalidTypeError);
    EXPECT_EQ(v.type, DataType::String);
    EXPECT_EQ(v.Get().ToString(), "a");
    // Same rule for the other error: Number accepts text, but "x" can't be parsed, and the type
    // still has to remain String.
    EXPECT_THROW(v.Set(DataType::Number, "x"), ValueFormatError);
    EXPECT_EQ(v.type, DataType::String);
}

TEST_F(VariableTest, ErrorsNameTheVariableAndWhatWasGiven) {
    Variable v("speed", DataType::Number, 1.0f, true);
    try {
        v.Update(ColorRGBA::red);
        // Reached when Update doesn't throw. Without it, a missing error would skip the handler
        // and the test would pass unnoticed.
        FAIL() << "no error";
    } catch (const InvalidTypeError& e) {
        // The message starts with the variable's name, then lists the kinds the type accepts, then
        // gives the kind and text form of the rejected value. The match is exact, so rewording the
        // message means changing this line too.
        EXPECT_STREQ(e.what(), "speed: expected a number, a bool or text, got colour RGBA(1.000, 0.000, 0.000, 1.000)");
    }
    try {
        v.Update("fast");
        FAIL() << "no error";
    } catch (const ValueFormatError& e) {
        EXPECT_STREQ(e.what(), "speed: \"fast\" is not a number");
    }
}

TEST_F(VariableTest, CopiesHaveTheirOwnHolders) {
    Variable source("v", DataType::Number, 5.0f, false);
    // Binary 101 sets bits 0 and 2, the number 5.
    source.tags = 0b101;
    // Written straight into the text holder although the type is Number, to show below that a copy
    // takes over the inactive holders as well as the current value.
    source.varStr.Set(MakeText("kept"));
    Variable copy(source);
    copy.Update(9.0f);
    EXPECT_EQ(Num(source.Get()), 5.0f);
    EXPECT_EQ(copy.name, "v");
    EXPECT_FALSE(copy.save);
    EXPECT_EQ(*copy.varStr.Get(), "kept");
    EXPECT_EQ(copy.tags, 0);  // a copy of authored data starts without tags
    // Clone keeps the tags that the copy constructor drops, so the two are not interchangeable:
    // use Clone where the tags have to survive.
    EXPECT_EQ(source.Clone().tags, 0b101);
}

TEST_F(VariableTest, WhichTypesSave) {
    // GameObject and Null don't save, and neither does 42, a number outside the enumeration: an
    // unknown type has to answer false and not fall through to true.
    const struct {
        DataType type;
        bool saves;
    } cases[] = {{DataType::Null, false},       {DataType::String, true},          {DataType::Number, true},
                 {DataType::Bool, true},        {DataType::Color, true},           {DataType::Vector2, true},
                 {DataType::Vector3, true},     {DataType::Texture2D, true},       {DataType::Sprite, true},
                 {DataType::GameObject, false}, {static_cast<DataType>(42), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The static form and the member have to agree, since a caller may ask by type alone or
        // through a variable.
        EXPECT_EQ(Variable::CanSave(c.type), c.saves);
        Variable v;
        v.type = c.type;
        EXPECT_EQ(v.CanSave(), c.saves);
    }
    EXPECT_FALSE(VariableObj().CanSave());
    // The display name has a space, unlike "GameObject", the spelling that scene files use. The
    // two can't stand in for each other.
    EXPECT_STREQ(DataTypeName(DataType::GameObject), "Game Object");
    EXPECT_STREQ(VariableGeneric<float>::NAME, "Generic");
}

TEST_F(VariableTest, TypedGet) {
    Variable v("v", DataType::Number, 2.0f, true);
    EXPECT_EQ(v.Get<float>(), 2.0f);
    // The typed Get doesn't convert: a bool can be written into a Number, but a Number can't be
    // read back as a bool.
    EXPECT_THROW(v.Get<bool>(), InvalidTypeError);
    Variable none("t", DataType::String, AnyValue(), true);
    // Absent text is a valid state of a String variable, so the typed Get returns an empty Text
    // here and doesn't throw.
    EXPECT_FALSE(none.Get<Text>().has_value());
}

struct TextCase {
    const char* culture;
    AnyValue value;
    std::string text;
};

TEST_F(VariableTest, TextFormsFollowTheCulture) {
    // Vectors are written with one decimal and colours with three, so these forms lose precision:
    // 1.25 shows as 1.3. Plain numbers keep their digits and the sign of -0. Under de-DE the
    // decimal mark changes but the separator between components stays ", ", hence "(0,5, 1,0)".
    const std::vector<TextCase> cases = {
        {"", 0.1f, "0.1"},
        {"", 1e15f, "1E+15"},
        {"", 123456.0f, "123456"},
        {"", -0.0f, "-0"},
        {"", std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {"", -std::numeric_limits<float>::infinity(), "-Infinity"},
        {"", 42, "42"},
        {"", true, "True"},
        {"", false, "False"},
        {"", ColorRGBA::red, "RGBA(1.000, 0.000, 0.000, 1.000)"},
        {"", Vec2{}, "(0.0, 0.0)"},
        {"", Vec3{1.25f, -2, 3}, "(1.3, -2.0, 3.0)"},
        {"de-DE", 2.5f, "2,5"},
        {"de-DE", Vec2{0.5f, 1}, "(0,5, 1,0)"},
        {"de-DE", ColorRGBA{0.5f, 0, 0, 1}, "RGBA(0,500, 0,000, 0,000, 1,000)"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The culture is state of the runtime and ToString takes no argument for it, so it has to
        // be set before each conversion.
        rt->SetCulture(*Platform::Culture::Find(c.culture));
        EXPECT_EQ(c.value.ToString(), c.text);
    }
}

TEST_F(VariableTest, NumbersFromTextUseTheCurrentCulture) {
    // Must come before the variable is constructed, as the constructor already parses "2,5" with
    // the culture in force.
    rt->SetCulture(*Platform::Culture::Find("de-DE"));
    Variable v("v", DataType::Number, "2,5", true);
    EXPECT_EQ(Num(v.Get()), 2.5f);
    v.Update("1.234");  // the group separator
    EXPECT_EQ(Num(v.Get()), 1234.0f);
    // The point is still a group separator here, so "2.5" is read neither as two and a half nor as
    // 25; it is an error.
    EXPECT_THROW(v.Update("2.5"), ValueFormatError);
}

TEST_F(VariableTest, SameValueObject) {
    const Text shared = MakeText("a");
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B");
    EXPECT_TRUE(AnyValue::SameObject(AnyValue(), AnyValue()));
    // Both sides are built from one Text, so they share it. Identity is what counts, not content:
    // two numbers of equal value are not the same object either, while two absent values are.
    EXPECT_TRUE(AnyValue::SameObject(shared, shared));
    EXPECT_FALSE(AnyValue::SameObject("a", "a"));  // equal characters, two texts
    EXPECT_FALSE(AnyValue::SameObject(1.0f, 1.0f));
    EXPECT_TRUE(AnyValue::SameObject(&a, &a));
    EXPECT_FALSE(AnyValue::SameObject(&a, &b));
    EXPECT_FALSE(AnyValue::SameObject(&a, AnyValue()));
}

TEST_F(VariableTest, DestroyedObjectReadsAbsent) {
    SceneObject& car = SceneObject::Create("Car");
    Variable v("car", DataType::GameObject, &car, true);
    // The variable refers to the object without keeping it alive. After the destruction and one
    // tick, Get reports absent and not a dead object.
    Platform::Destroy(car);
    rt->Tick(0.02f);
    EXPECT_TRUE(v.Get().IsAbsent());
}

TEST_F(VariableTest, PaletteAndHexColours) {
    EXPECT_EQ(Tag("x", 5).GetColor(), HexColor("#1c7ed6").GetColor());
    const ColorRGBA blue = Tag("x", 5).GetColor();
    // Each channel is its hex byte divided by 255: 0x1c is 28, so red is 28 / 255, about 0.11.
    // With no alpha digits, alpha is 1.
    EXPECT_FLOAT_EQ(blue.r, 0x1c / 255.0f);
    EXPECT_FLOAT_EQ(blue.g, 0x7e / 255.0f);
    EXPECT_FLOAT_EQ(blue.b, 0xd6 / 255.0f);
    EXPECT_EQ(blue.a, 1.0f);
    // An index outside the palette, above or below, gives white and not an error.
    EXPECT_EQ(Tag("x", 12).GetColor(), ColorRGBA::white);
    EXPECT_EQ(Tag("x", -1).GetColor(), ColorRGBA::white);
    // Short forms double each digit: in "#00f8" the 8 becomes 0x88 = 136, so alpha is 136 / 255. A
    // missing # or a digit that isn't hex turns the whole colour white, even if the other digits
    // are valid.
    const struct {
        const char* hex;
        ColorRGBA color;
    } cases[] = {{"#ff000080", {1, 0, 0, 128 / 255.0f}}, {"#0f0", {0, 1, 0, 1}},
                 {"#00f8", {0, 0, 1, 136 / 255.0f}},     {"ff0000", ColorRGBA::white},
                 {"#ff00zz", ColorRGBA::white},          {"", ColorRGBA::white}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(HexColor(c.hex).GetColor(), c.color);
    }
    EXPECT_EQ(GlobalTags().tags.size(), 32u);
    EXPECT_EQ(VariableAttribute().controlName.size(), 8u);
}

// ---- scene-file form ----

class VariableFileTest : public VariablesTest {
protected:
    // Loads a scene with one object holding an MBVariable whose variable is `v`.
    Variable LoadOne(const Json& v) {
        // This nesting is where the path objects[0].components[0].variable in the expected error
        // messages comes from.
        Json scene = {{"name", "Level"},
                      {"objects", {{{"name", "A"}, {"components", {{{"type", "MBVariable"}, {"variable", v}}}}}}}};
        Platform::Scene& target = rt->GetActiveScene();
        Platform::SceneLoader::Build(scene, "level.json", target, *rt);
        // Takes the last root object, so a test can call LoadOne several times on the same scene
        // and still get the object just built.
        SceneObject* a = target.GetRootGameObjects().back();
        // Clone and not a plain copy, which would reset the tags that the caller may want to
        // check.
        return a->GetComponent<MBVariable>()->variable.Clone();
    }
    std::string ErrorOf(const Json& v) {
        try {
            LoadOne(v);
            // Returned when the file loads, so a file accepted by mistake shows up as a mismatch
            // with the expected message. Exceptions of other kinds are not caught and fail the
            // test.
            return "no error";
        } catch (const Platform::SceneFileError& e) {
            return e.what();
        }
    }
};

TEST_F(VariableFileTest, ShorthandValueGoesIntoTheNamedType) {
    const Variable speed = LoadOne({{"name", "speed"}, {"type", "Number"}, {"value", 12.5}});
    EXPECT_EQ(speed.type, DataType::Number);
    EXPECT_EQ(Num(speed.Get()), 12.5f);
    // The type may be given by number: counting from Null = 0, 4 is Color. The value is then read
    // as a colour text because of that type.
    const Variable tint = LoadOne({{"name", "tint"}, {"type", 4}, {"value", "#ff0000"}});
    EXPECT_EQ(tint.Get().ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)");
    // The long form names the holder itself, varVc2, where the shorthand has "value" and lets the
    // type choose.
    const Variable full =
        LoadOne({{"name", "p"}, {"save", false}, {"type", "Vector2"}, {"tags", 3}, {"varVc2", {{"value", {1, 2}}}}});
    EXPECT_EQ(full.Get().ToString(), "(1.0, 2.0)");
    EXPECT_FALSE(full.save);
    EXPECT_EQ(full.tags, 3);
}

TEST_F(VariableFileTest, BadFilesAreRejectedWithTheirPath) {
    EXPECT_EQ(ErrorOf({{"name", "x"}, {"type", "Numbr"}}),
              "level.json: objects[0].components[0].variable.type: expected a data type, one of \"Null\", "
              "\"String\", \"Number\", \"Bool\", \"Color\", \"Vector2\", \"Vector3\", \"Texture2D\", \"Sprite\" or "
              "\"GameObject\", or its number 0-9, got \"Numbr\"");
    EXPECT_THAT(ErrorOf({{"name", "x"}, {"type", 12}}), ::testing::HasSubstr("variable.type: expected a data type"));
    // Scene files want six or eight digits. HexColor is more lenient: it takes four digits, as in
    // "#00f8", and turns bad text white where the loader reports an error.
    EXPECT_EQ(ErrorOf({{"name", "x"}, {"type", "Color"}, {"value", "#ff00"}}),
              "level.json: objects[0].components[0].variable.value: expected a colour \"#rrggbb\" or \"#rrggbbaa\", "
              "got \"#ff00\"");
    // Without a "type" the variable stays Null and has no holder for the 3, so the file is refused
    // and the value isn't dropped silently.
    EXPECT_EQ(ErrorOf({{"name", "x"}, {"value", 3}}),
              "level.json: objects[0].components[0].variable.value: a variable of type Null holds no value; give it "
              "a \"type\"");
    EXPECT_EQ(ErrorOf({{"name", "x"}, {"colour", 3}}),
              "level.json: objects[0].components[0].variable.colour: unknown field of Variable");
    EXPECT_EQ(ErrorOf({{"name", "x"}, {"type", "Texture2D"}, {"value", {{"asset", "Art/none"}}}}),
              "level.json: objects[0].components[0].variable.value.asset: no resource \"Art/none\" in the resources "
              "folder");
}

TEST_F(VariableFileTest, ObjectReferencesAndAssetsResolve) {
    // Has to be added before the scene is built, because the loader resolves "Art/icon" while
    // building.
    rt->resources().AddDocument("Art/icon", {{"type", "Texture2D"}, {"width", 32}, {"height", 32}});
    Json scene = {
        {"name", "Level"},
        {"objects",
         {{{"id", "b"}, {"name", "B"}},
          {{"name", "A"},
           {"components",
            {{{"type", "MBVariable"}, {"variable", {{"name", "o"}, {"type", "GameObject"}, {"value", {{"ref", "b"}}}}}},
             {{"type", "MBVariable"},
              {"variable", {{"name", "t"}, {"type", "Texture2D"}, {"value", {{"asset", "Art/icon"}}}}}}}}}}}};
    Platform::Scene& target = rt->GetActiveScene();
    Platform::SceneLoader::Build(scene, "level.json", target, *rt);
    SceneObject* a = Platform::FindSceneObject("A");
    auto mbs = a->GetComponents<MBVariable>();
    EXPECT_EQ(mbs[0]->variable.Get().ToString(), "B");
    // Compares pointers: the variable refers to the same texture that Load returns, not to a copy
    // of it.
    EXPECT_EQ(mbs[1]->variable.Get().TryGet<TextureRef>()->get(), rt->resources().Load("Art/icon"));
}

// Copies are made through the field lists; texts compare by identity, so a
// copy's text is one of its own with the same characters, as one read back
// from the stored form would be.
TEST_F(VariableFileTest, ACopyOfAnObjectHasItsVariablesAndTextsOfItsOwn) {
    Json scene = {{"name", "Level"},
                  {"objects",
                   {{{"name", "A"},
                     {"components",
                      {{{"type", "MBVariable"},
                        {"variable", {{"name", "greeting"}, {"type", "String"}, {"value", "hi"}, {"tags", 5}}}},
                       {{"type", "MBVariable"},
                        {"variable", {{"name", "me"}, {"type", "GameObject"}, {"value", {{"ref", "a.child"}}}}}}}},
                     {"children", {{{"id", "a.child"}, {"name", "Child"}}}}}}}};
    Platform::SceneLoader::Build(scene, "level.json", rt->GetActiveScene(), *rt);
    SceneObject& a = *Platform::FindSceneObject("A");
    SceneObject* copy = Platform::Instantiate(a);
    const auto originals = a.GetComponents<MBVariable>();
    const auto copies = copy->GetComponents<MBVariable>();
    // ASSERT and not EXPECT, since the lines below index into the list.
    ASSERT_EQ(copies.size(), 2u);
    const AnyValue greeting = copies[0]->variable.Get();
    EXPECT_EQ(greeting.ToString(), "hi");
    EXPECT_FALSE(AnyValue::SameObject(greeting, originals[0]->variable.Get()));
    // The tags survive because Instantiate copies field by field; the copy constructor of Variable
    // would have reset them to 0.
    EXPECT_EQ(copies[0]->variable.tags, 5);
    // A reference to an object inside the copied tree is redirected to its counterpart in the
    // copy. Had it been kept as it was, it would point at the original's child.
    EXPECT_EQ(copies[1]->variable.Get().TryGet<ObjectRef>()->get(), &copy->transform().GetChild(0).sceneObject());
}

TEST_F(VariableFileTest, ADatabaseCopyHasInlineAssetsOfItsOwn) {
    UseDatabase({Global("score", "Number", 3)});
    // Load hands out a plain pointer to the shared database, while the copy belongs to the caller
    // and goes away with its unique_ptr.
    const DatabaseVariables* shared = DatabaseVariables::Load();
    const std::unique_ptr<DatabaseVariables> copy = Core::IDatabase::LoadDatabaseCopy<DatabaseVariables>();
    ASSERT_TRUE(copy->variables);
    EXPECT_NE(copy->variables.get(), shared->variables.get());
    ASSERT_EQ(copy->variables->references.size(), 1u);
    const SOVariable* mine = copy->variables->references[0].get();
    // The copy has to go down to the single variables: with the list copied but its entries
    // shared, an update through the copy would change the shared database too.
    EXPECT_NE(mine, shared->variables->references[0].get());
    EXPECT_EQ(mine->variable.name, "score");
    EXPECT_EQ(Num(mine->variable.Get()), 3.0f);
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
