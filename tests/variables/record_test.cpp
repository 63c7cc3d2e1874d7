// Saved records of the three stores: their exact stored text, round trips
// through JSON text, and how OnLoad applies them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Persistence::SaveRecord;
using Platform::ColorRGBA;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Pins the saved form of variables: the exact JSON text, what survives a trip through it, and how
// the global, local and list stores apply it. Stores hand out a VariablesContainer from
// GetSaveData and take one back in OnLoad; most load tests pass the record through text first, so
// they see what a real save file would give. Global and local loads match entries by name and
// change variables that already exist, while a list load replaces its whole content. Events
// collected during a load show which entries were applied and in what order.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Adds shorthands for turning a record into stored text and back, and a log of change events that
// Watch fills and Take empties.
class RecordTest : public VariablesTest {
protected:
    // The record as the save system stores it, and read back from that text.
    static std::string Text(const SaveRecord& record) {
        return Persistence::RecordText(VariablesContainer::Type(), record);
    }
    static std::shared_ptr<SaveRecord> Read(const std::string& text) {
        return Persistence::ParseRecord(VariablesContainer::Type(), text, "variables:global");
    }
    static std::shared_ptr<SaveRecord> RoundTrip(const SaveRecord& record) { return Read(Text(record)); }
    // An unchecked downcast. It holds for records parsed by Read and for those the stores return,
    // but not for null, which a list of scene objects gives instead of a record.
    static const VariablesContainer& C(const std::shared_ptr<SaveRecord>& r) {
        return static_cast<const VariablesContainer&>(*r);
    }

    void Watch(const std::string& name) {
        // The listener keeps `this` in the manager's static event table, so it must not fire after
        // the fixture is gone.
        VariablesManager::events.SetOnChangeGlobal([this](const std::string& n) { seen.push_back(n); }, name);
    }
    // Returns the log and clears it in one step, so a later call reports just the newer events.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }
    std::vector<std::string> seen;
};

TEST_F(RecordTest, StoredTextIsCompactInDeclarationOrderWithAllNineHolders) {
    VariablesContainer record;
    record.variables.emplace_back("score", DataType::Number, 0.1f, true);
    record.variables.back().tags = 6;
    // All nine holders are written whatever the type is, and the type says which one counts: here
    // varNum. The others hold defaults, white in the case of the colour. The float 0.1f is written
    // as 0.1, not with the digits of its double value, so the text stays short and still reads
    // back as the same float.
    EXPECT_EQ(Text(record),
              R"({"variables":[{"name":"score","save":true,"type":2,"tags":6,"varStr":{"value":null},)"
              R"("varNum":{"value":0.1},"varBol":{"value":false},"varCol":{"value":{"r":1.0,"g":1.0,"b":1.0,"a":1.0}},)"
              R"("varVc2":{"value":{"x":0.0,"y":0.0}},"varVc3":{"value":{"x":0.0,"y":0.0,"z":0.0}},)"
              R"("varTxt":{"value":null},"varSpr":{"value":null},"varObj":{"value":null}}]})");
}

