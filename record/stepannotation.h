// Annotation files that turn a recorded click or key into a step: a short
// message, the information window placed near the spot without covering it,
// for a click an arrow from the built-in set pointing at the spot, and
// interactive mode on where the player can check what the viewer does. The
// author edits the words later.
#pragma once

#include "base/geometry.h"

#include <string>
#include <vector>

namespace pladeno {

// The outer size the information window of a step is given.
inline constexpr Size kStepWindowSize{260, 110};

struct StepPlacement {
    Point window;          // the information window's top left, relative to the video
    Point arrow;           // the arrow window's top left, relative to the video
    std::string arrowName; // built-in arrow without its colour letter: "ANW", "ANE", "ASW", "ASE"
};

// Where a step's windows go for a spot in a video of `area` size: beside the
// spot to the lower right where the window fits, else to the left and/or
// above, with the arrow between window and spot, its tip 16 pixels from the
// spot on the diagonal so that neither window covers the player's hit box
// around it (49 by 29 pixels). The window is kept inside the video where the
// video is large enough.
StepPlacement placeStep(Point spot, Size area);

// The whole "N.rtf" of step `stepNumber` (its caption "Step N"): the
// paragraphs (UTF-8) as its message, the window placed for `spot`, with an
// arrow pointing at it or one left from an earlier step hidden, and
// interactive mode on or off.
std::string stepAnnotation(const std::vector<std::string>& paragraphs, bool interactive, bool arrow, Point spot,
                           Size area, int stepNumber);

// The "Click here." step of a click at `spot`.
std::string clickStepAnnotation(Point spot, Size area, int stepNumber);

} // namespace pladeno
