// The RTF document as the parser read it and before it becomes a
// QTextDocument: paragraphs of formatted runs, tables, fonts, colours and
// decoded pictures, as plain values.
#pragma once

#include "rtf/codepages.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pladeno::rtf {

constexpr int kMaxCellsPerRow = 64;
constexpr int kMaxTabs = 16;

enum class Align : std::uint8_t { Left, Center, Right, Justify };
enum class VAlign : std::uint8_t { Normal, Super, Sub };
enum class Underline : std::uint8_t { None, Single, Dotted, Dashed, Wave };

struct CharProps {
    int font = -1;        // -1: the document's default font
    int halfPoints = 0;   // 0: the default size
    int fg = -1;          // colour-table indices; -1: none
    int bg = -1;
    bool bold = false, italic = false, strike = false, hidden = false;
    Underline underline = Underline::None;
    VAlign valign = VAlign::Normal;
    std::uint8_t caps = 0;  // 1: all capitals, 2: small capitals
    // A list label without a size of its own: it takes its paragraph's.
    bool labelSize = false;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    Align align = Align::Left;
    bool rightToLeft = false;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;  // twips
    bool slMult = false;
    bool inTable = false;
    std::uint8_t tabCount = 0;
    std::array<int, kMaxTabs> tabs{};
};

struct Run {
    QString text;
    CharProps chr;
    int picture = -1;  // index into the pictures, or -1 for text
};

struct Paragraph {
    std::vector<Run> runs;
    ParaProps props;
    CharProps mark;  // the formatting of the paragraph mark itself
};

struct CellDef {
    std::optional<int> right;  // twips from the row's start (\cellx), when given
    int shading = -1;          // colour-table index; -1: none
    bool mergeFirst = false, mergeNext = false, vmergeFirst = false, vmergeNext = false;
};

struct Cell {
    std::vector<Paragraph> paragraphs;
    CellDef def;
};

// Never empty: rows are made from the cells read.
struct Row {
    std::vector<Cell> cells;
};

struct Table {
    std::vector<Row> rows;
};

using Block = std::variant<Paragraph, Table>;

struct FontDef {
    std::string nameBytes;  // as written, for the symbol fonts' glyph tables
    QString name;
    int charset = 1;
    int codePage = 0;  // from \cpg; 0: follow the character set
    QFont::StyleHint hint = QFont::AnyStyle;
    // A symbol font whose glyphs the reader turned into Unicode characters.
    // Those are drawn with an ordinary font: the symbol font fontconfig puts
    // in its place here has a symbol encoding, and Qt neither finds them in
    // it nor falls back from it to another font, so they stayed invisible.
    SymbolFont symbols = SymbolFont::None;
};

struct Picture {
    QImage image;  // null: an empty box
    QSizeF size;
};

struct RtfDocument {
    std::vector<Block> blocks;
    std::map<int, FontDef> fonts;
    std::vector<QColor> colors;
    std::vector<Picture> pictures;
    int defaultFont = -1;
    int defaultTab = 720;  // twips
};

} // namespace pladeno::rtf
