// The save, load, profile and scene steps, the saved-profile check, the save
// and load igniters, the profile UI, the button and the timeline clips.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue/persistence/game_profile_ui.hpp"
#include "catalogue/persistence/save_actions.hpp"
#include "characters/player_character_statics.hpp"
#include "core/actions.hpp"
#include "core/button_actions.hpp"
#include "core/databases.hpp"
#include "core/event_system_manager.hpp"
#include "core/timeline.hpp"
#include "core/trigger.hpp"
#include "platform/scene/register.hpp"
#include "platform/ui/ui.hpp"
#include "support/save_fixture.hpp"

namespace Loomwork::Testing {
namespace {

using Platform::Json;
using Platform::SceneObject;

// A recording step that notes its label with the invoker's name and the frame.
Json NoteStep(const std::string& label) {
    // The journal line has the form label@invoker#frame, for example \"IgniterOnLoad@watcher#\"
    // followed by the frame number. Later tests compare these parts, so a change to the flags
    // changes what they match.
    return Json{{"type", "RecordStep"}, {"label", label}, {"withTarget", true}, {"withFrame", true}};
}

Json ListOf(Json steps) { return Json{{"type", "IActionsList"}, {"actions", std::move(steps)}}; }

// An object "runner" with an Actions of `steps`, plus a saved counter.
Json RunnerScene(const std::string& name, Json steps) {
    // The braces matter: nlohmann reads a list made up of pairs that start with a string as an
    // object, and other lists as arrays. The additional pair around \"runner\" and around the
    // components keeps them arrays. The counter is saved under its unique name, in a key such as
    // \"gamedata:04:coins\" with the value 7.
    return Json{{"name", name},
                {"objects",
                 {{{"name", "runner"},
                   {"components",
                    {{{"type", "Actions"}, {"id", "list"}, {"actionsList", ListOf(std::move(steps))}},
                     {{"type", "SavedCounter"}, {"uniqueName", "coins"}, {"value", 7}}}}}}}};
}

class SaveActionsTest : public SaveTest {
protected:
    // Registers and enters a scene whose runner holds `steps`.
    void Enter(Json steps, const std::string& name = "Level") {
        // Registration has to come first, since scenes are loaded by registered name. The tick
        // then brings the scene in, so Runner() can be used once Enter returns but not between the
        // load and the tick.
        rt->RegisterScene(name, RunnerScene(name, std::move(steps)), name + ".json");
        rt->LoadScene(name);
        rt->Tick(0.02f);
    }
    // Needs a loaded scene with an object named \"runner\" that holds an Actions, since both
    // lookups are dereferenced directly. It looks the object up anew on each call, because a load
    // can replace the scene and with it the object.
    Core::Actions& Runner() { return *Platform::FindSceneObject("runner")->GetComponent<Core::Actions>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Tick(0.02f);
    }
};

TEST_F(SaveActionsTest, SavingUsesTheCurrentProfileOrTheSelectedOne) {
    // The first save follows the current profile, 4, and the second names profile 9 itself. The
    // counter must turn up under both keys, with the profile number padded to two digits. Saving
    // to a selected profile also makes it the current one, which is why the manager reports 9 at
    // the end.
    Enter({{{"type", "ActionCurrentProfile"}, {"profile", 4}},
           {{"type", "ActionSaveGame"}},
           {{"type", "ActionSaveGame"}, {"useCurrentProfile", false}, {"selectProfile", 9}},
           NoteStep("saved")});
    Runner().Execute();
    Frames(6);
    EXPECT_EQ(store.GetString("gamedata:04:coins"), R"({"value":7})");
    EXPECT_EQ(store.GetString("gamedata:09:coins"), R"({"value":7})");
    EXPECT_EQ(JournalLines().size(), 1u) << capture->Text();
    EXPECT_EQ(Manager().GetCurrentProfile(), 9);
}

// A game must not stop because a save failed: the failure is logged once,
// the save step completes and the list goes on.
TEST_F(SaveActionsTest, AFailedSaveIsLoggedOnceAndTheListGoesOn) {
    Enter({{{"type", "ActionSaveGame"}}, NoteStep("after the save")});
    // A listener on onSave that throws stands for a store that cannot be written. The error must
    // be turned into one log line inside the save step and not leave Execute or a later tick.
    Manager().onSave.AddListener([](int) { throw Platform::StoreError("store.db: database is locked"); });
    Runner().Execute();
    Frames(3);
    EXPECT_EQ(JournalLines().size(), 1u);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Save of profile 0 failed: store.db: database is locked (the "
                                                 "profile keeps its previous save)"});
    // Neither the counter nor an entry in the table of saves may remain from the failed attempt,
    // so a profile is not listed as saved when its data is absent.
    EXPECT_FALSE(store.HasKey("gamedata:00:coins"));
    EXPECT_EQ(Manager().GetSavesCount(), 0) << "the table as it was";
}

TEST_F(SaveActionsTest, LoadingWaitsUntilTheLoadEnds) {
    Enter({{{"type", "ActionLoadGame"}, {"useCurrentProfile", false}, {"selectProfile", 2}}, NoteStep("loaded")});
    // The profile is saved directly through the manager, which leaves the load as the one
    // persistence step on the list and gives it something to load.
    Manager().Save(2);
    Runner().Execute();
    EXPECT_TRUE(SaveLoadManager::IsLoading) << "the scene comes back in the next frame";
    Frames(6);
    EXPECT_FALSE(SaveLoadManager::IsLoading);
    // The recording step is never reached: the load replaces the scene, and the running list
    // belonged to the old one. An entry here would mean that the list had outlived its object.
    EXPECT_TRUE(JournalLines().empty()) << "the step went with the scene the load replaced";
}

TEST_F(SaveActionsTest, ALoadThatEndsAtOnceStillReleasesTheStep) {
    // With scenes left out of saves, a load does not replace the scene and is over before Execute
    // returns. The step must notice that it has already ended; waiting for an end still to come
    // would hold the list for ever.
    Core::DatabaseGeneral::Load()->saveScenes = false;
    Enter({{{"type", "ActionLoadGame"}}, NoteStep("loaded")});
    Manager().Save(0);
    Runner().Execute();
    EXPECT_FALSE(SaveLoadManager::IsLoading);
    Frames(3);
    ASSERT_EQ(JournalLines().size(), 1u);
}

TEST_F(SaveActionsTest, LoadingTheLastGameWithoutAnyFinishesAtOnce) {
    // No profile has been saved here, so there is no last game to pick. The step completes without
    // starting a load, and the note after it is written.
    Enter({{{"type", "ActionLoadLastGame"}}, NoteStep("after")});
    Runner().Execute();
    Frames(2);
    EXPECT_EQ(JournalLines().size(), 1u);
    EXPECT_FALSE(SaveLoadManager::IsLoading);
}

TEST_F(SaveActionsTest, DeletingAProfile) {
    Enter({{{"type", "ActionDeleteProfile"}, {"profile", 3}}});
    Manager().Save(3);
    // Makes sure that the key exists before the step runs; otherwise its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(store.HasKey("gamedata:03:coins"));
    // No frame passes before the checks, so the deletion has to be finished when Execute returns,
    // both the stored data and the entry in the table of saves.
    Runner().Execute();
    EXPECT_FALSE(store.HasKey("gamedata:03:coins"));
    EXPECT_EQ(Manager().GetSavesCount(), 0);
}

TEST_F(SaveActionsTest, SceneStepsNameRegisteredScenesOnly) {
    rt->RegisterScene("Other", Json{{"name", "Other"}}, "other.json");
    Enter({{{"type", "ActionLoadScene"}, {"sceneName", "../../etc/passwd"}, {"async", true}},
           {{"type", "ActionUnloadSceneAsync"}, {"sceneName", "Nowhere"}},
           {{"type", "ActionLoadScenePlayer"}, {"sceneName", "Missing"}},
           NoteStep("went on"),
           {{"type", "ActionLoadScene"}, {"sceneName", "Other"}, {"mode", "Additive"}, {"async", true}},
           NoteStep("loaded")});
    // The first three steps name scenes that are not registered, one of them written like a file
    // path. Each logs one error and completes, in list order. \"Other\" is registered and loaded
    // additively, so the runner's scene stays and the last note can still be written.
    Runner().Execute();
    Frames(8);
    // The player step must check the name before it stores a placement. Data left behind by a
    // failed load would still be there when some later scene came in.
    EXPECT_FALSE(Characters::PlayerCharacterStatics::ON_LOAD_SCENE_DATA);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"ActionLoadScene: no scene named \"../../etc/passwd\" is registered",
                                                  "ActionUnloadSceneAsync: no scene named \"Nowhere\" is registered",
                                                  "ActionLoadScenePlayer: no scene named \"Missing\" is registered"}));
    ASSERT_EQ(JournalLines().size(), 2u) << "the list went on past the unknown names";
    EXPECT_NE(rt->GetSceneByName("Other"), nullptr);
}

