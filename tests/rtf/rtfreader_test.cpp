/*
 * Tests the RTF reader by handing it RTF source, mostly written inline, and inspecting the
 * QTextDocument that comes back. A table of small cases compares plain text and then runs an
 * optional check on the formats, while separate groups cover code pages, pictures, paragraph
 * direction, files named by a document, and oversized or malformed input. Small helpers look up
 * text, tables and images in the result, so a test can name the piece it examines. The last tests
 * read documents from the source tree, found through an environment variable, and compare the
 * shown text with a plain text file beside them, after evening out layout and applying a list of
 * known differences.
 */
#include "rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

// Readable failures for Qt strings.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// gtest finds PrintTo through the namespace of the argument's type, which for the Qt types is the
// global one, so these overloads stay outside the unnamed namespace below.
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join("|").toStdString() << ']';
}

using pladeno::looksLikeRtf;
using pladeno::readRtf;

namespace {

// Records a failure when the reader returns null, but ADD_FAILURE does not end the test and the
// null is still passed on. The ASSERT_TRUE(doc) in a caller is what stops the test before the
// pointer is used.
std::unique_ptr<QTextDocument> read(std::string_view rtf)
{
    auto doc = readRtf(rtf);
    if (!doc)
        ADD_FAILURE() << "not read as RTF";
    return doc;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text)
{
    // The search starts at the beginning and ignores case, so the text given must not occur
    // earlier in the document, not even inside another word or in other capitals.
    QTextCursor found = doc.find(text);
    if (found.isNull()) {
        ADD_FAILURE() << "text not found: " << text.toStdString();
        return {};
    }
    // QTextCursor takes only a non-const document. The cast is for reading alone: the cursor is
    // moved, and nothing is edited through it.
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // A cursor's charFormat() describes the character before it, so the cursor goes one past the
    // start of the match. At the start itself it could report the format of the preceding run.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Finds the text the same way as formatOf, but returns the format of the paragraph that holds the
// match. Text that is missing records a failure and yields a default format, so the caller's own
// expectations still run.
QTextBlockFormat blockOf(const QTextDocument& doc, const QString& text)
{
    QTextCursor found = doc.find(text);
    if (found.isNull()) {
        ADD_FAILURE() << "text not found: " << text.toStdString();
        return {};
    }
    return found.block().blockFormat();
}

// Looks only at the direct children of the root frame, so a table inside another table's cell is
// not returned. Null means there is no top-level table, which callers assert on before using the
// pointer.
QTextTable* firstTable(const QTextDocument& doc)
{
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

// The first image in the document, with its format.
QTextImageFormat firstImage(const QTextDocument& doc)
{
    // Walking block by block also reaches the paragraphs inside table cells. Without an image the
    // function ends with a format that has no name and zero width.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                return f.toImageFormat();
        }
    }
    return {};
}

// RTF carries picture data as hexadecimal digits unless \bin announces raw bytes, so encoded
// images go into the test source in this form.
std::string hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

// Encodes in memory, so picture tests need no file on disk. PNG is lossless, which is why the
// tests can compare decoded pixels with exact colours.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The QImage constructor leaves the pixels uninitialised, so the fill is what defines them.
// Format_RGB32 is opaque, so a pixel read back compares equal to the plain colour.
QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// --- a table of small documents and what they must show ---

struct ReadCase {
    // Also becomes the last part of the gtest name through the lambda that closes the table, so it
    // must be unique and made of letters, digits and underscores.
    const char* name;
    std::string rtf;
    QString text;  // the document's plain text
    // May be empty, which is what nullptr in the table gives; then only the plain text is
    // compared.
    std::function<void(const QTextDocument&)> check;
};

// Prints the case name when gtest describes a parameter. Without this overload gtest would dump
// the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class Reads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reads, TextAndFormats)
{
    const ReadCase& c = GetParam();
    auto doc = read(c.rtf);
    // Has to be the fatal form, because the lines below dereference the document.
    ASSERT_TRUE(doc);
    // toPlainText() turns paragraph and line separators into \n and no-break spaces into ordinary
    // ones. Cases that care about the difference look at the block's own text in their check.
    EXPECT_EQ(doc->toPlainText(), c.text);
    if (c.check)
        c.check(*doc);
}

const QString kEuro = QString(QChar(0x20AC));

INSTANTIATE_TEST_SUITE_P(
    Table, Reads,
    ::testing::Values(
        ReadCase{"BoldRunEndsWithItsGroup", R"({\rtf1\ansi plain {\b bold} after})", "plain bold after",
                 [](const QTextDocument& d) {
                     // Both neighbours are checked too: "plain" shows that \b does not reach
                     // backwards, "after" that the closing brace brought back the state from
                     // before the group.
                     EXPECT_EQ(formatOf(d, "bold").fontWeight(), QFont::Bold);
                     EXPECT_NE(formatOf(d, "plain").fontWeight(), QFont::Bold);
                     EXPECT_NE(formatOf(d, "after").fontWeight(), QFont::Bold);
                 }},
        ReadCase{"BoldZeroTurnsBoldOff", R"({\rtf1 \b on\b0 off})", "onoff",
                 [](const QTextDocument& d) {
                     EXPECT_EQ(formatOf(d, "on").fontWeight(), QFont::Bold);
                     EXPECT_NE(formatOf(d, "off").fontWeight(), QFont::Bold);
                 }},
        ReadCase{"ColourFromTheTable",
                 R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf2 blue\cf1 red\cf0 auto})",
                 "blueredauto",
                 [](const QTextDocument& d) {
                     // The table opens with an empty entry, the lone semicolon, which is colour 0.
                     // Red is therefore colour 1 and blue colour 2.
                     EXPECT_EQ(formatOf(d, "blue").foreground().color(), QColor(0, 0, 255));
                     EXPECT_EQ(formatOf(d, "red").foreground().color(), QColor(255, 0, 0));
                     // Colour 0 must leave the foreground unset, not set it to black, so the
                     // property itself is tested for absence.
                     EXPECT_FALSE(formatOf(d, "auto").hasProperty(QTextFormat::ForegroundBrush));
                 }},
        ReadCase{"BackgroundAndHighlight",
                 R"({\rtf1{\colortbl;\red255\green255\blue0;\red0\green255\blue0;}{\highlight1 marked} {\cb2 shaded})",
                 "marked shaded",
                 [](const QTextDocument& d) {
                     // \highlight and \cb are separate control words, but both end up as the
                     // background of the characters.
                     EXPECT_EQ(formatOf(d, "marked").background().color(), QColor(255, 255, 0));
                     EXPECT_EQ(formatOf(d, "shaded").background().color(), QColor(0, 255, 0));
                 }},
        ReadCase{"FontSizeInHalfPoints", R"({\rtf1 unset \fs40 big\plain  plain})", "unset big plain",
                 [](const QTextDocument& d) {
                     // \fs counts half points, so 40 gives 20 points. Text before any \fs carries
                     // no size at all, whereas \plain sets one explicitly: 12 points.
                     EXPECT_FALSE(formatOf(d, "unset").hasProperty(QTextFormat::FontPointSize));
                     EXPECT_DOUBLE_EQ(formatOf(d, "big").fontPointSize(), 20.0);
                     EXPECT_DOUBLE_EQ(formatOf(d, "plain").fontPointSize(), 12.0);
                 }},
        ReadCase{"FontFromTheTable",
                 R"({\rtf1\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss\fcharset0 Arial;}}serif \f1 sans})",
                 "serif sans",
                 [](const QTextDocument& d) {
                     // No \f stands before "serif", so its font comes from \deff0. The semicolon
                     // that ends a font table entry is not part of the name.
                     EXPECT_EQ(formatOf(d, "serif").fontFamilies().toStringList(), QStringList{"Times New Roman"});
                     EXPECT_EQ(formatOf(d, "sans").fontFamilies().toStringList(), QStringList{"Arial"});
                 }},
        ReadCase{"ItalicUnderlineStrike", R"({\rtf1 {\i it} {\ul ul}{\uld dot}{\ulnone no} {\strike st}})",
                 "it uldotno st",
                 [](const QTextDocument& d) {
                     EXPECT_TRUE(formatOf(d, "it").fontItalic());
                     EXPECT_EQ(formatOf(d, "ul").underlineStyle(), QTextCharFormat::SingleUnderline);
                     EXPECT_EQ(formatOf(d, "dot").underlineStyle(), QTextCharFormat::DotLine);
                     EXPECT_EQ(formatOf(d, "no").underlineStyle(), QTextCharFormat::NoUnderline);
                     EXPECT_TRUE(formatOf(d, "st").fontStrikeOut());
                 }},
        ReadCase{"SuperAndSubscript", R"({\rtf1 x{\super 2} H{\sub 2}O\super a\nosupersub b})", "x2 H2Oab",
                 [](const QTextDocument& d) {
                     // Searching for "2" would find only the first one, so the cursor is placed by
                     // position. In "x2 H2Oab" the digits are characters 1 and 4, and a cursor at
                     // 2 and at 5 reports the character before it.
                     EXPECT_EQ(formatOf(d, "x2").verticalAlignment(), QTextCharFormat::AlignNormal);
                     QTextCursor c(const_cast<QTextDocument*>(&d));
                     c.setPosition(2);
                     EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
                     c.setPosition(5);
                     EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
                     EXPECT_EQ(formatOf(d, "b").verticalAlignment(), QTextCharFormat::AlignNormal);
                 }},
        ReadCase{"CapsAndHiddenText", R"({\rtf1 {\caps loud} a{\v secret}b})", "loud ab",
                 [](const QTextDocument& d) {
                     // \caps changes only how the letters are drawn, so the text stays lower case.
                     // Hidden text is different: it is left out of the document, which joins a and
                     // b.
                     EXPECT_EQ(formatOf(d, "loud").fontCapitalization(), QFont::AllUppercase);
                 }},
        ReadCase{"CentredParagraphThenPardResets", R"({\rtf1\pard\qc centre\par\pard left\par})", "centre\nleft",
                 [](const QTextDocument& d) {
                     // The closing \par ends the last paragraph without adding an empty one, as
                     // the expected text has no trailing newline.
                     EXPECT_EQ(blockOf(d, "centre").alignment(), Qt::AlignHCenter);
                     EXPECT_EQ(blockOf(d, "left").alignment(), Qt::AlignLeft);
                 }},
        ReadCase{"RightAndJustified", R"({\rtf1\qr right\par\pard\qj just})", "right\njust",
                 [](const QTextDocument& d) {
                     EXPECT_EQ(blockOf(d, "right").alignment(), Qt::AlignRight);
                     EXPECT_EQ(blockOf(d, "just").alignment(), Qt::AlignJustify);
                 }},
        ReadCase{"IndentsAndSpacingInTwips", R"({\rtf1\li1440\ri720\fi-360\sb300\sa150 text\par})", "text",
                 [](const QTextDocument& d) {
                     const QTextBlockFormat b = blockOf(d, "text");
                     // Twips become pixels at 96 per inch: 1440 twips are one inch, so 15 twips
                     // make one pixel. 720 gives 48, -360 gives -24, 300 gives 20 and 150 gives
                     // 10.
                     EXPECT_DOUBLE_EQ(b.leftMargin(), 96.0);
                     EXPECT_DOUBLE_EQ(b.rightMargin(), 48.0);
                     EXPECT_DOUBLE_EQ(b.textIndent(), -24.0);
                     EXPECT_DOUBLE_EQ(b.topMargin(), 20.0);
                     EXPECT_DOUBLE_EQ(b.bottomMargin(), 10.0);
                 }},
        ReadCase{"LineSpacingMultiple", R"({\rtf1\sl360\slmult1 spaced\par\pard\sl-300 exact})", "spaced\nexact",
                 [](const QTextDocument& d) {
                     // With \slmult1 the value is in 240ths of a line, so 360 / 240 is 150
                     // percent. A negative \sl is an exact height in twips, so -300 gives a fixed
                     // 20 pixels.
                     EXPECT_EQ(blockOf(d, "spaced").lineHeightType(), QTextBlockFormat::ProportionalHeight);
                     EXPECT_DOUBLE_EQ(blockOf(d, "spaced").lineHeight(), 150.0);
                     EXPECT_EQ(blockOf(d, "exact").lineHeightType(), QTextBlockFormat::FixedHeight);
                     EXPECT_DOUBLE_EQ(blockOf(d, "exact").lineHeight(), 20.0);
                 }},
        ReadCase{"ParagraphFormatBelongsToTheParagraphItEnds", R"({\rtf1 first\qc\par second})", "first\nsecond",
                 [](const QTextDocument& d) { EXPECT_EQ(blockOf(d, "first").alignment(), Qt::AlignHCenter); }},
        ReadCase{"LineTabAndPage", R"({\rtf1 a\line b\tab c\page d})",
                 "a\nb\tc\nd",
                 [](const QTextDocument& d) {
                     // \line stays within its paragraph as a line separator, while \page starts a
                     // new block. That makes two blocks even though the plain text shows three
                     // lines.
                     EXPECT_TRUE(d.begin().text().contains(QChar(QChar::LineSeparator)));
                     EXPECT_EQ(d.blockCount(), 2);
                 }},
        ReadCase{"SymbolsAndQuotes", R"({\rtf1 \lquote x\rquote  \ldblquote y\rdblquote \emdash\endash\bullet a\~b})",
                 QString::fromUtf8("\u2018x\u2019 \u201Cy\u201D\u2014\u2013\u2022a b"),
                 [](const QTextDocument& d) { EXPECT_TRUE(d.begin().text().endsWith(QString::fromUtf8("a\u00A0b"))); }},
        ReadCase{"EscapedBracesAndBackslash", R"({\rtf1 \{x\}\\})", "{x}\\", nullptr},
        ReadCase{"AcuteECodePage1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9})", QString::fromUtf8("café"), nullptr},
        ReadCase{"AcuteECodePage1251", R"({\rtf1\ansi\ansicpg1251 \'e9})", QString::fromUtf8("й"), nullptr},
        ReadCase{"FontCharsetChoosesTheCodePage",
                 R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}{\f2\fcharset161 Arial Greek;}}\f0\'e9\f1\'e9\f2\'e1})",
                 QString::fromUtf8("éйα"), nullptr},
        ReadCase{"UnicodeWithAnsiFallbackSkipped", R"({\rtf1 \u8364?5 caf\u233\'e9})", kEuro + "5 café", nullptr},
        ReadCase{"UcSetsTheSkipCount", R"({\rtf1\uc2 \u8364xy!{\uc0\u8364 z}})", kEuro + "!" + kEuro + "z", nullptr},
        ReadCase{"UcSkipStopsAtTheGroupEnd", R"({\rtf1\uc3 {\u8364}abc})", kEuro + "abc", nullptr},
        ReadCase{"SurrogatePair", R"({\rtf1 \u-10179?\u-8704?})", QString::fromUcs4(U"\U0001F600"), nullptr},
        ReadCase{"ListTextAsItLooks",
                 R"({\rtf1{\*\listtable{\list{\listlevel{\leveltext \'01\u8226 ?;}}\listid1}})"
                 R"({\listtext\pard\plain \u8226\'95\tab}\ls1\li720\fi-360\fs20 first\par)"
                 R"({\listtext\pard\plain\fs28 \u8226\'95\tab}second\par})",
                 QString::fromUtf8("•\tfirst\n•\tsecond"),
                 [](const QTextDocument& d) {
                     // 720 and -360 twips give 48 and -24 pixels, so the first line starts at 24
                     // and a tab 24 further on reaches 48, where the following lines begin.
                     EXPECT_DOUBLE_EQ(blockOf(d, "first").leftMargin(), 48.0);
                     EXPECT_DOUBLE_EQ(blockOf(d, "first").textIndent(), -24.0);
                     // The text after the bullet's tab lines up at the left indent.
                     const auto tabs = blockOf(d, "first").tabPositions();
                     ASSERT_FALSE(tabs.isEmpty());
                     EXPECT_DOUBLE_EQ(tabs[0].position, 24.0);
                     // A label reset with \plain takes its item's size.
                     EXPECT_DOUBLE_EQ(formatOf(d, QString::fromUtf8("•")).fontPointSize(), 10.0);
                     EXPECT_DOUBLE_EQ(formatOf(d, "first").fontPointSize(), 10.0);
                     // One with a size of its own keeps it.
                     QTextCursor second = d.find("second");
                     QTextCursor label(const_cast<QTextDocument*>(&d));
                     label.setPosition(second.block().position() + 1);
                     EXPECT_DOUBLE_EQ(label.charFormat().fontPointSize(), 14.0);
                 }},
        ReadCase{"OldStyleNumberedList",
                 R"({\rtf1{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnstart1{\pntxta .}}\pard\li360\fi-360 one\par})",
                 "1.\tone", nullptr},
        ReadCase{"TwoByTwoTable",
                 R"({\rtf1 before\par\trowd\cellx1000\cellx3000\pard\intbl A\cell B\cell\row)"
                 R"(\trowd\cellx1000\cellx3000\pard\intbl C\cell D\cell\row\pard after\par})",
                 "before\nA\nB\nC\nD\nafter",
                 [](const QTextDocument& d) {
                     QTextTable* t = firstTable(d);
                     ASSERT_NE(t, nullptr);
                     EXPECT_EQ(t->rows(), 2);
                     EXPECT_EQ(t->columns(), 2);
                     // Selects from the first to the last cursor position of the cell, which
                     // leaves the neighbouring cells out.
                     auto cellText = [&](int r, int c) {
                         QTextTableCell cell = t->cellAt(r, c);
                         QTextCursor cur = cell.firstCursorPosition();
                         cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                         return cur.selectedText();
                     };
                     EXPECT_EQ(cellText(0, 0), "A");
                     EXPECT_EQ(cellText(0, 1), "B");
                     EXPECT_EQ(cellText(1, 0), "C");
                     EXPECT_EQ(cellText(1, 1), "D");
                     // \cellx gives right edges, not widths: edges at 1000 and 3000 mean cells of
                     // 1000 and 2000, and the first takes 1000 / 3000, about 33.33 percent. The
                     // size is asserted first because the next line indexes the list.
                     const auto widths = t->format().columnWidthConstraints();
                     ASSERT_EQ(widths.size(), 2);
                     EXPECT_NEAR(widths[0].rawValue(), 100.0 / 3, 0.01);
                 }},
        ReadCase{"CellSpanningTwoColumns",
                 R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\trowd\cellx2000\intbl wide\cell\row})",
                 "\na\nb\nwide\n",
                 [](const QTextDocument& d) {
                     QTextTable* t = firstTable(d);
                     ASSERT_NE(t, nullptr);
                     // Columns come from the cell edges of both rows. The first row has edges at
                     // 1000 and 2000, and the single cell of the second row reaches 2000, so it
                     // covers both columns. The empty first and last lines of the expected text
                     // are the paragraphs around the table.
                     EXPECT_EQ(t->columns(), 2);
                     EXPECT_EQ(t->cellAt(1, 0).columnSpan(), 2);
                 }},
        ReadCase{"DefinitionAmidARowStartsTheNextRow",
                 R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b\cell\trowd\cellx2000\intbl c\cell\row})",
                 "\na\nb\nc\n",
                 [](const QTextDocument& d) {
                     QTextTable* t = firstTable(d);
                     ASSERT_NE(t, nullptr);
                     // There is no \row after b. The new \trowd with another cell after it has to
                     // close the first row, or c would land in the same row as a and b.
                     EXPECT_EQ(t->rows(), 2);
                     EXPECT_EQ(t->cellAt(1, 0).columnSpan(), 2);
                 }},
        ReadCase{"DefinitionRepeatedJustBeforeTheRowEnd",
                 R"({\rtf1\intbl a\cell b\cell{\trowd\cellx1000\cellx2000\row}})", "\na\nb\n",
                 [](const QTextDocument& d) {
                     QTextTable* t = firstTable(d);
                     ASSERT_NE(t, nullptr);
                     // Here \trowd also follows finished cells, but \row comes next with no cell
                     // between. The definition belongs to the row being ended, so it must not open
                     // a second one.
                     EXPECT_EQ(t->rows(), 1);
                     EXPECT_EQ(t->columns(), 2);
                 }},
        ReadCase{"NestedTableFlattenedIntoItsCell",
                 R"({\rtf1\trowd\cellx2000\pard\intbl\itap2 x\nestcell y\nestcell{\*\nesttableprops\trowd\cellx500\cellx1000\nestrow})"
                 R"(\pard\intbl outer\cell\row})",
                 "\nx\ny\nouter\n",
                 [](const QTextDocument& d) { EXPECT_EQ(firstTable(d)->rows(), 1); }},
        ReadCase{"FieldShowsItsResultNotItsInstruction",
                 R"({\rtf1 go {\field{\*\fldinst HYPERLINK "http://example.com/" }{\fldrslt {\ul here}}} now})",
                 "go here now",
                 [](const QTextDocument& d) {
                     // The result keeps its text and formatting but does not become a link, and
                     // the instruction with its target must not appear in the text.
                     EXPECT_FALSE(formatOf(d, "here").isAnchor());
                     EXPECT_TRUE(d.find("HYPERLINK").isNull());
                 }},
        ReadCase{"UnknownStarredDestinationSkipped", R"({\rtf1 a{\*\madeupdest secret {nested}}b})", "ab", nullptr},
        ReadCase{"UnknownWordWithoutStarKeepsText", R"({\rtf1 a{\madeupword shown}b})", "ashownb", nullptr},
        ReadCase{"BinaryDataSkippedByItsLength", "{\\rtf1 a{\\*\\blob\\bin5 }}{x}b}c}", "ac", nullptr},
        ReadCase{"InfoHeaderAndFootnoteNotShown",
                 R"({\rtf1{\info{\title T}{\author A}}{\header head}a{\footnote note}b})", "ab", nullptr},
        ReadCase{"StyleSheetAppliesWithItsBase",
                 R"({\rtf1{\stylesheet{\s0\fs20 Normal;}{\s1\sbasedon0\b\qc Heading;}{\*\cs2\i Emphasis;}})"
                 R"(\pard\plain\s1 Title\par\pard\plain\s0 body {\cs2 stress}\par})",
                 "Title\nbody stress",
                 [](const QTextDocument& d) {
                     // Style 1 adds bold and centring to style 0, and its size is inherited: \fs20
                     // in the base gives 10 points. "stress" gets its italics from the character
                     // style alone, and "body" beside it must stay upright.
                     EXPECT_EQ(formatOf(d, "Title").fontWeight(), QFont::Bold);
                     EXPECT_DOUBLE_EQ(formatOf(d, "Title").fontPointSize(), 10.0);
                     EXPECT_EQ(blockOf(d, "Title").alignment(), Qt::AlignHCenter);
                     EXPECT_TRUE(formatOf(d, "stress").fontItalic());
                     EXPECT_FALSE(formatOf(d, "body").fontItalic());
                 }},
        ReadCase{"UnicodeUprGroupReadOnce", R"({\rtf1 {\upr{ansi}{\*\ud{unicode}}}})", "unicode", nullptr},
        ReadCase{"DocumentEndsAtTheOutermostBrace",
                 "{\\rtf1\\ansi message\\par}\r\nEDCOLOR\r\nclWhite\r\nEDTITLE\r\nTitle\r\n", "message", nullptr},
        ReadCase{"ParameterLinesInsideTheDocumentAreShown",
                 "{\\rtf1\\ansi message\\par\r\nEDCOLOR\\par\r\nclWhite\\par}\r\n", "message\nEDCOLOR\nclWhite",
                 nullptr},
        ReadCase{"TruncatedDocumentShowsWhatWasRead", R"({\rtf1 {\b bold and more)", "bold and more",
                 [](const QTextDocument& d) { EXPECT_EQ(formatOf(d, "more").fontWeight(), QFont::Bold); }},
        ReadCase{"ControlCharactersInTextDoNotBreakStructure", "{\\rtf1 a\\'0ab\\'0dc\\u65532?d}",
                 QString("a b c") + QChar(QChar::ReplacementCharacter) + "d", nullptr}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// --- code pages ---

