#include "vt/cell_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NUVO_CELL_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define NUVO_CELL_POOL_OFF 1
#endif
#endif

namespace vt::cell_pool {

namespace {

// Rows narrower than this are few bytes and go to the heap; wider ones than the
// largest are rare enough not to need a class of their own.
constexpr std::size_t kSmallest = 512;
constexpr std::size_t kLargest = 256 << 10;
constexpr std::size_t kGranule = 256;
constexpr std::size_t kRegion = 8 << 20;
// The first region holds the screens of the first sessions: small, and on the
// way to the first frame, where zeroing whole huge pages would cost more than
// the few page faults its rows take.
constexpr std::size_t kFirstRegion = 2 << 20;
constexpr std::size_t kHugePage = 2 << 20;
constexpr std::size_t kPage = 4096;
// Free rows whose pages stay committed for reuse; the pages of any beyond go back.
constexpr std::size_t kKeptFree = 8 << 20;

struct Pool {
    std::mutex mutex;
    std::vector<std::vector<void*>> free;  // by size class
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;
    std::size_t regions = 0;
    Usage usage;
};

// Never destroyed: rows may be freed during static destruction.
Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

bool pooled(std::size_t bytes) {
#if defined(NUVO_CELL_POOL_OFF)
    (void)bytes;
    return false;
#else
    return bytes >= kSmallest && bytes <= kLargest;
#endif
}

std::size_t size_class(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }

void new_region(Pool& p) {
    const bool first = p.regions == 0;
    const std::size_t length = first ? kFirstRegion : kRegion;
    void* mapped =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    auto* aligned = reinterpret_cast<std::uint8_t*>((address + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    std::uint8_t* tail = aligned + length;
    const std::size_t tail_length = static_cast<std::size_t>(start + length + kHugePage - tail);
    if (tail_length > 0) ::munmap(tail, tail_length);
    // Huge pages where the kernel offers them on request; without, plain pages.
    (void)::madvise(aligned, length, first ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
    p.regions += 1;
    p.next = aligned;
    p.end = aligned + length;
    p.usage.reserved += length;
}

// Returns the whole pages inside a free row to the kernel; the row's address
// stays reserved, and its next use faults in zeroed pages.
void release_pages(void* block, std::size_t size) {
    const auto from = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kPage - 1);
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace

void* allocate(std::size_t bytes) {
    if (!pooled(bytes)) return ::operator new(bytes);
    const std::size_t c = size_class(bytes);
    const std::size_t size = c * kGranule;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (c < p.free.size() && !p.free[c].empty()) {
        void* block = p.free[c].back();
        p.free[c].pop_back();
        p.usage.free -= size;
        return block;
    }
    if (static_cast<std::size_t>(p.end - p.next) < size) new_region(p);
    void* block = p.next;
    p.next += size;
    return block;
}

void deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (!pooled(bytes)) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = size_class(bytes);
    const std::size_t size = c * kGranule;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    try {
        if (p.free.size() <= c) p.free.resize(c + 1);
        p.free[c].push_back(block);
    } catch (const std::bad_alloc&) {
        return;  // no room to remember it: the row's bytes stay unused
    }
    p.usage.free += size;
    if (p.usage.free > kKeptFree) release_pages(block, size);
}

Usage usage() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.usage;
}

}  // namespace vt::cell_pool
