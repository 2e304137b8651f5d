// The programs' own operator new, linked into lumvex-plot and the viewer on
// Linux. Each touches a few large buffers early: the canvas (about 8 MB), the
// graph slots (900 KB), the PNG scan lines, the window's surface. On a virtual
// machine a page fault costs tens of microseconds, and faulting those buffers
// in 4 KiB pages cost a third of an export and, filling the viewer's canvas
// alone, 20-30 ms of its start. So large blocks are placed on 2 MiB
// boundaries and the kernel is asked for huge pages there. Everything else
// goes to malloc as usual, and free releases both kinds. The libraries the
// programs load (Qt among them) allocate through it too; their blocks are
// small, or their own malloc's.
#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLarge = std::size_t{512} << 10;

void* Allocate(std::size_t n)
{
    if (n < kLarge) {
        if (void* p = std::malloc(n ? n : 1))
            return p;
        throw std::bad_alloc();
    }
    const std::size_t rounded = (n + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
    // Only advice: where huge pages are off or short, small pages serve.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
