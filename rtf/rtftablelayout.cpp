/*
 * Turns the right edges of a table's cells into shared columns and works out which columns each
 * cell covers. Each row is first made strictly increasing by rowEdges, then columnEdges merges the
 * rows into one sorted list, and layoutColumns looks each cell's edge up in that list. For rows
 * {1440, 2880} and {2880} the columns end at 1440 and 2880, and the second row's cell covers
 * columns 0 to 1.
 */
#include "rtf/rtftablelayout.h"

#include <algorithm>
#include <cstddef>

namespace pladeno::rtf {
namespace {

// The row's edges made strictly increasing, with room for every cell.
std::vector<int> rowEdges(const std::vector<std::optional<int>>& given)
{
    std::vector<int> edges;
    int last = 0;
    for (const std::optional<int>& right : given) {
        int edge = right.value_or(last + kDefaultCellWidth);
        // Neighbouring edges of a row end up at least 21 twips apart, so two of them cannot merge
        // into one column: after 1440, an edge of 1400 becomes 1461.
        if (edge <= last + kSameEdge)
            edge = last + kSameEdge + 1;
        edges.push_back(edge);
        last = edge;
    }
    return edges;
}

// The distinct edges of all rows, in order.
std::vector<int> columnEdges(const std::vector<std::vector<int>>& rows)
{
    std::vector<int> all;
    for (const std::vector<int>& row : rows)
        all.insert(all.end(), row.begin(), row.end());
    std::sort(all.begin(), all.end());
    std::vector<int> columns;
    for (int e : all) {
        // The distance is taken from the last edge kept, not the last one seen: 100, 115, 130 give
        // the columns 100 and 130.
        if (columns.empty() || e - columns.back() > kSameEdge)
            columns.push_back(e);
    }
    return columns;
}

std::vector<int> widthsOf(const std::vector<int>& columns)
{
    std::vector<int> widths;
    int left = 0;
    for (int e : columns) {
        widths.push_back(e - left);
        left = e;
    }
    return widths;
}

} // namespace

ColumnLayout layoutColumns(const std::vector<std::vector<std::optional<int>>>& rightEdges, int maxColumns)
{
    std::vector<std::vector<int>> edges;
    std::size_t widest = 0;
    for (const auto& row : rightEdges) {
        edges.push_back(rowEdges(row));
        widest = std::max(widest, row.size());
    }
    const std::vector<int> columns = columnEdges(edges);
    const bool byEdges = columns.size() <= static_cast<std::size_t>(std::max(maxColumns, 0));

    ColumnLayout layout;
    layout.count = byEdges ? static_cast<int>(columns.size()) : static_cast<int>(widest);
    if (byEdges)
        layout.widths = widthsOf(columns);
    const int lastColumn = layout.count - 1;
    auto columnOf = [&](int edge) {
        // A kept edge lies at most 20 below the edges merged into it: with columns 100 and 130,
        // edge 115 searches from 95 and finds 100.
        auto it = std::lower_bound(columns.begin(), columns.end(), edge - kSameEdge);
        return static_cast<int>(std::min<std::ptrdiff_t>(it - columns.begin(), lastColumn));
    };
    for (const std::vector<int>& row : edges) {
        std::vector<ColumnSpan>& spans = layout.cells.emplace_back();
        for (std::size_t k = 0; k < row.size(); ++k) {
            const int index = static_cast<int>(k);
            int first = byEdges ? (k == 0 ? 0 : columnOf(row[k - 1]) + 1) : index;
            int last = byEdges ? columnOf(row[k]) : index;
            first = std::min(first, lastColumn);
            last = std::max(last, first);
            spans.push_back(ColumnSpan{first, last});
        }
    }
    return layout;
}

} // namespace pladeno::rtf
