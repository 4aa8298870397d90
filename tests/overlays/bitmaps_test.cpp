// The built-in bitmaps: names, sizes, the stored format, the drawings, and the
// shapes they give the arrow and hint windows.
#include "overlays/arrowwindow.h"
#include "overlays/builtinbitmaps.h"
#include "overlays/hintwindow.h"
#include "overlays/shape.h"
#include "base/errors.h"
#include "tests/support/widgettest.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <climits>
#include <map>
#include <string>

namespace pladeno {
namespace {

// Checks the built-in bitmaps twice over: as raw BMP bytes read field by field, and as decoded
// images walked pixel by pixel. Two tables drive most of it: an arrow's name is "A" plus a
// direction plus a fill letter, so walking both tables reaches all the arrows. A bitmap's shape
// here means its pixels that are not white; that region is compared between the colours of one
// direction, and at the end with the masks the arrow and hint windows really take. The last test
// therefore depends on the same white background the format test demands.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

struct DirectionSize {
    int width;
    int height;
    // A diagonal has both axes set. y grows downwards, so up is -1 and NE is (1, -1).
    int pointX; // the direction the arrow points: -1, 0 or 1 per axis
    int pointY;
};

const std::map<std::string, DirectionSize>& directions()
{
    static const std::map<std::string, DirectionSize> table = {
        {"U", {48, 56, 0, -1}},  {"D", {46, 56, 0, 1}},   {"L", {56, 44, -1, 0}},  {"R", {58, 46, 1, 0}},
        {"NE", {44, 43, 1, -1}}, {"NW", {44, 43, -1, -1}}, {"SE", {44, 43, 1, 1}}, {"SW", {44, 43, -1, 1}},
    };
    return table;
}

const std::map<char, QRgb>& fills()
{
    static const std::map<char, QRgb> table = {
        {'0', kBlack},
        {'B', qRgb(0, 0, 255)},
        {'G', qRgb(0, 255, 0)},
        {'M', qRgb(255, 0, 255)},
        {'R', qRgb(255, 0, 0)},
        {'Y', qRgb(255, 255, 0)},
    };
    return table;
}

// Reads at any byte offset, aligned or not, and gives the same value on a big-endian machine.
// Nothing here checks the length, so the caller must know that offset + 4 bytes exist.
std::uint32_t u32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + offset);
}
std::int32_t i32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<std::int32_t>(b.constData() + offset);
}
std::uint16_t u16(const QByteArray& b, int offset)
{
    return qFromLittleEndian<std::uint16_t>(b.constData() + offset);
}

// Collects the pixels one by one as 1x1 rectangles. The mask drops the alpha byte, so a pixel
// counts as white by its red, green and blue alone.
QRegion nonWhite(const QImage& image)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (kWhite & 0xFFFFFF))
                region += QRect(x, y, 1, 1);
    return region;
}

bool sameArea(const QRegion& a, const QRegion& b)
{
    // The exclusive-or keeps what lies in just one of the two, so it is empty exactly when both
    // cover the same pixels, however they are cut into rectangles.
    return (a ^ b).isEmpty();
}

TEST(BuiltinBitmaps, ThereAre48ArrowsAndInfo)
{
    const auto& names = builtinBitmapNames();
    // 8 directions times 6 fills make 48 arrows, and INFO is the 49th. As the searches below find
    // 49 different names in a list of 49, the list can hold neither a duplicate nor an extra name.
    EXPECT_EQ(names.size(), 49u);
    for (const auto& [direction, size] : directions())
        for (const auto& [colour, fill] : fills())
            EXPECT_NE(std::find(names.begin(), names.end(), "A" + direction + colour), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "INFO"), names.end());
}

