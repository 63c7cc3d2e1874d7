/*
 * Runs the scene model's frame loop and the lifetimes of its objects and components. A tick takes
 * the phases in a fixed order: clock, queued scene operations, starts, fixed steps, updates,
 * routines, late updates, then destroys. Loads, unloads, starts, contact messages and destroy
 * requests are queued, and their phase drains them, so a component's notification does not pull a
 * scene from under a running loop. Components are reached through per-notification lists of raw
 * pointers, whose slots are set to null when a component goes and swept between passes. The
 * runtimes form a chain through the current pointer, which the static facades at the end use.
 */
#include "platform/scene/runtime.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/clock.hpp"
#include "platform/base/culture.hpp"
#include "platform/base/random.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Platform {

namespace {
// The runtime the static facades reach. Each runtime remembers the one it displaced in previous,
// so a nested runtime hands control back when it closes.
Runtime* CURRENT = nullptr;

// Bounds on work that could otherwise loop within one frame.
constexpr int MAX_START_PASSES = 64;
constexpr int MAX_DESTROY_PASSES = 64;
// With a step of 0.02 s, 64 steps cover 1.28 s of game time. A 2 s frame would need 100 steps, so
// it runs 64 and drops the remaining 0.72 s.
constexpr int MAX_FIXED_STEPS_PER_FRAME = 64;

// The scene model's own classes, which every runtime has.
void RegisterSceneTypes(TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, Component, void);
    LOOMWORK_ABSTRACT(registry, Behaviour, Component);
    LOOMWORK_COMPONENT(registry, Transform, Component);
    LOOMWORK_COMPONENT(registry, RectTransform, Transform);
}
const Module SCENE_MODULE{.name = "platform.scene", .registerTypes = RegisterSceneTypes};
const Module* const SCENE_MODULES[] = {&SCENE_MODULE};
}  // namespace

// --- construction ------------------------------------------------------------------

Runtime::Runtime(RuntimeOptions options) : opts(std::move(options)) {
    // The culture is checked before any global state changes, so a throw here leaves the current
    // runtime as it was and needs no Close.
    const Culture* culture = Culture::Find(opts.culture);
    if (!culture) throw std::invalid_argument("unknown culture \"" + opts.culture + "\"");
    previous = CURRENT;
    MakeCurrent(this);
    ResetStatics();

    // A negative step becomes 0, which RunFixedSteps takes as no fixed steps at all.
    timeState.fixedDeltaTime = std::max(0.0f, opts.fixedDeltaTime);
    currentCulture = culture;
    clockService = std::make_unique<Clock>(opts.now ? Clock::ParseFixed(*opts.now) : Clock());
    randomSource = std::make_unique<Random>(opts.seed);
    resourceStore = std::make_unique<Resources>();

    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";

    // This scene and the templates stay out of the scenes list, so LoadedScenes and GetSceneByName
    // do not see them, and a single load does not unload them.
    dontDestroyOnLoad = NewScene("DontDestroyOnLoad");
    dontDestroyOnLoad->loaded = true;
    // The loaded flag is not set here, which makes SetActiveScene refuse the templates scene.
    templates = NewScene("Templates");
    scenes.push_back(NewScene("Untitled"));
    scenes.back()->loaded = true;
    activeScene = scenes.back().get();

    try {
        // The scene classes are registered first, then those of the modules, and install hooks run
        // only after both, so an install can count on the types of each module.
        RegisterTypes(SCENE_MODULES);
        RegisterTypes(opts.modules);
        for (const Module* module : opts.modules)
            if (module->install) module->install(*this);
    } catch (...) {
        // No destructor runs for a runtime that was never made: undo what
        // the modules did, and give the current runtime back.
        Close();
        throw;
    }
}

Runtime::~Runtime() { Close(); }

// Reached from the destructor and from a constructor that failed. Quit comes first, so the
// notifications it sends still find the services and resources; the lists of raw component
// pointers are emptied after that.
void Runtime::Close() {
    // Objects unregister from the runtime that owns them, even when another
    // runtime was made current meanwhile.
    Runtime* outer = CURRENT;
    MakeCurrent(this);
    Quit();
    serviceTable.Clear();
    resourceStore.reset();
    for (auto& list : frameLists) list.clear();
    startQueue.clear();
    componentIndexes.clear();
    // When this runtime is the current one, its statics are reset and the previous runtime takes
    // over. Otherwise another runtime is in use: only the resets registered on this one run, the
    // module hooks are left alone, and the other runtime stays current.
    if (outer == this) {
        ResetStatics();
        MakeCurrent(previous);
    } else {
        for (auto reset : std::exchange(dynamicResets, {})) reset();
        MakeCurrent(outer);
    }
}

// Switches the object registry, log and trace along with the pointer, so they change as one. A
// null runtime uninstalls them. Trace is installed only when there is a writer, which matters
// because Emit uses the writer without testing it.
void Runtime::MakeCurrent(Runtime* rt) {
    CURRENT = rt;
    ObjectRegistry::Install(rt);
    Log::Install(rt ? &rt->logSinks : nullptr);
    Trace::Install(rt && rt->trace ? rt : nullptr);
}

Runtime* Runtime::Current() { return CURRENT; }

Runtime& Runtime::Require() {
    if (!CURRENT) throw std::logic_error("no Runtime is running");
    return *CURRENT;
}

void Runtime::AddStaticReset(void (*reset)()) {
    // The same function is kept once however often it is registered, so it runs once per reset.
    if (std::find(dynamicResets.begin(), dynamicResets.end(), reset) == dynamicResets.end())
        dynamicResets.push_back(reset);
}

