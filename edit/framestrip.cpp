/*
 * Draws a video's frames as a strip of thumbnails with coloured marks and turns mouse input into a
 * chosen frame. The view is two numbers, first_ (the frame at x 0, possibly fractional) and
 * framesPerPixel_, and frameAt and xOf convert between frames and pixels through them. Painting
 * does not decode: it draws what thumbnails_ holds, puts missing frames in wanted_ and starts a
 * timer, whose handler decodes a few and repaints, so the two take turns until nothing in view is
 * missing. Until showFrames has run, project_ is null and frames_ is 0, which painting, scrubbing
 * and decoding check for.
 */
#include "edit/framestrip.h"

#include "base/errors.h"
#include "edit/demoproject.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pladeno::edit {

namespace {

// The rows of the strip, top to bottom: the visits' marks, the pictures,
// the recorded keys.
constexpr int kMarkRow = 14;
constexpr int kThumbnailHeight = 40;
constexpr int kKeyRow = 8;
// 14 + 40 + 8 = 62 pixels. The vertical size policy is fixed, so the rows drawn from these
// constants fill the widget exactly.
constexpr int kHeight = kMarkRow + kThumbnailHeight + kKeyRow;

// The closest zoom: a frame as wide as a thumbnail at most.
constexpr double kFewestFramesPerPixel = 1.0 / 64;
// Zoomed out as far as it goes: the whole video across the strip.
constexpr double kWhole = 1e12;
// Pictures decoded per turn of the event loop, so that typing never waits
// on more than a couple of frames.
constexpr int kDecodedPerTurn = 2;
// Pictures kept beyond those in view before the far ones are dropped.
constexpr std::size_t kKeptThumbnails = 400;

QColor markColor(StripMarkKind kind)
{
    switch (kind) {
    case StripMarkKind::Message: return QColor(230, 120, 0);
    case StripMarkKind::SpaceStep: return QColor(40, 160, 60);
    case StripMarkKind::KeyStep: return QColor(40, 110, 230);
    case StripMarkKind::ClickStep: return QColor(220, 40, 40);
    case StripMarkKind::QuitStep: return QColor(140, 60, 180);
    case StripMarkKind::Annotated: return QColor(230, 120, 0);
    case StripMarkKind::RecordedKey: return QColor(0, 170, 190);
    }
    return Qt::gray;
}

// Each kind a shape of its own as well as a colour, for authors who do not
// tell the colours apart.
void drawMark(QPainter& painter, StripMarkKind kind, int x)
{
    const QColor color = markColor(kind);
    painter.setPen(QPen(color.darker(150), 1));
    painter.setBrush(color);
    const int top = 2;
    const int side = kMarkRow - 4;
    // A square of 10 pixels centred on x within the mark row: x 100 gives 95 to 105 across and 2
    // to 12 down.
    const QRectF box(x - side / 2.0, top, side, side);
    switch (kind) {
    case StripMarkKind::Message: {
        QPainterPath triangle;
        triangle.moveTo(box.topLeft());
        triangle.lineTo(box.topRight());
        triangle.lineTo(box.center().x(), box.bottom());
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    case StripMarkKind::SpaceStep: painter.drawRect(box.adjusted(0, 2, 0, -2)); break;
    case StripMarkKind::KeyStep: painter.drawRect(box); break;
    case StripMarkKind::ClickStep: painter.drawEllipse(box); break;
    case StripMarkKind::QuitStep: {
        painter.setPen(QPen(color, 2));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
    case StripMarkKind::Annotated: painter.drawRect(QRectF(x - 1, top, 2, side)); break;
    case StripMarkKind::RecordedKey:
        // The one mark below the pictures: it starts at 14 + 40 + 1 = 55 and is 6 high, inside the
        // key row.
        painter.drawRect(QRectF(x - 2, kMarkRow + kThumbnailHeight + 1, 4, kKeyRow - 2));
        break;
    }
}

QString markName(StripMarkKind kind)
{
    switch (kind) {
    case StripMarkKind::Message: return QStringLiteral("message");
    case StripMarkKind::SpaceStep: return QStringLiteral("step: Space");
    case StripMarkKind::KeyStep: return QStringLiteral("step: key");
    case StripMarkKind::ClickStep: return QStringLiteral("step: click");
    case StripMarkKind::QuitStep: return QStringLiteral("step: quit");
    case StripMarkKind::Annotated: return QStringLiteral("annotation not shown");
    case StripMarkKind::RecordedKey: return QStringLiteral("key pressed in the recording");
    }
    return {};
}

QString markSymbol(StripMarkKind kind)
{
    switch (kind) {
    case StripMarkKind::Message: return QStringLiteral("\u25BC");
    case StripMarkKind::SpaceStep: return QStringLiteral("\u25AC");
    case StripMarkKind::KeyStep: return QStringLiteral("\u25A0");
    case StripMarkKind::ClickStep: return QStringLiteral("\u25CF");
    case StripMarkKind::QuitStep: return QStringLiteral("\u2715");
    case StripMarkKind::Annotated: return QStringLiteral("|");
    case StripMarkKind::RecordedKey: return QStringLiteral("\u25AE");
    }
    return {};
}

// Covers only what a visit asks for. Annotated and RecordedKey do not come from here; stripMarks
// adds them from other sources.
StripMarkKind kindOf(ViewerAction action)
{
    switch (action) {
    case ViewerAction::Watch: return StripMarkKind::Message;
    case ViewerAction::Space: return StripMarkKind::SpaceStep;
    case ViewerAction::Key: return StripMarkKind::KeyStep;
    case ViewerAction::Click: return StripMarkKind::ClickStep;
    case ViewerAction::Quit: return StripMarkKind::QuitStep;
    }
    return StripMarkKind::Message;
}

} // namespace

// Gathers visits, then annotated frames, then recorded keys, and sorts once at the end. Duplicates
// are kept: a frame visited twice has two marks.
std::vector<StripMark> stripMarks(DemoProject& project, const std::string& programFolder)
{
    std::vector<StripMark> marks;
    std::set<std::int32_t> visited;
    for (const FrameVisit& visit : project.playthrough(programFolder).visits) {
        marks.push_back({visit.frame, kindOf(visit.action)});
        visited.insert(visit.frame);
    }
    // Only annotated frames without a visit are marked: with visits at 0 and 5 and annotations at
    // 5 and 9, just 9 gets the mark.
    for (const std::int32_t frame : project.annotatedFrames())
        if (!visited.count(frame))
            marks.push_back({frame, StripMarkKind::Annotated});
    const FrameScript& script = project.script();
    for (std::int32_t frame = 0; frame < static_cast<std::int32_t>(script.size()); ++frame) {
        // The try sits inside the loop so that a key code that throws costs only its own frame's
        // mark and the later frames are still read.
        try {
            if (script.keyAt(frame))
                marks.push_back({frame, StripMarkKind::RecordedKey});
        } catch (const Error&) {
        }
    }
    // Ties on a frame are settled by the order in which StripMarkKind declares its kinds, so
    // reordering the enumeration changes both the tooltip's order and which mark is painted on
    // top.
    std::sort(marks.begin(), marks.end(), [](const StripMark& a, const StripMark& b) {
        return std::tuple(a.frame, a.kind) < std::tuple(b.frame, b.kind);
    });
    return marks;
}

QString stripLegend()
{
    QString legend;
    // The kinds are listed by hand, so a new one has to be added here as well. Each entry opens
    // with a line break because the legend is appended to the frame's description.
    for (const StripMarkKind kind : {StripMarkKind::Message, StripMarkKind::SpaceStep, StripMarkKind::KeyStep,
                                     StripMarkKind::ClickStep, StripMarkKind::QuitStep, StripMarkKind::Annotated,
                                     StripMarkKind::RecordedKey})
        legend += QStringLiteral("<br><span style=\"color:%1\">%2</span> %3")
                      .arg(markColor(kind).name(), markSymbol(kind), markName(kind));
    return legend;
}

FrameStrip::FrameStrip(std::string programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder))
{
    setFocusPolicy(Qt::StrongFocus);
    // The tooltip follows the pointer: what the frame under it has, and the legend.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One shot at a time: paintEvent starts the timer again while pictures are missing, so it
    // falls idle once none are.
    decoder_.setSingleShot(true);
    decoder_.setInterval(10);
    connect(&decoder_, &QTimer::timeout, this, &FrameStrip::decodeSome);
}

QSize FrameStrip::sizeHint() const
{
    return {400, kHeight};
}

QSize FrameStrip::minimumSizeHint() const
{
    return {80, kHeight};
}

void FrameStrip::showFrames(DemoProject& project, std::int32_t frame)
{
    // Compared before the members below are overwritten. The same project with the same frame
    // count and video size keeps its pictures, zoom and scroll position, while the marks are read
    // afresh on each call.
    if (&project != project_ || project.frameCount() != frames_ || project.videoSize() != videoSize_) {
        thumbnails_.clear();
        wanted_.clear();
        first_ = 0;
        fitted_ = true;
    }
    project_ = &project;
    frames_ = project.frameCount();
    videoSize_ = project.videoSize();
    marks_ = stripMarks(project, programFolder_);
    // Needs the new frames_, from which the widest zoom is worked out. kWhole is far above that
    // limit, so the clamp settles on the whole video.
    if (fitted_)
        setFramesPerPixel(kWhole, 0);
    frame_ = std::clamp(frame, 0, std::max(0, frames_ - 1));
    keepInView(frame_);
    update();
}

void FrameStrip::setFramesPerPixel(double framesPerPixel, int anchor)
{
    // Out no further than the whole video across the strip.
    const double widest = std::max(kFewestFramesPerPixel, double(frames_) / std::max(1, width()));
    // The frame under the anchor has to be taken with the old scale, before it is replaced. With
    // first_ 100, scale 2 and anchor 50 it is 200; at scale 1 the strip then starts at 200 - 50 =
    // 150, which leaves frame 200 at x 50.
    const double anchored = first_ + anchor * framesPerPixel_;
    framesPerPixel_ = std::clamp(framesPerPixel, kFewestFramesPerPixel, widest);
    // Reaching the limit by any route turns fitting on, and a later resize then keeps the whole
    // video across the strip.
    fitted_ = framesPerPixel_ >= widest;
    scrollTo(anchored - anchor * framesPerPixel_);
    update();
}

void FrameStrip::zoomIn()
{
    // Anchored on the shown frame, which keeps its x unless scrollTo has to stop at an end of the
    // video.
    setFramesPerPixel(framesPerPixel_ / 2, xOf(frame_));
}

void FrameStrip::zoomOut()
{
    setFramesPerPixel(framesPerPixel_ * 2, xOf(frame_));
}

// Clamps while still a double, so an x far outside the strip cannot overflow the cast. With first_
// 10 and scale 0.5, x 3 is 11.5 and so frame 11; without frames the result is 0.
std::int32_t FrameStrip::frameAt(int x) const
{
    const double frame = std::floor(first_ + x * framesPerPixel_);
    return static_cast<std::int32_t>(std::clamp(frame, 0.0, double(std::max(0, frames_ - 1))));
}

// Not clamped: a negative result or one beyond the width tells callers that the frame is out of
// view. Zoomed out, neighbours can share a pixel: at scale 4 from frame 0, frames 8 and 9 both
// start at x 2.
int FrameStrip::xOf(std::int32_t frame) const
{
    if (framesPerPixel_ <= 0)
        return 0;
    return static_cast<int>(std::lround((frame - first_) / framesPerPixel_));
}

int FrameStrip::thumbnailWidth() const
{
    if (videoSize_.isEmpty())
        return kThumbnailHeight;
    // Follows the video's proportions: 1920 by 1080 gives 40 * 1920 / 1080 = 71. The limits of 16
    // and 160 keep extreme shapes usable.
    return std::clamp(kThumbnailHeight * videoSize_.width() / videoSize_.height(), 16, 4 * kThumbnailHeight);
}

std::int32_t FrameStrip::framesPerThumbnail() const
{
    // Rounded up so that a slot is at least about as wide as its picture: 71 pixels at scale 0.5
    // make 36 frames. The small subtraction stops a rounding error just above a whole number from
    // adding a frame, and the minimum of 1 keeps the paint loop advancing.
    return std::max(1, static_cast<std::int32_t>(std::ceil(thumbnailWidth() * framesPerPixel_ - 1e-9)));
}

void FrameStrip::scrollTo(double first)
{
    // The last start that still fills the strip: 3000 frames at scale 2 on 600 pixels give 1800.
    // It is 0 when the whole video fits.
    const double last = std::max(0.0, frames_ - width() * framesPerPixel_);
    first_ = std::clamp(first, 0.0, last);
}

void FrameStrip::keepInView(std::int32_t frame)
{
    // Both edges of the frame are tested, so one cut off at the right also scrolls. A frame
    // already in view leaves the strip still; otherwise it goes to the middle.
    if (xOf(frame) < 0 || xOf(frame + 1) > width())
        scrollTo(frame - width() * framesPerPixel_ / 2);
}

void FrameStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!project_ || frames_ <= 0)
        return;
    // Rebuilt by each paint, so frames scrolled away before their turn are not decoded.
    wanted_.clear();
    const std::int32_t per = framesPerThumbnail();
    const QColor empty = palette().color(QPalette::Mid);
    // Slots start at multiples of the step, so scrolling asks for the same frames again and finds
    // them in the cache. With a step of 10 and frame 37 at the left edge, the first slot is 30 and
    // begins left of the strip.
    for (std::int32_t frame = frameAt(0) / per * per; frame < frames_ && xOf(frame) < width(); frame += per) {
        const int left = xOf(frame);
        const QRect slot(left, kMarkRow, xOf(std::min(frame + per, frames_)) - left, kThumbnailHeight);
        const auto it = thumbnails_.find(frame);
        if (it == thumbnails_.end())
            wanted_.insert(frame);
        // A null picture is one that was tried and gave nothing: it is drawn empty like a missing
        // one, but not asked for again.
        if (it == thumbnails_.end() || it->second.isNull()) {
            painter.fillRect(slot.adjusted(1, 1, -1, -1), empty);
            continue;
        }
        painter.save();
        painter.setClipRect(slot.adjusted(0, 0, -1, 0));
        painter.drawImage(slot.topLeft(), it->second);
        painter.restore();
    }
    // Starting a running timer would put off its timeout, so frequent repaints could hold up
    // decoding.
    if (!wanted_.empty() && !decoder_.isActive())
        decoder_.start();

    // The marks over the frame shown, so that its own stay in sight.
    const int left = xOf(frame_);
    // Zoomed out, a frame can be narrower than a pixel; two pixels keep the cursor visible.
    const int cursor = std::max(2, xOf(frame_ + 1) - left);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 50));
    painter.drawRect(left, 0, cursor, height());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(left, 0, cursor, height() - 1));

    painter.setRenderHint(QPainter::Antialiasing);
    const std::int32_t from = frameAt(0);
    const std::int32_t to = frameAt(width());
    for (const StripMark& mark : marks_)
        if (mark.frame >= from && mark.frame <= to)
            drawMark(painter, mark.kind, (xOf(mark.frame) + xOf(mark.frame + 1)) / 2);
}

