// The region builders over pixel memory: runs, large regions and the buffer
// limit, the colour range, system colours, regionFromPixels's exclusive-or
// with the window, bands.
#include "overlays/regions.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pladeno {
namespace {

// Checks the functions that turn pixel memory into lists of rectangles. Small pictures are written
// as text rows, handed over as a view of their words, and the rectangles that come back are
// compared with a hand-written list, in order. Where a list would be too long or could itself be
// mistaken, the rectangles are spread out into a set of pixels and compared with a slow test of
// each pixel's colour. The later parts do the same for the exclusive-or with a window and for
// merging rows into bands.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kRed = 0x00FF0000;
// A ColorValue keeps red in its lowest byte, while a pixel word keeps blue there. White reads the
// same in both orders, so mixing them up would not show with this colour.
constexpr ColorValue kWhiteColor = 0x00FFFFFF;

// Pixel words row by row, top row first.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Rows follow each other without padding: pixel (x, y) is words[y * width + x].
    std::vector<std::uint32_t> words;

    Picture(std::int32_t w, std::int32_t h, std::uint32_t fill = kRed)
        : width(w), height(h), words(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
    {
    }
    // Rows written with '.' for white and any other character for red.
    static Picture fromRows(std::vector<std::string> rows)
    {
        // The first row sets the width, so the other rows must be as long. A longer one would
        // spill into the row below.
        Picture p(static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size()), static_cast<std::int32_t>(rows.size()));
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                p.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) = rows[y][x] == '.' ? kWhite : kRed;
        return p;
    }
    std::uint32_t& at(std::int32_t x, std::int32_t y) { return words[static_cast<std::size_t>(y * width + x)]; }
    // The view points into words and owns nothing, so the picture must outlive it. The last value
    // is the stride, counted in pixels and here equal to the width.
    PixelView view() const { return PixelView{words.data(), width, height, width}; }
};

using PixelSet = std::set<std::pair<int, int>>;

// Right and bottom are exclusive: {0, 0, 3, 1} covers x 0, 1 and 2 of row 0. Inserting a pixel a
// second time fails the test, so a comparison through this set also proves that the rectangles do
// not overlap.
PixelSet pixelsOf(const std::vector<Rect>& rects)
{
    PixelSet set;
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                EXPECT_TRUE(set.insert({x, y}).second) << "rectangles overlap at " << x << "," << y;
    return set;
}

// The pixels whose red, green and blue do not all lie in [colour, colour + tolerance].
PixelSet opaquePixels(const Picture& p, ColorValue color, int tolerance)
{
    PixelSet set;
    // The upper end stops at 255 instead of wrapping into the next channel: low 250 with tolerance
    // 10 accepts 250 to 255.
    auto within = [tolerance](std::uint32_t value, std::uint32_t low) {
        return value >= low && value <= std::min<std::uint32_t>(255, low + static_cast<std::uint32_t>(tolerance));
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t w = p.words[static_cast<std::size_t>(y * p.width + x)];
            // Red sits in bits 16 to 23 of the pixel but in the low byte of the colour, and blue
            // the other way round, hence the crossed shifts.
            const bool transparent = within(w >> 16 & 0xFF, color & 0xFF) && within(w >> 8 & 0xFF, color >> 8 & 0xFF)
                && within(w & 0xFF, color >> 16 & 0xFF);
            if (!transparent)
                set.insert({x, y});
        }
    return set;
}

// Passed wherever the colour is an ordinary one. Being called at all fails the test; the 0 merely
// satisfies the return type.
ColorValue noSystemColors(int)
{
    ADD_FAILURE() << "no system colour expected";
    return 0;
}

std::optional<BitmapRegion> fromBitmap(const Picture& p, ColorValue color, std::uint8_t tolerance = 0)
{
    const PixelView view = p.view();
    return regionFromBitmap(&view, color, tolerance, noSystemColors);
}

// --- runs -----------------------------------------------------------------