void Runtime::ResetStatics() {
    for (const Module* module : opts.modules)
        if (module->resetStatics) module->resetStatics();
    // The list is emptied before the calls, so a reset that registers another one adds to a new
    // list instead of changing the one being walked.
    for (auto reset : std::exchange(dynamicResets, {})) reset();
}

std::unique_ptr<Scene> Runtime::NewScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->name = std::move(name);
    scene->handle = nextSceneHandle++;
    return scene;
}

void Runtime::SetTrace(std::shared_ptr<TraceWriter> writer) {
    trace = std::move(writer);
    // A runtime that is not current only stores the writer; MakeCurrent installs it later.
    if (CURRENT == this) Trace::Install(trace ? this : nullptr);
}

void Runtime::Emit(std::string_view event, OrderedJson fields) {
    OrderedJson line = OrderedJson::object();
    line["frame"] = timeState.frameCount;
    // The float's shortest digits: 0.04, not 0.03999999910593033.
    line["time"] = ShortestDouble(static_cast<float>(timeState.time));
    line["event"] = event;
    // Caller fields are written last, so one named like a built-in entry, such as "time", replaces
    // its value. Fields that are not an object are ignored.
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) line[k] = v;
    trace->Write(line);
}

// --- the frame ----------------------------------------------------------------------

void Runtime::RequestQuit() {
    // Inside a frame the quit waits for the end of Tick, because Quit frees the objects that the
    // running phase may still be walking.
    if (inFrame)
        quitRequested = true;
    else
        Quit();
}

void Runtime::Tick(float dt) {
    if (quitDone) return;
    inFrame = true;
    phaseTable.Commit();
    // Startup hooks run once, in the first tick rather than in the constructor. The flag is set
    // before the calls, so they are not repeated.
    if (!startedUp) {
        startedUp = true;
        for (const Module* module : opts.modules)
            if (module->startup) Guard(nullptr, module->startup);
    }
    RunPhase(Phase::Time, [&] {
        // A negative dt, or one that is not a number, counts as 0, so the clocks do not run
        // backwards.
        const float unscaled = dt > 0 ? dt : 0;
        timeState.unscaledDeltaTime = unscaled;
        // With dt 0.02 and a time scale of 0.5, deltaTime is 0.01 while the unscaled clocks
        // advance by 0.02. A scale of 0 freezes game time, and with it the fixed steps, which are
        // fed from deltaTime.
        timeState.deltaTime = unscaled * std::max(0.0f, timeState.timeScale);
        timeState.time += timeState.deltaTime;
        timeState.unscaledTime += unscaled;
        timeState.realtimeSinceStartup += unscaled;
        clockService->Advance(unscaled);
        scheduler.SetClock(timeState.frameCount, timeState.time, timeState.realtimeSinceStartup);
    });
    // Scene operations come before the starts, so the components of a scene loaded here get Start
    // and their first Update in this same frame.
    RunPhase(Phase::SceneOperations, [&] { RunSceneOps(); });
    RunPhase(Phase::Starts, [&] { RunStarts(); });
    // A phase with no work of its own still runs the entries registered for it in the phase table.
    RunPhase(Phase::Input, [] {});
    // Components added since the last frame take their places in execution order.
    CompactLists();
    RunFixedSteps();
    RunPhase(Phase::Update, [&] { RunPerFrame<UPDATE, &Component::Update>(); });
    RunPhase(Phase::Routines, [&] { scheduler.Tick(); });
    RunPhase(Phase::Animation, [] {});
    RunPhase(Phase::LateUpdate, [&] { RunPerFrame<LATE_UPDATE, &Component::LateUpdate>(); });
    RunPhase(Phase::UIEvents, [] {});
    RunPhase(Phase::EndOfFrame, [&] {
        // Destroys run before the lists are compacted, so the slots they set to null are swept
        // before the next frame.
        RunDestroys();
        CompactLists();
    });
    // Counted up after the last phase, so everything within a frame sees the same number; the
    // first frame is 0 as long as the counter starts there.
    ++timeState.frameCount;
    inFrame = false;
    if (quitRequested) Quit();
}

template <class Own>
void Runtime::RunPhase(Phase phase, Own&& own) {
    // Entries with a negative order run before the phase's own work, the others after it. Orders
    // -5, 0 and 10 give: -5, own work, 0, 10. The entries must be sorted by order, since the first
    // loop stops at the first one that is not negative.
    const std::vector<PhaseTable::Entry>& entries = phaseTable.Entries(phase);
    size_t i = 0;
    for (; i < entries.size() && entries[i].order < 0; ++i) Guard(nullptr, entries[i].run);
    own();
    for (; i < entries.size(); ++i) Guard(nullptr, entries[i].run);
}

