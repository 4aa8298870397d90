// What the playback loop and the input handlers share while a demonstration
// plays. The handlers run nested inside the loop's waits and end those waits
// by changing these flags; everything else is passed along as values.
#pragma once

#include "base/geometry.h"

#include <cstdint>

namespace pladeno {

struct PlayState {
    bool playing = false;
    std::int32_t frameIndex = 0;
    // Carried from one annotation to the next until a block turns it off.
    bool interactive = false;
    // The frame's recorded key while a key step waits for it; 0 for none.
    std::int32_t expectedKey = 0;
    bool waitingForKey = false;
    bool clickPending = false;
    Point clickPoint;
    std::int32_t keyMisses = 0;
    std::int32_t clickMisses = 0;
};

} // namespace pladeno