TEST(BuiltinBitmaps, AreStoredAs4BitPaletteBottomUpBmpWithAWhiteTopLeftPixel)
{
    for (const std::string& name : builtinBitmapNames()) {
        SCOPED_TRACE(name);
        const QByteArray bytes = loadBuiltinBitmapBytes(name);
        // An ASSERT, because the reads below would run past the end of a shorter array. 14 bytes
        // of file header, 40 of info header and 64 of palette make 118.
        ASSERT_GE(bytes.size(), 14 + 40 + 64);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(u32(bytes, 2), static_cast<std::uint32_t>(bytes.size()));
        const std::uint32_t dataOffset = u32(bytes, 10);
        EXPECT_EQ(u32(bytes, 14), 40u);                // BITMAPINFOHEADER
        const std::int32_t width = i32(bytes, 18);
        const std::int32_t height = i32(bytes, 22);
        EXPECT_GT(height, 0);                          // bottom-up
        EXPECT_EQ(u16(bytes, 26), 1);                  // planes
        EXPECT_EQ(u16(bytes, 28), 4);                  // bits per pixel
        EXPECT_EQ(u32(bytes, 30), 0u);                 // no compression
        // In a BMP header a colour count of 0 means the full number for the bit depth, which is 16
        // at 4 bits, so both values describe the same palette.
        const std::uint32_t colours = u32(bytes, 46);
        EXPECT_TRUE(colours == 16 || colours == 0);
        EXPECT_EQ(dataOffset, 14u + 40u + 16u * 4u);
        // Two pixels share a byte, an odd last pixel takes a byte of its own, and a row is padded
        // to a multiple of 4 bytes. Width 46 gives 23 bytes, padded to 24; width 329 gives 165,
        // padded to 168.
        const int rowBytes = ((width + 1) / 2 + 3) / 4 * 4;
        ASSERT_EQ(static_cast<qsizetype>(dataOffset) + rowBytes * height, bytes.size());
        // The picture's top row is the last row in the file.
        const auto topLeftIndex = static_cast<unsigned char>(bytes[dataOffset + rowBytes * (height - 1)]) >> 4;
        // The shift above took the high four bits because they hold the left pixel of a byte. A
        // palette entry is 4 bytes long with blue, green and red first, so index 15 would start at
        // 54 + 60 = 114, still inside the palette.
        const int entry = 14 + 40 + 4 * topLeftIndex;
        EXPECT_EQ(static_cast<unsigned char>(bytes[entry]), 255);
        EXPECT_EQ(static_cast<unsigned char>(bytes[entry + 1]), 255);
        EXPECT_EQ(static_cast<unsigned char>(bytes[entry + 2]), 255);

        const QImage image = loadBuiltinBitmap(name);
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.height(), height);
        EXPECT_EQ(image.pixel(0, 0), kWhite);
    }
}

TEST(BuiltinBitmaps, ArrowsHaveTheirSizeShapeOutlineAndColour)
{
    for (const auto& [direction, size] : directions()) {
        // The black arrow serves as the reference shape of its direction; the other colours are
        // compared with it.
        const QRegion shape = nonWhite(loadBuiltinBitmap("A" + direction + "0"));
        for (const auto& [colour, fill] : fills()) {
            const std::string name = "A" + direction + colour;
            SCOPED_TRACE(name);
            const QImage image = loadBuiltinBitmap(name);
            ASSERT_EQ(image.size(), QSize(size.width, size.height));
            EXPECT_TRUE(sameArea(nonWhite(image), shape)) << "all colours of a direction share one shape";
            int outline = 0, inner = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (p == kWhite)
                        continue;
                    // A neighbour outside the picture counts as white, so an arrow pixel on the
                    // picture's border belongs to the outline. The range tests must come before
                    // pixel(), which may not be asked for a point outside the image.
                    auto whiteAt = [&](int nx, int ny) {
                        return nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height()
                            || image.pixel(nx, ny) == kWhite;
                    };
                    // The four direct neighbours decide. A pixel that touches white only at a
                    // corner counts as fill and must have the fill colour.
                    const bool edge = whiteAt(x - 1, y) || whiteAt(x + 1, y) || whiteAt(x, y - 1) || whiteAt(x, y + 1);
                    if (edge) {
                        EXPECT_EQ(p, kBlack) << "outline at " << x << "," << y;
                        ++outline;
                    } else {
                        EXPECT_EQ(p, fill) << "fill at " << x << "," << y;
                        ++inner;
                    }
                }
            EXPECT_GT(outline, 0);
            EXPECT_GT(inner, outline) << "a block arrow, not a line";
            // Along its direction the arrow ends in a point and starts with
            // the broad end of its shaft.
            int front = 0, back = 0;
            int most = INT_MIN, least = INT_MAX;
            // Projects a point on the arrow's direction, so that larger means nearer the tip. For
            // U it gives -y, making the top row the foremost; for NE it gives x - y, making the
            // top right corner the foremost.
            auto along = [&](int x, int y) { return x * size.pointX + y * size.pointY; };
            for (const QRect& r : shape)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        most = std::max(most, along(x, y));
                        least = std::min(least, along(x, y));
                    }
            // A second pass is needed because the extremes are known only after the first. It
            // counts the pixels in the two foremost and the two rearmost steps.
            for (const QRect& r : shape)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        front += along(x, y) >= most - 1;
                        back += along(x, y) <= least + 1;
                    }
            // The broad end must hold more than three times the pixels of the tip: with 4 at the
            // front, 12 at the back would fail and 13 would pass.
            EXPECT_LT(front * 3, back) << "front " << front << " back " << back;
        }
    }
}

