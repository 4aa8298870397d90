/*
 * Shows an information window as a scene item that can be moved and sized around an embedded text
 * editor. The item's position and size_ make up the outer rectangle and frame_ its margins;
 * layoutEditor fits the editor's proxy into what the margins leave. A drag notes where it began,
 * calls setOuter as the mouse moves and emits outerChosen once on release. The size grip lies over
 * the editor, so the child event filter catches presses there and grabs the mouse, after which the
 * ordinary move and release handlers finish the drag.
 */
#include "edit/infowindowitem.h"

#include "overlays/windowframe.h"

#include "edit/demoproject.h"
#include "edit/notelabel.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace pladeno::edit {

namespace {

constexpr int kGrip = 10;
constexpr int kMinSide = 40;

} // namespace

InfoWindowItem::InfoWindowItem(QTextEdit* editor)
    : proxy_(new QGraphicsProxyWidget(this)), note_(new NoteLabel(this)), editor_(editor),
      frame_(kFrameSide, kTitleHeight, kFrameSide, kFrameSide)
{
    note_->setVisible(false);
    editor_->setFrameShape(QFrame::NoFrame);
    // The proxy takes ownership of the editor, which is therefore destroyed along with this item.
    proxy_->setWidget(editor_);
    setZValue(10);
    // Without this, sceneEventFilter would not see the presses that land on the editor.
    setFiltersChildEvents(true);
    layoutEditor();
}

void InfoWindowItem::setOuter(const QRect& outer)
{
    // Has to come before size_ changes, because boundingRect is computed from it and the scene
    // still needs the old area.
    prepareGeometryChange();
    setPos(outer.topLeft());
    // A request for 10 by 200 becomes 40 by 200, with the top left corner where it was asked for.
    size_ = outer.size().expandedTo(QSize(kMinSide, kMinSide));
    layoutEditor();
    update();
}

void InfoWindowItem::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void InfoWindowItem::setFrame(const QMargins& frame)
{
    frame_ = frame;
    layoutEditor();
    update();
}

void InfoWindowItem::setMarksShown(bool shown)
{
    marks_ = shown;
    note_->setVisible(marks_ && !carried_.isEmpty());
    update();
}

void InfoWindowItem::setCarried(const QString& note)
{
    carried_ = note;
    note_->setText(QStringLiteral("Carried over: ") + note);
    note_->setVisible(marks_ && !note.isEmpty());
    // Placed after the text is set, since the height depends on it. The negative y puts the note
    // above the window, outside this item's own bounds.
    note_->setPos(0, -note_->boundingRect().height() - 2);
    update();
}

// Returns the text as displayed, prefix included, and nothing while the marks are hidden, even if
// carried_ holds a note.
QString InfoWindowItem::carried() const
{
    return note_->isVisible() ? note_->text() : QString();
}

void InfoWindowItem::setBackground(const QColor& color)
{
    background_ = color;
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, color);
    editor_->setPalette(palette);
    update();
}

QRectF InfoWindowItem::sizeGrip() const
{
    // At the default 225 by 142 this is the 10 pixel square from (215, 132).
    return QRectF(size_.width() - kGrip, size_.height() - kGrip, kGrip, kGrip);
}

QRectF InfoWindowItem::titleBar() const
{
    return QRectF(0, 0, size_.width(), frame_.top());
}

QRectF InfoWindowItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(size_));
}

void InfoWindowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (frame_.isNull()) {
        // The message fills the window; the corner stays for the author.
        if (marks_) {
            painter->setPen(QColor(64, 64, 64));
            painter->drawLine(sizeGrip().bottomLeft(), sizeGrip().topRight());
        }
        return;
    }
    // The frame the player's window draws, pixel for pixel.
    drawInfoFrame(*painter, size_, caption_);
    if (!marks_)
        return;
    // Dashed where the window stands as earlier frames left it.
    painter->setPen(note_->isVisible() ? QPen(kCarriedColor, 2, Qt::DashLine) : QPen(QColor(64, 64, 64)));
    painter->drawRect(boundingRect().adjusted(0, 0, -1, -1));
    painter->setPen(QColor(64, 64, 64));
    const QRectF grip = sizeGrip();
    painter->drawLine(grip.bottomLeft(), grip.topRight());
}

void InfoWindowItem::layoutEditor()
{
    proxy_->setPos(frame_.left(), frame_.top());
    proxy_->resize(std::max(1, size_.width() - frame_.left() - frame_.right()),
                   std::max(1, size_.height() - frame_.top() - frame_.bottom()));
}

void InfoWindowItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The grip is tested first, so it wins where a tall title bar overlaps it. With no top margin
    // the title bar is empty and the window cannot be moved by it.
    if (sizeGrip().contains(event->pos()))
        drag_ = Drag::Size;
    else if (titleBar().contains(event->pos()))
        drag_ = Drag::Move;
    else
        drag_ = Drag::None;
    dragStart_ = event->scenePos();
    outerAtStart_ = outer();
    event->accept();
}

void InfoWindowItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Measured from the start of the drag rather than from the last move, so rounding and the
    // minimum size do not add up. From 225 by 142, a delta of (30, -120) asks for 255 by 22 and
    // gets 255 by 40.
    const QPoint delta = (event->scenePos() - dragStart_).toPoint();
    if (drag_ == Drag::Move)
        setOuter(outerAtStart_.translated(delta));
    else if (drag_ == Drag::Size)
        setOuter(QRect(outerAtStart_.topLeft(), outerAtStart_.size() + QSize(delta.x(), delta.y())));
}

void InfoWindowItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Takes in the final position before comparing, so a click that changes nothing emits nothing.
    mouseMoveEvent(event);
    const bool dragged = drag_ != Drag::None && outer() != outerAtStart_;
    drag_ = Drag::None;
    if (dragged)
        emit outerChosen(outer());
}

bool InfoWindowItem::sceneEventFilter(QGraphicsItem*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress: {
        // Hover and other events come through here too: only a press is a mouse event.
        auto* mouse = static_cast<QGraphicsSceneMouseEvent*>(event);
        // Goes through scene coordinates because the event's own position is relative to the child
        // that was pressed.
        if (mouse->button() != Qt::LeftButton || !sizeGrip().contains(mapFromScene(mouse->scenePos())))
            return false;
        drag_ = Drag::Size;
        dragStart_ = mouse->scenePos();
        outerAtStart_ = outer();
        // Later moves and the release come here, not to the editor.
        grabMouse();
        return true;
    }
    default:
        return false;
    }
}

} // namespace pladeno::edit
