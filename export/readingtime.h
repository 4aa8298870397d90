// How long a watched video holds a message: long enough to read it at a
// steady pace, never so short that a one-word message flashes by.
#pragma once

#include <cstdint>
#include <string_view>

namespace pladeno::web {

inline constexpr int kDefaultWordsPerMinute = 180;
inline constexpr std::int64_t kShortestHoldMs = 2500;

// Words: runs of characters other than spaces, tabs and line ends.
int wordCount(std::string_view text);

// The words read at `wordsPerMinute` (taken as 1 when lower), and at least
// kShortestHoldMs, in whole milliseconds.
std::int64_t readingTimeMs(std::string_view text, int wordsPerMinute = kDefaultWordsPerMinute);

} // namespace pladeno::web
