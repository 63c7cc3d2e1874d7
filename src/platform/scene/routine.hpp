// Routines: C++20 coroutines that yield like enumerators, resumed by the frame loop.
//
//   Routine Blink(Ref<SceneObject> target) {
//       co_yield WaitForSeconds{0.5f};   // game time
//       target->SetActive(false);
//       co_yield {};                     // next frame
//       co_yield Fade(target);           // a nested routine: resume when it ends
//       co_yield 0;                      // a plain value, readable as Current()
//   }
//
// A WaitUntil is yielded by name, never as a temporary:
//     WaitUntil ready([self] { return self->done; });
//     co_yield ready;
// `co_yield WaitUntil{...}` does not compile. g++ 12 destroys the temporaries
// of a co_yield operand a second time when a frame suspended there is
// destroyed, and a temporary predicate capturing objects with destructors
// (Refs, strings) would be freed twice.
//
// A routine whose first parameter is an Object (every member coroutine of an
// object, through its implicit object parameter) is bound to that object: once
// the object is destroyed the routine is never resumed again and counts as ended.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/frame_pool.hpp"
#include "platform/reflection/object.hpp"

namespace Loomwork::Platform {

struct WaitForSeconds {
    float seconds = 0;  // scaled game time
};
struct WaitForSecondsRealtime {
    float seconds = 0;  // unscaled time
};
struct WaitUntil {
    // Explicit, so `co_yield {}` still means "next frame".
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;  // tested once a frame
};

class RoutineState;
class Routine;

// An Object type, checked without requiring completeness of other types (a
// lambda's closure is incomplete inside its own body).
template <class T>
concept BindsRoutine = requires {
    sizeof(T);
}
&&std::is_base_of_v<Object, T>;

namespace detail {
// What handles read of a routine's scheduler state (the rest is private to the
// scheduler): its reference count, plain rather than atomic since routines
// live on the main thread, and whether it still runs.
struct RoutineStateHead {
    uint32_t refs = 0;
    bool running = true;
};
void FreeRoutineState(RoutineStateHead* state) noexcept;
}  // namespace detail

// A routine started on a host: can be waited on (`co_yield handle`) and
// stopped. Handles share the routine's scheduler state; the last one to let
// go frees it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(const RoutineHandle& other) noexcept : state(other.state) { Retain(); }
    RoutineHandle(RoutineHandle&& other) noexcept : state(std::exchange(other.state, nullptr)) {}
    RoutineHandle& operator=(const RoutineHandle& other) noexcept {
        RoutineHandle copy(other);
        std::swap(state, copy.state);
        return *this;
    }
    RoutineHandle& operator=(RoutineHandle&& other) noexcept {
        RoutineHandle taken(std::move(other));
        std::swap(state, taken.state);
        return *this;
    }
    ~RoutineHandle() {
        if (state && --state->refs == 0) detail::FreeRoutineState(state);
    }

    bool IsRunning() const { return state && state->running; }
    bool operator==(const RoutineHandle& other) const { return state == other.state; }
    explicit operator bool() const { return state != nullptr; }
    RoutineState* State() const;

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(detail::RoutineStateHead* shared) noexcept : state(shared) { Retain(); }
    void Retain() noexcept {
        if (state) ++state->refs;
    }

    detail::RoutineStateHead* state = nullptr;
};

// A nested routine yielded by value; the yielding frame owns it.
struct NestedRoutine {
    void* frame = nullptr;  // address of a Routine frame
};

using YieldValue = std::variant<std::monostate, int, float, WaitForSeconds, WaitForSecondsRealtime, WaitUntil,
                                NestedRoutine, RoutineHandle>;

// The alternatives that own nothing; yielding one needs no temporary variant.
template <class T>
concept PlainYield = std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, WaitForSeconds> ||
    std::is_same_v<T, WaitForSecondsRealtime>;

class Routine {
public:
    struct promise_type {
        YieldValue current;
        std::exception_ptr error;
        Ref<Object> owner;
        bool bound = false;
        std::coroutine_handle<promise_type> ownedNested;

        promise_type() = default;
        template <class Self, class... Args>
        requires BindsRoutine<std::remove_cvref_t<Self>> promise_type(Self& self, Args&...)
            : owner(static_cast<Object*>(&self)), bound(true) {}
        template <class Self, class... Args>
        promise_type(Self&, Args&...) {}

        ~promise_type() { DropNested(); }

