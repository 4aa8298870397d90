// Picture files as authors' tools write them: phone photos with an EXIF
// orientation, bitmaps beyond Qt's default allocation limit, 32-bit bitmaps
// without alpha; each made here byte by byte.
#include "base/errors.h"
#include "platform/picturefile.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pladeno;

namespace {

void put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A bottom-up Windows bitmap header: the file header and a BITMAPV4HEADER
// (with `alphaMask`) for 32 bits, a BITMAPINFOHEADER for 24.
std::string bitmapHeader(int width, int height, int bits, unsigned alphaMask = 0)
{
    const bool v4 = bits == 32;
    const unsigned infoSize = v4 ? 108 : 40;
    const unsigned stride = (static_cast<unsigned>(width) * bits / 8 + 3) & ~3u;
    const unsigned pixelBytes = stride * static_cast<unsigned>(height);
    std::string out = "BM";
    put32(out, 14 + infoSize + pixelBytes);
    put32(out, 0);
    put32(out, 14 + infoSize);
    put32(out, infoSize);
    put32(out, static_cast<unsigned>(width));
    put32(out, static_cast<unsigned>(height));
    put16(out, 1);
    put16(out, static_cast<unsigned>(bits));
    put32(out, v4 ? 3 : 0); // BI_BITFIELDS : BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    if (v4) {
        put32(out, 0x00FF0000);
        put32(out, 0x0000FF00);
        put32(out, 0x000000FF);
        put32(out, alphaMask);
        put32(out, 0x73524742); // 'sRGB'
        out.append(48, '\0');   // end points and gammas
    }
    return out;
}

// The EXIF segment of a JPEG carrying only an orientation tag.
std::string exifOrientation(unsigned orientation)
{
    std::string tiff = "MM";
    tiff += std::string("\0\x2A\0\0\0\x08", 6);
    tiff += std::string("\0\x01", 2);                 // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, 1
    tiff += static_cast<char>(0);
    tiff += static_cast<char>(orientation);
    tiff += std::string("\0\0", 2);
    tiff += std::string("\0\0\0\0", 4); // no next directory
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    const unsigned length = static_cast<unsigned>(payload.size() + 2);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    return segment + payload;
}

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pladeno-pictures-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    // A file of `size` bytes that begins with `head`, the rest zeros (sparse).
    std::string writeSized(const std::string& name, const std::string& head, std::uintmax_t size)
    {
        const std::string path = write(name, head);
        fs::resize_file(path, size);
        return path;
    }

    fs::path dir_;
};

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40
           && std::abs(qBlue(a) - qBlue(b)) < 40;
}

