// Row storage comes back for the next row of the same width, and rows built
// on it behave as any vector does.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "vt/cell_pool.h"
#include "vt/row.h"

namespace vt {
namespace {

// Whether rows come from the pool in this build, not from the general heap.
bool rows_pooled() {
    void* probe = cell_pool::allocate(160 * sizeof(Cell));
    const bool pooled = cell_pool::usage().reserved != 0;
    cell_pool::deallocate(probe, 160 * sizeof(Cell));
    return pooled;
}

TEST(CellPool, FreedRowsAreReusedForTheSameWidthOnly) {
    if (!rows_pooled()) GTEST_SKIP() << "rows come from the general heap in this build";
    std::vector<void*> rows;
    for (int i = 0; i < 64; ++i) rows.push_back(cell_pool::allocate(160 * sizeof(Cell)));
    const std::set<void*> first(rows.begin(), rows.end());
    EXPECT_EQ(first.size(), rows.size());
    for (void* r : rows) cell_pool::deallocate(r, 160 * sizeof(Cell));

    // A different width never gets those blocks; the same width gets all of them back.
    void* wider = cell_pool::allocate(200 * sizeof(Cell));
    EXPECT_EQ(first.count(wider), 0U);
    std::set<void*> again;
    for (int i = 0; i < 64; ++i) again.insert(cell_pool::allocate(160 * sizeof(Cell)));
    EXPECT_EQ(again, first);
    for (void* r : again) cell_pool::deallocate(r, 160 * sizeof(Cell));
    cell_pool::deallocate(wider, 200 * sizeof(Cell));
}

// Resident pages among those the blocks span.
std::size_t resident_pages(const std::vector<void*>& blocks, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::set<std::uintptr_t> pages;
    for (void* b : blocks) {
        const auto at = reinterpret_cast<std::uintptr_t>(b);
        for (std::uintptr_t p = at & ~(page - 1); p < at + bytes; p += page) pages.insert(p);
    }
    std::size_t resident = 0;
    for (std::uintptr_t p : pages) {
        unsigned char in = 0;
        if (::mincore(reinterpret_cast<void*>(p), page, &in) == 0 && (in & 1) != 0) ++resident;
    }
    return resident;
}

// Freed rows smaller than a page, of whatever sizes, give their pages back
// once more than a few megabytes of them are free; rows made there again
// keep what is written to them.
TEST(CellPool, FreedRowsGiveTheirPagesBackBeyondAFewMegabytes) {
    if (!rows_pooled()) GTEST_SKIP() << "rows come from the general heap in this build";
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kRows = 16 << 10;  // 40 MiB of 160-cell rows
    // Rows of one width, then (with those freed) of two narrower widths
    // between them, as a scrollback of a resized window or of short lines.
    const std::size_t widths[][2] = {{160, 160}, {100, 60}};
    for (const auto& pair : widths) {
        std::vector<void*> blocks[2];
        for (std::size_t i = 0; i < kRows; ++i) {
            const std::size_t bytes = pair[i % 2] * sizeof(Cell);
            void* b = cell_pool::allocate(bytes);
            std::memset(b, 0x5a, bytes);
            blocks[i % 2].push_back(b);
        }
        for (int k = 0; k < 2; ++k)
            for (void* b : blocks[k]) cell_pool::deallocate(b, pair[k] * sizeof(Cell));
        std::size_t resident = 0;
        for (int k = 0; k < 2; ++k) resident += resident_pages(blocks[k], pair[k] * sizeof(Cell));
        // Of the 40 MiB freed, the 8 MiB kept and the pages shared with rows
        // that other tests of this process keep alive, which a shuffled order
        // may interleave with these: past 2 MiB of them in one run.
        EXPECT_LT(resident * page, std::size_t{16} << 20) << pair[0] << " and " << pair[1] << " cells";
    }

    std::vector<void*> again;
    for (std::size_t i = 0; i < kRows; ++i) again.push_back(cell_pool::allocate(160 * sizeof(Cell)));
    for (std::size_t i = 0; i < again.size(); ++i)
        std::memset(again[i], static_cast<int>(i & 0xff), 160 * sizeof(Cell));
    for (std::size_t i = 0; i < again.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(again[i]);
        ASSERT_EQ(bytes[0], i & 0xff);
        ASSERT_EQ(bytes[160 * sizeof(Cell) - 1], i & 0xff);
    }
    for (void* b : again) cell_pool::deallocate(b, 160 * sizeof(Cell));
}

TEST(CellPool, RowsKeepTheirCellsThroughResetsResizesAndCopies) {
    std::vector<Row> rows(300);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].reset(120 + static_cast<uint32_t>(i % 3) * 40, Cell{});
        for (Cell& c : rows[i].cells) c.ch = static_cast<char32_t>('a' + i % 26);
    }
    // Freed and re-made at other widths, in between those still alive.
    for (std::size_t i = 0; i < rows.size(); i += 2) rows[i].resize(80, Cell{});
    std::vector<Row> copies = rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const uint32_t width = i % 2 == 0 ? 80 : 120 + static_cast<uint32_t>(i % 3) * 40;
        ASSERT_EQ(copies[i].cells.size(), width);
        EXPECT_TRUE(std::all_of(copies[i].cells.begin(), copies[i].cells.end(),
                                [&](const Cell& c) { return c.ch == static_cast<char32_t>('a' + i % 26); }))
            << "row " << i;
    }
}

}  // namespace
}  // namespace vt