TEST(BuiltinBitmaps, InfoIsANotebookWithItsScreenAndTwoWhiteLines)
{
    const QImage info = loadBuiltinBitmap("INFO");
    ASSERT_EQ(info.size(), QSize(329, 205));
    const QRgb cyan = qRgb(0, 128, 128);
    for (int y = 19; y <= 129; ++y)
        for (int x = 89; x <= 234; ++x) {
            // The loops go one pixel beyond the screen on all sides. That ring must not be cyan,
            // which pins the edges exactly and not just the inside.
            const bool onScreen = x >= 90 && x <= 233 && y >= 20 && y <= 128;
            ASSERT_EQ(info.pixel(x, y) == cyan, onScreen) << x << "," << y;
        }
    // The hint box lies on the screen.
    EXPECT_TRUE(QRect(90, 20, 144, 109).contains(QRect(QPoint(104, 32), QPoint(224, 80))));
    // Row 136: two white lines inside the black casing.
    int left = 0;
    // Both walks step over the white around the notebook, so that the background is not taken for
    // part of the lines.
    while (info.pixel(left, 136) == kWhite)
        ++left;
    int right = info.width() - 1;
    while (info.pixel(right, 136) == kWhite)
        --right;
    int whiteInside = 0;
    for (int x = left; x <= right; ++x) {
        const bool line = (x >= 98 && x <= 135) || (x >= 194 && x <= 231);
        EXPECT_EQ(info.pixel(x, 136) == kWhite, line) << x;
        whiteInside += info.pixel(x, 136) == kWhite;
        // Black directly above and below makes the white lines one pixel high.
        EXPECT_EQ(info.pixel(x, 135), kBlack) << x;
        EXPECT_EQ(info.pixel(x, 137), kBlack) << x;
    }
    // Two lines of 38 pixels, 98 to 135 and 194 to 231. The full count shows that neither is cut
    // short by the ends found above.
    EXPECT_EQ(whiteInside, 76);
    EXPECT_LT(left, 98);
    EXPECT_GT(right, 231);
}

TEST(BuiltinBitmaps, NamesAreFoundWithoutRegardToLetterCase)
{
    for (const char* name : {"info", "Info", "aub", "aNeB", "asw0"})
        EXPECT_FALSE(loadBuiltinBitmap(name).isNull()) << name;
}

TEST(BuiltinBitmaps, AnUnknownNameFailsWithResourceNotFound)
{
    // Near misses: a missing or unknown fill letter, a trailing space, one letter too many, a
    // path, a file ending. The name has to match as a whole, letter case aside.
    for (const std::string name : {"AU", "AUB ", "AUX", "", "../INFO", "INFO.bmp", "AUBB"}) {
        try {
            loadBuiltinBitmap(name);
            ADD_FAILURE() << "no error for '" << name << "'";
        } catch (const Error& e) {
            // The message repeats the name exactly as it was asked for, trailing space included.
            EXPECT_EQ(std::string(e.what()), "Resource " + name + " not found");
        }
    }
}

// Shaping any built-in bitmap leaves exactly its non-white pixels.
TEST(BuiltinBitmaps, ShapingLeavesExactlyTheNonWhitePixels)
{
    // One window takes all the arrows in turn, so a mask that kept anything of the previous arrow
    // would show up here.
    ArrowWindow arrow;
    for (const std::string& name : builtinBitmapNames()) {
        if (name == "INFO")
            continue;
        SCOPED_TRACE(name);
        arrow.place(name, QPoint(0, 0));
        EXPECT_TRUE(sameArea(arrow.mask(), nonWhite(loadBuiltinBitmap(name))));
    }

    const testing::OffscreenNoticesAllowed offscreen;
    HintWindow hint;
    hint.showKeyHint(QStringLiteral("Press \"A\"."));
    const QRegion shape = hint.mask();
    EXPECT_TRUE(sameArea(shape, nonWhite(loadBuiltinBitmap("INFO"))));
    // The two white lines inside the casing become holes in the window, while the casing pixels
    // next to them, at 97 and 232, stay.
    EXPECT_TRUE((shape & QRect(98, 136, 38, 1)).isEmpty());
    EXPECT_TRUE((shape & QRect(194, 136, 38, 1)).isEmpty());
    EXPECT_TRUE(shape.contains(QPoint(97, 136)));
    EXPECT_TRUE(shape.contains(QPoint(232, 136)));
}

} // namespace
} // namespace pladeno
