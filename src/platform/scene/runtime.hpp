// The running game: scenes, time, the frame loop and the services its layers
// install.
//
// Runtime::Tick(dt) runs one frame as a fixed sequence of phases (phases.hpp).
// Services add their work to a phase through phases(); the runtime's own work
// for each phase stands at order 0, entries of lower order run before it and
// the others after. In order:
//   0. the first frame only: the modules' start-up functions, in module
//      order, before anything of a scene runs;
//   1. Time: the frame's delta is added (scaled by timeScale to game time);
//   2. SceneOperations: pending unloads (OnDisable, OnDestroy,
//      scene-unloaded), then loads: the scene's objects are created in file
//      order, depth first, each active component gets Awake then OnEnable,
//      and the scene-loaded notification follows, before any Start;
//   3. Starts: Start for every enabled component that has not started yet
//      (repeated until none is left, so components created by a Start also
//      start);
//   4. Input: the input state begins the frame (input queued since the last
//      frame applies), feeders such as the input file set this frame's keys,
//      touches and axes, and the state settles (touch phases, mouse movement,
//      axes). Input comes before the fixed steps, so they see this frame's input;
//   5. the fixed steps: game time accumulated at fixedDeltaTime (default
//      0.02 s; 0 means none), each running three phases:
//        FixedUpdate, PhysicsStep (the physics service), ContactDispatch
//        (the contact messages queued since the last one, contacts.hpp);
//   6. Update;
//   7. Routines: the routines resume;
//   8. Animation (the animation service);
//   9. LateUpdate;
//  10. UIEvents (the UI event system's service);
//  11. EndOfFrame: the deferred destroys requested during the frame
//      (OnDisable, OnDestroy);
//  12. the frame counter advances.
// FixedUpdate, Update and LateUpdate reach components by their class's
// execution order, then in creation order (scene_object.hpp).
// Time::frameCount() is the number of frames completed before this one, so the
// first frame is frame 0.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/json_text.hpp"
#include "platform/base/type_key.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/scene/contacts.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/module.hpp"
#include "platform/scene/phases.hpp"
#include "platform/scene/routine.hpp"
#include "platform/scene/scene_object.hpp"
#include "platform/scene/services.hpp"

namespace Loomwork::Platform {

class Culture;
class Clock;
class Random;
class Resources;
class KeyValueStore;

LOOMWORK_ENUM(LoadSceneMode, int, Single = 0, Additive = 1)

// A scene operation to wait for:
//   WaitUntil loaded([op] { return op->isDone; });
//   co_yield loaded;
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

// Components known to be T, read as T.
template <class T>
class ComponentSpan {
public:
    class iterator {
    public:
        explicit iterator(Component* const* first) : at(first) {}
        T* operator*() const { return static_cast<T*>(*at); }
        iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator==(const iterator&) const = default;

    private:
        Component* const* at;
    };

    explicit ComponentSpan(std::span<Component* const> components) : all(components) {}
    iterator begin() const { return iterator(all.data()); }
    iterator end() const { return iterator(all.data() + all.size()); }
    size_t size() const { return all.size(); }
    bool empty() const { return all.empty(); }

private:
    std::span<Component* const> all;
};

struct RuntimeOptions {
    uint64_t seed = 0;
    std::string platform = "mobile";   // "mobile" or "desktop"
    std::string culture{};             // "" is the invariant culture
    std::optional<std::string> now{};  // ISO local time; the system clock when absent
    float fixedDeltaTime = 0.02f;
    // The layers above the scene model, lowest first (Loomwork::Modules() for
    // the whole runtime).
    std::vector<const Module*> modules{};
};

class Runtime : public ObjectRegistry, private TraceSink {
public:
    // Throws std::invalid_argument for an unknown culture, and whatever a
    // module's install throws; the runtime that was current stays current.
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

    // Services of the scene model.
    TimeState& time() { return timeState; }
    RoutineScheduler& routines() { return scheduler; }
    const Culture& culture() const { return *currentCulture; }
    void SetCulture(const Culture& c) { currentCulture = &c; }
    Clock& clock() { return *clockService; }
    Random& random() { return *randomSource; }
    Resources& resources() { return *resourceStore; }
    const RuntimeOptions& options() const { return opts; }

    // The services of the layers above (input, device facts, UI; physics,
    // navigation, animation, audio), which their modules install:
    // `rt.services().Get<InputState>()`.
    ServiceTable& services() { return serviceTable; }
    // Where services add their work to the frame.
    PhaseTable& phases() { return phaseTable; }
    // Contact and trigger messages for the next contact dispatch.
    ContactQueue& contacts() { return contactQueue; }

    // The persistent store the save system writes through; absent until set.
    KeyValueStore* store() const { return storeService; }
    void SetStore(KeyValueStore* s) { storeService = s; }

