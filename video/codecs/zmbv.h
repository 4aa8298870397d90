// ZMBV (Zip Motion Blocks Video, the codec of DOS and desktop screen
// recorders) decoded here (blockpicture.h). Each inter frame moves or XORs
// some blocks of the picture before; FFmpeg's decoder copies every block into
// a new picture and that picture whole into its frame, which for a desktop
// recording costs more than the zlib data itself.
#pragma once

#include "video/blockpicture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pladeno {

// As FFmpeg's decoder: the same pictures, the same packets refused, the
// same state left by a refused packet.
class ZmbvDecoder : public BlockDecoder {
public:
    // For pictures of the stream's size, which the caller has checked.
    ZmbvDecoder(int width, int height);
    ~ZmbvDecoder() override;
    ZmbvDecoder(const ZmbvDecoder&) = delete;
    ZmbvDecoder& operator=(const ZmbvDecoder&) = delete;

    bool ready() const override { return ready_; }

    std::shared_ptr<const BlockPicture> decode(const std::uint8_t* data, std::size_t size) override;

private:
    bool readKeyframeHeader(const std::uint8_t*& data, std::size_t& size);
    bool unpack(const std::uint8_t* data, std::size_t size, std::uint8_t* into, std::size_t intoBytes);
    bool applyBlocks(BlockPicture& picture, const BlockPicture& before, std::uint8_t flags);

    const int width_;
    const int height_;
    // Where zlib's output stops: the size of FFmpeg's buffer.
    const std::size_t unpackLimit_;
    std::unique_ptr<std::uint8_t[]> unpacked_;
    std::size_t unpackedLength_ = 0;
    struct ZStream;
    std::unique_ptr<ZStream> zlib_;
    bool ready_ = false; // a size FFmpeg opens, the buffer and zlib set up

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

    BlockPictures pictures_;
};

} // namespace pladeno