struct CodePageCase {
    int codePage;
    std::string bytes;  // as \'hh escapes
    // The expected text, encoded in UTF-8 whatever the code page of the case.
    const char* utf8;
};

// Feeds the same kind of \'hh escapes through different document code pages. Byte E9 is é in 1252
// but й in 1251, and in 932 the pair 82 A0 is a single character, so lead and trail bytes have to
// be joined before decoding.
TEST(RtfCodePages, EightBitTextDecodesThroughTheDocumentCodePage)
{
    const CodePageCase cases[] = {
        {1250, R"(\'9a\'e8)", "šč"},     {1251, R"(\'c0\'e9)", "Ай"},   {1252, R"(\'80\'e9)", "€é"},
        {1253, R"(\'e1\'e2)", "αβ"},     {1254, R"(\'fd\'f0)", "ığ"},   {1255, R"(\'e0\'e1)", "אב"},
        {1256, R"(\'c7\'e1)", "ال"},     {1257, R"(\'e0\'f0)", "ąš"},   {1258, R"(\'d2\'e2)", "\u0309â"},
        {874, R"(\'a1\'a2)", "กข"},      {932, R"(\'82\'a0\'8a\'bf)", "あ漢"},
        {936, R"(\'c4\'e3\'ba\'c3)", "你好"}, {949, R"(\'b0\'a1)", "가"}, {950, R"(\'a4\'a4\'a4\'e5)", "中文"},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        // The space after the code page number only ends the control word. It is not text, so the
        // expected strings do not start with one.
        const std::string rtf = "{\\rtf1\\ansi\\ansicpg" + std::to_string(c.codePage) + " " + c.bytes + "}";
        auto doc = read(rtf);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->toPlainText(), QString::fromUtf8(c.utf8));
    }
}

