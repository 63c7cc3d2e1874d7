/*
 * Recycles small blocks through per-thread free lists, one for each 64-byte size class. FreeBlock
 * pushes onto the list that AllocateBlock pops from, so a block must be freed with the size it was
 * requested with.
 */
#include "platform/frame_pool.hpp"

#include <array>

namespace Loomwork::Platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool CACHE = false;
#else
constexpr bool CACHE = true;
#endif

constexpr std::size_t GRANULE = 64;
constexpr std::size_t CLASSES = 32;  // up to 2 KiB
constexpr std::size_t MAX_CACHED_PER_CLASS = 4096;

// The link lives inside the free block itself, so the lists need no memory of their own.
struct FreeBlockNode {
    FreeBlockNode* next;
};

struct Cache {
    std::array<FreeBlockNode*, CLASSES> heads{};
    std::array<std::size_t, CLASSES> counts{};
    ~Cache() {
        for (FreeBlockNode*& head : heads)
            while (head) {
                FreeBlockNode* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};

thread_local Cache cache;

// Rounds up to whole granules: 64 bytes give class 0, 65 give class 1, 2048 give class 31.
std::size_t ClassOf(std::size_t size) { return (size + GRANULE - 1) / GRANULE - 1; }

}  // namespace

void* AllocateBlock(std::size_t size) {
    const std::size_t c = ClassOf(size == 0 ? 1 : size);
    if (!CACHE || c >= CLASSES) return ::operator new(size);
    if (FreeBlockNode* node = cache.heads[c]) {
        cache.heads[c] = node->next;
        --cache.counts[c];
        return node;
    }
    // Allocates the full class size, since any size of the class may reuse the block later.
    return ::operator new((c + 1) * GRANULE);
}

void FreeBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size == 0 ? 1 : size);
    if (!CACHE || c >= CLASSES || cache.counts[c] >= MAX_CACHED_PER_CLASS) {
        ::operator delete(block);
        return;
    }
    auto* node = static_cast<FreeBlockNode*>(block);
    node->next = cache.heads[c];
    cache.heads[c] = node;
    ++cache.counts[c];
}

}  // namespace Loomwork::Platform