void Runtime::RunStarts() {
    // The queue is walked in place, by index, so that a component freed
    // meanwhile clears its own slot; the ones a Start queues form the next pass.
    size_t begin = 0;
    // If the queue holds A and B, and A's Start enables a new component C, the first pass covers
    // slots 0 and 1 and the second covers slot 2, so C also starts in this frame. The bound stops
    // components that keep creating others.
    for (int pass = 0; pass < MAX_START_PASSES && begin < startQueue.size(); ++pass) {
        const size_t end = startQueue.size();
        for (size_t i = begin; i < end; ++i) {
            // The slot is emptied and startQueued cleared before any call, so the component can be
            // queued again. One found disabled here is dropped, and EnableComponent queues it when
            // it is next enabled.
            Component* c = std::exchange(startQueue[i], nullptr);
            if (!c) continue;
            c->startQueued = false;
            if (c->started || !c->isActiveAndEnabled()) continue;
            // Set before the call, so disabling and enabling the component inside its own Start
            // does not queue a second Start.
            c->started = true;
            Guard(c, [&] { c->Start(); });
        }
        begin = end;
    }
    // What is left past the bound waits for the next frame.
    startQueue.erase(startQueue.begin(), startQueue.begin() + static_cast<std::ptrdiff_t>(begin));
    // The erase moved the remaining entries forward, so their stored slots must follow, or
    // ForgetComponent would miss them and leave a dangling pointer.
    for (size_t i = 0; i < startQueue.size(); ++i)
        if (startQueue[i]) startQueue[i]->startSlot = i;
}

void Runtime::RunFixedSteps() {
    // The step is read once, so a change made by a FixedUpdate affects the loop from the next
    // frame on. A step of 0 must return here, since subtracting it would never drain the
    // accumulator.
    const float step = timeState.fixedDeltaTime;
    if (step <= 0) return;
    // Time that does not fill a step is carried over: with an empty accumulator, 0.05 s at a step
    // of 0.02 s runs two steps and leaves 0.01 s for the next frame.
    timeState.fixedAccumulator += timeState.deltaTime;
    int steps = 0;
    // A tiny tolerance keeps 0.1 s of 0.02 s steps at five despite rounding.
    while (timeState.fixedAccumulator + 1e-9 >= step && steps < MAX_FIXED_STEPS_PER_FRAME) {
        timeState.fixedAccumulator -= step;
        timeState.fixedTime += step;
        // While this is set, Time::deltaTime reports the fixed step, so the same movement code
        // works in FixedUpdate and in Update.
        timeState.inFixedStep = true;
        RunPhase(Phase::FixedUpdate, [&] { RunPerFrame<FIXED_UPDATE, &Component::FixedUpdate>(); });
        RunPhase(Phase::PhysicsStep, [] {});
        RunPhase(Phase::ContactDispatch, [&] { DispatchContacts(); });
        timeState.inFixedStep = false;
        ++steps;
    }
    // Whatever could not be stepped within the bound is dropped rather than
    // carried into a spiral of ever longer frames.
    if (steps == MAX_FIXED_STEPS_PER_FRAME) timeState.fixedAccumulator = 0;
}

void Runtime::DispatchContacts() {
    if (contactQueue.empty()) return;
    // Indexed by ContactMessage.
    static constexpr void (Component::*CALLS[])(const Contact&) = {
        &Component::OnTriggerEnter,   &Component::OnTriggerStay,   &Component::OnTriggerExit,
        &Component::OnCollisionEnter, &Component::OnCollisionStay, &Component::OnCollisionExit,
    };
    // Messages queued by these calls wait for the next dispatch.
    for (const ContactQueue::Queued& q : contactQueue.Take()) {
        // The receiver may have been destroyed, moved to the templates or deactivated since the
        // message was queued; in those cases the message is dropped.
        SceneObject* receiver = q.receiver.get();
        if (!receiver || Inert(*receiver) || !receiver->activeInHierarchy()) continue;
        const auto call = CALLS[static_cast<size_t>(q.message)];
        // Components a handler adds hear the next message, not this one.
        const size_t count = receiver->components.size();
        // A handler may bring about the end of the receiver or shorten its component list, so both
        // are tested before each call, the receiver first because its list is read through it.
        for (size_t i = 0; i < count && q.receiver && i < receiver->components.size(); ++i) {
            Component* c = receiver->components[i].get();
            // Being enabled is not required: a component that is awake but disabled still hears
            // contacts.
            if (!c->awoken || c->destroyed) continue;
            Guard(c, [&] { (c->*call)(q.contact); });
        }
    }
}

template <Runtime::FrameList List, void (Component::*Call)()>
void Runtime::RunPerFrame() {
    // By index, and only over the components there were when the pass began:
    // a notification may add components.
    const size_t count = frameLists[List].size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = frameLists[List][i];
        // Testing started keeps out components added during this frame, whose Start has not run
        // yet.
        if (!c || !c->started || !c->isActiveAndEnabled()) continue;
        Guard(c, [&] { (c->*Call)(); });
    }
}

// --- lifecycle ------------------------------------------------------------------------

int32_t Runtime::RegisterObject(Object& object) {
    // Ids only count up, so the id of a destroyed object is not handed to a later one.
    const int32_t id = nextInstanceId++;
    objectsById[id] = &object;
    return id;
}

void Runtime::UnregisterObject(Object& object) {
    auto it = objectsById.find(object.GetInstanceID());
    // Each runtime counts its own ids, so an object of another runtime may carry the same number;
    // comparing the pointer avoids dropping the wrong entry.
    if (it != objectsById.end() && it->second == &object) objectsById.erase(it);
}

void Runtime::ForgetComponent(Component& c) {
    // Slots are set to null rather than erased, since a pass may be walking the list by index. The
    // pointer is compared because a component that lacks a given notification was given no slot in
    // that list, and the number it holds may be another's.
    for (int l = 0; l < FRAME_LISTS; ++l) {
        std::vector<Component*>& list = frameLists[l];
        const size_t slot = c.frameSlots[l];
        if (slot < list.size() && list[slot] == &c) list[slot] = nullptr;
    }
    if (c.startQueued && c.startSlot < startQueue.size() && startQueue[c.startSlot] == &c)
        startQueue[c.startSlot] = nullptr;
    if (c.enabledNotified) Unindex(c);
    listsDirty = true;
}

