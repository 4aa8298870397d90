// Colour text of an annotation's parameter block: the rich-text control's
// three extra names, the framework's 41 colour identifiers, then integer text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pladeno {

// The colour value `text` names ($00BBGGRR; $80000000 + n for the desktop's
// colour of system element n): a colour name compared without regard to the case
// of the letters a to z, else integer text. Not trimmed: "clRed " names
// nothing, " 255" is red.
std::optional<std::uint32_t> tryParseColorText(std::string_view text);
// The same; anything else throws Error("'<text>' is not a valid integer value").
std::uint32_t parseColorText(std::string_view text);

// The colour text that reads back as `value`: its name where one matches,
// else "$" and eight hexadecimal digits.
std::string colorText(std::uint32_t value);

} // namespace pladeno
