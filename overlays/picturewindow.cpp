// The picture window.
#include "overlays/picturewindow.h"

#include "overlays/shape.h"
#include "overlays/systemcolors.h"

#include <QPainter>

namespace pladeno {

PictureWindow::PictureWindow(QWidget* parent, const QImage& picture, QRect geometry, bool transparent)
    : OverlayWindow(parent, QStringLiteral("frmImage"), false)
{
    setGeometry(geometry);
    image_->setAutoSize(false);
    image_->resize(geometry.size());

    QImage& canvas = image_->canvas();
    if (!canvas.isNull()) {
        // Scaled first with Qt's area-averaging filter, which a painter's
        // bilinear transform is not when shrinking. A picture with an alpha
        // channel lies over the white of the fresh canvas.
        const QImage scaled =
            picture.scaled(geometry.width(), geometry.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), scaled);
    }
    if (transparent)
        cutOutBackground();
}

void PictureWindow::cutOutBackground()
{
    const ColorValue background = image_->pixelColor(0, 0);
    const PixelView bitmap = image_->canvasView();
    const std::optional<BitmapRegion> region = RegionFromBitmap(&bitmap, background, 0, SystemColor);
    if (region)
        ApplyWindowShape(*this, region->rects);
}

} // namespace pladeno
