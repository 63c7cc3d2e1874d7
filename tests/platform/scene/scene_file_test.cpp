// Scene-file validation messages and scene-file ids.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/input/input.hpp"
#include "platform/input/module.hpp"
#include "platform/render/module.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/ui/module.hpp"

namespace Loomwork::Platform {
namespace {

// Builds small scene documents in a real Runtime and checks what the loader accepts, what it
// refuses and how it words the refusal. Probe has fields of the kinds the error cases aim at, and
// Marker is a second type for references to miss. WithComponents wraps a component list in a
// one-object document, while Options gives the runtime the engine modules and this file's own,
// through which both classes are registered. Refusals arrive as SceneFileError, whose text gives
// the file name and then the place of the fault.
class Marker : public Behaviour {};

class Probe : public Behaviour {
public:
    // The members count from 0, so 2 in a scene file means Quick, while 7 matches no member and is
    // refused.
    LOOMWORK_NESTED_ENUM(Mode, int, Slow, Medium, Quick)
    bool flag = false;
    float speed = 0;
    Mode mode = Mode::Slow;
    ColorRGBA tint;
    KeyCode key = KeyCode::Space;
    Ref<Probe> other;
    // With one reference to Probe and one to Marker, a Probe component is a fitting target for the
    // first and a wrong one for the second.
    Ref<Marker> marker;
    static void Fields(FieldList<Probe>& f) {
        LOOMWORK_FIELD(f, flag);
        // The range includes its upper end: 10 loads, while 10.5 and -5 are refused. A value under
        // the older key "pace" passes through the same check, and the message shows the key that
        // the file used.
        LOOMWORK_FIELD(f, speed).Range(0, 10).RenamedFrom("pace");
        LOOMWORK_FIELD(f, mode);
        LOOMWORK_FIELD(f, tint);
        LOOMWORK_FIELD(f, key);
        LOOMWORK_FIELD(f, other);
        LOOMWORK_FIELD(f, marker);
    }
};

Json WithComponents(Json components) {
    // The object has the id "a", which cases use to refer to the object itself. Json::array makes
    // the list an array outright, since a brace list around a single json value can be taken as
    // that value alone.
    return Json{{"objects", Json::array({Json{{"id", "a"}, {"components", std::move(components)}}})}};
}

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// Lives at namespace scope because Options hands out its address, so it has to outlast the
// runtimes built from it.
const Platform::Module TYPES{.name = "tests.scene-file", .registerTypes = RegisterTypes};

// The engine layer's classes (buttons, keys) and this file's.
RuntimeOptions Options() { return {.modules = {&INPUT_MODULE, &RENDER_MODULE, &UI_MODULE, &TYPES}}; }

TEST(SceneFileErrors, NameTheFileThePathAndWhatWasExpected) {
    struct Case {
        const char* what;
        Json document;
        // Compared in full: file name, path with indices from zero, then the fault. A change to
        // the loader's wording has to be made here too.
        std::string message;
    };
    // nlohmann::json reads a brace list as an object when each element is a pair starting with a
    // string, and otherwise as an array. So {{{"type", "Nope"}}} is an array of one object with
    // one key. A reference may name an object or a component, which is why a wrong target has two
    // messages: object "a" is searched for a Marker, while component "p" must itself be one.
    const std::vector<Case> cases = {
        {"unknown type", WithComponents({{{"type", "Nope"}}}),
         "level.json: objects[0].components[0].type: unknown component type \"Nope\""},
        {"abstract type", WithComponents({{{"type", "Behaviour"}}}),
         "level.json: objects[0].components[0].type: \"Behaviour\" is an abstract type; name a concrete one"},
        {"unknown field", WithComponents({{{"type", "Probe"}, {"speeed", 1}}}),
         "level.json: objects[0].components[0].speeed: unknown field of Probe"},
        {"wrong kind", WithComponents({{{"type", "Probe"}, {"flag", "yes"}}}),
         "level.json: objects[0].components[0].flag: expected a bool, got \"yes\""},
        {"dangling reference", WithComponents({{{"type", "Probe"}, {"other", {{"ref", "ghost"}}}}}),
         "level.json: objects[0].components[0].other: no object or component with id \"ghost\""},
        {"duplicate id", Json{{"objects", {{{"id", "a"}}, {{"name", "B"}, {"children", {{{"id", "a"}}}}}}}},
         "level.json: objects[1].children[0].id: duplicate id \"a\""},
        {"component of the wrong type",
         WithComponents({{{"type", "Probe"}, {"id", "p"}}, {{"type", "Probe"}, {"marker", {{"ref", "p"}}}}}),
         "level.json: objects[0].components[1].marker: expected a reference to Marker, but \"p\" is a Probe"},
        {"object without the component", WithComponents({{{"type", "Probe"}, {"marker", {{"ref", "a"}}}}}),
         "level.json: objects[0].components[0].marker: object \"a\" has no component of type Marker"},
        {"bad enum name", WithComponents({{{"type", "Probe"}, {"mode", "Fast"}}}),
         "level.json: objects[0].components[0].mode: expected one of \"Slow\", \"Medium\" or \"Quick\", got \"Fast\""},
        {"enum number that is no member", WithComponents({{{"type", "Probe"}, {"mode", 7}}}),
         "level.json: objects[0].components[0].mode: expected one of \"Slow\", \"Medium\" or \"Quick\", got 7"},
        {"number below its range", WithComponents({{{"type", "Probe"}, {"speed", -5}}}),
         "level.json: objects[0].components[0].speed: expected a number from 0 to 10, got -5"},
        {"number above its range, under its older name", WithComponents({{{"type", "Probe"}, {"pace", 10.5}}}),
         "level.json: objects[0].components[0].pace: expected a number from 0 to 10, got 10.5"},
        {"bad key name", WithComponents({{{"type", "Probe"}, {"key", "Spacebar"}}}),
         "level.json: objects[0].components[0].key: expected a key name such as \"Space\", \"E\", \"Alpha1\", "
         "\"UpArrow\", \"F1\" or \"Mouse0\", got \"Spacebar\""},
        {"malformed colour", WithComponents({{{"type", "Probe"}, {"tint", "#12345"}}}),
         "level.json: objects[0].components[0].tint: expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"#12345\""},
        {"short colour array", WithComponents({{{"type", "Probe"}, {"tint", {1, 0}}}}),
         "level.json: objects[0].components[0].tint: expected a colour [r, g, b, a] or \"#rrggbb\", got [1,0]"},
        {"unknown top-level member", Json{{"nmae", "Level"}},
         "level.json: nmae: unknown member of a scene (expected name, objects or templates)"},
        {"unknown object member", Json{{"objects", {{{"positon", {0, 0, 0}}}}}},
         "level.json: objects[0].positon: unknown member of an object (expected one of id, name, tag, layer, "
         "active, transform, position, rotation, scale, components, children)"},
        {"unknown transform kind", Json{{"objects", {{{"transform", "Rect"}}}}},
         "level.json: objects[0].transform: expected \"Transform\" or \"RectTransform\", got \"Rect\""},
        {"transform kind not a name", Json{{"objects", {{{"name", "A"}, {"children", {{{"transform", 1}}}}}}}},
         "level.json: objects[0].children[0].transform: expected \"Transform\" or \"RectTransform\", got 1"},
        {"rect transform as a component", WithComponents({{{"type", "RectTransform"}}}),
         "level.json: objects[0].components[0].type: a transform is not added as a component; give the object "
         "\"transform\": \"RectTransform\""},
        {"bad layer", Json{{"objects", {{{"layer", "Nowhere"}}}}},
         "level.json: objects[0].layer: expected a layer name or number 0..31, got \"Nowhere\""},
        {"listener target without the operation",
         WithComponents({{{"type", "Probe"}, {"id", "p"}},
                         {{"type", "Button"}, {"onClick", {{{"target", {{"ref", "a"}}}, {"method", "Execute"}}}}}}),
         "level.json: objects[0].components[1].onClick[0].target: object \"a\" has no component with the operation "
         "\"Execute\""},
        {"listener component without the operation",
         WithComponents({{{"type", "Probe"}, {"id", "p"}},
                         {{"type", "Button"}, {"onClick", {{{"target", {{"ref", "p"}}}, {"method", "Press"}}}}}}),
         "level.json: objects[0].components[1].onClick[0].target: \"p\" is a Probe, which has no operation \"Press\""},
        {"dangling template", WithComponents({{{"type", "Probe"}, {"other", {{"template", "t"}}}}}),
         "level.json: objects[0].components[0].other: no template with id \"t\""},
    };
    for (const Case& c : cases) {
        // A fresh runtime for each case, so that ids and objects from one document cannot affect
        // the next.
        Runtime rt(Options());
        Scene& scene = rt.GetActiveScene();
        try {
            SceneLoader::Build(c.document, "level.json", scene, rt);
            // Reached only if Build returns. ADD_FAILURE does not leave the function, so the
            // remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SceneFileError& e) {
            // The message is a std::string, so this compares text and not pointers.
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
        // Matters most when the fault comes late: with the duplicate id, objects[0] is valid and
        // only a child of objects[1] is wrong, yet neither root may remain.
        EXPECT_EQ(scene.rootCount(), 0u) << c.what << ": nothing of a rejected file stays";
        // Templates are kept apart from the active scene, so an empty scene alone would not show
        // that they are gone too.
        EXPECT_EQ(rt.TemplateStore().rootCount(), 0u) << c.what;
    }
}

TEST(SceneFileFields, TakeEnumNumbersOfMembersAndOlderFieldNames) {
    Runtime rt(Options());
    Scene& scene = rt.GetActiveScene();
    // Both values sit on an edge: 2 is the last member of Mode, and 10 is the top of the range of
    // speed, written under its older key.
    SceneLoader::Build(WithComponents({{{"type", "Probe"}, {"mode", 2}, {"pace", 10}}}), "level.json", scene, rt);
    // The document has a single root, so front() is object "a". The pointer is borrowed from the
    // scene and valid only while rt lives.
    const Probe* probe = scene.GetRootGameObjects().front()->GetComponent<Probe>();
    EXPECT_EQ(probe->mode, Probe::Mode::Quick);
    EXPECT_EQ(probe->speed, 10);
}

TEST(SceneFileErrors, BadJsonNamesTheFileAndThePlace) {
    try {
        // Columns count from 1: the text up to and including the bracket takes 13 characters, so
        // the stray brace is at column 14. The words after the position are those of nlohmann's
        // parser, so a change there would show up here.
        SceneLoader::Parse("{\"objects\": [}", "level.json");
        FAIL();
    } catch (const SceneFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "level.json: invalid JSON at line 1, column 14: syntax error while parsing value - unexpected '}'; "
                  "expected '[', '{', or a literal");
    }
}

TEST(SceneFileIds, FindTheLoadedObjectsAndComponentsButNotTemplates) {
    Runtime rt(Options());
    // One id each for a root object, a component, a child and a template, so that the lookup is
    // tried on the four kinds of entry.
    rt.RegisterScene("Level",
                     Json{{"objects",
                           {{{"id", "car"},
                             {"name", "Car"},
                             {"components", {{{"type", "Marker"}, {"id", "car.marker"}}}},
                             {"children", {{{"id", "wheel"}, {"name", "Wheel"}}}}}}},
                          {"templates", {{{"id", "spare"}, {"name", "Spare"}}}}},
                     "level.json");
    rt.LoadScene("Level");
    rt.Tick(0.02f);
    // The lookup can give an object or a component, so the result is cast; the cast gives null for
    // a component as well as for a missing id.
    auto* car = dynamic_cast<SceneObject*>(rt.FindByFileId("car"));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name, "Car");
    EXPECT_EQ(rt.FindByFileId("car.marker"), car->GetComponent<Marker>());
    ASSERT_NE(rt.FindByFileId("wheel"), nullptr);
    EXPECT_EQ(rt.FindByFileId("spare"), nullptr) << "templates are not in a loaded scene";

    // Only the root is marked. The wheel is its child and is expected to survive with it, as the
    // lookup after the next load checks.
    DontDestroyOnLoad(*car);
    // An empty scene, so whatever is found after loading it must have come from Level.
    rt.RegisterScene("Menu", Json{{"objects", Json::array()}}, "menu.json");
    rt.LoadScene("Menu");  // unloads Level; the car survives and stays findable
    rt.Tick(0.02f);
    EXPECT_EQ(rt.FindByFileId("car"), car);
    ASSERT_NE(rt.FindByFileId("wheel"), nullptr);

    Destroy(rt.FindByFileId("wheel"));
    rt.Tick(0.02f);
    // Asks whether an object can still be reached through the id, not whether FindByFileId itself
    // returns null.
    EXPECT_EQ(SceneObjectOf(rt.FindByFileId("wheel")), nullptr) << "a destroyed object reads as absent";
}

void RegisterTypes(Platform::TypeRegistry& registry) {
    // Runs through TYPES for runtimes made with Options. The macro uses the class name as the
    // scene name, which is what the documents give under "type".
    LOOMWORK_COMPONENT(registry, Marker, Behaviour);
    LOOMWORK_COMPONENT(registry, Probe, Behaviour);
}

}  // namespace
}  // namespace Loomwork::Platform
