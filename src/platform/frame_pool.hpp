// A small-block cache for the memory of routine frames and their scheduler
// state: starting a routine then reuses the blocks of routines that ended
// instead of going to the general allocator. Per thread, in size classes of
// 64 bytes up to 2 KiB; larger blocks go straight to operator new. Sanitizer
// builds bypass the cache so every block stays visible to the checker.
#pragma once

#include <cstddef>
#include <new>

namespace Loomwork::Platform {

void* AllocateBlock(std::size_t size);
void FreeBlock(void* block, std::size_t size) noexcept;

// An allocator over the block cache, for std::allocate_shared.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const { return true; }
};

}  // namespace Loomwork::Platform
