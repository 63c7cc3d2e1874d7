// Saving, loading and deleting profiles through the manager, and what the store holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/databases.hpp"
#include "platform/base/culture.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/scene/register.hpp"
#include "support/save_fixture.hpp"

namespace Loomwork::Testing {
namespace {

using Core::DatabaseGeneral;
using Core::SavesData;
using Platform::Json;
using Platform::LoadSceneMode;

// A record type that was never registered, so it cannot be saved.
struct LooseRecord : SaveRecord {
    // The field is listed in Fields like that of a serializable record, so what makes a save of
    // this type fail is the missing registration and not a missing field list.
    int value = 0;
    static void Fields(Platform::FieldList<LooseRecord>& f) { LOOMWORK_FIELD(f, value); }
};
class LooseSaver : public SavedCounter {
public:
    // Both overrides name the same unregistered type. A manager that saves this component
    // therefore meets LooseRecord whether it asks for the declared type or for the data itself.
    const Persistence::SaveDataType& GetSaveDataType() override { return Persistence::SaveDataTypeOf<LooseRecord>(); }
    std::shared_ptr<SaveRecord> GetSaveData() override { return std::make_shared<LooseRecord>(); }
};

// This file's classes, registered at its end.
void RegisterTypes(Platform::TypeRegistry& registry);
// The fixture alias below takes the address of this object as a template argument, so the module
// has to be declared before it. RegisterTypes is declared ahead of its definition for the same
// reason.
const Platform::Module TYPES{.name = "tests.save-load-manager", .registerTypes = RegisterTypes};

using SaveLoadManagerTest = WithOwnModules<SaveTest, &TYPES>;

// What the first component of a scene finds of the save system when it awakes.
class StartUpWitness : public Platform::Behaviour {
public:
    // The scene loader creates the component, so the test has no pointer to it when Awake runs.
    // Static members carry the findings out. The value -1 means that no manager existed, which
    // keeps that case apart from a manager that knows zero profiles.
    static inline int profilesSeen = -1;
    static inline bool globalsRegistered = false;
    void Awake() override {
        SaveLoadManager* manager = SaveLoadManager::instance.get();
        profilesSeen = manager ? manager->GetSavesCount() : -1;
        // The emptiness check has to come before front(), which is undefined on an empty
        // container. Being first in storage means that the global variables were registered ahead
        // of the components of the scene.
        globalsRegistered = manager && !manager->storage.empty() &&
                            manager->storage.front().target.RegisteredName() == "variables:global";
    }
};

// Pins the exact text of the store after one save: one key per record, the key list that names
// them, and the profile table shared by all profiles. A change of key names, member order or date
// form breaks this test, and with it the reading of stores already written.
TEST_F(SaveLoadManagerTest, SavingProfile3WritesTheRecordsTheKeyListAndTheTable) {
    AddCounter("coins", 5);
    Manager().Save(3);

    // The key list runs from the newest registration to the oldest, after the scenes record: the
    // global variables are registered at start-up and still come last, behind the counter. The
    // list does not name itself. The date ends in .020 because the clock starts at 10:00:00 and
    // AddCounter advances it by one step of 0.02 s.
    EXPECT_EQ(StoreContents(),
              (std::map<std::string, std::string>{
                  {"gamedata:03:coins", R"({"value":5})"},
                  {"gamedata:03:key-references", R"({"keys":["gamedata:03:scenes-data","gamedata:03:coins",)"
                                                 R"("gamedata:03:variables:global"]})"},
                  {"gamedata:03:scenes-data", R"({"mainScene":"Untitled","additiveScenes":[]})"},
                  {"gamedata:03:variables:global", R"({"variables":[]})"},
                  {"gamedata:profiles", R"({"keys":[3],"values":[{"date":"2024-05-01T10:00:00.020"}]})"},
              }));
    EXPECT_EQ(SaveLoadManager::ActiveProfile, 3);

    // A later save only moves the date; a new profile is appended.
    rt->Tick(90.0f);
    Manager().Save(3);
    Manager().Save(1);
    // Keys and values are parallel arrays, so position matters: profile 3 keeps index 0 although
    // it was saved again, and profile 1 goes to index 1. Both dates are 10:00:00.020 plus the 90
    // seconds of the tick.
    EXPECT_EQ(*store.GetString("gamedata:profiles"),
              R"({"keys":[3,1],"values":[{"date":"2024-05-01T10:01:30.020"},{"date":"2024-05-01T10:01:30.020"}]})");
    EXPECT_EQ(Manager().GetSavesCount(), 2);
    EXPECT_FALSE(Manager().GetProfileInfo(2).has_value());
}

TEST_F(SaveLoadManagerTest, ProfileNumbersHaveAtLeastTwoDigits) {
    // Padding sets a minimum width and not a maximum, so 123 is written whole. The sign does not
    // count as a digit: -1 becomes -01.
    const std::pair<int, const char*> cases[] = {{0, "gamedata:00:x"},
                                                 {1, "gamedata:01:x"},
                                                 {12, "gamedata:12:x"},
                                                 {123, "gamedata:123:x"},
                                                 {-1, "gamedata:-01:x"}};
    for (const auto& [profile, key] : cases) EXPECT_EQ(SaveLoadManager::GetKeyName(profile, "x"), key);

    AddCounter("coins", 7);
    Manager().Save(123);
    EXPECT_EQ(store.GetString("gamedata:123:coins"), R"({"value":7})");
    EXPECT_TRUE(store.HasKey("gamedata:123:key-references"));
}

// The unique name is the identity of an entry, so registering a second "coins" replaces the target
// and does not add an entry. Storage therefore grows by one for the two components.
TEST_F(SaveLoadManagerTest, ASecondComponentWithTheSameNameTakesOverTheEntry) {
    SavedCounter& first = AddCounter("coins", 1);
    SavedCounter& second = AddCounter("coins", 2);
    EXPECT_EQ(Manager().storage.size(), AT_START_UP + 1);
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:coins"), R"({"value":2})");

    // Loading resets and loads only the one that owns the entry.
    second.value = 50;
    // The value 50 was not saved, so reading 2 afterwards shows that the stored record was applied
    // to the owner of the entry. The first counter, which lost the entry, is not even reset.
    Manager().Load(1);
    FinishLoad();
    EXPECT_EQ(second.value, 2);
    EXPECT_EQ(first.resets, 0);
}

// The profile saved last is found by date and not by number or by position in the table. Profile 1
// is saved five seconds after profile 2, so LoadLast picks 1 and brings back 20 rather than 10.
TEST_F(SaveLoadManagerTest, LoadLastLoadsTheProfileSavedLast) {
    SavedCounter& counter = AddCounter("coins", 10);
    bool called = false;
    // With an empty table there is no profile to load. The callback is then not called at all, so
    // a caller must not rely on it to continue.
    Manager().LoadLast([&] { called = true; });
    EXPECT_FALSE(called) << "no profile: nothing happens";
    EXPECT_FALSE(SaveLoadManager::IsLoading);

    Manager().Save(2);
    rt->Tick(5.0f);
    counter.value = 20;
    Manager().Save(1);
    counter.value = 0;
    Manager().LoadLast([&] { called = true; });
    FinishLoad();
    EXPECT_TRUE(called);
    EXPECT_EQ(SaveLoadManager::LoadedProfile, 1);
    EXPECT_EQ(counter.value, 20);
}

TEST_F(SaveLoadManagerTest, TheLastSaveComparesDatesAndTreatsUnreadableOnesAsEarliest) {
    struct Case {
        const char* table;
        int last;
    };
    // Each table goes with the profile expected to win. On equal dates the entry listed first
    // stays, so 4 beats 2. An unreadable date loses to any readable one, even one from 2001, yet a
    // lone profile with an empty date is still found. An empty table gives -1.
    const Case cases[] = {
        {R"({"keys":[4,2],"values":[{"date":"05/01/2024 10:00:00"},{"date":"05/01/2024 09:00:00"}]})", 4},
        {R"({"keys":[4,2],"values":[{"date":"05/01/2024 10:00:00"},{"date":"05/01/2024 10:00:00"}]})", 4},
        {R"({"keys":[4,2],"values":[{"date":"not a date"},{"date":"01/01/2001 00:00:00"}]})", 2},
        {R"({"keys":[7],"values":[{"date":""}]})", 7},
        {R"({"keys":[],"values":[]})", -1},
        // Written by another culture: read back by the invariant one.
        {R"({"keys":[5,6],"values":[{"date":"2024-05-01T08:00:00"},{"date":"2024-05-01T09:00:00"}]})", 6},
    };
    for (const Case& c : cases) {
        store.SetString("gamedata:profiles", c.table);
        SavesData table;
        // The table is read directly through the provider, so each case is tested without starting
        // a new runtime and manager.
        table.Read(SaveLoadManager::Provider());
        EXPECT_EQ(table.GetLastSave(), c.last) << c.table;
    }
}

// Dates are written in one culture-independent form, so a profile saved under
// en-GB on 10 May reads as 10 May under en-US; the culture forms older stores
// hold still read.
TEST_F(SaveLoadManagerTest, DatesAreWrittenInOneFormAndReadInTheOlderCultureFormsToo) {
    const auto under = [this](const char* culture, const char* now) {
        auto o = Options();
        o.culture = culture;
        o.now = now;
        return o;
    };
    // No time passes between this restart and the save, so the stored date equals the start time
    // and carries no fraction. A fraction of zero is left out.
    Restart(under("en-GB", "2024-05-10T09:00:00"));
    Manager().Save(1);
    EXPECT_EQ(Manager().GetProfileInfo(1)->date, "2024-05-10T09:00:00");
    Restart(under("en-US", "2024-06-01T12:00:00"));
    Manager().Save(2);
    store.SetString("gamedata:profiles", R"({"keys":[1,2],"values":[{"date":"2024-05-10T09:00:00"},)"
                                         R"({"date":"2024-05-06T09:00:00.250"}]})");
    // The manager reads the table at start-up and works on its copy in memory. Text written
    // straight into the store is seen after a restart.
    Restart(under("en-US", "2024-06-01T12:00:00"));
    EXPECT_EQ(Manager().savesData().GetLastSave(), 1) << "10 May, not 5 October";

    Restart(under("de-DE", "2024-06-01T12:00:00"));
    // The text is produced by the culture itself rather than typed in, so the test does not depend
    // on the exact pattern that de-DE uses for "G".
    const std::string german =
        Platform::Culture::Find("de-DE")->FormatDateTime(Platform::DateTime(2024, 5, 1, 10, 0, 0), "G");
    EXPECT_EQ(SavesData::ParseDate(german), Platform::DateTime(2024, 5, 1, 10, 0, 0)) << "the current culture's form";
    // The invariant culture puts the month first, so 05/01 is 1 May even while de-DE is the
    // current culture. Text that fits no known form gives no value instead of an exception.
    EXPECT_EQ(SavesData::ParseDate("05/01/2024 10:00:00"), Platform::DateTime(2024, 5, 1, 10, 0, 0))
        << "the invariant one";
    EXPECT_EQ(SavesData::ParseDate("2024-05-01T10:00:00.500"), Platform::DateTime(2024, 5, 1, 10, 0, 0, 500));
    EXPECT_EQ(SavesData::ParseDate("yesterday"), std::nullopt);
}

// While a profile is loaded, a component that is destroyed and created again must continue where
// it left off. Its last state lives in the manager's data under the unique name and takes
// precedence over the older record in the store.
TEST_F(SaveLoadManagerTest, AMemorisedRecordWinsOverTheStoredOne) {
    SavedCounter& counter = AddCounter("coins", 5);
    Manager().Save(1);
    Manager().Load(1);
    FinishLoad();
    ASSERT_TRUE(SaveLoadManager::IsProfileLoaded);

    // The 9 is never saved: the store still holds 5 for this profile. The new counter can get 9
    // from the memorised record alone.
    counter.value = 9;
    Platform::Destroy(counter.sceneObject());
    // Destroy takes effect in the next tick, so the record is not looked for before this one has
    // run.
    rt->Tick(0.02f);
    ASSERT_TRUE(Manager().data.Contains("coins"));

    SavedCounter& again = AddCounter("coins", 0);
    EXPECT_EQ(again.value, 9);

    // Without a memorised record, a loaded profile's record is applied.
    SavedCounter& other = AddCounter("gems", 3);
    Manager().Save(1);
    Platform::Destroy(other.sceneObject());
    rt->Tick(0.02f);
    Manager().Load(1);
    FinishLoad();
    SavedCounter& gems = AddCounter("gems", 0);
    EXPECT_EQ(gems.value, 3);
}

// A component that is gone still belongs to the profile. Its entry stays in storage and answers
// with the record taken at destruction, so leaving a scene before saving does not lose its state.
TEST_F(SaveLoadManagerTest, ADestroyedComponentAnswersFromItsRecordAtDestruction) {
    SavedCounter& counter = AddCounter("coins", 4);
    Platform::Destroy(counter.sceneObject());
    rt->Tick(0.02f);  // freed
    ASSERT_EQ(Manager().storage.size(), AT_START_UP + 1);
    EXPECT_TRUE(Manager().storage.back().target.IsDestroyed());

    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:coins"), R"({"value":4})");
    // A load keeps the entry without resetting the freed object, so a save
    // after a load that rebuilt no scene still records it.
    DatabaseGeneral::Load()->saveScenes = false;
    // Removing the key makes the last check meaningful: the value can be back in the store only if
    // the second save wrote it from the memorised record.
    store.DeleteKey("gamedata:01:coins");
    Manager().Load(1);
    FinishLoad();
    EXPECT_EQ(Manager().storage.size(), AT_START_UP + 1);
    EXPECT_TRUE(Errors().empty());
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:coins"), R"({"value":4})");
    // A component of the same name takes the entry over (and gets the
    // loaded profile's record).
    SavedCounter& again = AddCounter("coins", 7);
    EXPECT_EQ(Manager().storage.size(), AT_START_UP + 1);
    EXPECT_FALSE(Manager().storage.back().target.IsDestroyed());
    EXPECT_EQ(again.value, 4);
}

// A component may answer a save with no record at all. Its key is then neither written nor named
// in the key list, and the same holds once the absence has been memorised at destruction.
TEST_F(SaveLoadManagerTest, AbsentRecordsAreNotWritten) {
    SavedCounter& counter = AddCounter("coins", 4);
    counter.saveNothing = true;
    Manager().Save(1);
    EXPECT_FALSE(store.HasKey("gamedata:01:coins"));

    // Memorised as absent on destruction: still nothing written.
    Platform::Destroy(counter.sceneObject());
    rt->Tick(0.02f);
    Manager().Save(1);
    EXPECT_FALSE(store.HasKey("gamedata:01:coins"));
    EXPECT_EQ(store.GetString("gamedata:01:key-references"),
              R"({"keys":["gamedata:01:scenes-data","gamedata:01:variables:global"]})");
}

// A save is all or nothing, in the store and in memory. The test covers two ways to fail: a record
// that cannot be serialized, which raises to the caller, and an error from the store, which is
// logged.
TEST_F(SaveLoadManagerTest, ASaveThatFailsLeavesTheStoreAsItWas) {
    SavedCounter& counter = AddCounter("coins", 1);
    Manager().Save(1);
    // Moves the clock so that a half-done save would show: the table would then hold 10:01:00.020
    // and the counter 2, instead of 10:00:00.020 and 1.
    rt->Tick(60.0f);
    counter.value = 2;
    const auto before = StoreContents();

    auto& object = Platform::SceneObject::Create("loose");
    object.AddComponent<LooseSaver>().uniqueName = "loose";
    // The new component registers itself with the manager during this tick. Without it the save
    // would not meet the unregistered type.
    rt->Tick(0.02f);
    try {
        // The raise comes from the type of the record, so it marks a mistake in the program. FAIL
        // is reached only if Save returns normally.
        Manager().Save(1);
        FAIL() << "expected the save to raise";
    } catch (const SaveLoadManager::NonSerializableException& e) {
        EXPECT_STREQ(
            e.what(),
            "Unable to serialize: Loomwork.Testing.(anonymous namespace).LooseRecord. Add [System.Serializable]");
    }
    EXPECT_EQ(StoreContents(), before);
    EXPECT_EQ(Manager().GetProfileInfo(1)->date, "2024-05-01T10:00:00.020") << "the table in memory is restored";

    // A failing store is undone the same way, and reported once rather than
    // raised: the game goes on.
    Platform::Destroy(object);
    rt->Tick(0.02f);
    // The entry of the destroyed component would still answer with its LooseRecord, and the next
    // save would fail on that instead of on the store. It is the newest entry, so popping the last
    // one removes it.
    Manager().storage.pop_back();
    capture->entries.clear();
    // onSave is raised while the save can still be undone. An error thrown by a listener therefore
    // rolls back the records already written, as a full disk would.
    Manager().onSave.AddListener([](int) { throw Platform::StoreError("store.db: database or disk is full"); });
    EXPECT_NO_THROW(Manager().Save(1));
    EXPECT_EQ(StoreContents(), before);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Save of profile 1 failed: store.db: database or disk is full (the "
                                                 "profile keeps its previous save)"});
    EXPECT_EQ(Manager().GetProfileInfo(1)->date, "2024-05-01T10:00:00.020");
}

// The listener asks for another save each time it is called. If the inner call were carried out,
// it would call the listener again without end. It is dropped with a warning instead of being
// queued, so profile 2 gets no records.
TEST_F(SaveLoadManagerTest, ASaveFromInsideASaveIsIgnored) {
    AddCounter("coins", 1);
    int saves = 0;
    Manager().onSave.AddListener([&](int) {
        ++saves;
        Manager().Save(2);
    });
    Manager().Save(1);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(store.HasKey("gamedata:02:coins"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Save of profile 2 requested during a save is ignored"});
}

// Unlike a save inside a save, a load requested there is kept until the save has finished. With
// saveScenes off the load needs no ticks, so it has completed by the time Save returns.
TEST_F(SaveLoadManagerTest, ALoadRequestedDuringASaveStartsWhenTheSaveEnds) {
    DatabaseGeneral::Load()->saveScenes = false;
    SavedCounter& counter = AddCounter("coins", 3);
    bool loaded = false;
    Manager().onSave.AddListener([&](int) { Manager().Load(1, [&] { loaded = true; }); });
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:coins"), R"({"value":3})") << "the whole save was written first";
    EXPECT_TRUE(loaded);
    // One reset and the value 3 show that the load ran once, after the record it reads had been
    // written.
    EXPECT_EQ(counter.resets, 1);
    EXPECT_EQ(counter.value, 3);
}

TEST_F(SaveLoadManagerTest, DeletingAProfileRemovesItsKeysAndRewritesTheTable) {
    SavedCounter& counter = AddCounter("coins", 1);
    Manager().Save(1);
    Manager().Save(2);
    // Saving profile 2 made it active already. Setting it again states the condition for this
    // part: the profile deleted next is not the active one.
    Manager().SetCurrentProfile(2);
    Manager().DeleteProfile(1);
    // rfind with position 0 can match only at the start of the key, which makes it a prefix test.
    // npos means that the key does not belong to profile 1.
    for (const auto& [key, value] : StoreContents()) EXPECT_EQ(key.rfind("gamedata:01:", 0), std::string::npos) << key;
    EXPECT_EQ(*store.GetString("gamedata:profiles"), R"({"keys":[2],"values":[{"date":"2024-05-01T10:00:00.020"}]})");
    EXPECT_EQ(Manager().GetSavesCount(), 1);
    EXPECT_EQ(Manager().storage.size(), AT_START_UP + 1) << "another profile's deletion keeps the registrations";

    // Deleting the active profile forgets the memorised records and the
    // destroyed components, but keeps the live registrations.
    SavedCounter& gone = AddCounter("gone", 3);
    Platform::Destroy(gone.sceneObject());
    rt->Tick(0.02f);
    ASSERT_EQ(Manager().storage.size(), AT_START_UP + 2);
    // Deleting the active profile goes further than deleting another one. The memorised data is
    // emptied and the entry of the destroyed component is dropped, so its old record cannot turn
    // up in a later save under the same number.
    Manager().DeleteProfile(2);
    EXPECT_EQ(Manager().data.size(), 0u);
    ASSERT_EQ(Manager().storage.size(), AT_START_UP + 1);
    counter.value = 8;
    Manager().Save(2);
    EXPECT_EQ(store.GetString("gamedata:02:coins"), R"({"value":8})");
    EXPECT_FALSE(store.HasKey("gamedata:02:gone"));
    // The clock has made three steps of 0.02 s since 10:00:00, one in each AddCounter call and one
    // in the tick after Destroy, which gives .060.
    EXPECT_EQ(*store.GetString("gamedata:profiles"), R"({"keys":[2],"values":[{"date":"2024-05-01T10:00:00.060"}]})");
}

// The key list is stored data: a damaged list for profile 1 naming other
// profiles' keys or the table deletes only profile 1's own keys.
TEST_F(SaveLoadManagerTest, DeletingAProfileDeletesOnlyKeysWithItsOwnPrefix) {
    AddCounter("coins", 1);
    for (int profile : {1, 2, 123}) Manager().Save(profile);
    store.SetString("gamedata:01:key-references",
                    R"({"keys":["gamedata:01:coins","gamedata:02:coins","gamedata:123:coins","gamedata:profiles",)"
                    R"("gamedata:012:coins","other:key"]})");
    store.SetString("other:key", "kept");
    Manager().DeleteProfile(1);
    EXPECT_FALSE(store.HasKey("gamedata:01:coins"));
    EXPECT_FALSE(store.HasKey("gamedata:01:key-references"));
    // The scenes record of profile 1 stays because the damaged list does not name it. Deletion
    // follows the list and uses the prefix as a filter, and does not search the store for matching
    // keys.
    for (const char* key : {"gamedata:02:coins", "gamedata:123:coins", "other:key", "gamedata:01:scenes-data"})
        EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(Manager().GetSavesCount(), 2);
}

// Listeners hear of real changes with the old and the new number. Setting 4 twice is announced
// once. Save and Load switch the active profile too, and loading 4 does so although nothing was
// saved under that number.
TEST_F(SaveLoadManagerTest, TheActiveProfileChangeIsAnnounced) {
    std::vector<std::pair<int, int>> changes;
    Manager().eventOnChangeProfile.AddListener([&](int from, int to) { changes.emplace_back(from, to); });
    Manager().SetCurrentProfile(4);
    Manager().SetCurrentProfile(4);
    Manager().Save(5);
    Manager().Load(4);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 4}, {4, 5}, {5, 4}}));
    EXPECT_EQ(Manager().GetCurrentProfile(), 4);
}

