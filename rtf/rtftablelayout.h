// The column layout of an RTF table: rows give only each cell's right edge
// (\cellx), and the table's columns are made from the edges of all rows.
#pragma once

#include <optional>
#include <vector>

namespace pladeno::rtf {

// The columns a cell covers, `first` to `last` both included.
struct ColumnSpan {
    int first = 0;
    int last = 0;
    bool operator==(const ColumnSpan&) const = default;
};

struct ColumnLayout {
    int count = 0;
    // Each column's width in twips; empty when the edges are too many to be
    // columns and every row's cells simply take the columns in order.
    std::vector<int> widths;
    std::vector<std::vector<ColumnSpan>> cells;  // per row, per cell
};

// Edges closer than this (in twips) are one column edge.
constexpr int kSameEdge = 20;
// A cell without an edge of its own is this wide (one inch, in twips).
constexpr int kDefaultCellWidth = 1440;

// The columns for rows whose cells end at `rightEdges` (twips from the row's
// start; nullopt where a cell gave none). Columns are the distinct edges of
// all rows, so a cell as wide as two narrower cells of another row covers two
// columns. Every cell keeps at least one column of its own, whatever its edge;
// at most `maxColumns` columns come from edges.
ColumnLayout layoutColumns(const std::vector<std::vector<std::optional<int>>>& rightEdges, int maxColumns);

} // namespace pladeno::rtf
