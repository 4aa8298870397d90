// An annotation's message as the viewer reads it, in plain text: the rich
// text the information window shows, or the bytes as Windows-1252 text when
// they are no RTF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pladeno::check {

// The message's text in UTF-8, runs of white space made one space.
std::string messageText(std::string_view bytes);

// The first words of a text, at most `maxChars` bytes, "..." where cut.
std::string firstWords(std::string_view text, std::size_t maxChars);

} // namespace pladeno::check
