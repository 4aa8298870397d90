// The playthrough as a viewer who only watches sees it, laid out in time:
// each message held for its reading time with the step it waits for shown
// as done, and the frames at one of the player's two paces: at the
// recorded pace each frame lasts the recording's exact period with the
// pointer on its recorded position, as it was recorded; at the glide pace
// each frame lasts the player's whole-millisecond period and the pointer
// glides between the recorded positions as the player's pointer mover
// glides it (run here on a clock of its own, so the glides are the
// player's step for step). No picture is made here.
#pragma once

#include "export/virtualdesktop.h"
#include "demo/playthrough.h"
#include "base/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::web {

struct WatchOptions {
    Size screen{1024, 768};  // where the player's windows and pointer stand
    Size video;
    std::int64_t periodMs = 0;  // the player's wait after each frame, at the glide pace
    bool recordedPace = true;
    double recordedPeriodMs = 0; // dwScale/dwRate, at the recorded pace
    int wordsPerMinute = 180;
};

// A stretch of time that shows one video frame, with or without the
// windows of one visit.
struct Scene {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::int32_t frame = 0;
    int visit = -1;  // index into the visits whose windows show; -1 for none
};

// A viewer's step drawn over the picture: a click at a spot, a typed key.
struct StepMark {
    enum class Kind { Click, Key };
    Kind kind = Kind::Click;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    Point at;           // Click: the spot on the screen
    std::string label;  // Key: the key's name as the walk-through gives it
};

// A message on show, from its first to its last moment.
struct MessageSpan {
    int visit = 0;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

struct WatchTimeline {
    std::vector<Scene> scenes;          // back to back, from 0 to durationMs
    std::vector<PointerStep> pointer;   // by time; the first at 0
    std::vector<StepMark> marks;
    std::vector<MessageSpan> messages;  // one per visit with a message, in order
    std::int64_t durationMs = 0;
    bool endsAtQuit = false;            // a frame only quitting leaves ends the video

    // The scene at `ms` (the last one from durationMs on).
    const Scene& sceneAt(std::int64_t ms) const;
    Point pointerAt(std::int64_t ms) const;
};

// Step lengths of what the viewer would do, drawn as done.
inline constexpr std::int64_t kClickShownMs = 500;
inline constexpr std::int64_t kKeyShownMs = 900;

// `pointer` holds the recorded position of each frame relative to the
// video (none where the frame script gives none). At the glide pace the
// pointer starts where the player's calibration parks it; at the recorded
// pace on the first recorded position.
WatchTimeline watchTimeline(const std::vector<FrameVisit>& visits, const std::vector<std::optional<Point>>& pointer,
                            std::int32_t frames, const WatchOptions& options);

} // namespace pladeno::web