// With saveScenes off no scene has to be opened, so Load does its whole work before it returns. No
// scenes record is written either.
TEST_F(SaveLoadManagerTest, LoadingWithoutScenesFinishesInTheCallThatStartedIt) {
    DatabaseGeneral::Load()->saveScenes = false;
    SavedCounter& counter = AddCounter("coins", 6);
    Manager().Save(1);
    EXPECT_FALSE(store.HasKey("gamedata:01:scenes-data"));
    counter.value = 1;
    std::vector<std::string> order;
    Manager().onLoad.AddListener([&](int p) { order.push_back("onLoad " + std::to_string(p)); });
    Manager().Load(1, [&] { order.push_back("callback"); });
    // The caller's own callback runs before the listeners of onLoad. Code that needs both has to
    // keep to this order.
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "onLoad 1"}));
    EXPECT_FALSE(SaveLoadManager::IsLoading);
    EXPECT_TRUE(SaveLoadManager::IsProfileLoaded);
    EXPECT_EQ(counter.value, 6);
    EXPECT_EQ(counter.resets, 1);
}

// A load resets the registered component first and then applies its record if there is one. With
// nothing stored for profile 1, the counter goes from 6 to 0 and its load step is not called.
TEST_F(SaveLoadManagerTest, AComponentWithoutAStoredRecordKeepsItsResetState) {
    SavedCounter& counter = AddCounter("coins", 6);
    Manager().Load(1);
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(counter.loads, 0);
}

