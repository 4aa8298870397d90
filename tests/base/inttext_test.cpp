/*
 * Runs tables of texts through the integer and hex-digit parsers and compares the results.
 * tryParseIntText reports a refused text as an empty optional, while parseIntText throws an Error
 * that quotes the text. The cases share no state, so a newly covered form needs just one more row.
 */
#include "base/errors.h"
#include "base/inttext.h"

#include <gtest/gtest.h>

#include <optional>

using pladeno::hexDigitValue;
using pladeno::parseIntText;
using pladeno::tryParseIntText;

namespace {

struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class IntText : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntText, ParsesTheRuntimeForms)
{
    EXPECT_EQ(tryParseIntText(GetParam().text), GetParam().value) << '\'' << GetParam().text << '\'';
}

// Leading spaces pass, but a tab or a trailing space does not. Decimal texts must fit 32 signed
// bits, while hex texts are taken as a 32-bit pattern: $FFFFFFFF gives -1, and $100000000 needs a
// 33rd bit and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, IntText,
    ::testing::Values(
        IntCase{"0", 0}, IntCase{"412", 412}, IntCase{"0412", 412}, IntCase{" 412", 412},
        IntCase{"  96", 96}, IntCase{"-012", -12}, IntCase{"+7", 7},
        IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", INT32_MIN},
        IntCase{"2147483648", std::nullopt}, IntCase{"-2147483649", std::nullopt},
        IntCase{"99999999999999999999", std::nullopt},
        IntCase{"$FF", 255}, IntCase{"$ff", 255}, IntCase{"xA", 10}, IntCase{"XA", 10},
        IntCase{"0x10", 16}, IntCase{"0X10", 16}, IntCase{"$00FF0000", 0x00FF0000},
        IntCase{"$FFFFFFFF", -1}, IntCase{"$80000018", static_cast<std::int32_t>(0x80000018u)},
        IntCase{"$100000000", std::nullopt}, IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt},
        IntCase{"-$1", std::nullopt}, IntCase{"$-1", std::nullopt},
        IntCase{"", std::nullopt}, IntCase{"   ", std::nullopt}, IntCase{"-", std::nullopt},
        IntCase{"412 ", std::nullopt}, IntCase{"\t1", std::nullopt}, IntCase{"1 2", std::nullopt},
        IntCase{"12a", std::nullopt}, IntCase{"1.5", std::nullopt}));

TEST(IntText, ErrorNamesTheTextExactly)
{
    // FAIL() returns from the test, so a parse that does not throw is reported at once.
    try {
        parseIntText("412 ");
        FAIL();
    } catch (const pladeno::Error& e) {
        EXPECT_STREQ(e.what(), "'412 ' is not a valid integer value");
    }
    try {
        parseIntText("");
        FAIL();
    } catch (const pladeno::Error& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
}

TEST(IntText, HexDigitsInEitherCase)
{
    // The refused characters sit right beside the accepted ranges: '/' and ':' around the digits,
    // '@' before 'A', '`' before 'a'. \xC1 and \xE6 are 'A' and 'f' with the high bit set.
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},   {'9', 9},   {'a', 10},  {'f', 15},  {'A', 10},   {'F', 15},   {'g', -1},
        {'G', -1},  {'/', -1},  {':', -1},  {'@', -1},  {'`', -1},   {'x', -1},   {' ', -1},
        {'\0', -1}, {'$', -1},  {'-', -1},  {'\xC1', -1}, {'\xE6', -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexDigitValue(c.c), c.value) << static_cast<int>(static_cast<unsigned char>(c.c));
}

} // namespace
