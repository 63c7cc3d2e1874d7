// Routines: waits, nesting, stopping and hosts going away.
#include <gtest/gtest.h>

#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {
namespace {

// Drives routines through a real Runtime and records their progress as strings in seen, so that
// order and frame numbers can be compared. A routine started on a host component runs at once to
// its first wait, and Runtime::Tick resumes it when that wait is over. The tests cover the kinds
// of wait, nesting, waiting on another routine's handle, and the ways a routine ends: running out,
// being stopped, throwing, or losing its host or the object whose member it is.
struct Host : Behaviour {};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>();
        rt->AddLogSink(capture);
        // A borrowed pointer into the runtime's scene. It dangles once the object is destroyed or
        // rt is replaced, so a test that replaces rt has to fetch host again.
        host = &SceneObject::Create("host").AddComponent<Host>();
    }
    // Frames of 0.1 s; fixed steps off to keep the frames plain.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Tick(0.1f);
    }
    std::unique_ptr<Runtime> rt;
    // Kept here as well as handed to the runtime, so that a test can read the logged entries.
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    Host* host = nullptr;
    std::vector<std::string> seen;
};

// The coroutine frame keeps the reference to seen, not a copy, so the vector must exist for as
// long as the routine can be resumed.
Routine Steps(std::vector<std::string>& seen) {
    seen.push_back("start");
    co_yield {};
    seen.push_back("frame 1");
    // A plain number is not a count of frames to skip: the routine goes on in the next frame, as
    // after an empty yield.
    co_yield 5;
    seen.push_back("frame 2");
}

TEST_F(RoutineTest, RunsToTheFirstYieldInsideStartThenOneStepAFrame) {
    RoutineHandle h = host->StartCoroutine(Steps(seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_EQ(seen.back(), "frame 1");
    Frames(1);
    EXPECT_EQ(seen.back(), "frame 2");
    // Pushing "frame 2" is the last statement, so the same resume also runs the body to its end.
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, EnumeratorSemantics) {
    // Stepped by hand, with no host or scheduler. The body does not start until the first
    // MoveNext: two yields give two true results, and the third call runs off the end.
    Routine r = Steps(seen);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.Current()));
    EXPECT_TRUE(r.MoveNext());
    EXPECT_TRUE(r.MoveNext());
    // ASSERT rather than EXPECT, because std::get below would throw if another alternative were
    // held.
    ASSERT_TRUE(std::holds_alternative<int>(r.Current()));
    EXPECT_EQ(std::get<int>(r.Current()), 5);
    EXPECT_FALSE(r.MoveNext());
    EXPECT_TRUE(r.Done());
}