// The additional pair of braces around the object and around the component makes each a JSON array
// with one element. Without it the library would turn the list of pairs into a plain object.
Json CounterScene(const std::string& name, const std::string& counter, int value) {
    return Json{{"name", name},
                {"objects",
                 {{{"name", counter},
                   {"components", {{{"type", "SavedCounter"}, {"uniqueName", counter}, {"value", value}}}}}}}};
}

class SceneLoadTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // The start values 1, 2 and 3 differ from the values that the tests save, so a load that
        // reopened a scene but did not apply its record would be noticed.
        rt->RegisterScene("Town", CounterScene("Town", "town", 1), "town.json");
        rt->RegisterScene("Shop", CounterScene("Shop", "shop", 2), "shop.json");
        rt->RegisterScene("Menu", CounterScene("Menu", "menu", 3), "menu.json");
    }
    // Looks the counter up by name each time, because reopening a scene creates new objects and an
    // older pointer would dangle. The result is null if the object or the component is absent, so
    // callers that dereference it need the scene to be open.
    SavedCounter* Counter(const std::string& name) {
        Platform::SceneObject* o = Platform::FindSceneObject(name);
        return o ? o->GetComponent<SavedCounter>() : nullptr;
    }
    // Returns the main scene first and the additive ones after it, the order in which the tests
    // state what they expect.
    std::vector<std::string> SceneNames() {
        std::vector<std::string> out;
        for (Platform::Scene* s : rt->LoadedScenes()) out.push_back(s->name);
        return out;
    }
};

