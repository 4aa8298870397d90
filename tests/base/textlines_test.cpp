// 8-bit text as the demo files hold it: its lines, the line numbers messages
// name, trimming, and decoding from code page 1252.
#include "base/textlines.h"
#include "base/windows1252.h"

#include <gtest/gtest.h>

using pladeno::fromWindows1252;
using pladeno::splitTextLines;
using pladeno::TextLineReader;
using pladeno::trimControls;

namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class TextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLines, SplitsAsTheRuntimeReadsText)
{
    EXPECT_EQ(splitTextLines(GetParam().bytes), GetParam().lines);
}

// A CR ends a line and takes one LF directly after it; an LF elsewhere is part of the line. That
// is why "a\r\n\nb" gives "a" and "\nb". Ctrl-Z (\x1A) ends the text. Its literals are split
// because a hex escape would otherwise take in the letters that follow.
INSTANTIATE_TEST_SUITE_P(
    Table, TextLines,
    ::testing::Values(
        LinesCase{"Empty", "", {}},
        LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LinesCase{"CrOnly", "a\rb", {"a", "b"}},
        LinesCase{"LfOnlyIsOneLine", "a\nb\nc\n", {"a\nb\nc\n"}},
        LinesCase{"LfBeforeCrStaysInLine", "a\n\rb", {"a\n", "b"}},
        LinesCase{"LastLineWithoutEnd", "a\r\nlast", {"a", "last"}},
        LinesCase{"EmptyLines", "\r\n\r\nx", {"", "", "x"}},
        LinesCase{"CtrlZEndsText", std::string("a\r\nb\x1A" "c\r\nd", 8), {"a", "b"}},
        LinesCase{"CtrlZAtStart", std::string("\x1A" "abc", 4), {}},
        LinesCase{"CrLfLfKeepsSecondLf", "a\r\n\nb", {"a", "\nb"}},
        LinesCase{"NulIsOrdinary", std::string("a\0b", 3), {std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, ReadsPastTheEndYieldEmptyLines)
{
    // The closing CR LF ends the line "only" and starts no empty one, so the reader is at its end
    // after one read.
    TextLineReader reader("only\r\n");
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "only");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.readLine(), "");
}

TEST(TextLines, LineNumberCountsEveryReadOnPastTheEnd)
{
    // Four lines: "a", "", "c\nd" and "e". Reads five and six find nothing, yet the number still
    // goes up to 5 and 6.
    TextLineReader reader("a\r\n\r\nc\nd\re");
    EXPECT_EQ(reader.lineNumber(), 0);
    const char* expected[] = {"a", "", "c\nd", "e", "", ""};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(reader.readLine(), expected[n - 1]);
        EXPECT_EQ(reader.lineNumber(), n);
    }
}

TEST(TextLines, TrimControlsDropsCodesUpToSpaceAtBothEnds)
{
    // Texts with a NUL are built with a length, since a plain literal would stop at the NUL. Where
    // char is signed, 0xA0 is negative, so a signed comparison with the space would trim it.
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {" \t\r\n abc \x01\x1F", "abc"},
        {"a b\tc", "a b\tc"},
        {std::string("\0x\0", 3), "x"},
        {"\x20\x21\x20", "\x21"},
        // Bytes above 127 are characters, not controls.
        {"\xA0x\x7F\xFF", "\xA0x\x7F\xFF"},
        {" \x01 ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimControls(c.text), c.trimmed) << '\'' << c.text << '\'';
}

TEST(Windows1252, MarksBetween80And9FAndLatin1Elsewhere)
{
    // Byte 0x80 becomes U+20AC, while 0xE9 keeps its value as U+00E9.
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"Press Enter", u"Press Enter"},
        {"\x80 \x85 \x8A\x9A \x99 \x9F", u"\u20AC \u2026 \u0160\u0161 \u2122 \u0178"},
        {"\x93Quoted\x94 \x96 \x91", u"\u201CQuoted\u201D \u2013 \u2018"},
        // The five bytes the page leaves undefined keep their own code points.
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"\xA0\xC4\xE9\xFF", u"\u00A0\u00C4\u00E9\u00FF"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromWindows1252(c.bytes), std::u16string(c.text)) << '\'' << c.bytes << '\'';
}

} // namespace
