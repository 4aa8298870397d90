// The overlay windows' image control.
#include "overlays/imagecontrol.h"

#include "overlays/shape.h"

#include <QPainter>

namespace pladeno {

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    resize(0, 0);
}

void ImageControl::setPicture(const QImage& picture)
{
    picture_ = toPixelWords(picture);
    // pixelColor reads the picture as 32-bit words, so whatever format arrives, a non-null picture
    // is stored as RGB32.
    if (!picture_.isNull() && picture_.format() != QImage::Format_RGB32)
        picture_ = picture_.convertToFormat(QImage::Format_RGB32);
    if (autoSize_)
        fitToPicture();
    update();
}

void ImageControl::setAutoSize(bool on)
{
    autoSize_ = on;
    if (on)
        fitToPicture();
}

void ImageControl::setStretch(bool on)
{
    stretch_ = on;
    update();
}

void ImageControl::setTransparent(bool on)
{
    transparent_ = on;
    update();
}

void ImageControl::fitToPicture()
{
    // Without a picture the control keeps its size and no signal goes out.
    if (picture_.isNull())
        return;
    resize(picture_.size());
    // Sent after the resize, so a directly connected slot already sees the new size.
    emit resizedToPicture();
}

QImage& ImageControl::canvas()
{
    // Reached only while there is no picture; a later resize of the control does not change a
    // canvas already made. QImage leaves new pixels uninitialised, hence the white fill.
    if (picture_.isNull() && width() > 0 && height() > 0) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        if (!picture_.isNull())
            picture_.fill(Qt::white);
    }
    // The caller draws into it; show what it drew.
    update();
    return picture_;
}

ColorValue ImageControl::pixelColor(int x, int y)
{
    const QImage& surface = canvas();
    // The bounds are those of the canvas, not of the control, which may be larger or smaller.
    if (surface.isNull() || x < 0 || y < 0 || x >= surface.width() || y >= surface.height())
        return 0xFFFFFFFFu;
    return pixelToColor(reinterpret_cast<const std::uint32_t*>(surface.constScanLine(y))[x]);
}

PixelView ImageControl::canvasView()
{
    const QImage& surface = canvas();
    if (surface.isNull())
        return PixelView{nullptr, width(), height(), 0};
    return viewOf(surface);
}

void ImageControl::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    QImage shown = picture_;
    if (transparent_) {
        // Rows count from the top, so in a picture 40 pixels high the key pixel is at (0, 39).
        const QRgb key = picture_.pixel(0, picture_.height() - 1);
        shown = picture_.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            // Only the low 24 bits are compared, leaving the alpha byte out of the match. A
            // matching pixel becomes 0, which is fully transparent in ARGB32; this is done on the
            // copy, so picture_ keeps its colours for the canvas readers.
            for (int x = 0; x < shown.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == (key & 0xFFFFFFu))
                    line[x] = 0;
        }
    }
    if (stretch_)
        painter.drawImage(rect(), shown);
    else
        painter.drawImage(QPoint(0, 0), shown);
}

} // namespace pladeno