TEST(RtfCodePages, DoubleByteTrailBytesMayBeLiteralCharacters)
{
    // Shift-JIS 0x83 0x41 is katakana A; writers put the trail byte as the letter.
    auto doc = read(R"({\rtf1\ansi\ansicpg932 \'83A})");
    // An escape takes exactly two hex digits, so in \'83A the letter A is ordinary text, even
    // though it is a hex digit itself. It still has to complete the pending lead byte.
    EXPECT_EQ(doc->toPlainText(), QString::fromUtf8("ア"));
}

TEST(RtfCodePages, FontNamesDecodeThroughTheirCharset)
{
    // The document names no code page, so only \fcharset128, which is Shift-JIS, can turn 82 6C
    // and 82 72 into the two full-width letters.
    auto doc = read(R"({\rtf1{\fonttbl{\f0\fcharset128 \'82\'6c\'82\'72 Mincho;}}\f0 x})");
    EXPECT_EQ(formatOf(*doc, "x").fontFamilies().toStringList(), QStringList{QString::fromUtf8("ＭＳ Mincho")});
}

// --- pictures ---

TEST(RtfPictures, PngShownAtItsGoalSizeFromMemory)
{
    // The goal size is in twips, so 600 by 450 becomes 40 by 30 pixels, ten times the bitmap's own
    // 4 by 3.
    const std::string rtf = "{\\rtf1 {\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 "
                            + hex(pngOf(solid(4, 3, Qt::red))) + "}}";
    auto doc = read(rtf);
    const QTextImageFormat image = firstImage(*doc);
    ASSERT_TRUE(image.isValid());
    EXPECT_DOUBLE_EQ(image.width(), 40.0);
    EXPECT_DOUBLE_EQ(image.height(), 30.0);
    // The image format holds only a name; the pixels are a resource of the document under that
    // name. They keep their original size, as scaling happens at layout.
    const QImage resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    ASSERT_EQ(resource.size(), QSize(4, 3));
    EXPECT_EQ(resource.pixelColor(1, 1), QColor(Qt::red));

    // And it is painted: the layout draws it at the document's margin.
    doc->setDocumentMargin(0);
    // Larger than the 40 by 30 picture, so the point tested below, its centre, is red only if the
    // picture was drawn and stretched to its goal size.
    QImage canvas(60, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    doc->drawContents(&painter);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(20, 15), QColor(Qt::red));
}

