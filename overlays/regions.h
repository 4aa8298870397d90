// Turning a picture into a window region without its background colour: the
// two region builders of the overlay windows, over plain 32-bit pixel memory,
// and the merging of their one-pixel rows into bands for the window system.
#pragma once

#include "base/geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace pladeno {

// A colour value, $00BBGGRR (red in the low byte). With the top bit set it
// names the desktop's colour of system element (value & 0xFF).
using ColorValue = std::uint32_t;

constexpr ColorValue kSystemColorFlag = 0x80000000u;

// Looks up the current colour of a system element by its index.
using SystemColorResolver = std::function<ColorValue(int index)>;

// A system colour becomes its current value; any other value is returned as it is.
ColorValue colorToRgb(ColorValue color, const SystemColorResolver& systemColor);

// 32-bit pixels in memory, one word per pixel holding blue in bits 0-7, green
// in 8-15 and red in 16-23 (the top byte is not looked at): the layout of a
// 32-bit device-independent bitmap and of QImage::Format_RGB32.
// `pixels` points at the picture's top row and `stride` (in words, possibly
// negative) leads from one row to the row below it, so bottom-up memory is
// described by a pointer to its last row and a negative stride.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;

    const std::uint32_t* row(std::int32_t y) const { return pixels + y * stride; }
};

// The colour value of a pixel word ($00BBGGRR from 0x..RRGGBB).
constexpr ColorValue pixelToColor(std::uint32_t pixel)
{
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// The region regionFromBitmap builds. The region is the union of `rects`;
// an empty list is an empty region (nothing of the window shows).
struct BitmapRegion {
    // Every run of non-transparent pixels as a one-pixel-high rectangle, rows
    // from top to bottom, runs from left to right: sorted by y, then x, and
    // never overlapping.
    std::vector<Rect> rects;
};

struct RegionLimits {
    // The most rectangles the region may hold; a bitmap that needs more gives
    // no region, as when memory runs out.
    std::size_t maxRects = std::numeric_limits<std::size_t>::max();
};

// Scans `bitmap` in one pass and returns its region: every pixel except those
// whose red, green and blue each lie between the transparent colour's channel
// and that channel plus `tolerance` (capped at 255). A system colour is first
// resolved through `systemColor`.
// Returns no region when there is no bitmap, when a bitmap of non-zero size
// has no pixel memory or a stride shorter than its rows, and when the
// rectangles do not fit in memory or in `limits`; nothing is ever written or
// read past the bitmap's memory. A bitmap of
// zero width or height gives an empty region.
std::optional<BitmapRegion> regionFromBitmap(const PixelView* bitmap, ColorValue transparent,
                                             std::uint8_t tolerance,
                                             const SystemColorResolver& systemColor,
                                             const RegionLimits& limits = {});

// The region of a window of `windowSize` whose image control of `imageSize`
// shows `canvas` at its top left corner: the window's rectangle exclusive-or
// the set of the image's pixels whose colour value equals `transparent` in all
// 32 bits. Points of the image beyond the canvas match nothing. So a window
// larger than its image keeps the strip beyond the image, and transparent
// pixels beyond the window are in the region (where nothing ever shows).
// The result is sorted by y, then x, one-pixel-high maximal runs.
std::vector<Rect> regionFromPixels(const PixelView& canvas, Size imageSize, ColorValue transparent,
                                   Size windowSize);

// Merges identical consecutive rows of `runs` (one-pixel rows sorted by y,
// then x, maximal in each row) into bands: the same pixels in the fewest
// rectangles of that kind, in the order a window system's banded regions take.
std::vector<Rect> mergeRowsIntoBands(std::span<const Rect> runs);

} // namespace pladeno
