/*
 * Writes the parsed blocks, in order, through one text cursor into the QTextDocument. Pictures are
 * registered as named resources first, so that runs need only refer to them by name. A `fresh`
 * flag travels with the cursor: while it is true, the cursor stands in an empty block that the
 * next paragraph takes over instead of starting another. Tables pass through column layout,
 * placement of cells on that grid, merging in the Qt table and then filling, which uses the same
 * paragraph code with a cursor and flag of its own. Measurements arrive in twips and are turned
 * into bounded pixels on the way.
 */
#include "rtf/rtfbuilder.h"

#include "rtf/rtftablelayout.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace pladeno::rtf {
namespace {

// A twip is 1/1440 inch, so 15 to the pixel means 96 pixels per inch: 720 twips become 48 pixels.
constexpr double kTwipsPerPixel = 15.0;
const QString kBoxResource = QStringLiteral("rtfpict:box");

// `index` is the position in the document's picture list. Registration and use both build the name
// here, so the two agree, and no number can produce the name of the box resource.
QString pictureName(int index)
{
    return QStringLiteral("rtfpict:%1").arg(index);
}

// The bounds are in pixels and apply after the division: -30 twips with bounds 0 and 1000 give 0,
// not -2. `lo` must not exceed `hi`, or std::clamp is undefined.
double pixels(int twips, double lo, double hi)
{
    return std::clamp(twips / kTwipsPerPixel, lo, hi);
}

void setLineHeight(QTextBlockFormat& f, const ParaProps& p)
{
    // Zero means the paragraph asks for no line height, so Qt's own stays in force.
    if (p.sl == 0)
        return;
    if (p.slMult) {
        // As a multiple, 240 is single spacing, so 360 becomes 150 percent. A negative multiple
        // sets nothing.
        if (p.sl > 0)
            f.setLineHeight(std::clamp(p.sl * 100.0 / 240.0, 50.0, 500.0), QTextBlockFormat::ProportionalHeight);
    } else if (p.sl > 0) {
        // A positive height is a minimum: a line with taller text or a picture can still grow.
        f.setLineHeight(pixels(p.sl, 1, 500), QTextBlockFormat::MinimumHeight);
    } else {
        // A negative height is exact; the sign is only the marker for that, so it is removed
        // before conversion. -300 gives a fixed 20 pixels.
        f.setLineHeight(pixels(-p.sl, 1, 500), QTextBlockFormat::FixedHeight);
    }
}

// RTF measures tab stops from the page margin, Qt from where the line
// starts, which for the first line is the left indent plus the first-line
// indent. A hanging indent is a tab stop of its own, so a list's text lines
// up at the left indent after its bullet.
void setTabs(QTextBlockFormat& f, const ParaProps& p)
{
    // Read back from the format rather than from `p`, so the stops fit the margins after bounding.
    // With a left indent of 720 twips and a first-line indent of -360, this is 48 - 24 = 24
    // pixels; a tab at 1440 twips then lands at 96 - 24 = 72, and the hanging indent adds a stop
    // at 24.
    const double lineStart = f.leftMargin() + f.textIndent();
    QList<qreal> stops;
    for (int i = 0; i < p.tabCount; ++i)
        stops.append(pixels(p.tabs[static_cast<std::size_t>(i)], 0, 4000) - lineStart);
    if (f.textIndent() < 0)
        stops.append(-f.textIndent());
    // The hanging indent's stop was added last but may belong before the others.
    std::sort(stops.begin(), stops.end());
    QList<QTextOption::Tab> tabs;
    // Stops at or left of the line's start cannot be reached by a tab and are dropped.
    for (qreal stop : stops) {
        if (stop > 0)
            tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    }
    // With no stops left the property stays unset, so the paragraph uses the default tab distance
    // that build() gives the document.
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
}

QTextBlockFormat blockFormat(const ParaProps& p)
{
    QTextBlockFormat f;
    switch (p.align) {
    case Align::Left: f.setAlignment(Qt::AlignLeft); break;
    case Align::Center: f.setAlignment(Qt::AlignHCenter); break;
    case Align::Right: f.setAlignment(Qt::AlignRight); break;
    case Align::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    // The direction is the paragraph's own, never guessed from its first
    // letters, and \ql and \qr name the left and right edges in either.
    f.setLayoutDirection(p.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Without the absolute flag Qt mirrors left and right alignment in a right-to-left paragraph.
    if (p.rightToLeft)
        f.setAlignment(f.alignment() | Qt::AlignAbsolute);
    // Margins are bounded so that a nonsense value cannot make the layout of
    // a narrow window degenerate.
    f.setLeftMargin(pixels(p.li, 0, 1000));
    f.setRightMargin(pixels(p.ri, 0, 1000));
    // The one measure here that may be negative, for a hanging indent.
    f.setTextIndent(pixels(p.fi, -1000, 1000));
    f.setTopMargin(pixels(p.sb, 0, 500));
    f.setBottomMargin(pixels(p.sa, 0, 500));
    setLineHeight(f, p);
    // Must follow the left margin and text indent, since it reads both from `f`.
    setTabs(f, p);
    return f;
}

QTextTableFormat tableFormat(const ColumnLayout& layout)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(160, 160, 160));
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Widths become shares of the whole, so the table fills the available width while columns keep
    // their proportions: 1000 and 3000 twips give 25 and 75 percent. The sum is a double so that
    // it cannot overflow an int.
    if (!layout.widths.empty()) {
        double total = 0;
        for (int w : layout.widths)
            total += w;
        QList<QTextLength> widths;
        for (int w : layout.widths)
            widths.append(QTextLength(QTextLength::PercentageLength, w * 100.0 / total));
        format.setColumnWidthConstraints(widths);
    }
    return format;
}

// A cell as it goes into the QTextTable.
struct PlacedCell {
    // Points into the Table given to placeCells(), as do the pointers in `extra`, so the placement
    // must not outlive that table.
    const Cell* cell;
    // Column and span count the layout's grid columns, not the row's cells.
    int column;
    int span;
    std::vector<const Cell*> extra;  // cells whose text shows in this one
};

using PlacedRows = std::vector<std::vector<PlacedCell>>;

// Decides for each cell of a row whether it gets a place on the grid or hands its text to the cell
// before. The result has one entry for each table row, even where several cells collapse into one.
// A row's first cell is placed even when it is marked as merged, because there is nothing before
// it to join.
PlacedRows placeCells(const Table& table, const ColumnLayout& layout)
{
    PlacedRows placed(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::vector<PlacedCell>& row = placed[r];
        const std::vector<Cell>& cells = table.rows[r].cells;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const Cell& cell = cells[k];
            const ColumnSpan columns = layout.cells[r][k];
            // `columns.last` is inclusive. If the cell before starts at column 0 and this one
            // covers columns 1 to 2, the span becomes 2 - 0 + 1 = 3.
            if (cell.def.mergeNext && !row.empty()) {
                // Old-style merge: the cell widens the one before.
                row.back().span = columns.last - row.back().column + 1;
                row.back().extra.push_back(&cell);
            } else if (!row.empty() && columns.first < row.back().column + row.back().span) {
                // No room left in the row: the text still shows, in the cell before.
                row.back().extra.push_back(&cell);
            } else {
                // The row is empty or the cell starts at or after the end of the one before, so
                // placed cells do not start inside their neighbour.
                row.push_back(PlacedCell{&cell, columns.first, columns.last - columns.first + 1, {}});
            }
        }
    }
    return placed;
}

