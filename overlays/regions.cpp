// The region builders: one pass over the pixel words, one rectangle per run.
#include "overlays/regions.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace pladeno {

ColorValue ColorToRGB(ColorValue color, const SystemColorResolver& systemColor)
{
    if ((color & kSystemColorFlag) == 0)
        return color;
    return systemColor ? systemColor(static_cast<int>(color & 0xFFu)) : 0;
}

std::span<const Rect> BitmapRegion::batch(std::size_t index) const
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start += static_cast<std::size_t>(batches.at(i).count);
    return std::span<const Rect>(rects).subspan(start, static_cast<std::size_t>(batches.at(index).count));
}

namespace {

// The region data buffer of the builder: the current batch's count, bounds and
// capacity, the rectangles themselves going straight into the result's list.
class RegionBuffer {
public:
    RegionBuffer(BitmapRegion& result, std::size_t maxRects) : result_(result), maxRects_(maxRects) {}

    // False when the buffer cannot take another rectangle.
    bool add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        if (count_ == result_.capacity)
            result_.capacity += kRegionBufferStep;
        if (result_.rects.size() >= maxRects_)
            return false;
        result_.rects.push_back(Rect{left, top, right, bottom});
        bound_.left = std::min(bound_.left, left);
        bound_.top = std::min(bound_.top, top);
        bound_.right = std::max(bound_.right, right);
        bound_.bottom = std::max(bound_.bottom, bottom);
        if (++count_ == kRegionBatchSize)
            makeRegion();
        return true;
    }

    // Closes the batch: the region made from it joins the result.
    void makeRegion()
    {
        result_.batches.push_back(RegionBatch{count_, bound_});
        count_ = 0;
        bound_ = kEmptyBatchBound;
    }

private:
    BitmapRegion& result_;
    std::size_t maxRects_;
    std::int32_t count_ = 0;
    Rect bound_ = kEmptyBatchBound;
};

struct ExactColor {
    std::uint32_t key;
    bool operator()(std::uint32_t pixel) const { return ((pixel ^ key) & 0xFFFFFFu) == 0; }
};

// Each channel within [low, low + span]; the unsigned difference folds both
// bounds into one comparison.
struct ColorRange {
    std::uint32_t lowRed, lowGreen, lowBlue;
    std::uint32_t spanRed, spanGreen, spanBlue;
    bool operator()(std::uint32_t pixel) const
    {
        return ((pixel >> 16 & 0xFFu) - lowRed) <= spanRed && ((pixel >> 8 & 0xFFu) - lowGreen) <= spanGreen
            && ((pixel & 0xFFu) - lowBlue) <= spanBlue;
    }
};

template <class IsTransparent>
bool scanRuns(const PixelView& bitmap, IsTransparent isTransparent, RegionBuffer& buffer)
{
    const std::int32_t width = bitmap.width;
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        const std::uint32_t* row = bitmap.row(y);
        std::int32_t x = 0;
        while (x < width) {
            const std::int32_t x0 = x;
            while (x < width && !isTransparent(row[x]))
                ++x;
            if (x > x0 && !buffer.add(x0, y, x, y + 1))
                return false;
            ++x;
        }
    }
    return true;
}

} // namespace

std::optional<BitmapRegion> RegionFromBitmap(const PixelView* bitmap, ColorValue transparent,
                                             std::uint8_t tolerance,
                                             const SystemColorResolver& systemColor,
                                             const RegionLimits& limits)
{
    if (!bitmap || bitmap->width < 0 || bitmap->height < 0)
        return std::nullopt;
    const bool hasPixels = bitmap->width > 0 && bitmap->height > 0;
    if (hasPixels && (!bitmap->pixels || (bitmap->stride > -bitmap->width && bitmap->stride < bitmap->width)))
        return std::nullopt;

    const ColorValue color = ColorToRGB(transparent, systemColor);
    const std::uint32_t red = color & 0xFFu;
    const std::uint32_t green = color >> 8 & 0xFFu;
    const std::uint32_t blue = color >> 16 & 0xFFu;
    // The range reaches upwards only and stops at 255.
    auto span = [tolerance](std::uint32_t low) { return std::min<std::uint32_t>(low + tolerance, 255) - low; };

    BitmapRegion result;
    RegionBuffer buffer(result, limits.maxRects);
    try {
        if (hasPixels) {
            bool complete;
            if (tolerance == 0)
                complete = scanRuns(*bitmap, ExactColor{red << 16 | green << 8 | blue}, buffer);
            else
                complete = scanRuns(*bitmap, ColorRange{red, green, blue, span(red), span(green), span(blue)},
                                    buffer);
            if (!complete)
                return std::nullopt;
        }
        buffer.makeRegion();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return result;
}

std::vector<Rect> RegionFromPixels(const PixelView& canvas, Size imageSize, ColorValue transparent,
                                   Size windowSize)
{
    const std::int32_t imageWidth = std::max(imageSize.width, 0);
    const std::int32_t imageHeight = std::max(imageSize.height, 0);
    const std::int32_t windowWidth = std::max(windowSize.width, 0);
    const std::int32_t windowHeight = std::max(windowSize.height, 0);
    // Only pixels that both the image control and its canvas have can match.
    const std::int32_t readableWidth = canvas.pixels ? std::min(imageWidth, canvas.width) : 0;
    const std::int32_t readableHeight = canvas.pixels ? std::min(imageHeight, canvas.height) : 0;

    const std::int32_t width = std::max(imageWidth, windowWidth);
    const std::int32_t height = std::max(imageHeight, windowHeight);
    std::vector<Rect> runs;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* row = y < readableHeight ? canvas.row(y) : nullptr;
        const std::int32_t rowReadable = row ? readableWidth : 0;
        const bool rowInWindow = y < windowHeight;
        std::int32_t runStart = -1;
        for (std::int32_t x = 0; x <= width; ++x) {
            bool inside = false;
            if (x < width) {
                const bool matches = x < rowReadable && PixelToColor(row[x]) == transparent;
                inside = (rowInWindow && x < windowWidth) != matches;
            }
            if (inside && runStart < 0) {
                runStart = x;
            } else if (!inside && runStart >= 0) {
                runs.push_back(Rect{runStart, y, x, y + 1});
                runStart = -1;
            }
        }
    }
    return runs;
}

std::vector<Rect> MergeRowsIntoBands(std::span<const Rect> runs)
{
    std::vector<Rect> bands;
    bands.reserve(runs.size());
    std::size_t bandStart = 0; // first rectangle of the last band in `bands`
    std::size_t i = 0;
    while (i < runs.size()) {
        std::size_t end = i + 1;
        while (end < runs.size() && runs[end].top == runs[i].top)
            ++end;
        const std::size_t count = end - i;
        const bool extends = !bands.empty() && bands.size() - bandStart == count
            && bands[bandStart].bottom == runs[i].top
            && std::equal(runs.begin() + static_cast<std::ptrdiff_t>(i),
                          runs.begin() + static_cast<std::ptrdiff_t>(end),
                          bands.begin() + static_cast<std::ptrdiff_t>(bandStart),
                          [](const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; });
        if (extends) {
            for (std::size_t k = bandStart; k < bands.size(); ++k)
                bands[k].bottom = runs[i].bottom;
        } else {
            bandStart = bands.size();
            bands.insert(bands.end(), runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(end));
        }
        i = end;
    }
    return bands;
}

} // namespace pladeno