TEST_F(RecordTest, ValuesReadBackEqualThroughText) {
    // Assets are stored by path, so both must be known to the resources when the text is read
    // back.
    rt->resources().AddDocument("Art/icon", {{"type", "Texture2D"}});
    rt->resources().AddDocument("Art/knob", {{"type", "Sprite"}});
    auto* icon = rt->resources().Load<Platform::Texture2D>("Art/icon");
    auto* knob = rt->resources().Load<Platform::Sprite>("Art/knob");
    SceneObject& car = SceneObject::Create("Car");
    // Covers characters that JSON has to escape and UTF-8 sequences of two, three and four bytes.
    const std::string oddText = std::string("tab\t \"quote\" \\ \x01 é 漢字 \xF0\x9F\x98\x80");
    VariablesContainer record;
    // Includes the edges of float: 1e-45f is the smallest positive value, -3.4028235e38f the
    // lowest finite one, and -0.0f has a sign to lose. An absent string and an empty one are
    // separate entries because they must stay different.
    const std::vector<std::pair<DataType, AnyValue>> values = {
        {DataType::String, oddText},
        {DataType::String, AnyValue()},
        {DataType::String, ""},
        {DataType::Number, 3.14159274f},
        {DataType::Number, 1e-45f},
        {DataType::Number, -3.4028235e38f},
        {DataType::Number, -0.0f},
        {DataType::Number, NaN},
        {DataType::Number, INF},
        {DataType::Number, -INF},
        {DataType::Bool, true},
        {DataType::Color, ColorRGBA{0.1f, NaN, -INF, 1.0f / 3.0f}},
        {DataType::Vector2, Vec2{1e20f, -1e-20f}},
        {DataType::Vector3, Vec3{0.3f, 0.7f, INF}},
        {DataType::Texture2D, icon},
        {DataType::Sprite, knob},
        {DataType::GameObject, &car},
    };
    for (size_t i = 0; i < values.size(); ++i) {
        std::string name = "v";
        name += std::to_string(i);
        // Even indexes save and odd ones do not. The text keeps both, since leaving out unsaved
        // variables is the work of GetSaveData, not of the record.
        record.variables.emplace_back(name, values[i].first, values[i].second, i % 2 == 0);
    }
    const std::string text = Text(record);
    const auto back = Read(text);
    // Writing the parsed record again must give the same text. A value already lost in the first
    // write would pass this, so the loop below also compares against the originals.
    EXPECT_EQ(Text(*back), text);
    // Has to stop the test on failure, because the loop indexes the parsed variables by the size
    // of `values`.
    ASSERT_EQ(C(back).variables.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Variable& v = C(back).variables[i];
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.type, values[i].first);
        EXPECT_EQ(v.save, i % 2 == 0);
        const AnyValue got = v.Get();
        const AnyValue& want = values[i].second;
        if (values[i].first == DataType::GameObject) {
            EXPECT_TRUE(got.IsAbsent());  // objects do not outlive a run
        } else if (const float* f = want.TryGet<float>()) {
            const float g = got.NumberAsFloat();
            // NaN is unequal to itself and -0.0f equals 0.0f, so plain equality would fail the
            // first and miss a lost sign on the second.
            EXPECT_TRUE(std::isnan(*f) ? std::isnan(g) : (g == *f && std::signbit(g) == std::signbit(*f)));
        } else if (want.kind() == AnyValue::Kind::Texture || want.kind() == AnyValue::Kind::Sprite) {
            // Compares identity: the stored path has to lead back to the very object that was
            // loaded above.
            EXPECT_TRUE(AnyValue::SameObject(got, want));
        } else {
            EXPECT_EQ(got.ToString(), want.ToString());
            // Separates an absent string from an empty one, whatever text the two print as.
            EXPECT_EQ(got.IsAbsent(), want.IsAbsent());
        }
    }
    // JSON has no number for NaN or the infinities, so they are stored as strings.
    EXPECT_THAT(text, HasSubstr(R"("varNum":{"value":"NaN"})"));
    EXPECT_THAT(text, HasSubstr(R"("varNum":{"value":"-Infinity"})"));
    EXPECT_THAT(text, HasSubstr(R"("varTxt":{"value":{"asset":"Art/icon"}})"));
}

TEST_F(RecordTest, IllFormedTextIsReplacedNeverThrown) {
    VariablesContainer record;
    // The byte FF never occurs in UTF-8, C3 lacks its second byte, and E2 82 lacks its third. The
    // literal is split before "b" because b is a hex digit and would otherwise join the escape
    // \xC3.
    record.variables.emplace_back("bad\xFFname", DataType::String,
                                  "a\xC3"
                                  "b\xE2\x82",
                                  true);
    const std::string text = Text(record);  // a strict dump would throw on the raw bytes
    EXPECT_THAT(text, HasSubstr("\"name\":\"bad\xEF\xBF\xBDname\""));
    // One U+FFFD replaces each broken sequence, not each byte: the two bytes E2 82 become a single
    // replacement.
    EXPECT_THAT(text, HasSubstr("\"varStr\":{\"value\":\"a\xEF\xBF\xBD"
                                "b\xEF\xBF\xBD\"}"));
    // After the replacement the text is valid, so another trip changes nothing more.
    EXPECT_EQ(Text(*Read(text)), text);
}

