#include "export/readingtime.h"

#include <algorithm>

namespace pladeno::web {

int wordCount(std::string_view text)
{
    int words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

std::int64_t readingTimeMs(std::string_view text, int wordsPerMinute)
{
    const std::int64_t pace = std::max(1, wordsPerMinute);
    // Rounded up: a message is never taken away before its last word is read.
    const std::int64_t reading = (std::int64_t{wordCount(text)} * 60'000 + pace - 1) / pace;
    return std::max(kShortestHoldMs, reading);
}

} // namespace pladeno::web
