/*
 * Turns picture bytes held in memory into a QImage and an on-screen size. decodePicture chooses a
 * decoder by kind: PNG, JPEG and DIB data end in readWithReader, the DIB after decodeDib has put a
 * file header in front, while device bitmaps are unpacked row by row. The decoders here share one
 * pixelBudget by reference, checked before pixels are decoded and lowered only on success, so each
 * decoded picture leaves less for later ones. A size is worked out even when the image is null.
 */
#include "rtf/rtfpicture.h"

#include "rtf/rtfmetafile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pladeno::rtf {

namespace {

constexpr double kTwipsPerPixel = 15.0;     // 1440 twips an inch at 96 pixels an inch
constexpr double kMaxShownPixels = 4000.0;  // per side: a broken size must not make a huge layout

// Little-endian read that gives 0 when fewer than four bytes are left at `at`, so callers can
// probe truncated data; the subtraction comes after the range test because it would wrap around
// otherwise.
std::uint32_t le32(std::string_view d, std::size_t at)
{
    if (at > d.size() || d.size() - at < 4)
        return 0;
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

std::uint16_t le16(std::string_view d, std::size_t at)
{
    if (at > d.size() || d.size() - at < 2)
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at])
                                      | static_cast<unsigned char>(d[at + 1]) << 8);
}

QImage readWithReader(const QByteArray& bytes, const char* format, qint64& pixelBudget)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The size comes from the picture's header, so an oversized picture is turned away before
    // memory is taken for its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > pixelBudget)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    pixelBudget -= static_cast<qint64>(image.width()) * image.height();
    return image;
}

// A device-dependent bitmap (\wbitmap): bare rows of pixels, no palette.
QImage readDeviceBitmap(const PictureData& p, qint64& pixelBudget)
{
    const qint64 w = p.picW, h = p.picH;
    if (w <= 0 || h <= 0 || w * h > pixelBudget || w > 32767 || h > 32767)
        return {};
    const int bpp = p.bitsPerPixel;
    if (bpp != 1 && bpp != 24 && bpp != 32)
        return {};
    const qint64 minStride = (w * bpp + 7) / 8;
    // Without a stated row length, rows are padded to an even number of bytes: 17 pixels at 1 bit
    // need 3 bytes and take up 4.
    const qint64 stride = p.widthBytes > 0 ? p.widthBytes : ((minStride + 1) / 2) * 2;
    // Every row must be present in full, since the loop below reads the data through a raw pointer
    // with no further checks.
    if (stride < minStride || stride * h > p.data.size())
        return {};
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(p.data.constData());
    for (qint64 y = 0; y < h; ++y) {
        const unsigned char* row = data + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (qint64 x = 0; x < w; ++x) {
            if (bpp == 1) {
                // The leftmost pixel is the highest bit: x = 10 tests 0x20 in the row's second
                // byte.
                const bool white = row[x / 8] & (0x80 >> (x % 8));
                out[x] = white ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            } else {
                const unsigned char* px = row + x * (bpp / 8);
                // Bytes are stored blue, green, red; at 32 bits the fourth is ignored.
                out[x] = qRgb(px[2], px[1], px[0]);
            }
        }
    }
    pixelBudget -= w * h;
    return image;
}

double clampShown(double pixels)
{
    return std::clamp(pixels, 1.0, kMaxShownPixels);
}

} // namespace

