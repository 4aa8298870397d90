// What the playback loop and the input handlers of the other units share
// while a demonstration plays. The handlers run nested inside the loop's
// waits and end those waits, or change how the next frame plays, by changing
// these flags; everything else belongs to the one unit that uses it.
#pragma once

#include <cstdint>

namespace pladeno {

// How the viewer takes part. Practice waits for every step and helps with
// hints and beeps; watch needs no input, each message stays for its reading
// time and each step shows its answer; test gives no help, fails a step after
// its tries and shows its answer then.
enum class PlayMode { Watch, Practice, Test };

// How the frames between the steps pass. Glide waits each frame's period in
// whole hundredths of a second, then glides the pointer to the frame's
// recorded position at the pointer mover's speed; recorded gives each frame
// the recording's exact period with the pointer standing on its recorded
// position meanwhile, so the video plays as long as it was recorded.
enum class PlayPace { Glide, Recorded };

struct PlayState {
    PlayMode mode = PlayMode::Practice;
    // Test mode: the misses after which a step is failed.
    std::int32_t tries = 3;

    // Off when the video ends or the viewer leaves with Escape; Space turns
    // it on again.
    bool playing = false;
    // Set by annotations and carried from one to the next until a block
    // turns it off; a hit on the recorded spot ends it too.
    bool interactive = false;
};

} // namespace pladeno
