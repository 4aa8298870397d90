#include "rtf/rtfparser.h"

#include "rtf/codepages.h"
#include "rtf/rtfdestinations.h"
#include "rtf/rtfkeywords.h"
#include "rtf/rtfpicture.h"
#include "rtf/rtftokenizer.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pladeno::rtf {
namespace {

enum class Dest : std::uint8_t {
    Text,        // shown text
    Skip,        // content ignored
    FontTable,
    ColorTable,
    Stylesheet,
    StyleEntry,
    Picture,
    UprAnsi,     // the 8-bit twin of a \upr group; its \ud part is read instead
    ShapeInst,   // a drawing shape's properties: only its picture is shown
    ShapeName,   // the name of one shape property
};

struct GroupState {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1;  // bytes of 8-bit stand-in after each \u
};

// Characters that would mean structure to QTextDocument, not text.
void sanitize(QString& s)
{
    for (QChar& c : s) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case 0x2029:
            c = QLatin1Char(' ');
            break;
        case 0xFFFC:
        case 0xFDD0:
        case 0xFDD1:
            c = QChar(QChar::ReplacementCharacter);
            break;
        default:
            break;
        }
    }
}

// The character a control word stands for, when it stands for one.
std::optional<char16_t> characterOf(Kw kw)
{
    switch (kw) {
    case Kw::Line: return QChar::LineSeparator;
    case Kw::Tab: return u'\t';
    case Kw::Bullet: return 0x2022;
    case Kw::EmDash: return 0x2014;
    case Kw::EnDash: return 0x2013;
    case Kw::LQuote: return 0x2018;
    case Kw::RQuote: return 0x2019;
    case Kw::LDblQuote: return 0x201C;
    case Kw::RDblQuote: return 0x201D;
    case Kw::EmSpace: return 0x2003;
    case Kw::EnSpace: return 0x2002;
    case Kw::QmSpace: return 0x2005;
    case Kw::Zwj: return 0x200D;
    case Kw::Zwnj: return 0x200C;
    case Kw::LtrMark: return 0x200E;
    case Kw::RtlMark: return 0x200F;
    default: return std::nullopt;
    }
}

// Writers such as LibreOffice reset the label's formatting with \plain and
// leave its size to the list definition: it matches the item's text.
void sizeLabels(Paragraph& p)
{
    auto text = std::find_if(p.runs.begin(), p.runs.end(),
                             [](const Run& r) { return !r.chr.labelSize && r.picture < 0; });
    for (Run& run : p.runs) {
        if (run.chr.labelSize && text != p.runs.end())
            run.chr.halfPoints = text->chr.halfPoints;
        run.chr.labelSize = false;
    }
}

// The table being read: paragraphs gather into a cell until \cell, cells into
// a row until \row, rows into the table until a paragraph outside it.
struct OpenTable {
    std::vector<Paragraph> cellParagraphs;
    std::vector<Cell> rowCells;
    std::vector<CellDef> rowDefs;   // the row definition in force
    std::size_t splitAt = 0;        // cells of the row before a definition amid it
    std::vector<CellDef> splitDefs; // and their definition
    CellDef cellDef;                // the cell being defined
    Table table;
    bool open = false;

    bool rowPending() const { return !cellParagraphs.empty() || !rowCells.empty(); }

    void addRow(std::vector<Cell> cells, const std::vector<CellDef>& defs)
    {
        Row row;
        row.cells = std::move(cells);
        for (std::size_t i = 0; i < row.cells.size() && i < defs.size(); ++i)
            row.cells[i].def = defs[i];
        table.rows.push_back(std::move(row));
        open = true;
    }
};

class Parser {
public:
    Parser(std::string_view input, const RtfLimits& limits)
        : tokens_(input), limits_(limits), pixelBudget_(limits.maxPicturePixels)
    {
    }

