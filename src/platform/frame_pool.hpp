// A small-block cache for the memory of routine frames, their scheduler state
// and step wrappers: starting a routine then reuses the blocks of routines
// that ended instead of going to the general allocator. Per thread, in size
// classes of 64 bytes up to 2 KiB; larger blocks go straight to operator new.
// Sanitizer builds bypass the cache so every block stays visible to the checker.
//
// Taking and returning a cached block is inline (sizes are mostly known at
// compile time, so the class folds to a constant); filling an empty class and
// trimming a full one are out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Loomwork::Platform {

namespace detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool BLOCK_CACHE = false;
#else
inline constexpr bool BLOCK_CACHE = true;
#endif

inline constexpr std::size_t BLOCK_GRANULE = 64;
inline constexpr std::size_t BLOCK_CLASSES = 32;  // up to 2 KiB
inline constexpr uint32_t MAX_CACHED_PER_CLASS = 4096;

struct FreeBlockNode {
    FreeBlockNode* next;
};

// This thread's free lists. Constant-initialised and trivially destructible,
// so reaching it costs no initialisation check; the blocks it holds are
// handed back to the system at thread exit by a guard registered when the
// first block is made (see frame_pool.cpp).
struct BlockCache {
    FreeBlockNode* heads[BLOCK_CLASSES];
    uint32_t counts[BLOCK_CLASSES];
};
extern constinit thread_local BlockCache BLOCKS;

constexpr std::size_t BlockClassOf(std::size_t size) { return (size == 0 ? 0 : size - 1) / BLOCK_GRANULE; }

void* MakeBlock(std::size_t size);
void ReleaseBlock(void* block, std::size_t size) noexcept;

}  // namespace detail

inline void* AllocateBlock(std::size_t size) {
    using namespace detail;
    const std::size_t c = BlockClassOf(size);
    if (BLOCK_CACHE && c < BLOCK_CLASSES) {
        if (FreeBlockNode* node = BLOCKS.heads[c]) {
            BLOCKS.heads[c] = node->next;
            --BLOCKS.counts[c];
            return node;
        }
    }
    return MakeBlock(size);
}

inline void FreeBlock(void* block, std::size_t size) noexcept {
    using namespace detail;
    const std::size_t c = BlockClassOf(size);
    if (block && BLOCK_CACHE && c < BLOCK_CLASSES && BLOCKS.counts[c] < MAX_CACHED_PER_CLASS) {
        auto* node = static_cast<FreeBlockNode*>(block);
        node->next = BLOCKS.heads[c];
        BLOCKS.heads[c] = node;
        ++BLOCKS.counts[c];
        return;
    }
    ReleaseBlock(block, size);
}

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
