// Hand conversion of the screen-codec pixel formats to 0xffRRGGBB words, and
// the comparison that lets a frame convert only what changed.
#include "platform/frame_convert.h"

#include "platform/video.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace pladeno {
namespace {

// The reader's limit: a bogus size must not allocate gigabytes.
bool sizeAcceptable(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxVideoSide && height <= kMaxVideoSide;
}

// The pixel formats of screen-recording codecs, converted by hand: swscale
// leaves the padding byte of 32-bit RGB transparent and its 15-bit path is
// four times slower than a plain loop. Rows of `width` pixels.
bool convertRow(AVPixelFormat format, const std::uint8_t* src, const std::uint32_t* palette, std::uint32_t* dst, int width)
{
    switch (format) {
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGRA: {
        const auto* p = reinterpret_cast<const std::uint32_t*>(src);
        for (int x = 0; x < width; ++x)
            dst[x] = p[x] | 0xFF000000u;
        return true;
    }
    case AV_PIX_FMT_RGB555LE: {
        const auto* p = reinterpret_cast<const std::uint16_t*>(src);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = p[x];
            const std::uint32_t c = (v & 0x7C00) << 9 | (v & 0x03E0) << 6 | (v & 0x001F) << 3;
            dst[x] = 0xFF000000u | c | (c >> 5 & 0x070707);
        }
        return true;
    }
    case AV_PIX_FMT_RGB565LE: {
        const auto* p = reinterpret_cast<const std::uint16_t*>(src);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = p[x];
            const std::uint32_t rb = (v & 0xF800) << 8 | (v & 0x001F) << 3;
            const std::uint32_t g = (v & 0x07E0) << 5;
            dst[x] = 0xFF000000u | rb | (rb >> 5 & 0x070007) | g | (g >> 6 & 0x000300);
        }
        return true;
    }
    case AV_PIX_FMT_BGR24:
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = 0xFF000000u | std::uint32_t(src[0]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16;
        return true;
    case AV_PIX_FMT_RGB24:
        for (int x = 0; x < width; ++x, src += 3)
            dst[x] = 0xFF000000u | std::uint32_t(src[2]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[0]) << 16;
        return true;
    case AV_PIX_FMT_PAL8:
        for (int x = 0; x < width; ++x)
            dst[x] = palette[src[x]];
        return true;
    default:
        return false;
    }
}

// Bytes per pixel of the formats convertRow handles, 0 for the others.
int handConvertedBytes(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_BGRA:
        return 4;
    case AV_PIX_FMT_RGB555LE:
    case AV_PIX_FMT_RGB565LE:
        return 2;
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_RGB24:
        return 3;
    case AV_PIX_FMT_PAL8:
        return 1;
    default:
        return 0;
    }
}

// The first and one past the last byte where two rows differ; {n, n} when
// they are equal.
std::pair<std::size_t, std::size_t> differingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    if (std::memcmp(a, b, n) == 0)
        return {n, n};
    // Wide steps first: the unchanged stretches of a screen row are long, and
    // a 64-byte comparison costs about what an 8-byte one does.
    std::size_t lo = 0;
    for (std::size_t step : {std::size_t(64), std::size_t(8), std::size_t(1)}) {
        while (lo + step <= n && std::memcmp(a + lo, b + lo, step) == 0)
            lo += step;
    }
    std::size_t hi = n;
    for (std::size_t step : {std::size_t(64), std::size_t(8), std::size_t(1)}) {
        while (hi >= lo + step && std::memcmp(a + hi - step, b + hi - step, step) == 0)
            hi -= step;
    }
    return {lo, hi};
}

// The changed pixels of a picture, one span per row at most, top to bottom;
// a row with the same span as the row above joins its rectangle, so a changed
// block is one rectangle (and the rectangles are validly banded for QRegion).
class RowSpans {
public:
    void add(int y, int x0, int x1, int rows = 1)
    {
        if (!rects_.empty()) {
            QRect& last = rects_.back();
            if (last.left() == x0 && last.right() == x1 - 1 && last.bottom() == y - 1) {
                last.setBottom(y + rows - 1);
                return;
            }
        }
        rects_.emplace_back(x0, y, x1 - x0, rows);
    }
    QRegion region() const
    {
        QRegion r;
        if (!rects_.empty())
            r.setRects(rects_.data(), int(rects_.size()));
        return r;
    }

private:
    std::vector<QRect> rects_;
};

// The first and one past the last pixel where row `y` of a plane differs
// (a plane's pixels are `bytes` wide); {0, 0} when it does not.
std::pair<int, int> differingPixels(const AVFrame& a, const AVFrame& b, int plane, int y, int pixels, int bytes)
{
    const auto [lo, hi] = differingBytes(a.data[plane] + std::ptrdiff_t(y) * a.linesize[plane],
                                         b.data[plane] + std::ptrdiff_t(y) * b.linesize[plane],
                                         std::size_t(pixels) * std::size_t(bytes));
    if (lo == hi)
        return {0, 0};
    return {int(lo / std::size_t(bytes)), int((hi + std::size_t(bytes) - 1) / std::size_t(bytes))};
}

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

