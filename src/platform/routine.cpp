/*
 * Runs coroutines across frames. Start resumes a routine at once up to its first wait, and each
 * Tick resumes those whose wait is over, judged against the values last given to SetClock, which
 * therefore has to be called before Tick. A routine that yields another is run as a stack of
 * frames, the innermost on top. Finish ends a routine and destroys its frames but leaves its entry
 * in `running`; Reap removes such entries once the pass is over.
 */
#include "platform/routine.hpp"

#include <algorithm>
#include <string>

#include "platform/log.hpp"
#include "platform/scene_object.hpp"

namespace Loomwork::Platform {

namespace {
// A routine that keeps finishing its waits within one resume (nested routines
// that end at once, handles already ended) is cut off here and resumed next
// frame, so authoring mistakes cannot hang a frame.
constexpr int MAX_IMMEDIATE_RESUMES = 100000;
}  // namespace

// What a suspended routine is waiting for; Ready has one test for each.
enum class WaitKind { Frame, Seconds, Realtime, Until, Handle };

// The scheduler's record of one routine, shared with the handles given out, so a handle can still
// be asked about a routine that has ended.
class RoutineState {
public:
    Routine root;
    std::vector<Routine::Handle> stack;  // frames being run; stack[0] is the root's
    Ref<Object> host;
    const Object* hostKey = nullptr;
    // Copied at the start, so error messages can name the host even after it is gone.
    std::string hostName;

    WaitKind wait = WaitKind::Frame;
    // The frame in which the routine last suspended; all waits but Handle need a later one.
    int64_t yieldFrame = 0;
    double resumeAt = 0;
    // The routine this one waits for. It is held strongly, while `waiters` points back weakly, so
    // the back links alone keep no state alive.
    std::shared_ptr<RoutineState> awaited;
    std::vector<std::weak_ptr<RoutineState>> waiters;

    std::weak_ptr<RoutineState> self;
    bool running = true;
    // Set while Advance is resuming this routine. Its frames must not be destroyed then, so Stop
    // only sets `stopRequested`, and Advance finishes the routine when it gets control back.
    bool executing = false;
    bool stopRequested = false;

    explicit RoutineState(Routine r) : root(std::move(r)) {}
};

// --- Routine -----------------------------------------------------------------

void Routine::promise_type::DropNested() {
    if (ownedNested) {
        ownedNested.destroy();
        ownedNested = {};
    }
}

std::suspend_always Routine::promise_type::yield_value(Routine&& nested) {
    // The promise owns one nested routine at a time: a finished one stays allocated until the next
    // is yielded or the owner goes.
    DropNested();
    ownedNested = nested.Release();
    // Only the address goes to the scheduler, ownership stays in `ownedNested`. An empty routine
    // gives null, which Advance skips.
    current = NestedRoutine{ownedNested ? ownedNested.address() : nullptr};
    return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (frame) frame.destroy();
        // Leaves the source without a frame, so only one Routine destroys it.
        frame = std::exchange(other.frame, {});
        abandoned = other.abandoned;
    }
    return *this;
}

Routine::~Routine() {
    if (frame) frame.destroy();
}

// Steps a routine by hand, without the scheduler. It resumes this frame alone: a nested routine it
// yields is left in Current for the caller to run.
bool Routine::MoveNext() {
    if (!frame || abandoned || frame.done()) return false;
    if (frame.promise().Abandoned()) {
        abandoned = true;
        return false;
    }
    frame.resume();
    if (std::exception_ptr e = frame.promise().error) {
        // Cleared before rethrowing, so the promise no longer holds an error that has been passed
        // on.
        frame.promise().error = nullptr;
        std::rethrow_exception(e);
    }
    return !frame.done();
}

const YieldValue& Routine::Current() const {
    static const YieldValue none;
    return frame ? frame.promise().current : none;
}

bool Routine::Done() const { return !frame || abandoned || frame.done() || frame.promise().Abandoned(); }

Routine Routine::Empty() { co_return; }

bool RoutineHandle::IsRunning() const { return state && state->running; }

// --- RoutineScheduler ----------------------------------------------------------

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

