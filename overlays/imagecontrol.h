// The image control of the overlay windows: a picture shown at
// the control's top left corner, optionally sizing the control to it,
// stretching it, or leaving out the colour of its bottom left pixel; and a
// drawing surface its owner can paint into.
#pragma once

#include "overlays/regions.h"

#include <QImage>
#include <QWidget>

namespace pladeno {

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent);

    // Replaces the picture (kept as QImage::Format_RGB32). With AutoSize on,
    // the control takes the picture's size.
    void setPicture(const QImage& picture);
    bool hasPicture() const { return !picture_.isNull(); }

    // Turning AutoSize on sizes the control to its picture at once.
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    // The picture is drawn scaled to the control.
    void setStretch(bool on);
    // The picture is drawn without the colour of its bottom left pixel.
    void setTransparent(bool on);

    // The drawing surface: the picture. Without one, a white picture of the
    // control's size is made first (which is a null image when the control
    // has no area or the memory for it cannot be had).
    QImage& canvas();

    // The colour value of canvas pixel (x, y), or 0xFFFFFFFF (no colour) when
    // the point lies outside the canvas.
    ColorValue pixelColor(int x, int y);

    // The canvas as pixel words, for the region builders. A canvas that could
    // not be made shows as one of the control's size without pixel memory.
    PixelView canvasView();

signals:
    void resizedToPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToPicture();

    QImage picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
};

} // namespace pladeno
