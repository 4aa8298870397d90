// Symbol fonts in RTF: the Symbol and Wingdings glyphs as Unicode characters,
// and their text drawn with a font that has those characters.
#include "rtf/codepages.h"
#include "rtf/rtfreader.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <string>

using pladeno::rtf::SymbolFont;
using pladeno::rtf::symbolToUnicode;

namespace {

struct SymbolCode {
    SymbolFont font;
    unsigned char byte;
    char32_t expected;
};

void PrintTo(const SymbolCode& c, std::ostream* os)
{
    *os << (c.font == SymbolFont::Symbol ? "Symbol" : c.font == SymbolFont::Wingdings ? "Wingdings" : "other")
        << " 0x" << std::hex << int(c.byte);
}

class SymbolCodes : public ::testing::TestWithParam<SymbolCode> {};

TEST_P(SymbolCodes, MapToTheirUnicodeCharacter)
{
    EXPECT_EQ(symbolToUnicode(GetParam().font, GetParam().byte), GetParam().expected);
}

constexpr auto S = SymbolFont::Symbol;
constexpr auto W = SymbolFont::Wingdings;

INSTANTIATE_TEST_SUITE_P(
    Rtf, SymbolCodes,
    ::testing::Values(
        // Symbol: ASCII that stays, Greek letters, operators and relations.
        SymbolCode{S, 0x20, U' '}, SymbolCode{S, 0x21, U'!'}, SymbolCode{S, 0x30, U'0'}, SymbolCode{S, 0x2B, U'+'},
        SymbolCode{S, 0x22, U'∀'}, SymbolCode{S, 0x24, U'∃'}, SymbolCode{S, 0x2D, U'−'}, SymbolCode{S, 0x40, U'≅'},
        SymbolCode{S, 0x41, U'Α'}, SymbolCode{S, 0x44, U'Δ'}, SymbolCode{S, 0x46, U'Φ'}, SymbolCode{S, 0x47, U'Γ'},
        SymbolCode{S, 0x4A, U'ϑ'}, SymbolCode{S, 0x50, U'Π'}, SymbolCode{S, 0x51, U'Θ'}, SymbolCode{S, 0x53, U'Σ'},
        SymbolCode{S, 0x56, U'ς'}, SymbolCode{S, 0x57, U'Ω'}, SymbolCode{S, 0x5A, U'Ζ'}, SymbolCode{S, 0x5C, U'∴'},
        SymbolCode{S, 0x5E, U'⊥'}, SymbolCode{S, 0x61, U'α'}, SymbolCode{S, 0x62, U'β'}, SymbolCode{S, 0x63, U'χ'},
        SymbolCode{S, 0x64, U'δ'}, SymbolCode{S, 0x66, U'φ'}, SymbolCode{S, 0x6A, U'ϕ'}, SymbolCode{S, 0x6C, U'λ'},
        SymbolCode{S, 0x6D, U'μ'}, SymbolCode{S, 0x70, U'π'}, SymbolCode{S, 0x71, U'θ'}, SymbolCode{S, 0x73, U'σ'},
        SymbolCode{S, 0x76, U'ϖ'}, SymbolCode{S, 0x77, U'ω'}, SymbolCode{S, 0x7A, U'ζ'}, SymbolCode{S, 0x7E, U'∼'},
        // Symbol, upper half: the marks annotations use most.
        SymbolCode{S, 0xA0, U'€'}, SymbolCode{S, 0xA3, U'≤'}, SymbolCode{S, 0xA5, U'∞'}, SymbolCode{S, 0xA7, U'♣'},
        SymbolCode{S, 0xAA, U'♠'}, SymbolCode{S, 0xAB, U'↔'}, SymbolCode{S, 0xAC, U'←'}, SymbolCode{S, 0xAD, U'↑'},
        SymbolCode{S, 0xAE, U'→'}, SymbolCode{S, 0xAF, U'↓'}, SymbolCode{S, 0xB0, U'°'}, SymbolCode{S, 0xB1, U'±'},
        SymbolCode{S, 0xB3, U'≥'}, SymbolCode{S, 0xB4, U'×'}, SymbolCode{S, 0xB7, U'•'}, SymbolCode{S, 0xB8, U'÷'},
        SymbolCode{S, 0xB9, U'≠'}, SymbolCode{S, 0xBB, U'≈'}, SymbolCode{S, 0xBC, U'…'}, SymbolCode{S, 0xBF, U'↵'},
        SymbolCode{S, 0xC6, U'∅'}, SymbolCode{S, 0xCE, U'∈'}, SymbolCode{S, 0xD3, U'©'}, SymbolCode{S, 0xD4, U'™'},
        SymbolCode{S, 0xD6, U'√'}, SymbolCode{S, 0xD8, U'¬'}, SymbolCode{S, 0xDB, U'⇔'}, SymbolCode{S, 0xDE, U'⇒'},
        SymbolCode{S, 0xE0, U'◊'}, SymbolCode{S, 0xE5, U'∑'}, SymbolCode{S, 0xF2, U'∫'}, SymbolCode{S, 0xFE, U'⎭'},
        // Codes the Symbol font leaves empty, and control bytes.
        SymbolCode{S, 0x7F, U'\uFFFD'}, SymbolCode{S, 0x80, U'\uFFFD'}, SymbolCode{S, 0x9F, U'\uFFFD'},
        SymbolCode{S, 0xF0, U'\uFFFD'}, SymbolCode{S, 0xFF, U'\uFFFD'}, SymbolCode{S, 0x09, U'\t'},
        // Wingdings: bullets, boxes, check marks, hands and arrows.
        SymbolCode{W, 0x6C, U'●'}, SymbolCode{W, 0x6E, U'■'}, SymbolCode{W, 0x6F, U'□'}, SymbolCode{W, 0x71, U'❑'},
        SymbolCode{W, 0x75, U'◆'}, SymbolCode{W, 0x76, U'❖'}, SymbolCode{W, 0x9E, U'·'}, SymbolCode{W, 0x9F, U'•'},
        SymbolCode{W, 0xA7, U'▪'}, SymbolCode{W, 0xA8, U'◻'}, SymbolCode{W, 0xAB, U'★'}, SymbolCode{W, 0xD8, U'➢'},
        SymbolCode{W, 0xE0, U'→'}, SymbolCode{W, 0xE8, U'➔'}, SymbolCode{W, 0xF0, U'⇨'}, SymbolCode{W, 0xFB, U'✖'},
        SymbolCode{W, 0xFC, U'✔'}, SymbolCode{W, 0xFD, U'☒'}, SymbolCode{W, 0xFE, U'☑'}, SymbolCode{W, 0x46, U'☞'},
        SymbolCode{W, 0x4A, U'☺'}, SymbolCode{W, 0x22, U'✂'}, SymbolCode{W, 0x81, U'①'}, SymbolCode{W, 0x8C, U'❶'},
        SymbolCode{W, 0x43, U'\U0001F44D'}, SymbolCode{W, 0xFF, U'\uFFFD'},
        // A symbol font the reader does not know: its bytes as they are.
        SymbolCode{SymbolFont::None, 0xB7, U'\u00B7'}, SymbolCode{SymbolFont::None, 0x61, U'a'}));

TEST(RtfSymbolFonts, EveryPrintableSymbolCodeHasACharacter)
{
    for (int b = 0x20; b <= 0xFE; ++b) {
        if (b >= 0x7F && b <= 0x9F)
            continue;
        const char32_t c = symbolToUnicode(SymbolFont::Symbol, static_cast<unsigned char>(b));
        if (b == 0xF0)
            continue;  // Apple's logo on the Mac, nothing on Windows
        EXPECT_NE(c, U'\uFFFD') << std::hex << b;
        EXPECT_FALSE(c >= 0xE000 && c <= 0xF8FF) << "private use for " << std::hex << b;
    }
}

TEST(RtfSymbolFonts, FontNamesChooseTheGlyphSet)
{
    EXPECT_EQ(pladeno::rtf::symbolFontOf("Symbol"), SymbolFont::Symbol);
    EXPECT_EQ(pladeno::rtf::symbolFontOf("Wingdings"), SymbolFont::Wingdings);
    EXPECT_EQ(pladeno::rtf::symbolFontOf("Wingdings 2"), SymbolFont::None);
    EXPECT_EQ(pladeno::rtf::symbolFontOf("Webdings"), SymbolFont::None);
}

// --- in documents ---

QString text(const QTextDocument& doc)
{
    return doc.toPlainText();
}

// The font families of the first character `c` in the document.
QStringList familiesAt(const QTextDocument& doc, QChar c)
{
    const int at = doc.toPlainText().indexOf(c);
    if (at < 0) {
        ADD_FAILURE() << "no " << QString(c).toStdString();
        return {};
    }
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(at + 1);
    return cursor.charFormat().fontFamilies().toStringList();
}

std::unique_ptr<QTextDocument> read(const std::string& rtf)
{
    auto doc = pladeno::readRtf(rtf);
    if (!doc)
        ADD_FAILURE() << "not RTF";
    return doc;
}

std::string fixture(const char* name)
{
    QFile file(qEnvironmentVariable("PLADENO_SOURCE_DIR") + "/tests/rtf/data/" + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << name;
    return file.readAll().toStdString();
}

const char* kFonts = R"({\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\froman\fcharset2 Symbol;})"
                     R"({\f2\fnil\fcharset2 Wingdings;}{\f3\fnil\fcharset2 Webdings;}})";

TEST(RtfSymbolFonts, WordListBulletsAndInlineSymbols)
{
    auto doc = read(fixture("word-bullets.rtf"));
    EXPECT_EQ(text(*doc), QString::fromUtf8("Step 3:\n•\tOpen the File menu\n•\tChoose Save As\n"
                                            "≥ 5 × 2 → αβπ ✔ done ✖ not yet"));
    // Drawn with the document's text font, never with the symbol font, which
    // fontconfig replaces here by one without these characters.
    EXPECT_EQ(familiesAt(*doc, QChar(0x2022)), QStringList{"Times New Roman"});
    EXPECT_EQ(familiesAt(*doc, QChar(0x03B1)), QStringList{"Times New Roman"});
    EXPECT_EQ(familiesAt(*doc, QChar(0x2714)), QStringList{"Times New Roman"});
}

TEST(RtfSymbolFonts, WordPadListBullets)
{
    auto doc = read(fixture("wordpad-bullets.rtf"));
    EXPECT_EQ(text(*doc), QString::fromUtf8("Before you start:\n•\tClose other programs\n•\tSave your work\n"
                                            "Press → to go on"));
    EXPECT_EQ(familiesAt(*doc, QChar(0x2022)), QStringList{"Calibri"});
}

TEST(RtfSymbolFonts, UnicodeFormsOfSymbolGlyphs)
{
    // Word writes a symbol glyph as \u with the byte in the private use area.
    auto doc = read(std::string("{\\rtf1\\deff0") + kFonts + "{\\f1\\u61623\\'b7}{\\f1\\u-3913?}{\\f2\\u61692?}"
                    "{\\f1\\u945?}{\\f0\\u61623?}}");
    EXPECT_EQ(text(*doc), QString::fromUtf8("••✔α") + QChar(0xF0B7));
}

TEST(RtfSymbolFonts, WithoutATextFontTheWindowsFontDraws)
{
    auto doc = read(std::string("{\\rtf1\\deff1") + kFonts + "\\'b7}");
    EXPECT_EQ(text(*doc), QString::fromUtf8("•"));
    EXPECT_TRUE(familiesAt(*doc, QChar(0x2022)).isEmpty());
}

TEST(RtfSymbolFonts, AnUnknownSymbolFontKeepsItsBytesAndItsFont)
{
    auto doc = read(std::string("{\\rtf1\\deff0") + kFonts + "{\\f3 a\\'b7}}");
    EXPECT_EQ(text(*doc), QString::fromUtf8("a·"));
    EXPECT_EQ(familiesAt(*doc, QChar('a')), QStringList{"Webdings"});
}

} // namespace

namespace {

TEST(DeclaredCodePage, TheHeadersAnsicpgOr1252)
{
    struct Case {
        const char* bytes;
        int codePage;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0 text}", 1251},
        {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl}}", 932},
        {"{\\rtf1\\ansi\\deff0 no declaration}", 1252},
        {"{\\rtf1\\ansi\\ansicpg}", 1252},
        {"plain text \\ansicpg1251", 1252},
        {"", 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pladeno::rtf::declaredCodePage(c.bytes), c.codePage) << c.bytes;
}

// A caption line is written in the page it is read in: what encodedText
// makes of a text reads back as that text, "?" standing for what the page
// does not hold.
TEST(CodePageText, EncodedTextReadsBackAsTheText)
{
    struct Case {
        int codePage;
        const char* text;   // UTF-8
        const char* bytes;  // in the page
        const char* shown;  // UTF-8, as decodedText reads the bytes
    } cases[] = {
        {1252, "caf\u00e9 \u20ac5 \u201cok\u201d", "caf\xe9 \x80" "5 \x93ok\x94", "caf\u00e9 \u20ac5 \u201cok\u201d"},
        {1252, "\u0416 \U0001F600", "? ??", "? ??"},
        // The bytes 1252 leaves undefined read as their own code points, and back.
        {1252, "\u0081\u009d", "\x81\x9d", "\u0081\u009d"},
        {1251, "\u041f\u0440\u0438 \u20ac", "\xcf\xf0\xe8 \x88", "\u041f\u0440\u0438 \u20ac"},
        {1251, "caf\u00e9", "caf?", "caf?"},
        {1253, "\u03a9 x", "\xd9 x", "\u03a9 x"},
        {932, "\u30a2 a \u65e5", "\x83\x41 a \x93\xfa", "\u30a2 a \u65e5"},
        {932, "\u0416\u00e9", "\x84\x47?", "\u0416?"},
        // A page nobody knows reads, and so is written, as 1252.
        {4242, "\u20ac", "\x80", "\u20ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.text);
        const std::string bytes = pladeno::rtf::encodedText(QString::fromUtf8(c.text), c.codePage);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(pladeno::rtf::decodedText(bytes, c.codePage), QString::fromUtf8(c.shown));
    }
}

TEST(CodePageText, CharsetForCodePage)
{
    for (const auto& [codePage, charset] : {std::pair{1252, 0}, {1251, 204}, {1250, 238}, {932, 128}, {4242, 0}})
        EXPECT_EQ(pladeno::rtf::charsetForCodePage(codePage), charset) << codePage;
}

} // namespace