TEST(RtfPictures, ScaleAndNaturalSize)
{
    const std::string data = hex(pngOf(solid(20, 10, Qt::blue)));
    // The scales are percentages of the goal: 1500 twips are 100 pixels, so 50 and 200 percent
    // give 50 by 200.
    auto scaled = read("{\\rtf1 {\\pict\\pngblip\\picwgoal1500\\pichgoal1500\\picscalex50\\picscaley200 " + data + "}}");
    EXPECT_DOUBLE_EQ(firstImage(*scaled).width(), 50.0);
    EXPECT_DOUBLE_EQ(firstImage(*scaled).height(), 200.0);
    // With neither goal nor scale, one bitmap pixel becomes one pixel of the layout.
    auto natural = read("{\\rtf1 {\\pict\\pngblip " + data + "}}");
    EXPECT_DOUBLE_EQ(firstImage(*natural).width(), 20.0);
    EXPECT_DOUBLE_EQ(firstImage(*natural).height(), 10.0);
}

TEST(RtfPictures, DeviceIndependentBitmap)
{
    // A 2x1 24-bit DIB: header, then one row of two BGR pixels padded to 8 bytes.
    QByteArray dib(40, '\0');
    // Writes the 32-bit header fields with the lowest byte first, as the bitmap format requires,
    // whatever the byte order of the machine.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Header size, then width and height. The next two fields, planes and bits per pixel, are 16
    // bits wide; their values fit in the low byte, and the high byte is already zero.
    put32(0, 40);
    put32(4, 2);
    put32(8, 1);
    dib[12] = 1;
    dib[14] = 24;
    // Bytes run blue, green, red, so 00 00 FF is red and 00 FF 00 is green. These six bytes are
    // followed by two of padding.
    dib.append(QByteArray::fromHex("0000ff00ff000000"));  // red, green
    auto doc = read("{\\rtf1 {\\pict\\dibitmap0\\picw2\\pich1\\picwgoal30\\pichgoal15 " + hex(dib) + "}}");
    const QTextImageFormat image = firstImage(*doc);
    const QImage resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    ASSERT_EQ(resource.size(), QSize(2, 1));
    EXPECT_EQ(resource.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(resource.pixelColor(1, 0), QColor(Qt::green));
}

TEST(RtfPictures, DeviceDependentMonochromeBitmap)
{
    // Each row takes two bytes, of which the first holds the eight pixels and the second is
    // padding. F0 is four set bits and four clear ones, so the first row runs from white to black,
    // and 0F in the second row is the reverse. Treating the padding as pixels would shift the
    // second row.
    auto doc = read("{\\rtf1 {\\pict\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 f0000f00}}");
    const QTextImageFormat image = firstImage(*doc);
    const QImage resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    ASSERT_EQ(resource.size(), QSize(8, 2));
    EXPECT_EQ(resource.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(resource.pixelColor(7, 0), QColor(Qt::black));
    EXPECT_EQ(resource.pixelColor(7, 1), QColor(Qt::white));
}

TEST(RtfPictures, MetafileIsAnEmptyBoxOfItsSize)
{
    // The size comes from the goal, 1500 by 750 twips, or 100 by 50 pixels, and not from \picw and
    // \pich.
    auto doc = read("{\\rtf1 a{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1500\\pichgoal750 010009000003}b}");
    const QTextImageFormat image = firstImage(*doc);
    ASSERT_TRUE(image.isValid());
    EXPECT_DOUBLE_EQ(image.width(), 100.0);
    EXPECT_DOUBLE_EQ(image.height(), 50.0);
    // The picture takes up exactly one character, the object replacement character, between its
    // neighbours.
    EXPECT_EQ(doc->toPlainText(), QString("a") + QChar(QChar::ObjectReplacementCharacter) + "b");
}

TEST(RtfPictures, AlternativeRepresentationShownOnce)
{
    const std::string png = hex(pngOf(solid(2, 2, Qt::red)));
    // The same picture is present twice, once for readers that know \shppict and once for the
    // others. Exactly one object character may result.
    auto doc = read("{\\rtf1 {\\*\\shppict{\\pict\\pngblip " + png
                    + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}}");
    EXPECT_EQ(doc->toPlainText(), QString(QChar(QChar::ObjectReplacementCharacter)));
}

TEST(RtfPictures, ShapePictureShownInsteadOfItsStandIn)
{
    const std::string png = hex(pngOf(solid(3, 2, Qt::red)));
    // The shape holds three pictures: one in the property pib, one in fillBlip and one in the
    // \shprslt fallback. Only the pib picture may appear, so a single object character is expected
    // between a and b.
    auto doc = read("{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
                    "{\\pict\\pngblip " + png + "}}}{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + png
                    + "}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}b}");
    EXPECT_EQ(doc->toPlainText(), QString("a") + QChar(QChar::ObjectReplacementCharacter) + "b");
    const QTextImageFormat image = firstImage(*doc);
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size(), QSize(3, 2));

    // A shape without a pib picture has nothing to show of its own, so here the text in \shprslt
    // is used.
    auto textBox = read("{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}}{\\shprslt stand-in}}}");
    EXPECT_EQ(textBox->toPlainText(), "stand-in");
}

