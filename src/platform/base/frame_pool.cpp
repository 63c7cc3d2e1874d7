#include "platform/base/frame_pool.hpp"

namespace Loomwork::Platform::detail {

constinit thread_local BlockCache BLOCKS{};

namespace {

// Hands the thread's cached blocks back at thread exit. Registered by the
// first block made on a thread: a thread that never made one has none cached.
struct BlockCacheGuard {
    bool armed = false;
    ~BlockCacheGuard() {
        for (FreeBlockNode*& head : BLOCKS.heads)
            while (head) {
                FreeBlockNode* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};
thread_local BlockCacheGuard GUARD;

}  // namespace

void* MakeBlock(std::size_t size) {
    const std::size_t c = BlockClassOf(size);
    if (!BLOCK_CACHE || c >= BLOCK_CLASSES) return ::operator new(size);
    GUARD.armed = true;  // first use on this thread registers its destructor
    return ::operator new((c + 1) * BLOCK_GRANULE);
}

void ReleaseBlock(void* block, std::size_t) noexcept { ::operator delete(block); }

}  // namespace Loomwork::Platform::detail
