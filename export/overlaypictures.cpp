#include "export/overlaypictures.h"

#include "overlays/builtinbitmaps.h"
#include "overlays/regions.h"
#include "overlays/shape.h"
#include "overlays/systemcolors.h"

#include <QPainter>

#include <optional>

namespace pladeno::web {

namespace {

// A scaled pixel shows when at least half of what it was made of showed,
// as on the picture window.
constexpr int kShownAlpha = 128;

// `image` in ARGB32 with every pixel outside the region's runs transparent.
QImage keepRuns(const QImage& image, const std::vector<Rect>& runs)
{
    QImage cut(image.size(), QImage::Format_ARGB32);
    cut.fill(Qt::transparent);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (const Rect& run : runs) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(run.top));
        auto* to = reinterpret_cast<QRgb*>(cut.scanLine(run.top));
        for (int x = run.left; x < run.right; ++x)
            to[x] = from[x];
    }
    return cut;
}

// The region of the pixels that differ from the top left one, as the
// picture window's shaping builds it (tolerance 0).
std::optional<std::vector<Rect>> shapeRuns(const QImage& picture)
{
    const QImage words = toPixelWords(picture);
    const PixelView view = viewOf(words);
    const ColorValue key = pixelToColor(view.pixels ? view.row(0)[0] : 0);
    std::optional<BitmapRegion> region = regionFromBitmap(&view, key, 0, systemColorValue);
    if (!region)
        return std::nullopt;
    return std::move(region->rects);
}

} // namespace

QImage arrowPicture(std::string_view name)
{
    const QImage bitmap = loadBuiltinBitmap(name);
    // The arrow window cuts every pixel of its top left pixel's colour;
    // for a window of its picture's size that is the same set as the
    // bitmap region with tolerance 0.
    const std::optional<std::vector<Rect>> runs = shapeRuns(bitmap);
    return runs ? keepRuns(bitmap, *runs) : bitmap.convertToFormat(QImage::Format_ARGB32);
}

QImage windowPicture(const QImage& picture, int width, int height, bool transparent)
{
    if (width <= 0 || height <= 0)
        return {};
    const QSize size(width, height);
    if (!transparent && !picture.hasAlphaChannel()) {
        QImage canvas(size, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return canvas;
    }
    // Cut at the picture's own size, then scaled premultiplied, so that
    // neither the key colour nor a background blends into what shows.
    QImage cut = picture.convertToFormat(QImage::Format_ARGB32);
    if (transparent) {
        if (const std::optional<std::vector<Rect>> runs = shapeRuns(picture)) {
            QImage kept = keepRuns(cut, *runs);
            // The picture's own transparent pixels stay transparent too.
            for (int y = 0; y < kept.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(kept.scanLine(y));
                const auto* own = reinterpret_cast<const QRgb*>(cut.constScanLine(y));
                for (int x = 0; x < kept.width(); ++x)
                    if (qAlpha(own[x]) == 0)
                        line[x] = 0;
            }
            cut = kept;
        }
    }
    QImage scaled = cut.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x)
            line[x] = qAlpha(line[x]) >= kShownAlpha ? (line[x] | 0xFF000000u) : 0u;
    }
    return scaled;
}

} // namespace pladeno::web
