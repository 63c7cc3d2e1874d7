#include "core/actions.hpp"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/coroutines_manager.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

namespace {

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string ObjectName(const Platform::Component* c) { return c ? c->sceneObject().name : std::string(); }

// i + r in 32-bit two's complement, without signed overflow.
int WrappingAdd(int i, int r) { return static_cast<int>(static_cast<uint32_t>(i) + static_cast<uint32_t>(r)); }

using ListNesting = CoroutinesManager::ListNesting;

// The nesting of list starts in the current call, kept by the manager that
// hosts the runs; null while the application quits and no manager is left.
ListNesting* CurrentNesting() {
    CoroutinesManager* manager = CoroutinesManager::Instance();
    return manager ? &manager->listNesting : nullptr;
}

// Counts a run as nested while it runs steps (for `list`, null once freed),
// and restores the outer run's list when it returns. Managers are freed only
// between frames, never inside the call that holds the scope.
class NestingScope {
public:
    explicit NestingScope(const IActionsList* list) : nesting(CurrentNesting()) {
        if (!nesting) return;
        outer = nesting->list;
        nesting->list = list;
        ++nesting->depth;
    }
    ~NestingScope() {
        if (!nesting) return;
        nesting->list = outer;
        if (--nesting->depth == 0) nesting->refused = false;
    }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    ListNesting* nesting;
    const Platform::Component* outer = nullptr;
};

// The step the list is running; null when none.
const IAction* RunningStep(const IActionsList& list) {
    const int i = list.executingIndex;
    return i >= 0 && i < static_cast<int>(list.actions.size()) ? list.actions[static_cast<size_t>(i)].get() : nullptr;
}

// Whether `list` (null once freed) may start a run now; see MAX_NESTED_STARTS.
bool StartAllowed(const IActionsList* list) {
    ListNesting* nesting = CurrentNesting();
    if (!nesting || (nesting->depth < IActionsList::MAX_NESTED_STARTS && !nesting->refused)) return true;
    if (!nesting->refused) {
        nesting->refused = true;
        const auto* outer = static_cast<const IActionsList*>(nesting->list);
        const IAction* step = outer ? RunningStep(*outer) : nullptr;
        std::string message =
            "list start refused: " + std::to_string(nesting->depth) + " list starts are nested in this call";
        if (step)
            message += ", the last by step " + std::to_string(outer->executingIndex) + " (" + step->GetTypeName() +
                       ") on '" + step->sceneObject().name + "'";
        if (list) message += "; the list on '" + list->sceneObject().name + "' does not run";
        message += " (does a list start itself?)";
        Platform::Log::Error(message, step ? static_cast<const Platform::Object*>(step) : list);
    }
    return false;
}

}  // namespace

// --- the run -------------------------------------------------------------------

// Shared by a list and its runs: the list while it lives (its destructor
// clears the pointer), and the steps: the list's own array, then the array it
// handed over when it was freed, so running steps never see it dangle.
struct IActionsList::Shared {
    IActionsList* list = nullptr;
    const std::vector<Ref<IAction>>* live = nullptr;
    std::vector<Ref<IAction>> kept;

    ActionSpan Get() const { return *live; }
};

// One run of a list. It holds only what outlives the list: the block it
// shares with the list (through which it updates the list's fields while the
// list lives, and reads the steps), the target, the callback and, once it
// outlives the starting call, its own copy of the parameters.
class IActionsList::Run {
public:
    Run(IActionsList& owner, Ref<SceneObject> runTarget, Callback onFinish, Parameters parameters)
        : shared(owner.shared), target(std::move(runTarget)), callback(std::move(onFinish)), borrowed(parameters) {}

    // Copies the parameters, for a run that outlives the call that started it.
    void KeepParameters() {
        own.assign(borrowed.begin(), borrowed.end());
        owns = true;
    }