TEST_F(SaveActionsTest, LoadingASceneForThePlayerHandsOverItsPlacement) {
    rt->RegisterScene("Other", Json{{"name", "Other"}}, "other.json");
    Enter({{{"type", "ActionLoadScenePlayer"}, {"sceneName", "Other"}, {"playerPosition", {1, 2, 3}}}});
    Runner().Execute();
    // The placement is read before the next frame, while \"Level\" is still the scene in use. The
    // step file gives no rotation, so identity is expected.
    const auto& data = Characters::PlayerCharacterStatics::ON_LOAD_SCENE_DATA;
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->active);
    EXPECT_EQ(data->position, Platform::Vec3(1, 2, 3));
    EXPECT_EQ(data->rotation, Platform::Quat::identity);
    Frames(1);
    EXPECT_EQ(rt->LoadedScenes().front()->name, "Other");
}

TEST_F(SaveActionsTest, UnloadingASceneWaitsForIt) {
    rt->RegisterScene("Extra", Json{{"name", "Extra"}}, "extra.json");
    Enter({{{"type", "ActionUnloadSceneAsync"}, {"sceneName", "Extra"}}, NoteStep("gone")});
    // The load must be additive, because a plain one would replace \"Level\" and the runner whose
    // list does the unloading.
    rt->LoadScene("Extra", Platform::LoadSceneMode::Additive);
    Frames(1);
    Runner().Execute();
    // The note is absent straight after Execute and present some frames later, which shows that
    // the step holds the list until the unload is done.
    EXPECT_TRUE(JournalLines().empty());
    Frames(4);
    EXPECT_EQ(JournalLines().size(), 1u);
    EXPECT_EQ(rt->GetSceneByName("Extra"), nullptr);
}