TEST_F(RecordTest, MalformedRecordsRaiseSceneFileErrors) {
    // Known members are checked strictly. A type may be a number or a type name, but not the
    // string "2", and a colour needs more than its red channel. The path in the message counts
    // from the start of the record.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"([])", "expected an object {\"variables\": [...]}"},
        {R"({"variables":[{"name":"a","type":"2"}]})", "variables[0].type: expected a data type"},
        {R"({"variables":[{"name":"a","type":2,"varNum":{"value":"x"}}]})",
         "variables[0].varNum.value: expected a number"},
        {R"({"variables":[{"name":"a","varCol":{"value":{"r":1}}}]})", "variables[0].varCol.value: expected"},
        // No float holds it, so no save wrote it ("Infinity" is written as text).
        {R"({"variables":[{"name":"a","type":2,"varNum":{"value":-1e39}}]})",
         "variables[0].varNum.value: expected a number within the float range, got -1e+39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Read(c.text);
            ADD_FAILURE() << "no error";
        } catch (const Platform::SceneFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // A null list is read as an empty one, unlike a record that is not an object at all, which is
    // an error.
    EXPECT_TRUE(C(Read(R"({"variables":null})")).variables.empty());
}

TEST_F(RecordTest, ARecordOfANewerBuildLoadsItsKnownMembers) {
    // The starting values differ from the stored ones, so each load shows. The record gives its
    // types both as numbers and as the name "Color", and both forms are accepted.
    UseDatabase({Global("score", "Number", 1), Global("title", "String", "old"), Global("tint", "Color", "#000000")});
    // Unknown members at every level (record, variable, holder, colour); the
    // colour holder is missing, so the value stays the default one.
    const auto record =
        Read(R"({"version":3,"variables":[)"
             R"({"name":"score","save":true,"type":2,"unit":"m","varNum":{"value":7,"min":0},"varNew":{"value":[1]}},)"
             R"({"name":"title","type":1,"varStr":{"value":"new"},"locale":{"en":"new"}},)"
             R"({"name":"tint","type":"Color","varCol":{"value":{"r":0.5,"g":0.25,"b":0,"a":1,"hdr":2}}}],)"
             R"("owner":{"id":[1,2,{"x":null}]}})");
    const VariablesContainer& read = C(record);
    ASSERT_EQ(read.variables.size(), 3u);
    EXPECT_TRUE(read.variables[1].save) << "a missing member keeps its default";
    EXPECT_EQ(read.variables[1].tags, 0);
    GlobalVariablesManager::Instance()->OnLoad(record);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 7.0f);
    EXPECT_EQ(VariablesManager::GetGlobal("title").ToString(), "new");
    const ColorRGBA tint = *VariablesManager::GetGlobal("tint").TryGet<ColorRGBA>();
    EXPECT_EQ(tint.r, 0.5f);
    EXPECT_EQ(tint.g, 0.25f);
}

// ---- global and local stores ----

TEST_F(RecordTest, GlobalSaveDataKeepsSavableVariablesInOrder) {
    // Two variables must be left out for different reasons: "secret" has its save flag off, and
    // "target" is a scene object, which has no stored form.
    UseDatabase({Global("score", "Number", 1), Global("secret", "Number", 2, false), Global("title", "String", "a"),
                 Global("target", "GameObject", nullptr)});
    GlobalVariablesManager& globals = *GlobalVariablesManager::Instance();
    EXPECT_EQ(globals.GetUniqueName(), "variables:global");
    const auto data = globals.GetSaveData();
    std::vector<std::string> names;
    for (const Variable& v : C(data).variables) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"score", "title"}));
    // A snapshot: later writes do not reach it.
    VariablesManager::SetGlobal("score", 50);
    EXPECT_EQ(Num(C(data).variables[0].Get()), 1.0f);
}

TEST_F(RecordTest, GlobalLoadReplacesChangedValuesAndFires) {
    UseDatabase({Global("score", "Number", 1), Global("title", "String", nullptr), Global("secret", "Number", 2, false),
                 Global("flag", "Bool", false)});
    VariablesContainer stored;
    stored.variables.emplace_back("score", DataType::Number, 1.0f, true);        // equal numbers still apply
    stored.variables.emplace_back("title", DataType::String, AnyValue(), true);  // both absent: the same
    stored.variables.emplace_back("secret", DataType::Number, 9.0f, true);       // the live one does not save
    stored.variables.emplace_back("ghost", DataType::Number, 9.0f, true);        // not in the map
    stored.variables.emplace_back("flag", DataType::Bool, true, true);
    for (const char* n : {"score", "title", "secret", "ghost", "flag"}) Watch(n);
    GlobalVariablesManager::Instance()->OnLoad(RoundTrip(stored));
    // Events follow the order of the record. "score" fires although 1 replaces 1, whereas the
    // untouched "title" and the two refused entries stay silent.
    EXPECT_THAT(Take(), ElementsAre("score", "flag"));
    EXPECT_EQ(VariablesManager::GetGlobal("flag").ToString(), "True");
    EXPECT_EQ(Num(VariablesManager::GetGlobal("secret")), 2.0f);
    // A stored name that the store does not know is dropped, not created.
    EXPECT_FALSE(VariablesManager::ExistsGlobal("ghost"));
}

