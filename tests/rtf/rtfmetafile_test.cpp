// Metafile pictures in RTF: the bitmaps that WMF and EMF records carry,
// drawn at the metafile's size, from LibreOffice's metafiles and from records
// in the forms Word and WordPad write, made here.
#include "rtf/rtfmetafile.h"
#include "rtf/rtfreader.h"

#include <QFile>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using pladeno::rtf::readMetafile;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(qEnvironmentVariable("PLADENO_SOURCE_DIR") + "/tests/rtf/data/" + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << name;
    return file.readAll();
}

std::string_view view(const QByteArray& b)
{
    return std::string_view(b.constData(), static_cast<std::size_t>(b.size()));
}

// The first picture of a document and its shown size.
struct Shown {
    QImage image;
    QSizeF size;
};

Shown firstPicture(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat image = f.toImageFormat();
                return {doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>(),
                        QSizeF(image.width(), image.height())};
            }
        }
    }
    ADD_FAILURE() << "no picture";
    return {};
}

std::unique_ptr<QTextDocument> rtfWithPicture(const std::string& pictWords, const QByteArray& data)
{
    auto doc = pladeno::readRtf("{\\rtf1 {\\pict" + pictWords + " " + data.toHex().toStdString() + "}}");
    if (!doc)
        ADD_FAILURE() << "not RTF";
    return doc;
}

// LibreOffice's picture: a blue-to-yellow gradient, top to bottom, with a red
// disc in the middle.
void expectTheLibreOfficePicture(const QImage& image)
{
    ASSERT_EQ(image.size(), QSize(48, 32));
    const QColor top = image.pixelColor(2, 1), bottom = image.pixelColor(2, 30), middle = image.pixelColor(24, 16);
    EXPECT_GT(top.blue(), top.red()) << top.name().toStdString();
    EXPECT_GT(bottom.red(), bottom.blue()) << bottom.name().toStdString();
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

TEST(RtfMetafiles, LibreOfficeWmfShowsItsBitmapAtTheGoalSize)
{
    auto doc = rtfWithPicture("\\wmetafile8\\picw1693\\pich1129\\picwgoal720\\pichgoal480", fixture("lo-metafile.wmf"));
    const Shown shown = firstPicture(*doc);
    expectTheLibreOfficePicture(shown.image);
    EXPECT_EQ(shown.size, QSizeF(48, 32));

    // And it is painted there.
    doc->setDocumentMargin(0);
    QImage canvas(60, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    doc->drawContents(&painter);
    painter.end();
    EXPECT_GT(canvas.pixelColor(24, 16).red(), 200);
    EXPECT_LT(canvas.pixelColor(24, 16).green(), 60);
}

TEST(RtfMetafiles, LibreOfficeEmfShowsItsBitmapAtTheFramesSize)
{
    // Without a size in the RTF, the header's frame (0.01 mm) gives it.
    auto doc = rtfWithPicture("\\emfblip", fixture("lo-metafile.emf"));
    const Shown shown = firstPicture(*doc);
    expectTheLibreOfficePicture(shown.image);
    EXPECT_NEAR(shown.size.width(), 1692 * 96 / 2540.0, 0.01);
    EXPECT_NEAR(shown.size.height(), 1128 * 96 / 2540.0, 0.01);
}

TEST(RtfMetafiles, EveryCutOfARealMetafileReadsWithinItsBytes)
{
    for (const char* name : {"lo-metafile.wmf", "lo-metafile.emf"}) {
        const QByteArray whole = fixture(name);
        for (qsizetype n = 0; n < whole.size(); n += 7) {
            // A copy of exactly n bytes, so that the sanitizers see any read past it.
            const std::string cut(whole.constData(), static_cast<std::size_t>(n));
            qint64 budget = 1'000'000;
            (void)readMetafile(cut, budget);
            ASSERT_GE(budget, 0) << name << " cut at " << n;
        }
    }
}

// --- records in the writers' forms, made here ---

void put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// A 2x2 24-bit bitmap: red, green over blue, white; bottom-up as usual, or
// top-down with a negative height.
QByteArray dib(bool topDown = false)
{
    QByteArray b;
    put32(b, 40);
    put32(b, 2);
    put32(b, topDown ? -2 : 2);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    const QByteArray top = QByteArray::fromHex("0000ff00ff000000");     // red, green
    const QByteArray bottom = QByteArray::fromHex("ff0000ffffff0000");  // blue, white
    b += topDown ? top + bottom : bottom + top;
    return b;
}

struct Wmf {
    QByteArray records;
    void add(int function, const QByteArray& params)
    {
        put32(records, 3 + params.size() / 2);
        put16(records, function);
        records += params;
        if (params.size() % 2)
            records.append('\0');
    }
    QByteArray bytes(bool placeable = false) const
    {
        QByteArray b;
        if (placeable) {
            put32(b, 0x9AC6CDD7);
            put16(b, 0);
            for (int v : {0, 0, 20, 10, 96})
                put16(b, v);
            put32(b, 0);
            put16(b, 0);
        }
        put16(b, 1);
        put16(b, 9);
        put16(b, 0x300);
        put32(b, (18 + records.size() + 6) / 2);
        put16(b, 0);
        put32(b, 0);
        put16(b, 0);
        b += records;
        put32(b, 3);
        put16(b, 0);
        return b;
    }
};

QByteArray shorts(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        put16(b, v);
    return b;
}

constexpr qint64 kSrcCopy = 0x00CC0020;

// A window of 20x10 units with the bitmap drawn on its right half by the
// record `function` makes.
QByteArray wmfWith(const std::function<void(Wmf&)>& drawBitmap, bool placeable = false)
{
    Wmf wmf;
    wmf.add(0x020B, shorts({0, 0}));
    wmf.add(0x020C, shorts({10, 20}));
    drawBitmap(wmf);
    return wmf.bytes(placeable);
}

QByteArray ropThen(const QByteArray& rest)
{
    QByteArray b;
    put32(b, kSrcCopy);
    return b + rest;
}

struct WriterForm {
    const char* name;
    std::function<QByteArray()> make;
};

void PrintTo(const WriterForm& f, std::ostream* os)
{
    *os << f.name;
}

class MetafileForms : public ::testing::TestWithParam<WriterForm> {};

// On a picture of 4x2 pixels, the bitmap's pixels on the right half and
// nothing on the left.
TEST_P(MetafileForms, BitmapDrawnWhereTheRecordPutsIt)
{
    qint64 budget = 1'000'000;
    const QByteArray bytes = GetParam().make();
    const QImage image = readMetafile(view(bytes), budget).image;
    ASSERT_EQ(image.size(), QSize(4, 2));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 1), QColor(Qt::white));
    EXPECT_LT(budget, 1'000'000 - 4);
}