void FrameStrip::decodeSome()
{
    if (!project_)
        return;
    const QSize size(thumbnailWidth(), kThumbnailHeight);
    int decoded = 0;
    while (!wanted_.empty() && decoded < kDecodedPerTurn) {
        const std::int32_t frame = *wanted_.begin();
        wanted_.erase(wanted_.begin());
        const QImage picture = project_->frame(frame);
        thumbnails_[frame] = picture.isNull() ? QImage()
                                              : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ++decoded;
    }
    // Dropping starts above 400 pictures and spares the view plus 20 slots on either side, so
    // short scrolls back need no decoding.
    if (thumbnails_.size() > kKeptThumbnails) {
        // The ones far from the view go; those in it are asked for again anyway.
        const std::int32_t margin = framesPerThumbnail() * 20;
        const std::int32_t from = frameAt(0) - margin;
        const std::int32_t to = frameAt(width()) + margin;
        std::erase_if(thumbnails_, [&](const auto& entry) { return entry.first < from || entry.first > to; });
    }
    // The paint asks for the next ones still in view.
    update();
}

void FrameStrip::scrub(int x)
{
    const std::int32_t frame = frameAt(x);
    // A drag within one frame reports it once. The cursor is not moved here: frame_ changes only
    // in showFrames.
    if (frame == scrubbed_ || frames_ <= 0)
        return;
    scrubbed_ = frame;
    emit frameChosen(frame);
}

void FrameStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Forgets the last drag, so that a click on the same frame is reported again.
    scrubbed_ = -1;
    scrub(event->position().toPoint().x());
}

void FrameStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (frames_ > 0)
        setToolTip(describe(frameAt(x)) + stripLegend());
    if (event->buttons() & Qt::LeftButton)
        scrub(x);
}

void FrameStrip::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A usual wheel notch is 120. The horizontal delta counts only when there is no vertical one.
    const int steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (steps == 0)
        return event->ignore();
    if (event->modifiers() & Qt::ControlModifier) {
        setFramesPerPixel(framesPerPixel_ * std::pow(2.0, -steps), event->position().toPoint().x());
    } else {
        // A step moves the view by one picture's width, towards earlier frames when positive: 71
        // pixels at scale 2 are 142 frames.
        scrollTo(first_ - steps * thumbnailWidth() * framesPerPixel_);
        update();
    }
    event->accept();
}

void FrameStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An unfitted scale is passed through again because the limits depend on the width: widening
    // from 600 to 1000 pixels with 3000 frames brings a scale of 4 down to 3.
    if (frames_ > 0)
        setFramesPerPixel(fitted_ ? kWhole : framesPerPixel_, 0);
}

QString FrameStrip::describe(std::int32_t frame) const
{
    QString text = QStringLiteral("Frame %1").arg(frame);
    for (const StripMark& mark : marks_)
        if (mark.frame == frame)
            text += QStringLiteral(", ") + markName(mark.kind);
    return text;
}

} // namespace pladeno::edit
