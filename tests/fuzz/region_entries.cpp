// Fuzz entry for the region builders over arbitrary pixels: a small picture
// of fuzzed size, memory layout, transparent colour and tolerance. Both
// builders are checked against a pixel-by-pixel reading of their promise.
#include "tests/fuzz/entries.h"

#include "overlays/regions.h"

#include <algorithm>
#include <vector>

namespace pladeno::fuzz {

namespace {

// Reads the input front to back; past its end every byte is zero.
class ByteSource {
public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(byte()) << (8 * i);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The pixels covered by one-pixel-high rectangles, which must lie inside the
// grid, sorted by y then x, and not touch or overlap within a row.
std::vector<bool> coveredByRuns(const std::vector<Rect>& runs, std::int32_t width, std::int32_t height)
{
    std::vector<bool> grid(std::size_t(width) * std::size_t(height));
    const Rect* previous = nullptr;
    for (const Rect& r : runs) {
        FUZZ_CHECK(r.bottom == r.top + 1 && r.left < r.right);
        FUZZ_CHECK(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height);
        if (previous)
            FUZZ_CHECK(previous->top < r.top || (previous->top == r.top && previous->right < r.left));
        for (std::int32_t x = r.left; x < r.right; ++x)
            grid[std::size_t(r.top) * std::size_t(width) + std::size_t(x)] = true;
        previous = &r;
    }
    return grid;
}

std::vector<bool> coveredByBands(const std::vector<Rect>& bands, std::int32_t width, std::int32_t height)
{
    std::vector<bool> grid(std::size_t(width) * std::size_t(height));
    for (const Rect& r : bands) {
        FUZZ_CHECK(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height);
        FUZZ_CHECK(r.left < r.right && r.top < r.bottom);
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                auto cell = grid[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                FUZZ_CHECK(!cell);
                cell = true;
            }
    }
    return grid;
}

} // namespace

int fuzzRegions(const std::uint8_t* data, std::size_t size)
{
    ByteSource in(data, size);
    const std::int32_t width = in.byte() % 160;
    const std::int32_t height = in.byte() % 48;
    const std::uint8_t tolerance = in.byte();
    const ColorValue transparent = in.word();
    const std::uint8_t layout = in.byte();
    const std::uint32_t systemColor = in.word() & 0xFFFFFFu;
    const Size window{in.byte() % 200, in.byte() % 60};
    const Size image{in.byte() % 200, in.byte() % 60};
    const std::uint8_t limit = in.byte();

    // Rows top-down or bottom-up, with a few padding words after each.
    const std::int32_t padding = (layout >> 1) & 7;
    const std::ptrdiff_t rowWords = width + padding;
    std::vector<std::uint32_t> memory(std::size_t(rowWords) * std::size_t(height) + 1);
    const std::uint32_t transparentPixel =
        ((transparent & 0xFFu) << 16) | (transparent & 0xFF00u) | ((transparent >> 16) & 0xFFu);
    for (std::uint32_t& pixel : memory) {
        // Half the bytes give colours near the transparent one, where the
        // tolerance decides; the rest give colours of their own.
        const std::uint8_t b = in.byte();
        const std::uint32_t step = b & 0x3Fu;
        pixel = (b & 0x80) ? transparentPixel + step * ((b & 0x40) ? 0x010101u : 0x000001u)
                           : (std::uint32_t(b) * 0x02040801u) ^ (transparentPixel & 0xFF000000u);
    }
    PixelView view;
    view.width = width;
    view.height = height;
    const bool bottomUp = layout & 1;
    view.stride = bottomUp ? -rowWords : rowWords;
    view.pixels = memory.data() + (bottomUp && height > 0 ? std::ptrdiff_t(height - 1) * rowWords : 0);

    const SystemColorResolver resolver = [systemColor](int index) { return systemColor ^ std::uint32_t(index); };
    RegionLimits limits;
    if (limit != 0)
        limits.maxRects = limit * 4u;
    const std::optional<BitmapRegion> region = regionFromBitmap(&view, transparent, tolerance, resolver, limits);

    // The pixels the promise keeps.
    const ColorValue color = colorToRgb(transparent, resolver);
    std::vector<bool> opaque(std::size_t(width) * std::size_t(height));
    std::size_t runs = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        bool inRun = false;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = view.row(y)[x];
            bool keep = false;
            for (int channel = 0; channel < 3; ++channel) {
                const std::uint32_t value = pixel >> (16 - 8 * channel) & 0xFFu;
                const std::uint32_t low = color >> (8 * channel) & 0xFFu;
                const std::uint32_t high = std::min<std::uint32_t>(low + tolerance, 255);
                keep = keep || value < low || value > high;
            }
            opaque[std::size_t(y) * std::size_t(width) + std::size_t(x)] = keep;
            runs += keep && !inRun;
            inRun = keep;
        }
    }

    if (runs > limits.maxRects) {
        FUZZ_CHECK(!region);
    } else {
        FUZZ_CHECK(region.has_value());
        FUZZ_CHECK(region->rects.size() == runs);
        FUZZ_CHECK(coveredByRuns(region->rects, width, height) == opaque);
        FUZZ_CHECK(coveredByBands(mergeRowsIntoBands(region->rects), width, height) == opaque);
    }

    // A stride shorter than a row is refused, not read past.
    if (width > 1 && height > 0) {
        PixelView shortRows = view;
        shortRows.stride = width - 1;
        shortRows.pixels = memory.data();
        FUZZ_CHECK(!regionFromBitmap(&shortRows, transparent, tolerance, resolver));
    }

    // The window's region: its rectangle exclusive-or the image's pixels of
    // exactly the transparent colour that the canvas has.
    const std::vector<Rect> pixelRuns = regionFromPixels(view, image, transparent, window);
    const std::int32_t gridWidth = std::max(window.width, image.width);
    const std::int32_t gridHeight = std::max(window.height, image.height);
    std::vector<bool> expected(std::size_t(gridWidth) * std::size_t(gridHeight));
    for (std::int32_t y = 0; y < gridHeight; ++y)
        for (std::int32_t x = 0; x < gridWidth; ++x) {
            const bool matches = x < std::min(image.width, width) && y < std::min(image.height, height)
                && pixelToColor(view.row(y)[x]) == transparent;
            const bool inWindow = x < window.width && y < window.height;
            expected[std::size_t(y) * std::size_t(gridWidth) + std::size_t(x)] = inWindow != matches;
        }
    FUZZ_CHECK(coveredByRuns(pixelRuns, gridWidth, gridHeight) == expected);
    FUZZ_CHECK(coveredByBands(mergeRowsIntoBands(pixelRuns), gridWidth, gridHeight) == expected);
    return 0;
}

} // namespace pladeno::fuzz