        // Frames come from the block cache: starting routines in a steady game
        // reuses the frames of routines that ended.
        static void* operator new(std::size_t size) { return AllocateBlock(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { FreeBlock(frame, size); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always yield_value(YieldValue&& value) {
            DropNested();
            // A plain `co_yield {}` after another, the common per-frame case,
            // needs no variant assignment.
            if (value.index() != 0 || current.index() != 0) current = std::move(value);
            return {};
        }
        // Another routine's value relayed as it is (an lvalue: no temporary).
        std::suspend_always yield_value(const YieldValue& value) {
            DropNested();
            current = value;
            return {};
        }
        // A plain value or a timed wait, stored without a variant temporary.
        template <class T>
        requires PlainYield<T> std::suspend_always yield_value(T value) {
            DropNested();
            if (T* held = std::get_if<T>(&current))
                *held = value;
            else
                current.template emplace<T>(value);
            return {};
        }
        std::suspend_always yield_value(Routine&& nested);
        // A named wait: its predicate is moved into the routine, so no
        // temporary of the co_yield operand owns anything.
        std::suspend_always yield_value(WaitUntil& wait) {
            DropNested();
            current = WaitUntil(std::move(wait.predicate));
            wait.predicate = nullptr;
            return {};
        }
        // The temporary form is refused (see the top of this file).
        std::suspend_always yield_value(WaitUntil&& wait) = delete;

        // The bound object, if any, is gone: the frame must not be resumed.
        bool Abandoned() const { return bound && !owner; }

    private:
        void DropNested();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : frame(std::exchange(other.frame, {})), abandoned(other.abandoned) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Resumes the routine once. False when it has ended (also when it was
    // abandoned or is empty). An error raised inside it is rethrown here.
    bool MoveNext() {
        if (!frame || abandoned || frame.done()) return false;
        if (frame.promise().Abandoned()) {
            abandoned = true;
            return false;
        }
        frame.resume();
        if (frame.promise().error) RethrowError();
        return !frame.done();
    }
    // The value of the last yield; empty before the first.
    const YieldValue& Current() const { return frame ? frame.promise().current : NO_VALUE; }
    bool Done() const;
    bool Valid() const { return static_cast<bool>(frame); }
    // Whether MoveNext found the object the routine is bound to destroyed.
    bool Abandoned() const { return abandoned; }

    // A routine that ends at once, for steps with nothing to do.
    static Routine Empty();

    Handle Release() { return std::exchange(frame, {}); }
    static Routine Adopt(Handle h) { return Routine(h); }

private:
    static const YieldValue NO_VALUE;

    explicit Routine(Handle h) : frame(h) {}
    [[noreturn]] void RethrowError();
    Handle frame;
    bool abandoned = false;
};

// Resumes and destroys the frames the routines of the current runtime live in.
// One per Runtime; game code reaches it through Component::StartCoroutine and
// CoroutineHost-style managers.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    // The frame and clock the waits are measured against; set by the loop at
    // the start of every frame.
    void SetClock(int64_t frame, double time, double realtime);

    // Starts `routine` on `host` and runs it up to its first yield before returning.
    RoutineHandle Start(Object* host, Routine routine);
    // Destroys the routine's frames and releases whatever waits on it.
    void Stop(const RoutineHandle& handle);
    void StopAll(const Object* host);
    // One routines pass of the frame loop.
    void Tick();
    void StopEverything();

    size_t RunningCount() const;

private:
    friend class RoutineState;
    void Advance(RoutineState& state);
    void Finish(RoutineState& state);
    bool Ready(const RoutineState& state) const;
    bool ReadyOrFail(RoutineState& state);
    bool ReadyToResume(RoutineState& state);
    void Reap();

    // How many running routines `host` has; the count of the last host asked
    // for is kept at hand, since starts come in runs on one host.
    int& HostCount(const Object* host);
    void ForgetHost(const Object* host);

    std::vector<RoutineHandle> running;
    // How many running routines each host has, so destroying an object that
    // hosts none costs a lookup.
    std::unordered_map<const Object*, int> hostCounts;
    const Object* countedHost = nullptr;
    int* countedHostCount = nullptr;
    std::vector<RoutineHandle> readyQueue;
    bool inPass = false;
    bool reapPending = false;
    // The frame being run, or the last one run between frames: a routine that
    // yields before the first frame resumes in it.
    int64_t frame = -1;
    double time = 0;
    double realtime = 0;
};

}  // namespace Loomwork::Platform
