// Decoded video frames into QImage::Format_RGB32 pictures. The formats of
// screen-recording codecs are converted by hand, and only where a frame
// differs from the one the picture already shows; planar YUV 4:2:0 goes
// through swscale a band of rows at a time and is written only in the blocks
// where the result differs from the picture; others go through swscale whole. Each conversion says which pixels it may have changed. A conversion
// can also be prepared on another thread as a list of changes, which the
// picture's owner applies later at the cost of the changed pixels alone.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace pladeno {

// The pixels of a picture for writing, shared with every copy of it: the
// video reader changes its picture in place, also where the player window
// holds it, so that no frame is copied whole (QImage::bits() would).
inline uchar* sharedBits(QImage& image)
{
    return const_cast<uchar*>(std::as_const(image).constBits());
}

// A 15-bit pixel (the top bit ignored) as an opaque 0xffRRGGBB word, each
// channel's top bits repeated below, as swscale widens them.
inline std::uint32_t rgb555ToRgb32(std::uint32_t v)
{
    const std::uint32_t c = (v & 0x7C00) << 9 | (v & 0x03E0) << 6 | (v & 0x001F) << 3;
    return 0xFF000000u | c | (c >> 5 & 0x070707);
}

// The changed spans of a picture, in bands of rows top to bottom, each
// band's spans left to right with the band's top and height. A span that
// meets the one before in its band joins it; in the region, a band with the
// spans of the band right above joins that band, so that a changed block is
// one rectangle and the rectangles are banded as QRegion wants them.
class RowSpans {
public:
    void add(int y, int x0, int x1, int rows = 1);
    void clear() { rects_.clear(); }
    QRegion region() const;
    const std::vector<QRect>& rects() const { return rects_; }

private:
    std::vector<QRect> rects_;
};

// What converting a frame changes in a picture that shows another: the
// converted pixels, rectangle by rectangle and row by row, and the region of
// the picture that may differ afterwards.
class PictureChanges {
public:
    PictureChanges() = default;
    PictureChanges(PictureChanges&&) = default;
    PictureChanges& operator=(PictureChanges&&) = default;

    // Writes the pixels into `picture`, which must have the size they were
    // converted for (its copies see them too: see sharedBits).
    void applyTo(QImage& picture) const;
    // When the changes are every pixel of the picture: swaps them with
    // `picture`, which is then a picture of its own holding them, while its
    // old memory is kept for the next changes (copies of the old picture,
    // such as a window's, see that memory change from then on). False, with
    // nothing done, otherwise.
    bool takeWholeInto(QImage& picture);
    QRegion region() const { return changed_.region(); }
    QSize size() const { return size_; }
    // Empties the list and keeps its memory for the next one.
    void clear(QSize size);
    // Room for the pixels of `rect`, row by row; nullptr when the list would
    // then hold more than `limit` pixels.
    std::uint32_t* append(const QRect& rect, std::size_t limit);

private:
    friend class FrameConverter;
    struct Block {
        QRect rect;
        std::size_t offset; // of its first pixel in pixels_
    };

    std::size_t capacity() const;

    QSize size_;
    std::vector<Block> blocks_;
    // Rows of the picture's width holding one run of pixels; a list of every
    // pixel is a whole picture (takeWholeInto).
    QImage pixels_;
    std::size_t used_ = 0;
    RowSpans changed_;
};

// Converts only the pixels inside `rects` of `frame` into `picture`, which
// has the frame's size and shows an earlier frame of the same stream: for a
// decoder that knows which blocks it wrote. False, with nothing written, for
// another size or a format not converted by hand.
bool convertRectsInto(const AVFrame& frame, const std::vector<QRect>& rects, QImage& picture);

class FrameConverter {
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Converts `frame` into `image`, reallocating it when the size differs.
    // When `image` holds exactly the conversion of `previous`, only the pixels
    // that differ are written: the sources are compared, or, for 32-bit RGB
    // and YUV 4:2:0 (see comparesPicture), the frame (for YUV, converted) with
    // the picture itself, so that of `previous` only its format and size are
    // read.
    // `changed`, when given, receives the pixels of `image` that may differ
    // from before: every pixel whose source differs, in rows spanning from
    // the first such pixel to the last (for YUV, every block of 64 pixels by
    // 16 rows in which the conversion differs); the whole picture when
    // nothing was known of it.
    // False when the frame cannot be converted; `image` is then undefined.
    bool convert(const AVFrame& frame, const AVFrame* previous, QImage& image, QRegion* changed = nullptr);

    // The same conversion as a list of changes to `shown`, which holds
    // exactly the conversion of `previous` and is only read. False, with
    // `changes` undefined, where only a whole conversion will do (no known
    // previous frame, another size or format, a format converted whole) or
    // where more than `mostPixels` pixels would change; false too as soon as
    // `cancelled`, when given, turns true (another thread wants the frame).
    bool prepare(const AVFrame& frame, const AVFrame* previous, const QImage& shown, PictureChanges& changes,
                 std::size_t mostPixels, const std::atomic<bool>* cancelled = nullptr);

    // Whether frames of this format are compared with the picture they
    // change rather than with the frame before (which need not be kept).
    static bool comparesPicture(int format);

    // Where a conversion writes its pixels (frameconvert.cpp).
    class Target;

private:
    bool run(const AVFrame& frame, const AVFrame* previous, const QImage* shown, Target& target,
             const std::atomic<bool>* cancelled = nullptr);

    SwsContext* sws_ = nullptr;
    std::vector<std::uint32_t> band_; // YUV rows converted before they are compared
    std::vector<bool> changedBlocks_; // which blocks of the band differ
};

} // namespace pladeno
