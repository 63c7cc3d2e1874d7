// The steps that save, load, delete and select profiles and load or unload
// scenes; the check for a saved profile; the igniters of saves and loads.
#pragma once

#include "core/action.hpp"
#include "core/condition.hpp"
#include "core/igniter.hpp"
#include "platform/base/math.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/runtime.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Core {

class SaveLoadManager;

// A step on the current profile, or on `selectProfile`.
class ActionProfileBase : public IAction {
public:
    bool useCurrentProfile = true;
    int selectProfile = 1;

    static void Fields(Platform::FieldList<ActionProfileBase>& f);

protected:
    int ChosenProfile(const SaveLoadManager& manager) const;
};

// Saves into the chosen profile; finishes a frame later.
class ActionSaveGame final : public ActionProfileBase {
protected:
    Routine OnExecute(ActionContext context) override;
};

// Loads the chosen profile and waits until it is loaded.
class ActionLoadGame final : public ActionProfileBase {
protected:
    Routine OnExecute(ActionContext context) override;

private:
    bool complete = false;
};

// Loads the profile saved last and waits until it is loaded; with no saved
// profile it finishes at once.
class ActionLoadLastGame final : public IAction {
protected:
    Routine OnExecute(ActionContext context) override;

private:
    bool complete = false;
};

class ActionDeleteProfile final : public IAction {
public:
    int profile = 0;

    static void Fields(Platform::FieldList<ActionDeleteProfile>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

class ActionCurrentProfile final : public IAction {
public:
    int profile = 0;

    static void Fields(Platform::FieldList<ActionCurrentProfile>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Scene names are looked up among the registered scenes only; an unknown one
// is logged and the step finishes at once.
class ActionLoadScene final : public IAction {
public:
    Variables::StringProperty sceneName;
    Platform::LoadSceneMode mode = Platform::LoadSceneMode::Single;
    bool async = false;

    static void Fields(Platform::FieldList<ActionLoadScene>& f);

protected:
    Routine OnExecute(ActionContext context) override;
};

// Hands the player's placement to the next scene and loads it in single mode.
class ActionLoadScenePlayer final : public IAction {
public:
    Variables::StringProperty sceneName;
    Platform::Vec3 playerPosition = Platform::Vec3::zero;
    Platform::Quat playerRotation = Platform::Quat::identity;

    static void Fields(Platform::FieldList<ActionLoadScenePlayer>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

class ActionUnloadSceneAsync final : public IAction {
public:
    Variables::StringProperty sceneName;

    static void Fields(Platform::FieldList<ActionUnloadSceneAsync>& f);

protected:
    Routine OnExecute(ActionContext context) override;
};

// Whether the profile (rounded down) has a save.
class ConditionHasSaveGame final : public ICondition {
public:
    Variables::NumberProperty profile{0.0f};

    static void Fields(Platform::FieldList<ConditionHasSaveGame>& f);

protected:
    bool OnCheck(const ConditionContext& context) override;
};

// Fires, with its own object as the invoker, at the start of every save.
class IgniterOnSave final : public Igniter {
public:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::ListenerId listener = 0;
};

// Fires, with its own object as the invoker, one frame after every load, when
// every component has been reset and loaded.
class IgniterOnLoad final : public Igniter {
public:
    void Start() override;
    void OnDestroy() override;

private:
    Routine FireNextFrame();
    Platform::ListenerId listener = 0;
};

}  // namespace Loomwork::Core
