// The region builders: one pass over the pixel words, one rectangle per run,
// the list of rectangles made once at its final size.
#include "overlays/regions.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pladeno {

ColorValue colorToRgb(ColorValue color, const SystemColorResolver& systemColor)
{
    if ((color & kSystemColorFlag) == 0)
        return color;
    return systemColor ? systemColor(static_cast<int>(color & 0xFFu)) : 0;
}

namespace {

// The transparent range per byte of a pixel word: blue, green, red, and the
// fourth byte, which always lies in range.
struct ColorRange {
    std::uint32_t low;
    std::uint32_t high;

    bool transparent(std::uint32_t pixel) const
    {
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t value = pixel >> shift & 0xFFu;
            if (value < (low >> shift & 0xFFu) || value > (high >> shift & 0xFFu))
                return false;
        }
        return true;
    }
};

// One bit per pixel of a row, set where the pixel is opaque, 64 pixels to a
// word; bits past the row's end stay clear. No branch depends on the pixels,
// so noisy pictures cost the same as plain ones.
void maskRow(const std::uint32_t* row, std::int32_t width, const ColorRange& range, std::uint64_t* out)
{
    std::int32_t x = 0;
    std::size_t word = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(static_cast<int>(range.low));
    const __m128i high = _mm_set1_epi32(static_cast<int>(range.high));
    const __m128i ones = _mm_set1_epi32(-1);
    for (; x + 64 <= width; x += 64, ++word) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 16; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4 * k));
            const __m128i inRange = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(p, low), p),
                                                  _mm_cmpeq_epi8(_mm_min_epu8(p, high), p));
            const int transparent = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(inRange, ones)));
            bits |= static_cast<std::uint64_t>(~transparent & 0xF) << (4 * k);
        }
        out[word] = bits;
    }
#endif
    for (; x < width; ++word) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 64 && x < width; ++i, ++x)
            bits |= static_cast<std::uint64_t>(!range.transparent(row[x])) << i;
        out[word] = bits;
    }
}

// The number of runs in a row's mask: the set bits whose left neighbour is clear.
std::size_t countRuns(const std::uint64_t* words, std::size_t count)
{
    std::size_t runs = 0;
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < count; ++w) {
        runs += static_cast<std::size_t>(std::popcount(words[w] & ~(words[w] << 1 | carry)));
        carry = words[w] >> 63;
    }
    return runs;
}

// The first set (or, with Set false, clear) bit at or after `x`; `width` when none.
template <bool Set>
std::int32_t nextBit(const std::uint64_t* words, std::size_t count, std::int32_t x, std::int32_t width)
{
    if (x >= width)
        return width;
    std::size_t w = static_cast<std::size_t>(x) >> 6;
    std::uint64_t bits = (Set ? words[w] : ~words[w]) & (~std::uint64_t{0} << (x & 63));
    while (bits == 0) {
        if (++w == count)
            return width;
        bits = Set ? words[w] : ~words[w];
    }
    return std::min(width, static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
}

} // namespace

std::optional<BitmapRegion> regionFromBitmap(const PixelView* bitmap, ColorValue transparent,
                                             std::uint8_t tolerance,
                                             const SystemColorResolver& systemColor,
                                             const RegionLimits& limits)
{
    if (!bitmap || bitmap->width < 0 || bitmap->height < 0)
        return std::nullopt;
    const std::int32_t width = bitmap->width;
    const std::int32_t height = bitmap->height;
    const bool hasPixels = width > 0 && height > 0;
    if (hasPixels && (!bitmap->pixels || (bitmap->stride > -width && bitmap->stride < width)))
        return std::nullopt;

    // The range reaches upwards only and stops at 255. Pixel words hold red
    // in bits 16-23 and blue in bits 0-7, colour values the other way round.
    const ColorValue color = colorToRgb(transparent, systemColor);
    ColorRange range{0, 0xFF000000u};
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t low = color >> (8 * channel) & 0xFFu;
        const std::uint32_t high = std::min<std::uint32_t>(low + tolerance, 255);
        range.low |= low << (16 - 8 * channel);
        range.high |= high << (16 - 8 * channel);
    }

    BitmapRegion result;
    try {
        if (hasPixels) {
            // The whole picture's mask first (a 32nd of the picture's memory),
            // so that the list of rectangles is made once at its final size.
            const std::size_t wordsPerRow = (static_cast<std::size_t>(width) + 63) / 64;
            std::vector<std::uint64_t> mask(wordsPerRow * static_cast<std::size_t>(height));
            std::size_t runs = 0;
            for (std::int32_t y = 0; y < height; ++y) {
                std::uint64_t* words = mask.data() + static_cast<std::size_t>(y) * wordsPerRow;
                maskRow(bitmap->row(y), width, range, words);
                runs += countRuns(words, wordsPerRow);
            }
            if (runs > limits.maxRects)
                return std::nullopt;
            result.rects.resize(runs);
            Rect* out = result.rects.data();
            for (std::int32_t y = 0; y < height; ++y) {
                const std::uint64_t* words = mask.data() + static_cast<std::size_t>(y) * wordsPerRow;
                std::int32_t x = 0;
                while ((x = nextBit<true>(words, wordsPerRow, x, width)) < width) {
                    const std::int32_t end = nextBit<false>(words, wordsPerRow, x, width);
                    *out++ = Rect{x, y, end, y + 1};
                    x = end;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return result;
}

std::vector<Rect> regionFromPixels(const PixelView& canvas, Size imageSize, ColorValue transparent,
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
                const bool matches = x < rowReadable && pixelToColor(row[x]) == transparent;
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

std::vector<Rect> mergeRowsIntoBands(std::span<const Rect> runs)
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
