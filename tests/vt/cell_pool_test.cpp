// Row storage comes back for the next row of the same width, and rows built
// on it behave as any vector does.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "vt/cell_pool.h"
#include "vt/row.h"

namespace vt {
namespace {

TEST(CellPool, FreedRowsAreReusedForTheSameWidthOnly) {
    const std::size_t before = cell_pool::usage().reserved;
    std::vector<void*> rows;
    for (int i = 0; i < 64; ++i) rows.push_back(cell_pool::allocate(160 * sizeof(Cell)));
    if (cell_pool::usage().reserved == before && before == 0) {
        for (void* r : rows) cell_pool::deallocate(r, 160 * sizeof(Cell));
        GTEST_SKIP() << "rows come from the general heap in this build";
    }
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
