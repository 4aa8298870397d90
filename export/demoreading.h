// The one place the exporter reaches the checker's reading of a demo folder:
// the folder check (errors the player stops on, warnings), the
// playthrough's visits (what each annotated frame shows and waits for), and
// where the player puts the video and the information window on a screen.
#pragma once

#include "check/foldercheck.h"
#include "check/output.h"
#include "check/playthrough.h"

namespace pladeno::web {

using check::CheckOptions;
using check::checkFolder;
using check::Coord;
using check::FrameVisit;
using check::Problem;
using check::problemLine;
using check::Report;
using check::Severity;
using check::ShownPicture;
using check::ViewerAction;
using check::WindowPlace;
using check::kInfoFirstPlace;

// The video's top left corner on a screen: centred, rounded down, at the
// screen's edge where the video is as large as the screen or larger.
constexpr Point videoOrigin(Size screen, Size video)
{
    const auto offset = [](std::int32_t s, std::int32_t v) {
        return s > v ? static_cast<std::int32_t>((std::int64_t{s} - v) / 2) : 0;
    };
    return {offset(screen.width, video.width), offset(screen.height, video.height)};
}

} // namespace pladeno::web
