// Pictures embedded in RTF (\pict): decoding their data from memory into an
// image and working out the size they are shown at.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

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

// Decodes the picture when it is a PNG, a JPEG or a bitmap whose pixel count
// fits in `pixelBudget` (which it then lowers); any other picture, and one
// whose data is broken, becomes an empty box of its size. Never reads a file.
ShownPicture decodePicture(const PictureData& picture, qint64& pixelBudget);

} // namespace pladeno::rtf
