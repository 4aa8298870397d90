#include "rtf/rtfmetafile.h"

#include "rtf/rtfpicture.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pladeno::rtf {
namespace {

constexpr int kMaxBitmaps = 64;           // drawn per metafile
constexpr double kMaxSide = 4000.0;       // pixels per side of the drawn picture
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Little-endian fields of a byte range; anything past its end reads as 0.
class Bytes {
public:
    explicit Bytes(std::string_view d) : d_(d) {}
    std::size_t size() const { return d_.size(); }
    std::string_view view() const { return d_; }
    bool has(std::size_t at, std::size_t n) const { return at <= d_.size() && d_.size() - at >= n; }

    std::uint16_t u16(std::size_t at) const
    {
        return has(at, 2) ? static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8) : 0;
    }
    std::uint32_t u32(std::size_t at) const
    {
        return has(at, 4) ? byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | std::uint32_t(byte(at + 3)) << 24 : 0;
    }
    int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::int64_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    std::string_view sub(std::size_t at, std::size_t n) const { return has(at, n) ? d_.substr(at, n) : std::string_view(); }

private:
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(d_[at]); }
    std::string_view d_;
};

// The part of a bitmap a record draws, as written: its values are not yet
// known to make a rectangle.
struct SourceArea {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// One bitmap record: where it draws, in the metafile's units, and which part
// of its bitmap.
struct Placement {
    QRectF dest;     // may have a negative width or height: drawn mirrored
    SourceArea source;  // in the bitmap's own pixels
    std::string dib; // header, colours and pixels
    std::optional<std::uint32_t> bitsAt;
};

// The part of the bitmap a record names. Source rows of a bottom-up bitmap
// count from its last row.
QRect sourceRect(const QImage& image, bool bottomUp, const SourceArea& area)
{
    const std::int64_t x = area.x, y = area.y, w = area.width, h = area.height;
    const QRect whole = image.rect();
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > whole.width() || y + h > whole.height())
        return whole;
    const std::int64_t top = bottomUp ? whole.height() - y - h : y;
    return QRect(static_cast<int>(x), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

bool isBottomUp(std::string_view dib)
{
    const Bytes b(dib);
    return b.u32(0) == 12 || b.s32(8) > 0;
}

// Draws the placements on a transparent picture covering `bounds` (grown to
// what they cover, with `grow`), at the resolution of the largest bitmap.
// With one bitmap that fills the bounds, that is the bitmap itself.
QImage compose(std::vector<Placement>& placements, QRectF bounds, bool grow, qint64& pixelBudget)
{
    struct Decoded {
        QImage image;
        QRect source;
        QRectF dest;
    };
    std::vector<Decoded> decoded;
    for (Placement& p : placements) {
        QImage image = decodeDib(p.dib, pixelBudget, p.bitsAt);
        if (image.isNull())
            continue;
        const QRect source = sourceRect(image, isBottomUp(p.dib), p.source);
        decoded.push_back(Decoded{std::move(image), source, p.dest});
    }
    if (decoded.empty())
        return {};
    QRectF covered;
    for (const Decoded& d : decoded)
        covered |= d.dest.normalized();
    if (!bounds.isValid() || bounds.isEmpty())
        bounds = covered;
    else if (grow)
        bounds |= covered;
    if (!bounds.isValid() || bounds.isEmpty())
        return {};

    const Decoded& largest = *std::max_element(decoded.begin(), decoded.end(), [](const Decoded& a, const Decoded& b) {
        return qint64(a.source.width()) * a.source.height() < qint64(b.source.width()) * b.source.height();
    });
    if (decoded.size() == 1 && largest.dest.normalized() == bounds && largest.dest.width() > 0
        && largest.dest.height() > 0 && largest.source.width() <= kMaxSide && largest.source.height() <= kMaxSide)
        return largest.image.copy(largest.source);

    const QRectF largestDest = largest.dest.normalized();
    double scaleX = largestDest.width() > 0 ? largest.source.width() / largestDest.width() : 1.0;
    double scaleY = largestDest.height() > 0 ? largest.source.height() / largestDest.height() : 1.0;
    double w = bounds.width() * scaleX, h = bounds.height() * scaleY;
    // A picture too large for its side or for what is left of the budget is
    // drawn smaller.
    double shrink = std::min({1.0, kMaxSide / w, kMaxSide / h});
    if (w * h * shrink * shrink > static_cast<double>(pixelBudget))
        shrink = std::min(shrink, std::sqrt(static_cast<double>(pixelBudget) / (w * h)));
    scaleX *= shrink;
    scaleY *= shrink;
    const int width = static_cast<int>(std::ceil(bounds.width() * scaleX - 1e-6));
    const int height = static_cast<int>(std::ceil(bounds.height() * scaleY - 1e-6));
    if (width <= 0 || height <= 0 || qint64(width) * height > pixelBudget)
        return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    pixelBudget -= qint64(width) * height;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Decoded& d : decoded) {
        QImage source = d.image.copy(d.source);
        source.mirror(d.dest.width() < 0, d.dest.height() < 0);
        const QRectF dest = d.dest.normalized();
        painter.drawImage(QRectF((dest.x() - bounds.x()) * scaleX, (dest.y() - bounds.y()) * scaleY,
                                 dest.width() * scaleX, dest.height() * scaleY),
                          source);
    }
    painter.end();
    return canvas;
}

// --- WMF ---

enum WmfFunction : std::uint16_t {
    WmfEof = 0x0000,
    WmfSetWindowOrg = 0x020B,
    WmfSetWindowExt = 0x020C,
    WmfDibBitBlt = 0x0940,
    WmfDibStretchBlt = 0x0B41,
    WmfSetDibToDev = 0x0D33,
    WmfStretchDib = 0x0F43,
};

// A record of `function` that carries a bitmap: one without has exactly the
// words its parameters take.
bool carriesBitmap(std::uint16_t function, std::uint32_t words)
{
    return words != static_cast<std::uint32_t>((function >> 8) + 3);
}

MetafilePicture readWmf(const Bytes& all, qint64& pixelBudget)
{
    MetafilePicture result;
    std::size_t start = 0;
    QRectF placeableBounds;
    if (all.u32(0) == kPlaceableKey) {
        const int left = all.s16(6), top = all.s16(8), right = all.s16(10), bottom = all.s16(12);
        const int inch = all.u16(14);
        placeableBounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        if (inch > 0)
            result.size = QSizeF(placeableBounds.width() * 96.0 / inch, placeableBounds.height() * 96.0 / inch);
        start = 22;
    }
    const std::uint16_t type = all.u16(start);
    const std::uint16_t headerWords = all.u16(start + 2);
    if ((type != 1 && type != 2) || headerWords != 9 || !all.has(start, 18))
        return result;

    std::optional<QPointF> windowOrg;
    std::optional<QSizeF> windowExt;
    std::vector<Placement> placements;
    for (std::size_t at = start + 18; all.has(at, 6);) {
        const std::uint32_t words = all.u32(at);
        const std::uint16_t function = all.u16(at + 4);
        if (words < 3 || function == WmfEof || !all.has(at, std::size_t(words) * 2))
            break;
        const Bytes r(all.sub(at, std::size_t(words) * 2));
        at += std::size_t(words) * 2;
        switch (function) {
        case WmfSetWindowOrg: windowOrg = QPointF(r.s16(8), r.s16(6)); continue;
        case WmfSetWindowExt: windowExt = QSizeF(r.s16(8), r.s16(6)); continue;
        default: break;
        }
        if (int(placements.size()) >= kMaxBitmaps || !carriesBitmap(function, words))
            continue;
        Placement p;
        std::size_t dibAt = 0;
        switch (function) {
        case WmfStretchDib:
            p.source = SourceArea{r.s16(18), r.s16(16), r.s16(14), r.s16(12)};
            p.dest = QRectF(r.s16(26), r.s16(24), r.s16(22), r.s16(20));
            dibAt = 28;
            break;
        case WmfDibStretchBlt:
            p.source = SourceArea{r.s16(16), r.s16(14), r.s16(12), r.s16(10)};
            p.dest = QRectF(r.s16(24), r.s16(22), r.s16(20), r.s16(18));
            dibAt = 26;
            break;
        case WmfDibBitBlt:
            p.source = SourceArea{r.s16(12), r.s16(10), r.s16(16), r.s16(14)};
            p.dest = QRectF(r.s16(20), r.s16(18), r.s16(16), r.s16(14));
            dibAt = 22;
            break;
        case WmfSetDibToDev:
            p.source = SourceArea{r.s16(14), r.s16(12), r.s16(18), r.s16(16)};
            p.dest = QRectF(r.s16(22), r.s16(20), r.s16(18), r.s16(16));
            dibAt = 24;
            break;
        default: continue;
        }
        if (!r.has(dibAt, 12))
            continue;
        p.dib = std::string(r.view().substr(dibAt));
        placements.push_back(std::move(p));
    }

    QRectF bounds;
    if (windowExt && !windowExt->isEmpty())
        bounds = QRectF(windowOrg.value_or(QPointF()), *windowExt);
    else if (windowExt)
        // An extent with a negative side flips the picture's axis.
        bounds = QRectF(windowOrg.value_or(QPointF()), *windowExt).normalized();
    else if (!placeableBounds.isEmpty())
        bounds = placeableBounds;
    // The window is where the picture is: GDI clips what lies outside it.
    result.image = compose(placements, bounds, false, pixelBudget);
    return result;
}

// --- EMF ---

enum EmfRecord : std::uint32_t {
    EmfHeader = 1,
    EmfEof = 14,
    EmfBitBlt = 76,
    EmfStretchBlt = 77,
    EmfSetDiBitsToDevice = 80,
    EmfStretchDiBits = 81,
};

// An inclusive rectangle of device units, as EMF writes bounds.
QRectF inclusiveRect(const Bytes& r, std::size_t at)
{
    const std::int64_t left = r.s32(at), top = r.s32(at + 4), right = r.s32(at + 8), bottom = r.s32(at + 12);
    if (right < left || bottom < top || right - left > 1'000'000 || bottom - top > 1'000'000)
        return {};
    return QRectF(double(left), double(top), double(right - left + 1), double(bottom - top + 1));
}

// The bitmap of a record: its header and colours at offBmi, its pixels at
// offBits, joined into one bitmap.
bool takeBitmap(const Bytes& r, std::size_t fieldsAt, Placement& p)
{
    const std::uint32_t offBmi = r.u32(fieldsAt), cbBmi = r.u32(fieldsAt + 4);
    const std::uint32_t offBits = r.u32(fieldsAt + 8), cbBits = r.u32(fieldsAt + 12);
    if (cbBmi < 12 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return false;
    p.dib.assign(r.sub(offBmi, cbBmi));
    p.dib.append(r.sub(offBits, cbBits));
    p.bitsAt = cbBmi;
    return true;
}

// How logical units become device units: the world transform, then the map
// mode with the window and viewport.
struct EmfMapping {
    std::uint32_t mode = 1;  // MM_TEXT
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
};

class EmfMapper {
public:
    // `pixelsPerMm`: the reference device's, for the metric map modes.
    explicit EmfMapper(QSizeF pixelsPerMm) : pixelsPerMm_(pixelsPerMm) {}

    void record(std::uint32_t type, const Bytes& r)
    {
        EmfMapping& m = state_;
        switch (type) {
        case 9: m.windowExt = QSizeF(double(r.s32(8)), double(r.s32(12))); break;
        case 10: m.windowOrg = QPointF(double(r.s32(8)), double(r.s32(12))); break;
        case 11: m.viewportExt = QSizeF(double(r.s32(8)), double(r.s32(12))); break;
        case 12: m.viewportOrg = QPointF(double(r.s32(8)), double(r.s32(12))); break;
        case 17: m.mode = r.u32(8); break;
        case 33:  // SaveDC
            if (saved_.size() < 64)
                saved_.push_back(state_);
            break;
        case 34: {  // RestoreDC, a negative count back
            const std::int64_t back = r.s32(8);
            if (back < 0 && std::size_t(-back) <= saved_.size()) {
                saved_.resize(saved_.size() - std::size_t(-back - 1));
                state_ = saved_.back();
                saved_.pop_back();
            }
            break;
        }
        case 35: m.world = transformAt(r, 8); break;
        case 36:
            switch (r.u32(32)) {
            case 1: m.world = QTransform(); break;
            case 2: m.world = transformAt(r, 8) * m.world; break;
            case 3: m.world = m.world * transformAt(r, 8); break;
            case 4: m.world = transformAt(r, 8); break;
            default: break;
            }
            break;
        default: break;
        }
    }

    QPointF map(QPointF logical) const
    {
        const EmfMapping& m = state_;
        const QPointF page = m.world.map(logical) - m.windowOrg;
        double sx = 1, sy = 1;
        switch (m.mode) {
        case 2: sx = 0.1; sy = -0.1; break;          // MM_LOMETRIC
        case 3: sx = 0.01; sy = -0.01; break;        // MM_HIMETRIC
        case 4: sx = 0.254; sy = -0.254; break;      // MM_LOENGLISH
        case 5: sx = 0.0254; sy = -0.0254; break;    // MM_HIENGLISH
        case 6: sx = 25.4 / 1440; sy = -25.4 / 1440; break;  // MM_TWIPS
        case 7:
        case 8:
            if (m.windowExt.width() != 0 && m.windowExt.height() != 0) {
                sx = m.viewportExt.width() / m.windowExt.width();
                sy = m.viewportExt.height() / m.windowExt.height();
            }
            break;
        default: break;
        }
        if (m.mode >= 2 && m.mode <= 6) {
            sx *= pixelsPerMm_.width();
            sy *= pixelsPerMm_.height();
        }
        return QPointF(page.x() * sx, page.y() * sy) + m.viewportOrg;
    }

    // The rectangle from (x, y) spanning (w, h) logical units, in device
    // units; a side that comes out negative means drawn mirrored.
    QRectF map(double x, double y, double w, double h) const
    {
        const QPointF a = map(QPointF(x, y)), b = map(QPointF(x + w, y + h));
        return QRectF(a, b);
    }

private:
    static QTransform transformAt(const Bytes& r, std::size_t at)
    {
        auto f = [&](int i) {
            const std::uint32_t bits = r.u32(at + std::size_t(i) * 4);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            return std::isfinite(v) && std::abs(v) < 1e7f ? double(v) : 0.0;
        };
        return QTransform(f(0), f(1), f(2), f(3), f(4), f(5));
    }

    QSizeF pixelsPerMm_;
    EmfMapping state_;
    std::vector<EmfMapping> saved_;
};

MetafilePicture readEmf(const Bytes& all, qint64& pixelBudget)
{
    MetafilePicture result;
    const QRectF bounds = inclusiveRect(all, 8);
    const std::int64_t frameW = all.s32(32) - all.s32(24), frameH = all.s32(36) - all.s32(28);
    if (frameW > 0 && frameH > 0)
        result.size = QSizeF(double(frameW) * 96.0 / 2540.0, double(frameH) * 96.0 / 2540.0);
    const std::int64_t devW = all.s32(72), devH = all.s32(76), mmW = all.s32(80), mmH = all.s32(84);
    EmfMapper mapper(devW > 0 && devH > 0 && mmW > 0 && mmH > 0
                         ? QSizeF(double(devW) / double(mmW), double(devH) / double(mmH))
                         : QSizeF(96 / 25.4, 96 / 25.4));

    std::vector<Placement> placements;
    for (std::size_t at = 0; all.has(at, 8);) {
        const std::uint32_t type = all.u32(at), size = all.u32(at + 4);
        if (size < 8 || size % 4 != 0 || !all.has(at, size) || type == EmfEof)
            break;
        const Bytes r(all.sub(at, size));
        at += size;
        if (r.has(0, 16))
            mapper.record(type, r);
        if (int(placements.size()) >= kMaxBitmaps)
            continue;
        Placement p;
        QRectF dest;
        bool taken = false;
        switch (type) {
        case EmfStretchDiBits:
            if (!r.has(0, 80))
                continue;
            dest = mapper.map(double(r.s32(24)), double(r.s32(28)), double(r.s32(72)), double(r.s32(76)));
            p.source = SourceArea{r.s32(32), r.s32(36), r.s32(40), r.s32(44)};
            taken = takeBitmap(r, 48, p);
            break;
        case EmfSetDiBitsToDevice:
            if (!r.has(0, 76))
                continue;
            dest = mapper.map(double(r.s32(24)), double(r.s32(28)), double(r.s32(40)), double(r.s32(44)));
            p.source = SourceArea{r.s32(32), r.s32(36), r.s32(40), r.s32(44)};
            taken = takeBitmap(r, 48, p);
            break;
        case EmfBitBlt:
        case EmfStretchBlt: {
            const bool stretch = type == EmfStretchBlt;
            if (!r.has(0, stretch ? 108 : 100))
                continue;
            dest = mapper.map(double(r.s32(24)), double(r.s32(28)), double(r.s32(32)), double(r.s32(36)));
            const std::int64_t srcW = stretch ? r.s32(100) : r.s32(32);
            const std::int64_t srcH = stretch ? r.s32(104) : r.s32(36);
            p.source = SourceArea{r.s32(44), r.s32(48), srcW, srcH};
            // Without a bitmap it only fills with a brush.
            taken = takeBitmap(r, 84, p);
            break;
        }
        default: continue;
        }
        if (!taken)
            continue;
        // A mapping that makes nothing of the rectangle leaves the record's
        // own bounds, which are in device units already.
        if (dest.normalized().isEmpty() || std::abs(dest.width()) > 1e6 || std::abs(dest.height()) > 1e6)
            dest = inclusiveRect(r, 8);
        if (dest.isEmpty())
            continue;
        p.dest = dest;
        placements.push_back(std::move(p));
    }
    // Writers disagree on the reference device: LibreOffice's header bounds
    // count other pixels than the 96 an inch it maps its drawing to. What the
    // bitmaps cover is shown whole.
    result.image = compose(placements, bounds, true, pixelBudget);
    return result;
}

} // namespace

MetafilePicture readMetafile(std::string_view bytes, qint64& pixelBudget)
{
    const Bytes all(bytes);
    if (all.u32(0) == EmfHeader && all.u32(40) == kEmfSignature)
        return readEmf(all, pixelBudget);
    return readWmf(all, pixelBudget);
}

} // namespace pladeno::rtf