// Builds an index of the enabled components that match; from then on EnableComponent and
// DisableComponent keep it up to date. The caller must check that the key has no index yet. The
// returned span views the index's own storage, so it can become invalid as soon as a matching
// component is enabled or disabled.
std::span<Component* const> Runtime::MakeIndex(const void* key, bool (*matches)(const Component&)) {
    ComponentIndex& index = componentIndexes.emplace_back(ComponentIndex{key, matches, {}});
    for (Scene* scene : LiveScenes())
        for (SceneObject* root : scene->GetRootGameObjects())
            root->ForEachInHierarchy([&](SceneObject& o) {
                for (const auto& c : o.components)
                    if (c->enabledNotified && matches(*c)) index.members.push_back(c.get());
            });
    // The walk collects in hierarchy order, but IndexSlot searches by halves and needs the members
    // in creation order.
    std::sort(index.members.begin(), index.members.end(),
              [](const Component* a, const Component* b) { return a->sequence < b->sequence; });
    return index.members;
}

std::vector<Component*>::iterator Runtime::IndexSlot(std::vector<Component*>& members, const Component& c) {
    // Gives the first member whose sequence is not below that of c, which serves both lookup and
    // insertion. For sequences 3, 7 and 9, a component with 7 finds slot 1, and one with 8 gets
    // slot 2, before the 9.
    return std::lower_bound(members.begin(), members.end(), c.sequence,
                            [](const Component* m, uint64_t sequence) { return m->sequence < sequence; });
}

void Runtime::Index(Component& c) {
    for (ComponentIndex& index : componentIndexes)
        if (index.matches(c)) index.members.insert(IndexSlot(index.members, c), &c);
}

void Runtime::Unindex(Component& c) {
    for (ComponentIndex& index : componentIndexes) {
        const auto at = IndexSlot(index.members, c);
        // The search also returns a place for a component that is not in the index, so the pointer
        // is compared before erasing.
        if (at != index.members.end() && *at == &c) index.members.erase(at);
    }
}

Object* Runtime::FindByInstanceID(int32_t id) const {
    auto it = objectsById.find(id);
    return it == objectsById.end() ? nullptr : it->second;
}

Object* Runtime::FindByFileId(std::string_view id) const {
    // The first scene that has the id wins, in load order, with the surviving scene last.
    // Templates are not searched.
    for (Scene* scene : LiveScenes())
        if (Object* found = scene->FindByFileId(id)) return found;
    return nullptr;
}

// While anything is being built, every object counts as inert, so no component hears Awake before
// the whole hierarchy around it exists. LoadSceneNow and Instantiate wake the finished hierarchy
// themselves.
bool Runtime::Inert(const SceneObject& object) const { return buildDepth > 0 || object.scene() == templates.get(); }

void Runtime::OnComponentAttached(Component& c) {
    c.sequence = nextSequence++;
    // The type must be set before a component is attached: one without it enters no list. In
    // return, CompactLists can read the type of each listed component without testing it.
    const bool overrides[FRAME_LISTS] = {c.type && c.type->hasFixedUpdate, c.type && c.type->hasUpdate,
                                         c.type && c.type->hasLateUpdate};
    const int order = c.type ? c.type->executionOrder : 0;
    for (int l = 0; l < FRAME_LISTS; ++l) {
        if (!overrides[l]) continue;
        // The lists stay in (execution order, creation order); a component
        // of a lower order than the last one's waits at the end until the
        // lists are put in order before the next frame's notifications. It
        // has not started, so no notification of this frame reaches it.
        if (order < tailOrders[l]) listsUnordered = true;
        // Keeps the highest order seen. With a tail of 10, adding a component of order 0 marks the
        // lists unordered and leaves the tail at 10, so a following one of order 10 is in place.
        tailOrders[l] = std::max(tailOrders[l], order);
        c.frameSlots[l] = frameLists[l].size();
        frameLists[l].push_back(&c);
    }
    SceneObject& owner = c.sceneObject();
    // A component skipped here gets its Awake later from AwakeHierarchy, when its object is
    // activated or its build is finished.
    if (Inert(owner) || !owner.activeInHierarchy()) return;
    AwakeComponent(c);
    // Asked only after Awake, which may have switched the component off.
    if (c.SelfEnabled()) EnableComponent(c);
}

void Runtime::AwakeComponent(Component& c) {
    if (c.awoken || c.destroyed) return;
    // Set before the call, so Awake runs at most once even if its own code activates the object
    // again.
    c.awoken = true;
    Guard(&c, [&] { c.Awake(); });
}

void Runtime::EnableComponent(Component& c) {
    // The enabledNotified flag pairs the calls: no second OnEnable without an OnDisable between
    // them, and no OnDisable for a component that never had OnEnable.
    if (c.enabledNotified || c.destroyed || !c.awoken) return;
    c.enabledNotified = true;
    // Indexed before OnEnable, so the component can already be found from inside its own
    // notification.
    if (!componentIndexes.empty()) Index(c);
    Guard(&c, [&] { c.OnEnable(); });
    // OnEnable may have disabled the component again, in which case it is not queued. startQueued
    // prevents a second entry when it is toggled several times before its Start.
    if (!c.started && !c.startQueued && c.enabledNotified) {
        c.startQueued = true;
        c.startSlot = startQueue.size();
        startQueue.push_back(&c);
    }
}