    // False when the start is refused (nothing has changed then).
    bool Begin() {
        if (!StartAllowed(shared->list)) return false;
        if (IActionsList* owner = shared->list) {
            owner->cancelExecution = false;
            owner->isExecuting = true;
        }
        index = 0;
        return true;
    }

    // Runs steps from the current index until one has to wait (its wrapper is
    // returned) or the run has finished (null). The loop keeps its state in
    // locals: a step's virtual call would otherwise force every member to be
    // read again, and instant steps must cost little more than the call.
    StepRef Advance() {
        const bool tracing = Platform::Trace::Enabled();
        Shared& state = *shared;
        const NestingScope nesting(state.list);
        Parameters params = Params();
        int i = index;
        for (;;) {
            IActionsList* owner = state.list;
            const ActionSpan all = state.Get();
            if (i >= static_cast<int>(all.size()) || (owner && owner->cancelExecution)) {
                index = i;
                Finish();
                return nullptr;
            }
            IAction* step = all[static_cast<size_t>(i)].get();
            if (!step) {
                ++i;
                continue;
            }
            if (owner) owner->executingIndex = i;
            if (tracing) {
                index = i;
                TraceStep("step-start", step->GetTypeName());
            }

            bool complete = false;
            try {
                complete = step->InstantExecute(target, all, i, params);
            } catch (...) {
                index = i;
                Fail(std::current_exception(), step);
                return nullptr;
            }
            if (complete) {
                if (tracing) TraceStep("step-end", step->GetTypeName());
                ++i;  // an instant step always continues with the next one
                continue;
            }
            index = i;
            StepRef wrapper = StartWaiting(*step, all, tracing);
            if (!wrapper) return nullptr;  // it failed: the run has finished
            if (wrapper->coroutine().IsRunning()) return wrapper;
            // Ended before its first wait: read its jump and go on here.
            if (!AfterStep(*wrapper)) return nullptr;
            params = Params();
            i = index;
        }
    }

    // Starts the multi-frame step at `index` and returns its wrapper; null when
    // starting it failed (the run has then finished).
    StepRef StartWaiting(IAction& step, ActionSpan all, bool tracing) {
        // The step's routine keeps its view of the parameters across frames,
        // so from here on the run holds its own copy.
        if (!owns) KeepParameters();
        if (tracing) waitingType = &step.GetTypeName();
        StepRef wrapper;
        try {
            wrapper = ActionCoroutine::Start(step.Execute(target, all, index, Params()));
        } catch (...) {
            Fail(std::current_exception(), &step);
            return nullptr;
        }
        if (IActionsList* owner = shared->list) owner->currentStep = wrapper;
        return wrapper;
    }

    // Reads the jump of a multi-frame step that has ended. False when the run
    // has finished.
    bool AfterStep(const ActionCoroutine& step) {
        if (Platform::Trace::Enabled()) TraceStep("step-end", waitingType ? *waitingType : std::string());
        if (step.error()) {
            Fail(step.error(), StepAt(index));
            return false;
        }
        const YieldValue& result = step.result();
        if (step.Abandoned()) {
            // Its object went while it waited: it has ended, and the run goes
            // on with the next step, whatever it yielded last.
        } else if (step.Interrupted() || std::holds_alternative<std::monostate>(result)) {
            // Ended by the host (which reported why), or without a value to
            // continue by: no further step starts.
            Finish();
            return false;
        } else if (const int* r = std::get_if<int>(&result)) {
            index = WrappingAdd(index, *r);
        }
        if (index >= static_cast<int>(shared->Get().size())) {
            Finish();
            return false;
        }
        if (index < 0) index = -1;
        ++index;
        return true;
    }

private:
    Parameters Params() const { return owns ? Parameters(own) : borrowed; }

    IAction* StepAt(int i) const {
        const ActionSpan all = shared->Get();
        return i >= 0 && i < static_cast<int>(all.size()) ? all[static_cast<size_t>(i)].get() : nullptr;
    }

