// The picture window.
#include "overlays/picturewindow.h"

#include "overlays/shape.h"

#include <QPainter>

#include <vector>

namespace pladeno {

namespace {

// A scaled pixel shows when at least half of what it was made of showed.
constexpr int kShownAlpha = 128;

// The picture with what must not show made transparent: its own transparent
// pixels and, with `keyed`, every pixel of the colour of its top left pixel.
// Cut at the picture's own size, so that scaling blends the kept pixels with
// nothing rather than with the key colour or a background.
QImage withoutBackground(const QImage& picture, bool keyed)
{
    QImage cut = picture.convertToFormat(QImage::Format_ARGB32);
    if (!keyed || cut.isNull())
        return cut;
    const QRgb key = cut.pixel(0, 0);
    for (int y = 0; y < cut.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(cut.scanLine(y));
        for (int x = 0; x < cut.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return cut;
}

} // namespace

QImage shownPicture(const QImage& picture, QSize size, bool transparent)
{
    if (size.isEmpty() || picture.isNull())
        return QImage();
    if (!transparent && !picture.hasAlphaChannel()) {
        // Qt's area-averaging filter, which a painter's bilinear transform is
        // not when shrinking.
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    }
    // Scaled premultiplied, so that transparent neighbours lend no colour;
    // then straight colour again, which a kept edge pixel shows whole.
    QImage scaled = withoutBackground(picture, transparent)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x)
            line[x] = qAlpha(line[x]) >= kShownAlpha ? (line[x] | 0xFF000000u) : 0u;
    }
    return scaled;
}

PictureWindow::PictureWindow(QWidget* parent, const QImage& picture, QRect geometry, bool transparent)
    : OverlayWindow(parent, QStringLiteral("frmImage"), false)
{
    setGeometry(geometry);
    image_->setAutoSize(false);
    image_->resize(geometry.size());

    if (geometry.isEmpty()) {
        // The X server still shows a window of at least one pixel.
        applyWindowShape(*this, {});
        return;
    }
    QImage& canvas = image_->canvas();
    if (canvas.isNull())
        return;
    const QImage shown = shownPicture(picture, geometry.size(), transparent);
    const bool shaped = transparent || picture.hasAlphaChannel();
    if (!shaped) {
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), shown);
        return;
    }
    const QRgb key = transparent && !picture.isNull() ? picture.pixel(0, 0) : qRgb(255, 255, 255);
    if (shown.size() != canvas.size())
        return;
    std::vector<Rect> runs;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        int runStart = -1;
        for (int x = 0; x <= shown.width(); ++x) {
            const bool kept = x < shown.width() && qAlpha(from[x]) != 0;
            if (x < shown.width())
                // What is cut keeps the key colour, as the canvas's corner tells.
                to[x] = kept ? from[x] : (key | 0xFF000000u);
            if (kept && runStart < 0)
                runStart = x;
            if (!kept && runStart >= 0) {
                runs.push_back(Rect{runStart, y, x, y + 1});
                runStart = -1;
            }
        }
    }
    applyWindowShape(*this, runs);
}

} // namespace pladeno