TEST_F(RecordTest, LoadTakesTheStoredTypeAndCopiesTheRecord) {
    UseDatabase({Global("value", "Number", 1)});
    VariablesContainer stored;
    stored.variables.emplace_back("value", DataType::String, "now text", true);
    auto record = RoundTrip(stored);
    GlobalVariablesManager::Instance()->OnLoad(record);
    // The database declares a Number, but the stored type wins, so later reads of this variable
    // meet a String.
    EXPECT_EQ(VariablesManager::GetGlobalType("value"), DataType::String);
    VariablesManager::SetGlobal("value", "changed");
    // The record stays as it was: the save manager may hand it over again.
    EXPECT_EQ(C(record).variables[0].Get().ToString(), "now text");
}

TEST_F(RecordTest, AStoredAssetThatCannotBeFoundKeepsTheCurrentValue) {
    rt->resources().AddDocument("Art/icon", {{"type", "Texture2D"}});
    auto* icon = rt->resources().Load<Platform::Texture2D>("Art/icon");
    UseDatabase({Global("icon", "Texture2D", {{"asset", "Art/icon"}}), Global("score", "Number", 0)});
    Watch("icon");
    auto record = Read(R"({"variables":[{"name":"icon","type":7,"varTxt":{"value":{"asset":"Art/gone"}}},)"
                       R"({"name":"score","type":2,"varNum":{"value":4}}]})");
    // A missing asset does not make the parse fail. The variable is marked instead, which lets
    // OnLoad pass over this entry and still apply "score" from the same record.
    EXPECT_TRUE(C(record).variables[0].HasUnresolvedValue());
    GlobalVariablesManager::Instance()->OnLoad(record);
    EXPECT_EQ(VariablesManager::GetGlobal("icon").TryGet<TextureRef>()->get(), icon);
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 4.0f);
    // "icon" is the one watched name: keeping its value must not count as a change.
    EXPECT_TRUE(Take().empty());
    EXPECT_THAT(capture->Text(), HasSubstr("warning: variables:global: the stored asset of \"icon\" cannot be found"));
}

TEST_F(RecordTest, ARecordOfAnotherTypeIsAnInvalidTypeError) {
    // A valid SaveRecord of an unrelated type, so the stores have to check the type before they
    // treat it as a VariablesContainer.
    struct Other : SaveRecord {};
    EXPECT_THROW(GlobalVariablesManager::Instance()->OnLoad(std::make_shared<Other>()), InvalidTypeError);
    // The check does not depend on content: even a store without variables refuses the record.
    SceneObject& a = WithLocals("A", {});
    EXPECT_THROW(a.GetComponent<LocalVariables>()->OnLoad(std::make_shared<Other>()), InvalidTypeError);
    GlobalVariablesManager::Instance()->OnLoad(nullptr);  // absent: nothing
}

TEST_F(RecordTest, LocalStoresSaveAndLoadTheirOwnVariables) {
    // Just "hp" can be saved: "secret" has the flag off, and "target" has it on but holds a scene
    // object.
    SceneObject& a =
        WithLocals("A", {Variable("hp", DataType::Number, 10, true), Variable("secret", DataType::Number, 1, false),
                         Variable("target", DataType::GameObject, AnyValue(), true)});
    LocalVariables& locals = *a.GetComponent<LocalVariables>();
    EXPECT_TRUE(C(locals.GetSaveData()).variables.empty());  // never built yet
    EXPECT_EQ(locals.GetUniqueName(), "variables:local:" + *locals.gid);
    // The first access builds the store. Without it the next GetSaveData would come back empty as
    // well.
    VariablesManager::SetLocal(&a, "hp", 3, false);
    const auto data = locals.GetSaveData();
    ASSERT_EQ(C(data).variables.size(), 1u);
    EXPECT_EQ(C(data).variables[0].name, "hp");
    VariablesManager::events.SetOnChangeLocal([this](const std::string& n) { seen.push_back(n); }, &a, "hp");
    // OnLoad follows directly, with no read in between, so it must cope with a store that has just
    // been reset.
    locals.ResetData();
    VariablesContainer stored;
    stored.variables.emplace_back("hp", DataType::Number, 3.0f, true);
    // The live "secret" does not save, so the stored 5 is ignored and the value stays 1.
    stored.variables.emplace_back("secret", DataType::Number, 5.0f, true);
    locals.OnLoad(RoundTrip(stored));
    EXPECT_EQ(Num(VariablesManager::GetLocal(&a, "hp", false)), 3.0f);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&a, "secret", false)), 1.0f);
    EXPECT_THAT(Take(), ElementsAre("hp"));
}

