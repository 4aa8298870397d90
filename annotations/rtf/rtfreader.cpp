/*
 * Reads RTF bytes into a QTextDocument in two passes. Parser walks the input once with a stack of
 * group states and gathers runs into paragraphs, and inside tables paragraphs into cells and cells
 * into rows; the result is a ReadDocument. Builder then turns that into text blocks, tables and
 * image resources. The passes are separate because a table's column grid can be worked out only
 * when its rows are all known. Limits on characters, picture pixels and group depth apply during
 * parsing, and what was gathered before the character limit was passed is still built.
 */
#include "annotations/rtf/rtfreader.h"

#include "annotations/rtf/codepages.h"
#include "annotations/rtf/rtfkeywords.h"
#include "annotations/rtf/rtfpicture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pladeno {

// Answers for resources that were not added to the document beforehand. Neither path calls the
// base class, which can load from files, so a name inside the document cannot cause a read.
// Builder must therefore hand over real pictures with addResource for them to show.
QVariant SealedTextDocument::loadResource(int type, const QUrl&)
{
    if (type == QTextDocument::ImageResource) {
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    return QByteArray();
}

bool LooksLikeRtf(std::string_view bytes)
{
    // The test is strict: a leading space or byte order mark makes it fail. Input shorter than
    // five bytes simply compares unequal.
    return bytes.substr(0, 5) == "{\\rtf";
}

namespace rtf {
namespace {

// A twip is 1/1440 inch, and at 96 pixels per inch 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxCellsPerRow = 64;
constexpr int kMaxTabs = 16;
constexpr int kSameEdge = 20;  // twips: cell edges this close are one column edge
// Cannot meet the key of a real style: parameters are clamped to a billion either way, so
// charStyleKey goes no lower than -1,000,000,001.
constexpr int kNoStyle = INT32_MIN;  // section and table styles, which are not applied
const QString kBoxResource = QStringLiteral("rtfpict:box");

// Where the content of a group goes. A nested group starts with its parent's value, apart from the
// changes openGroup makes, and a control word may switch it for the rest of its group.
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

enum class Align : std::uint8_t { Left, Center, Right, Justify };
enum class VAlign : std::uint8_t { Normal, Super, Sub };
enum class Underline : std::uint8_t { None, Single, Dotted, Dashed, Wave };

// Equality of these properties decides when gathered bytes must be decoded, when two runs become
// one and when a cached format is reused. A field left out of the comparison would let differently
// formatted text flow together.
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
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;  // twips
    bool slMult = false;
    bool inTable = false;
    std::uint8_t tabCount = 0;
    std::array<int, kMaxTabs> tabs{};
};

// What a brace saves and restores: openGroup pushes a copy and closeGroup drops it, so a change
// made inside a group ends with the group.
struct GroupState {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1;
};

// --- the document as read, before it becomes a QTextDocument ---

struct Run {
    QString text;
    CharProps chr;
    int picture = -1;  // index into the pictures, or -1 for text
};

// The paragraph takes its properties when its mark is read, not when its text begins, so
// formatting words amid the text still count for the whole paragraph.
struct Paragraph {
    std::vector<Run> runs;
    ParaProps props;
    CharProps mark;  // the formatting of the paragraph mark itself
};

// Collected from the words that come before \cellx, which completes it. The right edge is in
// twips; a cell without one gets a width of 1440 twips in addTable.
struct CellDef {
    int right = 0;
    bool hasRight = false;
    int shading = -1;
    bool mergeFirst = false, mergeNext = false, vmergeFirst = false, vmergeNext = false;
};

struct Cell {
    std::vector<Paragraph> paragraphs;
    CellDef def;
};

struct Row {
    std::vector<Cell> cells;
};

struct Table {
    std::vector<Row> rows;
};

using Block = std::variant<Paragraph, Table>;

// The name is kept twice: decoded for Qt, and as raw bytes because appendSymbolDecoded picks its
// glyph table from those.
struct FontDef {
    std::string nameBytes;
    QString name;
    int charset = 1;
    int codePage = 0;  // from \cpg; 0: follow the character set
    QFont::StyleHint hint = QFont::AnyStyle;
};

struct Picture {
    QImage image;  // null: an empty box
    QSizeF size;
};

// A style is stored as the formatting words it was written with, and applying it replays them
// through formatting(). Style and text thus share one reading of each word.
struct StyleOp {
    Kw kw;
    bool hasParam;
    int param;
};

struct StyleDef {
    bool charStyle = false;
    int basedOn = -1;
    std::vector<StyleOp> ops;
};

// What the parser hands the builder.
struct ReadDocument {
    // Paragraphs and tables in reading order; colours and pictures are referred to from the runs
    // and cells by index.
    std::vector<Block> blocks;
    std::map<int, FontDef> fonts;
    std::vector<QColor> colors;
    std::vector<Picture> pictures;
    int defaultFont = -1;
    int defaultTab = 720;
};

// Takes a long long so that a value outside the int range is bounded before it is narrowed.
int clampInt(long long v, int lo, int hi)
{
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Characters that would mean structure to QTextDocument, not text.
void sanitize(QString& s)
{
    for (QChar& c : s) {
        // U+2028 is left alone on purpose: \line brings it in, and Qt keeps it as a line break
        // inside the paragraph. Each replacement is one unit for one, so the length already
        // charged stays right.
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

// Good for one run, since run() moves the result out at its end. The input is held as a view and
// must stay alive until then.
class Parser {
public:
    Parser(std::string_view input, const RtfLimits& limits)
        : in_(input), limits_(limits), pixelBudget_(limits.maxPicturePixels)
    {
    }

    // Splits the input into braces, control tokens and plain text. Reading stops at the end of the
    // input, after the outermost group has closed, or once the character limit is passed; finish()
    // then stores whatever is still open.
    ReadDocument run()
    {
        const std::size_t n = in_.size();
        while (pos_ < n && !done_ && !exhausted_) {
            const unsigned char c = static_cast<unsigned char>(in_[pos_]);
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                controlToken();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else if (skipUnits_ > 0) {
                --skipUnits_;
                ++pos_;
            } else {
                // A \* speaks for a control word that follows it at once; text in between cancels
                // it.
                starPending_ = false;
                const std::size_t start = pos_;
                // Inside a \uc skip only single characters may go by.
                while (pos_ < n) {
                    const char t = in_[pos_];
                    if (t == '{' || t == '}' || t == '\\' || t == '\r' || t == '\n')
                        break;
                    ++pos_;
                }
                textBytes(in_.substr(start, pos_ - start));
            }
        }
        finish();
        return std::move(doc_);
    }

private:
    GroupState& top() { return stack_.back(); }

    // --- groups ---

    void openGroup()
    {
        starPending_ = false;
        // A brace ends the skipping of fallback characters, whichever way it faces.
        skipUnits_ = 0;
        if (stack_.empty()) {
            stack_.emplace_back();
            return;
        }
        if (static_cast<int>(stack_.size()) >= limits_.maxGroupDepth) {
            // Groups beyond the depth limit get no state of their own, and their content acts on
            // the deepest one stored. They are counted so that their closing braces do not pop
            // groups that were really pushed.
            ++overflow_;
            return;
        }
        GroupState child = stack_.back();
        switch (child.dest) {
        case Dest::Stylesheet:
            // A group directly inside the style sheet describes one style, so its words are
            // gathered in style_ until closeGroup commits it.
            child.dest = Dest::StyleEntry;
            style_ = StyleDef{};
            styleNumber_ = 0;  // the default style may leave out its \s0
            break;
        case Dest::StyleEntry:
        case Dest::Picture:
        case Dest::ColorTable:
            // Groups nested in a style, a picture or the colour table hold side data. Were it not
            // skipped, letters from it could be read as hex digits of the picture.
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
        // The parent's destination tells the group that opened a picture, style or font entry from
        // one merely nested in it. The finishing calls run before the pop because finishPicture
        // still looks at both levels.
        const Dest dest = top().dest;
        const Dest parent = stack_.size() >= 2 ? stack_[stack_.size() - 2].dest : Dest::Skip;
        if (dest == Dest::Picture)
            finishPicture();
        else if (dest == Dest::StyleEntry && parent == Dest::Stylesheet)
            commitStyle();
        else if (dest == Dest::FontTable && parent == Dest::FontTable)
            commitFont();
        // Kept because finish() needs the formatting in force at the end, and by then the stack
        // may be empty.
        if (stack_.size() == 1)
            last_ = stack_.back();
        stack_.pop_back();
        // The document is the outermost group: whatever follows its closing
        // brace is not part of it.
        if (stack_.empty())
            done_ = true;
    }

    // --- tokens ---

    void controlToken()
    {
        const std::size_t n = in_.size();
        ++pos_;  // the backslash
        if (pos_ >= n)
            return;
        const unsigned char c = static_cast<unsigned char>(in_[pos_]);
        if (isLetter(c)) {
            const std::size_t start = pos_;
            while (pos_ < n && isLetter(static_cast<unsigned char>(in_[pos_])))
                ++pos_;
            // The word is cut to 32 letters for the lookup while pos_ passes all of it, so the
            // tail of an overlong word does not turn up as text.
            const std::string_view word = in_.substr(start, std::min<std::size_t>(pos_ - start, 32));
            bool negative = false;
            // A minus counts as a sign only before a digit; otherwise it is text, as in \tab-x.
            if (pos_ + 1 < n && in_[pos_] == '-' && isDigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
                negative = true;
                ++pos_;
            }
            long long value = 0;
            const std::size_t digits = pos_;
            while (pos_ < n && isDigit(static_cast<unsigned char>(in_[pos_]))) {
                // Further digits are passed over but no longer added, so value stays below 10^12
                // and cannot overflow however many there are.
                if (value < 100'000'000'000LL)
                    value = value * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            const bool hasParam = pos_ > digits;
            if (negative)
                value = -value;
            // One space ends the control word and belongs to it; a second one is text.
            if (pos_ < n && in_[pos_] == ' ')
                ++pos_;
            // Far beyond any sensible value, and far enough from the int
            // range that arithmetic on it cannot overflow.
            const int param = clampInt(value, -1'000'000'000, 1'000'000'000);
            // A control word counts as one skipped character. \bin counts as one together with its
            // data, which must be jumped over here because raw bytes may look like braces or
            // backslashes.
            if (skipUnits_ > 0) {
                --skipUnits_;
                if (word == "bin" && hasParam)
                    skipBytes(value);
                return;
            }
            controlWord(word, hasParam, param, value);
            return;
        }

        ++pos_;
        if (c == '\'') {
            int hi = pos_ < n ? hexValue(static_cast<unsigned char>(in_[pos_])) : -1;
            int lo = pos_ + 1 < n ? hexValue(static_cast<unsigned char>(in_[pos_ + 1])) : -1;
            if (hi < 0 || lo < 0)
                return;
            pos_ += 2;
            if (skipUnits_ > 0) {
                --skipUnits_;
                return;
            }
            starPending_ = false;
            const char byte = static_cast<char>(hi * 16 + lo);
            // Marked as escaped so that a \'3b in a font name is taken as part of the name and not
            // as the semicolon that ends it.
            textBytes(std::string_view(&byte, 1), true);
            return;
        }
        if (skipUnits_ > 0) {
            --skipUnits_;
            return;
        }
        if (c == '*') {
            starPending_ = true;
            return;
        }
        starPending_ = false;
        switch (c) {
        case '{':
        case '}':
        case '\\': {
            const char byte = static_cast<char>(c);
            textBytes(std::string_view(&byte, 1));
            break;
        }
        case '~': textChar(0x00A0); break;
        case '-': textChar(0x00AD); break;
        case '_': textChar(0x2011); break;
        case '\r':
        case '\n':
            // A backslash before a line break is another way to write \par.
            if (top().dest == Dest::Text)
                endParagraph(false);
            break;
        case '\t': textChar(u'\t'); break;
        default: break;
        }
    }

    // Bounded by what is left, so a count that is negative or reaches past the end moves pos_ no
    // further than the end of the input.
    void skipBytes(long long count)
    {
        const std::size_t left = in_.size() - pos_;
        pos_ += static_cast<std::size_t>(std::clamp<long long>(count, 0, static_cast<long long>(left)));
    }

    void controlWord(std::string_view word, bool hasParam, int param, long long rawParam)
    {
        // \* holds for this one word, whatever comes of it.
        const bool star = std::exchange(starPending_, false);
        if (stack_.empty())
            return;
        GroupState& state = top();
        // In a skipped group words have no effect, but the length of \bin still has to be
        // honoured: its bytes may contain braces that would upset the count of groups.
        if (state.dest == Dest::Skip) {
            if (word == "bin" && hasParam)
                skipBytes(rawParam);
            return;
        }
        const Kw kw = lookupKeyword(word);
        if (kw == Kw::Bin) {
            if (state.dest == Dest::Picture && hasParam)
                pictureBinary(rawParam);
            else if (hasParam)
                skipBytes(rawParam);
            return;
        }
        if (kw == Kw::Unknown || kw == Kw::SkipDest || kw == Kw::FldInst || kw == Kw::NonShpPict) {
            // An unknown word is ignored and the group's text still shows, unless \* came before
            // it, which by the RTF rules lets a reader drop the group. The other words listed here
            // skip their group with or without the star.
            if (star || kw != Kw::Unknown)
                state.dest = Dest::Skip;
            return;
        }
        switch (state.dest) {
        case Dest::Text: textWord(kw, hasParam, param); break;
        case Dest::FontTable: fontWord(kw, param); break;
        case Dest::ColorTable: colorWord(kw, param); break;
        case Dest::StyleEntry: styleWord(kw, hasParam, param); break;
        case Dest::Picture: pictureWord(kw, param); break;
        case Dest::UprAnsi:
            if (kw == Kw::Ud)
                state.dest = Dest::Text;
            break;
        case Dest::ShapeInst:
            // The name of a shape property and its value come in sibling groups, so the name
            // outlives its own group in shapeProperty_ and is there when the value's \pict
            // arrives.
            if (kw == Kw::ShapePropName) {
                state.dest = Dest::ShapeName;
                shapeProperty_.clear();
            } else if (kw == Kw::Pict) {
                // Only the shape's picture itself, not a fill or a texture.
                if (shapeProperty_ == "pib")
                    startPicture();
                else
                    state.dest = Dest::Skip;
            }
            break;
        case Dest::ShapeName: break;
        case Dest::Stylesheet:
        case Dest::Skip: break;
        }
    }

    // --- the shown text ---

    void textWord(Kw kw, bool hasParam, int param)
    {
        GroupState& state = top();
        // Formatting words go first since they change only the state on the stack. Text already
        // gathered keeps the properties it was read with in pendingProps_.
        if (isCharFormatting(kw) || isParaFormatting(kw)) {
            formatting(kw, hasParam, param, 0);
            return;
        }
        switch (kw) {
        case Kw::FontTbl: state.dest = Dest::FontTable; fontNumber_ = -1; break;
        case Kw::ColorTbl:
            state.dest = Dest::ColorTable;
            colorHasPart_ = false;
            red_ = green_ = blue_ = 0;
            break;
        case Kw::Stylesheet: state.dest = Dest::Stylesheet; break;
        case Kw::Pict: startPicture(); break;
        // The bullet or number of a list item, as the writer shows it.
        case Kw::ListText: state.chr.labelSize = true; break;
        // A shape (\shp) carries its picture in its properties and, for older
        // readers, a stand-in result; the stand-in is shown only when the
        // properties held no picture.
        case Kw::Shp: shapePictures_ = pictureCount_; break;
        case Kw::ShpInst: state.dest = Dest::ShapeInst; break;
        case Kw::ShpRslt:
            if (pictureCount_ > shapePictures_)
                state.dest = Dest::Skip;
            break;
        case Kw::Upr: state.dest = Dest::UprAnsi; break;

        case Kw::Par:
        case Kw::Sect: endParagraph(false); break;
        case Kw::Page: endParagraph(true); break;
        case Kw::Line: textChar(QChar::LineSeparator); break;
        case Kw::Tab: textChar(u'\t'); break;
        case Kw::Cell: endCell(); break;
        case Kw::NestCell: endParagraph(false, true); break;  // nested tables are flattened
        case Kw::Row: endRow(); break;
        case Kw::U:
            textChar(static_cast<char16_t>(param < 0 ? param + 65536 : std::min(param, 0xFFFF)));
            skipUnits_ = state.uc;
            break;
        case Kw::Uc: state.uc = std::clamp(param, 0, 16); break;
        case Kw::FootnoteMark:
            // The reference mark of a footnote; the note itself is not shown.
            for (QChar digit : QString::number(++footnotes_))
                textChar(digit.unicode());
            break;
        case Kw::Bullet: textChar(0x2022); break;
        case Kw::EmDash: textChar(0x2014); break;
        case Kw::EnDash: textChar(0x2013); break;
        case Kw::LQuote: textChar(0x2018); break;
        case Kw::RQuote: textChar(0x2019); break;
        case Kw::LDblQuote: textChar(0x201C); break;
        case Kw::RDblQuote: textChar(0x201D); break;
        case Kw::EmSpace: textChar(0x2003); break;
        case Kw::EnSpace: textChar(0x2002); break;
        case Kw::QmSpace: textChar(0x2005); break;
        case Kw::Zwj: textChar(0x200D); break;
        case Kw::Zwnj: textChar(0x200C); break;
        case Kw::LtrMark: textChar(0x200E); break;
        case Kw::RtlMark: textChar(0x200F); break;

        case Kw::Ansi: codePage_ = 1252; break;
        case Kw::Mac: codePage_ = 10000; break;
        case Kw::Pc: codePage_ = 437; break;
        case Kw::Pca: codePage_ = 850; break;
        case Kw::AnsiCpg:
            // Zero is kept out of codePage_ because codePageForCharset passes this value on, and
            // there 0 means a symbol font.
            if (param > 0)
                codePage_ = param;
            break;
        case Kw::Deff: doc_.defaultFont = param; break;
        case Kw::DefTab:
            if (param > 0)
                doc_.defaultTab = param;
            break;

        case Kw::Trowd:
            // A definition amid a row's cells: newer writers repeat the row's
            // definition just before \row, but LibreOffice also starts the
            // next row this way without ending the current one.
            if (!rowCells_.empty() && splitAt_ == 0) {
                splitAt_ = rowCells_.size();
                splitDefs_ = rowDefs_;
            }
            rowDefs_.clear();
            cellDef_ = CellDef{};
            break;
        case Kw::Cellx:
            // Bounded so that the sums made with edges in addTable stay far inside the int range.
            cellDef_.right = std::clamp(param, -1'000'000, 1'000'000);
            cellDef_.hasRight = true;
            if (static_cast<int>(rowDefs_.size()) < kMaxCellsPerRow)
                rowDefs_.push_back(cellDef_);
            // The merge and shading words apply to the one cell whose \cellx comes next.
            cellDef_ = CellDef{};
            break;
        case Kw::ClCbPat: cellDef_.shading = param; break;
        case Kw::ClMgf: cellDef_.mergeFirst = true; break;
        case Kw::ClMrg: cellDef_.mergeNext = true; break;
        case Kw::ClVmgf: cellDef_.vmergeFirst = true; break;
        case Kw::ClVmrg: cellDef_.vmergeNext = true; break;
        default: break;
        }
    }

    // Character and paragraph formatting, from the text or from a style.
    void formatting(Kw kw, bool hasParam, int param, int styleDepth)
    {
        CharProps& c = top().chr;
        ParaProps& p = top().para;
        // A toggle without a number switches on, as does any number but 0: \b and \b1 start bold,
        // \b0 ends it.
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
            // Half points, from 1 to 1638 points; a bare \fs means 24, which is 12 points. A size
            // given openly also ends the label rule, so sizeLabels leaves the run alone.
            c.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
            c.labelSize = false;
            break;
        case Kw::F: c.font = hasParam ? std::max(param, 0) : 0; break;
        case Kw::Cf: c.fg = hasParam ? param : -1; break;
        case Kw::Cb:
        // Index 0 means no background, whereas \cf0 above is looked up in the colour table, where
        // the first entry is usually the empty one.
        case Kw::Highlight: c.bg = hasParam && param > 0 ? param : -1; break;
        case Kw::Super: c.valign = VAlign::Super; break;
        case Kw::Sub: c.valign = VAlign::Sub; break;
        case Kw::NoSupersub: c.valign = VAlign::Normal; break;
        case Kw::Up: c.valign = on ? VAlign::Super : VAlign::Normal; break;
        case Kw::Dn: c.valign = on ? VAlign::Sub : VAlign::Normal; break;
        case Kw::Caps: c.caps = on ? 1 : 0; break;
        case Kw::Scaps: c.caps = on ? 2 : 0; break;
        case Kw::V: c.hidden = on; break;
        case Kw::CharStyle: applyStyle(charStyleKey(param), styleDepth); break;
        case Kw::ParaStyle: applyStyle(param, styleDepth); break;

        // This also clears inTable, so a cell's next paragraph needs \intbl again, or \cell, which
        // puts it in the cell regardless.
        case Kw::Pard: p = ParaProps{}; break;
        case Kw::Ql: p.align = Align::Left; break;
        case Kw::Qc: p.align = Align::Center; break;
        case Kw::Qr: p.align = Align::Right; break;
        case Kw::Qj: p.align = Align::Justify; break;
        case Kw::Li: p.li = param; break;
        case Kw::Ri: p.ri = param; break;
        case Kw::Fi: p.fi = param; break;
        case Kw::Sb: p.sb = param; break;
        case Kw::Sa: p.sa = param; break;
        case Kw::Sl: p.sl = param; break;
        case Kw::SlMult: p.slMult = param == 1; break;
        case Kw::Tx:
            // Stops beyond the sixteenth are dropped; the array has a fixed size, which keeps the
            // state cheap to copy at each brace.
            if (p.tabCount < kMaxTabs)
                p.tabs[p.tabCount++] = param;
            break;
        case Kw::Intbl: p.inTable = on; break;
        // Any nesting depth above zero counts as plain table text, in line with the flattening of
        // nested tables.
        case Kw::Itap: p.inTable = param > 0; break;
        default: break;
        }
    }

    // Character styles are numbered apart from paragraph styles.
    static int charStyleKey(int number) { return -1 - std::max(number, 0); }

    // Replays a style onto the current state, the one it is based on first so that its own words
    // win: with a base of \b\fs24 and a style of \fs32 the text ends up bold at 16 points. An
    // unknown number changes nothing. The depth check ends chains that loop, such as two styles
    // based on each other.
    void applyStyle(int key, int depth)
    {
        if (depth > 8)
            return;
        auto it = styles_.find(key);
        if (it == styles_.end())
            return;
        const StyleDef& style = it->second;
        if (style.basedOn >= 0) {
            const int base = style.charStyle ? charStyleKey(style.basedOn) : style.basedOn;
            if (base != key)
                applyStyle(base, depth + 1);
        }
        for (const StyleOp& op : style.ops)
            formatting(op.kw, op.hasParam, op.param, depth + 1);
    }

    void textChar(char16_t unit)
    {
        if (stack_.empty() || top().dest != Dest::Text)
            return;
        // Bytes read earlier must be in the paragraph before this character, or the order would
        // turn round.
        flushBytes();
        appendText(QString(QChar(unit)), top().chr);
    }

    // Passes literal bytes to whatever the current group collects. Shown text is only gathered
    // here, not decoded: a double-byte character may arrive as two separate \' escapes, and the
    // converter has to see both bytes together.
    void textBytes(std::string_view bytes, bool escaped = false)
    {
        if (stack_.empty() || bytes.empty())
            return;
        switch (top().dest) {
        case Dest::Text: {
            const CharProps& props = top().chr;
            // The font is among these properties and the code page follows from it, so bytes of
            // two fonts do not meet in one decoding.
            if (!pending_.empty() && !(props == pendingProps_))
                flushBytes();
            // Long runs are decoded in pieces so that a huge one is cut off
            // at the character limit instead of being held whole.
            while (!bytes.empty() && !exhausted_) {
                if (pending_.size() >= 65536)
                    flushBytes();
                if (pending_.empty())
                    pendingProps_ = props;
                const std::size_t take = std::min<std::size_t>(bytes.size(), 65536);
                pending_.append(bytes.substr(0, take));
                bytes.remove_prefix(take);
            }
            break;
        }
        case Dest::FontTable:
            for (char b : bytes) {
                // The name normally ends at a semicolon, whether entries have groups of their own
                // or stand in a row. closeGroup commits as well, for an entry that lacks one.
                if (b == ';' && !escaped)
                    commitFont();
                else if (fontName_.size() < 256)
                    fontName_ += b;
            }
            break;
        case Dest::ColorTable:
            for (char b : bytes) {
                // Colour values come as control words; of the text between them only the semicolon
                // that ends an entry matters.
                if (b == ';')
                    commitColor();
            }
            break;
        case Dest::Picture:
            pictureHex(bytes);
            break;
        case Dest::ShapeName:
            if (shapeProperty_.size() < 64)
                shapeProperty_.append(bytes.substr(0, 64));
            break;
        default:
            break;
        }
    }

    // Decodes the 8-bit text gathered so far with the code page of its font.
    void flushBytes()
    {
        if (pending_.empty())
            return;
        QString text;
        // The decoding uses the properties the bytes were read with, not those on top of the
        // stack, which may have changed since. Without a \f the document's \deff font decides.
        const int fontNumber = pendingProps_.font >= 0 ? pendingProps_.font : doc_.defaultFont;
        auto font = doc_.fonts.find(fontNumber);
        int codePage = codePage_;
        if (font != doc_.fonts.end()) {
            // A page given by \cpg comes before the one the character set implies.
            codePage = font->second.codePage > 0 ? font->second.codePage
                                                 : codePageForCharset(font->second.charset, codePage_);
        }
        if (codePage == 0)
            appendSymbolDecoded(text, pending_, font->second.nameBytes);
        else
            appendDecoded(text, pending_, codePage);
        pending_.clear();
        appendText(text, pendingProps_);
    }

    // Counts shown characters, paragraph marks and pictures against one limit. A count that passes
    // it stays raised and sets exhausted_, which ends the loop in run().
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
        // Text is cut to the room left rather than refused: with a limit of 1000 and 990 used, 10
        // of 30 characters are kept. That fills the limit without passing it, so it is the next
        // paragraph mark or picture that sets exhausted_.
        const qsizetype room = limits_.maxCharacters - used_;
        if (text.size() > room)
            text.truncate(std::max<qsizetype>(room, 0));
        if (text.isEmpty())
            return;
        charge(text.size());
        sanitize(text);
        auto& runs = paragraph_.runs;
        // Neighbouring text with the same formatting joins one run, so Builder makes fewer
        // insertions. A picture stays a run of its own.
        if (!runs.empty() && runs.back().picture < 0 && runs.back().chr == props)
            runs.back().text += text;
        else
            runs.push_back(Run{std::move(text), props, -1});
    }

    // --- paragraphs and tables ---

    void endParagraph(bool pageBreak, bool intoCell = false)
    {
        (void)pageBreak;  // on screen a page break is a paragraph end
        flushBytes();
        // When the mark no longer fits, paragraph_ keeps its runs and finish() stores it.
        if (!charge(1))
            return;
        // Read from the state at the mark, which is where RTF fixes a paragraph's formatting.
        paragraph_.props = top().para;
        paragraph_.mark = top().chr;
        sizeLabels(paragraph_);
        if (intoCell || paragraph_.props.inTable) {
            cellParagraphs_.push_back(std::move(paragraph_));
        } else {
            closeTable();
            doc_.blocks.emplace_back(std::move(paragraph_));
        }
        paragraph_ = Paragraph{};
    }

    // Writers such as LibreOffice reset the label's formatting with \plain
    // and leave its size to the list definition: it matches the item's text.
    static void sizeLabels(Paragraph& p)
    {
        // The first run that is neither label nor picture sets the size. For a label reset to 24
        // by \plain before text at 20 half points, both end up at 10 points. A paragraph with
        // nothing but its label keeps the size it has.
        auto text = std::find_if(p.runs.begin(), p.runs.end(),
                                 [](const Run& r) { return !r.chr.labelSize && r.picture < 0; });
        for (Run& run : p.runs) {
            if (run.chr.labelSize && text != p.runs.end())
                run.chr.halfPoints = text->chr.halfPoints;
            // Cleared at the end, as the flag takes part in comparing properties and would
            // otherwise give Builder two formats that look the same.
            run.chr.labelSize = false;
        }
    }

    void endCell()
    {
        // \cell also ends the cell's last paragraph, so a cell gets a paragraph even when it is
        // empty.
        endParagraph(false, true);
        if (exhausted_)
            return;
        // Past the limit the text moves into the last cell instead of being lost.
        if (static_cast<int>(rowCells_.size()) >= kMaxCellsPerRow) {
            auto& last = rowCells_.back().paragraphs;
            for (auto& p : cellParagraphs_)
                last.push_back(std::move(p));
        } else {
            rowCells_.push_back(Cell{std::move(cellParagraphs_), CellDef{}});
        }
        // A moved-from vector has no promised content, so it is emptied before the next cell
        // begins.
        cellParagraphs_.clear();
    }

    void endRow()
    {
        flushBytes();
        if (!paragraph_.runs.empty() || !cellParagraphs_.empty())
            endCell();
        // Taken and reset together, so a split noted in this row cannot reach the next one.
        const std::size_t split = std::exchange(splitAt_, 0);
        if (rowCells_.empty())
            return;
        std::vector<Cell> cells = std::move(rowCells_);
        rowCells_.clear();
        // With definition A, two cells, definition B, two more cells and then \row, splitAt_ is 2
        // and there are 4 cells: the first two get A from splitDefs_, the others B. If B came just
        // before \row, split equals the cell count and the row stays whole.
        if (split > 0 && split < cells.size()) {
            // Cells followed the definition: they are a row of their own.
            std::vector<Cell> rest(std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>(split)),
                                   std::make_move_iterator(cells.end()));
            cells.resize(split);
            addRow(std::move(cells), splitDefs_);
            addRow(std::move(rest), rowDefs_);
        } else {
            // The row's definition may come before its cells or, as newer
            // writers also put it, again just before \row: either way it is
            // current here.
            addRow(std::move(cells), rowDefs_);
        }
    }

    // Cells and definitions are paired by position. A cell beyond the last definition keeps the
    // default one, and surplus definitions are ignored.
    void addRow(std::vector<Cell> cells, const std::vector<CellDef>& defs)
    {
        Row row;
        row.cells = std::move(cells);
        for (std::size_t i = 0; i < row.cells.size() && i < defs.size(); ++i)
            row.cells[i].def = defs[i];
        table_.rows.push_back(std::move(row));
        tableOpen_ = true;
    }

    void closeTable()
    {
        if (!cellParagraphs_.empty() || !rowCells_.empty()) {
            if (!cellParagraphs_.empty()) {
                rowCells_.push_back(Cell{std::move(cellParagraphs_), CellDef{}});
                cellParagraphs_.clear();
            }
            endRow();
        }
        // A run of rows becomes one block here, when a paragraph outside the table or the end of
        // the document follows. Rows with nothing between them therefore form a single table.
        if (tableOpen_) {
            doc_.blocks.emplace_back(std::move(table_));
            table_ = Table{};
            tableOpen_ = false;
        }
    }

    // Stores what no closing word has claimed, since a document may end without a last \par or be
    // cut short. top() needs an entry on the stack, which is why the saved state goes back first.
    void finish()
    {
        // The last paragraph takes the formatting in force at the document's end.
        if (stack_.empty())
            stack_.push_back(last_);
        exhausted_ = false;  // what was read so far is still shown
        flushBytes();
        if (!paragraph_.runs.empty()) {
            paragraph_.props = top().para;
            paragraph_.mark = top().chr;
            sizeLabels(paragraph_);
            if (paragraph_.props.inTable)
                cellParagraphs_.push_back(std::move(paragraph_));
            else {
                closeTable();
                doc_.blocks.emplace_back(std::move(paragraph_));
            }
        }
        closeTable();
        doc_.colors = std::move(colors_);
    }

    // --- font table, colour table, style sheet ---

    void fontWord(Kw kw, int param)
    {
        switch (kw) {
        case Kw::F:
            fontNumber_ = param;
            fontName_.clear();
            // The entry is made as soon as its number is known, so that the words after it have
            // something to fill in. At the limit no new number is added, and currentFont finds
            // nothing to change.
            if (doc_.fonts.size() < 4096)
                doc_.fonts[param];
            break;
        case Kw::FCharset: currentFont([&](FontDef& f) { f.charset = param; }); break;
        case Kw::Cpg: currentFont([&](FontDef& f) { f.codePage = param; }); break;
        case Kw::FRoman: currentFont([](FontDef& f) { f.hint = QFont::Serif; }); break;
        case Kw::FSwiss: currentFont([](FontDef& f) { f.hint = QFont::SansSerif; }); break;
        case Kw::FModern: currentFont([](FontDef& f) { f.hint = QFont::TypeWriter; }); break;
        case Kw::FScript: currentFont([](FontDef& f) { f.hint = QFont::Cursive; }); break;
        case Kw::FDecor: currentFont([](FontDef& f) { f.hint = QFont::Decorative; }); break;
        default: break;
        }
    }

    // Applies a change to the font being defined and does nothing when there is none, as before
    // the first \f of the table, where fontNumber_ is -1.
    template <class Change>
    void currentFont(Change change)
    {
        auto it = doc_.fonts.find(fontNumber_);
        if (it != doc_.fonts.end())
            change(it->second);
    }

    void commitFont()
    {
        auto it = doc_.fonts.find(fontNumber_);
        // The first name wins: later text under the same number does not replace it, and an empty
        // name, as left after a semicolon, commits nothing.
        if (it != doc_.fonts.end() && it->second.name.isEmpty() && !fontName_.empty()) {
            FontDef& font = it->second;
            std::string name = fontName_;
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            while (!name.empty() && name.front() == ' ')
                name.erase(name.begin());
            font.nameBytes = name;
            // Even a symbol font has a name in letters, so its code page of 0 is replaced by 1252
            // for the name alone.
            const int codePage = font.codePage > 0 ? font.codePage : codePageForCharset(font.charset, codePage_);
            appendDecoded(font.name, name, codePage == 0 ? 1252 : codePage);
        }
        fontName_.clear();
    }

    void colorWord(Kw kw, int param)
    {
        // The parts are kept within what QColor accepts.
        const int v = std::clamp(param, 0, 255);
        switch (kw) {
        case Kw::Red: red_ = v; colorHasPart_ = true; break;
        case Kw::Green: green_ = v; colorHasPart_ = true; break;
        case Kw::Blue: blue_ = v; colorHasPart_ = true; break;
        default: break;
        }
    }

    // An entry without any part, like the first one in \colortbl;\red255..., is stored as an
    // invalid colour. It must still take a place, or the indices after it would shift, and Builder
    // reads it as no colour.
    void commitColor()
    {
        if (colors_.size() < 65536)
            colors_.push_back(colorHasPart_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colorHasPart_ = false;
    }

    // Notes which style is being described and records its formatting words without carrying them
    // out; they take effect when the text calls for the style.
    void styleWord(Kw kw, bool hasParam, int param)
    {
        switch (kw) {
        case Kw::ParaStyle: styleNumber_ = param; return;
        case Kw::CharStyle:
            styleNumber_ = charStyleKey(param);
            style_.charStyle = true;
            return;
        case Kw::OtherStyle: styleNumber_ = kNoStyle; return;
        case Kw::SBasedOn: style_.basedOn = param; return;
        case Kw::Plain:
        // Replayed later, these would wipe out what the style it is based on had just set.
        case Kw::Pard: return;
        default: break;
        }
        if ((isCharFormatting(kw) || isParaFormatting(kw)) && style_.ops.size() < 256)
            style_.ops.push_back(StyleOp{kw, hasParam, param});
    }

    void commitStyle()
    {
        // Section and table styles are read to the end and then dropped. A number defined twice
        // keeps its last definition.
        if (styleNumber_ != kNoStyle && styles_.size() < 4096)
            styles_[styleNumber_] = std::move(style_);
        style_ = StyleDef{};
    }

    // --- pictures ---

    void startPicture()
    {
        // The text before the picture has to become a run first, or it would end up behind it.
        flushBytes();
        top().dest = Dest::Picture;
        picture_ = PictureData{};
        nibble_ = -1;
    }

    void pictureWord(Kw kw, int param)
    {
        switch (kw) {
        case Kw::PngBlip: picture_.kind = PictureKind::Png; break;
        case Kw::JpegBlip: picture_.kind = PictureKind::Jpeg; break;
        case Kw::DiBitmap: picture_.kind = PictureKind::Dib; break;
        case Kw::WBitmap: picture_.kind = PictureKind::DeviceBitmap; break;
        case Kw::Metafile: picture_.kind = PictureKind::Metafile; break;
        case Kw::PicW: picture_.picW = param; break;
        case Kw::PicH: picture_.picH = param; break;
        case Kw::PicWGoal: picture_.goalW = param; break;
        case Kw::PicHGoal: picture_.goalH = param; break;
        case Kw::PicScaleX: picture_.scaleX = param; break;
        case Kw::PicScaleY: picture_.scaleY = param; break;
        case Kw::WbmBitsPixel: picture_.bitsPerPixel = param; break;
        case Kw::WbmWidthBytes: picture_.widthBytes = param; break;
        default: break;
        }
    }

    // Turns hex text into bytes, ignoring anything that is no hex digit. The half-read byte is
    // kept in nibble_ between calls because the source breaks its lines anywhere: a 4 before a
    // line break and a D after it still make 0x4D.
    void pictureHex(std::string_view text)
    {
        QByteArray& data = picture_.data;
        for (char ch : text) {
            const int v = hexValue(static_cast<unsigned char>(ch));
            if (v < 0)
                continue;
            if (nibble_ < 0) {
                nibble_ = v;
            } else {
                data.append(static_cast<char>(nibble_ << 4 | v));
                nibble_ = -1;
            }
        }
    }

    // Takes raw picture bytes straight from the input. controlToken has already passed the one
    // space after the number, so pos_ stands on the first data byte; a count too large is cut to
    // what is left.
    void pictureBinary(long long count)
    {
        const std::size_t left = in_.size() - pos_;
        const auto take = static_cast<std::size_t>(std::clamp<long long>(count, 0, static_cast<long long>(left)));
        picture_.data.append(in_.data() + pos_, static_cast<qsizetype>(take));
        pos_ += take;
    }

    void finishPicture()
    {
        // The pixel budget goes in by reference and shrinks, so all pictures of the document share
        // it.
        ShownPicture shown = decodePicture(picture_, pixelBudget_);
        picture_ = PictureData{};
        // A picture is charged like one character, which bounds the number of pictures too, even
        // those that decode to a mere box.
        if (exhausted_ || !charge(1))
            return;
        const int index = static_cast<int>(doc_.pictures.size());
        doc_.pictures.push_back(Picture{std::move(shown.image), shown.size});
        // The picture belongs to the group around \pict.
        const GroupState& around = stack_.size() >= 2 ? stack_[stack_.size() - 2] : top();
        // A picture in hidden text, or in a group that is not shown, takes no place in the
        // paragraph.
        if (around.chr.hidden || (around.dest != Dest::Text && around.dest != Dest::ShapeInst))
            return;
        // Counted only when placed, so a shape whose picture was not shown still falls back on its
        // \shprslt.
        ++pictureCount_;
        // Put in directly and not through appendText, where sanitize would replace this very
        // character.
        paragraph_.runs.push_back(Run{QString(QChar::ObjectReplacementCharacter), around.chr, index});
    }

    std::string_view in_;
    RtfLimits limits_;
    std::size_t pos_ = 0;
    bool done_ = false;
    bool exhausted_ = false;
    bool starPending_ = false;
    int skipUnits_ = 0;
    int overflow_ = 0;
    qsizetype used_ = 0;
    qint64 pixelBudget_;
    int codePage_ = 1252;
    std::vector<GroupState> stack_;
    GroupState last_;  // the document group's state as it closed
    int footnotes_ = 0;

    ReadDocument doc_;
    // Bytes waiting to be decoded, all read with the properties in pendingProps_. Whatever adds to
    // the paragraph by another way must call flushBytes first.
    std::string pending_;
    CharProps pendingProps_;
    Paragraph paragraph_;
    // A table is gathered in stages: paragraphs of the open cell here, finished cells in
    // rowCells_, finished rows in table_.
    std::vector<Paragraph> cellParagraphs_;
    std::vector<Cell> rowCells_;
    std::vector<CellDef> rowDefs_;
    std::size_t splitAt_ = 0;  // cells of the row before a definition amid it
    std::vector<CellDef> splitDefs_;
    CellDef cellDef_;
    Table table_;
    bool tableOpen_ = false;

    int fontNumber_ = -1;
    std::string fontName_;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorHasPart_ = false;
    std::map<int, StyleDef> styles_;
    StyleDef style_;
    int styleNumber_ = 0;
    PictureData picture_;
    int nibble_ = -1;
    int pictureCount_ = 0;    // pictures placed in the text so far
    int shapePictures_ = 0;   // the count when the current shape began
    std::string shapeProperty_;
};

// --- building the QTextDocument ---

class Builder {
public:
    Builder(const ReadDocument& read, QTextDocument& doc) : read_(read), doc_(doc) {}

    void build()
    {
        doc_.setUndoRedoEnabled(false);
        QTextOption option = doc_.defaultTextOption();
        // The usual 720 twips give 48 pixels; the bounds keep tabs visible and within reach
        // whatever \deftab says.
        option.setTabStopDistance(std::clamp(read_.defaultTab / kTwipsPerPixel, 4.0, 400.0));
        doc_.setDefaultTextOption(option);
        for (std::size_t i = 0; i < read_.pictures.size(); ++i) {
            const Picture& picture = read_.pictures[i];
            if (!picture.image.isNull())
                doc_.addResource(QTextDocument::ImageResource, QUrl(pictureName(static_cast<int>(i))),
                                 picture.image);
        }
        // A transparent pixel that stands for pictures without an image; addParagraph stretches it
        // to the picture's size, so the layout keeps the space.
        QImage box(1, 1, QImage::Format_ARGB32);
        box.fill(Qt::transparent);
        doc_.addResource(QTextDocument::ImageResource, QUrl(kBoxResource), box);

        QTextCursor cursor(&doc_);
        // True while the cursor stands in an empty block that the next paragraph should fill
        // instead of opening another.
        bool fresh = true;
        for (const Block& block : read_.blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block))
                addParagraph(cursor, *paragraph, fresh);
            else
                addTable(cursor, std::get<Table>(block), fresh);
        }
    }

private:
    static QString pictureName(int index) { return QStringLiteral("rtfpict:%1").arg(index); }

    // Formats repeat run after run; building one (fonts, brushes) costs more
    // than finding it again.
    const QTextCharFormat& charFormat(const CharProps& p)
    {
        for (const auto& [props, format] : formats_) {
            if (props == p)
                return format;
        }
        // Dropping the oldest entry keeps the linear search short. It also shifts the others, so a
        // returned reference holds only until the next call.
        if (formats_.size() >= 64)
            formats_.erase(formats_.begin());
        formats_.emplace_back(p, makeCharFormat(p));
        return formats_.back().second;
    }

    // Sets only what the text asked for. A font without a name or a size of 0 stays unset, and the
    // document's default font shows through.
    QTextCharFormat makeCharFormat(const CharProps& p) const
    {
        QTextCharFormat f;
        const int fontNumber = p.font >= 0 ? p.font : read_.defaultFont;
        auto font = read_.fonts.find(fontNumber);
        if (font != read_.fonts.end() && !font->second.name.isEmpty()) {
            f.setFontFamilies(QStringList{font->second.name});
            f.setFontStyleHint(font->second.hint);
        }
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

    QColor color(int index) const
    {
        // Index -1 stands for no colour, and an index past the table is treated alike: the result
        // is an invalid colour, which callers leave out.
        if (index < 0 || index >= static_cast<int>(read_.colors.size()))
            return {};
        return read_.colors[static_cast<std::size_t>(index)];
    }

    static double pixels(int twips, double lo, double hi)
    {
        return std::clamp(twips / kTwipsPerPixel, lo, hi);
    }

    QTextBlockFormat blockFormat(const ParaProps& p) const
    {
        QTextBlockFormat f;
        switch (p.align) {
        case Align::Left: f.setAlignment(Qt::AlignLeft); break;
        case Align::Center: f.setAlignment(Qt::AlignHCenter); break;
        case Align::Right: f.setAlignment(Qt::AlignRight); break;
        case Align::Justify: f.setAlignment(Qt::AlignJustify); break;
        }
        // Margins are bounded so that a nonsense value cannot make the layout
        // of a narrow window degenerate.
        f.setLeftMargin(pixels(p.li, 0, 1000));
        f.setRightMargin(pixels(p.ri, 0, 1000));
        f.setTextIndent(pixels(p.fi, -1000, 1000));
        f.setTopMargin(pixels(p.sb, 0, 500));
        f.setBottomMargin(pixels(p.sa, 0, 500));
        if (p.sl != 0) {
            // With \slmult1 the value counts in 240ths of a line: 360 gives 150 percent. Without
            // it a positive value is a least height and a negative one an exact height, so -240
            // fixes the line at 16 pixels.
            if (p.slMult) {
                if (p.sl > 0)
                    f.setLineHeight(std::clamp(p.sl * 100.0 / 240.0, 50.0, 500.0),
                                    QTextBlockFormat::ProportionalHeight);
            } else if (p.sl > 0) {
                f.setLineHeight(pixels(p.sl, 1, 500), QTextBlockFormat::MinimumHeight);
            } else {
                f.setLineHeight(pixels(-p.sl, 1, 500), QTextBlockFormat::FixedHeight);
            }
        }
        // RTF measures tab stops from the page margin, Qt from where the
        // line starts, which for the first line is the left indent plus the
        // first-line indent. A hanging indent is a tab stop of its own, so a
        // list's text lines up at the left indent after its bullet.
        const double lineStart = f.leftMargin() + f.textIndent();
        QList<qreal> stops;
        for (int i = 0; i < p.tabCount; ++i)
            stops.append(pixels(p.tabs[static_cast<std::size_t>(i)], 0, 4000) - lineStart);
        // With \li720 \fi-360 \tx1440 the margin is 48 and the indent -24, so the line starts at
        // 24. The tab at 96 becomes 72, and the hanging indent adds a stop at 24, which is the
        // left indent seen from there.
        if (f.textIndent() < 0)
            stops.append(-f.textIndent());
        std::sort(stops.begin(), stops.end());
        QList<QTextOption::Tab> tabs;
        for (qreal stop : stops) {
            // Stops at or before the start of the line cannot be reached and are left out.
            if (stop > 0)
                tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
        }
        if (!tabs.isEmpty())
            f.setTabPositions(tabs);
        return f;
    }

    // Writes one paragraph at the cursor, either into the empty block already there or into a new
    // one. Without the first case a document or cell would begin with a blank line.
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
            if (run.picture < 0) {
                cursor.insertText(run.text, charFormat(run.chr));
                continue;
            }
            const Picture& picture = read_.pictures[static_cast<std::size_t>(run.picture)];
            QTextImageFormat image;
            // The run's character format goes in first, so a picture keeps traits such as its
            // raised or lowered position; name and size are set on top.
            image.merge(charFormat(run.chr));
            image.setName(picture.image.isNull() ? kBoxResource : pictureName(run.picture));
            image.setWidth(picture.size.width());
            image.setHeight(picture.size.height());
            cursor.insertImage(image);
        }
    }

    // A cell with its place in the column grid. The pointers refer to the ReadDocument, which does
    // not change while the table is built.
    struct PlacedCell {
        const Cell* cell;
        int column;
        int span;
        std::vector<const Cell*> extra;  // cells merged into this one (old-style merge)
    };

    // Works in four steps: find the columns from the cell edges, place each row's cells on them,
    // create the table and merge spans, then fill in the text. On return the cursor stands in the
    // block behind the table and fresh is true.
    void addTable(QTextCursor& cursor, const Table& table, bool& fresh)
    {
        if (table.rows.empty())
            return;
        // Columns are the distinct right edges of all rows' cells, so a cell
        // that spans two narrower cells of another row spans two columns.
        std::vector<std::vector<int>> edges;
        std::vector<int> all;
        std::size_t widest = 0;
        for (const Row& row : table.rows) {
            std::vector<int> rowEdges;
            int last = 0;
            for (const Cell& cell : row.cells) {
                // Without definitions the cells of a row get edges at 1440, 2880, 4320 and so on,
                // one inch each.
                int right = cell.def.hasRight ? cell.def.right : last + 1440;
                // Every cell keeps a column of its own, however its edge was given.
                if (right <= last + kSameEdge)
                    right = last + kSameEdge + 1;
                rowEdges.push_back(right);
                last = right;
            }
            all.insert(all.end(), rowEdges.begin(), rowEdges.end());
            widest = std::max(widest, row.cells.size());
            edges.push_back(std::move(rowEdges));
        }
        std::sort(all.begin(), all.end());
        std::vector<int> columns;
        for (int e : all) {
            // Edges up to 20 twips above a column's edge join it, so 1440 and 1450 are one column
            // while 1465 starts another.
            if (columns.empty() || e - columns.back() > kSameEdge)
                columns.push_back(e);
        }
        // Too many distinct edges would make an unwieldy grid. In that case edges are ignored and
        // a cell's column is simply its position in the row.
        const bool byEdges = columns.size() <= static_cast<std::size_t>(kMaxCellsPerRow);
        const int columnCount = byEdges ? static_cast<int>(columns.size()) : static_cast<int>(widest);
        auto columnOf = [&](int edge) {
            // Searching from 20 twips lower undoes the joining above: edge 1450 looks for the
            // first column at 1430 or more and finds 1440.
            auto it = std::lower_bound(columns.begin(), columns.end(), edge - kSameEdge);
            return static_cast<int>(std::min<std::ptrdiff_t>(it - columns.begin(), columnCount - 1));
        };

        std::vector<std::vector<PlacedCell>> placed(table.rows.size());
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const Row& row = table.rows[r];
            for (std::size_t k = 0; k < row.cells.size(); ++k) {
                const Cell& cell = row.cells[k];
                // A cell begins in the column after its left neighbour's edge. With edges 1000,
                // 2000, 3000 in one row and 2000, 3000 in another, there are three columns, and
                // the second row's first cell covers columns 0 and 1.
                int first = byEdges ? (k == 0 ? 0 : columnOf(edges[r][k - 1]) + 1) : static_cast<int>(k);
                int lastColumn = byEdges ? columnOf(edges[r][k]) : static_cast<int>(k);
                first = std::min(first, columnCount - 1);
                lastColumn = std::max(lastColumn, first);
                if (cell.def.mergeNext && !placed[r].empty()) {
                    PlacedCell& previous = placed[r].back();
                    // The cell before grows to cover this one as well, and the text of this one is
                    // kept in extra to be shown there.
                    previous.span = lastColumn - previous.column + 1;
                    previous.extra.push_back(&cell);
                    continue;
                }
                if (!placed[r].empty() && first < placed[r].back().column + placed[r].back().span) {
                    // No room left in the row: the text still shows, in the cell before.
                    placed[r].back().extra.push_back(&cell);
                    continue;
                }
                placed[r].push_back(PlacedCell{&cell, first, lastColumn - first + 1, {}});
            }
        }

        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(160, 160, 160));
        format.setBorderCollapse(true);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        if (byEdges && columns.front() > 0) {
            QList<QTextLength> widths;
            const double total = columns.back();
            int left = 0;
            for (int e : columns) {
                // Each column's share of the full width: edges at 1440 and 4320 give 33.3 and 66.7
                // percent. The table thus keeps its proportions in a window of any width.
                widths.append(QTextLength(QTextLength::PercentageLength, (e - left) * 100.0 / total));
                left = e;
            }
            format.setColumnWidthConstraints(widths);
        }

        QTextTable* qtable = cursor.insertTable(static_cast<int>(table.rows.size()), columnCount, format);

        for (std::size_t r = 0; r < placed.size(); ++r) {
            for (const PlacedCell& cell : placed[r]) {
                int rows = 1;
                if (cell.cell->def.vmergeFirst) {
                    // The merge runs down as long as the next row has a continuation cell starting
                    // in the same column; the first row without one ends it.
                    for (std::size_t below = r + 1; below < placed.size(); ++below) {
                        auto match = std::find_if(placed[below].begin(), placed[below].end(), [&](const PlacedCell& c) {
                            return c.column == cell.column && c.cell->def.vmergeNext;
                        });
                        if (match == placed[below].end())
                            break;
                        ++rows;
                    }
                }
                if (rows > 1 || cell.span > 1)
                    qtable->mergeCells(static_cast<int>(r), cell.column, rows, cell.span);
            }
        }
        // Filled in a second pass, after all merging: the cells merged above were still empty, so
        // no text was joined or moved.
        for (std::size_t r = 0; r < placed.size(); ++r) {
            for (const PlacedCell& cell : placed[r]) {
                if (cell.cell->def.vmergeNext)
                    continue;
                QTextTableCell qcell = qtable->cellAt(static_cast<int>(r), cell.column);
                if (!qcell.isValid())
                    continue;
                if (const QColor shade = color(cell.cell->def.shading); shade.isValid()) {
                    // Begins with the cell's present format because that holds the spans set by
                    // mergeCells; a new format would lose them.
                    QTextCharFormat cellFormat = qcell.format();
                    cellFormat.setBackground(shade);
                    qcell.setFormat(cellFormat);
                }
                QTextCursor inner = qcell.firstCursorPosition();
                bool innerFresh = true;
                for (const Paragraph& p : cell.cell->paragraphs)
                    addParagraph(inner, p, innerFresh);
                for (const Cell* extra : cell.extra) {
                    for (const Paragraph& p : extra->paragraphs) {
                        // Cells merged away usually hold just an empty paragraph, which would add
                        // a blank line to the cell that is shown.
                        if (!p.runs.empty())
                            addParagraph(inner, p, innerFresh);
                    }
                }
            }
        }
        // Qt keeps a block behind a table. Moving there and setting fresh lets the next paragraph
        // use it, so no empty line appears between the table and the text.
        cursor = qtable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        fresh = true;
    }

    const ReadDocument& read_;
    QTextDocument& doc_;
    std::vector<std::pair<CharProps, QTextCharFormat>> formats_;
};

} // namespace
} // namespace rtf

// Returns null when the input does not begin as RTF. Otherwise there is a document even for
// damaged or truncated input, holding what could be read.
std::unique_ptr<QTextDocument> ReadRtf(std::string_view bytes, const RtfLimits& limits)
{
    if (!LooksLikeRtf(bytes))
        return nullptr;
    rtf::Parser parser(bytes, limits);
    const rtf::ReadDocument read = parser.run();
    // The sealed kind of document is used so that later lookups of image names, too, are answered
    // from what Builder added or with a blank.
    auto doc = std::make_unique<SealedTextDocument>();
    rtf::Builder(read, *doc).build();
    return doc;
}

} // namespace pladeno
