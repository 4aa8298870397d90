// The picture the player shows, made from the decoded frames of one kind of
// stream (picturekinds.h): each kind has its own way to show a frame and, on
// the prefetch thread, to prepare it (videoprefetch.h).
#pragma once

#include "video/videodecoder.h"
#include "video/videoprefetch.h"

#include <QImage>
#include <QRegion>

#include <cstdint>

namespace pladeno {

// Shows frames of one stream into one picture, changed in place. The player's
// thread makes every call but canPrepare() and prepare(), which the prefetch
// thread makes as FramePrefetch's rules say; prepare() then only reads the
// picture and what show() keeps of the frame shown.
class PictureShower : public FramePreparer {
public:
    // The picture: QImage::Format_RGB32, of the frame that the last
    // successful show() made it; its copies see it change in place (see
    // sharedBits). Lives as long as this.
    const QImage& picture() const { return picture_; }

    // Whether the frame after `frame` is best decoded while `frame` is shown
    // (else once it is shown): where showing it costs more than a moment and
    // the two pictures decoded at once are not too large to hold.
    bool decodeNextFirst(const DecodedFrame& frame) const;
    // Makes the picture that of `frame`, which is not at the end, spending
    // what the frame carries; nothing to do when it shows that frame
    // already. `changed` receives where the picture may have changed since
    // the frame it showed before. False when the frame cannot be shown: the
    // picture then shows no known frame, and the next frame is shown whole.
    bool show(DecodedFrame& frame, QRegion& changed);

protected:
    // The timestamp of the frame the picture shows, or kNoTimestamp.
    std::int64_t shownPts() const { return shownPts_; }

    // For decodeNextFirst(): a frame the picture does not show yet.
    virtual bool decodeNextBeside(const FramePicture& picture) const = 0;
    // Makes picture_ that of `picture`, over the picture of frame `base`
    // (kNoTimestamp: what picture_ holds is not known to be a frame), and
    // spends it: drawn once, or not at all when it cannot be.
    virtual bool draw(FramePicture& picture, std::int64_t base, QRegion& changed) = 0;

    QImage picture_;

private:
    std::int64_t shownPts_ = kNoTimestamp;
};

// The picture a kind's frames carry: `picture` comes from the FrameDecoder
// that made the shower, and so is always that kind's.
template <class Picture>
Picture& pictureOfKind(FramePicture& picture)
{
    return static_cast<Picture&>(picture);
}
template <class Picture>
const Picture& pictureOfKind(const FramePicture& picture)
{
    return static_cast<const Picture&>(picture);
}

} // namespace pladeno
