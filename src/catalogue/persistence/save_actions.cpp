/*
 * Implements the steps that save, load and switch scenes, plus a check and two igniters tied to
 * saved games. Profile work goes through SaveLoadManager and scene work through SceneManager, with
 * scene names checked first by RegisteredScene. Steps that take time are routines that yield once
 * per frame while they wait, and every path through them, early exits included, ends by yielding
 * 0. The igniters listen to the manager's events from Start until OnDestroy.
 */
#include "catalogue/persistence/save_actions.hpp"

#include "characters/player_character_statics.hpp"
#include "persistence/save_load_manager.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

using Platform::Log;
using Platform::SceneManager;

namespace {

// The scene a step names, if it is a registered one; otherwise logged.
std::optional<std::string> RegisteredScene(const Variables::StringProperty& property, Ref<SceneObject> target,
                                           const Platform::Object* step) {
    // The property may yield no text; that is looked up, and reported, as an empty name.
    const Variables::Text text = property.GetValue(target);
    const std::string name = text ? *text : std::string();
    if (SceneManager::IsRegistered(name)) return name;
    Log::Error(step->GetTypeName() + ": no scene named \"" + name + "\" is registered", step);
    return std::nullopt;
}

}  // namespace

// `selectProfile` is ignored while `useCurrentProfile` is set.
int ActionProfileBase::ChosenProfile(const SaveLoadManager& manager) const {
    return useCurrentProfile ? manager.GetCurrentProfile() : selectProfile;
}

void ActionProfileBase::Fields(Platform::FieldList<ActionProfileBase>& f) {
    LOOMWORK_FIELD(f, useCurrentProfile);
    LOOMWORK_FIELD(f, selectProfile);
}

Routine ActionSaveGame::OnExecute(ActionContext) {
    if (SaveLoadManager* manager = SaveLoadManager::Instance()) manager->Save(ChosenProfile(*manager));
    co_yield {};
    co_yield 0;
}

Routine ActionLoadGame::OnExecute(ActionContext) {
    SaveLoadManager* manager = SaveLoadManager::Instance();
    if (!manager) {
        co_yield 0;
        co_return;
    }
    // Cleared before Load, not after: a value left from an earlier run would end the wait at once,
    // and clearing it later could wipe out a callback that had already run, leaving the loop below
    // waiting forever.
    complete = false;
    // The step may go with its scene while the load replaces it.
    manager->Load(ChosenProfile(*manager), [self = Ref<ActionLoadGame>(this)] {
        if (self) self->complete = true;
    });
    while (!complete) co_yield {};
    co_yield 0;
}

Routine ActionLoadLastGame::OnExecute(ActionContext) {
    SaveLoadManager* manager = SaveLoadManager::Instance();
    // With no last save there is nothing to load, so the step ends here instead of waiting on a
    // callback.
    if (!manager || !manager->savesData().LastSave()) {
        co_yield 0;
        co_return;
    }
    // Cleared before the call for the same reason as in ActionLoadGame.
    complete = false;
    manager->LoadLast([self = Ref<ActionLoadLastGame>(this)] {
        if (self) self->complete = true;
    });
    while (!complete) co_yield {};
    co_yield 0;
}

bool ActionDeleteProfile::OnInstantExecute(const ActionContext&) {
    if (SaveLoadManager* manager = SaveLoadManager::Instance()) manager->DeleteProfile(profile);
    return true;
}

void ActionDeleteProfile::Fields(Platform::FieldList<ActionDeleteProfile>& f) { LOOMWORK_FIELD(f, profile); }

bool ActionCurrentProfile::OnInstantExecute(const ActionContext&) {
    if (SaveLoadManager* manager = SaveLoadManager::Instance()) manager->SetCurrentProfile(profile);
    return true;
}

void ActionCurrentProfile::Fields(Platform::FieldList<ActionCurrentProfile>& f) { LOOMWORK_FIELD(f, profile); }

