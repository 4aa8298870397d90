/*
 * Builds the pictures of a watched video: the recorded frame, the annotation windows over it, and
 * the pointer, clicks and key caps on top. WindowPainter turns each visit to a frame into a list
 * of window pictures in screen coordinates. tightStage finds the part of the screen that holds
 * them and the video, and outputSize picks the movie's size from it. StageRenderer then composes
 * and scales a scene; the pointer, click and key cap are drawn afterwards on that result, since
 * they work in output pixels.
 */
#include "export/stagerenderer.h"

#include "export/virtualdesktop.h"
#include "annotations/infowindow.h"
#include "demo/annotationfile.h"
#include "overlays/arrowwindow.h"
#include "overlays/picturewindow.h"
#include "overlays/systemcolors.h"
#include "player/playstate.h"
#include "rtf/codepages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pladeno::web {

namespace {

// As the annotation loader bounds them.
constexpr int kLargestSide = 8192;

// The limit to 16 bits keeps later sums of position and size far from overflowing an int.
std::int32_t onScreen(const Coord& c, std::int32_t origin)
{
    return std::clamp(c.onScreen(origin), -32768, 32767);
}

// The grabbed window with what its shape cuts made transparent.
QImage shaped(QWidget& window)
{
    const QImage grabbed = window.grab().toImage();
    QImage out(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // An empty mask means the window has no shape and shows whole; clipping to it would draw
    // nothing.
    if (!window.mask().isEmpty())
        painter.setClipRegion(window.mask());
    painter.drawImage(0, 0, grabbed);
    return out;
}

// The standard arrow pointer, tip at (0, 0), in pixels of a 1:1 screen.
QPainterPath arrowPath()
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, 16);
    path.lineTo(3.6, 12.6);
    path.lineTo(6.2, 18.4);
    path.lineTo(8.6, 17.4);
    path.lineTo(6.1, 11.6);
    path.lineTo(11, 11.6);
    path.closeSubpath();
    return path;
}

} // namespace

// `info` keeps to the state and desktop it is given here, so both must be declared before it. The
// windows are reused from one visit to the next, and what a call does not set may carry over.
struct WindowPainter::Windows {
    PlayState state;
    VirtualDesktop desktop{Size{1024, 768}};
    InfoWindow info{state, desktop};
    ArrowWindow arrow;
};

WindowPainter::WindowPainter(WindowSources sources)
    : sources_(std::move(sources)), windows_(std::make_unique<Windows>())
{
}

WindowPainter::~WindowPainter() = default;

// A negative captionFrame marks a caption that is already UTF-8. Otherwise it is raw bytes,
// decoded by the code page that the annotation file of captionFrame declares.
QString WindowPainter::caption(const FrameVisit& visit, const std::vector<FrameVisit>& visits)
{
    if (visit.captionFrame < 0)
        return QString::fromStdString(visit.caption);
    std::string file;
    // There is no early exit, so the last visit to that frame decides.
    for (const FrameVisit& v : visits)
        if (v.frame == visit.captionFrame)
            file = v.annotationFile;
    // When that frame was not visited with a file, its name is built from this visit's, which is
    // taken to end in its own frame number: for frame 12 and captionFrame 7, "a/12.rtf" loses
    // "12.rtf" and becomes "a/7.rtf".
    if (file.empty() && !visit.annotationFile.empty()) {
        const std::string own = std::to_string(visit.frame) + ".rtf";
        file = visit.annotationFile.substr(0, visit.annotationFile.size() - own.size())
            + std::to_string(visit.captionFrame) + ".rtf";
    }
    const std::string bytes = sources_.annotationBytes && !file.empty() ? sources_.annotationBytes(file) : std::string();
    return rtf::decodedText(visit.caption, rtf::declaredCodePage(bytes));
}