    RtfDocument run()
    {
        while (!done_ && !exhausted_) {
            const Token token = tokens_.next();
            if (token.kind == Token::Kind::End)
                break;
            handle(token);
        }
        finish();
        return std::move(doc_);
    }

private:
    GroupState& top() { return stack_.back(); }

    // --- tokens ---

    void handle(const Token& token)
    {
        switch (token.kind) {
        case Token::Kind::GroupStart: openGroup(); break;
        case Token::Kind::GroupEnd: closeGroup(); break;
        case Token::Kind::Word: word(token); break;
        case Token::Kind::Symbol: symbol(token.character); break;
        case Token::Kind::Byte:
            if (skipStandIn())
                break;
            starPending_ = false;
            textBytes(std::string_view(&token.character, 1), true);
            break;
        case Token::Kind::Text: plainText(token.text); break;
        case Token::Kind::Nothing:
        case Token::Kind::End: break;
        }
    }

    // After \u, the stand-in for older readers goes by, a token or a single
    // byte of text at a time.
    bool skipStandIn()
    {
        if (skipUnits_ == 0)
            return false;
        --skipUnits_;
        return true;
    }

    void plainText(std::string_view text)
    {
        const auto skipped = std::min<std::size_t>(static_cast<std::size_t>(skipUnits_), text.size());
        skipUnits_ -= static_cast<int>(skipped);
        text.remove_prefix(skipped);
        if (text.empty())
            return;
        starPending_ = false;
        textBytes(text);
    }

    void word(const Token& token)
    {
        if (skipStandIn()) {
            if (token.text == "bin" && token.hasParam)
                tokens_.skip(token.rawParam);
            return;
        }
        controlWord(token.text, token.hasParam, token.param, token.rawParam);
    }

    void symbol(char c)
    {
        if (skipStandIn())
            return;
        if (c == '*') {
            starPending_ = true;
            return;
        }
        starPending_ = false;
        switch (c) {
        case '{':
        case '}':
        case '\\': textBytes(std::string_view(&c, 1)); break;
        case '~': textChar(0x00A0); break;
        case '-': textChar(0x00AD); break;
        case '_': textChar(0x2011); break;
        case '\r':
        case '\n':
            if (top().dest == Dest::Text)
                endParagraph();
            break;
        case '\t': textChar(u'\t'); break;
        default: break;
        }
    }

    // --- groups ---

    void openGroup()
    {
        starPending_ = false;
        skipUnits_ = 0;
        if (stack_.empty()) {
            stack_.emplace_back();
            return;
        }
        if (static_cast<int>(stack_.size()) >= limits_.maxGroupDepth) {
            ++overflow_;
            return;
        }
        GroupState child = stack_.back();
        switch (child.dest) {
        case Dest::Stylesheet:
            child.dest = Dest::StyleEntry;
            styles_.startEntry();
            break;
        case Dest::StyleEntry:
        case Dest::Picture:
        case Dest::ColorTable:
            child.dest = Dest::Skip;
            break;
        default:
            break;
        }
        stack_.push_back(child);
    }