TEST(RtfPictures, BrokenPictureDataIsAnEmptyBox)
{
    // The data starts like a PNG but cannot be decoded. The picture still keeps its place in the
    // layout, at its goal of 300 twips, or 20 pixels.
    auto doc = read("{\\rtf1 {\\pict\\pngblip\\picwgoal300\\pichgoal300 89504e47deadbeef}}");
    const QTextImageFormat image = firstImage(*doc);
    ASSERT_TRUE(image.isValid());
    EXPECT_DOUBLE_EQ(image.width(), 20.0);
}

// --- never reading files ---

class RtfNoFiles : public ::testing::Test {
protected:
    // Makes the probe image reachable both by its bare name and by its full path: the temporary
    // folder becomes the current directory. The old directory has to be noted before the switch. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ASSERT_TRUE(solid(10, 10, Qt::red).save(dir.filePath("probe.png")));
    }
    // Runs before the members are destroyed, so the temporary folder is no longer the current
    // directory when QTemporaryDir removes it, and later tests see the directory they expect.
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir dir;
    QString previous;
};

TEST_F(RtfNoFiles, ImageNamesAndFileUrlsAreNeverOpened)
{
    auto doc = read(R"({\rtf1 {\field{\*\fldinst INCLUDEPICTURE "probe.png" \\d}{\fldrslt x}}})");
    // The same file by relative name and by file URL, plus a network address, so each way of
    // naming a resource is asked for.
    const QUrl names[] = {QUrl("probe.png"), QUrl::fromLocalFile(dir.filePath("probe.png")),
                          QUrl("http://localhost/probe")};
    for (const QUrl& name : names) {
        SCOPED_TRACE(name.toString().toStdString());
        const QImage image = doc->resource(QTextDocument::ImageResource, name).value<QImage>();
        // The document answers with a 1 by 1 image. The probe on disk is 10 by 10, so the size
        // alone tells whether the file was read.
        EXPECT_EQ(image.size(), QSize(1, 1));
    }
    EXPECT_TRUE(doc->resource(QTextDocument::StyleSheetResource, QUrl("probe.png")).toByteArray().isEmpty());

    // Markup naming the file, laid out and painted, still shows no file content.
    doc->setHtml("<img src=\"probe.png\"><img src=\"" + QUrl::fromLocalFile(dir.filePath("probe.png")).toString()
                 + "\">");
    // Large enough for both 10 by 10 images side by side. Nothing else here is red, so a single
    // red pixel in the scan below would have to come from the probe file.
    QImage canvas(50, 50, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    doc->drawContents(&painter);
    painter.end();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            ASSERT_NE(canvas.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
}

// --- recognising RTF ---

TEST(RtfRecognition, OnlyBytesStartingAsRtf)
{
    EXPECT_TRUE(looksLikeRtf("{\\rtf1 x}"));
    EXPECT_FALSE(looksLikeRtf("plain text"));
    // The opening brace must be the very first byte; even a leading space rules the data out.
    EXPECT_FALSE(looksLikeRtf(" {\\rtf1}"));
    EXPECT_FALSE(looksLikeRtf("{\\rt"));
    EXPECT_FALSE(looksLikeRtf(""));
    // Data that is not RTF gives null rather than an empty document, so a caller can tell the two
    // apart.
    EXPECT_EQ(readRtf("EDCOLOR\r\nclWhite\r\n"), nullptr);
}

// Hebrew text in paragraphs of each direction and alignment, laid out 400
// pixels wide: where the line starts says which edge it keeps.
TEST(RtfParagraphDirection, AlignmentNamesTheSameEdgeInEitherDirection)
{
    // Four Hebrew letters, each followed by a ? as the fallback that the reader has to skip.
    const std::string hebrew = "\\u1513?\\u1500?\\u1493?\\u1501?";
    const struct {
        const char* name;
        std::string paragraph;
        Qt::LayoutDirection direction;
        // Which edge of the 400 pixel page the line must touch. An unaligned right-to-left
        // paragraph is expected at the left.
        bool atRight;
    } cases[] = {
        {"right-to-left, left aligned", "\\rtlpar\\ql ", Qt::RightToLeft, false},
        {"right-to-left, right aligned", "\\rtlpar\\qr ", Qt::RightToLeft, true},
        {"right-to-left, no alignment", "\\rtlpar ", Qt::RightToLeft, false},
        {"left-to-right, right aligned", "\\ltrpar\\qr ", Qt::LeftToRight, true},
        {"no direction: left to right", "", Qt::LeftToRight, false},
        {"pard ends right-to-left", "\\rtlpar\\pard ", Qt::LeftToRight, false},
    };
    for (const auto& c : cases) {
        auto doc = read("{\\rtf1\\ansi " + c.paragraph + hebrew + "\\par}");
        // Alignment has no visible effect until the document has a width to align within.
        doc->setTextWidth(400);
        (void)doc->size();  // lays the document out
        const QTextBlock block = doc->begin();
        EXPECT_EQ(block.blockFormat().layoutDirection(), c.direction) << c.name;
        // Fatal, because lineAt(0) below needs a line to exist.
        ASSERT_GT(block.layout()->lineCount(), 0) << c.name;
        // Qt mirrors a plain left or right alignment in right-to-left text, so the flag alone
        // would not say where the line lands. The natural rectangle covers just the text, not the
        // full line width, and the four letters are short enough that 50 pixels from an edge is a
        // clear margin.
        const QRectF line = block.layout()->lineAt(0).naturalTextRect();
        if (c.atRight)
            EXPECT_GT(line.right(), 350) << c.name;
        else
            EXPECT_LT(line.left(), 50) << c.name;
    }
}

// --- bounded on any input ---

TEST(RtfBounds, HundredThousandDeepNesting)
{
    // A reader that made a nested call for each group could run out of stack at this depth. \b is
    // set in the innermost group, so all the closing braces must be matched for " after" to come
    // out without bold.
    const std::string rtf = "{\\rtf1 " + std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + " after}";
    auto doc = read(rtf);
    EXPECT_EQ(doc->toPlainText(), "deep after");
    EXPECT_NE(formatOf(*doc, "after").fontWeight(), QFont::Bold);

    // The same depth with no closing brace: the end of the input has to finish the document.
    auto unclosed = read("{\\rtf1 " + std::string(100000, '{') + "deep");
    EXPECT_EQ(unclosed->toPlainText(), "deep");
}

TEST(RtfBounds, BinaryClaimingTwoGigabytes)
{
    // The claimed length goes far beyond the data, so it must be cut to what is there instead of
    // being allocated or skipped blindly. The next two lengths are the largest signed 32-bit
    // number and one too large even for 64 bits.
    auto doc = read("{\\rtf1 before{\\pict\\pngblip\\bin2000000000 abc}}");
    // Only the start is compared, since the broken picture may add a character after it.
    EXPECT_EQ(doc->toPlainText().left(6), "before");
    auto skipped = read("{\\rtf1 before\\bin2147483647 abc}");
    EXPECT_EQ(skipped->toPlainText(), "before");
    auto huge = read("{\\rtf1 before\\bin99999999999999999999 abc}");
    EXPECT_EQ(huge->toPlainText(), "before");
}

TEST(RtfBounds, FiftyMegabyteDocumentIsCutAtTheTextLimit)
{
    std::string rtf = "{\\rtf1\\ansi ";
    // A paragraph is 990 letters in 995 bytes of source, so nearly all of the 50 million bytes
    // turn into text.
    const std::string paragraph = std::string(990, 'x') + "\\par\n";
    rtf.reserve(50'000'000 + 100);
    while (rtf.size() < 50'000'000)
        rtf += paragraph;
    rtf += "}";
    pladeno::RtfLimits limits;
    auto doc = readRtf(rtf, limits);
    ASSERT_TRUE(doc);
    // The lower bound shows that the document was cut and not rejected or emptied. The upper one
    // allows two characters more, since characterCount() counts a paragraph separator even in an
    // empty document.
    EXPECT_GT(doc->characterCount(), limits.maxCharacters / 2);
    EXPECT_LE(doc->characterCount(), limits.maxCharacters + 2);
}

TEST(RtfBounds, ManyEmptyParagraphsAndCellsCountAgainstTheLimit)
{
    pladeno::RtfLimits limits;
    limits.maxCharacters = 1000;
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        rtf += "\\par";
    auto doc = readRtf(rtf + "}", limits);
    // Each \par counts as a character although it adds no text, and 1000 paragraph breaks separate
    // at most 1001 blocks. Without that, empty paragraphs could grow without end.
    EXPECT_LE(doc->blockCount(), 1001);

    std::string cells = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        cells += "\\intbl\\cell\\row";
    auto table = readRtf(cells + "}", limits);
    // The bound is looser than the limit itself because the cells of a table add characters of
    // their own to the document's count.
    EXPECT_LE(table->characterCount(), 5000);
}

TEST(RtfBounds, NonsenseParametersStayInRange)
{
    // The edges are the largest and smallest 32-bit integers, and the row has three cells for two
    // definitions. The third cell's text must still be shown.
    auto table = read(R"({\rtf1\trowd\cellx2147483647\cellx-2147483648\intbl a\cell b\cell c\cell\row})");
    EXPECT_EQ(table->toPlainText(), "\na\nb\nc\n");
    auto spacing = read(R"({\rtf1\sl-2147483648\li-2147483648\tx-2147483648 a\par})");
    EXPECT_EQ(spacing->toPlainText(), "a");

    auto doc = read(R"({\rtf1\li-99999999999\ri99999999\fi-99999\sb99999999\sl-99999999\fs-5\uc99999\u99999999 a)"
                    R"(\fs99999 b\cf99999 c\f-3 d\pict\picwgoal-5\pichgoal99999999\picscalex-9 00})");
    ASSERT_TRUE(doc);
    const QTextBlockFormat b = doc->begin().blockFormat();
    // Unclamped, \ri99999999 would come to over six million pixels. Margins are held to a sane
    // range, and a negative left indent must not push text off the page.
    EXPECT_GE(b.leftMargin(), 0);
    EXPECT_LE(b.rightMargin(), 1000);
    EXPECT_LE(b.topMargin(), 500);
    doc->setTextWidth(200);
    // Laying the document out also puts the huge font size and picture height to the test: if
    // either went through as written, the height would be far over this bound.
    EXPECT_LT(doc->size().height(), 100000);
}

// Random soup of the format's own tokens: nothing may crash or hang.
TEST(RtfBounds, TokenSoupNeverCrashes)
{
    // Some tokens are deliberately incomplete. A lone backslash or \'8 merges with whatever token
    // comes next, so a following brace, for example, may turn into an escaped character.
    const char* tokens[] = {"{", "}", "\\par ", "\\b ", "\\u-5 ", "\\uc3 ", "\\'e9", "\\'8", "\\*", "\\pict",
                            "\\pngblip ", "\\bin3 ", "\\trowd", "\\cellx500", "\\cell ", "\\row ", "\\intbl ",
                            "\\itap2 ", "\\nestcell ", "\\fonttbl", "\\f1", "\\fcharset128 ", ";", "\\colortbl",
                            "\\red9", "\\stylesheet", "\\s1", "\\sbasedon1 ", "\\field", "\\fldrslt ", "abc ",
                            "\\upr", "\\ud", "\\clvmgf", "\\clvmrg", "\\clmrg", "\\v ", "\\ansicpg936 ", "\\'c4\\'e3",
                            "89504e47", "\\listtext", "\\tab ", "\\\\", "\\{", "\\", "\\pard", "\\plain", "\\cf2 "};
    // The fixed seed makes the token sequence the same on each run, so a failing round can be
    // repeated.
    std::mt19937 random(4);
    for (int round = 0; round < 300; ++round) {
        std::string rtf = "{\\rtf1 ";
        const int count = static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i)
            rtf += tokens[random() % std::size(tokens)];
        auto doc = readRtf(rtf);
        // Each soup starts with a valid header, so a document is due however broken the rest is.
        // On failure the whole source is printed.
        ASSERT_TRUE(doc) << rtf;
        // Layout is part of the test: odd spans and nesting may read without trouble and only
        // cause harm when the table is measured.
        doc->setTextWidth(150);
        (void)doc->size();
    }
}

// --- real documents: the shown text equals the writer's own plain text ---

// Lines as a reader sees them: spacing, blank lines and the glyph chosen for a
// bullet are the writer's layout, not its words.
QStringList normalisedLines(QString text)
{
    // A text file may start with a byte order mark, and pictures have no counterpart in plain
    // text, so both are dropped before lines are compared.
    text.remove(QChar(0xFEFF));
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trims the line and turns each run of white space into one space, so the tab after a list
        // label becomes the single space that the next test looks for.
        line = line.simplified();
        // Drops a leading symbol and its space: "•\tfirst" has become "• first" and ends as
        // "first". A label such as "1. one" starts with a digit and stays. The branch after it
        // clears a line that is nothing but a symbol, as an empty list item gives.
        if (line.size() >= 2 && !line[0].isLetterOrNumber() && line[1] == QLatin1Char(' '))
            line = line.mid(2);
        else if (line.size() == 1 && !line[0].isLetterOrNumber())
            line.clear();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// A file that cannot be opened records a failure and yields an empty array, and the test goes on.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

// Where the writer's own plain text and the shown document differ, and why.
struct KnownDifference {
    const char* file;
    // Must match a whole line as normalisedLines leaves it, with white space collapsed and any
    // leading bullet gone. An entry that matches nothing changes nothing and raises no error.
    const char* writerLine;
    // Used as the replacement of a regular expression, so a backslash before a digit would be read
    // as a back-reference.
    const char* shownLine;
};

const KnownDifference kKnownDifferences[] = {
    // LibreOffice's plain text includes hidden text (\v); the message hides it.
    {"lo-formatting.rtf",
     "Positions: x2 + y2 = r2; H2O; Small Capitals; upper case by style; shadowed; outlined; spaced out; "
     "hidden:[this text is hidden].",
     "Positions: x2 + y2 = r2; H2O; Small Capitals; upper case by style; shadowed; outlined; spaced out; "
     "hidden:[]."},
    // A list the author started at 5: the document's list text says 5 and 6,
    // LibreOffice numbers it from 1 again when it reads the file back.
    {"lo-lists.rtf", "1. fifth step", "5. fifth step"},
    {"lo-lists.rtf", "2. sixth step", "6. sixth step"},
};

// Compares the documents in the folder that have a .txt file beside them. A document that cannot
// be read ends the whole function through ASSERT_TRUE, so those after it by name are not checked
// in that run.
void expectSameTextAsTheWriter(const QString& folder)
{
    const QStringList rtfs = QDir(folder).entryList({"*.rtf"}, QDir::Files, QDir::Name);
    // Without this, a wrong path would leave the loop with nothing to do and the test would pass.
    ASSERT_FALSE(rtfs.isEmpty()) << folder.toStdString();
    for (const QString& name : rtfs) {
        SCOPED_TRACE(name.toStdString());
        // replace() changes the string in place, so it works on a copy of the name.
        const QString txtPath = folder + "/" + QString(name).replace(".rtf", ".txt");
        if (!QFile::exists(txtPath))
            continue;
        const QByteArray rtf = readAll(folder + "/" + name);
        // The view only points into rtf, so the array has to stay alive until readRtf returns.
        auto doc = readRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
        ASSERT_TRUE(doc);
        QStringList expected = normalisedLines(QString::fromUtf8(readAll(txtPath)));
        // Known differences are applied to the writer's side only. What the reader shows is never
        // adjusted, so a change in its output still makes the comparison fail.
        for (const KnownDifference& known : kKnownDifferences) {
            if (name == known.file)
                expected.replaceInStrings(QRegularExpression("^" + QRegularExpression::escape(known.writerLine) + "$"),
                                          known.shownLine);
        }
        EXPECT_EQ(normalisedLines(doc->toPlainText()), expected);
    }
}

// An unset variable gives an empty string, so the variable has to be set in the environment that
// runs these tests.
QString sourceDir()
{
    return qEnvironmentVariable("PLADENO_SOURCE_DIR");
}

TEST(RtfRealDocuments, LibreOfficeAndPandocDocumentsShowTheirWritersText)
{
    ASSERT_FALSE(sourceDir().isEmpty());
    expectSameTextAsTheWriter(sourceDir() + "/tests/rtf/data");
}

TEST(RtfRealDocuments, LibreOfficeFormattingSurvives)
{
    // The other test compares words only, so this one picks phrases out of a styled document and
    // checks that alignment, weight, colours, indent, font and a table came through as well.
    const QByteArray rtf = readAll(sourceDir() + "/tests/rtf/data/lo-styled.rtf");
    auto doc = readRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
    ASSERT_TRUE(doc);
    EXPECT_EQ(blockOf(*doc, "Welcome").alignment(), Qt::AlignHCenter);
    EXPECT_EQ(formatOf(*doc, "Welcome").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(*doc, "blue").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(*doc, "highlighted").background().color(), QColor(255, 255, 0));
    EXPECT_EQ(blockOf(*doc, "Right aligned").alignment(), Qt::AlignRight);
    EXPECT_GT(blockOf(*doc, "Indented paragraph").leftMargin(), 50);
    EXPECT_EQ(formatOf(*doc, "typewriter").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_NE(firstTable(*doc), nullptr);
}

} // namespace