// Loading has two stages here: the scenes are reopened over one or more ticks, and the records are
// applied after that. The values 10 and 20 can come only from the second stage, since the scene
// files hold 1 and 2.
TEST_F(SceneLoadTest, LoadingBringsBackTheSavedScenesThenTheRecords) {
    rt->LoadScene("Town");
    rt->Tick(0.02f);
    rt->LoadScene("Shop", LoadSceneMode::Additive);
    rt->Tick(0.02f);
    Counter("town")->value = 10;
    Counter("shop")->value = 20;
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:scenes-data"), R"({"mainScene":"Town","additiveScenes":["Shop"]})");

    // Opening Menu without the additive mode closes both saved scenes, so the load really has to
    // bring them back.
    rt->LoadScene("Menu");
    rt->Tick(0.02f);
    ASSERT_EQ(SceneNames(), std::vector<std::string>{"Menu"});

    bool done = false;
    int onLoadAt = -1;
    Manager().onLoad.AddListener([&](int) { onLoadAt = Platform::Time::frameCount(); });
    Manager().Load(1, [&] { done = true; });
    EXPECT_TRUE(SaveLoadManager::IsLoading);
    // The bound turns a load that never ends into a failed assertion instead of a test that hangs.
    for (int i = 0; i < 4 && !done; ++i) rt->Tick(0.02f);
    ASSERT_TRUE(done);
    EXPECT_FALSE(SaveLoadManager::IsLoading);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Town", "Shop"}));
    EXPECT_EQ(Counter("town")->value, 10);
    EXPECT_EQ(Counter("shop")->value, 20);
    EXPECT_EQ(Manager().scenesData->mainScene, "Town");
    EXPECT_EQ(Manager().scenesData->additiveScenes, std::vector<std::string>{"Shop"});
    EXPECT_GE(onLoadAt, 0);
    // The old scene's component went during the load: nothing memorised of it.
    EXPECT_FALSE(Manager().data.Contains("menu"));
    EXPECT_TRUE(Errors().empty()) << capture->Text();
}

