/*
 * Stretches a picture over a rectangle in scene coordinates and lets the left button move or size
 * it. A press stores the scene position and the rectangle; moves derive a new rectangle from those
 * two and pass it to setPicture. The release applies a last move and emits rectChosen if the
 * rectangle changed.
 */
#include "edit/pictureitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace pladeno::edit {

namespace {

constexpr int kGrip = 10;

} // namespace

PictureItem::PictureItem()
{
    setZValue(7);
}

void PictureItem::setPicture(const QImage& image, const QRect& screenRect)
{
    // boundingRect depends on size_, so the scene needs notice before it changes.
    prepareGeometryChange();
    image_ = image;
    setPos(screenRect.topLeft());
    // Dragging the grip past the left edge gives a width below one: -5 x 40 becomes 1 x 40.
    size_ = screenRect.size().expandedTo(QSize(1, 1));
    update();
}

QRectF PictureItem::sizeGrip() const
{
    return QRectF(size_.width() - kGrip, size_.height() - kGrip, kGrip, kGrip);
}

QRectF PictureItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(size_));
}

void PictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (image_.isNull())
        painter->fillRect(boundingRect(), QColor(128, 128, 128, 128));
    else
        painter->drawImage(boundingRect(), image_);
    painter->setPen(QPen(QColor(255, 200, 0), 1, Qt::DashLine));
    painter->drawRect(boundingRect().adjusted(0, 0, -1, -1));
    painter->drawRect(sizeGrip());
}

void PictureItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    sizing_ = sizeGrip().contains(event->pos());
    dragStart_ = event->scenePos();
    rectAtStart_ = screenRect();
}

void PictureItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Measured from the press, not from the last move, so rounding to whole pixels does not add
    // up.
    const QPoint delta = (event->scenePos() - dragStart_).toPoint();
    if (sizing_)
        setPicture(image_, QRect(rectAtStart_.topLeft(), rectAtStart_.size() + QSize(delta.x(), delta.y())));
    else
        setPicture(image_, rectAtStart_.translated(delta));
}

void PictureItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    mouseMoveEvent(event);
    if (screenRect() != rectAtStart_)
        emit rectChosen(screenRect());
}

} // namespace pladeno::edit
