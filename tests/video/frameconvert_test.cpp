// The frame converter: every hand-converted format agrees with swscale, the
// words are opaque, and converting only what changed gives the same picture
// as converting everything, whatever byte changed, and says where it changed,
// whether converted in place or prepared as changes and applied later.
#include "video/frameconvert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <QRegion>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace pladeno {
namespace {

using FramePtr = std::unique_ptr<AVFrame, void (*)(AVFrame*)>;

FramePtr makeFrame(AVPixelFormat format, int width, int height, std::mt19937& random)
{
    FramePtr f(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    for (int plane = 0; plane < 4 && f->buf[plane]; ++plane)
        for (std::size_t i = 0; i < f->buf[plane]->size; ++i)
            f->buf[plane]->data[i] = std::uint8_t(random());
    return f;
}

FramePtr copyOf(const AVFrame& f)
{
    FramePtr c(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
    c->format = f.format;
    c->width = f.width;
    c->height = f.height;
    EXPECT_GE(av_frame_get_buffer(c.get(), 0), 0);
    EXPECT_GE(av_frame_copy(c.get(), &f), 0);
    return c;
}

QImage swscaleReference(const AVFrame& f)
{
    QImage image(f.width, f.height, QImage::Format_ARGB32);
    SwsContext* sws = sws_getContext(f.width, f.height, AVPixelFormat(f.format), f.width, f.height, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, f.data, f.linesize, 0, f.height, dst, stride);
    sws_freeContext(sws);
    return image;
}

bool sameBits(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

const AVPixelFormat kFormats[] = {AV_PIX_FMT_BGR0,     AV_PIX_FMT_BGRA,  AV_PIX_FMT_RGB555LE, AV_PIX_FMT_RGB565LE,
                                  AV_PIX_FMT_BGR24,    AV_PIX_FMT_RGB24, AV_PIX_FMT_PAL8,     AV_PIX_FMT_YUV420P};

TEST(FrameConvert, EveryFormatAgreesWithSwscaleAndIsOpaque)
{
    std::mt19937 random(7);
    for (AVPixelFormat format : kFormats) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FramePtr f = makeFrame(format, 37, 11, random);
        FrameConverter converter;
        QImage image;
        ASSERT_TRUE(converter.convert(*f, nullptr, image));
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        const QImage reference = swscaleReference(*f);
        for (int y = 0; y < f->height; ++y) {
            const auto* ours = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* theirs = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < f->width; ++x) {
                ASSERT_EQ(qAlpha(ours[x]), 255) << x << "," << y;
                ASSERT_NEAR(qRed(ours[x]), qRed(theirs[x]), 4) << x << "," << y;
                ASSERT_NEAR(qGreen(ours[x]), qGreen(theirs[x]), 4) << x << "," << y;
                ASSERT_NEAR(qBlue(ours[x]), qBlue(theirs[x]), 4) << x << "," << y;
            }
        }
    }
}

// Converting only what changed gives the same picture as converting
// everything, and the changed region it reports holds every pixel that
// differs: one edited byte is one pixel (for YUV, one block of 64 pixels by
// 16 rows), nothing edited is nothing.
TEST(FrameConvert, ConvertingWhatChangedEqualsConvertingEverything)
{
    std::mt19937 random(11);
    for (AVPixelFormat format : kFormats) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        const bool yuv = format == AV_PIX_FMT_YUV420P;
        // 80 pixels: a row is not a whole number of the comparisons' chunks.
        FramePtr previous = makeFrame(format, 80, 12, random);
        FrameConverter converter;
        QImage image;
        QRegion changed;
        ASSERT_TRUE(converter.convert(*previous, nullptr, image, &changed));
        EXPECT_TRUE((changed ^ QRegion(image.rect())).isEmpty());
        for (int edit = 0; edit < 300; ++edit) {
            FramePtr next = copyOf(*previous);
            // One byte of the picture, a run of bytes, the palette or a
            // chroma plane, or nothing.
            const int kind = edit % 4;
            const int plane = kind == 2 && next->data[1] ? 1 + int(yuv && random() % 2) : 0;
            const int rows = plane > 0 && yuv ? (next->height + 1) / 2 : next->height;
            const std::size_t size = plane == 1 && format == AV_PIX_FMT_PAL8 ? 1024
                                                                            : std::size_t(next->linesize[plane]) * std::size_t(rows);
            const std::size_t at = random() % size;
            if (kind == 0 || kind == 2)
                next->data[plane][at] ^= std::uint8_t(1 + random() % 255);
            else if (kind == 1)
                for (std::size_t i = at; i < std::min(size, at + random() % 40); ++i)
                    next->data[0][i] = std::uint8_t(random());
            const QImage before = image.copy();
            // Formats compared with the picture need no pixels of the frame before.
            FramePtr shape = copyOf(*previous);
            if (FrameConverter::comparesPicture(format)) {
                av_frame_unref(shape.get());
                shape->format = format;
                shape->width = previous->width;
                shape->height = previous->height;
            }
            PictureChanges changes;
            FrameConverter preparer;
            ASSERT_TRUE(preparer.prepare(*next, shape.get(), before, changes, SIZE_MAX)) << "edit " << edit;
            ASSERT_TRUE(converter.convert(*next, shape.get(), image, &changed));
            QImage full;
            FrameConverter fresh;
            ASSERT_TRUE(fresh.convert(*next, nullptr, full));
            ASSERT_TRUE(sameBits(image, full)) << "edit " << edit;
            QImage applied = before.copy();
            changes.applyTo(applied);
            ASSERT_TRUE(sameBits(applied, full)) << "edit " << edit;
            EXPECT_TRUE((changes.region() ^ changed).isEmpty()) << "edit " << edit;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) != before.pixel(x, y)) {
                        ASSERT_TRUE(changed.contains(QPoint(x, y))) << "edit " << edit << " at " << x << "," << y;
                    }
                }
            if (kind == 3) {
                EXPECT_TRUE(changed.isEmpty()) << "edit " << edit;
            }
            if (kind == 0) {
                EXPECT_LE(changed.boundingRect().height(), yuv ? 16 : 1) << "edit " << edit;
                EXPECT_LE(changed.boundingRect().width(), yuv ? 64 : 1) << "edit " << edit;
            }
            previous = std::move(next);
        }
    }
}

