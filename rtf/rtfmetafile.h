// Windows metafiles (WMF as \wmetafile, EMF as \emfblip) as word processors
// store pasted pictures in RTF: a record list that mostly wraps one bitmap.
// The reader draws the bitmap records onto a picture of the metafile's size;
// lines, shapes and text records are not drawn.
#pragma once

#include <QImage>
#include <QSizeF>

#include <string_view>

namespace pladeno::rtf {

struct MetafilePicture {
    QImage image;  // null when the metafile draws no bitmap that could be read
    QSizeF size;   // the size its header gives, in 96-dpi pixels; empty when none
};

// Reads a WMF (with or without its placeable header) or an EMF from memory.
// Never reads outside `bytes`; the bitmaps and the picture they are drawn on
// count against `pixelBudget`, which it lowers. Anything else, or a broken
// metafile, gives a null image.
MetafilePicture readMetafile(std::string_view bytes, qint64& pixelBudget);

} // namespace pladeno::rtf
