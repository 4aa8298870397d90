// The recording's video: pictures encoded (ZMBV by our own encoder, the
// other codecs by FFmpeg's) into an AVI whose stream header states the frame
// rate exactly (dwScale 1, dwRate fps). Each
// frame reaches the file when it is written, so that a recorder killed
// midway leaves every complete frame playable; finish() adds the index. A
// write that fails leaves the file as it was after its last whole frame, with
// the header's frame count saying so, and every later call throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pladeno {

class AviWriter {
public:
    // Throws Error with a message naming the file or the codec. `codec` is one
    // of recordCodecs(); the frame rate is rateNumerator / rateDenominator frames
    // per second, written as dwRate and dwScale. msvideo1 needs sides that are multiples of 4: see
    // codecSize().
    AviWriter(const std::string& path, int width, int height, int rateNumerator, int rateDenominator,
              const std::string& codec);
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // The size a codec can encode for a wanted size (msvideo1 rounds down to
    // multiples of 4; the others keep it). Zero when nothing is left.
    static void codecSize(const std::string& codec, int& width, int& height);

    // Frame `index` from 32-bit pixels (B, G, R, unused byte; the X server's
    // layout), `stride` bytes per row; only the writer's width and height are
    // read. Indexes go up by one; a frame repeated for a late period is
    // written again with its own index. Throws Error naming the file and the
    // reason when the frame cannot be written whole.
    void writeFrame(const std::uint8_t* bgr0, int stride, std::int64_t index);
    // The same from a picture that nobody changes while it is held: the
    // writer holds it until the next frame is written or the file is
    // finished, and compares the next frame with it instead of with a copy
    // of its own (ZMBV; the other codecs let go of it at once).
    void writeFrame(std::shared_ptr<const std::uint8_t> bgr0, int stride, std::int64_t index);
    // Ends the stream, writes the index and closes the file. Throws Error
    // naming the file and the reason, the file then cut back as above.
    void finish();

    std::int64_t framesWritten() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pladeno
