// Window shapes from run lists. Small shapes go through QWidget::setMask; on
// X11 large ones are sent with Xlib in chunks that each fit one request.
#include "overlays/shape.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <vector>

#if QT_CONFIG(xcb)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#endif

namespace pladeno {

PixelView ViewOf(const QImage& image)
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

QImage ToPixelWords(const QImage& image)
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

#if QT_CONFIG(xcb)
// Chunks of this many rectangles keep each shape request far below the
// largest request the server takes.
constexpr std::size_t kShapeChunk = 16384;

bool shapeThroughXlib(QWidget& window, const std::vector<Rect>& bands)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // Qt must not re-apply a mask of its own over ours.
    window.clearMask();
    const auto xwindow = static_cast<::Window>(window.winId());
    std::vector<XRectangle> chunk;
    chunk.reserve(std::min(bands.size(), kShapeChunk));
    for (std::size_t start = 0; start < bands.size(); start += kShapeChunk) {
        const std::size_t end = std::min(bands.size(), start + kShapeChunk);
        chunk.clear();
        for (std::size_t i = start; i < end; ++i) {
            const Rect& r = bands[i];
            chunk.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
        }
        XShapeCombineRectangles(display, xwindow, ShapeBounding, 0, 0, chunk.data(), static_cast<int>(chunk.size()),
                                start == 0 ? ShapeSet : ShapeUnion, YXBanded);
    }
    XFlush(display);
    return true;
}
#endif

} // namespace

QRegion ToQRegion(std::span<const Rect> runs)
{
    return regionOfBands(MergeRowsIntoBands(runs));
}

void ApplyWindowShape(QWidget& window, std::span<const Rect> runs)
{
    const std::vector<Rect> bands = MergeRowsIntoBands(runs);
    if (bands.empty()) {
        // An empty mask would mean "no mask"; a single pixel outside the
        // window leaves nothing of it showing.
        window.setMask(QRegion(-1, -1, 1, 1));
        return;
    }
#if QT_CONFIG(xcb)
    if (bands.size() > static_cast<std::size_t>(kLargestQtMask) && shapeThroughXlib(window, bands))
        return;
#endif
    window.setMask(regionOfBands(bands));
}

void ClearWindowShape(QWidget& window)
{
    window.clearMask();
#if QT_CONFIG(xcb)
    // A shape sent through Xlib is unknown to Qt, which therefore keeps it.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr; display && window.testAttribute(Qt::WA_WState_Created)) {
        XShapeCombineMask(display, static_cast<::Window>(window.winId()), ShapeBounding, 0, 0, 0L, ShapeSet);
        XFlush(display);
    }
#endif
}

} // namespace pladeno