// How many rows, from row `r` down, a cell that starts a vertical merge covers.
int rowsCovered(const PlacedRows& placed, std::size_t r, const PlacedCell& cell)
{
    int rows = 1;
    if (!cell.cell->def.vmergeFirst)
        return rows;
    // Counts down until the first row without a continuing cell that starts in the same column;
    // spans are not compared. A start in row 1 with continuations in rows 2 and 3 but none in row
    // 4 gives 3.
    for (std::size_t below = r + 1; below < placed.size(); ++below) {
        auto match = std::find_if(placed[below].begin(), placed[below].end(), [&](const PlacedCell& c) {
            return c.column == cell.column && c.cell->def.vmergeNext;
        });
        if (match == placed[below].end())
            break;
        ++rows;
    }
    return rows;
}

// Runs on the still empty table, before fillCell(), so that merging has no text to combine. Cells
// that cover one row and one column need no call.
void mergeCells(QTextTable& table, const PlacedRows& placed)
{
    for (std::size_t r = 0; r < placed.size(); ++r) {
        for (const PlacedCell& cell : placed[r]) {
            const int rows = rowsCovered(placed, r, cell);
            if (rows > 1 || cell.span > 1)
                table.mergeCells(static_cast<int>(r), cell.column, rows, cell.span);
        }
    }
}

// Keeps references to the parsed document and the target, so both must outlive it. buildDocument()
// makes one for a single build().
class Builder {
public:
    Builder(const RtfDocument& read, QTextDocument& doc) : read_(read), doc_(doc) {}