// A prepared conversion is for a picture that is known and for changes that
// fit its limit; anything else converts in place.
TEST(FrameConvert, PreparesOnlyChangesWithinTheLimitToAKnownPicture)
{
    std::mt19937 random(7);
    for (AVPixelFormat format : {AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB555LE, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        // Wider and taller than one of YUV's blocks, so that a change can be a part.
        constexpr int kWidth = 128, kHeight = 32;
        FramePtr first = makeFrame(format, kWidth, kHeight, random);
        FrameConverter converter;
        QImage shown;
        ASSERT_TRUE(converter.convert(*first, nullptr, shown));
        PictureChanges changes;
        EXPECT_FALSE(converter.prepare(*first, nullptr, shown, changes, SIZE_MAX)) << "no frame before";
        EXPECT_TRUE(converter.prepare(*first, first.get(), shown, changes, 0)) << "nothing changes";
        EXPECT_TRUE(changes.region().isEmpty());
        FramePtr next = makeFrame(format, kWidth, kHeight, random);
        EXPECT_FALSE(converter.prepare(*next, first.get(), shown, changes, 64)) << "past the limit";
        ASSERT_TRUE(converter.prepare(*next, first.get(), shown, changes, kWidth * kHeight));
        // Every pixel changed: the changes are a picture of their own, taken
        // as it is.
        QImage whole;
        ASSERT_TRUE(FrameConverter().convert(*next, nullptr, whole));
        QImage taken = shown.copy();
        ASSERT_TRUE(changes.takeWholeInto(taken));
        EXPECT_TRUE(sameBits(taken, whole));
        EXPECT_FALSE(converter.prepare(*next, first.get(), shown.copy(0, 0, kWidth / 2, kHeight), changes, SIZE_MAX)) << "another size";
        // Changes of a part are not a picture.
        FramePtr part = copyOf(*first);
        part->data[0][0] ^= 0x5A;
        ASSERT_TRUE(converter.prepare(*part, first.get(), shown, changes, SIZE_MAX));
        QImage untouched = shown.copy();
        EXPECT_FALSE(changes.takeWholeInto(untouched));
        EXPECT_TRUE(sameBits(untouched, shown));
    }
}

// Spans as the block decoders and the converter add them; the region must
// cover what they cover, banded as QRegion wants its rectangles.
TEST(FrameConvert, ChangedSpansMakeTheRegionQRegionMakes)
{
    struct Span {
        int y, x0, x1, rows;
    };
    const std::vector<std::vector<Span>> cases = {
        {{0, 2, 6, 1}, {1, 2, 6, 1}, {2, 3, 6, 1}},
        {{0, 0, 4, 4}, {0, 8, 12, 4}, {4, 8, 12, 4}},
        {{0, 0, 4, 4}, {0, 8, 12, 4}, {4, 0, 4, 4}, {4, 8, 12, 4}, {8, 0, 12, 4}},
        {{0, 0, 4, 4}, {0, 4, 8, 4}, {4, 0, 8, 4}},
        {{0, 0, 4, 2}, {4, 0, 4, 2}},
        {{3, 5, 9, 3}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        RowSpans spans;
        QRegion expected;
        for (const Span& s : cases[i]) {
            spans.add(s.y, s.x0, s.x1, s.rows);
            expected += QRect(s.x0, s.y, s.x1 - s.x0, s.rows);
        }
        const QRegion region = spans.region();
        EXPECT_TRUE((region ^ expected).isEmpty());
        // Banded: top to bottom, left to right, one height a band, and
        // spans in a band neither meeting nor overlapping.
        const std::vector<QRect> rects(region.begin(), region.end());
        for (std::size_t k = 1; k < rects.size(); ++k) {
            const QRect& a = rects[k - 1];
            const QRect& b = rects[k];
            if (a.top() == b.top()) {
                EXPECT_EQ(a.height(), b.height()) << k;
                EXPECT_LT(a.right() + 1, b.left()) << k;
            } else {
                EXPECT_GT(b.top(), a.bottom()) << k;
            }
        }
        // Equal bands one above the other are one band.
        EXPECT_LE(rects.size(), std::size_t(expected.rectCount()));
    }
}

TEST(FrameConvert, RefusesWhatItCannotHold)
{
    std::mt19937 random(3);
    FrameConverter converter;
    QImage image;
    FramePtr f = makeFrame(AV_PIX_FMT_BGR0, 8, 8, random);
    f->width = 20000; // a bogus size must not allocate
    EXPECT_FALSE(converter.convert(*f, nullptr, image));
    FramePtr pal = makeFrame(AV_PIX_FMT_PAL8, 8, 8, random);
    pal->data[1] = nullptr;
    EXPECT_FALSE(converter.convert(*pal, nullptr, image));
}

} // namespace
} // namespace pladeno