Routine ActionLoadScene::OnExecute(ActionContext context) {
    const std::optional<std::string> scene = RegisteredScene(sceneName, context.target, this);
    if (!scene) {
        co_yield 0;
        co_return;
    }
    if (async) {
        // Polled rather than awaited through WaitUntil: g++ 12 destroys a
        // co_yield's temporaries twice when a suspended frame is destroyed.
        if (std::shared_ptr<Platform::AsyncOperation> operation = SceneManager::LoadSceneAsync(*scene, mode))
            while (!operation->isDone) co_yield {};
    } else {
        SceneManager::LoadScene(*scene, mode);
        // Gives up a frame after the load call, so the list does not go on within the same frame.
        co_yield {};
    }
    co_yield 0;
}

void ActionLoadScene::Fields(Platform::FieldList<ActionLoadScene>& f) {
    LOOMWORK_FIELD(f, sceneName);
    LOOMWORK_FIELD(f, mode);
    LOOMWORK_FIELD(f, async);
}

bool ActionLoadScenePlayer::OnInstantExecute(const ActionContext& context) {
    const std::optional<std::string> scene = RegisteredScene(sceneName, context.target, this);
    if (!scene) return true;
    // Stored in a static because a Single load replaces the scene this step may belong to. It is
    // set after the name check, so a wrong name leaves no stale placement behind, and before the
    // load, so it is ready for the new scene.
    Characters::PlayerCharacterStatics::ON_LOAD_SCENE_DATA =
        std::make_shared<Characters::OnLoadSceneData>(playerPosition, playerRotation);
    SceneManager::LoadScene(*scene, Platform::LoadSceneMode::Single);
    return true;
}

void ActionLoadScenePlayer::Fields(Platform::FieldList<ActionLoadScenePlayer>& f) {
    LOOMWORK_FIELD(f, sceneName);
    LOOMWORK_FIELD(f, playerPosition);
    LOOMWORK_FIELD(f, playerRotation);
}

Routine ActionUnloadSceneAsync::OnExecute(ActionContext context) {
    const std::optional<std::string> scene = RegisteredScene(sceneName, context.target, this);
    if (!scene) {
        co_yield 0;
        co_return;
    }
    std::shared_ptr<Platform::AsyncOperation> operation = SceneManager::UnloadSceneAsync(*scene);
    // A registered scene can still be one that is not loaded; then there is no operation to poll.
    if (!operation) {
        Log::Error("ActionUnloadSceneAsync: scene \"" + *scene + "\" is not loaded", this);
        co_yield 0;
        co_return;
    }
    while (!operation->isDone) co_yield {};
    co_yield 0;
}

void ActionUnloadSceneAsync::Fields(Platform::FieldList<ActionUnloadSceneAsync>& f) { LOOMWORK_FIELD(f, sceneName); }

bool ConditionHasSaveGame::OnCheck(const ConditionContext& context) {
    SaveLoadManager* manager = SaveLoadManager::Instance();
    // Without a manager the answer is false, and the profile is not even evaluated.
    return manager && manager->GetProfileInfo(profile.GetInt(context.target)).has_value();
}

void ConditionHasSaveGame::Fields(Platform::FieldList<ConditionHasSaveGame>& f) { LOOMWORK_FIELD(f, profile); }

// The saved profile's number is dropped, so a save to any profile fires the trigger, with this
// igniter's own object as the target.
void IgniterOnSave::Start() {
    if (SaveLoadManager* manager = SaveLoadManager::Instance())
        listener = manager->onSave.AddListener([this](int) { ExecuteTrigger(Ref<SceneObject>(&sceneObject())); }, this);
}

void IgniterOnSave::OnDestroy() {
    if (isExitingApplication) return;
    if (SaveLoadManager* manager = SaveLoadManager::instance.get()) manager->onSave.RemoveListener(listener);
}

// Fires for any profile as well, but through a coroutine, so the trigger does not run inside the
// manager's onLoad call.
void IgniterOnLoad::Start() {
    if (SaveLoadManager* manager = SaveLoadManager::Instance())
        listener = manager->onLoad.AddListener([this](int) { StartCoroutine(FireNextFrame()); }, this);
}

void IgniterOnLoad::OnDestroy() {
    if (isExitingApplication) return;
    if (SaveLoadManager* manager = SaveLoadManager::instance.get()) manager->onLoad.RemoveListener(listener);
}

Routine IgniterOnLoad::FireNextFrame() {
    // Puts the trigger off until the frame after the load was reported.
    co_yield {};
    ExecuteTrigger(Ref<SceneObject>(&sceneObject()));
}

}  // namespace Loomwork::Core
