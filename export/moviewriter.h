// A watched video written through FFmpeg's libraries: H.264 in MP4, AV1 or
// VP9 in WebM, or an animated GIF with a palette made for each picture.
// Pictures come in at a fixed rate; chapters go into the container.
#pragma once

#include "base/geometry.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pladeno::web {

enum class MovieFormat { Mp4H264, WebmAv1, WebmVp9, Gif };

struct MovieChapter {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string title; // UTF-8
};

struct MovieSettings {
    MovieFormat format = MovieFormat::Mp4H264;
    Size size;              // even sides
    int rateNumerator = 10; // pictures per second, as a fraction
    int rateDenominator = 1;
    std::vector<MovieChapter> chapters;
};

class MovieWriter {
public:
    // Opens `path` for writing (the container named by the format, whatever
    // the file's name). Throws Error with FFmpeg's message.
    MovieWriter(const std::string& path, const MovieSettings& settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Picture number `index` (0, 1, 2, ...) in RGB32 at the movie's size. A
    // GIF keeps a picture equal to the one before as a longer delay instead.
    void write(const QImage& picture, std::int64_t index);
    // Flushes, writes the trailer and closes the file; returns its size.
    std::int64_t finish(std::int64_t pictures);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pladeno::web
