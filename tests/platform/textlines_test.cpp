/*
 * Checks how bytes split into lines, by a table for the whole-text function and by single reads
 * that run past a reader's end.
 */
#include "platform/textlines.h"

#include <gtest/gtest.h>

using pladeno::splitTextLines;
using pladeno::TextLineReader;

namespace {

struct LinesCase {
    // Ends the gtest test name, so it must be unique and hold only letters, digits or underscores.
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class TextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextLines, SplitsAsTheRuntimeReadsText)
{
    EXPECT_EQ(splitTextLines(GetParam().bytes), GetParam().lines);
}

// A CR ends a line and takes one LF right after it: "a\r\n\nb" gives "a" and "\nb". Literals break
// after \x1A because the hex escape would swallow the next letter.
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
    TextLineReader reader("only\r\n");
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "only");
    // The closing CR LF starts no further empty line.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readLine(), "");
    EXPECT_EQ(reader.readLine(), "");
}

} // namespace
