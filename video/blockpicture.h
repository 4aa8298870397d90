// Pictures of the block codecs decoded here rather than by FFmpeg (ZMBV:
// zmbv.h). Their packets change only some blocks of the picture before.
// FFmpeg's decoder copies every block into a new picture and that picture
// whole into its frame, which then has to be compared whole with the one
// before to find what changed. Decoded here, a frame is written into the
// memory of a picture no one holds any more, with only the blocks that
// changed since that picture copied, and lists its blocks, so that the
// picture on screen converts only them too (blockframes.cpp).
#pragma once

#include "video/frameconvert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
struct AVFrame;
}

namespace pladeno {

// One decoded picture in the codec's own pixels, rows packed.
struct BlockPicture {
    int format = -1; // an AVPixelFormat: PAL8, RGB555LE, RGB565LE or BGR0
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> palette{}; // 0xffRRGGBB words, for PAL8
    // Counts the decoder's states. A picture numbered one after another
    // differs from it only within `changed`, unless `whole`.
    std::uint64_t number = 0;
    bool whole = true;
    RowSpans changed;

    std::size_t stride() const { return std::size_t(width) * std::size_t(bytesPerPixel); }
};

// Points `frame` (allocated, holding no buffers) at `picture`'s pixels and
// palette, without a copy: valid while the picture is held.
void viewAsFrame(const BlockPicture& picture, AVFrame& frame);

// A decoder of one stream's packets, in order, giving FFmpeg's pictures and
// refusing the packets FFmpeg's decoder refuses. Used from one thread at a
// time; the pictures it gives may be read and let go on another, and stay as
// they are while held.
class BlockDecoder {
public:
    virtual ~BlockDecoder() = default;
    // False when the decoder could not be set up: nothing decodes then.
    virtual bool ready() const { return true; }
    // The picture of the next packet, or nullptr for a refused one.
    virtual std::shared_ptr<const BlockPicture> decode(const std::uint8_t* data, std::size_t size) = 0;
};

// The pictures of one decoder: the codec's state, never written once given
// out, and the memory of the others for reuse.
class BlockPictures {
public:
    const std::shared_ptr<BlockPicture>& state() const { return state_; }
    void setState(std::shared_ptr<BlockPicture> picture) { state_ = std::move(picture); }
    // A picture no one holds, other than the state.
    std::shared_ptr<BlockPicture> unheld();
    // A picture no one holds made a copy of the state, for the next frame
    // to write into: only the blocks that changed last are copied when it
    // holds the state before. The state must have a format.
    std::shared_ptr<BlockPicture> nextFromState();
    std::uint64_t newNumber() { return ++numbers_; }

private:
    std::shared_ptr<BlockPicture> state_;
    std::vector<std::shared_ptr<BlockPicture>> pictures_; // every one made
    std::uint64_t numbers_ = 0;
};

} // namespace pladeno
