// Reusing the memory of block pictures let go, and bringing one up to the
// codec's state.
#include "video/blockpicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <atomic>
#include <cstring>

namespace pladeno {

void viewAsFrame(const BlockPicture& picture, AVFrame& frame)
{
    frame.format = picture.format;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.data[0] = const_cast<std::uint8_t*>(picture.pixels.data());
    frame.linesize[0] = int(picture.stride());
    if (picture.format == AV_PIX_FMT_PAL8) {
        frame.data[1] = reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(picture.palette.data()));
        frame.linesize[1] = 4;
    }
}

std::shared_ptr<BlockPicture> BlockPictures::unheld()
{
    for (const std::shared_ptr<BlockPicture>& p : pictures_) {
        // Held by the list alone: the other thread let go of it, and its
        // reads of the pixels happened before (the count's decrement
        // releases them).
        if (p != state_ && p.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            return p;
        }
    }
    pictures_.push_back(std::make_shared<BlockPicture>());
    return pictures_.back();
}

std::shared_ptr<BlockPicture> BlockPictures::nextFromState()
{
    std::shared_ptr<BlockPicture> picture = unheld();
    const BlockPicture& state = *state_;
    const bool oneBehind = picture->number + 1 == state.number && !state.whole && picture->format == state.format
        && picture->pixels.size() == state.pixels.size();
    picture->format = state.format;
    picture->width = state.width;
    picture->height = state.height;
    picture->bytesPerPixel = state.bytesPerPixel;
    picture->palette = state.palette;
    if (!oneBehind) {
        picture->pixels = state.pixels;
        return picture;
    }
    const std::size_t stride = state.stride();
    const std::size_t bytes = std::size_t(state.bytesPerPixel);
    for (const QRect& r : state.changed.rects()) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const std::size_t at = std::size_t(y) * stride + std::size_t(r.left()) * bytes;
            std::memcpy(picture->pixels.data() + at, state.pixels.data() + at, std::size_t(r.width()) * bytes);
        }
    }
    return picture;
}

} // namespace pladeno
