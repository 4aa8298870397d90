// Writing the frame script "1.dat" as the player reads it back: one line per
// video frame with the pointer position in fixed-width fields and, for a
// frame in which a key went down, its key code; CR LF line ends.
#pragma once

#include "base/geometry.h"

#include <string>

namespace pladeno {

// The line of one frame, CR LF included: "Mouse X=0412 Y=0318" and, with a
// key code above 0, " KeyCode=65". A position outside -999..9999 is clamped
// to it, since the player reads exactly four characters per coordinate; a key
// code is clamped to 0..255, the three characters the player reads.
std::string frameScriptLine(Point position, int keyCode = 0);

} // namespace pladeno
