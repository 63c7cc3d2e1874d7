// The running game: scenes, time, input, services and the frame loop.
//
// Runtime::Tick(dt) runs one frame in this fixed order:
//   0. the first frame only: the modules' start-up functions, in module
//      order, before anything of a scene runs;
//   1. time: the frame's delta is added (scaled by timeScale to game time);
//   2. pending scene operations: unloads (OnDisable, OnDestroy, scene-unloaded),
//      then loads: the scene's objects are created in file order, depth first,
//      each active component gets Awake then OnEnable, and the scene-loaded
//      notification follows, before any Start;
//   3. Start for every enabled component that has not started yet (repeated
//      until none is left, so components created by a Start also start);
//   4. input: the input state begins the frame (input queued since the last
//      frame applies), the input feeder sets this frame's keys, touches and
//      axes, and the state settles (touch phases, mouse movement, axes);
//   5. fixed steps: game time accumulated at fixedDeltaTime (default 0.02 s;
//      0 means no fixed steps), each running FixedUpdate then the fixed-step
//      hooks (physics);
//   6. Update;
//   7. routines;
//   8. LateUpdate;
//   9. deferred destroys requested during the frame (OnDisable, OnDestroy);
//  10. the frame counter advances.
// Time::frameCount() is the number of frames completed before this one, so the
// first frame is frame 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/json_text.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/module.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/routine.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

class Culture;
class Clock;
class Random;
class InputState;
class DeviceInfo;
class Resources;
class KeyValueStore;
class TraceWriter;
class UIEventSystemState;

enum class LoadSceneMode { Single = 0, Additive = 1 };
LOOMWORK_ENUM(LoadSceneMode, Single, Additive)

// A scene operation to wait for: `co_yield WaitUntil{[op] { return op->isDone; }}`.
struct AsyncOperation {
    bool isDone = false;
    float progress = 0;
};

struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

struct RuntimeOptions {
    uint64_t seed = 0;
    std::string platform = "mobile";  // "mobile" or "desktop"
    std::string culture;              // "" is the invariant culture
    std::optional<std::string> now;   // ISO local time; the system clock when absent
    float fixedDeltaTime = 0.02f;
    // The layers above the scene model, lowest first (Loomwork::Modules() for
    // the whole runtime).
    std::vector<const Module*> modules;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime game code reaches through the static facades. Exactly one at a time.
    static Runtime* Current();
    static Runtime& Require();

    void Tick(float dt);
    // Ends the run: OnApplicationQuit on every component, then every object is
    // destroyed. Idempotent; the destructor calls it.
    void Quit();
    // Quits at the end of the current frame (or at once outside a frame).
    void RequestQuit();
    bool IsQuitting() const { return quitting; }
    bool HasQuit() const { return quitDone; }

    // Services.
    TimeState& time() { return timeState; }
    RoutineScheduler& routines() { return scheduler; }
    InputState& input() { return *inputState; }
    DeviceInfo& device() { return *deviceInfo; }
    const Culture& culture() const { return *currentCulture; }
    void SetCulture(const Culture& c) { currentCulture = &c; }
    Clock& clock() { return *clockService; }
    Random& random() { return *randomSource; }
    Resources& resources() { return *resourceStore; }
    UIEventSystemState& ui() { return *uiState; }
    const RuntimeOptions& options() const { return opts; }

    // The persistent store the save system writes through; absent until set.
    KeyValueStore* store() const { return storeService; }
    void SetStore(KeyValueStore* s) { storeService = s; }

    // Log sinks. With none, lines go to standard error.
    void AddLogSink(std::shared_ptr<LogSink> sink) { logSinks.push_back(std::move(sink)); }
    void ClearLogSinks() { logSinks.clear(); }
    void WriteLog(const LogEntry& entry);

    void SetTrace(std::shared_ptr<TraceWriter> writer) { trace = std::move(writer); }
    TraceWriter* Trace() const { return trace.get(); }

