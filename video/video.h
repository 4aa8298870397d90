// The demonstration video: the first video stream of an AVI file, its header
// values exactly as written in the file, and frames fetched by number.
#pragma once

#include "base/geometry.h"
#include "video/aviheader.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pladeno {

// The values of the stream header that the player uses, exactly as the file's
// `strh` chunk holds them. rcFrame.right/bottom are the video's width and
// height; where the file's rcFrame is empty they come from the video format.
struct StreamInfoRecord {
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwLength = 0;
    Rect rcFrame;
};

// One open video stream. Frames are decoded on demand; a fetch of the frame
// fetched last costs nothing.
class VideoStream {
public:
    virtual ~VideoStream() = default;

    // False when the header cannot be read ("Failed to get AVI stream info").
    virtual bool streamInfo(StreamInfoRecord& info) = 0;
    // False when no decoder can be opened ("Failed to start AVI decompression").
    virtual bool openDecompressor() = 0;
    virtual bool decompressorOpen() const = 0;
    // The picture of frame `index`, or nullptr when it cannot be fetched or
    // decoded ("Failed to decompress AVI frame"). Valid until the next fetch.
    virtual const QImage* frame(std::int32_t index) = 0;
    // Where the picture that the last successful fetch gave may differ from
    // the one the successful fetch before it gave (picture coordinates; empty
    // for the same picture again), or nothing when that is not known.
    virtual std::optional<QRegion> changedByLastFetch() const { return std::nullopt; }
    // How many frames the file really holds, once a fetch has failed because
    // they end before the frame asked for (a whole file whose header claims
    // more); nothing before that.
    virtual std::optional<std::int32_t> framesHeld() const { return std::nullopt; }
    virtual void closeDecompressor() = 0;
};

// Opens "1.avi"-style files. Each failure throws Error with the message the
// viewer sees: "Failed to open AVI file" (missing, unreadable or not an AVI),
// "Failed to open AVI stream" (no video stream).
class VideoOpener {
public:
    virtual ~VideoOpener() = default;
    virtual std::unique_ptr<VideoStream> open(const std::string& path) = 0;
};

// The FFmpeg implementation. Videos whose pictures have more than maxPixels
// cannot start decompression; a fuzzer lowers it to keep each input quick.
std::unique_ptr<VideoOpener> makeFfmpegVideoOpener(std::int64_t maxPixels = kMaxVideoPixels);

} // namespace pladeno