TEST_F(SaveActionsTest, TheCheckForASavedProfile) {
    Enter(Json::array());
    auto& check = Platform::FindSceneObject("runner")->AddComponent<Core::ConditionHasSaveGame>();
    // The number is cut to a whole profile and not rounded: 1.6 means profile 1, while rounding
    // would look for profile 2 and miss the save made below.
    check.profile.value = 1.6f;
    EXPECT_FALSE(check.Check(Platform::Ref<SceneObject>()));
    Manager().Save(1);
    EXPECT_TRUE(check.Check(Platform::Ref<SceneObject>())) << "1.6 is profile 1";
}

// Builds a trigger whose one igniter is of the given type and whose item runs the Actions on the
// same object, found through its id. The note's label is the igniter's type name, so a journal
// line tells which igniter fired, and the name after the @ sign is the watcher that holds it.
Json IgniterScene(const char* igniter) {
    return Json{{"name", "Level"},
                {"objects",
                 {{{"name", "watcher"},
                   {"components",
                    {{{"type", "Trigger"},
                      {"igniters", {{"-1", {{"type", igniter}}}}},
                      {"items", {{{"option", "Actions"}, {"actions", {{"ref", "list"}}}}}}},
                     {{"type", "Actions"}, {"id", "list"}, {"actionsList", ListOf({NoteStep(igniter)})}}}}}}}};
}

