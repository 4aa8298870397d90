// The frame script "1.dat": which of its lines are kept, and the per-frame
// lookups of the recorded key and pointer position. Retained line N belongs to
// video frame N.
#pragma once

#include "base/geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno {

// The most bytes of a frame script that are read (a 10,000-frame script is
// well under a megabyte).
inline constexpr std::size_t kMaxFrameScriptBytes = std::size_t{256} << 20;

class FrameScript {
public:
    // Keeps the lines of a frame script's text that contain "Mouse" or
    // "KeyCode" (case-sensitive), each once, in file order, together with
    // their line numbers in the file. Other lines take no slot.
    static FrameScript fromBytes(std::string_view bytes);

    FrameScript() = default;
    explicit FrameScript(std::vector<std::string> retainedLines);

    std::size_t size() const { return lines_.size(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // The retained line of a frame, or null outside the retained lines.
    const std::string* line(std::int32_t frame) const;
    // The 1-based line number in the file of a frame's line (0 when unknown).
    int fileLine(std::int32_t frame) const;

    // The frame's "KeyCode=" field (three characters, codes 0..32 trimmed
    // off both ends); nothing for a frame without a line or without
    // "KeyCode=". Throws Error("'<text>' is not a valid integer value") when
    // the field does not convert.
    std::optional<std::int32_t> keyAt(std::int32_t frame) const;

    // When the frame's line contains "Mouse": the four characters after "X="
    // and after "Y=" (from the line's second character when the keyword is
    // missing) as the recorded position, relative to the video. Throws like
    // keyAt.
    std::optional<Point> positionAt(std::int32_t frame) const;

private:
    std::vector<std::string> lines_;
    std::vector<int> fileLines_;
};

// The lines a frame script retains, as FrameScript::fromBytes keeps them.
std::vector<std::string> retainScriptLines(std::string_view bytes);

} // namespace pladeno