Routine WaitThen(std::vector<std::string>& seen, YieldValue wait) {
    co_yield std::move(wait);
    seen.push_back("done at " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, WaitKinds) {
    struct Case {
        const char* name;
        // A factory, so that each wait is made after the runtime has been replaced and flag
        // cleared. The between step runs before each tick, and frame is the frame count the
        // routine must log when it goes on.
        std::function<YieldValue()> wait;
        std::function<void()> between;
        int frame;
    };
    bool flag = false;
    // The wait begins after frame 0 and frames last 0.1 s. At full speed 0.25 s has passed in
    // frame 3 (0.3 s); at half scale a frame adds 0.05 s, so five are needed; the realtime wait
    // takes three at either scale.
    const std::vector<Case> cases = {
        {"seconds", [] { return WaitForSeconds{0.25f}; }, nullptr, 3},
        {"seconds scaled", [] { return WaitForSeconds{0.25f}; }, [] { Time::SetTimeScale(0.5f); }, 5},
        {"realtime ignores scale", [] { return WaitForSecondsRealtime{0.25f}; }, [] { Time::SetTimeScale(0.5f); }, 3},
        {"until", [&] { return WaitUntil{[&] { return flag; }}; }, [&] { flag = Time::frameCount() >= 3; }, 3},
        {"zero seconds waits a frame", [] { return WaitForSeconds{0}; }, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset first, so that the old runtime is gone before the next is built; the assignment
        // alone would construct the new one while the old still existed.
        rt.reset();
        rt = std::make_unique<Runtime>();
        host = &SceneObject::Create("host").AddComponent<Host>();
        seen.clear();
        flag = false;
        rt->Tick(0.1f);  // frame 0
        host->StartCoroutine(WaitThen(seen, c.wait()));
        // Eight ticks are more than the slowest case needs (five), so a wait that never ends fails
        // the size check below instead of looping forever.
        for (int f = 1; f <= 8 && seen.empty(); ++f) {
            if (c.between) c.between();
            rt->Tick(0.1f);
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], "done at " + std::to_string(c.frame));
    }
}

Routine Inner(std::vector<std::string>& seen) {
    seen.push_back("inner start");
    co_yield {};
    seen.push_back("inner end");
}

Routine Outer(std::vector<std::string>& seen) {
    seen.push_back("outer start");
    // Yielding a Routine nests it: it needs no StartCoroutine of its own, and this frame stays
    // suspended until the inner one has ended.
    co_yield Inner(seen);
    seen.push_back("outer resumed at " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, NestedRoutineRunsAtOnceAndTheParentResumesWhenItEnds) {
    rt->Tick(0.1f);
    host->StartCoroutine(Outer(seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"outer start", "inner start"}));
    // In this one frame the inner routine ends and the outer goes on, with no extra frame between
    // them.
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer resumed at 1"}));
}

Routine WaitOn(std::vector<std::string>& seen, RoutineHandle other) {
    // Waits on a routine that was started separately, so several routines could wait on the same
    // handle or the handle may already have ended.
    co_yield other;
    seen.push_back("released at " + std::to_string(Time::frameCount()));
}

Routine Forever() {
    for (;;) co_yield {};
}

// Every form a routine may yield, in an order that switches the kind of the
// last value each time, including back to nothing.
Routine EveryForm(RoutineHandle handle) {
    co_yield {};
    co_yield 3;
    co_yield 4;
    co_yield 2.5f;
    co_yield {};
    co_yield WaitForSeconds{1};
    co_yield handle;
    co_yield 7;
    // A const value cannot be moved from, so yielding it has to copy a ready-made YieldValue.
    const YieldValue relayed = WaitForSecondsRealtime{2};
    co_yield relayed;
    co_yield YieldValue(handle);
    co_yield {};
}

TEST_F(RoutineTest, EachYieldFormLeavesItsValueAsCurrent) {
    RoutineHandle other = host->StartCoroutine(Forever());
    // Stepped by hand, so the waits are only inspected and no time has to pass.
    Routine r = EveryForm(other);
    // Entry i checks yield i of EveryForm, so the two lists must change together. The get_if test
    // comes before std::get so that a wrong alternative gives false instead of throwing.
    const std::vector<std::function<bool(const YieldValue&)>> expected = {
        [](const YieldValue& v) { return std::holds_alternative<std::monostate>(v); },
        [](const YieldValue& v) { return std::get_if<int>(&v) && std::get<int>(v) == 3; },
        [](const YieldValue& v) { return std::get_if<int>(&v) && std::get<int>(v) == 4; },
        [](const YieldValue& v) { return std::get_if<float>(&v) && std::get<float>(v) == 2.5f; },
        [](const YieldValue& v) { return std::holds_alternative<std::monostate>(v); },
        [](const YieldValue& v) { return std::get_if<WaitForSeconds>(&v) && std::get<WaitForSeconds>(v).seconds == 1; },
        [&](const YieldValue& v) { return std::get_if<RoutineHandle>(&v) && std::get<RoutineHandle>(v) == other; },
        [](const YieldValue& v) { return std::get_if<int>(&v) && std::get<int>(v) == 7; },
        [](const YieldValue& v) {
            return std::get_if<WaitForSecondsRealtime>(&v) && std::get<WaitForSecondsRealtime>(v).seconds == 2;
        },
        [&](const YieldValue& v) { return std::get_if<RoutineHandle>(&v) && std::get<RoutineHandle>(v) == other; },
        [](const YieldValue& v) { return std::holds_alternative<std::monostate>(v); },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("yield " + std::to_string(i));
        ASSERT_TRUE(r.MoveNext());
        EXPECT_TRUE(expected[i](r.Current()));
    }
    // The twelfth call: it runs past the last of the eleven yields, which shows that the list
    // above left none out.
    EXPECT_FALSE(r.MoveNext());
    // The handle was copied into the values, not taken: it still works.
    EXPECT_TRUE(other.IsRunning());
    rt->routines().Stop(other);
    EXPECT_FALSE(other.IsRunning());
}

// A wait is yielded by name; the temporary form, which g++ 12 frees twice when
// its frame is destroyed, does not compile.
template <class W>
concept Yieldable = requires(Routine::promise_type& p, W&& wait) {
    // W carries the value category: WaitUntil& is forwarded as a named object and WaitUntil as a
    // temporary, so one expression probes both calls.
    p.yield_value(std::forward<W>(wait));
};
static_assert(Yieldable<WaitUntil&> && !Yieldable<WaitUntil>);

TEST_F(RoutineTest, ANamedWaitHoldingReferencesSurvivesItsHostsDestruction) {
    Ref<Host> self(host);
    std::string text(40, 'x');  // long enough to live on the heap
    // The lambda captures nothing, because a coroutine reaches captures through the closure object
    // and not its own frame. What the wait needs comes in as parameters, which the frame holds
    // itself.
    auto body = [](Ref<Host> h, std::string t) -> Routine {
        // False while the host lives, since t has 40 characters, so the routine is still suspended
        // on this wait when the host is destroyed.
        WaitUntil never([h, t] { return !h || t.empty(); });
        co_yield never;
    };
    RoutineHandle handle = host->StartCoroutine(body(self, text));
    Frames(1);
    Destroy(host->sceneObject());
    Frames(2);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, StoppingReleasesWaitersAndAnEndedHandleDoesNotBlock) {
    RoutineHandle long_ = host->StartCoroutine(Forever());
    host->StartCoroutine(WaitOn(seen, long_));
    Frames(2);
    EXPECT_TRUE(seen.empty());
    host->StopCoroutine(long_);
    EXPECT_FALSE(long_.IsRunning());
    // Frames 0 and 1 have run, so the count reads 2 when the waiter goes on.
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"released at 2"}));

    seen.clear();
    RoutineHandle ended = host->StartCoroutine(Routine::Empty());
    EXPECT_FALSE(ended.IsRunning());
    host->StartCoroutine(WaitOn(seen, ended));
    EXPECT_EQ(seen.size(), 1u);  // nothing to wait for: on at once
}

