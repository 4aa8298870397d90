// ZMBV encoding of screen pictures for the recorder: 32-bit pictures (B, G,
// R, unused byte) into packets that FFmpeg's ZMBV decoder and ours (zmbv.h)
// read back pixel for pixel. On a desktop most of the screen stands still
// between two frames, so an inter frame is found by comparing each 16x16
// block with the frame before (bytes, not a histogram or a motion search)
// and carries only the blocks that changed, XORed against the frame before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pladeno {

class ZmbvEncoder {
public:
    // Pictures of `width` x `height` (both at least 1); a keyframe every
    // `keyInterval` frames, the first one included (1 makes every frame one).
    ZmbvEncoder(int width, int height, int keyInterval);
    ~ZmbvEncoder();
    ZmbvEncoder(const ZmbvEncoder&) = delete;
    ZmbvEncoder& operator=(const ZmbvEncoder&) = delete;

    // Who keeps the picture just encoded, which the next one is compared
    // with: a copy of the encoder's own, or the caller, who leaves its bytes
    // as they are until the next encode() returns (or the encoder is gone),
    // so that no copy is made.
    enum class Previous { Copied, KeptByCaller };

    // Encodes the next picture of the stream: `height` rows `stride` bytes
    // apart, of which the first width * 4 bytes are read. The packet is valid
    // until the next call. False only when zlib fails (out of memory); the
    // next picture is then a keyframe, so the stream stays decodable from it.
    bool encode(const std::uint8_t* bgr0, std::ptrdiff_t stride, Previous previous = Previous::Copied);

    const std::uint8_t* packet() const;
    std::size_t packetSize() const;
    bool keyframe() const { return keyframe_; }

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool keyframe_ = false;
};

} // namespace pladeno
