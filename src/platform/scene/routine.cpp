#include "platform/scene/routine.hpp"

#include <algorithm>
#include <string>

#include "platform/diagnostics/log.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

namespace {
// A routine that keeps finishing its waits within one resume (nested routines
// that end at once, handles already ended) is cut off here and resumed next
// frame, so authoring mistakes cannot hang a frame.
constexpr int MAX_IMMEDIATE_RESUMES = 100000;

// The position of T among the alternatives of YieldValue.
template <class T, size_t I = 0>
constexpr size_t IndexOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, YieldValue>, T>)
        return I;
    else
        return IndexOf<T, I + 1>();
}
}  // namespace

enum class WaitKind { Frame, Seconds, Realtime, Until, Handle };

class RoutineState : public detail::RoutineStateHead {
public:
    // What every frame's readiness test and resume read, kept together at the front.
    Routine::Handle top;  // the frame being run: the innermost nested one, else the root
    WaitKind wait = WaitKind::Frame;
    bool executing = false;
    bool stopRequested = false;
    int64_t yieldFrame = 0;
    double resumeAt = 0;

    Routine::Handle root;                 // owned; destroying it destroys the nested frames it owns
    std::vector<Routine::Handle> nested;  // nested routines being run, innermost last
    Ref<Object> host;
    const Object* hostKey = nullptr;
    // The routine this one waits for, and the routines waiting for this one.
    // A waiter leaves the list when it ends, so the list holds only live
    // routines; the first is kept inline, since there is rarely a second.
    RoutineHandle awaited;
    RoutineState* waiter = nullptr;
    std::vector<RoutineState*> moreWaiters;

    // The host's name for messages; looked up only when one is written (a
    // running routine's host is alive: destroying it stops its routines).
    std::string HostName() const {
        const Object* h = host.get();
        if (const auto* c = dynamic_cast<const Component*>(h)) return c->sceneObject().name;
        return h ? h->name : std::string();
    }

    void Push(Routine::Handle frame) {
        nested.push_back(frame);
        top = frame;
    }
    // False when the root itself has ended.
    bool Pop() {
        if (nested.empty()) return false;
        nested.pop_back();
        top = nested.empty() ? root : nested.back();
        return true;
    }

    void AddWaiter(RoutineState* w) {
        if (!waiter)
            waiter = w;
        else
            moreWaiters.push_back(w);
    }
    void RemoveWaiter(RoutineState* w) {
        if (waiter == w) {
            waiter = moreWaiters.empty() ? nullptr : moreWaiters.front();
            if (waiter) moreWaiters.erase(moreWaiters.begin());
            return;
        }
        std::erase(moreWaiters, w);
    }
};

namespace detail {
void FreeRoutineState(RoutineStateHead* head) noexcept {
    auto* state = static_cast<RoutineState*>(head);
    state->~RoutineState();
    FreeBlock(state, sizeof(RoutineState));
}
}  // namespace detail

RoutineState* RoutineHandle::State() const { return static_cast<RoutineState*>(state); }

// --- Routine -----------------------------------------------------------------

void Routine::promise_type::DropNested() {
    if (ownedNested) {
        ownedNested.destroy();
        ownedNested = {};
    }
}

std::suspend_always Routine::promise_type::yield_value(Routine&& nested) {
    DropNested();
    ownedNested = nested.Release();
    current = NestedRoutine{ownedNested ? ownedNested.address() : nullptr};
    return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (frame) frame.destroy();
        frame = std::exchange(other.frame, {});
        abandoned = other.abandoned;
    }
    return *this;
}

Routine::~Routine() {
    if (frame) frame.destroy();
}

constinit const YieldValue Routine::NO_VALUE{};

void Routine::RethrowError() { std::rethrow_exception(std::exchange(frame.promise().error, nullptr)); }

bool Routine::Done() const { return !frame || abandoned || frame.done() || frame.promise().Abandoned(); }

Routine Routine::Empty() { co_return; }

// --- RoutineScheduler ----------------------------------------------------------

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

void RoutineScheduler::SetClock(int64_t f, double t, double rt) {
    frame = f;
    time = t;
    realtime = rt;
}