    void Finish() {
        if (IActionsList* owner = shared->list) {
            owner->executingIndex = -1;
            owner->isExecuting = false;
        }
        if (!callback) return;
        try {
            callback();
        } catch (...) {
            Platform::Log::Error(Describe(std::current_exception()) + " (in the finish of the list on '" +
                                     ObjectName(shared->list) + "')",
                                 shared->list);
        }
    }

    // An error inside a step ends the run normally: reported against the
    // step, then the finish, so no flag stays held.
    void Fail(const std::exception_ptr& error, IAction* step) {
        IActionsList* owner = shared->list;
        std::string where = " (in step " + std::to_string(index);
        if (step) where += ", " + step->GetTypeName();
        where += owner ? ", of the list on '" + owner->sceneObject().name + "')" : ", of a destroyed list)";
        const Platform::Object* context = step ? static_cast<const Platform::Object*>(step) : owner;
        Platform::Log::Error(Describe(error) + where, context);
        Finish();
    }

    void TraceStep(const char* event, const std::string& stepType) const {
        Platform::Trace::Emit(event, {{"object", ObjectName(shared->list)}, {"index", index}, {"step", stepType}});
    }

    std::shared_ptr<Shared> shared;
    Ref<SceneObject> target;
    Callback callback;
    Parameters borrowed;
    std::vector<std::any> own;
    bool owns = false;
    int index = 0;
    // The type of the multi-frame step being waited on, while tracing (type
    // names outlive objects).
    const std::string* waitingType = nullptr;
};

// --- IActionsList ------------------------------------------------------------------

IActionsList::IActionsList() : shared(std::make_shared<Shared>()) {
    shared->list = this;
    shared->live = &actions;
}

IActionsList::~IActionsList() {
    shared->list = nullptr;
    shared->kept = std::move(actions);
    shared->live = &shared->kept;
}

Routine IActionsList::Drive(Run run, StepRef waiting, bool started) {
    if (!started) {
        if (!run.Begin()) co_return;
        waiting = run.Advance();
    }
    while (waiting) {
        co_yield waiting->coroutine();
        if (!run.AfterStep(*waiting)) co_return;
        waiting = run.Advance();
    }
}

bool IActionsList::Execute(Ref<SceneObject> target, Callback callback, Parameters parameters) {
    // The head of the list runs here, without a routine; one is made only
    // when a step has to wait.
    Run run(*this, std::move(target), std::move(callback), parameters);
    if (!run.Begin()) return false;
    StepRef waiting = run.Advance();
    if (waiting) CoroutinesManager::StartRoutine(Drive(std::move(run), std::move(waiting), true));
    return true;
}

bool IActionsList::CanStart() const { return StartAllowed(this); }

Routine IActionsList::ExecuteCoroutine(Ref<SceneObject> target, Callback callback, Parameters parameters) {
    Run run(*this, std::move(target), std::move(callback), parameters);
    run.KeepParameters();
    return Drive(std::move(run), nullptr, false);
}

void IActionsList::Cancel() {
    if (isExecuting) cancelExecution = true;
}

void IActionsList::Stop() {
    if (!isExecuting) return;
    cancelExecution = true;
    if (executingIndex >= 0 && executingIndex < static_cast<int>(actions.size()))
        if (IAction* step = actions[static_cast<size_t>(executingIndex)].get()) step->Stop();
    executingIndex = 0;
}

void IActionsList::Fields(FieldList<IActionsList>& f) { LOOMWORK_FIELD(f, actions); }

// --- ActionCoroutine -----------------------------------------------------------------

IActionsList::StepRef IActionsList::ActionCoroutine::Start(Routine step) {
    StepRef self = StepRef::Make(std::move(step));
    self->handle = CoroutinesManager::StartRoutine(Wrap(self));
    return self;
}

