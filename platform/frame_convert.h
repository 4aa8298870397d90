// Decoded video frames into QImage::Format_RGB32 pictures. The formats of
// screen-recording codecs are converted by hand, and only where a frame
// differs from the one the picture already shows; so are the rows of planar
// YUV 4:2:0 (through swscale, a band at a time); others go through swscale
// whole. Each conversion says which pixels it may have changed.
#pragma once

#include <QImage>
#include <QRegion>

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
    // `changed`, when given, receives the pixels of `image` that may differ
    // from before: every pixel whose source differs, in rows (for YUV, row
    // pairs widened by two pixels) spanning from the first such pixel to the
    // last; the whole picture when nothing was known of it.
    // False when the frame cannot be converted; `image` is then undefined.
    bool convert(const AVFrame& frame, const AVFrame* previous, QImage& image, QRegion* changed = nullptr);

private:
    SwsContext* sws_ = nullptr;
};

} // namespace pladeno
