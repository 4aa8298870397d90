/*
 * Reads integers from text through one parser, tryParseIntText, which reports bad input as
 * nullopt; parseIntText calls it and turns that result into an Error quoting the input. A prefix
 * after the leading spaces selects hexadecimal, otherwise the digits are decimal with an optional
 * sign. Trailing spaces fail in both forms.
 */
#include "base/inttext.h"

#include "base/errors.h"

#include <string>

namespace pladeno {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> tryParseIntText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);
    if (rest.empty())
        return std::nullopt;

    std::size_t prefix = 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        prefix = 1;
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        prefix = 2;
    if (prefix) {
        std::string_view digits = rest.substr(prefix);
        if (digits.empty())
            return std::nullopt;
        std::uint64_t value = 0;
        for (char c : digits) {
            int d = hexDigitValue(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint64_t>(d);
            // Testing after each digit keeps value far below the 64-bit limit, however many digits
            // follow.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // The bit pattern is kept, so $FFFFFFFF gives -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // 2147483648 gets through here because the sign decides later: -2147483648 is valid, while
        // the positive number fails the range check below.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t parseIntText(std::string_view text)
{
    if (auto value = tryParseIntText(text))
        return *value;
    throw Error("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace pladeno
