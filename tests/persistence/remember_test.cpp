// Remembered placement and existence across scene changes and save/load, and global ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/databases.hpp"
#include "persistence/remember.hpp"
#include "platform/base/random.hpp"
#include "support/save_fixture.hpp"

namespace Loomwork::Testing {
namespace {

using Core::RememberActive;
using Core::RememberTransform;
using Platform::Json;
using Platform::Quat;
using Platform::SceneObject;
using Platform::Vec3;

Json Room() {
    return Json{{"name", "Room"},
                {"objects",
                 {{{"name", "door"}, {"components", {{{"type", "RememberActive"}, {"gid", "door-1"}}}}},
                  {{"name", "crate"},
                   {"position", {1, 2, 3}},
                   {"components", {{{"type", "RememberTransform"}, {"gid", "crate-1"}}}}}}}};
}

class RememberTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        Register();
    }
    void Register() {
        rt->RegisterScene("Room", Room(), "room.json");
        rt->RegisterScene("Hall", Json{{"name", "Hall"}}, "hall.json");
    }
    void Enter(const char* scene) {
        rt->LoadScene(scene);
        rt->Tick(0.02f);
    }
    // Found also when inactive.
    SceneObject* Find(const char* name) {
        for (Platform::Scene* s : rt->LoadedScenes())
            for (SceneObject* root : s->GetRootGameObjects())
                if (root->name == name) return root;
        return nullptr;
    }
};

TEST_F(RememberTest, AnObjectDeactivatedBeforeLeavingComesBackInactive) {
    Enter("Room");
    Find("door")->SetActive(false);
    Enter("Hall");
    EXPECT_EQ(MemorisedText("door-1"), R"({"state":1})");
    Enter("Room");
    ASSERT_NE(Find("door"), nullptr);
    EXPECT_FALSE(Find("door")->activeSelf());
}

// An object authored inactive never starts, yet registers when its scene
// loads: activated in play and saved, it is active again after a load, and
// a load without its record returns it to inactive.
TEST_F(RememberTest, AnObjectAuthoredInactiveIsRegisteredAndRestoredByALoad) {
    Json yard = {
        {"name", "Yard"},
        {"objects",
         {{{"name", "lamp"}, {"active", false}, {"components", {{{"type", "RememberActive"}, {"gid", "lamp-1"}}}}}}}};
    rt->RegisterScene("Yard", yard, "yard.json");
    Enter("Yard");
    Find("lamp")->SetActive(true);
    rt->Tick(0.02f);
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:lamp-1"), R"({"state":0})");

    Restart();
    Register();
    rt->RegisterScene("Yard", yard, "yard.json");
    Enter("Yard");
    EXPECT_FALSE(Find("lamp")->activeSelf());
    Manager().Load(1);
    FinishLoad();
    EXPECT_TRUE(Find("lamp")->activeSelf());
    rt->Tick(0.02f);
    EXPECT_TRUE(Find("lamp")->activeSelf()) << "its start on activation does not apply the record again";

    Manager().Load(4);
    FinishLoad();
    EXPECT_FALSE(Find("lamp")->activeSelf()) << "reset to its authored state";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RememberTest, LeavingTheSceneKeepsTheLastStateRatherThanDestroyed) {
    Enter("Room");
    Enter("Hall");
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:door-1"), R"({"state":0})");
}

TEST_F(RememberTest, AnObjectDestroyedInPlayIsDestroyedAgainAfterLoading) {
    Enter("Room");
    Platform::Destroy(*Find("door"));
    rt->Tick(0.02f);
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:door-1"), R"({"state":2})");

    // The same holds across leaving and re-entering without a save.
    Enter("Hall");
    Enter("Room");
    rt->Tick(0.02f);
    EXPECT_EQ(Find("door"), nullptr);

    Restart();
    Register();
    Enter("Room");
    ASSERT_NE(Find("door"), nullptr);
    Manager().Load(1);
    FinishLoad();
    rt->Tick(0.02f);
    EXPECT_EQ(Find("door"), nullptr);
}

