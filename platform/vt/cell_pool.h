#pragma once

// Storage for the cells of grid rows. A full scrollback is tens of megabytes
// of rows made one at a time while output floods in; from the general heap
// each 4 KiB page of them costs the reader a page fault, which under a
// hypervisor is most of what filling the scrollback costs. The pool carves
// rows out of 2 MiB-aligned regions that the kernel may back with huge pages
// (all but the first, which holds the first screens and stays small),
// keeps freed rows by size for the next row of the same size (a screen row,
// or a scrollback row kept at a size in eighths of the width, see Row::pack),
// and, once more than a few megabytes of rows are free, hands each page whose
// rows are all free back to the kernel.
//
// Small arrays and sanitizer builds go to the general heap.

#include <cstddef>
#include <new>

namespace vt {

namespace cell_pool {

void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;

// Bytes the pool has taken from the kernel, and bytes of it held in free rows.
struct Usage {
    std::size_t reserved = 0;
    std::size_t free = 0;
};
Usage usage();

}  // namespace cell_pool

template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(cell_pool::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { cell_pool::deallocate(p, n * sizeof(T)); }

    template <class U>
    friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) noexcept {
        return true;
    }
};

}  // namespace vt