RoutineHandle RoutineScheduler::Start(Object* host, Routine routine) {
    auto* state = new (AllocateBlock(sizeof(RoutineState))) RoutineState;
    RoutineHandle handle(state);
    state->host = Ref<Object>(host);
    state->hostKey = host;
    if (!routine.Valid()) {
        state->running = false;
        return handle;
    }
    // The frame is owned through `root` from here on; Finish destroys it.
    state->root = state->top = Routine::Handle::from_address(routine.Release().address());
    running.push_back(handle);
    if (host) ++HostCount(host);
    Advance(*state);
    return handle;
}

int& RoutineScheduler::HostCount(const Object* host) {
    if (host != countedHost) {
        countedHost = host;
        countedHostCount = &hostCounts[host];
    }
    return *countedHostCount;
}

void RoutineScheduler::ForgetHost(const Object* host) {
    hostCounts.erase(host);
    if (host == countedHost) countedHost = nullptr, countedHostCount = nullptr;
}

namespace {
// Kept out of Advance, so the resume path stays small.
[[gnu::cold, gnu::noinline]] void ReportError(const RoutineState& state, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {}
    Log::Error(what + " (in a routine on '" + state.HostName() + "')", state.host.get());
}
}  // namespace

void RoutineScheduler::Advance(RoutineState& state) {
    state.executing = true;
    bool finished = false;
    bool failed = false;
    for (int guard = 0;; ++guard) {
        if (guard >= MAX_IMMEDIATE_RESUMES) {
            // Made no progress within the frame: wait a frame and try again.
            state.wait = WaitKind::Frame;
            state.yieldFrame = frame;
            break;
        }
        if (state.stopRequested) break;
        Routine::Handle top = state.top;
        Routine::promise_type& promise = top.promise();
        if (promise.Abandoned() || top.done()) {
            if (!state.Pop()) {
                finished = true;
                break;
            }
            continue;
        }
        top.resume();
        if (promise.error) {
            ReportError(state, std::exchange(promise.error, nullptr));
            failed = true;
            break;
        }
        if (top.done()) {
            if (!state.Pop()) {
                finished = true;
                break;
            }
            continue;
        }
        const YieldValue& value = promise.current;
        switch (value.index()) {
            case IndexOf<NestedRoutine>(): {
                if (void* nested = std::get<NestedRoutine>(value).frame)
                    state.Push(Routine::Handle::from_address(nested));
                continue;
            }
            case IndexOf<RoutineHandle>(): {
                const RoutineHandle& handle = std::get<RoutineHandle>(value);
                if (!handle.IsRunning()) continue;
                state.wait = WaitKind::Handle;
                state.awaited = handle;
                handle.State()->AddWaiter(&state);
                break;
            }
            case IndexOf<WaitForSeconds>():
                state.wait = WaitKind::Seconds;
                state.resumeAt = time + std::get<WaitForSeconds>(value).seconds;
                break;
            case IndexOf<WaitForSecondsRealtime>():
                state.wait = WaitKind::Realtime;
                state.resumeAt = realtime + std::get<WaitForSecondsRealtime>(value).seconds;
                break;
            case IndexOf<WaitUntil>(): state.wait = WaitKind::Until; break;
            default: state.wait = WaitKind::Frame; break;  // nothing, or a plain value
        }
        state.yieldFrame = frame;
        break;
    }
    state.executing = false;
    if (finished || failed || state.stopRequested) Finish(state);
}

bool RoutineScheduler::ReadyOrFail(RoutineState& state) {
    try {
        return Ready(state);
    } catch (const std::exception& e) {
        // A wait predicate that threw ends its routine like an error inside it.
        Log::Error(std::string(e.what()) + " (in a routine on '" + state.HostName() + "')", state.host.get());
        Finish(state);
        return false;
    }
}

