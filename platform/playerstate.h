// The player state: the module-level variables through which every part of the
// player talks. One instance lives for the whole run, owned by the player
// window; everything runs on the user-interface thread.
#pragma once

#include "platform/geometry.h"
#include "platform/video.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno {

struct PlayerState {
    std::string VideoFile;
    StreamInfoRecord StreamInfo;
    std::int32_t FrameIndex = 0;
    std::int32_t FrameDelay = 0;   // frame period in 10 ms units
    std::int32_t VideoLeft = 0;
    std::int32_t VideoTop = 0;
    bool ScriptLoaded = false;
    bool FirstActivation = false;
    bool Playing = false;
    // Retained lines of the frame script; absent when no script was loaded.
    std::optional<std::vector<std::string>> ScriptLines;
    std::int32_t RecordedX = 0;
    std::int32_t RecordedY = 0;
    std::int32_t LastDrawnFrame = 0;
    std::string GraphicName;
    std::string GraphicColor;
    std::int32_t GraphicTop = 0;
    std::int32_t GraphicLeft = 0;
    std::string DemoFolder;
    Point ClickPoint;
    bool ClickPending = false;
    std::int32_t KeyMisses = 0;
    std::int32_t ClickMisses = 0;
    std::int32_t ExpectedKey = 0;
    bool WaitingForKey = false;
    bool Interactive = false;
    std::string PictureFile;
    bool PictureTransparent = false;
    std::int32_t PictureLeft = 0;
    std::int32_t PictureTop = 0;
    std::int32_t PictureWidth = 0;
    std::int32_t PictureHeight = 0;
};

} // namespace pladeno
