// ZMBV (Zip Motion Blocks Video, the codec of DOS and desktop screen
// recorders) decoded here rather than by FFmpeg, with the same results. Each
// inter frame moves or XORs only some blocks of the picture before; FFmpeg's
// decoder still copies every block into a new picture and then copies that
// picture whole into its frame, which costs a desktop recording more than
// the zlib data itself. This decoder writes only the blocks a packet changes,
// into the memory of a picture no longer held, and says which blocks those
// were, so that the picture on screen converts only them too.
#pragma once

#include "platform/frame_convert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pladeno {

// One decoded picture in the codec's own pixels, rows packed.
struct ZmbvPicture {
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

    int stride() const { return width * bytesPerPixel; }
};

// Decodes the packets of one stream in order, as FFmpeg's decoder does:
// the same pictures, the same packets refused, the same state left by a
// refused packet. Used from one thread at a time; the pictures it gives may
// be read and let go on another.
class ZmbvDecoder {
public:
    // For pictures of the stream's size, which the caller has checked.
    ZmbvDecoder(int width, int height);
    ~ZmbvDecoder();
    ZmbvDecoder(const ZmbvDecoder&) = delete;
    ZmbvDecoder& operator=(const ZmbvDecoder&) = delete;

    // False when zlib could not be set up: nothing decodes then.
    bool ready() const { return zlibReady_; }

    // The picture of the next packet, or nullptr for a packet FFmpeg's
    // decoder refuses. A picture stays as it is while it is held; the
    // decoder writes later pictures into the memory of pictures let go.
    std::shared_ptr<const ZmbvPicture> decode(const std::uint8_t* data, std::size_t size);

private:
    bool readKeyframeHeader(const std::uint8_t*& data, std::size_t& size);
    bool unpack(const std::uint8_t* data, std::size_t size);
    std::shared_ptr<ZmbvPicture> freePicture();
    void bringUpTo(ZmbvPicture& picture, const ZmbvPicture& state) const;
    bool applyBlocks(ZmbvPicture& picture, const ZmbvPicture& before, std::uint8_t flags);

    const int width_;
    const int height_;
    // Where zlib's output stops: the size of FFmpeg's buffer.
    const std::size_t unpackLimit_;
    std::vector<std::uint8_t> unpacked_;
    std::size_t unpackedLength_ = 0;
    struct ZStream;
    std::unique_ptr<ZStream> zlib_;
    bool zlibReady_ = false;

    // From the last keyframe header.
    bool gotKeyframe_ = false;
    int compression_ = 0;
    int format_ = -1;
    int bytesPerPixel_ = 0;
    int blockWidth_ = 0;
    int blockHeight_ = 0;
    int blocksAcross_ = 0;
    int blocksDown_ = 0;
    std::array<std::uint8_t, 768> palette_{}; // red, green, blue

    std::shared_ptr<ZmbvPicture> state_; // the codec's picture, never written once given out
    std::vector<std::shared_ptr<ZmbvPicture>> pictures_; // every picture made, for reuse
    std::uint64_t numbers_ = 0;
};

} // namespace pladeno