// The layers come out in painting order, lowest first. A visit without an annotation file has
// none, and a picture that is missing or has an empty area is left out.
VisitWindows WindowPainter::windowsOf(const FrameVisit& visit, const std::vector<FrameVisit>& visits, Point origin)
{
    VisitWindows out;
    if (visit.annotationFile.empty())
        return out;
    const std::string bytes = sources_.annotationBytes ? sources_.annotationBytes(visit.annotationFile) : std::string();

    // Pictures first and the arrow over them, as the loader shows them; the
    // information window beneath both, which the player keeps in front of it.
    std::vector<PlacedPicture> over;
    for (const ShownPicture& shown : visit.pictures) {
        const QImage picture = sources_.picture ? sources_.picture(shown.name) : QImage();
        if (picture.isNull())
            continue;
        const QRect geometry(onScreen(shown.place.left, origin.x), onScreen(shown.place.top, origin.y),
                             static_cast<int>(std::clamp<std::int64_t>(shown.place.width, 0, kLargestSide)),
                             static_cast<int>(std::clamp<std::int64_t>(shown.place.height, 0, kLargestSide)));
        if (geometry.isEmpty())
            continue;
        // Transparency is read at a line of the file that placed the picture, which may be another
        // frame's. The visit's own bytes are reused when it is the same file or no source is set.
        const std::string& placing =
            shown.place.file == visit.annotationFile || !sources_.annotationBytes ? bytes
                                                                                : sources_.annotationBytes(shown.place.file);
        PictureWindow window(nullptr, picture, geometry, pictureTransparent(readAnnotationFile(withoutByteOrderMark(placing)), shown.place.line));
        over.push_back(PlacedPicture{geometry.topLeft(), shaped(window)});
    }
    if (visit.arrow && !visit.arrowName.empty()) {
        Windows& w = *windows_;
        w.arrow.place(visit.arrowName, QPoint(onScreen(visit.arrow->left, origin.x), onScreen(visit.arrow->top, origin.y)));
        over.push_back(PlacedPicture{w.arrow.pos(), shaped(w.arrow)});
    }

    if (visit.info) {
        Windows& w = *windows_;
        // A negative infoFrame means that no file gave the window a size, so the designed one is
        // used.
        const Size outer = visit.infoFrame < 0
            ? kInfoDesignedOuter
            : Size{static_cast<std::int32_t>(std::clamp<std::int64_t>(visit.info->width, 0, 32767)),
                   static_cast<std::int32_t>(std::clamp<std::int64_t>(visit.info->height, 0, 32767))};
        const QPoint at(onScreen(visit.info->left, origin.x), onScreen(visit.info->top, origin.y));
        const QSize outerSize(outer.width, outer.height);
        const AnnotationFile file = readAnnotationFile(withoutByteOrderMark(bytes));
        // Without a colour frame nothing is set here, and the reused window is left with the
        // background it had.
        if (visit.colorFrame >= 0)
            w.info.setBackground(toQColor(static_cast<ColorValue>(visit.color)));
        w.info.setMessage(file.bytes);
        out.text = w.info.messageText();
        // The window draws its own frame and caption, as on the desktop.
        w.info.setWindowTitle(caption(visit, visits));
        w.info.resize(outerSize);
        QImage grabbed;
        // A window with an empty size leaves a null image, which paints nothing and does not widen
        // the stage.
        if (!outerSize.isEmpty())
            grabbed = w.info.grab().toImage();
        out.layers.push_back(PlacedPicture{at, grabbed});
        out.infoClient = QRect(at + infoClientArea(outerSize).topLeft(), infoClientSize(outerSize));
    }
    // The information window went in first, so pictures and arrow land on top of it.
    for (PlacedPicture& p : over)
        out.layers.push_back(std::move(p));
    return out;
}

// The smallest rectangle around the video and all windows, cut to the one around video and screen.
// A 640x480 video at (100, 100) and a 200x100 window at (700, 50) span 800x530; an 800x600 screen
// cuts that to 700x530.
QRect tightStage(const std::vector<VisitWindows>& windows, Point origin, Size video, Size screen)
{
    const QRect videoRect(origin.x, origin.y, video.width, video.height);
    QRect stage = videoRect;
    for (const VisitWindows& v : windows)
        for (const PlacedPicture& p : v.layers)
            stage |= QRect(p.at, p.image.size());
    return stage & (videoRect | QRect(0, 0, screen.width, screen.height));
}

// Fits the stage into `wanted` without changing its proportions, enlarging if need be, then
// applies maxWidth. A 1000x700 stage wanted at 640x480 gives 640x448, and a maxWidth of 500 makes
// it 500x350.
Size outputSize(Size stage, std::optional<Size> wanted, int maxWidth)
{
    double width = std::max(1, stage.width);
    double height = std::max(1, stage.height);
    if (wanted && wanted->width > 0 && wanted->height > 0) {
        const double fit = std::min(wanted->width / width, wanted->height / height);
        width *= fit;
        height *= fit;
    }
    if (maxWidth > 0 && width > maxWidth) {
        // The height goes first because the ratio needs the old width.
        height *= maxWidth / width;
        width = maxWidth;
    }
    // Odd sides go up by one, 449 to 450, and no side is below 2; the YUV formats halve the colour
    // planes and need even sides.
    const auto even = [](double side) {
        const int rounded = std::max(2, static_cast<int>(std::lround(side)));
        return rounded + (rounded & 1);
    };
    return Size{even(width), even(height)};
}