TEST_F(RoutineTest, DestroyingTheHostEndsItsRoutinesAndReleasesRoutinesWaitingOnThem) {
    Host& other = SceneObject::Create("other").AddComponent<Host>();
    RoutineHandle onHost = host->StartCoroutine(Forever());
    // The waiter is hosted on the other object, so that it outlives the host whose routine it
    // waits for.
    other.StartCoroutine(WaitOn(seen, onHost));
    Frames(1);
    Destroy(host->sceneObject());
    Frames(1);  // destroyed at the end of this frame
    EXPECT_FALSE(onHost.IsRunning());
    Frames(1);
    EXPECT_EQ(seen.size(), 1u);
}

Routine Throws() {
    co_yield {};
    // Thrown after the first yield, so the error arises during a Tick and not inside
    // StartCoroutine.
    throw std::runtime_error("bad step");
}

TEST_F(RoutineTest, AnErrorEndsTheRoutineAndIsLoggedWithItsHost) {
    RoutineHandle h = host->StartCoroutine(Throws());
    // The first frame reaches the throw, which must not escape from Tick. The second would expose
    // a further resume or a repeated log entry, as exactly one is expected.
    Frames(2);
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(capture->entries.size(), 1u);
    EXPECT_EQ(capture->entries[0].level, LogLevel::Error);
    EXPECT_EQ(capture->entries[0].message, "bad step (in a routine on 'host')");
}

struct Counter : Behaviour {
    int ticks = 0;
    // A member coroutine keeps the this pointer in its frame, so resuming it after the Counter is
    // freed would write to freed memory.
    Routine Count() {
        for (;;) {
            ++ticks;
            co_yield {};
        }
    }
};

TEST_F(RoutineTest, AMemberRoutineEndsWithItsObjectEvenWhenHostedElsewhere) {
    Counter& counter = SceneObject::Create("counter").AddComponent<Counter>();
    RoutineHandle h = host->StartCoroutine(counter.Count());  // hosted by another component
    Frames(2);
    // One step inside StartCoroutine and one in each of the two frames.
    EXPECT_EQ(counter.ticks, 3);
    Destroy(counter.sceneObject());
    Frames(2);
    EXPECT_FALSE(h.IsRunning());  // never resumed into a freed object
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndStartOthers) {
    // Captured by reference, because the handle exists only once StartCoroutine has returned. The
    // body reads it after its first yield, when it has been assigned.
    RoutineHandle self;
    auto body = [&]() -> Routine {
        host->StartCoroutine(Inner(seen));
        co_yield {};
        host->StopCoroutine(self);
        seen.push_back("after stop");  // runs to the next suspension, then ends
        co_yield {};
        seen.push_back("never");
    };
    self = host->StartCoroutine(body());
    // More frames than the order needs, so that a routine which wrongly went on would have time to
    // push "never".
    Frames(3);
    // Resumed in start order: the outer routine first.
    EXPECT_EQ(seen, (std::vector<std::string>{"inner start", "after stop", "inner end"}));
}

}  // namespace
}  // namespace Loomwork::Platform