TEST_F(SaveActionsTest, TheSaveIgniterFiresAtTheStartOfEverySave) {
    rt->RegisterScene("Level", IgniterScene("IgniterOnSave"), "level.json");
    rt->LoadScene("Level");
    Frames(1);
    std::string tableDuringSave = "unset";
    Manager().onSave.AddListener([&](int) { tableDuringSave = store.GetString("gamedata:profiles").value_or(""); });
    Manager().Save(1);
    Manager().Save(2);
    // No frame has passed since the two saves, so the igniter runs its list inside Save itself,
    // once for each profile saved.
    EXPECT_EQ(JournalLines().size(), 2u);
    EXPECT_EQ(JournalLines()[0].rfind("IgniterOnSave@watcher", 0), 0u) << JournalLines()[0];
}

TEST_F(SaveActionsTest, TheLoadIgniterFiresAFrameAfterTheLoad) {
    // Keeping scenes out of the load leaves the watcher alive. Were the scene replaced, the
    // trigger that has to report the load would go with it.
    Core::DatabaseGeneral::Load()->saveScenes = false;
    rt->RegisterScene("Level", IgniterScene("IgniterOnLoad"), "level.json");
    rt->LoadScene("Level");
    Frames(1);
    Manager().Save(1);
    // The frame number is read before the load and compared with the one in the note. The journal
    // is still empty when Load returns, so the igniter waits for the tick that follows and does
    // not fire within the call.
    const int loadFrame = Platform::Time::frameCount();
    Manager().Load(1);
    EXPECT_TRUE(JournalLines().empty());
    Frames(2);
    ASSERT_EQ(JournalLines().size(), 1u);
    EXPECT_EQ(JournalLines()[0], "IgniterOnLoad@watcher#" + std::to_string(loadFrame)) << "the frame after the load";
}

TEST_F(SaveActionsTest, TheProfileUiShowsTheNumberAndTheLastSaveDate) {
    auto& object = SceneObject::Create("ui");
    auto& number = SceneObject::Create("number").AddComponent<Platform::Text>();
    auto& date = SceneObject::Create("date").AddComponent<Platform::Text>();
    // A text the UI would not produce, so the checks can tell a date left alone from one that was
    // written.
    date.text = "never";
    auto& ui = object.AddComponent<Core::GameProfileUI>();
    ui.textProfile = &number;
    ui.textDate = &date;
    Frames(1);
    EXPECT_EQ(number.text, "01");
    EXPECT_EQ(date.text, "never") << "no save yet: left as it is";
    // The UI shows profile 1 by default, as the \"01\" above tells. A save of profile 2 must
    // therefore leave the date alone, and the save of profile 1 must update it without waiting for
    // a frame.
    Manager().Save(2);
    EXPECT_EQ(date.text, "never") << "another profile's save";
    Manager().Save(1);
    EXPECT_EQ(date.text, "01/05/2024 10:00");
}

TEST_F(SaveActionsTest, TheButtonPressesOnLeftClicksAndSubmits) {
    auto& object = SceneObject::Create("button");
    auto& button = object.AddComponent<Core::ButtonActions>();
    EXPECT_NE(Core::EventSystemManager::instance.get(), nullptr) << "created with the button";
    std::vector<std::string> pressed;
    // Listeners receive the button's own object as invoker, so the names collected show both how
    // often it was pressed and on whose behalf.
    button.onClick.AddListener([&](Platform::Ref<SceneObject> o) { pressed.push_back(o ? o->name : "none"); });
    Platform::PointerEvent click;
    click.button = Platform::PointerButton::Right;
    button.OnPointerClick(click);
    EXPECT_TRUE(pressed.empty());
    click.button = Platform::PointerButton::Left;
    button.OnPointerClick(click);
    Platform::UIEvent submit;
    button.OnSubmit(submit);
    EXPECT_EQ(pressed, (std::vector<std::string>{"button", "button"}));
    // The flag is also respected by a direct call to Press, not just by clicks and submits: the
    // count stays at 2.
    button.interactable = false;
    button.Press();
    EXPECT_EQ(pressed.size(), 2u);
}

