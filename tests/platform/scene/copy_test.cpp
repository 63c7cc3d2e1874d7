// Copies of objects (Instantiate) made through the field lists: every kind of
// field comes over, and references point into the copy where their target
// was copied with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/input/input.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {
namespace {

// Loads a small scene whose car object sets one field of each kind, copies the car with
// Instantiate and compares the text dumps of copy and original. The dump covers values and the
// shape of references; pointer checks then confirm which object each reference reaches. The field
// lists drive the loading, the copying and the dumping, so a member left out of Fields escapes the
// comparison.
struct Part {
    int count = 0;
    std::vector<std::string> names;
    static void Fields(FieldList<Part>& f) {
        LOOMWORK_FIELD(f, count);
        LOOMWORK_FIELD(f, names);
    }
};

// One field of each kind the platform knows.
class Kinds : public Behaviour {
public:
    LOOMWORK_NESTED_ENUM(Shade, int, Light, Dark)
    bool flag = false;
    int32_t count = 0;
    uint16_t small = 0;
    float ratio = 0;
    double precise = 0;
    std::string text;
    // The default is a set value on purpose: the scene gives null for the car, so a copy that
    // skipped empty optionals would keep "set" and its dump would differ.
    std::optional<std::string> maybe = "set";
    Shade shade = Shade::Light;
    KeyCode key = KeyCode::None;
    Vec2 v2;
    Vec3 v3;
    Quat turn;
    ColorRGBA tint;
    Part part;
    std::vector<Part> parts;
    Ref<SceneObject> object;
    Ref<Kinds> kinds;
    Ref<Transform> transform;
    EventHook<> onDone;
    // Not in Fields, so neither the scene file nor the dump carries it; it only counts calls made
    // through onDone.
    int pings = 0;

    static void Fields(FieldList<Kinds>& f) {
        LOOMWORK_FIELD(f, flag);
        LOOMWORK_FIELD(f, count);
        LOOMWORK_FIELD(f, small);
        LOOMWORK_FIELD(f, ratio);
        LOOMWORK_FIELD(f, precise);
        LOOMWORK_FIELD(f, text);
        LOOMWORK_FIELD(f, maybe);
        LOOMWORK_FIELD(f, shade);
        LOOMWORK_FIELD(f, key);
        LOOMWORK_FIELD(f, v2);
        LOOMWORK_FIELD(f, v3);
        LOOMWORK_FIELD(f, turn);
        LOOMWORK_FIELD(f, tint);
        LOOMWORK_FIELD(f, part);
        LOOMWORK_FIELD(f, parts);
        LOOMWORK_FIELD(f, object);
        LOOMWORK_FIELD(f, kinds);
        LOOMWORK_FIELD(f, transform);
        LOOMWORK_FIELD(f, onDone);
    }
    static void Methods(MethodList<Kinds>& m) {
        // The name under which the onDone entries of the scene refer to this call.
        m("Ping", [](Kinds& k) { ++k.pings; });
    }
};
// This file's classes.
const Module TYPES{.name = "tests.copy", .registerTypes = [](TypeRegistry& registry) {
                       // Part is no component but a value held by Kinds, alone and in a vector, so
                       // it is registered as a record.
                       LOOMWORK_RECORD(registry, Part);
                       LOOMWORK_COMPONENT(registry, Kinds, Behaviour);
                   }};

// References point forwards here: the car names "wheel" and "wheel.kinds" before the wheel is
// described. The id "wheel" serves both the object field and the transform field, each resolved to
// its own type. NaN is no trouble for the test because it compares text, where NaN equals itself.
const char* const LEVEL = R"({"objects": [
  {"id": "outside", "name": "Outside", "components": [{"type": "Kinds", "id": "outside.kinds"}]},
  {"id": "car", "name": "Car", "tag": "Traffic", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
   "scale": [2, 2, 2],
   "components": [
     {"type": "Kinds", "id": "car.kinds", "enabled": false, "flag": true, "count": -7, "small": 65535,
      "ratio": "NaN", "precise": 0.1, "text": "h\u00e9llo", "maybe": null, "shade": "Dark", "key": "Space",
      "v2": [1, 2], "v3": [1, 2, 3], "turn": [10, 20, 30], "tint": "#ff8000",
      "part": {"count": 2, "names": ["a", "b"]}, "parts": [{"count": 1}, {"names": ["c"]}],
      "object": {"ref": "wheel"}, "kinds": {"ref": "wheel.kinds"}, "transform": {"ref": "wheel"},
      "onDone": [{"target": {"ref": "wheel.kinds"}, "method": "Ping"},
                 {"target": {"ref": "outside.kinds"}, "method": "Ping"}]},
     {"type": "Kinds", "id": "car.spare", "kinds": {"type": "Kinds", "text": "inline"}}],
   "children": [
     {"id": "wheel", "name": "Wheel", "active": false, "components": [
       {"type": "Kinds", "id": "wheel.kinds", "object": {"ref": "outside"}, "kinds": {"ref": "car.kinds"}}]}]}]})";

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt.RegisterScene("Level", Json::parse(LEVEL), "level.json");
        rt.LoadScene("Level");
        // LoadScene only asks for the load; this tick performs it, so At can find objects from
        // here on.
        rt.Tick(0.02f);
    }
    template <class T>
    T& At(const char* id) {
        // The id must name a live object of type T, as the result of the cast is dereferenced at
        // once.
        return *dynamic_cast<T*>(rt.FindByFileId(id));
    }
    Runtime rt{RuntimeOptions{.modules = {&TYPES}}};
};

TEST_F(CopyTest, ACopyHasEveryFieldOfTheOriginalAndReferencesIntoItself) {
    SceneObject& car = At<SceneObject>("car");
    SceneObject* copy = Instantiate(car);
    ASSERT_NE(copy, nullptr);
    // The dump names objects inside by local ids and others by instance: the
    // same text means the same values and the same references, mapped.
    EXPECT_EQ(SceneLoader::DumpText(*copy), SceneLoader::DumpText(car));

    SceneObject& wheel = copy->transform().GetChild(0).sceneObject();
    // Order matters below: 0 is the car's main component, 1 the spare, 2 the one written inline in
    // the spare's "kinds" field.
    const std::vector<Kinds*> kinds = copy->GetComponents<Kinds>();
    ASSERT_EQ(kinds.size(), 3u);  // the two of the file and the inline one
    Kinds& main = *kinds[0];
    Kinds& wheelKinds = *wheel.GetComponent<Kinds>();
    EXPECT_EQ(main.object.get(), &wheel);
    EXPECT_EQ(main.kinds.get(), &wheelKinds);
    EXPECT_EQ(main.transform.get(), &wheel.transform());
    EXPECT_EQ(kinds[1]->kinds.get(), kinds[2]) << "an inline component is the copy's own";
    EXPECT_EQ(wheelKinds.kinds.get(), &main);
    EXPECT_EQ(wheelKinds.object.get(), &At<SceneObject>("outside")) << "a reference out of the copy stays";
    EXPECT_FALSE(main.enabled());
    EXPECT_FALSE(wheel.activeSelf());

    // The copy's listener calls reach the copy's wheel and the object outside.
    main.onDone.Invoke();
    // One Invoke runs both listeners: the first was remapped to the copied wheel, so the original
    // wheel stays at 0, while the second still targets the outside object.
    EXPECT_EQ(wheelKinds.pings, 1);
    EXPECT_EQ(At<Kinds>("wheel.kinds").pings, 0);
    EXPECT_EQ(At<Kinds>("outside.kinds").pings, 1);
}

}  // namespace
}  // namespace Loomwork::Platform