void Runtime::DisableComponent(Component& c) {
    if (!c.enabledNotified) return;
    // A pending start stays in the queue; RunStarts skips it if the component is still disabled by
    // then.
    c.enabledNotified = false;
    if (!componentIndexes.empty()) Unindex(c);
    Guard(&c, [&] { c.OnDisable(); });
}

void Runtime::AwakeHierarchy(SceneObject& object) {
    // Walks parents before children, and each component gets Awake and OnEnable before the next
    // one is touched. Running it again is harmless for those already awake and enabled, so it also
    // serves reactivation, where only OnEnable is sent.
    if (!object.activeInHierarchy() || object.IsDestroyRequested()) return;
    // Index loops: Awake may add components or children.
    for (size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        AwakeComponent(c);
        // The object is tested again because the Awake just run may have deactivated it.
        if (c.SelfEnabled() && object.activeInHierarchy()) EnableComponent(c);
    }
    for (size_t i = 0; i < object.children.size(); ++i) AwakeHierarchy(*object.children[i]);
}

void Runtime::OnActiveChanged(SceneObject& object) {
    if (Inert(object)) return;
    if (object.activeInHierarchy()) {
        AwakeHierarchy(object);
        return;
    }
    object.ForEachInHierarchy(
        [&](SceneObject& o) {
            // Components that were not enabled, such as those under a child that was already
            // inactive, are skipped by DisableComponent.
            for (size_t i = 0; i < o.components.size(); ++i) DisableComponent(*o.components[i]);
        },
        true);
}

void Runtime::OnBehaviourEnabledChanged(Component& c) {
    SceneObject& owner = c.sceneObject();
    // On an inactive object the change is only remembered; AwakeHierarchy reads SelfEnabled when
    // the object becomes active.
    if (Inert(owner) || !owner.activeInHierarchy() || c.destroyed) return;
    if (c.SelfEnabled()) {
        AwakeComponent(c);
        EnableComponent(c);
    } else {
        DisableComponent(c);
    }
}

void Runtime::RequestDestroy(Object& object) {
    if (object.IsDestroyRequested()) return;
    if (dynamic_cast<Transform*>(&object)) {
        Log::Error("a Transform cannot be destroyed; destroy its object instead", &object);
        return;
    }
    object.MarkDestroyRequested();
    // Nothing is freed here: RunDestroys takes the queue at the end of the frame. The Ref reads as
    // null if the object goes away before that.
    destroyQueue.push_back(Ref<Object>(&object));
}

void Runtime::NotifyDestroy(SceneObject& object) {
    // OnDisable for the whole hierarchy first, then OnDestroy, as when an
    // object and its children go together.
    std::vector<Component*> all;
    object.ForEachInHierarchy(
        [&](SceneObject& o) {
            // Marking the whole hierarchy first makes later destroy requests for its parts do
            // nothing, and keeps AwakeHierarchy from waking them.
            o.MarkDestroyRequested();
            for (auto& c : o.components) all.push_back(c.get());
        },
        true);
    for (Component* c : all) DisableComponent(*c);
    for (Component* c : all) {
        if (c->destroyed) continue;
        c->destroyed = true;
        c->MarkDestroyRequested();
        // A component that never had Awake gets no OnDestroy either.
        if (c->awoken) Guard(c, [&] { c->OnDestroy(); });
        // Stopped after OnDestroy, so routines started by that call end as well.
        scheduler.StopAll(c);
    }
}

void Runtime::Release(SceneObject& object) {
    NotifyDestroy(object);
    // Unlinking waits until every notification has been sent, so each OnDestroy still sees the
    // hierarchy whole. The memory stays with the owning list until the caller sweeps the entries
    // that are dead.
    object.ForEachInHierarchy(
        [&](SceneObject& o) {
            for (auto& c : o.components) c->Unlink();
            o.Unlink();
        },
        true);
}

void Runtime::DestroyComponentNow(Component& c) {
    DisableComponent(c);
    // Already set when NotifyDestroy has dealt with the component, which keeps OnDestroy from
    // being sent twice.
    if (!c.destroyed) {
        c.destroyed = true;
        if (c.awoken) Guard(&c, [&] { c.OnDestroy(); });
        scheduler.StopAll(&c);
    }
    c.Unlink();
    SceneObject& owner = c.sceneObject();
    auto it =
        std::find_if(owner.components.begin(), owner.components.end(), [&](const auto& p) { return p.get() == &c; });
    // Erasing the entry frees the component, so c must not be used after this.
    if (it != owner.components.end()) owner.components.erase(it);
}

void Runtime::RunDestroys() {
    for (int pass = 0; pass < MAX_DESTROY_PASSES && !destroyQueue.empty(); ++pass) {
        std::vector<Ref<Object>> queue;
        // Destroys requested by the notifications below collect in the emptied queue and are
        // handled by the next pass, still in this frame unless the pass limit is reached.
        queue.swap(destroyQueue);
        // Objects are released in queue order, and leave their lists together
        // at the end of the pass: taking each out of its list on its own made
        // destroying k of n siblings cost k times n.
        std::vector<OwnerList> owners;
        for (const Ref<Object>& ref : queue) {
            Object* o = ref.get();
            if (!o) continue;
            if (auto* obj = dynamic_cast<SceneObject*>(o)) {
                // Happens when an ancestor was released earlier in this pass.
                if (obj->dead) continue;
                // Read before Release, while the links to the parent and scene are intact.
                owners.push_back(OwnerListOf(*obj));
                Release(*obj);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponentNow(*c);
            } else {
                Unlinked(*o);
            }
        }
        FreeReleased(owners);
    }
}