    void build()
    {
        // Filling the document would otherwise record an undo step for each insertion. Undo is not
        // switched on again here.
        doc_.setUndoRedoEnabled(false);
        // The existing option is copied and changed, so its other settings survive. A default tab
        // of 720 twips becomes 48 pixels.
        QTextOption option = doc_.defaultTextOption();
        option.setTabStopDistance(std::clamp(read_.defaultTab / kTwipsPerPixel, 4.0, 400.0));
        doc_.setDefaultTextOption(option);
        addPictureResources();
        QTextCursor cursor(&doc_);
        // An empty QTextDocument already holds one empty block. Starting as fresh lets the first
        // paragraph use it, so no blank line appears at the top.
        bool fresh = true;
        for (const Block& block : read_.blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block))
                addParagraph(cursor, *paragraph, fresh);
            else
                addTable(cursor, std::get<Table>(block), fresh);
        }
    }

private:
    // A picture without an image gets no resource under its number; addPicture() names the box
    // instead.
    void addPictureResources()
    {
        for (std::size_t i = 0; i < read_.pictures.size(); ++i) {
            const Picture& picture = read_.pictures[i];
            if (!picture.image.isNull())
                doc_.addResource(QTextDocument::ImageResource, QUrl(pictureName(static_cast<int>(i))),
                                 picture.image);
        }
        // One transparent pixel serves all such pictures, since each image format stretches it to
        // that picture's own size.
        QImage box(1, 1, QImage::Format_ARGB32);
        box.fill(Qt::transparent);
        doc_.addResource(QTextDocument::ImageResource, QUrl(kBoxResource), box);
    }

    // Formats repeat run after run; building one (fonts, brushes) costs more
    // than finding it again.
    const QTextCharFormat& charFormat(const CharProps& p)
    {
        // A linear search is enough, because the cache holds at most 64 entries.
        for (const auto& [props, format] : formats_) {
            if (props == p)
                return format;
        }
        // Drops the entry added first, not the one unused for longest.
        if (formats_.size() >= 64)
            formats_.erase(formats_.begin());
        // Adding or erasing can move the entries, so a returned reference holds only until the
        // next call of charFormat().
        formats_.emplace_back(p, makeCharFormat(p));
        return formats_.back().second;
    }

    // Sets just the properties the run asks for. What stays unset is inherited, and does not
    // override a cell's own format when addParagraph() merges this one in.
    QTextCharFormat makeCharFormat(const CharProps& p) const
    {
        QTextCharFormat f;
        // A negative number selects the document's default font. If the number is not in the font
        // table, no family is set.
        const int fontNumber = p.font >= 0 ? p.font : read_.defaultFont;
        auto font = read_.fonts.find(fontNumber);
        // Symbol fonts are tested before the name, as their glyphs are already Unicode and must
        // not be drawn with the named font.
        if (font != read_.fonts.end() && font->second.symbols != SymbolFont::None) {
            setTextFamily(f);
        } else if (font != read_.fonts.end() && !font->second.name.isEmpty()) {
            f.setFontFamilies(QStringList{font->second.name});
            f.setFontStyleHint(font->second.hint);
        }
        // RTF sizes are in half points: 23 gives 11.5 points.
        if (p.halfPoints > 0)
            f.setFontPointSize(p.halfPoints / 2.0);
        if (p.bold)
            f.setFontWeight(QFont::Bold);
        if (p.italic)
            f.setFontItalic(true);
        if (p.strike)
            f.setFontStrikeOut(true);
        switch (p.underline) {
        case Underline::None: break;
        case Underline::Single: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case Underline::Dashed: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
        }
        // An invalid colour, from index -1 or an "auto" entry, leaves the property unset, so the
        // text keeps the surrounding default colour.
        if (const QColor c = color(p.fg); c.isValid())
            f.setForeground(c);
        if (const QColor c = color(p.bg); c.isValid())
            f.setBackground(c);
        if (p.valign == VAlign::Super)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (p.valign == VAlign::Sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (p.caps == 1)
            f.setFontCapitalization(QFont::AllUppercase);
        else if (p.caps == 2)
            f.setFontCapitalization(QFont::SmallCaps);
        return f;
    }

    // Symbol and Wingdings glyphs, read as Unicode, take the document's
    // ordinary font, or the window's where that is a symbol font too.
    void setTextFamily(QTextCharFormat& f) const
    {
        // Character set 2 is RTF's symbol set. If the default font is unlisted, nameless or uses
        // that set, the format stays without a family.
        auto text = read_.fonts.find(read_.defaultFont);
        if (text != read_.fonts.end() && text->second.charset != 2 && !text->second.name.isEmpty()) {
            f.setFontFamilies(QStringList{text->second.name});
            f.setFontStyleHint(text->second.hint);
        }
    }

    // An index outside the table gives an invalid QColor, the same answer as for no colour, so
    // callers need only test isValid().
    QColor color(int index) const
    {
        if (index < 0 || index >= static_cast<int>(read_.colors.size()))
            return {};
        return read_.colors[static_cast<std::size_t>(index)];
    }

    // Leaves the cursor at the end of the paragraph and `fresh` false, so the next call starts a
    // new block. A paragraph without runs still takes a block and shows as an empty line.
    void addParagraph(QTextCursor& cursor, const Paragraph& paragraph, bool& fresh)
    {
        const QTextBlockFormat format = blockFormat(paragraph.props);
        const QTextCharFormat mark = charFormat(paragraph.mark);  // a copy: the cache may move
        if (fresh) {
            cursor.setBlockFormat(format);
            // Merged, not set: in a table cell this format also carries the
            // cell's own (its span and shading).
            cursor.mergeBlockCharFormat(mark);
            fresh = false;
        } else {
            cursor.insertBlock(format, mark);
        }
        for (const Run& run : paragraph.runs) {
            if (run.picture < 0)
                cursor.insertText(run.text, charFormat(run.chr));
            else
                addPicture(cursor, run);
        }
    }

    void addPicture(QTextCursor& cursor, const Run& run)
    {
        // The run's index must lie within the picture list.
        const Picture& picture = read_.pictures[static_cast<std::size_t>(run.picture)];
        QTextImageFormat image;
        // Merging keeps the image's object type, which assigning the character format would lose.
        // Name and size come after it.
        image.merge(charFormat(run.chr));
        image.setName(picture.image.isNull() ? kBoxResource : pictureName(run.picture));
        image.setWidth(picture.size.width());
        image.setHeight(picture.size.height());
        cursor.insertImage(image);
    }

    void addTable(QTextCursor& cursor, const Table& table, bool& fresh)
    {
        // Returns with cursor and `fresh` untouched, so the next block goes on as if the table
        // were not there.
        if (table.rows.empty())
            return;
        // One optional right edge per cell, in the shape of the table's rows, so
        // layout.cells[r][k] later answers for cell k of row r.
        std::vector<std::vector<std::optional<int>>> edges;
        for (const Row& row : table.rows) {
            std::vector<std::optional<int>>& rowEdges = edges.emplace_back();
            for (const Cell& cell : row.cells)
                rowEdges.push_back(cell.def.right);
        }
        const ColumnLayout layout = layoutColumns(edges, kMaxCellsPerRow);
        if (layout.count == 0)
            return;
        const PlacedRows placed = placeCells(table, layout);
        QTextTable* qtable = cursor.insertTable(static_cast<int>(table.rows.size()), layout.count, tableFormat(layout));
        // Merging comes before filling, since fillCell() asks for each cell's first position in
        // its merged shape.
        mergeCells(*qtable, placed);
        for (std::size_t r = 0; r < placed.size(); ++r) {
            for (const PlacedCell& cell : placed[r])
                fillCell(*qtable, static_cast<int>(r), cell);
        }
        // The last position is still inside the final cell; the next block is the one Qt keeps
        // after a table. It is empty, so it is marked fresh and the following paragraph takes it
        // over.
        cursor = qtable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        fresh = true;
    }

    void fillCell(QTextTable& table, int row, const PlacedCell& cell)
    {
        // A cell that continues a vertical merge is skipped with its shading and text; the cell
        // that starts the merge supplies the content.
        if (cell.cell->def.vmergeNext)
            return;
        QTextTableCell qcell = table.cellAt(row, cell.column);
        if (!qcell.isValid())
            return;
        if (const QColor shade = color(cell.cell->def.shading); shade.isValid()) {
            // Changed on a copy of the cell's current format, so the spans stored there by merging
            // are kept.
            QTextCharFormat cellFormat = qcell.format();
            cellFormat.setBackground(shade);
            qcell.setFormat(cellFormat);
        }
        QTextCursor inner = qcell.firstCursorPosition();
        bool innerFresh = true;
        for (const Paragraph& p : cell.cell->paragraphs)
            addParagraph(inner, p, innerFresh);
        // Joined cells follow the cell's own paragraphs. Their empty paragraphs are skipped, so an
        // empty merged cell adds no blank line, while the cell's own empty ones are kept.
        for (const Cell* extra : cell.extra) {
            for (const Paragraph& p : extra->paragraphs) {
                if (!p.runs.empty())
                    addParagraph(inner, p, innerFresh);
            }
        }
    }

    const RtfDocument& read_;
    QTextDocument& doc_;
    // Oldest first; charFormat() relies on that order when it makes room.
    std::vector<std::pair<CharProps, QTextCharFormat>> formats_;
};

} // namespace

void buildDocument(const RtfDocument& read, QTextDocument& doc)
{
    Builder(read, doc).build();
}

} // namespace pladeno::rtf