    // Called at the input step of each frame with the frame number and time.
    void SetInputFeeder(std::function<void(Runtime&)> feeder) { inputFeeder = std::move(feeder); }
    // Called after each fixed step's FixedUpdate (the physics step).
    void AddFixedStepHook(std::function<void(float)> hook) { fixedStepHooks.push_back(std::move(hook)); }

    // --- scenes -------------------------------------------------------------
    // Scenes are loaded by name from those registered here, never from a path.
    void RegisterScene(std::string name, std::string filePath);
    // A document already read (messages name it `fileLabel`), or built as a tree in code.
    void RegisterScene(std::string name, std::shared_ptr<const JsonDocument> document, std::string fileLabel);
    void RegisterScene(std::string name, const Json& document, std::string fileLabel);
    bool IsSceneRegistered(std::string_view name) const;
    std::vector<std::string> RegisteredScenes() const;

    // Both take effect at the next frame's scene step. False when the name is
    // not registered (nothing is queued).
    bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

    Scene& GetActiveScene();
    bool SetActiveScene(Scene& scene);
    std::vector<Scene*> LoadedScenes() const;  // the survive-load scene excluded
    Scene* GetSceneByName(std::string_view name) const;
    Scene& SurviveLoadScene() { return *dontDestroyOnLoad; }
    // Stored objects (scene-file templates): inert, never in a loaded scene.
    Scene& TemplateStore() { return *templates; }
    // Every scene that can hold live objects: loaded ones then the survive-load one.
    std::vector<Scene*> LiveScenes() const;

    EventHook<const Scene&, LoadSceneMode> sceneLoaded;
    EventHook<const Scene&> sceneUnloaded;

    // --- objects ----------------------------------------------------------------
    Object* FindByInstanceID(int32_t id) const;
    // The object or component a loaded scene's file gave this id (scenes in
    // load order, then the survive-load one); null when none lives.
    Object* FindByFileId(std::string_view id) const;
    void RequestDestroy(Object& object);
    void MoveToSurviveLoad(SceneObject& object);
    SceneObject* Instantiate(const SceneObject& original, const Vec3* position, const Quat* rotation,
                             Transform* parent);

    // Called by the scene model.
    int32_t RegisterObject(Object& object);
    void UnregisterObject(Object& object);
    // A component being freed, by any path (destroy, scene unload, a rejected
    // build), leaves the loop's lists. Called by ~Component, while the object
    // is still a Component (~Object could no longer tell).
    void ForgetComponent(Component& component);
    void OnComponentAttached(Component& component);
    void OnActiveChanged(SceneObject& object);
    void OnBehaviourEnabledChanged(Component& component);

    // Runs `fn`, logging an error that escapes it against `context`. The loop's
    // notifications all go through here, so an authoring mistake never ends the run.
    template <class F>
    void Guard(const Object* context, F&& fn);

    // While one lives, objects being built get no notifications.
    class BuildScope {
    public:
        explicit BuildScope(Runtime& rt) : rt(rt) { ++rt.buildDepth; }
        ~BuildScope() { --rt.buildDepth; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Runtime& rt;
    };

    // Names of the 32 layers.
    std::string layerNames[32];

    // A reset of process-wide statics that came into use during this run
    // (a manager's instance): called when the runtime ends, once however
    // often it is added.
    void AddStaticReset(void (*reset)());

private:
    struct PendingSceneOp {
        enum class Kind { Load, Unload } kind = Kind::Load;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        std::shared_ptr<AsyncOperation> operation;
    };
    struct RegisteredScene {
        std::string filePath;
        std::shared_ptr<const JsonDocument> document;
        std::string label;
    };

