// Managers: found or created on first use, surviving scene loads, absent during quit.
#include "core/coroutines_manager.hpp"
#include "core/event_dispatch_manager.hpp"
#include "platform/scene/register.hpp"
#include "support/core_fixture.hpp"

namespace Loomwork::Core::Testing {

class CountingManager final : public Singleton<CountingManager> {
public:
    int created = 0;
    void OnCreate() override { ++created; }
};

class SceneBoundManager final : public Singleton<SceneBoundManager> {
public:
    bool ShouldNotDestroyOnLoad() override { return false; }
};

namespace {

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
const Platform::Module TYPES{.name = "tests.singletons", .registerTypes = RegisterTypes};

using SingletonTest = Loomwork::Testing::WithOwnModules<CoreTest, &TYPES>;

TEST_F(SingletonTest, CreatedOnceNamedAfterItsClassAndSurvivesSceneLoads) {
    rt->RegisterScene("Level", Json::parse(R"({"objects": [{"name": "A"}]})"), "level.json");
    rt->RegisterScene("Next", Json::parse(R"({"objects": [{"name": "B"}]})"), "next.json");
    rt->LoadScene("Level");
    Frames(1);
    CountingManager* m = CountingManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sceneObject().name, "Loomwork.Core.Testing.CountingManager(singleton)");
    EXPECT_EQ(m->created, 1);
    EXPECT_EQ(CountingManager::Instance(), m);
    rt->LoadScene("Next");
    Frames(1);
    EXPECT_EQ(CountingManager::Instance(), m);
    EXPECT_EQ(m->created, 1);
    // One that must die with its scene does.
    Ref<SceneBoundManager> bound(SceneBoundManager::Instance());
    rt->LoadScene("Level");
    Frames(1);
    EXPECT_FALSE(bound);
    EXPECT_NE(SceneBoundManager::Instance(), nullptr);
}

TEST_F(SingletonTest, AManagerPlacedInTheSceneIsUsed) {
    rt->RegisterScene("Level", Json::parse(R"({"objects": [{"name": "Placed", "components": [
        {"type": "CountingManager"}]}]})"),
                      "level.json");
    rt->LoadScene("Level");
    Frames(1);
    CountingManager* m = CountingManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sceneObject().name, "Placed");
    EXPECT_EQ(m->created, 0);
    // Destroyed, the next use makes a new one.
    Destroy(m->sceneObject());
    Frames(1);
    CountingManager* again = CountingManager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->created, 1);
}

// Asks for managers while the application quits.
class QuitProbe final : public Behaviour {
public:
    void OnDisable() override {
        Seen().push_back(sceneObject().name + ": coroutines " + (CoroutinesManager::Instance() ? "present" : "absent") +
                         ", events " + (EventDispatchManager::Instance() ? "present" : "absent"));
    }
};

TEST_F(SingletonTest, NothingIsCreatedDuringQuitAndAGoneManagerIsNotRemade) {
    CoroutinesManager::Instance()->WakeUp();
    SceneObject::Create("Early").AddComponent<QuitProbe>();
    SceneObject& late = SceneObject::Create("Late");
    late.AddComponent<QuitProbe>();
    DontDestroyOnLoad(late);  // unloaded after the manager
    rt->Quit();
    // The manager is found while it exists; once it is gone it is not made
    // again, and the one that never existed is never made.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"Early: coroutines present, events absent",
                                                    "Late: coroutines absent, events absent"}));
    EXPECT_TRUE(CoroutinesManager::IS_EXITING);
}

void RegisterTypes(Platform::TypeRegistry& registry) { LOOMWORK_COMPONENT(registry, CountingManager, Behaviour); }

}  // namespace
}  // namespace Loomwork::Core::Testing