Runtime::OwnerList Runtime::OwnerListOf(SceneObject& object) {
    int level = 0;
    // Counts the ancestors: a root has level 0, its child 1, its grandchild 2. FreeReleased sorts
    // by this number.
    for (const Transform* p = object.transform().parent(); p; p = p->parent()) ++level;
    if (const Transform* parent = object.transform().parent()) return {&parent->sceneObject().children, level};
    if (object.ownerScene) return {&object.ownerScene->roots, level};
    return {nullptr, level};
}

void Runtime::FreeReleased(std::vector<OwnerList>& owners) {
    // Deeper lists first: freeing the released entries of a list frees every
    // list below them, so those must have been swept already.
    std::sort(owners.begin(), owners.end(), [](const OwnerList& a, const OwnerList& b) {
        // If a root and its grandchild were both destroyed, the grandchild's list has level 2 and
        // the scene's roots level 0. Sweeping the roots first would free the list at level 2
        // before its turn. Ordering equal levels by address puts duplicates side by side, as
        // unique needs.
        return a.level != b.level ? a.level > b.level : std::less<>()(a.list, b.list);
    });
    owners.erase(std::unique(owners.begin(), owners.end(),
                             [](const OwnerList& a, const OwnerList& b) { return a.list == b.list; }),
                 owners.end());
    for (const OwnerList& owner : owners)
        if (owner.list)
            std::erase_if(*owner.list, [](const std::unique_ptr<SceneObject>& object) { return object->dead; });
}

void Runtime::Unlinked(Object& o) { o.Unlink(); }

void Runtime::CompactLists() {
    // Entries move here, so this must not run while a list is being walked by index; Tick calls it
    // only between phases or after the destroys.
    if (!listsDirty && !listsUnordered) return;
    for (int l = 0; l < FRAME_LISTS; ++l) {
        std::vector<Component*>& list = frameLists[l];
        std::erase(list, nullptr);
        if (listsUnordered)
            std::sort(list.begin(), list.end(), [](const Component* a, const Component* b) {
                const int orderA = a->type->executionOrder;
                const int orderB = b->type->executionOrder;
                // Sequences are unique, so the order is fully determined and an unstable sort
                // gives the same result every time.
                return orderA != orderB ? orderA < orderB : a->sequence < b->sequence;
            });
        for (size_t i = 0; i < list.size(); ++i) list[i]->frameSlots[l] = i;
        // An empty list gets the lowest int, so the first component added to it does not mark the
        // lists unordered, whatever its order.
        tailOrders[l] = list.empty() ? std::numeric_limits<int>::min() : list.back()->type->executionOrder;
    }
    std::erase(startQueue, nullptr);
    for (size_t i = 0; i < startQueue.size(); ++i) startQueue[i]->startSlot = i;
    listsDirty = false;
    listsUnordered = false;
}

void Runtime::Quit() {
    // The quitting flag stops a notification sent below from entering Quit again; quitDone makes
    // later calls do nothing.
    if (quitDone || quitting) return;
    quitting = true;
    // Everyone hears of the quit before anything is destroyed.
    for (Scene* scene : LiveScenes())
        for (SceneObject* root : scene->GetRootGameObjects())
            root->ForEachInHierarchy(
                [&](SceneObject& o) {
                    for (size_t i = 0; i < o.components.size(); ++i) {
                        Component& c = *o.components[i];
                        if (c.awoken && !c.destroyed) Guard(&c, [&] { c.OnApplicationQuit(); });
                    }
                },
                true);
    for (auto& scene : scenes) UnloadObjects(*scene);
    // Surviving objects go after the ordinary scenes, so they are still there while scene
    // components get their last notifications.
    UnloadObjects(*dontDestroyOnLoad);
    scheduler.StopEverything();
    // Templates never ran; they are freed without notifications.
    while (!templates->roots.empty()) {
        templates->roots.back()->ForEachInHierarchy(
            [&](SceneObject& o) {
                for (auto& c : o.components) c->Unlink();
                o.Unlink();
            },
            true);
        templates->roots.pop_back();
    }
    scenes.clear();
    quitDone = true;
}

void Runtime::UnloadObjects(Scene& scene) {
    // The roots are released in order, then leave the list together: taking
    // them out one by one from the front made an unload quadratic in their
    // number. Roots the notifications add are released by the next pass.
    while (!scene.roots.empty()) {
        for (size_t i = 0; i < scene.roots.size(); ++i)
            if (!scene.roots[i]->dead) Release(*scene.roots[i]);
        // The loop ends only because a released root is dead and leaves the list here; a Release
        // that left it alive would repeat forever.
        std::erase_if(scene.roots, [](const std::unique_ptr<SceneObject>& root) { return root->dead; });
    }
}

// --- scenes ------------------------------------------------------------------------------

void Runtime::RegisterScene(std::string name, std::string filePath) {
    // Registering a name again replaces its entry. Without a document, LoadSceneNow reads the file
    // at each load, so a changed file is picked up.
    registeredScenes[std::move(name)] = RegisteredScene{std::move(filePath), nullptr, ""};
}

void Runtime::RegisterScene(std::string name, std::shared_ptr<const JsonDocument> document, std::string fileLabel) {
    registeredScenes[std::move(name)] = RegisteredScene{"", std::move(document), std::move(fileLabel)};
}

