// Hand conversion of the screen-codec pixel formats to 0xffRRGGBB words, and
// the comparison that lets a frame convert only what changed.
#include "video/frameconvert.h"

#include "video/video.h"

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
        for (int x = 0; x < width; ++x)
            dst[x] = rgb555ToRgb32(p[x]);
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

// The first and one past the last pixel where a 32-bit source row, made
// opaque, differs from the picture's row; {n, n} when they agree. 64 pixels
// at a time first, which the compiler turns into vector compares with one
// branch a chunk: a whole row then costs about what a memcmp of it does
// (16 at a time took twice as long at 1920 pixels a row).
std::pair<std::size_t, std::size_t> differingOpaque(const std::uint32_t* src, const std::uint32_t* shown, std::size_t n)
{
    constexpr std::size_t kChunk = 64;
    const auto chunkDiffers = [&](std::size_t at) {
        std::uint32_t any = 0;
        for (std::size_t i = 0; i < kChunk; ++i)
            any |= (src[at + i] | 0xFF000000u) ^ shown[at + i];
        return any != 0;
    };
    const auto differs = [&](std::size_t at) { return (src[at] | 0xFF000000u) != shown[at]; };
    std::size_t lo = 0;
    while (lo + kChunk <= n && !chunkDiffers(lo))
        lo += kChunk;
    while (lo < n && !differs(lo))
        ++lo;
    if (lo == n)
        return {n, n};
    std::size_t hi = n;
    while (hi >= lo + kChunk && !chunkDiffers(hi - kChunk))
        hi -= kChunk;
    while (hi > lo && !differs(hi - 1))
        --hi;
    return {lo, hi};
}

} // namespace

void RowSpans::add(int y, int x0, int x1, int rows)
{
    if (!rects_.empty()) {
        QRect& last = rects_.back();
        if (last.top() == y && last.height() == rows && last.right() + 1 == x0) {
            last.setRight(x1 - 1);
            return;
        }
    }
    rects_.emplace_back(x0, y, x1 - x0, rows);
}

QRegion RowSpans::region() const
{
    // QRegion takes its rectangles banded: a band whose spans are those of
    // the band right above joins it.
    std::vector<QRect> banded;
    banded.reserve(rects_.size());
    std::size_t lastBand = 0; // where the last band starts in `banded`
    for (std::size_t i = 0; i < rects_.size();) {
        std::size_t end = i + 1;
        while (end < rects_.size() && rects_[end].top() == rects_[i].top())
            ++end;
        const std::size_t count = end - i;
        bool joins = !banded.empty() && banded.size() - lastBand == count
            && banded[lastBand].bottom() + 1 == rects_[i].top();
        for (std::size_t k = 0; joins && k < count; ++k)
            joins = banded[lastBand + k].left() == rects_[i + k].left()
                && banded[lastBand + k].right() == rects_[i + k].right();
        if (joins) {
            for (std::size_t k = 0; k < count; ++k)
                banded[lastBand + k].setBottom(rects_[i + k].bottom());
        } else {
            lastBand = banded.size();
            banded.insert(banded.end(), rects_.begin() + std::ptrdiff_t(i), rects_.begin() + std::ptrdiff_t(end));
        }
        i = end;
    }
    QRegion r;
    if (!banded.empty())
        r.setRects(banded.data(), int(banded.size()));
    return r;
}

void PictureChanges::clear(QSize size)
{
    if (size.width() != size_.width())
        pixels_ = QImage();
    size_ = size;
    blocks_.clear();
    used_ = 0;
    changed_.clear();
}

std::size_t PictureChanges::capacity() const
{
    return std::size_t(pixels_.width()) * std::size_t(pixels_.height());
}