StageRenderer::StageRenderer(QRect stage, Point videoOrigin, Size output)
    : stage_(stage), origin_(videoOrigin), output_(output)
{
    // One factor for both directions, the smaller, so the stage always fits. The test below drops
    // differences under 1.5 pixels: 801x601 shown at 802x602 gives about 1.00125, one pixel over
    // the longer side, so the scale becomes 1 and the picture stays sharp.
    scale_ = stage.width() > 0 && stage.height() > 0
        ? std::min(static_cast<double>(output.width) / stage.width(), static_cast<double>(output.height) / stage.height())
        : 1.0;
    // An edge raised to an even side is no reason to scale.
    if (std::abs(scale_ - 1.0) * std::max(stage.width(), stage.height()) < 1.5)
        scale_ = 1.0;
}

QImage StageRenderer::stagePicture(const QImage& frame, const VisitWindows* windows) const
{
    // At least one pixel each way, since a painter cannot draw on a null image.
    QImage picture(std::max(1, stage_.width()), std::max(1, stage_.height()), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // From here on everything is placed in screen coordinates, the stage's corner falling on (0,
    // 0).
    painter.translate(-stage_.left(), -stage_.top());
    painter.drawImage(origin_.x, origin_.y, frame);
    if (windows)
        for (const PlacedPicture& p : windows->layers)
            painter.drawImage(p.at, p.image);
    return picture;
}

// The stage sits at the top left; whatever the output has beyond it, such as the pixel added to
// make a side even, stays black at the right and bottom.
QImage StageRenderer::scene(const QImage& frame, const VisitWindows* windows) const
{
    const QImage staged = stagePicture(frame, windows);
    if (scale_ == 1.0 && staged.size() == QSize(output_.width, output_.height))
        return staged;
    QImage out(output_.width, output_.height, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    if (scale_ == 1.0)
        painter.drawImage(0, 0, staged);
    else
        painter.drawImage(QPoint(0, 0),
                          staged.scaled(static_cast<int>(std::lround(staged.width() * scale_)),
                                        static_cast<int>(std::lround(staged.height() * scale_)),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

QPointF StageRenderer::toOutput(Point screen) const
{
    return QPointF((screen.x - stage_.left()) * scale_, (screen.y - stage_.top()) * scale_);
}

void StageRenderer::drawPointer(QImage& picture, Point screen) const
{
    // Drawn at least at its own size: a pointer shrunk with the stage would
    // be lost.
    const double size = std::max(1.0, scale_);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the one-pixel outline on pixel centres, so that its straight edge is not
    // smeared over two columns.
    painter.translate(toOutput(screen) + QPointF(0.5, 0.5) * size);
    painter.scale(size, size);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(arrowPath());
}

// `progress` runs from 0 to 1 as the ring grows and fades: at 0.5 its radius is 15 and its alpha
// 127, before scaling. The highlight keeps its size and lies beneath the ring.
void StageRenderer::drawClick(QImage& picture, Point screen, double progress, bool highlight) const
{
    const double size = std::max(1.0, scale_);
    // Outside this range the alpha below would leave 0 to 255, which QColor does not accept.
    progress = std::clamp(progress, 0.0, 1.0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF at = toOutput(screen);
    if (highlight) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 221, 0, 110));
        painter.drawEllipse(at, 18 * size, 18 * size);
    }
    const double radius = (5 + 20 * progress) * size;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 170, 0, static_cast<int>(255 * (1 - progress))), 3 * size));
    painter.drawEllipse(at, radius, radius);
}

void StageRenderer::drawKeyCap(QImage& picture, const QString& label) const
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // The scale counts only between 0.75 and 1.5, so the label stays readable on a small stage and
    // modest on a large one: 11 pixels at half size, 15 at full, 23 at double.
    font.setPixelSize(std::max(11, static_cast<int>(std::lround(15 * std::min(1.5, std::max(0.75, scale_))))));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int pad = metrics.height() / 2;
    // At least twice as wide as the text is high, so that a single letter still looks like a key.
    const QSize box(std::max(metrics.horizontalAdvance(label) + 2 * pad, metrics.height() * 2), metrics.height() + pad);
    const QRect cap(QPoint((picture.width() - box.width()) / 2, picture.height() - box.height() - metrics.height()), box);
    painter.setPen(QPen(QColor(64, 64, 64), 1.5));
    painter.setBrush(QColor(248, 248, 248, 235));
    painter.drawRoundedRect(QRectF(cap).adjusted(0.5, 0.5, -0.5, -0.5), pad / 1.5, pad / 1.5);
    painter.setPen(QColor(32, 32, 32));
    painter.drawText(cap, Qt::AlignCenter, label);
}

} // namespace pladeno::web
