// Where a demo's windows stand on a screen before an annotation moves them:
// the video centred on the screen, and the information window at its first
// place and size. Positions in the frame script and most positions in
// annotation files are relative to the video's origin, so every program that
// shows, checks or edits a demo places it by these.
#pragma once

#include "base/geometry.h"

#include <cstdint>

namespace pladeno {

// The left (or top) of a video side on a screen side: centred, rounded
// down, and at the screen's edge where the video is as large as the screen
// or larger.
constexpr std::int32_t centredOffset(std::int32_t screenSide, std::int32_t videoSide)
{
    return screenSide > videoSide ? static_cast<std::int32_t>((std::int64_t{screenSide} - videoSide) / 2) : 0;
}

// The video's top left corner on a screen.
constexpr Point centredVideoOrigin(Size screen, Size video)
{
    return {centredOffset(screen.width, video.width), centredOffset(screen.height, video.height)};
}

// The information window before any block places it: at this point on the
// screen (not relative to the video), with this size of its inside.
inline constexpr Point kInfoFirstPlace{648, 364};
inline constexpr Size kInfoFirstSize{219, 117};

} // namespace pladeno