// Scene names in the store are looked up among the registered scenes and are not used as paths. An
// unknown main scene leaves the open one in place, an unknown additive one is passed over, and the
// remaining known scenes still open.
TEST_F(SceneLoadTest, UnknownScenesInTheStoredRecordAreLoggedAndSkipped) {
    store.SetString("gamedata:01:scenes-data", R"({"mainScene":"../etc/passwd","additiveScenes":["Nowhere","Shop"]})");
    bool done = false;
    Manager().Load(1, [&] { done = true; });
    for (int i = 0; i < 4 && !done; ++i) rt->Tick(0.02f);
    ASSERT_TRUE(done);
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Untitled", "Shop"}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "scenes-data: no scene named \"../etc/passwd\" is registered; the open scenes stay",
                            "scenes-data: no scene named \"Nowhere\" is registered; it is skipped"}));
}

// The value 99 is not saved before the load starts, and the load puts back 10. Finding 10 under
// profile 2 therefore shows that the waiting save ran after the records had been applied, and not
// in the middle of the load.
TEST_F(SceneLoadTest, ASaveRequestedDuringALoadRunsWhenItEnds) {
    rt->LoadScene("Town");
    rt->Tick(0.02f);
    Counter("town")->value = 10;
    Manager().Save(1);

    Counter("town")->value = 99;
    Manager().Load(1);
    ASSERT_TRUE(SaveLoadManager::IsLoading);
    Manager().Save(2);
    // Another load requested at this point neither drops the waiting save nor keeps the manager
    // loading beyond the six ticks allowed below.
    Manager().Load(1, [] {});
    EXPECT_FALSE(store.HasKey("gamedata:02:town")) << "waits for the load";
    for (int i = 0; i < 6 && SaveLoadManager::IsLoading; ++i) rt->Tick(0.02f);
    ASSERT_FALSE(SaveLoadManager::IsLoading);
    EXPECT_EQ(store.GetString("gamedata:02:town"), R"({"value":10})") << "saved the loaded state";
}

