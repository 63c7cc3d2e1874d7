// The three stores with the save manager: profiles saved and loaded, records
// memorised across scene changes, and registration after a profile is loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "persistence/save_load_manager.hpp"
#include "platform/store/key_value_store.hpp"
#include "support/variables_fixture.hpp"

namespace Loomwork::Variables::Testing {
namespace {

using Core::SaveLoadManager;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A level with a local store and a list store whose ids are fixed, as the
// authoring tools write them.
Json Level(const std::string& name) {
    // The local store holds no value itself: its references entry points by id at the MBVariable
    // component "hp", authored as the number 10. The gids become the last part of the storage
    // keys, so fixed ones let the tests name a record such as
    // gamedata:01:variables:local:car-locals.
    return {
        {"name", name},
        {"objects",
         {{{"id", "car"},
           {"name", "Car"},
           {"components",
            {{{"type", "LocalVariables"}, {"gid", "car-locals"}, {"references", {{{"ref", "hp"}}}}},
             {{"type", "MBVariable"}, {"id", "hp"}, {"variable", {{"name", "hp"}, {"type", "Number"}, {"value", 10}}}},
             {{"type", "ListVariables"}, {"gid", "car-list"}, {"dataType", "Number"}}}}}}}};
}

class SaveTest : public VariablesTest {
protected:
    void SetUp() override { Begin(); }

    // Shared by SetUp and Restart, so a restarted game has the same clock, database and scenes as
    // the first one, and what differs between the two runs comes from the store.
    void Begin() {
        RuntimeOptions options;
        options.now = "2024-05-01T10:00:00";
        Start(options);
        rt->SetStore(&store);
        UseDatabase({Global("score", "Number", 1), Global("name", "String", "Ann")});
        rt->RegisterScene("Level", Level("Level"), "level.json");
        rt->RegisterScene("Menu", Json{{"name", "Menu"}, {"objects", Json::array()}}, "menu.json");
    }
    // The old runtime is dropped before Begin starts the next. The store is a member of the
    // fixture, so saved keys outlive the runtime while values held in memory do not.
    void Restart() {
        rt.reset();
        Begin();
    }
    // A failed ASSERT_TRUE returns from this helper alone; the calling test goes on.
    void Open(const char* scene) {
        ASSERT_TRUE(rt->LoadScene(scene));
        rt->Tick(0.02f);
    }
    // Load completes over later ticks, so values may be checked only after this. The limit of 8
    // ticks turns a load that never ends into a failure instead of a hang.
    void FinishLoad() {
        for (int i = 0; i < 8 && SaveLoadManager::IsLoading; ++i) rt->Tick(0.02f);
        ASSERT_FALSE(SaveLoadManager::IsLoading);
    }
    // Looked up anew on each call because reopening the level builds a new object. The level must
    // be open: in "Menu" the lookup gives null, which is dereferenced here.
    SceneObject& Car() { return *Platform::FindSceneObject("Car"); }
    ListVariables& List() { return *Car().GetComponent<ListVariables>(); }
    // A missing key reads as an empty string, which is how a test sees that no record was written.
    std::string Stored(const std::string& key) { return store.GetString(key).value_or(""); }

    Platform::KeyValueStore store{":memory:"};
};

TEST_F(SaveTest, AProfileKeepsAllThreeStores) {
    Open("Level");
    VariablesManager::SetGlobal("score", 5);
    VariablesManager::SetLocal(&Car(), "hp", 3, false);
    List().Push(9, 0);
    SaveLoadManager::Instance()->Save(1);
    EXPECT_THAT(Stored("gamedata:01:variables:global"),
                HasSubstr(R"({"variables":[{"name":"score","save":true,"type":2,"tags":0,"varStr":{"value":null},)"
                          R"("varNum":{"value":5.0},)"));
    EXPECT_THAT(Stored("gamedata:01:variables:local:car-locals"), HasSubstr(R"("name":"hp","save":true,"type":2)"));
    EXPECT_THAT(Stored("gamedata:01:variables:list:car-list"), HasSubstr(R"("varNum":{"value":9.0})"));

    // All three stores move away from the saved 5, 3 and 9, so the checks below can pass only if
    // the load puts those values back.
    VariablesManager::SetGlobal("score", 7);
    VariablesManager::SetLocal(&Car(), "hp", 8, false);
    VariablesManager::ListClear(&Car());
    std::vector<std::string> fired;
    // Registered after the write of 7, so the one event recorded is the load's own write of 5.
    VariablesManager::events.SetOnChangeGlobal([&](const std::string& n) { fired.push_back(n); }, "score");
    SaveLoadManager::Instance()->Load(1);
    FinishLoad();
    EXPECT_THAT(fired, ElementsAre("score"));
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 5.0f);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&Car(), "hp", false)), 3.0f);
    ASSERT_EQ(List().Count(), 1);
    EXPECT_EQ(Num(List().Get(0)->Get()), 9.0f);
    EXPECT_EQ(VariablesManager::GetGlobal("name").ToString(), "Ann");

    // A new run of the game on the same store.
    Restart();
    Open("Level");
    // Opening the scene gives the authored 10; the saved 3 arrives only with Load.
    EXPECT_EQ(Num(VariablesManager::GetLocal(&Car(), "hp", false)), 10.0f);
    SaveLoadManager::Instance()->Load(1);
    FinishLoad();
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 5.0f);
    EXPECT_EQ(Num(VariablesManager::GetLocal(&Car(), "hp", false)), 3.0f);
}

TEST_F(SaveTest, ALocalStoreKeepsItsValuesAcrossAnUnloadedScene) {
    Open("Level");
    VariablesManager::SetLocal(&Car(), "hp", 4, false);
    Open("Menu");  // the level's stores are destroyed: their records are memorised
    EXPECT_EQ(Platform::FindSceneObject("Car"), nullptr);
    // Either form is accepted, an erased entry or one left null. What must not remain is a pointer
    // to the destroyed store.
    EXPECT_TRUE(LocalVariables::REGISTER.find("car-locals") == LocalVariables::REGISTER.end() ||
                !LocalVariables::REGISTER.at("car-locals"));
    Open("Level");
    // 4 instead of the authored 10, with no Save or Load in between.
    EXPECT_EQ(Num(VariablesManager::GetLocal(&Car(), "hp", false)), 4.0f);
}

TEST_F(SaveTest, GlobalsUnusedBeforeALoadGetTheProfilesValues) {
    VariablesManager::SetGlobal("score", 5);
    SaveLoadManager::Instance()->Save(1);
    Restart();
    Open("Level");
    // Nothing has used the globals, but the manager exists from start-up and
    // is registered for saving.
    GlobalVariablesManager* globals = GlobalVariablesManager::instance.get();
    ASSERT_NE(globals, nullptr);
    EXPECT_TRUE(globals->igamesaveInitialized);
    SaveLoadManager::Instance()->Load(1);
    FinishLoad();
    EXPECT_EQ(Num(VariablesManager::GetGlobal("score")), 5.0f);
}

TEST_F(SaveTest, AListOfObjectsWritesNoRecord) {
    Open("Level");
    List().type = DataType::GameObject;
    SaveLoadManager::Instance()->Save(1);
    EXPECT_EQ(Stored("gamedata:01:variables:list:car-list"), "");
    // The local record shows that the save did run, so the missing list record is due to the
    // list's type.
    EXPECT_NE(Stored("gamedata:01:variables:local:car-locals"), "");
}

}  // namespace
}  // namespace Loomwork::Variables::Testing
