// Where the windows of each shown message stand on the screens an author
// means to use: the video is centred, so the same annotation lands elsewhere
// on each screen size. Warns about windows that reach outside a screen and
// click spots that a window covers.
#pragma once

#include "demo/playthrough.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pladeno::check {

// The screens checked unless others are asked for.
const std::vector<Size>& defaultScreens();

// A screen size as a command line gives it, "1024x768": two whole numbers
// from 1 to 32767, nothing else.
std::optional<Size> parseScreenSize(std::string_view text);

// "video-larger-than-screen" for each screen the video does not fit on,
// named after `videoFile`.
std::vector<Problem> videoSizeProblems(const std::string& videoFile, Size video, const std::vector<Size>& screens);

// "off-screen" and "click-covered" warnings for every visit and screen.
std::vector<Problem> placementProblems(const Playthrough& run, Size video, const std::vector<Size>& screens,
                                       Resources& resources);

} // namespace pladeno::check