TEST_F(PictureFile, AJpegComesUprightAsItsExifOrientationSays)
{
    // Left half red, right half blue, stored as a camera held on its side:
    // orientation 6 asks for a quarter turn clockwise, which puts the left
    // half on top.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    ASSERT_TRUE(writer.write(stored));
    std::string bytes = jpeg.toStdString();
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xD8");

    struct Case {
        const char* name;
        std::string file;
        QSize size;
        QRgb topLeft;
    };
    const Case cases[] = {
        {"no tag", bytes, QSize(40, 20), qRgb(255, 0, 0)},
        {"upright", bytes.substr(0, 2) + exifOrientation(1) + bytes.substr(2), QSize(40, 20), qRgb(255, 0, 0)},
        {"quarter turn", bytes.substr(0, 2) + exifOrientation(6) + bytes.substr(2), QSize(20, 40), qRgb(255, 0, 0)},
        {"half turn", bytes.substr(0, 2) + exifOrientation(3) + bytes.substr(2), QSize(40, 20), qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = loadPictureFile(write("photo.jpg", c.file));
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_TRUE(near(picture.pixel(2, 2), c.topLeft)) << std::hex << picture.pixel(2, 2);
        const QPoint farCorner(picture.width() - 3, picture.height() - 3);
        EXPECT_FALSE(near(picture.pixel(farCorner), c.topLeft)) << std::hex << picture.pixel(farCorner);
    }
}

TEST_F(PictureFile, ABitmapBeyondQtsDefaultAllocationLimitLoads)
{
    // 6000x6000 at 24 bits decodes to 144 MB, above Qt's default of 128 MB.
    const std::string header = bitmapHeader(6000, 6000, 24);
    const std::string path = writeSized("big.bmp", header, header.size() + 18000ULL * 6000ULL);
    const QImage picture = loadPictureFile(path);
    EXPECT_EQ(picture.size(), QSize(6000, 6000));
    EXPECT_EQ(picture.pixel(5999, 5999), qRgb(0, 0, 0));
}

TEST_F(PictureFile, APictureAboveTheBoundIsTooLargeNotInvalid)
{
    // A PNG's header alone says its size (Qt's bitmap reader stops at 16384
    // a side by itself).
    std::string chunk = "IHDR";
    for (unsigned side : {20000u, 20000u})
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += static_cast<char>((side >> shift) & 0xFF);
    chunk += std::string("\x08\x02\0\0\0", 5); // 8-bit RGB
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0D", 4) + chunk;
    const std::uint32_t crc = crc32(chunk);
    for (int shift = 24; shift >= 0; shift -= 8)
        png += static_cast<char>((crc >> shift) & 0xFF);
    // An empty data chunk, where libpng's header reading stops.
    png += std::string("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12);
    const std::string path = write("huge.png", png);
    try {
        loadPictureFile(path);
        FAIL() << "loaded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Picture is too large");
    }
}

TEST_F(PictureFile, AThirtyTwoBitBitmapWithoutAlphaIsOpaque)
{
    // Two pixels, blue and red, with the alpha bytes given per case.
    struct Case {
        const char* name;
        unsigned char alpha[2];
        bool opaque;
    };
    const Case cases[] = {
        {"all alpha zero", {0, 0}, true},
        {"alpha given", {0xFF, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = bitmapHeader(2, 1, 32, 0xFF000000);
        bytes += std::string("\xFF\0\0", 3) + static_cast<char>(c.alpha[0]);
        bytes += std::string("\0\0\xFF", 3) + static_cast<char>(c.alpha[1]);
        const QImage picture = loadPictureFile(write("argb.bmp", bytes));
        ASSERT_EQ(picture.size(), QSize(2, 1));
        EXPECT_EQ(picture.hasAlphaChannel(), !c.opaque);
        EXPECT_EQ(picture.pixel(0, 0), qRgba(0, 0, 255, c.alpha[0] ? 255 : (c.opaque ? 255 : 0)));
        EXPECT_EQ(qAlpha(picture.pixel(1, 0)), c.opaque ? 255 : 0);
    }
}

// Pictures in a demo folder are taken only where they lie inside it once
// links are followed; those beside the program are the program's own.
TEST_F(PictureFile, ADemoFolderPictureMustLieInsideTheFolder)
{
    const fs::path root = fs::canonical(dir_);
    fs::create_directories(dir_ / "demo" / "art");
    fs::create_directory(dir_ / "program");
    write("outside.bmp", "BM");
    write("demo/art/inside.bmp", "BM");
    fs::create_symlink("../outside.bmp", dir_ / "demo" / "Out.bmp");
    fs::create_symlink("art/inside.bmp", dir_ / "demo" / "in.bmp");
    fs::create_symlink("../outside.bmp", dir_ / "program" / "own.bmp");
    const std::string program = (dir_ / "program").string() + "/";
    const std::string demo = (dir_ / "demo").string() + "/";
    const std::string refused = "Out.bmp is a link to " + (root / "outside.bmp").string() + ", outside the demo folder";
    const struct {
        const char* name;
        std::string path;
        std::string refusal;
    } cases[] = {
        {"out.bmp", demo + "Out.bmp", refused},  // found in any case, refused all the same
        {"in.bmp", demo + "in.bmp", ""},
        {"own.bmp", program + "own.bmp", ""},
        {"none.bmp", "", ""},
    };
    for (const auto& c : cases) {
        const AnnotationPicture found = findAnnotationPicture(program, demo, c.name);
        EXPECT_EQ(found.path, c.path) << c.name;
        EXPECT_EQ(found.refusal, c.refusal) << c.name;
    }
}

TEST_F(PictureFile, WhatIsNoPlainFileIsNamedForWhatItIs)
{
    ASSERT_EQ(::mkfifo((dir_ / "fifo.bmp").c_str(), 0600), 0);
    try {
        loadPictureFile((dir_ / "fifo.bmp").string());
        FAIL() << "a FIFO loaded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "fifo.bmp is a FIFO, not a file");
    }
}

TEST_F(PictureFile, WhatIsNoPictureIsStillInvalid)
{
    // A header claiming 16384x16384 over a few bytes is no picture, and is
    // not decoded to a gigabyte of nothing.
    const std::string cases[] = {"not a picture", "BM", bitmapHeader(4, 4, 24).substr(0, 20),
                                 bitmapHeader(16384, 16384, 32, 0xFF000000) + std::string(64, '\0')};
    for (const std::string& bytes : cases) {
        try {
            loadPictureFile(write("bad.bmp", bytes));
            FAIL() << "loaded";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        }
    }
}

} // namespace