// A device-independent bitmap is a BMP file without its 14-byte file header.
QImage decodeDib(std::string_view dib, qint64& pixelBudget, std::optional<std::uint32_t> bitsAt)
{
    const std::uint32_t headerSize = le32(dib, 0);
    // Data too short to hold the length field reads as 0 and is refused here too. The upper bound
    // keeps the file size computed below within 32 bits.
    if (headerSize < 12 || headerSize > dib.size() || dib.size() > 0x7FFF'0000u)
        return {};
    std::int64_t width, height;
    std::uint32_t bits, compression = 0, colorsUsed = 0;
    std::uint32_t paletteEntrySize = 4;
    if (headerSize == 12) {
        width = le16(dib, 4);
        height = le16(dib, 6);
        bits = le16(dib, 10);
        paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(le32(dib, 4));
        height = static_cast<std::int32_t>(le32(dib, 8));
        bits = le16(dib, 14);
        compression = le32(dib, 16);
        colorsUsed = le32(dib, 32);
    }
    // Taken in 64 bits, so neither the most negative 32-bit value nor the product below can
    // overflow.
    width = std::llabs(width);
    height = std::llabs(height);
    if (width == 0 || height == 0 || width * height > pixelBudget)
        return {};
    std::uint32_t paletteEntries = colorsUsed;
    if (paletteEntries == 0 && bits <= 8)
        paletteEntries = 1u << bits;
    // Must come before the offset is computed: a huge colour count would wrap the 32-bit
    // multiplication.
    if (paletteEntries > 256)
        return {};
    // Where the pixels start, counted from the start of the file: a 40-byte header at 8 bits with
    // no colour count gives 14 + 40 + 256 * 4 = 1078.
    std::uint32_t offset = 14 + headerSize + paletteEntries * paletteEntrySize;
    // With a 40-byte header the colour masks follow it, three or four of 4 bytes each; longer
    // headers already count them in their own length.
    if (headerSize == 40 && (compression == 3 || compression == 6))
        offset += compression == 3 ? 12 : 16;
    if (bitsAt) {
        // `bitsAt` counts from the start of the DIB, hence the 14 added for the file header.
        if (*bitsAt < headerSize || *bitsAt > dib.size())
            return {};
        offset = 14 + *bitsAt;
    }

    QByteArray file;
    file.reserve(static_cast<qsizetype>(dib.size()) + 14);
    const std::uint32_t fileSize = static_cast<std::uint32_t>(dib.size()) + 14;
    const char header[14] = {'B', 'M',
                             char(fileSize), char(fileSize >> 8), char(fileSize >> 16), char(fileSize >> 24),
                             0, 0, 0, 0,
                             char(offset), char(offset >> 8), char(offset >> 16), char(offset >> 24)};
    file.append(header, 14);
    file.append(dib.data(), static_cast<qsizetype>(dib.size()));
    // Qt's reader refuses top-down bitmaps (a negative height): read the rows
    // bottom-up and turn the picture over.
    const bool topDown = headerSize >= 40 && static_cast<std::int32_t>(le32(dib, 8)) < 0;
    // Overwrites the height field in the copy, 8 bytes into the DIB header: a height of -2 becomes
    // 2. The flip after reading puts the rows back in order.
    if (topDown) {
        const auto h = static_cast<std::uint32_t>(height);
        for (int i = 0; i < 4; ++i)
            file[14 + 8 + i] = static_cast<char>(h >> (8 * i));
    }
    QImage image = readWithReader(file, "BMP", pixelBudget);
    if (topDown)
        image.mirror(false, true);
    return image;
}

ShownPicture decodePicture(const PictureData& p, qint64& pixelBudget)
{
    ShownPicture shown;
    QSizeF headerSize;  // a metafile's own idea of its size
    switch (p.kind) {
    case PictureKind::Png: shown.image = readWithReader(p.data, "PNG", pixelBudget); break;
    case PictureKind::Jpeg: shown.image = readWithReader(p.data, "JPEG", pixelBudget); break;
    case PictureKind::Dib:
        shown.image = decodeDib(std::string_view(p.data.constData(), static_cast<std::size_t>(p.data.size())),
                                pixelBudget);
        break;
    case PictureKind::DeviceBitmap: shown.image = readDeviceBitmap(p, pixelBudget); break;
    case PictureKind::Metafile: {
        MetafilePicture metafile = readMetafile(
            std::string_view(p.data.constData(), static_cast<std::size_t>(p.data.size())), pixelBudget);
        shown.image = std::move(metafile.image);
        headerSize = metafile.size;
        break;
    }
    case PictureKind::Unknown: break;
    }

    // The natural size, used where the writer gave no goal size: bitmaps count
    // in pixels, metafiles in hundredths of a millimetre.
    double naturalW = p.picW, naturalH = p.picH;
    // An inch is 2540 hundredths of a millimetre, so a picW of 2540 becomes 96 pixels. The
    // metafile's own size steps in when either side is missing.
    if (p.kind == PictureKind::Metafile) {
        naturalW = p.picW * 96.0 / 2540.0;
        naturalH = p.picH * 96.0 / 2540.0;
        if ((naturalW <= 0 || naturalH <= 0) && !headerSize.isEmpty()) {
            naturalW = headerSize.width();
            naturalH = headerSize.height();
        }
    }
    // Last resort for any kind: the decoded image's own pixels, replacing both sides together.
    if (!shown.image.isNull() && (naturalW <= 0 || naturalH <= 0)) {
        naturalW = shown.image.width();
        naturalH = shown.image.height();
    }
    // Each side picks its goal separately: a goalW of 1440 twips gives 96 pixels, and a scaleX of
    // 50 then makes it 48.
    double w = p.goalW > 0 ? p.goalW / kTwipsPerPixel : naturalW;
    double h = p.goalH > 0 ? p.goalH / kTwipsPerPixel : naturalH;
    const int scaleX = p.scaleX > 0 ? p.scaleX : 100;
    const int scaleY = p.scaleY > 0 ? p.scaleY : 100;
    // Clamping comes after scaling, so a picture with no usable size still gets a 1 x 1 box.
    shown.size = QSizeF(clampShown(w * scaleX / 100.0), clampShown(h * scaleY / 100.0));
    return shown;
}

} // namespace pladeno::rtf
