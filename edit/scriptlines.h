// Editing the frame script's text in place: one line replaced with the rest
// kept byte for byte, and a frame's line rewritten with another key or
// pointer position in the form the recorder writes.
#pragma once

#include "base/geometry.h"
#include "demo/framescript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pladeno::edit {

// The text with its 1-based line `number` replaced by `line` (which holds
// no line end), lines counted as the frame script's reader counts them (CR
// ends a line, an LF after it belongs to the end). Past the last line the
// text is returned unchanged.
std::string replaceTextLine(std::string_view text, int number, std::string_view line);

// The frame's line with the key code `key` (0: none) and its recorded
// position kept (0, 0 when it has none); line end not included.
std::string lineWithKey(const FrameScript& script, std::int32_t frame, int key);
// The frame's line with the position `spot` (relative to the video) and its
// key code kept.
std::string lineWithPosition(const FrameScript& script, std::int32_t frame, Point spot);

} // namespace pladeno::edit
