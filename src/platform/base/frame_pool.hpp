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

// The count of owners of an object shared through BlockShared.
class BlockSharedCount {
    template <class>
    friend class BlockShared;
    uint32_t owners = 0;
};

// Shared ownership of an object of the main thread, counted in the object
// itself (plainly: no atomic operations) and kept in the block cache. T
// derives from BlockSharedCount; BlockShared<T>::Make builds one.
template <class T>
class BlockShared {
public:
    BlockShared() = default;
    BlockShared(std::nullptr_t) {}
    BlockShared(const BlockShared& other) noexcept : object(other.object) { Retain(); }
    BlockShared(BlockShared&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    BlockShared& operator=(BlockShared other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~BlockShared() {
        if (object && --Count() == 0) {
            object->~T();
            FreeBlock(object, sizeof(T));
        }
    }

    template <class... Args>
    static BlockShared Make(Args&&... args) {
        void* block = AllocateBlock(sizeof(T));
        BlockShared made;
        try {
            made.object = new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            FreeBlock(block, sizeof(T));
            throw;
        }
        made.Retain();
        return made;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    uint32_t& Count() const { return static_cast<BlockSharedCount*>(object)->owners; }
    void Retain() noexcept {
        if (object) ++Count();
    }

    T* object = nullptr;
};

}  // namespace Loomwork::Platform
