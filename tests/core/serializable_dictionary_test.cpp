// The storable map: reads never insert, insertion order, and both file forms.
#include "core/serializable_dictionary.hpp"
#include "loomwork/modules.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {
namespace {

// A component with a map of steps, to load from scene documents.
class StepMap final : public Behaviour {
public:
    SerializableDictionaryBase<std::string, Ref<IAction>> steps;
    SerializableDictionaryBase<int, float> weights;
    static void Fields(FieldList<StepMap>& f) {
        LOOMWORK_FIELD(f, steps);
        LOOMWORK_FIELD(f, weights);
    }
};

}  // namespace

namespace {

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// The declaration above lets the module take the function's address before its body, which stands
// at the end.
const Platform::Module TYPES{.name = "tests.dictionaries", .registerTypes = RegisterTypes};

using DictionaryTest = Loomwork::Testing::WithOwnModules<CoreTest, &TYPES>;

TEST(SerializableDictionary, ReadsNeverInsertAndEnumerationKeepsInsertionOrder) {
    SerializableDictionaryBase<std::string, int> map;
    map["zeta"] = 1;
    map["alpha"] = 2;
    // Add() refuses a key that is already there, while assigning through [] replaces its value;
    // the count below is therefore still 3.
    map.Add("mid", 3);
    EXPECT_THROW(map.Add("mid", 4), std::invalid_argument);
    // The cast turns the [] expression into a read. A missing key then throws, where an assignment
    // would have inserted it.
    EXPECT_THROW((void)static_cast<const int&>(map["missing"]), KeyNotFoundError);
    EXPECT_THROW(map.At("missing"), KeyNotFoundError);
    EXPECT_FALSE(map.ContainsKey("missing"));
    EXPECT_EQ(map.Count(), 3u);
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    map["zeta"] = 10;  // replacing keeps the place
    EXPECT_EQ(map.Values(), (std::vector<int>{10, 2, 3}));
    int v = 0;
    EXPECT_TRUE(map.TryGetValue("alpha", v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(map.Remove("zeta"));
    EXPECT_FALSE(map.Remove("zeta"));
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"alpha", "mid"}));
    // "mid" has moved from third to second place, and the lookup by key must still find it after
    // the removal.
    EXPECT_EQ(map.At("mid"), 3);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
}

TEST(SerializableDictionary, StorageArraysRoundTrip) {
    SerializableDictionaryBase<int, std::string> map;
    map.OnBeforeSerialize();
    EXPECT_FALSE(map.keys);  // an empty map stores no arrays
    map[3] = "c";
    map[1] = "a";
    map.OnBeforeSerialize();
    ASSERT_TRUE(map.keys && map.values);
    // The stored order is that of insertion, 3 before 1, not the sorted one.
    EXPECT_EQ(*map.keys, (std::vector<int>{3, 1}));

    // Rebuilt pairwise: a repeated key keeps its first value, a key without a
    // value gets an empty one; the arrays are then dropped.
    map.keys = std::vector<int>{5, 5, 6};
    // Three keys against two values give the pairs 5/"first" and 5/"second" and a lone 6. The
    // second 5 is dropped along with its value, so "second" does not slide over to 6.
    map.values = std::vector<std::string>{"first", "second"};
    map.OnAfterDeserialize();
    EXPECT_EQ(map.Keys(), (std::vector<int>{5, 6}));
    EXPECT_EQ(map.At(5), "first");
    EXPECT_EQ(map.At(6), "");
    EXPECT_FALSE(map.keys || map.values);
}

TEST_F(DictionaryTest, LoadsBothFileFormsWithReferences) {
    // The steps use the object form, with "b" pointing at a component listed beside the map and
    // "a" defining its own in place. The weights use the form of two parallel arrays, where the
    // second 2 and its value 9 are to be dropped.
    LoadLevel(Json::parse(R"({"objects": [{"name": "M", "components": [
        {"type": "RecordStep", "id": "shared", "label": "shared"},
        {"type": "StepMap",
         "steps": {"b": {"ref": "shared"}, "a": {"type": "RecordStep", "label": "inline"}},
         "weights": {"keys": [2, 1, 2], "values": [0.5, 0.25, 9]}}]}]})"));
    StepMap& m = On<StepMap>("M");
    ASSERT_EQ(m.steps.Count(), 2u);
    EXPECT_EQ(m.steps.At("b").As<RecordStep>()->label, "shared");
    EXPECT_EQ(m.steps.At("a").As<RecordStep>()->label, "inline");
    EXPECT_EQ(m.weights.Keys(), (std::vector<int>{2, 1}));
    EXPECT_FLOAT_EQ(m.weights.At(2), 0.5f);
    // A copy has the same entries in the same order, its references into the copy.
    SceneObject* copy = Instantiate(m.sceneObject());
    // The assertion must come first because the next line dereferences the copy.
    ASSERT_NE(copy, nullptr);
    StepMap& c = *copy->GetComponent<StepMap>();
    EXPECT_EQ(c.weights.Keys(), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.steps.At("b").As<RecordStep>()->label, "shared");
    // An equal label does not show which component is meant. Different pointers prove that the
    // copy refers to its own step and not to the original's.
    EXPECT_NE(c.steps.At("b").get(), m.steps.At("b").get());
}

TEST_F(DictionaryTest, BadMapsAreRejectedAtLoad) {
    struct Case {
        const char* map;
        std::string error;
    };
    // The keys "1" and "01" are different JSON members, but both read as the integer 1, so the
    // duplicate shows up only after the conversion.
    const std::vector<Case> cases = {
        {R"({"x": 1})", "level.json: objects[0].components[0].weights.x: expected an integer as the key"},
        {R"({"1": 1, "01": 2})", "level.json: objects[0].components[0].weights.1: the key 1 appears twice"},
        {R"([1, 2])",
         "level.json: objects[0].components[0].weights: expected an object of key: value members, got "
         "[1,2]"},
        {R"({"1": "heavy"})", "level.json: objects[0].components[0].weights.1: expected a number, got \"heavy\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        // The map is pasted in as text, and the document is parsed outside the try block, so the
        // errors compared below come from validation alone.
        const Json doc =
            Json::parse(std::string(R"({"objects": [{"name": "M", "components": [{"type": "StepMap", "weights": )") +
                        c.map + "}]}]}");
        try {
            SceneLoader::Validate(doc, "level.json", "", Loomwork::Modules());
            // Reached only when validation accepts the document. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const SceneFileError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// Registration is what lets the scene documents above name "StepMap" as a component type.
void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, StepMap, Behaviour); }

}  // namespace
}  // namespace Loomwork::Core::Testing
