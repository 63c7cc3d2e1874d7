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
#include "platform/base/frame_pool.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/event_hook.hpp"

namespace Loomwork::Core {

using Platform::Behaviour;
using Platform::FieldList;
using Platform::MethodList;
using Platform::RoutineHandle;
using Platform::YieldValue;

// What a run calls when it finishes: any callable, an operation of an
// object, called only if that object is still alive then, or an operation of
// a block the caller shares with its runs (the last two forms keep no
// allocation on the start of a run).
class RunCallback {
public:
    RunCallback() = default;
    RunCallback(std::nullptr_t) {}
    template <class F>
    requires(std::invocable<F&> && !std::same_as<std::decay_t<F>, RunCallback> &&
             !std::same_as<std::decay_t<F>, std::nullptr_t>) RunCallback(F fn)
        : function(std::move(fn)) {}

    template <auto Method, class T>
    static RunCallback Of(T& object) {
        RunCallback c;
        c.owner = Ref<Platform::Object>(static_cast<Platform::Object*>(&object));
        c.thunk = [](void* o) { (static_cast<T*>(static_cast<Platform::Object*>(o))->*Method)(); };
        return c;
    }
    template <auto Method, class T>
    static RunCallback Shared(std::shared_ptr<T> block) {
        RunCallback c;
        c.block = std::move(block);
        c.thunk = [](void* b) { (static_cast<T*>(b)->*Method)(); };
        return c;
    }

    void operator()() const {
        if (thunk) {
            if (block)
                thunk(block.get());
            else if (Platform::Object* o = owner.get())
                thunk(o);
        } else if (function) {
            function();
        }
    }
    explicit operator bool() const { return thunk != nullptr || static_cast<bool>(function); }

private:
    std::function<void()> function;
    Ref<Platform::Object> owner;
    std::shared_ptr<void> block;
    void (*thunk)(void*) = nullptr;
};

// Holds and runs the steps. Runs are hosted by CoroutinesManager, not by the
// list: a run goes on when the list's object is disabled or destroyed
// (destroyed steps read as absent and are skipped, and a step destroyed while
// it waits has ended) and reaches its finish.
class IActionsList : public Behaviour {
public:
    class ActionCoroutine;
    using Callback = RunCallback;

    // Starts nested deeper than this in one call (a step starting a list from
    // inside its own start, directly or through other lists) are refused with
    // an error, and so is every further start until that call returns; the
    // runs already going on go on.
    static constexpr int MAX_NESTED_STARTS = 64;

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
    // share executingIndex, isExecuting and the cancel flag. False when the
    // start was refused for nesting too deep: nothing ran and `callback` is
    // never called.
    bool Execute(Ref<SceneObject> target, Callback callback, Parameters parameters);
    // The run as a routine, not started: start it on CoroutinesManager to wait
    // for the whole list. A start refused for nesting too deep ends at once
    // without calling `callback`.
    Routine ExecuteCoroutine(Ref<SceneObject> target, Callback callback, Parameters parameters);
    // False when a start now would nest too deep (see MAX_NESTED_STARTS); the
    // first refusal of a call is logged, naming the step that started the list.
    bool CanStart() const;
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
    // True when the step's object was destroyed while the step waited: the
    // step has ended, without a jump.
    bool Abandoned() const { return abandoned; }

    void Stop();

private:
    static Routine Wrap(StepRef self);

    RoutineHandle handle;
    Routine target;
    std::exception_ptr failure;
    bool completed = false;
    bool stopped = false;
    bool abandoned = false;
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
    // Fired at every finish of a run, also of a run that outlives this
    // component: its hook then goes on with the run.
    Platform::EventHook<> onFinish;

    ~Actions() override;

    // The start: ignored while the list runs, when blocking and another
    // blocking list runs, or when the list cannot start (nested too deep);
    // otherwise fires onExecute and starts the list.
    virtual void Execute(Ref<SceneObject> target, Parameters parameters);
    virtual void Execute(Parameters parameters) { Execute(Ref<SceneObject>(), parameters); }
    virtual void Execute() { Execute(Ref<SceneObject>(), Parameters()); }
    virtual void ExecuteWithTarget(Ref<SceneObject> target) { Execute(target, Parameters()); }
    // Called at every finish of a run started by Execute. Releases the
    // blocking flag only if a run of this component still holds it.
    virtual void OnFinish();
    virtual void Stop();

    void Awake() override { EnsureList(); }
    void OnEnable() override { EnsureList(); }
    void OnDestroy() override;

    static void Fields(FieldList<Actions>& f);
    static void Methods(MethodList<Actions>& m);

private:
    struct FinishRelay;

    void EnsureList();
    void ReleaseBlockingFlag();

    bool isDestroyed = false;
    // A run of this component took the blocking flag and has not let it go:
    // at most one does, since a blocking start is refused while the flag is held.
    bool holdsBlockingFlag = false;
    // Made at the first start and shared by every run this component starts.
    std::shared_ptr<FinishRelay> relay;
};

}  // namespace Loomwork::Core