// Builds a director whose timeline has one trigger track, and a door whose trigger runs a
// recording list. The door's own igniter listens for saves, and the timeline tests make none, so a
// \"door\" note can come only from a clip. With `bound` false the track has no trigger to start.
Json TimelineScene(Json clips, const char* wrap = "None", bool bound = true) {
    Json track = {{"type", "TriggerTrack"}, {"clips", std::move(clips)}};
    if (bound) track["binding"] = {{"ref", "door.trigger"}};
    return Json{{"name", "Level"},
                {"objects",
                 {{{"name", "director"},
                   {"components", {{{"type", "TimelinePlayer"}, {"extrapolationMode", wrap}, {"tracks", {track}}}}}},
                  {{"name", "door"},
                   {"components",
                    {{{"type", "Trigger"},
                      {"id", "door.trigger"},
                      {"igniters", {{"-1", {{"type", "IgniterOnSave"}}}}},
                      {"items", {{{"option", "Actions"}, {"actions", {{"ref", "door.list"}}}}}}},
                     {{"type", "Actions"}, {"id", "door.list"}, {"actionsList", ListOf({NoteStep("door")})}}}}}}}};
}

TEST_F(SaveActionsTest, ATriggerClipStartsItsTriggerOncePerClipStart) {
    rt->RegisterScene("Level", TimelineScene({{{"start", 0.1}}, {{"start", 0.5}, {"duration", 0.001}}}, "Loop"),
                      "level.json");
    rt->LoadScene("Level");
    // The clips start at 0.1 and 0.5 s. The loop restarts at 1.1 s, so the first clip comes again
    // at 1.2 s, and the second would need 1.6 s, past the end of the run: three starts in all. The
    // second clip lasts 0.001 s, far less than a 0.02 s tick, and must still not be missed.
    for (int i = 0; i < 70; ++i) rt->Tick(0.02f);  // 1.38 s over a 1.1 s timeline
    ASSERT_EQ(JournalLines().size(), 3u) << "two clips, then the first again after the loop";
    for (const std::string& n : JournalLines()) EXPECT_EQ(n.rfind("door@director#", 0), 0u) << n;
    auto* player = Platform::FindSceneObject("director")->GetComponent<Playables::TimelinePlayer>();
    // A clip without a duration gets 1 s, so the first ends at 0.1 + 1 = 1.1 s. The second ends at
    // 0.501 s, and the timeline lasts as long as its latest clip end.
    EXPECT_DOUBLE_EQ(player->duration(), 1.1);
    EXPECT_EQ(player->tracks[0]->clips[0].duration, 1);

    // The cast relies on the scene above having declared the track as a TriggerTrack.
    auto& track = static_cast<Playables::TriggerTrack&>(*player->tracks[0]);
    EXPECT_EQ(track.CreateClip(3).displayName, "Trigger");
}

TEST_F(SaveActionsTest, AnUnboundTrackStartsNothing) {
    rt->RegisterScene("Level", TimelineScene({{{"start", 0}}}, "None", false), "level.json");
    rt->LoadScene("Level");
    // The clip starts at 0, so these ticks are enough to reach it; with no bound trigger it has to
    // pass without a note and without an error.
    for (int i = 0; i < 10; ++i) rt->Tick(0.02f);
    EXPECT_TRUE(JournalLines().empty());
}

}  // namespace
}  // namespace Loomwork::Testing
