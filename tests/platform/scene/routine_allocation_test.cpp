// Resuming routines allocates nothing: counted through the global allocation
// functions, which this test executable replaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "platform/scene/runtime.hpp"

namespace {
bool COUNTING = false;
long ALLOCATIONS = 0;
}  // namespace

// The whole family, so that every new and delete of the executable pair up.
namespace {
void* Allocate(std::size_t size) {
    if (COUNTING) ++ALLOCATIONS;
    return std::malloc(size ? size : 1);
}
// Out of line, so that g++ does not inline a delete into a new's caller and
// then mistake the free for a mismatched deallocation.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace Loomwork::Platform {
namespace {

struct Host : Behaviour {
    int steps = 0;
    Routine Inner() {
        for (;;) {
            ++steps;
            co_yield {};
        }
    }
    Routine Outer() {
        co_yield WaitForSeconds{0.05f};
        co_yield Inner();  // the nested frame is made here, before the counted frames
    }
    Routine Plain() {
        for (int i = 0;; ++i) {
            ++steps;
            if (i % 3 == 0)
                co_yield WaitForSeconds{0.02f};
            else
                co_yield i;
        }
    }
};

TEST(RoutineAllocation, ResumingWaitingAndNestedRoutinesAllocatesNothing) {
    Runtime rt;
    Host& host = SceneObject::Create("host").AddComponent<Host>();
    for (int i = 0; i < 100; ++i) {
        host.StartCoroutine(host.Plain());
        host.StartCoroutine(host.Outer());
    }
    RoutineScheduler& scheduler = rt.routines();
    const auto frame = [&](int64_t f) {
        scheduler.SetClock(f, f * 0.02, f * 0.02);
        scheduler.Tick();
    };
    for (int64_t f = 0; f < 5; ++f) frame(f);  // every nested frame exists by now
    const int before = host.steps;
    COUNTING = true;
    for (int64_t f = 5; f < 50; ++f) frame(f);
    COUNTING = false;
    EXPECT_EQ(ALLOCATIONS, 0);
    EXPECT_GT(host.steps, before + 100 * 45);

    // The count is live: a start does allocate (its frame and its state).
    COUNTING = true;
    host.StartCoroutine(host.Plain());
    COUNTING = false;
    EXPECT_GT(ALLOCATIONS, 0);
}

}  // namespace
}  // namespace Loomwork::Platform