void RoutineScheduler::SetClock(int64_t f, double t, double rt) {
    frame = f;
    time = t;
    realtime = rt;
}

RoutineHandle RoutineScheduler::Start(Object* host, Routine routine) {
    auto state = std::make_shared<RoutineState>(std::move(routine));
    state->host = Ref<Object>(host);
    state->hostKey = host;
    state->self = state;
    if (auto* c = dynamic_cast<Component*>(host))
        state->hostName = c->sceneObject().name;
    else if (host)
        state->hostName = host->name;
    // A routine without a frame yields a handle that is not running, and is entered in no list.
    if (!state->root.Valid()) {
        state->running = false;
        return RoutineHandle(state);
    }
    state->stack.reserve(4);
    state->stack.push_back(Routine::Handle::from_address(state->root.Release().address()));
    // The frame is owned through `stack[0]` from here on; Finish destroys it.
    running.push_back(state);
    // The host's address serves as a key for StopAll; the entry is weak and does not keep the
    // routine alive.
    if (host) byHost[host].push_back(state);
    Advance(*state);
    return RoutineHandle(state);
}

// Resumes the top frame again and again until the routine has to wait, ends, fails or is stopped.
// Nested calls and returns cost no frame: pushing or popping just goes round the loop, so a parent
// continues in the same pass in which its nested routine ends.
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
        // Checked before each resume, as the code just run may have asked for its own routine to
        // stop.
        if (state.stopRequested) break;
        Routine::Handle top = state.stack.back();
        Routine::promise_type& promise = top.promise();
        if (promise.Abandoned() || top.done()) {
            if (state.stack.size() == 1) {
                finished = true;
                break;
            }
            state.stack.pop_back();
            continue;
        }
        top.resume();
        // An error in a nested routine is not handed to the parent that yielded it; it is logged
        // and ends the whole stack.
        if (promise.error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            promise.error = nullptr;
            Log::Error(what + " (in a routine on '" + state.hostName + "')", state.host.get());
            failed = true;
            break;
        }
        if (top.done()) {
            if (state.stack.size() == 1) {
                finished = true;
                break;
            }
            state.stack.pop_back();
            continue;
        }
        const YieldValue& value = promise.current;
        if (const auto* nested = std::get_if<NestedRoutine>(&value)) {
            if (nested->frame) state.stack.push_back(Routine::Handle::from_address(nested->frame));
            continue;
        }
        if (const auto* handle = std::get_if<RoutineHandle>(&value)) {
            // Waiting for a routine that has already ended costs nothing; the loop goes straight
            // on.
            if (!handle->IsRunning()) continue;
            state.wait = WaitKind::Handle;
            state.awaited = handle->State();
            state.awaited->waiters.push_back(state.self);
            break;
        }
        state.yieldFrame = frame;
        if (const auto* w = std::get_if<WaitForSeconds>(&value)) {
            state.wait = WaitKind::Seconds;
            // At time 2.0 a wait of 0.5 gives 2.5, and the first Tick at or past that time
            // resumes. A wait of 0 still takes until the next frame.
            state.resumeAt = time + w->seconds;
        } else if (const auto* r = std::get_if<WaitForSecondsRealtime>(&value)) {
            state.wait = WaitKind::Realtime;
            state.resumeAt = realtime + r->seconds;
        } else if (std::holds_alternative<WaitUntil>(value)) {
            state.wait = WaitKind::Until;
        } else {
            state.wait = WaitKind::Frame;
        }
        break;
    }
    state.executing = false;
    // Done last, because Finish destroys the frames that the loop above was using.
    if (finished || failed || state.stopRequested) Finish(state);
}

bool RoutineScheduler::ReadyOrFail(RoutineState& state) {
    try {
        return Ready(state);
    } catch (const std::exception& e) {
        // A wait predicate that threw ends its routine like an error inside it.
        Log::Error(std::string(e.what()) + " (in a routine on '" + state.hostName + "')", state.host.get());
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
            // Tested first, so the predicate is not called in the frame that yielded it. The
            // predicate lives in the suspended top frame's promise; an empty one counts as true.
            if (frame <= state.yieldFrame) return false;
            const auto& until = std::get<WaitUntil>(state.stack.back().promise().current);
            return !until.predicate || until.predicate();
        }
        // No frame test here: the waiter may go on in the same frame in which the awaited routine
        // ended.
        case WaitKind::Handle: return !state.awaited || !state.awaited->running;
    }
    return false;
}

