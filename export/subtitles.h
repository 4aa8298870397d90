// Subtitle files beside an exported video: each message's text for the time
// the video shows it, as SubRip (for MP4 files) or WebVTT (for WebM).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pladeno::web {

struct Cue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text; // UTF-8; lines separated by "\n"
};

enum class SubtitleFormat { SubRip, WebVtt };

// The whole file. Empty lines inside a cue's text, which would end the cue
// early, are left out; in WebVTT "&", "<" and ">" are written as entities.
std::string subtitleFile(const std::vector<Cue>& cues, SubtitleFormat format);

// "00:01:02,345" (SubRip) or "00:01:02.345" (WebVTT).
std::string cueTime(std::int64_t ms, SubtitleFormat format);

} // namespace pladeno::web
