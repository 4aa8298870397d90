// The column layout of RTF tables: cell edges (\cellx, in twips) of every
// row in, column widths and each cell's columns out.
#include "rtf/rtftablelayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace pladeno::rtf {

void PrintTo(const ColumnSpan& s, std::ostream* os)
{
    *os << s.first << ".." << s.last;
}

namespace {

using Edges = std::vector<std::vector<std::optional<int>>>;
using Spans = std::vector<std::vector<ColumnSpan>>;
constexpr std::nullopt_t none = std::nullopt;

struct LayoutCase {
    const char* name;
    Edges edges;
    int maxColumns;
    int count;
    std::vector<int> widths;
    Spans cells;
};

// 65 cells a row, the second row's edges halfway between the first's: too
// many edges to be columns.
Edges interleavedRows()
{
    Edges rows(2);
    for (int i = 1; i <= 65; ++i) {
        rows[0].push_back(i * 100);
        rows[1].push_back(i * 100 + 50);
    }
    return rows;
}

Spans cellsInOrder(int rows, int cells)
{
    Spans spans(static_cast<std::size_t>(rows));
    for (auto& row : spans) {
        for (int k = 0; k < cells; ++k)
            row.push_back({k, k});
    }
    return spans;
}

const LayoutCase kCases[] = {
    {"OneRowEqualCells", {{1000, 2000, 3000}}, 64, 3, {1000, 1000, 1000}, {{{0, 0}, {1, 1}, {2, 2}}}},
    {"CellsWithoutEdgesAreAnInchWide", {{none, none}}, 64, 2, {1440, 1440}, {{{0, 0}, {1, 1}}}},
    {"MissingEdgeFollowsThePreviousCell", {{500, none}}, 64, 2, {500, 1440}, {{{0, 0}, {1, 1}}}},
    {"WideCellSpansTheNarrowCellsOfAnotherRow",
     {{1000, 2000, 3000}, {3000}, {1000, 3000}},
     64, 3, {1000, 1000, 1000},
     {{{0, 0}, {1, 1}, {2, 2}}, {{0, 2}}, {{0, 0}, {1, 2}}}},
    {"RowsOfDifferentWidthsShareTheirEdges",
     {{1000, 3000}, {2000}},
     64, 3, {1000, 1000, 1000},
     {{{0, 0}, {1, 2}}, {{0, 1}}}},
    {"EdgesWithinTwentyTwipsAreOne", {{1000, 2000}, {1010, 2020}}, 64, 2, {1000, 1000}, {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}}},
    {"EdgesTwentyOneTwipsApartAreTwo", {{1000}, {1021}}, 64, 2, {1000, 21}, {{{0, 0}}, {{0, 1}}}},
    // Writers get edges wrong; each cell still keeps a column of its own.
    {"EdgeBeforeThePreviousCellStillGivesAColumn", {{2000, 1000}}, 64, 2, {2000, 21}, {{{0, 0}, {1, 1}}}},
    {"NegativeAndZeroEdges", {{-500, 0}}, 64, 2, {21, 21}, {{{0, 0}, {1, 1}}}},
    {"TooManyEdgesTakeColumnsInOrder", interleavedRows(), 64, 65, {}, cellsInOrder(2, 65)},
    {"ShortRowAmongTooManyEdges", {{100, 200, 300}, {150, 250}}, 3, 3, {}, {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}}}},
    {"NoCells", {{}}, 64, 0, {}, {{}}},
};

TEST(RtfTableLayout, ColumnsFromCellEdges)
{
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ColumnLayout layout = layoutColumns(c.edges, c.maxColumns);
        EXPECT_EQ(layout.count, c.count);
        EXPECT_EQ(layout.widths, c.widths);
        EXPECT_EQ(layout.cells, c.cells);
    }
}

} // namespace
} // namespace pladeno::rtf