std::uint32_t* PictureChanges::append(const QRect& rect, std::size_t limit)
{
    const std::size_t count = std::size_t(rect.width()) * std::size_t(rect.height());
    if (count > limit || used_ > limit - count)
        return nullptr;
    if (used_ + count > capacity()) {
        // Whole rows of the picture's width, at most the whole picture (no
        // pixel is changed twice): changes of every pixel then fill exactly a
        // picture, which takeWholeInto can hand over as it is.
        const std::size_t width = std::size_t(size_.width());
        const std::size_t whole = width * std::size_t(size_.height());
        if (used_ + count > whole)
            return nullptr;
        // Nor more than the limit allows, in whole rows: doubling past it
        // would hold memory no list of changes can use.
        const std::size_t most = limit >= whole ? whole : (limit + width - 1) / width * width;
        const std::size_t wanted = std::clamp(std::max(2 * capacity(), std::size_t(4096)), used_ + count, most);
        QImage grown(int(width), int((wanted + width - 1) / width), QImage::Format_RGB32);
        if (grown.isNull() || std::size_t(grown.bytesPerLine()) != width * 4)
            return nullptr;
        if (used_)
            std::memcpy(sharedBits(grown), pixels_.constBits(), used_ * sizeof(std::uint32_t));
        pixels_ = std::move(grown);
    }
    std::uint32_t* at = reinterpret_cast<std::uint32_t*>(sharedBits(pixels_)) + used_;
    // The rows of a block follow each other in the pixels, and each block's
    // end is where the next one begins, so the next row of the same span only
    // makes the last block taller.
    Block* last = blocks_.empty() ? nullptr : &blocks_.back();
    if (last && last->rect.left() == rect.left() && last->rect.width() == rect.width()
        && last->rect.bottom() + 1 == rect.top())
        last->rect.setBottom(rect.bottom());
    else
        blocks_.push_back({rect, used_});
    used_ += count;
    return at;
}

void PictureChanges::applyTo(QImage& picture) const
{
    Q_ASSERT(picture.size() == size_ && picture.format() == QImage::Format_RGB32);
    uchar* bits = sharedBits(picture);
    const qsizetype stride = picture.bytesPerLine();
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(pixels_.constBits());
    // Only what changed, out of the blocks holding it: a band of YUV rows is
    // converted whole but may have changed in a narrow stretch. Both lists
    // run top to bottom, and each changed rectangle lies in one block.
    std::size_t b = 0;
    for (const QRect& r : changed_.rects()) {
        while (b < blocks_.size() && !blocks_[b].rect.contains(r))
            ++b;
        if (b == blocks_.size())
            break;
        const Block& block = blocks_[b];
        const std::size_t width = std::size_t(block.rect.width());
        const std::uint32_t* from = pixels + block.offset + std::size_t(r.top() - block.rect.top()) * width
            + std::size_t(r.left() - block.rect.left());
        uchar* to = bits + r.top() * stride + qsizetype(r.left()) * 4;
        const std::size_t bytes = std::size_t(r.width()) * sizeof(std::uint32_t);
        for (int y = 0; y < r.height(); ++y, from += width, to += stride)
            std::memcpy(to, from, bytes);
    }
}

bool PictureChanges::takeWholeInto(QImage& picture)
{
    if (blocks_.size() != 1 || blocks_.front().rect != QRect(QPoint(0, 0), size_) || pixels_.size() != size_
        || picture.size() != size_ || picture.format() != QImage::Format_RGB32
        || picture.bytesPerLine() != pixels_.bytesPerLine())
        return false;
    std::swap(picture, pixels_);
    return true;
}

// Where converted pixels go: into the picture itself, or into a list of
// changes. Each also keeps the region that may differ afterwards.
class FrameConverter::Target {
public:
    explicit Target(RowSpans& changed) : changed_(changed) {}
    virtual ~Target() = default;
    // Where pixels [x0, x1) of row y go; nullptr when they may not.
    virtual std::uint32_t* span(int y, int x0, int x1) = 0;
    // Where rows [y, y + rows) go whole: their first pixel, with the bytes
    // from one row to the next in `stride`; nullptr when they may not.
    virtual std::uint8_t* rows(int y, int rows, int& stride) = 0;
    void changed(int y, int x0, int x1, int rows = 1) { changed_.add(y, x0, x1, rows); }

private:
    RowSpans& changed_;
};

