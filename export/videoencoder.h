// The demonstration's video re-encoded for browsers through FFmpeg's
// libraries: every frame the player shows, in order, each once, at the
// recording's own rate, into one MP4 file per rendition.
#pragma once

#include "base/geometry.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pladeno::web {

enum class VideoCodec {
    Av1,  // libaom-av1 tuned for screen content: the main rendition
    H264, // libx264, yuv420p: the fallback every browser plays
};

struct RenditionTarget {
    VideoCodec codec;
    std::string path;
};

struct EncodedRendition {
    std::string path;
    std::string mimeType;   // with the codecs parameter, e.g. video/mp4; codecs="av01.0.04M.08"
    std::int64_t bytes = 0;
    std::int32_t frames = 0; // pictures written
};

struct VideoTiming {
    std::int32_t frames = 0;
    // One frame lasts scale/rate seconds (the stream header's dwScale and dwRate).
    std::uint32_t scale = 1;
    std::uint32_t rate = 1;
};

// The picture of frame `index` (0..frames-1), or nullptr when it cannot be
// decoded; valid until the next call.
using FrameFetch = std::function<const QImage*(std::int32_t index)>;
// Told after each frame; returns false to stop (the encoding then throws).
using FrameProgress = std::function<bool(std::int32_t done)>;

// The encoded size: the picture's, raised to even numbers (4:2:0 chroma
// needs them); a raised edge is black.
Size encodedSize(Size picture);

// Encodes frames 0..frames-1 once into every target. Frame N of each file
// is frame N of the player, with timestamp N at the time base scale/rate.
// Throws Error naming the frame or FFmpeg's message on a failure; a
// target's file may then be left half written (the caller's to remove).
std::vector<EncodedRendition> encodeVideo(const FrameFetch& fetch, const VideoTiming& timing, Size picture,
                                          const std::vector<RenditionTarget>& targets,
                                          const FrameProgress& progress = {});

} // namespace pladeno::web