void Runtime::RegisterScene(std::string name, const Json& document, std::string fileLabel) {
    RegisterScene(std::move(name), std::make_shared<const JsonDocument>(JsonDocument::Of(document)),
                  std::move(fileLabel));
}

bool Runtime::IsSceneRegistered(std::string_view name) const { return registeredScenes.count(std::string(name)) > 0; }

std::vector<std::string> Runtime::RegisteredScenes() const {
    std::vector<std::string> out;
    for (const auto& [name, s] : registeredScenes) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

// True means that the name is registered and the load was queued, not that the scene is there yet.
bool Runtime::LoadScene(std::string_view name, LoadSceneMode mode) { return LoadSceneAsync(name, mode) != nullptr; }

std::shared_ptr<AsyncOperation> Runtime::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    // Carried out by the next SceneOperations phase; a load requested during Update therefore
    // takes effect in the following frame.
    pendingSceneOps.push_back({PendingSceneOp::Kind::Load, std::string(name), mode, op});
    return op;
}

std::shared_ptr<AsyncOperation> Runtime::UnloadSceneAsync(std::string_view name) {
    if (!GetSceneByName(name)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    // The mode plays no part in an unload. The scene is looked up by name again when the operation
    // runs, as it may be gone by then.
    pendingSceneOps.push_back({PendingSceneOp::Kind::Unload, std::string(name), LoadSceneMode::Single, op});
    return op;
}

void Runtime::RunSceneOps() {
    while (!pendingSceneOps.empty()) {
        std::vector<PendingSceneOp> ops;
        ops.swap(pendingSceneOps);
        for (const PendingSceneOp& op : ops) {
            if (op.kind == PendingSceneOp::Kind::Load) {
                LoadSceneNow(op);
            } else if (Scene* s = GetSceneByName(op.name)) {
                UnloadSceneNow(*s);
            }
            if (op.operation) {
                // Done means handled, not succeeded: LoadSceneNow logs a failed load and returns,
                // and the operation is still marked.
                op.operation->isDone = true;
                op.operation->progress = 1;
            }
        }
        // Loads requested by the notifications of these run in the next frame.
        break;
    }
}

void Runtime::UnloadSceneNow(Scene& scene, bool replacing) {
    scene.unloading = true;
    UnloadObjects(scene);
    auto it = std::find_if(scenes.begin(), scenes.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == scenes.end()) return;
    // Held here so that the scene leaves the list but stays alive for the listeners and the trace
    // below.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes.erase(it);
    owned->loaded = false;
    if (activeScene == owned.get()) {
        activeScene = nullptr;
        // When the last scene goes, an empty one takes its place. A single load passes replacing
        // because its own scene is about to follow.
        if (scenes.empty() && !replacing) {
            scenes.push_back(NewScene("Untitled"));
            scenes.back()->loaded = true;
        }
        if (!scenes.empty()) activeScene = scenes.front().get();
    }
    const Scene& unloaded = *owned;
    Guard(nullptr, [&] { sceneUnloaded.Invoke(unloaded); });
    // Only scenes of the run; the placeholder scene a fresh runtime starts with is not one.
    if (Trace::Enabled() && IsSceneRegistered(unloaded.name))
        Trace::Emit("sceneUnloaded", OrderedJson{{"scene", unloaded.name}});
}

void Runtime::LoadSceneNow(const PendingSceneOp& op) {
    auto reg = registeredScenes.find(op.name);
    if (reg == registeredScenes.end()) return;

    std::shared_ptr<const JsonDocument> document = reg->second.document;
    std::string label = reg->second.label;
    // The file is read before any scene is unloaded, so an unreadable one leaves the running
    // scenes in place.
    try {
        if (!document) {
            document = std::make_shared<const JsonDocument>(SceneLoader::ReadFile(reg->second.filePath));
            label = reg->second.filePath;
        }
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return;
    }

    if (op.mode == LoadSceneMode::Single) {
        while (!scenes.empty()) UnloadSceneNow(*scenes.front(), true);
    }
    std::unique_ptr<Scene> scene = NewScene(op.name);
    scene->path = reg->second.filePath;
    // By now a single load has already unloaded the old scenes. If the build fails, the new scene
    // is discarded, and GetActiveScene makes an empty one when asked.
    try {
        SceneLoader::Build(document->Root(), label, *scene, *this);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return;
    }
    Scene& loadedScene = *scene;
    scene->loaded = true;
    // A single load replaced the placeholder scene; the new one is active.
    if (op.mode == LoadSceneMode::Single || !activeScene) {
        // Listed before its objects wake, so an Awake can already find the scene by name or as the
        // active one.
        scenes.push_back(std::move(scene));
        activeScene = &loadedScene;
    } else {
        scenes.push_back(std::move(scene));
    }
    // Walked by index because an Awake may add roots, which are then visited too.
    for (size_t i = 0; i < loadedScene.roots.size(); ++i) AwakeHierarchy(*loadedScene.roots[i]);
    Guard(nullptr, [&] { sceneLoaded.Invoke(loadedScene, op.mode); });
    if (Trace::Enabled())
        Trace::Emit("sceneLoaded", OrderedJson{{"scene", loadedScene.name}, {"mode", EnumName(op.mode)}});
}

Scene& Runtime::GetActiveScene() {
    // No scene is active after a failed single load, for example; callers get an empty one instead
    // of null.
    if (!activeScene) {
        scenes.push_back(NewScene("Untitled"));
        scenes.back()->loaded = true;
        activeScene = scenes.back().get();
    }
    return *activeScene;
}

bool Runtime::SetActiveScene(Scene& scene) {
    if (!scene.loaded || &scene == dontDestroyOnLoad.get()) return false;
    activeScene = &scene;
    return true;
}

std::vector<Scene*> Runtime::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes) out.push_back(s.get());
    return out;
}