TEST_F(SaveLoadManagerTest, CorruptStoredValuesCountAsMissing) {
    SavedCounter& counter = AddCounter("coins", 5);
    // The cases are broken JSON, a member of the wrong type and a value of the wrong shape. The
    // first text is nine characters long, so the parser reports its end at column 10.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"value\":", "gamedata:01:coins: invalid JSON at line 1, column 10"},
        {"{\"value\":\"five\"}",
         "gamedata:01:coins: record Loomwork.Testing.CounterRecord: value: expected an integer, got \"five\""},
        {"[1,2]",
         "gamedata:01:coins: record Loomwork.Testing.CounterRecord: expected an object (CounterRecord), got [1,2]"},
    };
    for (const auto& [text, message] : cases) {
        capture->entries.clear();
        store.SetString("gamedata:01:coins", text);
        counter.value = 5;
        bool done = false;
        Manager().Load(1, [&] { done = true; });
        // Damaged data must not stop the load: the callback still runs, and the counter stays at
        // the reset value 0 rather than at 5.
        EXPECT_TRUE(done) << text;
        EXPECT_FALSE(SaveLoadManager::IsLoading);
        EXPECT_EQ(counter.value, 0) << "keeps the reset state";
        ASSERT_EQ(Errors().size(), 1u) << text;
        // Only the start of the message is compared, which leaves the detail after it free to
        // change.
        EXPECT_EQ(Errors()[0].rfind(message, 0), 0u) << Errors()[0];
    }
}