namespace {

class PictureTarget : public FrameConverter::Target {
public:
    PictureTarget(QImage& image, RowSpans& changed)
        : Target(changed), bits_(sharedBits(image)), stride_(image.bytesPerLine())
    {
    }
    std::uint32_t* span(int y, int x0, int) override
    {
        return reinterpret_cast<std::uint32_t*>(bits_ + y * stride_) + x0;
    }
    std::uint8_t* rows(int y, int, int& stride) override
    {
        stride = int(stride_);
        return bits_ + y * stride_;
    }

private:
    std::uint8_t* bits_;
    qsizetype stride_;
};

class ChangesTarget : public FrameConverter::Target {
public:
    ChangesTarget(PictureChanges& changes, std::size_t limit, RowSpans& changed)
        : Target(changed), changes_(changes), limit_(limit)
    {
    }
    std::uint32_t* span(int y, int x0, int x1) override { return changes_.append(QRect(x0, y, x1 - x0, 1), limit_); }
    std::uint8_t* rows(int y, int rows, int& stride) override
    {
        stride = changes_.size().width() * 4;
        return reinterpret_cast<std::uint8_t*>(changes_.append(QRect(0, y, changes_.size().width(), rows), limit_));
    }

private:
    PictureChanges& changes_;
    const std::size_t limit_;
};

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

bool convertRectsInto(const AVFrame& frame, const std::vector<QRect>& rects, QImage& picture)
{
    const AVPixelFormat format = AVPixelFormat(frame.format);
    const int bytes = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? handConvertedBytes(format) : 0;
    if (bytes == 0 || !frame.data[0] || (format == AV_PIX_FMT_PAL8 && !frame.data[1]) || picture.width() != frame.width
        || picture.height() != frame.height || picture.format() != QImage::Format_RGB32)
        return false;
    std::uint32_t palette[256];
    if (format == AV_PIX_FMT_PAL8) {
        std::memcpy(palette, frame.data[1], sizeof palette);
        for (std::uint32_t& c : palette)
            c |= 0xFF000000u;
    }
    const QRect inside(0, 0, frame.width, frame.height);
    uchar* bits = sharedBits(picture);
    const qsizetype stride = picture.bytesPerLine();
    for (const QRect& rect : rects) {
        const QRect r = rect & inside;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const std::uint8_t* src = frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0] + std::ptrdiff_t(r.left()) * bytes;
            auto* dst = reinterpret_cast<std::uint32_t*>(bits + y * stride) + r.left();
            convertRow(format, src, palette, dst, r.width());
        }
    }
    return true;
}

bool FrameConverter::comparesPicture(int format)
{
    return format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_YUV420P;
}

bool FrameConverter::convert(const AVFrame& frame, const AVFrame* previous, QImage& image, QRegion* changed)
{
    if (!sizeAcceptable(frame.width, frame.height) || !frame.data[0])
        return false;
    if (image.width() != frame.width || image.height() != frame.height) {
        image = QImage(frame.width, frame.height, QImage::Format_RGB32);
        previous = nullptr;
        if (image.isNull())
            return false;
    }
    RowSpans spans;
    PictureTarget target(image, spans);
    if (!run(frame, previous, &image, target))
        return false;
    if (changed)
        *changed = spans.region();
    return true;
}

bool FrameConverter::prepare(const AVFrame& frame, const AVFrame* previous, const QImage& shown, PictureChanges& changes,
                             std::size_t mostPixels, const std::atomic<bool>* cancelled)
{
    if (!previous || !sizeAcceptable(frame.width, frame.height) || !frame.data[0] || shown.width() != frame.width
        || shown.height() != frame.height || shown.format() != QImage::Format_RGB32)
        return false;
    changes.clear(shown.size());
    ChangesTarget target(changes, mostPixels, changes.changed_);
    return run(frame, previous, &shown, target, cancelled);
}