    void closeGroup()
    {
        starPending_ = false;
        skipUnits_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.empty())
            return;
        const Dest dest = top().dest;
        const Dest parent = stack_.size() >= 2 ? stack_[stack_.size() - 2].dest : Dest::Skip;
        if (dest == Dest::Picture)
            finishPicture();
        else if (dest == Dest::StyleEntry && parent == Dest::Stylesheet)
            styles_.commitEntry();
        else if (dest == Dest::FontTable && parent == Dest::FontTable)
            fonts_.commit(codePage_);
        if (stack_.size() == 1)
            last_ = stack_.back();
        stack_.pop_back();
        // The document is the outermost group: whatever follows its closing
        // brace is not part of it.
        if (stack_.empty())
            done_ = true;
    }

    // --- control words, by destination ---

    void controlWord(std::string_view word, bool hasParam, int param, long long rawParam)
    {
        const bool star = std::exchange(starPending_, false);
        if (stack_.empty())
            return;
        GroupState& state = top();
        if (state.dest == Dest::Skip) {
            if (word == "bin" && hasParam)
                tokens_.skip(rawParam);
            return;
        }
        const Kw kw = lookupKeyword(word);
        if (kw == Kw::Bin) {
            if (state.dest == Dest::Picture && hasParam)
                pictures_.binary(tokens_.take(rawParam));
            else if (hasParam)
                tokens_.skip(rawParam);
            return;
        }
        if (kw == Kw::Unknown || kw == Kw::SkipDest || kw == Kw::FldInst || kw == Kw::NonShpPict) {
            if (star || kw != Kw::Unknown)
                state.dest = Dest::Skip;
            return;
        }
        switch (state.dest) {
        case Dest::Text: textWord(kw, hasParam, param); break;
        case Dest::FontTable: fonts_.word(kw, param); break;
        case Dest::ColorTable: colors_.word(kw, param); break;
        case Dest::StyleEntry: styles_.word(kw, hasParam, param); break;
        case Dest::Picture: pictures_.word(kw, param); break;
        case Dest::UprAnsi:
            if (kw == Kw::Ud)
                state.dest = Dest::Text;
            break;
        case Dest::ShapeInst: shapeWord(kw); break;
        case Dest::ShapeName:
        case Dest::Stylesheet:
        case Dest::Skip: break;
        }
    }

    void shapeWord(Kw kw)
    {
        if (kw == Kw::ShapePropName) {
            top().dest = Dest::ShapeName;
            shapeProperty_.clear();
        } else if (kw == Kw::Pict) {
            // Only the shape's picture itself, not a fill or a texture.
            if (shapeProperty_ == "pib")
                startPicture();
            else
                top().dest = Dest::Skip;
        }
    }

    // A control word amid the shown text.
    void textWord(Kw kw, bool hasParam, int param)
    {
        if (isCharFormatting(kw) || isParaFormatting(kw)) {
            formatting(kw, hasParam, param, 0);
            return;
        }
        if (const std::optional<char16_t> c = characterOf(kw)) {
            textChar(*c);
            return;
        }
        if (!destinationWord(kw) && !breakWord(kw) && !generatedTextWord(kw, param) && !documentWord(kw, param))
            tableWord(kw, param);
    }

    bool destinationWord(Kw kw)
    {
        GroupState& state = top();
        switch (kw) {
        case Kw::FontTbl:
            state.dest = Dest::FontTable;
            fonts_.start();
            return true;
        case Kw::ColorTbl:
            state.dest = Dest::ColorTable;
            colors_.start();
            return true;
        case Kw::Stylesheet: state.dest = Dest::Stylesheet; return true;
        case Kw::Pict: startPicture(); return true;
        // The bullet or number of a list item, as the writer shows it.
        case Kw::ListText: state.chr.labelSize = true; return true;
        // A shape (\shp) carries its picture in its properties and, for older
        // readers, a stand-in result; the stand-in is shown only when the
        // properties held no picture.
        case Kw::Shp: shapePictures_ = pictureCount_; return true;
        case Kw::ShpInst: state.dest = Dest::ShapeInst; return true;
        case Kw::ShpRslt:
            if (pictureCount_ > shapePictures_)
                state.dest = Dest::Skip;
            return true;
        case Kw::Upr: state.dest = Dest::UprAnsi; return true;
        default: return false;
        }
    }

    bool breakWord(Kw kw)
    {
        switch (kw) {
        case Kw::Par:
        case Kw::Sect:
        case Kw::Page: endParagraph(); return true;  // on screen a page break is a paragraph end
        case Kw::Cell: endCell(); return true;
        case Kw::NestCell: endParagraph(true); return true;  // nested tables are flattened
        case Kw::Row: endRow(); return true;
        default: return false;
        }
    }

    // Text the reader makes: Unicode characters and footnote numbers.
    bool generatedTextWord(Kw kw, int param)
    {
        switch (kw) {
        case Kw::U:
            textChar(static_cast<char16_t>(param < 0 ? param + 65536 : std::min(param, 0xFFFF)));
            skipUnits_ = top().uc;
            return true;
        case Kw::Uc: top().uc = std::clamp(param, 0, 16); return true;
        case Kw::FootnoteMark:
            // The reference mark of a footnote; the note itself is not shown.
            for (QChar digit : QString::number(++footnotes_))
                textChar(digit.unicode());
            return true;
        default: return false;
        }
    }

    // The document's code page and defaults.
    bool documentWord(Kw kw, int param)
    {
        switch (kw) {
        case Kw::Ansi: codePage_ = 1252; return true;
        case Kw::Mac: codePage_ = 10000; return true;
        case Kw::Pc: codePage_ = 437; return true;
        case Kw::Pca: codePage_ = 850; return true;
        case Kw::AnsiCpg:
            if (param > 0)
                codePage_ = param;
            return true;
        case Kw::Deff: doc_.defaultFont = param; return true;
        case Kw::DefTab:
            if (param > 0)
                doc_.defaultTab = param;
            return true;
        default: return false;
        }
    }

    void tableWord(Kw kw, int param)
    {
        CellDef& cell = table_.cellDef;
        switch (kw) {
        case Kw::Trowd:
            // A definition amid a row's cells: newer writers repeat the row's
            // definition just before \row, but LibreOffice also starts the
            // next row this way without ending the current one.
            if (!table_.rowCells.empty() && table_.splitAt == 0) {
                table_.splitAt = table_.rowCells.size();
                table_.splitDefs = table_.rowDefs;
            }
            table_.rowDefs.clear();
            cell = CellDef{};
            break;
        case Kw::Cellx:
            cell.right = std::clamp(param, -1'000'000, 1'000'000);
            if (static_cast<int>(table_.rowDefs.size()) < kMaxCellsPerRow)
                table_.rowDefs.push_back(cell);
            cell = CellDef{};
            break;
        case Kw::ClCbPat: cell.shading = param; break;
        case Kw::ClMgf: cell.mergeFirst = true; break;
        case Kw::ClMrg: cell.mergeNext = true; break;
        case Kw::ClVmgf: cell.vmergeFirst = true; break;
        case Kw::ClVmrg: cell.vmergeNext = true; break;
        default: break;
        }
    }

    // --- character and paragraph formatting, from the text or from a style ---

    void formatting(Kw kw, bool hasParam, int param, int styleDepth)
    {
        if (isCharFormatting(kw))
            charFormatting(kw, hasParam, param, styleDepth);
        else
            paraFormatting(kw, hasParam, param, styleDepth);
    }

    void charFormatting(Kw kw, bool hasParam, int param, int styleDepth)
    {
        CharProps& c = top().chr;
        const bool on = !hasParam || param != 0;
        switch (kw) {
        case Kw::Plain: {
            // The format's default size; text before any \plain keeps the
            // window's font instead.
            const bool label = c.labelSize;
            c = CharProps{};
            c.halfPoints = 24;
            c.labelSize = label;
            break;
        }
        case Kw::B: c.bold = on; break;
        case Kw::I: c.italic = on; break;
        case Kw::Ul: c.underline = on ? Underline::Single : Underline::None; break;
        case Kw::UlNone: c.underline = Underline::None; break;
        case Kw::UlDotted: c.underline = on ? Underline::Dotted : Underline::None; break;
        case Kw::UlDashed: c.underline = on ? Underline::Dashed : Underline::None; break;
        case Kw::UlWave: c.underline = on ? Underline::Wave : Underline::None; break;
        case Kw::Strike: c.strike = on; break;
        case Kw::Fs:
            c.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
            c.labelSize = false;
            break;
        case Kw::F: c.font = hasParam ? std::max(param, 0) : 0; break;
        case Kw::Cf: c.fg = hasParam ? param : -1; break;
        case Kw::Cb:
        case Kw::Highlight: c.bg = hasParam && param > 0 ? param : -1; break;
        case Kw::Super: c.valign = VAlign::Super; break;
        case Kw::Sub: c.valign = VAlign::Sub; break;
        case Kw::NoSupersub: c.valign = VAlign::Normal; break;
        case Kw::Up: c.valign = on ? VAlign::Super : VAlign::Normal; break;
        case Kw::Dn: c.valign = on ? VAlign::Sub : VAlign::Normal; break;
        case Kw::Caps: c.caps = on ? 1 : 0; break;
        case Kw::Scaps: c.caps = on ? 2 : 0; break;
        case Kw::V: c.hidden = on; break;
        case Kw::CharStyle: applyStyle(StyleSheet::charStyleKey(param), styleDepth); break;
        default: break;
        }
    }

    void paraFormatting(Kw kw, bool hasParam, int param, int styleDepth)
    {
        ParaProps& p = top().para;
        const bool on = !hasParam || param != 0;
        switch (kw) {
        case Kw::ParaStyle: applyStyle(param, styleDepth); break;
        case Kw::Pard: p = ParaProps{}; break;
        case Kw::Ql: p.align = Align::Left; break;
        case Kw::Qc: p.align = Align::Center; break;
        case Kw::Qr: p.align = Align::Right; break;
        case Kw::Qj: p.align = Align::Justify; break;
        case Kw::RtlPar: p.rightToLeft = true; break;
        case Kw::LtrPar: p.rightToLeft = false; break;
        case Kw::Li: p.li = param; break;
        case Kw::Ri: p.ri = param; break;
        case Kw::Fi: p.fi = param; break;
        case Kw::Sb: p.sb = param; break;
        case Kw::Sa: p.sa = param; break;
        case Kw::Sl: p.sl = param; break;
        case Kw::SlMult: p.slMult = param == 1; break;
        case Kw::Tx:
            if (p.tabCount < kMaxTabs)
                p.tabs[p.tabCount++] = param;
            break;
        case Kw::Intbl: p.inTable = on; break;
        case Kw::Itap: p.inTable = param > 0; break;
        default: break;
        }
    }

    void applyStyle(int key, int depth)
    {
        if (depth > 8)
            return;
        const StyleDef* style = styles_.find(key);
        if (!style)
            return;
        if (style->basedOn >= 0) {
            const int base = style->charStyle ? StyleSheet::charStyleKey(style->basedOn) : style->basedOn;
            if (base != key)
                applyStyle(base, depth + 1);
        }
        for (const StyleOp& op : style->ops)
            formatting(op.kw, op.hasParam, op.param, depth + 1);
    }

    // --- the shown text ---

    void textChar(char16_t unit)
    {
        if (stack_.empty() || top().dest != Dest::Text)
            return;
        flushBytes();
        // Word writes a symbol font's glyphs as \u with the byte moved into
        // the private use area (\u61623 for Symbol's 0xB7).
        if (unit >= 0xF020 && unit <= 0xF0FF) {
            const FontDef* font = fonts_.find(top().chr.font >= 0 ? top().chr.font : doc_.defaultFont);
            if (font && font->symbols != SymbolFont::None) {
                QString text;
                appendSymbolDecoded(text, std::string(1, static_cast<char>(unit & 0xFF)), font->nameBytes);
                appendText(text, top().chr);
                return;
            }
        }
        appendText(QString(QChar(unit)), top().chr);
    }

    // `escaped`: the bytes came as \'hh.
    void textBytes(std::string_view bytes, bool escaped = false)
    {
        if (stack_.empty() || bytes.empty())
            return;
        switch (top().dest) {
        case Dest::Text: gatherBytes(bytes); break;
        case Dest::FontTable: fonts_.text(bytes, escaped, codePage_); break;
        case Dest::ColorTable: colors_.text(bytes); break;
        case Dest::Picture: pictures_.hex(bytes); break;
        case Dest::ShapeName:
            if (shapeProperty_.size() < 64)
                shapeProperty_.append(bytes.substr(0, 64));
            break;
        default: break;
        }
    }

    // 8-bit text waits to be decoded until its formatting changes, so that
    // double-byte characters split across tokens decode whole.
    void gatherBytes(std::string_view bytes)
    {
        const CharProps& props = top().chr;
        if (!pending_.empty() && !(props == pendingProps_))
            flushBytes();
        // Long runs are decoded in pieces so that a huge one is cut off at
        // the character limit instead of being held whole.
        while (!bytes.empty() && !exhausted_) {
            if (pending_.size() >= 65536)
                flushBytes();
            if (pending_.empty())
                pendingProps_ = props;
            const std::size_t take = std::min<std::size_t>(bytes.size(), 65536);
            pending_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
        }
    }

    // Decodes the 8-bit text gathered so far with the code page of its font.
    void flushBytes()
    {
        if (pending_.empty())
            return;
        Q_ASSERT(codePage_ > 0);
        QString text;
        const int fontNumber = pendingProps_.font >= 0 ? pendingProps_.font : doc_.defaultFont;
        const FontDef* font = fonts_.find(fontNumber);
        // Only a symbol font has no code page; the document always has one.
        if (font && codePageOf(*font, codePage_) == 0)
            appendSymbolDecoded(text, pending_, font->nameBytes);
        else
            appendDecoded(text, pending_, font ? codePageOf(*font, codePage_) : codePage_);
        pending_.clear();
        appendText(text, pendingProps_);
    }

    bool charge(qsizetype units)
    {
        used_ += units;
        if (used_ > limits_.maxCharacters) {
            exhausted_ = true;
            return false;
        }
        return true;
    }

    void appendText(QString text, const CharProps& props)
    {
        if (props.hidden || text.isEmpty() || exhausted_)
            return;
        const qsizetype room = limits_.maxCharacters - used_;
        if (text.size() > room)
            text.truncate(std::max<qsizetype>(room, 0));
        if (text.isEmpty())
            return;
        charge(text.size());
        sanitize(text);
        auto& runs = paragraph_.runs;
        if (!runs.empty() && runs.back().picture < 0 && runs.back().chr == props)
            runs.back().text += text;
        else
            runs.push_back(Run{std::move(text), props, -1});
    }

    // --- paragraphs and tables ---

    void endParagraph(bool intoCell = false)
    {
        flushBytes();
        if (!charge(1))
            return;
        placeParagraph(intoCell);
    }

    // The current paragraph, with the formatting in force, goes into the
    // table's current cell or after everything read so far.
    void placeParagraph(bool intoCell)
    {
        paragraph_.props = top().para;
        paragraph_.mark = top().chr;
        sizeLabels(paragraph_);
        if (intoCell || paragraph_.props.inTable) {
            table_.cellParagraphs.push_back(std::move(paragraph_));
        } else {
            // A row left without its \row takes this paragraph as its last
            // cell (see endRow), which leaves an empty one here.
            closeTable();
            doc_.blocks.emplace_back(std::move(paragraph_));
        }
        paragraph_ = Paragraph{};
    }

    void endCell()
    {
        endParagraph(true);
        if (exhausted_)
            return;
        if (static_cast<int>(table_.rowCells.size()) >= kMaxCellsPerRow) {
            auto& last = table_.rowCells.back().paragraphs;
            for (auto& p : table_.cellParagraphs)
                last.push_back(std::move(p));
        } else {
            table_.rowCells.push_back(Cell{std::move(table_.cellParagraphs), CellDef{}});
        }
        table_.cellParagraphs.clear();
    }

    void endRow()
    {
        flushBytes();
        if (!paragraph_.runs.empty() || !table_.cellParagraphs.empty())
            endCell();
        const std::size_t split = std::exchange(table_.splitAt, 0);
        if (table_.rowCells.empty())
            return;
        std::vector<Cell> cells = std::move(table_.rowCells);
        table_.rowCells.clear();
        if (split > 0 && split < cells.size()) {
            // Cells followed the definition: they are a row of their own.
            std::vector<Cell> rest(std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>(split)),
                                   std::make_move_iterator(cells.end()));
            cells.resize(split);
            table_.addRow(std::move(cells), table_.splitDefs);
            table_.addRow(std::move(rest), table_.rowDefs);
        } else {
            // The row's definition may come before its cells or, as newer
            // writers also put it, again just before \row: either way it is
            // current here.
            table_.addRow(std::move(cells), table_.rowDefs);
        }
    }

    void closeTable()
    {
        if (table_.rowPending()) {
            if (!table_.cellParagraphs.empty()) {
                table_.rowCells.push_back(Cell{std::move(table_.cellParagraphs), CellDef{}});
                table_.cellParagraphs.clear();
            }
            endRow();
        }
        if (table_.open) {
            doc_.blocks.emplace_back(std::move(table_.table));
            table_.table = Table{};
            table_.open = false;
        }
    }

    void finish()
    {
        // The last paragraph takes the formatting in force at the document's end.
        if (stack_.empty())
            stack_.push_back(last_);
        exhausted_ = false;  // what was read so far is still shown
        flushBytes();
        if (!paragraph_.runs.empty())
            placeParagraph(false);
        closeTable();
        doc_.fonts = fonts_.take();
        doc_.colors = colors_.take();
    }

    // --- pictures ---

    void startPicture()
    {
        flushBytes();
        top().dest = Dest::Picture;
        pictures_.start();
    }

    void finishPicture()
    {
        ShownPicture shown = decodePicture(pictures_.take(), pixelBudget_);
        if (exhausted_ || !charge(1))
            return;
        const int index = static_cast<int>(doc_.pictures.size());
        doc_.pictures.push_back(Picture{std::move(shown.image), shown.size});
        // The picture belongs to the group around \pict.
        const GroupState& around = stack_.size() >= 2 ? stack_[stack_.size() - 2] : top();
        if (around.chr.hidden || (around.dest != Dest::Text && around.dest != Dest::ShapeInst))
            return;
        ++pictureCount_;
        paragraph_.runs.push_back(Run{QString(QChar::ObjectReplacementCharacter), around.chr, index});
    }

    Tokenizer tokens_;
    RtfLimits limits_;
    bool done_ = false;
    bool exhausted_ = false;     // the character limit is reached
    bool starPending_ = false;   // \* came just before
    int skipUnits_ = 0;          // stand-in bytes after \u still to skip
    int overflow_ = 0;           // groups opened beyond the depth limit
    qsizetype used_ = 0;         // characters charged against the limit
    qint64 pixelBudget_;
    int codePage_ = 1252;        // the document's; never 0
    std::vector<GroupState> stack_;
    GroupState last_;  // the document group's state as it closed
    int footnotes_ = 0;

    RtfDocument doc_;
    std::string pending_;  // 8-bit text not yet decoded
    CharProps pendingProps_;
    Paragraph paragraph_;
    OpenTable table_;

    FontTableReader fonts_;
    ColorTableReader colors_;
    StyleSheet styles_;
    PictureReader pictures_;
    int pictureCount_ = 0;    // pictures placed in the text so far
    int shapePictures_ = 0;   // the count when the current shape began
    std::string shapeProperty_;
};

} // namespace

RtfDocument parseRtf(std::string_view bytes, const RtfLimits& limits)
{
    return Parser(bytes, limits).run();
}

} // namespace pladeno::rtf
