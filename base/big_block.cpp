#include "base/big_block.h"

#include <cstdint>
#include <cstdlib>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace lumvex {

#ifndef _WIN32
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLarge = std::size_t{512} << 10;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace
#endif

void* AllocateBig(std::size_t bytes)
{
#ifndef _WIN32
    if (bytes >= kLarge) {
        if (bytes > std::size_t(-1) / 2)
            throw std::bad_alloc();
        // The system places a mapping of whole huge pages on their boundaries
        // where it can; elsewhere one huge page more is mapped and trimmed to
        // the boundaries inside.
        const std::size_t rounded = Rounded(bytes);
        auto map = [](std::size_t length) {
            return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        };
        void* mapped = map(rounded);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        std::uintptr_t aligned = reinterpret_cast<std::uintptr_t>(mapped);
        if (aligned % kHugePage != 0) {
            munmap(mapped, rounded);
            mapped = map(rounded + kHugePage);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            const auto start = reinterpret_cast<std::uintptr_t>(mapped);
            aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
            if (aligned > start)
                munmap(mapped, aligned - start);
            if (const std::size_t tail = kHugePage - (aligned - start); tail > 0)
                munmap(reinterpret_cast<void*>(aligned + rounded), tail);
        }
        // Only advice: where huge pages are off or short, small pages serve.
        madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void FreeBig(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#ifndef _WIN32
    if (bytes >= kLarge) {
        munmap(block, Rounded(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}

}  // namespace lumvex