// Converts into `target`. With `previous` (the frame `shown` holds the
// conversion of) only what differs; without it, or when only a whole
// conversion will do, everything, for a target that takes it.
bool FrameConverter::run(const AVFrame& frame, const AVFrame* previous, const QImage* shown, Target& target,
                         const std::atomic<bool>* cancelled)
{
    // Looked at once a row: a cancelled preparation ends within a row.
    const auto cancel = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    const AVFrame* f = &frame;
    const AVPixelFormat format = AVPixelFormat(f->format);
    const bool picture = comparesPicture(format);
    const bool sameShape = previous && (picture || previous->data[0]) && previous->format == f->format
        && previous->width == f->width && previous->height == f->height;
    const int bytes = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? handConvertedBytes(format) : 0;
    if (bytes == 0) {
        sws_ = sws_getCachedContext(sws_, f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB32,
                                    SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws_)
            return false;
        // swscale's direct 4:2:0 path converts row pairs on their own (it
        // needs an even height; other widths than multiples of 16 were seen
        // to come out differently by bands): bands of rows are converted as
        // pictures of their own, with the pointers moved there, into a
        // scratch band that is compared with the picture. So the frame before
        // is not needed (a decoder would otherwise keep one more whole frame
        // for it). What differs is taken in blocks of kBandRows rows and
        // kBlockPixels pixels: the changed region then has few rectangles,
        // which the window's painting needs (its clip takes memory for every
        // rectangle on every row the region spans).
        if (sameShape && format == AV_PIX_FMT_YUV420P && f->height % 2 == 0 && f->width % 16 == 0 && f->data[1]
            && f->data[2]) {
            constexpr int kBandRows = 16;
            constexpr int kBlockPixels = 64;
            const std::size_t width = std::size_t(f->width);
            const int blocks = (f->width + kBlockPixels - 1) / kBlockPixels;
            band_.resize(width * kBandRows);
            changedBlocks_.resize(std::size_t(blocks));
            std::uint8_t* const scratch = reinterpret_cast<std::uint8_t*>(band_.data());
            const int scratchStride[4] = {int(width * 4), 0, 0, 0};
            for (int top = 0; top < f->height; top += kBandRows) {
                if (cancel())
                    return false;
                const int rows = std::min(kBandRows, f->height - top);
                const std::uint8_t* src[4] = {f->data[0] + std::ptrdiff_t(top) * f->linesize[0],
                                              f->data[1] + std::ptrdiff_t(top / 2) * f->linesize[1],
                                              f->data[2] + std::ptrdiff_t(top / 2) * f->linesize[2], nullptr};
                std::uint8_t* dst[4] = {scratch, nullptr, nullptr, nullptr};
                if (sws_scale(sws_, src, f->linesize, 0, rows, dst, scratchStride) != rows)
                    return false;
                std::fill(changedBlocks_.begin(), changedBlocks_.end(), false);
                for (int i = 0; i < rows; ++i) {
                    const std::uint32_t* converted = band_.data() + std::size_t(i) * width;
                    const auto* old = reinterpret_cast<const std::uint32_t*>(shown->constScanLine(top + i));
                    for (int k = 0; k < blocks; ++k) {
                        if (changedBlocks_[std::size_t(k)])
                            continue;
                        const int x0 = k * kBlockPixels, x1 = std::min(f->width, x0 + kBlockPixels);
                        changedBlocks_[std::size_t(k)]
                            = std::memcmp(converted + x0, old + x0, std::size_t(x1 - x0) * 4) != 0;
                    }
                }
                // Each run of changed blocks, left to right, its rows in turn.
                for (int k = 0; k < blocks;) {
                    if (!changedBlocks_[std::size_t(k)]) {
                        ++k;
                        continue;
                    }
                    int end = k;
                    while (end < blocks && changedBlocks_[std::size_t(end)])
                        ++end;
                    const int x0 = k * kBlockPixels, x1 = std::min(f->width, end * kBlockPixels);
                    for (int i = 0; i < rows; ++i) {
                        std::uint32_t* to = target.span(top + i, x0, x1);
                        if (!to)
                            return false;
                        std::memcpy(to, band_.data() + std::size_t(i) * width + std::size_t(x0), std::size_t(x1 - x0) * 4);
                    }
                    target.changed(top, x0, x1, rows);
                    k = end;
                }
            }
            return true;
        }
        int stride = 0;
        std::uint8_t* dst[4] = {target.rows(0, f->height, stride), nullptr, nullptr, nullptr};
        const int dstStride[4] = {stride, 0, 0, 0};
        if (!dst[0])
            return false;
        target.changed(0, 0, f->width, f->height);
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
        && (picture || format != AV_PIX_FMT_PAL8
            || (previous->data[1] && std::memcmp(previous->data[1], f->data[1], AVPALETTE_SIZE) == 0));
    const std::size_t rowBytes = std::size_t(f->width) * std::size_t(bytes);
    for (int y = 0; y < f->height; ++y) {
        if (cancel())
            return false;
        const std::uint8_t* src = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        std::size_t from = 0, to = std::size_t(f->width);
        if (incremental) {
            if (picture) {
                std::tie(from, to) = differingOpaque(reinterpret_cast<const std::uint32_t*>(src),
                                                     reinterpret_cast<const std::uint32_t*>(shown->constScanLine(y)),
                                                     std::size_t(f->width));
            } else {
                std::tie(from, to) = differingBytes(src, previous->data[0] + std::ptrdiff_t(y) * previous->linesize[0], rowBytes);
                from = from / std::size_t(bytes);
                to = (to + std::size_t(bytes) - 1) / std::size_t(bytes);
            }
            if (from == to)
                continue;
        }
        std::uint32_t* dst = target.span(y, int(from), int(to));
        if (!dst)
            return false;
        target.changed(y, int(from), int(to));
        convertRow(format, src + from * std::size_t(bytes), palette, dst, int(to - from));
    }
    return true;
}

} // namespace pladeno