QByteArray emfWith(int type, bool topDown = false);

INSTANTIATE_TEST_SUITE_P(
    Rtf, MetafileForms,
    ::testing::Values(
        // Word: StretchDIBits.
        WriterForm{"WmfStretchDib",
                   [] {
                       return wmfWith([](Wmf& w) {
                           w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 10, 10, 0, 10}) + dib()));
                       });
                   }},
        // WordPad and RichEdit: a DIB stretched by StretchBlt, here top-down
        // and behind a placeable header.
        WriterForm{"WmfDibStretchBltTopDown",
                   [] {
                       return wmfWith([](Wmf& w) { w.add(0x0B41, ropThen(shorts({2, 2, 0, 0, 10, 10, 0, 10}) + dib(true))); },
                                      true);
                   }},
        WriterForm{"WmfDibBitBlt",
                   [] {
                       // One bitmap pixel per unit: a window of 4x2.
                       Wmf w;
                       w.add(0x020C, shorts({2, 4}));
                       w.add(0x0940, ropThen(shorts({0, 0, 2, 2, 0, 2}) + dib()));
                       return w.bytes();
                   }},
        WriterForm{"WmfSetDibToDevice",
                   [] {
                       Wmf w;
                       w.add(0x020C, shorts({2, 4}));
                       w.add(0x0D33, shorts({0, 2, 0, 0, 0, 2, 2, 0, 2}) + dib());
                       return w.bytes();
                   }},
        WriterForm{"EmfStretchDiBits", [] { return emfWith(81); }},
        WriterForm{"EmfStretchDiBitsTopDown", [] { return emfWith(81, true); }},
        WriterForm{"EmfBitBlt", [] { return emfWith(76); }},
        WriterForm{"EmfStretchBlt", [] { return emfWith(77); }},
        // A source whose right edge is past what an int holds draws the whole bitmap.
        WriterForm{"EmfSourceBeyondTheIntRange",
                   [] {
                       QByteArray b = emfWith(81);
                       for (int field : {108 + 32, 108 + 40})
                           b.replace(field, 4, QByteArray::fromHex("f0ffff7f"));
                       return b;
                   }}),
    [](const ::testing::TestParamInfo<WriterForm>& info) { return std::string(info.param.name); });

