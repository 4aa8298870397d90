// Integer text: optional leading spaces, then a signed decimal number in the
// 32-bit range, or "$", "x", "X", "0x", "0X" and up to 32 bits of hexadecimal
// digits read as a 32-bit pattern. Anything else fails with
// "'%s' is not a valid integer value".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pladeno {

std::optional<std::int32_t> tryParseIntText(std::string_view text);
// Throws Error("'<text>' is not a valid integer value").
std::int32_t parseIntText(std::string_view text);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

} // namespace pladeno
