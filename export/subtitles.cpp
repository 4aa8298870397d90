/*
 * Turns a list of timed messages into the text of a SubRip or WebVTT file: each cue's text is
 * tidied first, then written under its timing line, and cues with nothing to show are passed over.
 */
#include "export/subtitles.h"

#include <algorithm>
#include <cstdio>

namespace pladeno::web {

namespace {

// Lines are gathered one at a time, and endLine adds a line to the result only when something is
// left of it, so a text of nothing but blanks comes back empty.
std::string cueText(const std::string& text, SubtitleFormat format)
{
    std::string out;
    std::string line;
    const auto endLine = [&] {
        // Trailing blanks and carriage returns would show as nothing or end
        // the cue in some readers.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty()) {
            if (!out.empty())
                out += '\n';
            out += line;
        }
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            endLine();
        } else if (format == SubtitleFormat::WebVtt && (c == '&' || c == '<' || c == '>')) {
            line += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        } else if (c != '\r') {
            line += c;
        }
    }
    // The last line may have no newline after it to flush it.
    endLine();
    // "-->" in the text would read as a timing line.
    for (std::size_t at; (at = out.find("-->")) != std::string::npos;)
        out.replace(at, 3, "->");
    return out;
}

} // namespace

std::string cueTime(std::int64_t ms, SubtitleFormat format)
{
    ms = std::max<std::int64_t>(0, ms);
    char text[40];
    // Minutes and seconds wrap at 60, hours do not wrap: 3,723,004 ms gives 01:02:03 and 004.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  format == SubtitleFormat::SubRip ? ',' : '.', static_cast<long long>(ms % 1000));
    return text;
}

std::string subtitleFile(const std::vector<Cue>& cues, SubtitleFormat format)
{
    std::string out = format == SubtitleFormat::WebVtt ? "WEBVTT\n\n" : "";
    int number = 0;
    for (const Cue& cue : cues) {
        const std::string text = cueText(cue.text, format);
        if (text.empty() || cue.endMs <= cue.startMs)
            continue;
        // Counted after the skip, so that SubRip numbers run 1, 2, 3 without gaps.
        ++number;
        if (format == SubtitleFormat::SubRip)
            out += std::to_string(number) + "\n";
        out += cueTime(cue.startMs, format) + " --> " + cueTime(cue.endMs, format) + "\n" + text + "\n\n";
    }
    return out;
}

} // namespace pladeno::web
