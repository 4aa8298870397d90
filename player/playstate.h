// What the playback loop and the input handlers of the other units share
// while a demonstration plays. The handlers run nested inside the loop's
// waits and end those waits, or change how the next frame plays, by changing
// these flags; everything else belongs to the one unit that uses it.
#pragma once

namespace pladeno {

struct PlayState {
    // Off when the video ends or the viewer leaves with Escape; Space turns
    // it on again.
    bool playing = false;
    // Set by annotations and carried from one to the next until a block
    // turns it off; a hit on the recorded spot ends it too.
    bool interactive = false;
};

} // namespace pladeno
