// The pictures of a watched video: the player's own windows (information
// window, arrow window, picture windows) made offscreen and grabbed with
// their shapes, the video frame beneath them on the stage, and the pointer,
// a click and a typed key drawn over the result at its final size, as
// vectors, so that they are sharp whatever the scale.
#pragma once

#include "demo/playthrough.h"
#include "base/geometry.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "overlays/windowframe.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pladeno::web {

// The outer size of the information window before a block sizes it: its
// designed inside of 219 x 117 in the frame the player draws.
inline constexpr Size kInfoDesignedOuter{219 + 2 * kInfoFrameSide, 117 + kInfoCaptionHeight + kInfoFrameSide};

// A picture placed on the screen, with alpha where the window's shape cuts.
struct PlacedPicture {
    QPoint at;
    QImage image; // Format_ARGB32_Premultiplied
};

// What one visit shows over the video, bottom to top.
struct VisitWindows {
    std::vector<PlacedPicture> layers;
    QRect infoClient;  // the information window's inside on the screen, empty when not shown
    QString text;      // the message as the window shows it, paragraphs on lines of their own
};

// What the windows are made from, beyond the visit's values.
struct WindowSources {
    // The annotation file's bytes by path; empty when unreadable.
    std::function<std::string(const std::string& path)> annotationBytes;
    // A picture file's content by the name an annotation gives; null when none.
    std::function<QImage(const std::string& name)> picture;
};

// Makes the player's windows for a visit and grabs them. Needs a
// QApplication (the offscreen platform will do); the windows are never
// shown on a screen.
class WindowPainter {
public:
    explicit WindowPainter(WindowSources sources);
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;

    // `origin` is the video's top left corner on the screen.
    VisitWindows windowsOf(const FrameVisit& visit, const std::vector<FrameVisit>& visits, Point origin);

    // The caption as the title bar shows it: decoded in the code page the
    // annotation that set it declares.
    QString caption(const FrameVisit& visit, const std::vector<FrameVisit>& visits);

private:
    struct Windows;
    WindowSources sources_;
    std::unique_ptr<Windows> windows_;
};

// The smallest rectangle (screen coordinates) holding the video and every
// window, arrow and picture the visits show, kept within what the screen
// and the video cover.
QRect tightStage(const std::vector<VisitWindows>& windows, Point origin, Size video, Size screen);

// The stage at its output size: scale, and where the stage's pixels go.
class StageRenderer {
public:
    // `stage` in screen coordinates; `output` the picture's size (the stage
    // scaled to fit, any extra edge black).
    StageRenderer(QRect stage, Point videoOrigin, Size output);

    Size output() const { return output_; }
    double scale() const { return scale_; }

    // The video frame on the stage with the windows over it, at the output size.
    QImage scene(const QImage& frame, const VisitWindows* windows) const;
    // The same at the stage's own size.
    QImage stagePicture(const QImage& frame, const VisitWindows* windows) const;

    // The pointer's arrow with its tip at `screen`.
    void drawPointer(QImage& picture, Point screen) const;
    // A click at `screen`, `progress` 0..1 through its showing.
    void drawClick(QImage& picture, Point screen, double progress, bool highlight) const;
    // A key cap naming the key, at the bottom of the picture.
    void drawKeyCap(QImage& picture, const QString& label) const;

    // Where a screen point lands on the output picture.
    QPointF toOutput(Point screen) const;

private:
    QRect stage_;
    Point origin_;
    Size output_;
    double scale_ = 1.0;
};

// The output size for a stage: `wanted` (fitted, keeping the stage's
// shape) or the stage itself; never wider than `maxWidth` when positive;
// even sides.
Size outputSize(Size stage, std::optional<Size> wanted, int maxWidth);

} // namespace pladeno::web