TEST_F(RememberTest, TransformsAreSavedAndAppliedByTheirFlags) {
    Enter("Room");
    SceneObject& crate = *Find("crate");
    crate.transform().SetPosition({5, 0, -2});
    crate.transform().SetRotation(Quat::Euler(0, 90, 0));
    crate.transform().SetLocalScale({2, 2, 2});
    Manager().Save(1);
    EXPECT_EQ(
        store.GetString("gamedata:01:crate-1"),
        R"({"position":{"x":5.0,"y":0.0,"z":-2.0},"rotation":{"x":0.0,"y":0.70710677,"z":0.0,"w":0.70710677},"scale":{"x":2.0,"y":2.0,"z":2.0}})");
    EXPECT_NE(capture->Text().find("Saving data: (2.00, 2.00, 2.00)"), std::string::npos);

    Restart();
    Json room = Room();
    room["objects"][1]["components"][0]["rememberRotation"] = false;
    rt->RegisterScene("Room", room, "room.json");
    Enter("Room");
    Manager().Load(1);
    FinishLoad();
    SceneObject& loaded = *Find("crate");
    EXPECT_EQ(loaded.transform().position(), Vec3(5, 0, -2));
    EXPECT_EQ(loaded.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(loaded.transform().rotation(), Quat::identity) << "rotation not remembered";
    EXPECT_NE(capture->Text().find("On Load Memory Transform: (2.00, 2.00, 2.00)"), std::string::npos);
}

// Members absent from a stored record keep the object's current values;
// numbers that are not finite, or beyond the float range, make the record
// corrupt: it is ignored with the key logged.
TEST_F(RememberTest, PartialRecordsKeepCurrentValuesAndNonFiniteOnesAreRefused) {
    Core::DatabaseGeneral::Load()->saveScenes = false;
    Enter("Room");
    SceneObject& crate = *Find("crate");
    const Quat turned = Quat::Euler(0, 90, 0);
    struct Case {
        const char* crateRecord;
        const char* doorRecord;
        Vec3 position;
        Vec3 scale;
        const char* error;  // the start of the one error, or empty
    };
    const std::vector<Case> cases = {
        {R"({"position":{"x":5,"y":6,"z":7}})", "{}", {5, 6, 7}, {2, 2, 2}, ""},
        {R"({"scale":{"x":3,"y":3,"z":3}})", R"({"state":0})", {1, 2, 3}, {3, 3, 3}, ""},
        // clang-format off
        {R"({"position":{"x":"NaN","y":0,"z":0}})", "{}", {1, 2, 3}, {2, 2, 2},
         "gamedata:01:crate-1: record Loomwork.Core.RememberTransform.Memory: position: expected finite numbers, got {\"x\":\"NaN\",\"y\":0,\"z\":0}"},
        {R"({"scale":{"x":1,"y":"-Infinity","z":1}})", "{}", {1, 2, 3}, {2, 2, 2},
         // clang-format on
         "gamedata:01:crate-1: record Loomwork.Core.RememberTransform.Memory: scale: expected finite numbers"},
        {R"({"position":{"x":1e39,"y":0,"z":0}})",
         "{}",
         {1, 2, 3},
         {2, 2, 2},
         "gamedata:01:crate-1: position.x: expected a number within the float range, got 1e+39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crateRecord);
        crate.transform().SetPosition({1, 2, 3});
        crate.transform().SetRotation(turned);
        crate.transform().SetLocalScale({2, 2, 2});
        Find("door")->SetActive(false);
        store.SetString("gamedata:01:crate-1", c.crateRecord);
        store.SetString("gamedata:01:door-1", c.doorRecord);
        capture->entries.clear();
        Manager().Load(1);
        FinishLoad();
        EXPECT_EQ(crate.transform().position(), c.position);
        EXPECT_EQ(crate.transform().localScale(), c.scale);
        EXPECT_LT(Quat::Angle(crate.transform().rotation(), turned), 1e-3f) << "no rotation stored: kept";
        // The load's reset returns the door to its authored state; a record
        // without a state applies nothing more.
        EXPECT_TRUE(Find("door")->activeSelf());
        if (*c.error) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].rfind(c.error, 0), 0u) << Errors()[0];
        } else {
            EXPECT_TRUE(Errors().empty()) << Errors()[0];
        }
    }
}

TEST_F(RememberTest, AProfileWithoutARecordLeavesTheObjectWhereItIs) {
    Enter("Room");
    Find("crate")->transform().SetPosition({9, 9, 9});
    Manager().Load(4);
    FinishLoad();
    EXPECT_EQ(Find("crate")->transform().position(), Vec3(9, 9, 9));
    // ResetData of the active flag returns the object to its state at awake.
    Find("door")->SetActive(false);
    Manager().Load(4);
    FinishLoad();
    EXPECT_TRUE(Find("door")->activeSelf());
}

TEST_F(RememberTest, ObjectsSharingAnIdShareOneRecord) {
    Enter("Room");
    SceneObject& copy = SceneObject::Create("copy");
    auto& second = copy.AddComponent<RememberTransform>();
    second.gid = "crate-1";
    copy.transform().SetPosition({7, 7, 7});
    rt->Tick(0.02f);
    ASSERT_EQ(Manager().storage.size(), AT_START_UP + 2);
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:crate-1")->rfind(R"({"position":{"x":7.0)", 0), 0u)
        << "the one that registered last owns the entry";
}

TEST_F(RememberTest, QuittingMemorisesNothing) {
    Enter("Room");
    Manager();
    rt->Quit();
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RememberTest, GlobalIdsAreKeptOrMadeOnceInTheHyphenatedForm) {
    SceneObject& object = SceneObject::Create("thing");
    auto& made = object.AddComponent<RememberActive>();
    ASSERT_TRUE(made.gid.has_value());
    EXPECT_THAT(*made.gid, ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    const std::string id = *made.gid;
    made.CreateGuid();
    made.OnValidate();
    EXPECT_EQ(made.GetID(), id);

    Enter("Room");
    EXPECT_EQ(Find("door")->GetComponent<RememberActive>()->GetID(), "door-1");
}

// Generated ids come from a source apart from the game's seeded random: two
// runs with the same seed give different ids, so a record saved under one is
// never applied to another object, and making ids draws nothing from the
// game's sequence.
TEST_F(RememberTest, GeneratedIdsDifferOnEveryRunAndLeaveTheSeededSourceAlone) {
    std::vector<std::string> ids;
    std::vector<std::uint32_t> draws;
    for (int run = 0; run < 2; ++run) {
        Restart();
        SceneObject& object = SceneObject::Create("thing");
        ids.push_back(object.AddComponent<RememberActive>().GetID());
        draws.push_back(rt->random().NextUInt32());
    }
    EXPECT_NE(ids[0], ids[1]);
    Restart();
    EXPECT_EQ(rt->random().NextUInt32(), draws[0]) << "the seeded sequence as if no id was made";
    EXPECT_EQ(draws[0], draws[1]);
}

}  // namespace
}  // namespace Loomwork::Testing