    // Log sinks. With none, lines go to standard error.
    void AddLogSink(std::shared_ptr<LogSink> sink) { logSinks.Add(std::move(sink)); }
    void ClearLogSinks() { logSinks.Clear(); }

    // Trace lines go to `writer`, stamped with the frame and game time; null
    // stops tracing.
    void SetTrace(std::shared_ptr<TraceWriter> writer);
    TraceWriter* Trace() const { return trace.get(); }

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

    // The active, enabled components of type T (from OnEnable to OnDisable),
    // in creation order, for lookups that would otherwise walk every scene
    // (Camera::main). Indexed from the first call on. Enabling, disabling or
    // destroying a component while walking it changes it.
    template <class T>
    ComponentSpan<T> EnabledComponents();

    // Called by the object model.
    int32_t RegisterObject(Object& object) override;
    void UnregisterObject(Object& object) override;
    // A component being freed, by any path (destroy, scene unload, a rejected
    // build), leaves the loop's lists. Called by ~Component, while the object
    // is still a Component (~Object could no longer tell).
    void ForgetComponent(Component& component);
    void OnComponentAttached(Component& component);
    void OnActiveChanged(SceneObject& object);
    void OnBehaviourEnabledChanged(Component& component);

    // Runs `fn`, logging an error that escapes it against `context` (one that
    // is no std::exception as "unknown error"). The loop's notifications and
    // phase entries all go through here, so an authoring mistake never ends
    // the run.
    template <class F>
    void Guard(const Object* context, F&& fn);

    // While one lives, objects being built get no notifications.
    class BuildScope {
    public:
        explicit BuildScope(Runtime& runtime) : rt(runtime) { ++rt.buildDepth; }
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

    // Makes `rt` (or none) the current runtime, for the facades and for the
    // object, log and trace seams.
    static void MakeCurrent(Runtime* rt);
    void Close();
    void Emit(std::string_view event, OrderedJson fields) override;
    template <class Own>
    void RunPhase(Phase phase, Own&& own);

    void RunSceneOps();
    void LoadSceneNow(const PendingSceneOp& op);
    // `replacing`: a single load follows, so no placeholder scene is made.
    void UnloadSceneNow(Scene& scene, bool replacing = false);
    void RunStarts();
    void RunFixedSteps();
    void DispatchContacts();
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
    // Components of an indexed type enter their indexes with OnEnable and
    // leave them with OnDisable (or when freed).
    struct ComponentIndex {
        const void* key;
        bool (*matches)(const Component&);
        std::vector<Component*> members;  // by creation order
    };
    std::span<Component* const> MakeIndex(const void* key, bool (*matches)(const Component&));
    void Index(Component& c);
    void Unindex(Component& c);
    // Where `c` stands or would stand in an index's members.
    static std::vector<Component*>::iterator IndexSlot(std::vector<Component*>& members, const Component& c);
    void NotifyDestroy(SceneObject& object);
    void UnloadObjects(Scene& scene);
    static void Unlinked(Object& o);
    // Objects being built (scene loads, copies) and stored templates get no
    // notifications until they are finished and placed in a live scene.
    bool Inert(const SceneObject& object) const;
    std::unique_ptr<Scene> NewScene(std::string name);
    // Drops freed components from the per-frame lists and puts the lists in
    // execution order again when an addition broke it.
    void CompactLists();
    void ResetStatics();

    RuntimeOptions opts;
    TimeState timeState;
    RoutineScheduler scheduler;
    const Culture* currentCulture = nullptr;
    std::unique_ptr<Clock> clockService;
    std::unique_ptr<Random> randomSource;
    std::unique_ptr<Resources> resourceStore;
    KeyValueStore* storeService = nullptr;
    LogSinks logSinks;
    std::shared_ptr<TraceWriter> trace;
    ServiceTable serviceTable;
    PhaseTable phaseTable;
    ContactQueue contactQueue;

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
    // Components by the notification they override, by execution order then
    // creation order; null once destroyed. Classes without it are never
    // visited for it.
    std::vector<Component*> frameLists[FRAME_LISTS];
    // The highest execution order in each list, for telling when an
    // addition breaks the order.
    int tailOrders[FRAME_LISTS] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::min()};
    std::vector<Component*> startQueue;
    std::vector<Ref<Object>> destroyQueue;
    std::vector<ComponentIndex> componentIndexes;
    bool listsDirty = false;
    bool listsUnordered = false;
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
    } catch (...) {
        Log::Error("unknown error", context);
    }
}

template <class T>
ComponentSpan<T> Runtime::EnabledComponents() {
    for (const ComponentIndex& index : componentIndexes)
        if (index.key == TypeKey<T>()) return ComponentSpan<T>(index.members);
    return ComponentSpan<T>(
        MakeIndex(TypeKey<T>(), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }));
}

}  // namespace Loomwork::Platform