// An EMF of 4x2 device pixels, in MM_TEXT, that draws the bitmap at (2, 0) with
// a record of `type`.
QByteArray emfWith(int type, bool topDown)
{
    const QByteArray bitmap = dib(topDown);
    const QByteArray info = bitmap.left(40), bits = bitmap.mid(40);
    QByteArray record;
    auto bounds = [&] {
        for (int v : {2, 0, 3, 1})
            put32(record, v);
    };
    if (type == 81) {
        put32(record, 81);
        put32(record, 80 + bitmap.size());
        bounds();
        for (int v : {2, 0, 0, 0, 2, 2})  // dest x, y; source x, y, cx, cy
            put32(record, v);
        for (qint64 v : std::initializer_list<qint64>{80, 40, 120, qint64(bits.size()), 0, kSrcCopy, 2, 2})  // offsets, usage, rop, dest cx, cy
            put32(record, v);
    } else {
        const bool stretch = type == 77;
        const int fixed = stretch ? 108 : 100;
        put32(record, type);
        put32(record, fixed + bitmap.size());
        bounds();
        for (qint64 v : std::initializer_list<qint64>{2, 0, 2, 2, kSrcCopy, 0, 0})  // dest x, y, cx, cy; rop; source x, y
            put32(record, v);
        put32(record, 0x3F800000);  // the source's transform: identity
        for (int i = 0; i < 2; ++i)
            put32(record, 0);
        put32(record, 0x3F800000);
        for (int i = 0; i < 2; ++i)
            put32(record, 0);
        for (qint64 v : std::initializer_list<qint64>{0, 0, qint64(fixed), 40, qint64(fixed + 40), qint64(bits.size())})
            put32(record, v);
        if (stretch) {
            put32(record, 2);
            put32(record, 2);
        }
    }
    record += info + bits;

    QByteArray header;
    put32(header, 1);
    put32(header, 108);
    for (int v : {0, 0, 3, 1, 0, 0, 106, 53})  // bounds (pixels), frame (0.01 mm)
        put32(header, v);
    put32(header, 0x464D4520);
    put32(header, 0x10000);
    put32(header, 108 + record.size() + 20);
    put32(header, 3);
    put16(header, 1);
    put16(header, 0);
    for (qint64 v : std::initializer_list<qint64>{0, 0, 0, 1024, 768, 270, 203})
        put32(header, v);
    while (header.size() < 108)
        header.append('\0');
    QByteArray eof;
    for (int v : {14, 20, 0, 16, 20})
        put32(eof, v);
    return header + record + eof;
}

TEST(RtfMetafiles, SourceRectanglePicksPartOfTheBitmap)
{
    // The top-right pixel of a bottom-up bitmap: row 1 counted from the bottom.
    const QByteArray bytes = wmfWith([](Wmf& w) {
        w.add(0x0F43, ropThen(shorts({0, 1, 1, 1, 1, 10, 10, 0, 10}) + dib()));
    });
    qint64 budget = 1'000'000;
    const QImage image = readMetafile(view(bytes), budget).image;
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::green));
}

TEST(RtfMetafiles, PlaceableHeaderGivesTheSize)
{
    const QByteArray bytes = wmfWith([](Wmf& w) { w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 10, 10, 0, 10}) + dib())); },
                                     true);
    qint64 budget = 1'000'000;
    EXPECT_EQ(readMetafile(view(bytes), budget).size, QSizeF(20, 10));  // 20x10 units at 96 an inch
}

TEST(RtfMetafiles, WhatCannotBeShownIsNoPicture)
{
    const QByteArray huge = [] {
        Wmf w;
        w.add(0x020C, shorts({32767, 32767}));
        w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 2, 2, 0, 0}) + dib()));
        return w.bytes();
    }();
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 budget;
    } cases[] = {
        {"empty", QByteArray(), 1'000'000},
        {"only lines", [] { Wmf w; w.add(0x0213, shorts({5, 5})); return w.bytes(); }(), 1'000'000},
        {"a bitmap without pixels",
         wmfWith([](Wmf& w) { w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 10, 10, 0, 10}) + dib().left(40))); }),
         1'000'000},
        {"a record longer than the file", [] {
             QByteArray b = wmfWith([](Wmf& w) { w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 10, 10, 0, 10}) + dib())); });
             b[18] = char(0xFF);
             return b;
         }(), 1'000'000},
        {"no budget left", wmfWith([](Wmf& w) { w.add(0x0F43, ropThen(shorts({0, 2, 2, 0, 0, 10, 10, 0, 10}) + dib())); }),
         3},
    };
    for (const auto& c : cases) {
        qint64 budget = c.budget;
        EXPECT_TRUE(readMetafile(view(c.bytes), budget).image.isNull()) << c.name;
    }
    // A tiny bitmap in a vast window: the picture is drawn smaller, within bounds.
    qint64 budget = 1'000'000;
    const QImage image = readMetafile(view(huge), budget).image;
    EXPECT_LE(image.width(), 4000);
    EXPECT_GE(budget, 0);

    // One bitmap that fills the window but is taller than a picture may be is
    // drawn smaller too, not kept as it is.
    const QByteArray tall = [] {
        QByteArray bitmap;
        for (int v : {40, 1, 5000})
            put32(bitmap, v);
        put16(bitmap, 1);
        put16(bitmap, 24);
        for (int i = 0; i < 6; ++i)
            put32(bitmap, 0);
        bitmap += QByteArray(4 * 5000, '\x7f');
        Wmf w;
        w.add(0x020B, shorts({0, 0}));
        w.add(0x020C, shorts({5000, 1}));
        w.add(0x0F43, ropThen(shorts({0, 5000, 1, 0, 0, 5000, 1, 0, 0}) + bitmap));
        return w.bytes();
    }();
    budget = 1'000'000;
    const QImage tallImage = readMetafile(view(tall), budget).image;
    EXPECT_FALSE(tallImage.isNull());
    EXPECT_LE(tallImage.height(), 4000);
    EXPECT_GE(budget, 0);
}

} // namespace
