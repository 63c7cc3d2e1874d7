// Value handles for what the engine services own and the scene does not:
// bodies, shapes, navigation agents, playables. A handle is a slot index and
// the generation the slot had when it was handed out: a plain value, copied
// freely, with no link to the thing and no reference count. The SlotPool that
// owns the things tells a live handle from a stale one: freeing a slot bumps
// its generation, so every handle to the freed thing reads invalid, also once
// the slot holds something new.
//
// Authored references between scene objects and components use Ref<T>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Loomwork::Platform {

// `Tag` keeps the handles of different kinds apart: with
// `using BodyHandle = Handle<struct BodyTag>;` a body handle is no shape
// handle. A default-constructed handle is the null handle.
template <class Tag>
struct Handle {
    uint32_t index = 0;       // the slot's index plus one; 0 is null
    uint32_t generation = 0;  // live slots start at 1, so a null handle never matches

    constexpr bool IsNull() const { return index == 0; }
    constexpr explicit operator bool() const { return index != 0; }
    friend constexpr bool operator==(Handle, Handle) = default;
};

// Owns things of type T in slots and hands out handles to them. Freed slots
// are reused, last freed first, under the next generation; a slot whose
// generation would wrap round is retired instead, so no stale handle ever
// validates again. Slot order is creation order where no slot was reused, and
// the same from run to run in any case. A handle names a slot, not a pool: one
// from another pool of the same kind is not detected.
template <class T, class Tag = T>
class SlotPool {
public:
    using HandleType = Handle<Tag>;

    // A new thing built from `args`, in a free slot or a new one.
    template <class... Args>
    HandleType Create(Args&&... args) {
        uint32_t index = firstFree;
        if (index != 0) {
            firstFree = slots[index - 1].nextFree;
        } else {
            slots.emplace_back();
            index = static_cast<uint32_t>(slots.size());
        }
        Slot& slot = slots[index - 1];
        slot.value.emplace(std::forward<Args>(args)...);
        ++live;
        return {index, slot.generation};
    }

    bool IsValid(HandleType handle) const { return Find(handle) != nullptr; }

    // The thing, or null for a null, freed or out-of-range handle. The pointer
    // holds until the next Create (which may move the slots).
    T* Get(HandleType handle) {
        const Slot* slot = Find(handle);
        return slot ? &const_cast<Slot*>(slot)->value.value() : nullptr;
    }
    const T* Get(HandleType handle) const {
        const Slot* slot = Find(handle);
        return slot ? &slot->value.value() : nullptr;
    }

    // Destroys the thing and frees its slot; false (and nothing done) when the
    // handle is not valid, so freeing twice is harmless.
    bool Free(HandleType handle) {
        if (!Find(handle)) return false;
        Slot& slot = slots[handle.index - 1];
        slot.value.reset();
        --live;
        if (++slot.generation != 0) {
            slot.nextFree = firstFree;
            firstFree = handle.index;
        }
        return true;
    }

    // Frees every thing; every handle handed out so far reads invalid.
    void Clear() {
        for (uint32_t i = 1; i <= slots.size(); ++i)
            if (slots[i - 1].value) Free({i, slots[i - 1].generation});
    }

    // How many things are live.
    size_t size() const { return live; }
    bool empty() const { return live == 0; }

    // Calls fn(handle, thing) for every live thing in slot order. fn must not
    // create or free.
    template <class F>
    void ForEach(F&& fn) {
        for (uint32_t i = 1; i <= slots.size(); ++i) {
            Slot& slot = slots[i - 1];
            if (slot.value) fn(HandleType{i, slot.generation}, *slot.value);
        }
    }

private:
    struct Slot {
        std::optional<T> value;
        uint32_t generation = 1;
        uint32_t nextFree = 0;  // index of the next free slot, plus one; 0 ends the list
    };

    const Slot* Find(HandleType handle) const {
        if (handle.index == 0 || handle.index > slots.size()) return nullptr;
        const Slot& slot = slots[handle.index - 1];
        return slot.value && slot.generation == handle.generation ? &slot : nullptr;
    }

    std::vector<Slot> slots;
    uint32_t firstFree = 0;  // index of the first free slot, plus one; 0 when none
    size_t live = 0;
};

}  // namespace Loomwork::Platform