bool RoutineScheduler::Ready(const RoutineState& state) const {
    if (!state.running || state.executing) return false;
    switch (state.wait) {
        case WaitKind::Frame: return frame > state.yieldFrame;
        case WaitKind::Seconds: return frame > state.yieldFrame && time >= state.resumeAt;
        case WaitKind::Realtime: return frame > state.yieldFrame && realtime >= state.resumeAt;
        case WaitKind::Until: {
            if (frame <= state.yieldFrame) return false;
            const auto& until = std::get<WaitUntil>(state.top.promise().current);
            return !until.predicate || until.predicate();
        }
        case WaitKind::Handle: return !state.awaited.IsRunning();
    }
    return false;
}

void RoutineScheduler::Finish(RoutineState& state) {
    if (!state.running) return;
    state.running = false;
    if (RoutineState* awaited = state.awaited.State()) {
        awaited->RemoveWaiter(&state);
        state.awaited = RoutineHandle();
    }
    // Destroying the root frame destroys the nested frames it owns.
    if (state.root) {
        Routine::Handle rootFrame = std::exchange(state.root, {});
        state.nested.clear();
        state.top = {};
        rootFrame.destroy();
    }
    // Waiters are running (they leave the list when they end); those of a
    // routine that ends during a pass resume in it.
    const auto release = [&](RoutineState* w) {
        if (inPass) readyQueue.push_back(RoutineHandle(w));
    };
    if (RoutineState* w = std::exchange(state.waiter, nullptr)) release(w);
    for (RoutineState* w : state.moreWaiters) release(w);
    state.moreWaiters.clear();
    if (state.hostKey) {
        int& count = HostCount(state.hostKey);
        if (--count <= 0) ForgetHost(state.hostKey);
    }
    reapPending = true;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    RoutineState* state = handle.State();
    if (!state || !state->running) return;
    if (state->executing) {
        state->stopRequested = true;
        return;
    }
    Finish(*state);
}

void RoutineScheduler::StopAll(const Object* host) {
    // Most objects host no routine: answered without a scan.
    if (!host || !hostCounts.count(host)) return;
    const size_t count = running.size();
    for (size_t i = 0; i < count && i < running.size(); ++i) {
        const RoutineHandle s = running[i];
        if (s.IsRunning() && s.State()->hostKey == host) Stop(s);
    }
}

// Waiting a frame or for a handle, the common cases, is decided here without
// a call; the other waits may run a predicate, which can throw.
inline bool RoutineScheduler::ReadyToResume(RoutineState& state) {
    switch (state.wait) {
        case WaitKind::Frame: return state.running && !state.executing && frame > state.yieldFrame;
        case WaitKind::Handle: return state.running && !state.executing && !state.awaited.IsRunning();
        default: return ReadyOrFail(state);
    }
}

void RoutineScheduler::Tick() {
    inPass = true;
    const size_t count = running.size();
    // Entries stay in `running` until Reap, so the pointers hold for the pass
    // even when a resumed routine starts others.
    for (size_t i = 0; i < count; ++i) {
        RoutineState* state = running[i].State();
        if (ReadyToResume(*state)) Advance(*state);
    }
    // Routines that waited on one that ended during this pass resume in it.
    // The queue owns its entries until it is cleared, so the state outlives a
    // push that moves the queue's storage.
    for (size_t i = 0; i < readyQueue.size() && i < static_cast<size_t>(MAX_IMMEDIATE_RESUMES); ++i) {
        RoutineState* state = readyQueue[i].State();
        if (ReadyToResume(*state)) Advance(*state);
    }
    readyQueue.clear();
    inPass = false;
    Reap();
}

void RoutineScheduler::Reap() {
    if (!reapPending) return;
    reapPending = false;
    std::erase_if(running, [](const RoutineHandle& s) { return !s.IsRunning(); });
}

void RoutineScheduler::StopEverything() {
    // Stopping can start nothing new that must survive; repeat until empty.
    while (!running.empty()) {
        const std::vector<RoutineHandle> all = running;
        for (const RoutineHandle& s : all) Finish(*s.State());
        Reap();
        std::erase_if(running, [](const RoutineHandle& s) { return !s.IsRunning(); });
    }
    hostCounts.clear();
    countedHost = nullptr;
    countedHostCount = nullptr;
    readyQueue.clear();
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(running.begin(), running.end(), [](const RoutineHandle& s) { return s.IsRunning(); }));
}

}  // namespace Loomwork::Platform
