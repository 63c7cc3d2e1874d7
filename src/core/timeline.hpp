// A small timeline: a player steps its tracks' clips with the frame loop, and
// clips on the action, condition and trigger tracks start their bound object
// once each time they begin to play.
//
//   { "type": "TimelinePlayer", "tracks": [
//       { "type": "TriggerTrack", "binding": {"ref": "door.trigger"},
//         "clips": [ { "start": 0.5 }, { "start": 2, "duration": 0.5 } ] } ] }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "core/trigger.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Playables {

using Platform::Ref;
using Platform::SceneObject;

// What one play of a clip runs: told when the clip begins, on every frame it
// plays (with the object its track is bound to) and when it stops.
class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnBehaviourPlay() {}
    virtual void ProcessFrame(Platform::Object* playerData) { (void)playerData; }
    virtual void OnBehaviourPause() {}
};

// Starts the track's bound object of type T once per play of its clip, with
// the timeline player's object as the invoker.
template <class T>
class IGenericBehavior : public PlayableBehaviour {
public:
    Ref<SceneObject> invoker;

    void OnBehaviourPlay() override { execute = true; }
    void ProcessFrame(Platform::Object* playerData) override {
        if (!Platform::Application::isPlaying()) return;
        interactable = Ref<T>::FromObject(playerData);
        if (!interactable || !execute) return;
        execute = false;
        Execute();
    }

protected:
    virtual void Execute() = 0;

    Ref<T> interactable;
    bool execute = false;
};

// How each bound kind is started.
template <class T>
struct BehaviorStart;
template <>
struct BehaviorStart<Core::Actions> {
    static constexpr const char* NAME = "Actions";
    static void Run(Core::Actions& a, Ref<SceneObject> invoker) { a.Execute(invoker, Core::Parameters()); }
};
template <>
struct BehaviorStart<Core::Conditions> {
    static constexpr const char* NAME = "Conditions";
    static void Run(Core::Conditions& c, Ref<SceneObject> invoker) { c.Interact(invoker, Core::Parameters()); }
};
template <>
struct BehaviorStart<Core::Trigger> {
    static constexpr const char* NAME = "Trigger";
    static void Run(Core::Trigger& t, Ref<SceneObject> invoker) { t.Execute(invoker, Core::Parameters()); }
};

template <class T>
class GenericBehavior final : public IGenericBehavior<T> {
protected:
    void Execute() override { BehaviorStart<T>::Run(*this->interactable, this->invoker); }
};
using ActionsBehavior = GenericBehavior<Core::Actions>;
using ConditionsBehavior = GenericBehavior<Core::Conditions>;
using TriggerBehavior = GenericBehavior<Core::Trigger>;

// A clip's asset: makes the behaviour each play of the clip runs.
class PlayableAsset : public Platform::DataAsset {
public:
    virtual std::unique_ptr<PlayableBehaviour> CreatePlayable(SceneObject& owner) const = 0;
};

template <class T>
class BehaviourAsset final : public PlayableAsset {
public:
    std::unique_ptr<PlayableBehaviour> CreatePlayable(SceneObject& owner) const override {
        auto behaviour = std::make_unique<GenericBehavior<T>>();
        behaviour->invoker = Ref<SceneObject>(&owner);
        return behaviour;
    }
};
using ActionsAsset = BehaviourAsset<Core::Actions>;
using ConditionsAsset = BehaviourAsset<Core::Conditions>;
using TriggerAsset = BehaviourAsset<Core::Trigger>;

// A span of a track's time; plays while start <= time < start + duration.
struct TimelineClip {
    std::string displayName;
    double start = 0;
    double duration = 1;
    // Absent: the track's own kind of asset.
    Ref<PlayableAsset> asset;

    double end() const { return start + duration; }
    static void Fields(Platform::FieldList<TimelineClip>& f);
};

// A track: its clips and the object they act on.
class TrackAsset : public Platform::Component {
public:
    std::vector<TimelineClip> clips;

    // Appends a clip at `start` with the track kind's name and one second long.
    TimelineClip& CreateClip(double start = 0);
    virtual Platform::Object* BoundObject() const = 0;
    virtual const PlayableAsset& DefaultAsset() const = 0;
    virtual const char* ClipName() const = 0;

    static void Fields(Platform::FieldList<TrackAsset>& f);
};

template <class T>
class BehaviourTrack final : public TrackAsset {
public:
    Ref<T> binding;

    Platform::Object* BoundObject() const override { return binding.get(); }
    const PlayableAsset& DefaultAsset() const override {
        static const BehaviourAsset<T> asset;
        return asset;
    }
    const char* ClipName() const override { return BehaviorStart<T>::NAME; }

    static void Fields(Platform::FieldList<BehaviourTrack>& f) { LOOMWORK_FIELD(f, binding); }
};
using ActionsTrack = BehaviourTrack<Core::Actions>;
using ConditionsTrack = BehaviourTrack<Core::Conditions>;
using TriggerTrack = BehaviourTrack<Core::Trigger>;

// Plays its tracks with the frame loop. A clip shorter than a frame still
// plays once, in the frame that passes over it.
class TimelinePlayer : public Platform::Behaviour {
public:
    LOOMWORK_NESTED_ENUM(WrapMode, int, None = 0, Hold = 1, Loop = 2)
    LOOMWORK_NESTED_ENUM(UpdateMode, int, GameTime = 0, UnscaledGameTime = 1)

    std::vector<Ref<TrackAsset>> tracks;
    bool playOnAwake = true;
    WrapMode extrapolationMode = WrapMode::None;
    UpdateMode timeUpdateMode = UpdateMode::GameTime;

    // Starts from the beginning; every clip plays anew.
    void Play();
    void Pause() { playing = false; }
    void Resume() { playing = true; }
    void Stop();
    bool isPlaying() const { return playing; }
    double time() const { return current; }
    // The end of the last clip.
    double duration() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Fields(Platform::FieldList<TimelinePlayer>& f);
    static void Methods(Platform::MethodList<TimelinePlayer>& m);

private:
    struct Running {
        const TrackAsset* track;
        size_t clip;
        std::unique_ptr<PlayableBehaviour> behaviour;
    };

    // Plays the clips met between `from` and `to`.
    void Evaluate(double from, double to);
    void StopClips();

    std::vector<Running> running;
    double current = 0;
    double evaluated = -1;  // the time last evaluated; -1 before the first frame
    bool playing = false;
};

}  // namespace Loomwork::Playables
