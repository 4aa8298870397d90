// Window shapes from run lists. Small shapes go through QWidget::setMask; on
// X11 large ones are sent with Xlib in chunks that each fit one request.
#include "overlays/shape.h"

#include "platform/x11.h"

#include <QRect>
#include <QWidget>

#include <vector>

namespace pladeno {

PixelView viewOf(const QImage& image)
{
    PixelView view;
    view.width = image.width();
    view.height = image.height();
    if (image.isNull() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return view;
    view.pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
    view.stride = image.bytesPerLine() / 4;
    return view;
}

QImage toPixelWords(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

namespace {

std::vector<QRect> toQRects(const std::vector<Rect>& bands)
{
    std::vector<QRect> rects;
    rects.reserve(bands.size());
    for (const Rect& r : bands)
        rects.emplace_back(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    return rects;
}

QRegion regionOfBands(const std::vector<Rect>& bands)
{
    QRegion region;
    if (bands.empty())
        return region;
    const std::vector<QRect> rects = toQRects(bands);
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}


} // namespace

QRegion toQRegion(std::span<const Rect> runs)
{
    return regionOfBands(mergeRowsIntoBands(runs));
}

void applyWindowShape(QWidget& window, std::span<const Rect> runs)
{
    const std::vector<Rect> bands = mergeRowsIntoBands(runs);
    if (bands.empty()) {
        // An empty mask would mean "no mask"; a single pixel outside the
        // window leaves nothing of it showing.
        window.setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    if (bands.size() > static_cast<std::size_t>(kLargestQtMask) && setX11Shape(window, bands))
        return;
    window.setMask(regionOfBands(bands));
}

void clearWindowShape(QWidget& window)
{
    window.clearMask();
    // A shape sent through Xlib is unknown to Qt, which therefore keeps it.
    clearX11Shape(window);
}

} // namespace pladeno