// ---- lists ----

TEST_F(RecordTest, ListLoadReplacesEveryElement) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Number, {1, 2, 3});
    std::vector<std::string> names;
    for (const auto& e : *list.variables) names.push_back(e->name);
    VariablesContainer stored;
    stored.variables.emplace_back("x", DataType::Number, 7.0f, true);
    // The add event below carries the value as stored ("1+True"), while the element itself ends up
    // as the number 1.
    stored.variables.emplace_back("y", DataType::Bool, true, true);  // converts into the list's type
    std::vector<std::string> events;
    VariablesManager::events.StartListenListRmv(
        [&](std::int32_t, const AnyValue&, const AnyValue&) { events.push_back("-"); }, &object);
    VariablesManager::events.StartListenListAdd(
        [&](std::int32_t i, const AnyValue&, const AnyValue& v) {
            events.push_back(std::to_string(i) + "+" + v.ToString());
        },
        &object);
    list.OnLoad(RoundTrip(stored));
    // All removals come before the first add, so a listener never sees old and stored elements
    // mixed. The adds then count up from index 0.
    EXPECT_THAT(events, ElementsAre("-", "-", "-", "0+7", "1+True"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(Num((*list.variables)[0]->Get()), 7.0f);
    EXPECT_EQ(Num((*list.variables)[1]->Get()), 1.0f);
    // List elements are found by position, and the stored name is not taken over.
    EXPECT_NE((*list.variables)[0]->name, "x");
    EXPECT_EQ(list.GetUniqueName(), "variables:list:" + *list.gid);
}

TEST_F(RecordTest, AListOfObjectsKeepsNoRecordAndIgnoresOne) {
    SceneObject& object = SceneObject::Create("L");
    SceneObject& item = SceneObject::Create("Item");
    ListVariables& list = WithList(object, DataType::GameObject, {&item, &item});
    // Null means no record at all, which differs from the empty record of a list whose save flag
    // is off.
    EXPECT_EQ(list.GetSaveData(), nullptr);
    // An empty record is the telling case: if it were applied, it would clear the list, so a count
    // still at 2 shows that it was ignored.
    VariablesContainer stored;
    list.OnLoad(RoundTrip(stored));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(RecordTest, ARejectedStoredElementIsSkippedAndLogged) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Color, {ColorRGBA::white});
    VariablesContainer stored;
    stored.variables.emplace_back("a", DataType::Color, ColorRGBA::red, true);
    stored.variables.emplace_back("b", DataType::Number, 3.0f, true);
    stored.variables.emplace_back("c", DataType::Color, ColorRGBA::blue, true);
    list.OnLoad(RoundTrip(stored));
    // White is gone and the bad element leaves no gap: stored elements 0 and 2 land at positions 0
    // and 1.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ((*list.variables)[1]->Get().ToString(), AnyValue(ColorRGBA::blue).ToString());
    // The number in the warning is the position in the record, not in the resulting list.
    EXPECT_THAT(capture->Text(),
                HasSubstr("warning: variables:list:" + *list.gid +
                          ": stored element 1 skipped: list on \"L\": expected a colour, got number 3"));
}

TEST_F(RecordTest, AListenerAddingWhileTheListEmptiesCannotKeepTheLoadGoing) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Number, {1, 2, 3});
    int added = 0;
    VariablesManager::events.StartListenListRmv(
        [&](std::int32_t, const AnyValue&, const AnyValue&) {
            // Pushes a new element for each one removed. A load that ran until the list was empty
            // would then chase its own tail, and the limit of 50 makes it end with a wrong count
            // instead of hanging.
            if (added++ < 50) list.Push(0, 0);
        },
        &object);
    VariablesContainer stored;
    stored.variables.emplace_back("x", DataType::Number, 7.0f, true);
    list.OnLoad(RoundTrip(stored));
    EXPECT_EQ(added, 3);  // one remove per element the list had
    // Three removals bring three pushed elements, which stay, and the stored 7 makes four. The
    // number of removals is fixed by the size at the start of the load.
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(RecordTest, AListThatDoesNotSaveIgnoresRecords) {
    SceneObject& object = SceneObject::Create("L");
    ListVariables& list = WithList(object, DataType::Number, {1});
    // With the flag off, saving gives an empty record and loading does nothing. The record loaded
    // here is empty too, so applying it would bring the count to 0.
    list.save = false;
    EXPECT_TRUE(C(list.GetSaveData()).variables.empty());
    VariablesContainer stored;
    list.OnLoad(RoundTrip(stored));
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
