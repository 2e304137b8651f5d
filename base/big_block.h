// Large blocks the programs touch early: the canvas (about 8 MB), the graph
// slots (900 KB), the PNG encoder's lines. Each is asked for here by name,
// and the global operators new and delete stay the library's own.
//
// A program may have them placed on huge pages (Linux): a block of 512 KiB or
// more then lies on 2 MiB boundaries and the kernel is advised to back it with
// huge pages. lumvex-plot does, at its start: on a virtual machine a page
// fault costs tens of microseconds, and faulting its blocks in 4 KiB pages
// cost a third of an export. The viewer does not: it starts after the machine
// has idled, when the memory a huge page comes from has been handed back to
// the host, and a 2 MiB page then cost 4 ms to first touch where small pages
// cost under 1 ms. Elsewhere, and on Windows, every block comes from malloc.
//
//   PlaceBigBlocksOnHugePages(true);                          // once, at start
//   std::vector<Color, BigBlockAllocator<Color>> pixels(n);   // a container's storage
//   BigBox<GraphSlots> slots;                                 // one large object
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace lumvex {

// Whether blocks of 512 KiB or more go on huge pages from now on (Linux; off
// until a program asks).
void PlaceBigBlocksOnHugePages(bool on);
// At least `bytes`, zeroed or not (never null: std::bad_alloc when there is
// no memory).
void* AllocateBig(std::size_t bytes);
// Frees what AllocateBig gave for the same `bytes`; null is ignored.
void FreeBig(void* block, std::size_t bytes) noexcept;

// A standard allocator over AllocateBig, for a container's one large block.
template <class T>
struct BigBlockAllocator {
    using value_type = T;
    BigBlockAllocator() = default;
    template <class U>
    BigBlockAllocator(const BigBlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateBig(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeBig(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const BigBlockAllocator&, const BigBlockAllocator<U>&) noexcept { return true; }
};

// One T in a big block, owned with value semantics: copies copy the T.
template <class T>
class BigBox {
public:
    BigBox() : p_(Make()) {}
    BigBox(const BigBox& other) : p_(Make(*other.p_)) {}
    BigBox& operator=(const BigBox& other)
    {
        *p_ = *other.p_;
        return *this;
    }
    ~BigBox()
    {
        p_->~T();
        FreeBig(p_, sizeof(T));
    }

    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }

private:
    template <class... Args>
    static T* Make(Args&&... args)
    {
        void* block = AllocateBig(sizeof(T));
        try {
            return ::new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            FreeBig(block, sizeof(T));
            throw;
        }
    }

    T* p_;
};

}  // namespace lumvex
