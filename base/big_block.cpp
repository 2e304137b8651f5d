#include "base/big_block.h"

#include <atomic>
#include <cstdlib>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace lumvex {

namespace {

std::atomic<bool> g_hugePages{false};

#ifndef _WIN32
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLarge = std::size_t{512} << 10;
#endif

}  // namespace

void PlaceBigBlocksOnHugePages(bool on) { g_hugePages.store(on, std::memory_order_relaxed); }

void* AllocateBig(std::size_t bytes)
{
#ifndef _WIN32
    if (bytes >= kLarge && g_hugePages.load(std::memory_order_relaxed)) {
        if (bytes > std::size_t(-1) / 2)
            throw std::bad_alloc();
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p)
            throw std::bad_alloc();
        // Only advice: where huge pages are off or short, small pages serve.
        madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
#endif
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

// Both kinds of block are the C library's: free takes either, whatever the
// switch says by now.
void FreeBig(void* block, std::size_t) noexcept { std::free(block); }

}  // namespace lumvex