std::vector<Scene*> Runtime::LiveScenes() const {
    // The result is a copy, so loops over it are not disturbed when the scenes list itself
    // changes. Templates are left out, which keeps them from searches and notifications.
    std::vector<Scene*> out = LoadedScenes();
    out.push_back(dontDestroyOnLoad.get());
    return out;
}

Scene* Runtime::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes)
        if (s->name == name) return s.get();
    return nullptr;
}

void Runtime::MoveToSurviveLoad(SceneObject& object) {
    // Only roots are owned by a scene, so asking for a child moves its whole hierarchy.
    SceneObject& root = object.transform().root().sceneObject();
    Scene* from = root.ownerScene;
    if (!from || from == dontDestroyOnLoad.get() || from == templates.get()) return;
    auto it = std::find_if(from->roots.begin(), from->roots.end(), [&](const auto& p) { return p.get() == &root; });
    if (it == from->roots.end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from->roots.erase(it);
    // Must come before the file ids are moved, since that loop recognises the moved objects by
    // their new scene.
    owned->ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = dontDestroyOnLoad.get(); });
    // File ids of the moved objects move with them.
    for (auto id = from->fileIds.begin(); id != from->fileIds.end();) {
        const SceneObject* obj = SceneObjectOf(id->second.get());
        if (obj && obj->scene() == dontDestroyOnLoad.get()) {
            dontDestroyOnLoad->fileIds.insert(*id);
            id = from->fileIds.erase(id);
        } else {
            ++id;
        }
    }
    dontDestroyOnLoad->roots.push_back(std::move(owned));
}

SceneObject* Runtime::Instantiate(const SceneObject& original, const Vec3* position, const Quat* rotation,
                                  Transform* parent) {
    Scene& target = parent ? *parent->sceneObject().scene() : GetActiveScene();
    SceneObject* copy = &SceneLoader::Clone(original, target, *this);
    // The parent is set before position and rotation, and Awake comes last, so it sees the copy in
    // its final place.
    if (parent) copy->transform().SetParent(parent, false);
    if (position) copy->transform().SetPosition(*position);
    if (rotation) copy->transform().SetRotation(*rotation);
    // A copy made during a build or inside the templates stays asleep.
    if (!Inert(*copy)) AwakeHierarchy(*copy);
    return copy;
}

// --- facades ------------------------------------------------------------------------------

float Time::time() { return static_cast<float>(Runtime::Require().time().time); }
float Time::deltaTime() {
    const TimeState& t = Runtime::Require().time();
    // Inside FixedUpdate and contact handlers this is the fixed step, not the frame's delta.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledTime() { return static_cast<float>(Runtime::Require().time().unscaledTime); }
float Time::unscaledDeltaTime() { return Runtime::Require().time().unscaledDeltaTime; }
float Time::timeScale() { return Runtime::Require().time().timeScale; }
void Time::SetTimeScale(float scale) { Runtime::Require().time().timeScale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return Runtime::Require().time().fixedDeltaTime; }
// A step of 0 turns fixed steps off.
void Time::SetFixedDeltaTime(float step) { Runtime::Require().time().fixedDeltaTime = std::max(0.0f, step); }
float Time::fixedTime() { return static_cast<float>(Runtime::Require().time().fixedTime); }
int Time::frameCount() { return static_cast<int>(Runtime::Require().time().frameCount); }
float Time::realtimeSinceStartup() { return static_cast<float>(Runtime::Require().time().realtimeSinceStartup); }
// A float loses precision as the run goes on: past 65536 s neighbouring values are about 0.008 s
// apart, so long runs should compare times in double.
double Time::timeAsDouble() { return Runtime::Require().time().time; }
double Time::realtimeAsDouble() { return Runtime::Require().time().realtimeSinceStartup; }

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    return Runtime::Require().LoadScene(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    return Runtime::Require().LoadSceneAsync(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    return Runtime::Require().UnloadSceneAsync(name);
}
Scene& SceneManager::GetActiveScene() { return Runtime::Require().GetActiveScene(); }
int SceneManager::sceneCount() { return static_cast<int>(Runtime::Require().LoadedScenes().size()); }
Scene* SceneManager::GetSceneAt(int index) {
    auto scenes = Runtime::Require().LoadedScenes();
    // The sign is tested before the cast, which would turn -1 into a huge index. An index out of
    // range gives null.
    return index >= 0 && static_cast<size_t>(index) < scenes.size() ? scenes[static_cast<size_t>(index)] : nullptr;
}
bool SceneManager::IsRegistered(std::string_view name) { return Runtime::Require().IsSceneRegistered(name); }
EventHook<const Scene&, LoadSceneMode>& SceneManager::sceneLoaded() { return Runtime::Require().sceneLoaded; }
EventHook<const Scene&>& SceneManager::sceneUnloaded() { return Runtime::Require().sceneUnloaded; }

bool Application::isPlaying() { return Runtime::Current() != nullptr && !Runtime::Current()->HasQuit(); }
bool Application::isQuitting() { return Runtime::Current() && Runtime::Current()->IsQuitting(); }
void Application::Quit() {
    // Does nothing without a runtime, unlike the facades that go through Require and throw.
    if (Runtime* rt = Runtime::Current()) rt->RequestQuit();
}

}  // namespace Loomwork::Platform
