/*
 * Exercises a slot pool whose handles carry a slot index and a generation, so that a handle kept
 * after its thing was freed is recognised as stale. Create hands out a handle, and IsValid, Get
 * and Free must each refuse it once it no longer matches its slot. The tests follow handles
 * through creation, freeing and slot reuse, and compare what those calls report at each stage.
 */
#include "platform/base/handle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace Loomwork::Platform {
namespace {

using BodyHandle = Handle<struct BodyTag>;
using ShapeHandle = Handle<struct ShapeTag>;

static_assert(sizeof(BodyHandle) == 8, "a handle is two 32-bit words");
static_assert(std::is_trivially_copyable_v<BodyHandle>);
static_assert(!std::is_convertible_v<BodyHandle, ShapeHandle>, "handles of different kinds do not mix");

// Counts its live instances, to show that freeing destroys the thing.
struct Tracked {
    explicit Tracked(std::string n, int* counter) : name(std::move(n)), live(counter) { ++*live; }
    // The moved-from object still runs its destructor, which decrements, so a move has to
    // increment too. Without that the count would fall too low whenever an instance is moved.
    Tracked(Tracked&& other) noexcept : name(std::move(other.name)), live(other.live) { ++*live; }
    ~Tracked() { --*live; }
    std::string name;
    int* live;
};

TEST(SlotPool, NullHandleIsNeverValid) {
    SlotPool<int, BodyTag> pool;
    const BodyHandle null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null);
    EXPECT_FALSE(pool.IsValid(null));
    pool.Create(7);
    EXPECT_FALSE(pool.IsValid(null)) << "slot 0 taken, still null";
    EXPECT_EQ(pool.Get(null), nullptr);
    EXPECT_FALSE(pool.Free(null));
    EXPECT_EQ(pool.size(), 1u);
}

TEST(SlotPool, FreedHandleReadsInvalidAndItsThingIsDestroyed) {
    // Declared before the pool so that it outlives it: destructors of things still in the pool
    // write through this pointer.
    int live = 0;
    SlotPool<Tracked, BodyTag> pool;
    const BodyHandle a = pool.Create("a", &live);
    const BodyHandle b = pool.Create("b", &live);
    ASSERT_TRUE(pool.IsValid(a));
    EXPECT_EQ(pool.Get(b)->name, "b");
    EXPECT_EQ(live, 2);

    EXPECT_TRUE(pool.Free(a));
    EXPECT_FALSE(pool.IsValid(a));
    EXPECT_EQ(pool.Get(a), nullptr);
    EXPECT_EQ(live, 1) << "freeing destroys the thing at once";
    EXPECT_FALSE(pool.Free(a)) << "a second free does nothing";
    EXPECT_EQ(pool.Get(b)->name, "b") << "the other slot is untouched";
    EXPECT_EQ(pool.size(), 1u);

    pool.Clear();
    EXPECT_FALSE(pool.IsValid(b));
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(pool.empty());
}

TEST(SlotPool, ReusedSlotDoesNotValidateAnOldHandle) {
    SlotPool<std::string, BodyTag> pool;
    const BodyHandle first = pool.Create("first");
    pool.Free(first);
    const BodyHandle second = pool.Create("second");
    EXPECT_EQ(second.index, first.index) << "the freed slot is reused";
    EXPECT_NE(second.generation, first.generation);
    EXPECT_NE(second, first);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_EQ(pool.Get(first), nullptr);
    EXPECT_FALSE(pool.Free(first)) << "a stale handle cannot free the new thing";
    EXPECT_EQ(*pool.Get(second), "second");

    // Many rounds on one slot: only the latest handle is ever valid.
    std::vector<BodyHandle> old{first, second};
    // The list starts with two handles and gains one per round, so it ends with 102, of which the
    // first 101 are stale.
    for (int i = 0; i < 100; ++i) {
        pool.Free(old.back());
        old.push_back(pool.Create("again"));
    }
    for (size_t i = 0; i + 1 < old.size(); ++i) EXPECT_FALSE(pool.IsValid(old[i])) << i;
    EXPECT_TRUE(pool.IsValid(old.back()));
    EXPECT_EQ(pool.size(), 1u);
}

TEST(SlotPool, HandlesOutOfRangeAreInvalidAndSlotsAreVisitedInOrder) {
    SlotPool<int, BodyTag> pool;
    const BodyHandle a = pool.Create(1);
    const BodyHandle b = pool.Create(2);
    const BodyHandle c = pool.Create(3);
    // Index 99 lies past the three slots in use, and generation 0 is refused even on a slot that
    // is occupied.
    EXPECT_FALSE(pool.IsValid(BodyHandle{99, 1}));
    EXPECT_FALSE(pool.IsValid(BodyHandle{a.index, 0}));
    pool.Free(b);
    pool.Free(a);
    // Last freed is reused first: a's slot, then b's.
    const BodyHandle d = pool.Create(4);
    const BodyHandle e = pool.Create(5);
    EXPECT_EQ(d.index, a.index);
    EXPECT_EQ(e.index, b.index);

    std::vector<int> seen;
    pool.ForEach([&](BodyHandle h, int& value) {
        EXPECT_TRUE(pool.IsValid(h));
        seen.push_back(value);
    });
    // The visit follows slot order, not creation order: 4 sits in a's slot, 5 in b's and 3 still
    // in c's.
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 3}));
    EXPECT_TRUE(pool.IsValid(c));
}

}  // namespace
}  // namespace Loomwork::Platform
