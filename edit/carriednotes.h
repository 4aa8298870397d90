// What a frame shows that an earlier frame's block set: the player keeps the
// information window's caption, place, size and colour, the arrow and
// interactive mode until a block sets them again, so a frame can show and
// wait for what its own file never mentions.
#pragma once

#include "demo/playthrough.h"

#include <QString>

namespace pladeno::edit {

struct CarriedNotes {
    // About the information window, "place and size from frame 3, caption
    // from frame 1"; empty when the frame shows no window or sets it all.
    QString window;
    // "arrow from frame 2"; empty when no arrow shows or the frame loads it.
    QString arrow;
    // "interactive mode still on from frame 2: waits for the key B"; empty
    // when the frame waits for nothing or turns interactive mode on itself.
    QString interactive;

    bool empty() const { return window.isEmpty() && arrow.isEmpty() && interactive.isEmpty(); }
};

// The notes for a frame the checker's playthrough visits.
CarriedNotes carriedNotes(const FrameVisit& visit);

} // namespace pladeno::edit