// Members that the record does not know are skipped wherever they stand, nested arrays and objects
// included. A store written by a newer build thus stays readable without an error.
TEST_F(SaveLoadManagerTest, MembersANewerBuildAddedAreSkippedOnLoad) {
    SavedCounter& counter = AddCounter("coins", 5);
    store.SetString("gamedata:01:coins", R"({"extra":[{"x":1}],"value":12,"unit":"gold"})");
    Manager().Load(1);
    EXPECT_FALSE(SaveLoadManager::IsLoading);
    EXPECT_EQ(counter.value, 12);
    EXPECT_TRUE(Errors().empty());
}

// A damaged table would orphan every profile at the next save: it is rebuilt
// from the stored key lists instead, so the others stay listed.
TEST_F(SaveLoadManagerTest, ACorruptProfileTableIsRebuiltFromTheStoredKeyLists) {
    const std::pair<const char*, const char*> cases[] = {
        {"{not json", "gamedata:profiles: invalid JSON"},
        {R"({"keys":[1,2],"values":[{"date":"x"}]})", "gamedata:profiles: 2 profile numbers but 1 profile records"},
        {R"({"keys":[1,1],"values":[{"date":"x"},{"date":"y"}]})",
         "gamedata:profiles: keys[1]: profile 1 is listed twice"},
        {R"({"keys":["a"],"values":[{"date":"x"}]})", "gamedata:profiles: keys[0]: expected an integer"},
        {R"([1])", "gamedata:profiles: expected a profile table"},
    };
    AddCounter("coins", 1);
    for (int profile : {123, 2, 1}) Manager().Save(profile);
    // GetKeyName would write profile 7 as 07, so this key must not be taken for a profile when the
    // table is rebuilt. The count below stays at 3.
    store.SetString("gamedata:7:key-references", R"({"keys":[]})");  // not a key the manager writes
    for (const auto& [text, message] : cases) {
        store.SetString("gamedata:profiles", text);
        // The table is read at start-up, so each damaged text needs a restart to be noticed.
        Restart();
        EXPECT_EQ(Manager().GetSavesCount(), 3) << text;
        ASSERT_EQ(Errors().size(), 1u) << text;
        EXPECT_EQ(Errors()[0].rfind(message, 0), 0u) << Errors()[0];
        EXPECT_NE(Errors()[0].find("(the profile table is rebuilt from the stored key lists: profiles 1, 2, 123)"),
                  std::string::npos)
            << Errors()[0];
        EXPECT_EQ(store.GetString("gamedata:profiles"), text) << "not overwritten until a save";
    }
    Manager().Save(4);
    // The key lists hold no dates, so the rebuilt profiles get empty ones. Those rank as earliest,
    // which makes profile 4, the only one with a real date, the last save.
    EXPECT_EQ(*store.GetString("gamedata:profiles"),
              R"({"keys":[1,2,123,4],"values":[{"date":""},{"date":""},{"date":""},{"date":"2024-05-01T10:00:00"}]})");
    EXPECT_EQ(Manager().savesData().GetLastSave(), 4);
}

// A provider that cannot list its keys cannot rebuild the table: a save then
// refuses to overwrite it, with an error, rather than drop the other profiles.
class UnlistedProvider final : public Core::DataProviderDefault {
public:
    // No value means that the provider cannot list keys, which is different from an empty list,
    // where no key matches. Reading and writing still go through the base class.
    std::optional<std::vector<std::string>> KeysWithPrefix(const std::string&) override { return std::nullopt; }
};