bool FrameConverter::convert(const AVFrame& frame, const AVFrame* previous, QImage& image, QRegion* changed)
{
    const AVFrame* f = &frame;
    if (!sizeAcceptable(f->width, f->height) || !f->data[0])
        return false;
    if (image.width() != f->width || image.height() != f->height) {
        image = QImage(f->width, f->height, QImage::Format_RGB32);
        previous = nullptr;
        if (image.isNull())
            return false;
    }
    const bool sameShape = previous && previous->data[0] && previous->format == f->format
        && previous->width == f->width && previous->height == f->height;
    const auto whole = [&] {
        if (changed)
            *changed = QRegion(0, 0, f->width, f->height);
    };
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const AVPixelFormat format = AVPixelFormat(f->format);
    const int bytes = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? handConvertedBytes(format) : 0;
    if (bytes == 0) {
        sws_ = sws_getCachedContext(sws_, f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB32,
                                    SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws_)
            return false;
        // swscale's direct 4:2:0 path converts row pairs on their own (it
        // needs an even height; other widths than multiples of 16 were seen
        // to come out differently by bands): bands of changed pairs are
        // converted as pictures of their own, with the pointers moved there.
        if (sameShape && format == AV_PIX_FMT_YUV420P && f->height % 2 == 0 && f->width % 16 == 0 && f->data[1] && f->data[2]
            && previous->data[1] && previous->data[2]) {
            RowSpans spans;
            int band = -1;
            const auto convertBand = [&](int end) {
                if (band < 0)
                    return true;
                const std::uint8_t* src[4] = {f->data[0] + std::ptrdiff_t(band) * f->linesize[0],
                                              f->data[1] + std::ptrdiff_t(band / 2) * f->linesize[1],
                                              f->data[2] + std::ptrdiff_t(band / 2) * f->linesize[2], nullptr};
                std::uint8_t* dst[4] = {bits + band * stride, nullptr, nullptr, nullptr};
                const int dstStride[4] = {int(stride), 0, 0, 0};
                const int rows = end - band;
                band = -1;
                return sws_scale(sws_, src, f->linesize, 0, rows, dst, dstStride) == rows;
            };
            const int chromaWidth = (f->width + 1) / 2;
            for (int y = 0; y < f->height; y += 2) {
                int lo = INT_MAX, hi = 0;
                const auto widen = [&](std::pair<int, int> span, int scale) {
                    if (span.first != span.second) {
                        lo = std::min(lo, span.first * scale);
                        hi = std::max(hi, span.second * scale);
                    }
                };
                widen(differingPixels(*f, *previous, 0, y, f->width, 1), 1);
                widen(differingPixels(*f, *previous, 0, y + 1, f->width, 1), 1);
                widen(differingPixels(*f, *previous, 1, y / 2, chromaWidth, 1), 2);
                widen(differingPixels(*f, *previous, 2, y / 2, chromaWidth, 1), 2);
                if (lo >= hi) {
                    if (!convertBand(y))
                        return false;
                    continue;
                }
                if (band < 0)
                    band = y;
                // Two pixels either side, should chroma ever be interpolated.
                spans.add(y, std::max(0, lo - 2), std::min(f->width, hi + 2), 2);
            }
            if (!convertBand(f->height))
                return false;
            if (changed)
                *changed = spans.region();
            return true;
        }
        std::uint8_t* dst[4] = {bits, nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(stride), 0, 0, 0};
        whole();
        return sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, dstStride) == f->height;
    }

    std::uint32_t palette[256];
    if (format == AV_PIX_FMT_PAL8) {
        if (!f->data[1])
            return false;
        std::memcpy(palette, f->data[1], sizeof palette);
        for (std::uint32_t& c : palette)
            c |= 0xFF000000u;
    }
    const bool incremental = sameShape
        && (format != AV_PIX_FMT_PAL8 || (previous->data[1] && std::memcmp(previous->data[1], f->data[1], AVPALETTE_SIZE) == 0));
    const std::size_t rowBytes = std::size_t(f->width) * std::size_t(bytes);
    RowSpans spans;
    for (int y = 0; y < f->height; ++y) {
        const std::uint8_t* src = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        std::size_t from = 0, to = rowBytes;
        if (incremental) {
            std::tie(from, to) = differingBytes(src, previous->data[0] + std::ptrdiff_t(y) * previous->linesize[0], rowBytes);
            if (from == to)
                continue;
            from = from / std::size_t(bytes);
            to = (to + std::size_t(bytes) - 1) / std::size_t(bytes);
            if (changed)
                spans.add(y, int(from), int(to));
        } else {
            to = std::size_t(f->width);
        }
        convertRow(format, src + from * std::size_t(bytes), palette, dst + from, int(to - from));
    }
    if (!incremental)
        whole();
    else if (changed)
        *changed = spans.region();
    return true;
}

} // namespace pladeno
