#include "vt/cell_pool.h"

#include <sys/mman.h>

#include <algorithm>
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
// Pages emptied beyond that wait in a batch, so that freeing a whole
// scrollback costs a few calls to the kernel rather than one a page.
constexpr std::size_t kReleaseBatch = 256;

// A region carved into rows, with the number of live rows on each of its
// pages. Rows are smaller than a page, so a page goes back to the kernel only
// once every row on it is free, whatever their sizes.
struct Region {
    std::uint8_t* base = nullptr;
    std::vector<std::uint16_t> live;
};

struct Pool {
    std::mutex mutex;
    std::vector<std::vector<void*>> free;  // by size class
    std::vector<Region> regions;           // by address
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;
    std::vector<std::uint8_t*> emptied;  // pages whose last row went, not yet given back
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
    const bool first = p.regions.empty();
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
    try {
        Region r{aligned, std::vector<std::uint16_t>(length / kPage)};
        const auto at = std::upper_bound(p.regions.begin(), p.regions.end(), aligned,
                                         [](const std::uint8_t* a, const Region& b) { return a < b.base; });
        p.regions.insert(at, std::move(r));
    } catch (...) {
        ::munmap(aligned, length);
        throw std::bad_alloc();
    }
    p.next = aligned;
    p.end = aligned + length;
    p.usage.reserved += length;
}

Region& region_of(Pool& p, const void* block) {
    const auto* at = static_cast<const std::uint8_t*>(block);
    auto it = std::upper_bound(p.regions.begin(), p.regions.end(), at,
                               [](const std::uint8_t* a, const Region& b) { return a < b.base; });
    return *(it - 1);
}

// Gives the emptied pages that are still empty back to the kernel, runs of
// neighbours in one call. Their addresses stay reserved; a row carved there
// again faults in zeroed pages.
void release_emptied(Pool& p) {
    std::sort(p.emptied.begin(), p.emptied.end());
    p.emptied.erase(std::unique(p.emptied.begin(), p.emptied.end()), p.emptied.end());
    std::uint8_t* run = nullptr;
    std::size_t length = 0;
    for (std::uint8_t* page : p.emptied) {
        const Region& r = region_of(p, page);
        if (r.live[static_cast<std::size_t>(page - r.base) / kPage] != 0) continue;
        if (run != nullptr && run + length == page) {
            length += kPage;
            continue;
        }
        if (run != nullptr) (void)::madvise(run, length, MADV_DONTNEED);
        run = page;
        length = kPage;
    }
    if (run != nullptr) (void)::madvise(run, length, MADV_DONTNEED);
    p.emptied.clear();
}

// Counts a row in (+1) or out (-1) of the pages it spans.
void count(Pool& p, void* block, std::size_t size, int delta) {
    Region& r = region_of(p, block);
    const auto offset = static_cast<std::size_t>(static_cast<std::uint8_t*>(block) - r.base);
    for (std::size_t page = offset / kPage; page <= (offset + size - 1) / kPage; ++page) {
        r.live[page] = static_cast<std::uint16_t>(r.live[page] + delta);
        if (r.live[page] != 0 || p.usage.free <= kKeptFree) continue;
        try {
            p.emptied.push_back(r.base + page * kPage);
        } catch (const std::bad_alloc&) {
            continue;  // the page stays committed
        }
        if (p.emptied.size() >= kReleaseBatch) release_emptied(p);
    }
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
        count(p, block, size, +1);
        return block;
    }
    if (static_cast<std::size_t>(p.end - p.next) < size) new_region(p);
    void* block = p.next;
    p.next += size;
    count(p, block, size, +1);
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
    count(p, block, size, -1);
}

Usage usage() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.usage;
}

}  // namespace vt::cell_pool