void RoutineScheduler::Finish(RoutineState& state) {
    if (!state.running) return;
    // Cleared before the frames are destroyed, so a nested call to Finish, for instance from a
    // destructor in the frame, returns at once.
    state.running = false;
    state.awaited.reset();
    // Destroying the root frame destroys the nested frames it owns.
    if (!state.stack.empty()) {
        Routine::Handle rootFrame = state.stack.front();
        state.stack.clear();
        rootFrame.destroy();
    }
    for (const auto& w : state.waiters) {
        // Only a running pass needs the queue. Outside one, the next Tick finds the waiter through
        // the Handle test in Ready.
        if (auto waiter = w.lock(); waiter && waiter->running && inPass) readyQueue.push_back(waiter);
    }
    state.waiters.clear();
    // The entry itself stays for now, since Tick may be holding plain pointers to it.
    reapPending = true;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    const auto& state = handle.State();
    if (!state || !state->running) return;
    if (state->executing) {
        state->stopRequested = true;
        return;
    }
    Finish(*state);
}

void RoutineScheduler::StopAll(const Object* host) {
    auto it = byHost.find(host);
    if (it == byHost.end()) return;
    // Taken out of the map first, so code run by stopping a routine can change `byHost` without
    // disturbing this loop.
    auto states = std::move(it->second);
    byHost.erase(it);
    for (const auto& w : states) {
        if (auto s = w.lock()) Stop(RoutineHandle(s));
    }
}

void RoutineScheduler::Tick() {
    inPass = true;
    // Fixed before the pass: routines started during it are appended behind this count and have
    // already been advanced by Start.
    const size_t count = running.size();
    // Entries stay in `running` until Reap, so the pointers hold for the pass
    // even when a resumed routine starts others.
    for (size_t i = 0; i < count; ++i) {
        RoutineState* state = running[i].get();
        if (ReadyOrFail(*state)) Advance(*state);
    }
    // Routines that waited on one that ended during this pass resume in it.
    for (size_t i = 0; i < readyQueue.size() && i < static_cast<size_t>(MAX_IMMEDIATE_RESUMES); ++i) {
        // If A waits for B and stands before it in `running`, A was passed over above and is
        // resumed here. If A stands after B, it has already gone on, and the readiness test sorts
        // out its leftover entry. The pointer is copied because resuming can grow the queue.
        std::shared_ptr<RoutineState> state = readyQueue[i];
        if (ReadyOrFail(*state)) Advance(*state);
    }
    readyQueue.clear();
    inPass = false;
    Reap();
}

void RoutineScheduler::Reap() {
    if (!reapPending) return;
    reapPending = false;
    std::erase_if(running, [](const std::shared_ptr<RoutineState>& s) { return !s->running; });
    for (auto it = byHost.begin(); it != byHost.end();) {
        std::erase_if(it->second, [](const std::weak_ptr<RoutineState>& w) {
            auto s = w.lock();
            return !s || !s->running;
        });
        it = it->second.empty() ? byHost.erase(it) : std::next(it);
    }
}

void RoutineScheduler::StopEverything() {
    // Stopping can start nothing new that must survive; repeat until empty.
    while (!running.empty()) {
        // Works on a copy, since destroying a frame can run code that starts another routine and
        // so changes `running`.
        auto all = running;
        for (auto& s : all) Finish(*s);
        Reap();
        std::erase_if(running, [](const std::shared_ptr<RoutineState>& s) { return !s->running; });
    }
    byHost.clear();
    readyQueue.clear();
}

size_t RoutineScheduler::RunningCount() const {
    // Ended routines can linger until Reap, so the list's size would be too high.
    return static_cast<size_t>(std::count_if(running.begin(), running.end(),
                                             [](const std::shared_ptr<RoutineState>& s) { return s->running; }));
}

}  // namespace Loomwork::Platform