struct RunsCase {
    // Becomes the ending of the test's name, so it must be unique within the table and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> rows;
    std::vector<Rect> rects;
};

class RegionFromBitmapRuns : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RegionFromBitmapRuns, GivesOneRectanglePerRunInScanOrder)
{
    const Picture p = Picture::fromRows(GetParam().rows);
    const auto region = fromBitmap(p, kWhiteColor);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->rects, GetParam().rects);
    // Checks the table as well as the function: a wrong rectangle in the expected list could
    // satisfy the line above but not the pixel test.
    EXPECT_EQ(pixelsOf(region->rects), opaquePixels(p, kWhiteColor, 0));
}

// Equal rows are not merged at this stage: two full rows of three give {0, 0, 3, 1} and {0, 1, 3,
// 2}. A row without opaque pixels adds nothing, and a picture without them gives a region with no
// rectangles, not a missing region.
INSTANTIATE_TEST_SUITE_P(
    Table, RegionFromBitmapRuns,
    ::testing::Values(
        RunsCase{"NoTransparentPixel", {"XXX", "XXX"}, {{0, 0, 3, 1}, {0, 1, 3, 2}}},
        RunsCase{"AllTransparentIsEmptyRegion", {"...", "..."}, {}},
        RunsCase{"RunSplitByOnePixel", {"XX.XX"}, {{0, 0, 2, 1}, {3, 0, 5, 1}}},
        RunsCase{"TransparentAtRowEnd", {"XXX."}, {{0, 0, 3, 1}}},
        RunsCase{"TransparentAtRowStart", {".XXX"}, {{1, 0, 4, 1}}},
        RunsCase{"SinglePixels", {"X.X.X"}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}}},
        RunsCase{"EnclosedHoleIsCutToo", {"XXX", "X.X", "XXX"},
                 {{0, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}, {0, 2, 3, 3}}},
        RunsCase{"EmptyRowInBetween", {"X..", "...", "..X"}, {{0, 0, 1, 1}, {2, 2, 3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(regionFromBitmap, ReadsBottomUpMemoryAsThePictureTopDown)
{
    const Picture p = Picture::fromRows({"X..", ".X.", "..X", "XXX"});
    // The same picture stored bottom-up, as a device-independent bitmap with a
    // positive height lies in memory.
    std::vector<std::uint32_t> bottomUp;
    for (int y = p.height - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), p.words.begin() + y * p.width, p.words.begin() + (y + 1) * p.width);
    // The view starts at the picture's top row, which lies last in memory, and steps backwards.
    // With 4 rows of 3 pixels it starts at word 9, and the negative stride takes row y to word 9 -
    // 3y.
    const PixelView view{bottomUp.data() + (p.height - 1) * p.width, p.width, p.height, -p.width};
    const auto region = regionFromBitmap(&view, kWhiteColor, 0, noSystemColors);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(region->rects, fromBitmap(p, kWhiteColor)->rects);
}

TEST(regionFromBitmap, IgnoresTheFourthByteOfAPixel)
{
    Picture p = Picture::fromRows({"X.X"});
    // White stays transparent with its top byte set, and red stays opaque with its own changed, so
    // the hole at x 1 must still be there.
    p.at(1, 0) = 0xFF000000u | kWhite;
    p.at(0, 0) = 0x7F000000u | kRed;
    EXPECT_EQ(fromBitmap(p, kWhiteColor)->rects, (std::vector<Rect>{{0, 0, 1, 1}, {2, 0, 3, 1}}));
}

TEST(regionFromBitmap, RowPaddingIsNeverRead)
{
    // Rows of 3 pixels in a stride of 4 whose padding holds the transparent colour.
    std::vector<std::uint32_t> words = {kRed, kRed, kRed, kWhite, kRed, kWhite, kRed, kWhite};
    // Row 1 starts at word 4. Stepping by the width would start it at word 3 and read white, red,
    // white, giving one run at x 1 instead of the two expected.
    const PixelView view{words.data(), 3, 2, 4};
    const auto region = regionFromBitmap(&view, kWhiteColor, 0, noSystemColors);
    EXPECT_EQ(region->rects, (std::vector<Rect>{{0, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}}));
}

TEST(regionFromBitmap, RunsReachingTheEndOfRowsOfWholeMaskWords)
{
    // Row widths of 63, 64, 65 and 128 pixels: the runs may end exactly where
    // the opaque mask's words do.
    for (int width : {63, 64, 65, 128}) {
        Picture p(width, 3);
        // The holes are placed so that the runs of rows 0 and 2 reach the last pixel and must be
        // closed by the row's end, while the run in row 1 stops one short. At width 64 they end at
        // 64, 64 and 63.
        p.at(10, 0) = kWhite;
        p.at(width - 1, 1) = kWhite;
        p.at(0, 2) = kWhite;
        const auto region = fromBitmap(p, kWhiteColor);
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(region->rects, (std::vector<Rect>{{0, 0, 10, 1}, {11, 0, width, 1}, {0, 1, width - 1, 2},
                                                    {1, 2, width, 3}}))
            << width;
    }
}

// --- large regions and the buffer -------------------------------------------

// `runs` single-pixel runs, `perRow` to a row: "X.X.X..." rows.
Picture runsPicture(int runs, int perRow)
{
    // Rounds up, so a last row that is not full still gets its place: 150 runs at 50 to a row need
    // 3 rows.
    const int rows = (runs + perRow - 1) / perRow;
    // Two columns for each run leave a white pixel after it, which keeps neighbouring runs from
    // joining.
    Picture p(perRow * 2, rows, kWhite);
    for (int i = 0; i < runs; ++i)
        p.at((i % perRow) * 2, i / perRow) = kRed;
    return p;
}

// Thousands of runs, in one row or in many: every one of them, in scan order.
TEST(regionFromBitmap, ThousandsOfRunsAreAllKeptInScanOrder)
{
    const Picture oneRow = runsPicture(2000, 2000);
    const auto wide = fromBitmap(oneRow, kWhiteColor);
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->rects.size(), 2000u);
    EXPECT_EQ(wide->rects.front(), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(wide->rects.back(), (Rect{3998, 0, 3999, 1}));

    const Picture p = runsPicture(4500, 50); // 90 rows of 50 runs
    const auto region = fromBitmap(p, kWhiteColor);
    ASSERT_TRUE(region.has_value());
    ASSERT_EQ(region->rects.size(), 4500u);
    // Run i lies in row i / 50 at x (i % 50) * 2. Run 2000 therefore opens row 40, and the last
    // one, 4499, is at x 98 in row 89.
    EXPECT_EQ(region->rects[2000], (Rect{0, 40, 1, 41}));
    EXPECT_EQ(region->rects.back(), (Rect{98, 89, 99, 90}));
    EXPECT_EQ(pixelsOf(region->rects), opaquePixels(p, kWhiteColor, 0));
}

TEST(regionFromBitmap, ABufferThatCannotGrowGivesNoRegion)
{
    const Picture p = runsPicture(150, 50);
    const PixelView view = p.view();
    // The picture has 150 runs. A limit of 100 gives no region at all rather than the first 100
    // rectangles, and a limit of exactly 150 is enough.
    EXPECT_FALSE(regionFromBitmap(&view, kWhiteColor, 0, noSystemColors, RegionLimits{100}).has_value());
    EXPECT_TRUE(regionFromBitmap(&view, kWhiteColor, 0, noSystemColors, RegionLimits{150}).has_value());
}

TEST(regionFromBitmap, NoBitmapOrUnreadableMemoryGivesNoRegion)
{
    std::vector<std::uint32_t> words(16, kRed);
    EXPECT_FALSE(regionFromBitmap(nullptr, kWhiteColor, 0, noSystemColors).has_value());
    // Refused because the size says there are pixels to read. The views after it have memory but a
    // stride shorter than the row, or a negative width.
    const PixelView noMemory{nullptr, 4, 4, 4};
    EXPECT_FALSE(regionFromBitmap(&noMemory, kWhiteColor, 0, noSystemColors).has_value());
    const PixelView shortStride{words.data(), 4, 4, 3};
    EXPECT_FALSE(regionFromBitmap(&shortStride, kWhiteColor, 0, noSystemColors).has_value());
    const PixelView negativeSize{words.data(), -1, 4, 4};
    EXPECT_FALSE(regionFromBitmap(&negativeSize, kWhiteColor, 0, noSystemColors).has_value());
}

TEST(regionFromBitmap, ZeroWidthOrHeightGivesAnEmptyRegion)
{
    // Without pixels there is nothing to read, so a null pointer is accepted here. The result is
    // an empty region, which callers can tell from the missing one of the previous test.
    for (const PixelView& view : {PixelView{nullptr, 0, 10, 0}, PixelView{nullptr, 10, 0, 0}, PixelView{}}) {
        const auto region = regionFromBitmap(&view, kWhiteColor, 0, noSystemColors);
        ASSERT_TRUE(region.has_value());
        EXPECT_TRUE(region->rects.empty());
    }
}

// --- the colour range --------------------------------------------------------

std::uint32_t word(int red, int green, int blue)
{
    // Packs in pixel order, red highest. Values must lie in 0 to 255, as a larger one would run
    // into the channel above.
    return static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
}

struct RangeCase {
    const char* name;
    int tolerance;
    std::uint32_t pixel;
    bool transparent;
};

class ColorRange : public ::testing::TestWithParam<RangeCase> {};

// Transparent colour red 250, green 0, blue 128.
constexpr ColorValue kPinkish = 0x008000FA;

TEST_P(ColorRange, ReachesOnlyUpwardsAndStopsAt255)
{
    // Only the middle pixel is under test. Its red neighbours have blue 0, below the 128 where the
    // range starts, so they stay opaque at any tolerance and the result is either two single
    // pixels or one run of three.
    Picture p(3, 1);
    p.at(1, 0) = GetParam().pixel;
    const auto region = fromBitmap(p, kPinkish, static_cast<std::uint8_t>(GetParam().tolerance));
    ASSERT_TRUE(region.has_value());
    const std::vector<Rect> expected = GetParam().transparent ? std::vector<Rect>{{0, 0, 1, 1}, {2, 0, 3, 1}}
                                                              : std::vector<Rect>{{0, 0, 3, 1}};
    EXPECT_EQ(region->rects, expected);
}

// At tolerance 10 the ranges are red 250 to 255, green 0 to 10 and blue 128 to 138. The cases sit
// on these ends and one step outside them; a single channel outside is enough to keep the pixel
// opaque.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorRange,
    ::testing::Values(RangeCase{"Tol0Exact", 0, word(250, 0, 128), true},
                      RangeCase{"Tol0OneAboveInBlue", 0, word(250, 0, 129), false},
                      RangeCase{"Tol0OneAboveInRed", 0, word(251, 0, 128), false},
                      RangeCase{"Tol10Low", 10, word(250, 0, 128), true},
                      RangeCase{"Tol10RedCappedAt255", 10, word(255, 10, 138), true},
                      RangeCase{"Tol10Inside", 10, word(253, 5, 131), true},
                      RangeCase{"Tol10RedBelowNever", 10, word(249, 0, 128), false},
                      RangeCase{"Tol10BlueBelowNever", 10, word(250, 0, 127), false},
                      RangeCase{"Tol10GreenAbove", 10, word(250, 11, 128), false},
                      RangeCase{"Tol10BlueAbove", 10, word(250, 0, 139), false},
                      RangeCase{"Tol255WhiteFromBlack", 255, word(255, 255, 255), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(regionFromBitmap, ToleranceAgreesWithThePixelSetOnAMixedPicture)
{
    Picture p(64, 32);
    // A fixed seed, so that a failing picture comes back on the next run. The channels are drawn
    // from 245 to 255, 0 to 13 and 124 to 141, a little wider than the ranges at tolerance 10,
    // which gives pixels on both sides of each limit that can be crossed.
    std::mt19937 random(7);
    for (auto& w : p.words)
        w = word(245 + static_cast<int>(random() % 11), static_cast<int>(random() % 14),
                 124 + static_cast<int>(random() % 18));
    for (int tolerance : {0, 3, 10}) {
        const auto region = fromBitmap(p, kPinkish, static_cast<std::uint8_t>(tolerance));
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(pixelsOf(region->rects), opaquePixels(p, kPinkish, tolerance)) << "tolerance " << tolerance;
    }
}

TEST(regionFromBitmap, ResolvesASystemColourFirst)
{
    Picture p = Picture::fromRows({"XXX"});
    p.at(1, 0) = word(192, 192, 192);
    std::vector<int> asked;
    auto systemColors = [&asked](int index) {
        asked.push_back(index);
        return ColorValue{0x00C0C0C0};
    };
    const PixelView view = p.view();
    const auto region = regionFromBitmap(&view, 0x8000000F, 0, systemColors);
    // The high bit marks a system colour and the rest is its index, 15 here. The single entry also
    // shows that the colour is looked up once for the picture and not once per pixel.
    EXPECT_EQ(asked, std::vector<int>{15});
    EXPECT_EQ(region->rects, (std::vector<Rect>{{0, 0, 1, 1}, {2, 0, 3, 1}}));
}

TEST(colorToRgb, LeavesOrdinaryColoursAlone)
{
    EXPECT_EQ(colorToRgb(0x00123456, noSystemColors), 0x00123456u);
    // Adding the index to the answer shows that the lookup receives 0x18 without the flag bit, and
    // that its answer is returned unchanged.
    EXPECT_EQ(colorToRgb(0x80000018, [](int i) { return ColorValue(0x00E1FFFF + static_cast<ColorValue>(i)); }),
              0x00E1FFFFu + 0x18u);
}

// --- regionFromPixels ------------------------------------------------------

struct PixelsCase {
    const char* name;
    std::vector<std::string> rows; // the image, as large as its control
    ColorValue transparent;
    Size window;
    std::vector<Rect> rects;
};

class RegionFromPixelsCases : public ::testing::TestWithParam<PixelsCase> {};

TEST_P(RegionFromPixelsCases, IsTheWindowExclusiveOrTheTransparentPixels)
{
    const Picture p = Picture::fromRows(GetParam().rows);
    // A point is in the result when it lies in the window or is a transparent pixel, but not both.
    // Transparent pixels inside the window are cut out, and those outside it are added.
    const auto rects = regionFromPixels(p.view(), Size{p.width, p.height}, GetParam().transparent, GetParam().window);
    EXPECT_EQ(rects, GetParam().rects);
}

// In "X.XX", "XXX." with a 2x2 window, the white at (1, 0) is cut from the window, while the white
// at (3, 1) lies outside it and appears as {3, 1, 4, 2}. The colour is compared as a whole word,
// so 0x01FFFFFF does not match white, and a system colour is never looked up.
INSTANTIATE_TEST_SUITE_P(
    Table, RegionFromPixelsCases,
    ::testing::Values(
        PixelsCase{"WindowOfImageSize", {"X.X", "..X"}, kWhiteColor, {3, 2}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {2, 1, 3, 2}}},
        PixelsCase{"NoTransparentPixel", {"XX", "XX"}, kWhiteColor, {2, 2}, {{0, 0, 2, 1}, {0, 1, 2, 2}}},
        PixelsCase{"AllTransparent", {"..", ".."}, kWhiteColor, {2, 2}, {}},
        PixelsCase{"WindowLargerKeepsTheStrip", {"..", ".."}, kWhiteColor, {4, 3},
                   {{2, 0, 4, 1}, {2, 1, 4, 2}, {0, 2, 4, 3}}},
        PixelsCase{"TransparentBeyondTheWindowStaysIn", {"X.XX", "XXX."}, kWhiteColor, {2, 2},
                   {{0, 0, 1, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}}},
        PixelsCase{"ComparesAll32Bits", {"X.", ".X"}, 0x01FFFFFF, {2, 2}, {{0, 0, 2, 1}, {0, 1, 2, 2}}},
        PixelsCase{"SystemColourMatchesNothing", {"X.", ".X"}, 0x8000000F, {2, 2}, {{0, 0, 2, 1}, {0, 1, 2, 2}}},
        PixelsCase{"EmptyWindowLeavesTheTransparentPixels", {"X.", ".X"}, kWhiteColor, {0, 0},
                   {{1, 0, 2, 1}, {0, 1, 1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(regionFromPixels, PointsOfTheControlBeyondItsCanvasMatchNothing)
{
    const Picture p = Picture::fromRows({".."});
    // The control is 3x2 but the picture only 2x1. The two white pixels are cut out, and the
    // points without a pixel behind them stay in the window. With no canvas at all, the whole
    // window stays.
    const auto rects = regionFromPixels(p.view(), Size{3, 2}, kWhiteColor, Size{3, 2});
    EXPECT_EQ(rects, (std::vector<Rect>{{2, 0, 3, 1}, {0, 1, 3, 2}}));
    const auto noCanvas = regionFromPixels(PixelView{nullptr, 3, 2, 0}, Size{3, 2}, kWhiteColor, Size{3, 2});
    EXPECT_EQ(noCanvas, (std::vector<Rect>{{0, 0, 3, 1}, {0, 1, 3, 2}}));
}

TEST(regionFromPixels, AgreesWithRegionFromBitmapAtToleranceZero)
{
    Picture p(97, 41, kWhite);
    std::mt19937 random(11);
    // About a third of the pixels stay white and the others turn red or black. All top bytes are
    // 0, which matters because regionFromPixels compares them and regionFromBitmap does not.
    for (auto& w : p.words)
        if (random() % 3 != 0)
            w = word(static_cast<int>(random() % 2) * 255, 0, 0);
    const auto fromPixels = regionFromPixels(p.view(), Size{p.width, p.height}, kWhiteColor, Size{p.width, p.height});
    EXPECT_EQ(fromPixels, fromBitmap(p, kWhiteColor)->rects);
}

// --- bands -------------------------------------------------------------------

TEST(mergeRowsIntoBands, MergesIdenticalConsecutiveRowsOnly)
{
    const Picture p = Picture::fromRows({
        "XX.X",
        "XX.X",
        "XX.X",
        "X..X", // differs
        "....", // a gap
        "X..X", // same as two rows up, but not adjacent
        "XXXX",
        "XXXX",
    });
    const auto runs = fromBitmap(p, kWhiteColor)->rects;
    const auto bands = mergeRowsIntoBands(runs);
    // The whole row must match before a band grows. The run at x 3 goes on into the fourth row,
    // but the run beside it gets shorter, so both start anew there. The last two rows join into
    // {0, 6, 4, 8}.
    EXPECT_EQ(bands, (std::vector<Rect>{{0, 0, 2, 3}, {3, 0, 4, 3}, {0, 3, 1, 4}, {3, 3, 4, 4}, {0, 5, 1, 6},
                                        {3, 5, 4, 6}, {0, 6, 4, 8}}));
    // Merging may change the rectangles but not the pixels they cover.
    EXPECT_EQ(pixelsOf(bands), pixelsOf(runs));
    EXPECT_TRUE(mergeRowsIntoBands({}).empty());
}

} // namespace
} // namespace pladeno
