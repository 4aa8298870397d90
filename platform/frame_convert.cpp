// Hand conversion of the screen-codec pixel formats to 0xffRRGGBB words, and
// the comparison that lets a frame convert only what changed.
#include "platform/frame_convert.h"

#include "platform/video.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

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

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

bool FrameConverter::convert(const AVFrame& frame, const AVFrame* previous, QImage& image)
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
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const AVPixelFormat format = AVPixelFormat(f->format);
    const int bytes = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? handConvertedBytes(format) : 0;
    if (bytes == 0) {
        sws_ = sws_getCachedContext(sws_, f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB32,
                                    SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws_)
            return false;
        std::uint8_t* dst[4] = {bits, nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(stride), 0, 0, 0};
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
    const bool incremental = previous && previous->data[0] && previous->format == f->format
        && previous->width == f->width && previous->height == f->height
        && (format != AV_PIX_FMT_PAL8 || (previous->data[1] && std::memcmp(previous->data[1], f->data[1], AVPALETTE_SIZE) == 0));
    const std::size_t rowBytes = std::size_t(f->width) * std::size_t(bytes);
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
        } else {
            to = std::size_t(f->width);
        }
        convertRow(format, src + from * std::size_t(bytes), palette, dst + from, int(to - from));
    }
    return true;
}

} // namespace pladeno