TEST_F(SaveLoadManagerTest, AnUnreadableTableThatCannotBeRebuiltIsNotOverwritten) {
    store.SetString("gamedata:profiles", "{not json");
    UnlistedProvider provider;
    capture->entries.clear();
    // Uses a table of its own, so that the provider can be passed in directly and the manager
    // plays no part.
    SavesData table;
    table.Read(provider);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("(the profile table is treated as empty and is not overwritten)"), std::string::npos);
    // The save of the profile itself is not failed by this. The table logs a second error and
    // leaves the text alone, because writing a table that held just profile 4 would lose the
    // numbers of the others.
    table.OnSave(provider, 4);
    EXPECT_EQ(store.GetString("gamedata:profiles"), "{not json");
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1],
              "gamedata:profiles cannot be read and is not overwritten: profile 4 is saved but not listed in it");
}

// A save builds the key list anew from the records it writes, so a damaged one is reported once
// and replaced. Deletion cannot do that: without a readable list it does not know what to remove,
// so it removes nothing, the list itself included.
TEST_F(SaveLoadManagerTest, ACorruptKeyListIsLoggedAndRebuiltByTheNextSave) {
    AddCounter("coins", 1);
    store.SetString("gamedata:01:key-references", "{\"keys\":[1]}");
    Manager().Save(1);
    EXPECT_EQ(store.GetString("gamedata:01:key-references"),
              R"({"keys":["gamedata:01:scenes-data","gamedata:01:coins","gamedata:01:variables:global"]})");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("gamedata:01:key-references: keys[0]: expected a string", 0), 0u) << Errors()[0];

    // Deleting with an unreadable key list keeps the keys it may have named.
    store.SetString("gamedata:01:key-references", "oops");
    Manager().DeleteProfile(1);
    EXPECT_TRUE(store.HasKey("gamedata:01:coins"));
    EXPECT_TRUE(store.HasKey("gamedata:01:key-references"));
}

// One line is traced per operation. The load counts one record fewer than the save that wrote the
// profile, so the two numbers are not meant to match.
TEST_F(SaveLoadManagerTest, SavesAndLoadsAreTraced) {
    auto trace = std::make_shared<Platform::MemoryTraceWriter>();
    rt->SetTrace(trace);
    AddCounter("coins", 1);
    Manager().Save(2);
    Manager().Load(2);
    FinishLoad();
    ASSERT_EQ(trace->lines.size(), 2u);
    EXPECT_EQ(trace->lines[0]["event"], "save");
    EXPECT_EQ(trace->lines[0]["profile"], 2);
    EXPECT_EQ(trace->lines[0]["records"], 3);  // scenes, the counter and the global variables
    EXPECT_EQ(trace->lines[1]["event"], "load");
    EXPECT_EQ(trace->lines[1]["records"], 2);
}

// Nothing asks for the manager: it is made at start-up, has read the profile
// table and holds the global variables before the first scene awakes.
TEST_F(SaveLoadManagerTest, TheManagerExistsBeforeAnySceneLogicRuns) {
    Manager().Save(1);
    Manager().Save(2);
    Restart();
    rt->RegisterScene("Level", Json{{"name", "Level"}, {"objects", {{{"components", {{{"type", "StartUpWitness"}}}}}}}},
                      "level.json");
    // This call only requests the scene. The manager does not exist until the first tick, which
    // creates it and then awakes the scene, so the witness sees a manager that is already filled.
    ASSERT_TRUE(rt->LoadScene("Level"));
    ASSERT_EQ(SaveLoadManager::instance.get(), nullptr);
    rt->Tick(0.02f);
    EXPECT_EQ(StartUpWitness::profilesSeen, 2);
    EXPECT_TRUE(StartUpWitness::globalsRegistered);
    EXPECT_EQ(Manager().scenesData->mainScene, "Level");
    EXPECT_TRUE(Manager().scenesData->additiveScenes.empty());
}

// Nothing in memory outlives the restart, so the 42 has to come from the store. The counter is
// created before the load so that there is an entry to apply the record to.
TEST_F(SaveLoadManagerTest, AStoredProfileSurvivesARestart) {
    AddCounter("coins", 42);
    Manager().Save(1);
    Restart();
    EXPECT_EQ(Manager().GetSavesCount(), 1);
    SavedCounter& counter = AddCounter("coins", 0);
    bool done = false;
    Manager().LoadLast([&] { done = true; });
    for (int i = 0; i < 3 && !done; ++i) rt->Tick(0.02f);
    EXPECT_TRUE(done);
    EXPECT_EQ(counter.value, 42);
}

void RegisterTypes(Platform::TypeRegistry& registry) {
    // Scene data names components by their type name. Without this entry "StartUpWitness" could
    // not be created from the JSON of the scene.
    LOOMWORK_COMPONENT(registry, StartUpWitness, Platform::Behaviour);
}

}  // namespace
}  // namespace Loomwork::Testing