Routine IActionsList::ActionCoroutine::Wrap(StepRef self) {
    for (;;) {
        bool more = false;
        try {
            more = self->target.MoveNext();
        } catch (...) {
            self->failure = std::current_exception();
        }
        if (!more) {
            self->abandoned = self->target.Abandoned();
            break;
        }
        const YieldValue& value = self->target.Current();
        if (const auto* until = std::get_if<Platform::WaitUntil>(&value)) {
            // Test the step's own predicate in place rather than copying it.
            const auto* predicate = &until->predicate;
            Platform::WaitUntil relayed([predicate] { return !*predicate || (*predicate)(); });
            co_yield relayed;
        } else {
            co_yield value;
        }
    }
    self->completed = true;
}

void IActionsList::ActionCoroutine::Stop() {
    stopped = true;
    if (Platform::Runtime* rt = Platform::Runtime::Current()) rt->routines().Stop(handle);
}

// --- Actions -------------------------------------------------------------------------

// What the runs an Actions starts call when they finish: the component while
// it lives; once it is freed, the onFinish hook it left behind, so a run that
// outlives it still fires it.
struct Actions::FinishRelay {
    Actions* actions = nullptr;
    Platform::EventHook<> onFinish;

    void Finish() {
        if (actions)
            actions->OnFinish();
        else
            onFinish.Invoke();
    }
};

Actions::~Actions() {
    if (!relay) return;
    relay->actions = nullptr;
    relay->onFinish.TakeFrom(onFinish);
}

void Actions::ReleaseBlockingFlag() {
    if (!holdsBlockingFlag) return;
    holdsBlockingFlag = false;
    IS_BLOCKING_ACTION_RUNNING = false;
}

void Actions::EnsureList() {
    if (!actionsList) actionsList = Ref<IActionsList>(&sceneObject().AddComponent<IActionsList>());
}

void Actions::Execute(Ref<SceneObject> target, Parameters parameters) {
    IActionsList* list = actionsList.get();
    if (list && (list->isExecuting || !list->CanStart())) return;
    if (!runInBackground) {
        if (IS_BLOCKING_ACTION_RUNNING) return;
        IS_BLOCKING_ACTION_RUNNING = true;
        holdsBlockingFlag = true;
    }
    try {
        onExecute.Invoke(target);
    } catch (...) {
        ReleaseBlockingFlag();
        throw;
    }
    if (!list) {
        // No list means no steps: the run is over as soon as it starts.
        OnFinish();
        return;
    }
    if (!relay) {
        relay = std::make_shared<FinishRelay>();
        relay->actions = this;
    }
    if (!list->Execute(std::move(target), RunCallback::Shared<&FinishRelay::Finish>(relay), parameters))
        ReleaseBlockingFlag();
}

void Actions::OnFinish() {
    // The flag is released and the object destroyed even if a listener fails.
    std::exception_ptr error;
    try {
        onFinish.Invoke();
    } catch (...) {
        error = std::current_exception();
    }
    ReleaseBlockingFlag();
    if (destroyAfterFinishing && !isDestroyed) Platform::Destroy(sceneObject());
    if (error) std::rethrow_exception(error);
}

void Actions::Stop() {
    if (IActionsList* list = actionsList.get()) list->Stop();
}

void Actions::OnDestroy() {
    isDestroyed = true;
    // The run goes on without this component, which no longer blocks the
    // game: its finish fires onFinish but leaves the flag to whoever holds
    // it by then.
    ReleaseBlockingFlag();
}

void Actions::Fields(FieldList<Actions>& f) {
    LOOMWORK_FIELD(f, actionsList);
    LOOMWORK_FIELD(f, runInBackground);
    LOOMWORK_FIELD(f, destroyAfterFinishing);
    LOOMWORK_FIELD(f, onExecute);
    LOOMWORK_FIELD(f, onFinish);
}

void Actions::Methods(MethodList<Actions>& m) {
    m("Execute", [](Actions& a) { a.Execute(); });
    m("ExecuteWithTarget", [](Actions& a, Ref<SceneObject> target) { a.ExecuteWithTarget(target); });
    m("Stop", [](Actions& a) { a.Stop(); });
}

}  // namespace Loomwork::Core