    void RunSceneOps();
    void LoadSceneNow(const PendingSceneOp& op);
    // `replacing`: a single load follows, so no placeholder scene is made.
    void UnloadSceneNow(Scene& scene, bool replacing = false);
    void RunStarts();
    void RunFixedSteps();
    // The per-frame notifications, each with the list of the components
    // whose class overrides it.
    enum FrameList { FIXED_UPDATE, UPDATE, LATE_UPDATE, FRAME_LISTS };
    template <FrameList List, void (Component::*Call)()>
    void RunPerFrame();
    void RunDestroys();
    void AwakeHierarchy(SceneObject& object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void AwakeComponent(Component& c);
    // OnDisable and OnDestroy through the hierarchy, then every Ref to it reads as absent.
    void Release(SceneObject& object);
    // The list that owns an object (its parent's children or its scene's
    // roots) and how deep in the hierarchy that list lies.
    struct OwnerList {
        std::vector<std::unique_ptr<SceneObject>>* list;
        int level;
    };
    static OwnerList OwnerListOf(SceneObject& object);
    // Frees the released objects of the lists, deepest lists first.
    static void FreeReleased(std::vector<OwnerList>& owners);
    void DestroyComponentNow(Component& c);
    void NotifyDestroy(SceneObject& object);
    void UnloadObjects(Scene& scene);
    static void Unlinked(Object& o);
    // Objects being built (scene loads, copies) and stored templates get no
    // notifications until they are finished and placed in a live scene.
    bool Inert(const SceneObject& object) const;
    std::unique_ptr<Scene> NewScene(std::string name);
    void CompactLists();
    void ResetStatics();

    RuntimeOptions opts;
    TimeState timeState;
    RoutineScheduler scheduler;
    std::unique_ptr<InputState> inputState;
    std::unique_ptr<DeviceInfo> deviceInfo;
    const Culture* currentCulture = nullptr;
    std::unique_ptr<Clock> clockService;
    std::unique_ptr<Random> randomSource;
    std::unique_ptr<Resources> resourceStore;
    std::unique_ptr<UIEventSystemState> uiState;
    KeyValueStore* storeService = nullptr;
    std::vector<std::shared_ptr<LogSink>> logSinks;
    std::shared_ptr<TraceWriter> trace;
    std::function<void(Runtime&)> inputFeeder;
    std::vector<std::function<void(float)>> fixedStepHooks;

    std::unordered_map<std::string, RegisteredScene> registeredScenes;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes, in load order
    std::unique_ptr<Scene> dontDestroyOnLoad;
    std::unique_ptr<Scene> templates;
    Scene* activeScene = nullptr;
    int nextSceneHandle = 1;
    std::vector<PendingSceneOp> pendingSceneOps;

    std::unordered_map<int32_t, Object*> objectsById;
    int32_t nextInstanceId = 1;
    uint64_t nextSequence = 1;
    // Components by the notification they override, in creation order; null
    // once destroyed. Classes without it are never visited for it.
    std::vector<Component*> frameLists[FRAME_LISTS];
    std::vector<Component*> startQueue;
    std::vector<Ref<Object>> destroyQueue;
    bool listsDirty = false;
    int buildDepth = 0;
    bool inFrame = false;
    bool startedUp = false;
    bool quitRequested = false;
    bool quitting = false;
    bool quitDone = false;
    Runtime* previous = nullptr;
    std::vector<void (*)()> dynamicResets;
};

// Game time, as engine code reads it.
struct Time {
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float step);
    static float fixedTime();
    static int frameCount();
    static float realtimeSinceStartup();
    // Full-precision forms for long runs.
    static double timeAsDouble();
    static double realtimeAsDouble();
};

// Scene loading, as engine code reaches it.
struct SceneManager {
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    static Scene& GetActiveScene();
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static bool IsRegistered(std::string_view name);
    static EventHook<const Scene&, LoadSceneMode>& sceneLoaded();
    static EventHook<const Scene&>& sceneUnloaded();
};

// Application-level facts.
struct Application {
    static bool isPlaying();
    static bool isQuitting();
    static void Quit();
};

template <class F>
void Runtime::Guard(const Object* context, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(e.what(), context);
    }
}

}  // namespace Loomwork::Platform
