// What every kind of picture shares: the frame the picture shows.
#include "video/pictureshower.h"

#include <utility>

namespace pladeno {

bool PictureShower::decodeNextFirst(const DecodedFrame& frame) const
{
    return shownPts_ != frame.pts && frame.picture && decodeNextBeside(*frame.picture);
}

bool PictureShower::show(DecodedFrame& frame, QRegion& changed)
{
    if (shownPts_ == frame.pts) {
        frame.picture.reset(); // the picture has it already
        return true;
    }
    const std::int64_t base = std::exchange(shownPts_, kNoTimestamp);
    if (!frame.picture || !draw(*frame.picture, base, changed))
        return false;
    shownPts_ = frame.pts;
    return true;
}

} // namespace pladeno
