// Decoded video frames into QImage::Format_RGB32 pictures. The formats of
// screen-recording codecs are converted by hand, and only where a frame
// differs from the one the picture already shows; others go through swscale.
#pragma once

#include <QImage>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace pladeno {

class FrameConverter {
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Converts `frame` into `image`, reallocating it when the size differs.
    // When `image` holds exactly the conversion of `previous` (its source
    // buffers unchanged since), only the pixels that differ are converted.
    // False when the frame cannot be converted; `image` is then undefined.
    bool convert(const AVFrame& frame, const AVFrame* previous, QImage& image);

private:
    SwsContext* sws_ = nullptr;
};

} // namespace pladeno
