// The text label bound to a variable.
#include <gtest/gtest.h>

#include "catalogue/variables/ui_bindings.hpp"
#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

// These tests check when a label's text is rebuilt and when its change listener comes and goes.
// Each one formats a variable's value into the label's text and compares the result as a string.
// Two tests bind a global by name in code, while the third loads bindings to a local and a list
// from scene JSON. Changes go through VariablesManager, and the label has to follow within that
// call, as no tick runs between a change and its check.
class TextVariableTest : public VariablesTest {
protected:
    size_t Listeners(const std::string& key) {
        // A key without an entry counts as 0, so a removed entry and an entry with no listeners
        // look the same to the tests.
        auto it = VariablesManager::events.onVariableChange.find(key);
        return it == VariablesManager::events.onVariableChange.end() ? 0 : it->second.ListenerCount();
    }
};

TEST_F(TextVariableTest, FollowsItsVariableWhileEnabled) {
    UseDatabase({Global("score", "Number", 5)});
    SceneObject& label = SceneObject::Create("Label");
    TextVariable& text = label.AddComponent<TextVariable>();  // created and enabled: shown, listening once
    text.variable.global.name = "score";
    text.format = "Score: {0} ({0})";
    text.UpdateText();
    EXPECT_EQ(text.text, "Score: 5 (5)");
    // The reference was empty when the label was created; bind again as a scene would have it.
    text.SetEnabled(false);
    // Enabling subscribes under the name held at that moment, so the name must be set before this
    // call.
    text.SetEnabled(true);
    EXPECT_EQ(Listeners("score"), 1u);
    VariablesManager::SetGlobal("score", 7.5f);
    EXPECT_EQ(text.text, "Score: 7.5 (7.5)");
    text.SetEnabled(false);
    EXPECT_EQ(Listeners("score"), 0u);
    // A disabled label misses this change and keeps 7.5; enabling it below must read the current 9
    // rather than wait for another change.
    VariablesManager::SetGlobal("score", 9);
    EXPECT_EQ(text.text, "Score: 7.5 (7.5)");
    text.SetEnabled(true);
    EXPECT_EQ(text.text, "Score: 9 (9)");
    // Enabling an already enabled label must not subscribe twice, which would make the count 2.
    text.SetEnabled(true);
    EXPECT_EQ(Listeners("score"), 1u);
    Platform::Destroy(label);
    // The count is read only after a tick, so the listener need not be gone when Destroy returns.
    rt->Tick(0.02f);
    EXPECT_EQ(Listeners("score"), 0u);
}

TEST_F(TextVariableTest, AFormatWithoutPlaceholderIsShownAsItIs) {
    UseDatabase({Global("score", "Number", 5)});
    SceneObject& label = SceneObject::Create("Label");
    TextVariable& text = label.AddComponent<TextVariable>();
    text.variable.global.name = "score";
    text.format = "Ready {1}";
    text.UpdateText();
    EXPECT_EQ(text.text, "Ready {1}");
}

TEST_F(TextVariableTest, LocalAndListBindingsFromASceneFile) {
    // The "ref" values name ids: "speed" is the MBVariable component's id and "car" the object's.
    // The label finds its variable by "name", which here happens to be the same word.
    Json scene = {{"name", "Level"},
                  {"objects",
                   {{{"id", "car"},
                     {"name", "Car"},
                     {"components",
                      {{{"type", "LocalVariables"}, {"references", {{{"ref", "speed"}}}}},
                       {{"type", "MBVariable"},
                        {"id", "speed"},
                        {"variable", {{"name", "speed"}, {"type", "Number"}, {"value", 3}}}},
                       {{"type", "ListVariables"}, {"dataType", "Number"}}}}},
                    {{"name", "Speedo"},
                     {"components",
                      {{{"type", "TextVariable"},
                        {"format", "{0} km/h"},
                        {"variable", {{"local", {{"name", "speed"}, {"targetObject", {{"ref", "car"}}}}}}}}}}},
                    {{"name", "Count"},
                     {"components",
                      {{{"type", "TextVariable"},
                        {"format", "last: {0}"},
                        {"variable", {{"list", {{"select", "Last"}, {"targetObject", {{"ref", "car"}}}}}}}}}}}}}};
    rt->RegisterScene("Level", scene, "level.json");
    rt->LoadScene("Level");
    rt->Tick(0.02f);
    SceneObject* car = Platform::FindSceneObject("Car");
    TextVariable* speedo = Platform::FindSceneObject("Speedo")->GetComponent<TextVariable>();
    TextVariable* count = Platform::FindSceneObject("Count")->GetComponent<TextVariable>();
    EXPECT_EQ(speedo->text, "3 km/h");
    // The list is still empty, so {0} becomes empty text and the rest of the format stays.
    EXPECT_EQ(count->text, "last: ");
    VariablesManager::SetLocal(car, "speed", 80, false);
    EXPECT_EQ(speedo->text, "80 km/h");
    // Listeners to a local are filed under an id built from the object and the name, not under the
    // bare name as for a global.
    EXPECT_EQ(Listeners(VariablesEvents::GetLocalID(*car, "speed")), 1u);
    // Pushing onto the empty list makes 4 its last element.
    VariablesManager::ListPush(car, ListVariables::Position::Last, 4);
    EXPECT_EQ(count->text, "last: 4");
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
