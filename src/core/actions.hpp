// Action lists: an ordered list of steps run one after another, and the
// Actions component that designers attach and every starter calls.
#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/action.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/base/frame_pool.hpp"

namespace Loomwork::Core {

using Platform::Behaviour;
using Platform::FieldList;
using Platform::MethodList;
using Platform::RoutineHandle;
using Platform::YieldValue;

// What a run calls when it finishes: any callable, or an operation of an
// object, called only if that object is still alive then (this form keeps
// no allocation on the start of a run).
class RunCallback {
public:
    RunCallback() = default;
    RunCallback(std::nullptr_t) {}
    template <class F>
        requires(std::invocable<F&> && !std::same_as<std::decay_t<F>, RunCallback> &&
                 !std::same_as<std::decay_t<F>, std::nullptr_t>)
    RunCallback(F fn) : function(std::move(fn)) {}

    template <auto Method, class T>
    static RunCallback Of(T& object) {
        RunCallback c;
        c.owner = Ref<Platform::Object>(static_cast<Platform::Object*>(&object));
        c.thunk = [](Platform::Object& o) { (static_cast<T&>(o).*Method)(); };
        return c;
    }

    void operator()() const {
        if (thunk) {
            if (Platform::Object* o = owner.get()) thunk(*o);
        } else if (function) {
            function();
        }
    }
    explicit operator bool() const { return thunk != nullptr || static_cast<bool>(function); }

private:
    std::function<void()> function;
    Ref<Platform::Object> owner;
    void (*thunk)(Platform::Object&) = nullptr;
};

// Holds and runs the steps. Runs are hosted by CoroutinesManager, not by the
// list: a run goes on when the list's object is disabled or destroyed
// (destroyed steps read as absent and are skipped) and reaches its finish.
class IActionsList : public Behaviour {
public:
    class ActionCoroutine;
    using Callback = RunCallback;

    // The steps, in order; entries may be absent. Replace them only while idle:
    // running steps hold a view of this array.
    std::vector<Ref<IAction>> actions;
    // The step being run; -1 when idle.
    int executingIndex = -1;
    bool isExecuting = false;

    IActionsList();
    ~IActionsList() override;

    // Starts a run. The instant steps at the head of the list have run when
    // this returns, and a list with no multi-frame step has finished and
    // called `callback`. A second run while one is going is not refused: both
    // share executingIndex, isExecuting and the cancel flag.
    void Execute(Ref<SceneObject> target, Callback callback, Parameters parameters);
    // The run as a routine, not started: start it on CoroutinesManager to wait
    // for the whole list.
    Routine ExecuteCoroutine(Ref<SceneObject> target, Callback callback, Parameters parameters);
    // No further step starts; the running one goes on to its end, then the run
    // finishes (the callback fires).
    void Cancel();
    // As Cancel, and the running step is told to stop; executingIndex reads 0
    // until that step's routine has ended.
    void Stop();

    // The wrapper of the multi-frame step started last; null when none.
    const ActionCoroutine* actionCoroutine() const { return currentStep.get(); }

    static void Fields(FieldList<IActionsList>& f);

private:
    struct Shared;
    class Run;
    using StepRef = Platform::BlockShared<ActionCoroutine>;
    static Routine Drive(Run run, StepRef waiting, bool started);

    std::shared_ptr<Shared> shared;
    StepRef currentStep;
    bool cancelExecution = false;
};

// One execution of a multi-frame step: the step's routine, advanced by a
// wrapper routine on CoroutinesManager that yields what the step yields, so
// the host honours the step's own waits.
class IActionsList::ActionCoroutine : public Platform::BlockSharedCount {
public:
    explicit ActionCoroutine(Routine step) : target(std::move(step)) {}

    // Takes the step's routine and starts the wrapper at once; when the step
    // ends before its first wait, the wrapper has ended on return.
    static StepRef Start(Routine step);

    // The wrapper routine's handle.
    const RoutineHandle& coroutine() const { return handle; }
    // The last value the step's routine yielded; absent until it yields.
    const YieldValue& result() const { return target.Current(); }
    // The error the step's routine raised, if any.
    const std::exception_ptr& error() const { return failure; }
    // True when the wrapper ended without the step ending (an error the host
    // caught in a nested routine or a wait, or the host going away).
    bool Interrupted() const { return !handle.IsRunning() && !completed && !stopped; }

    void Stop();

private:
    static Routine Wrap(StepRef self);

    RoutineHandle handle;
    Routine target;
    std::exception_ptr failure;
    bool completed = false;
    bool stopped = false;
};

// The component designers attach: starts its list, refuses a second start
// while it runs, and takes the game-wide blocking flag when it is not a
// background list.
class Actions : public Behaviour {
public:
    using ExecuteEvent = Platform::EventHook<Ref<SceneObject>>;

    // A blocking run (runInBackground false) is in progress somewhere.
    static inline bool IS_BLOCKING_ACTION_RUNNING = false;

    // Added on the same object when absent at creation or enabling.
    Ref<IActionsList> actionsList;
    // False makes the list blocking: one blocking list runs at a time, and a
    // blocking start meanwhile is dropped.
    bool runInBackground = true;
    // Destroy the carrying object when a run finishes.
    bool destroyAfterFinishing = false;
    ExecuteEvent onExecute;
    Platform::EventHook<> onFinish;

    // The start: ignored while the list runs, or when blocking and another
    // blocking list runs; otherwise fires onExecute and starts the list.
    virtual void Execute(Ref<SceneObject> target, Parameters parameters);
    virtual void Execute(Parameters parameters) { Execute(Ref<SceneObject>(), parameters); }
    virtual void Execute() { Execute(Ref<SceneObject>(), Parameters()); }
    virtual void ExecuteWithTarget(Ref<SceneObject> target) { Execute(target, Parameters()); }
    // Called at every finish of a run started by Execute.
    virtual void OnFinish();
    virtual void Stop();

    void Awake() override { EnsureList(); }
    void OnEnable() override { EnsureList(); }
    void OnDestroy() override;

    static void Fields(FieldList<Actions>& f);
    static void Methods(MethodList<Actions>& m);

private:
    void EnsureList();
    bool isDestroyed = false;
};

}  // namespace Loomwork::Core
