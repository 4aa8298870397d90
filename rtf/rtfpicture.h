// Pictures embedded in RTF (\pict): decoding their data from memory into an
// image and working out the size they are shown at.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string_view>

namespace pladeno::rtf {

enum class PictureKind { Unknown, Png, Jpeg, Dib, DeviceBitmap, Metafile };

struct PictureData {
    PictureKind kind = PictureKind::Unknown;
    QByteArray data;
    int picW = 0, picH = 0;          // pixels for bitmaps, 0.01 mm for metafiles
    int goalW = 0, goalH = 0;        // twips
    int scaleX = 100, scaleY = 100;  // percent
    int bitsPerPixel = 1, widthBytes = 0;
};

struct ShownPicture {
    QImage image;  // null when the picture is shown as an empty box
    QSizeF size;   // pixels on screen, always at least 1 x 1
};

// Decodes a device-independent bitmap (a BMP file without its file header)
// whose pixel count fits in `pixelBudget`, which it then lowers. The pixels
// start at `bitsAt` when given, else right after the header and its colours.
// A null image for anything broken.
QImage decodeDib(std::string_view dib, qint64& pixelBudget, std::optional<std::uint32_t> bitsAt = {});

// Decodes the picture when it is a PNG, a JPEG, a bitmap or a metafile's bitmaps whose pixel count
// fits in `pixelBudget` (which it then lowers); any other picture, and one
// whose data is broken, becomes an empty box of its size. Never reads a file.
ShownPicture decodePicture(const PictureData& picture, qint64& pixelBudget);

} // namespace pladeno::rtf
