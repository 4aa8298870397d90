/*
 * Draws the picture from a copy already stretched to the item's size, so that painting does no
 * scaling. setPicture is the one way in for image, place and size, and the mouse handlers go
 * through it too: a press records the starting rectangle, moves show the picture at its new place,
 * and the release reports the result once through rectChosen.
 */
#include "edit/pictureitem.h"

#include "overlays/picturewindow.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace pladeno::edit {

namespace {

constexpr int kGrip = 10;

} // namespace

PictureItem::PictureItem()
{
    setZValue(12);
}

void PictureItem::setPicture(const QImage& image, const QRect& screenRect, bool transparent)
{
    prepareGeometryChange();
    const QSize size = screenRect.size().expandedTo(QSize(1, 1));
    // The cache key changes with the image's contents, so a plain move keeps shown_ and spares the
    // scaling.
    if (size != size_ || transparent != transparent_ || image.cacheKey() != image_.cacheKey())
        shown_ = shownPicture(image, size, transparent);
    image_ = image;
    transparent_ = transparent;
    setPos(screenRect.topLeft());
    size_ = size;
    update();
}

void PictureItem::setMarksShown(bool shown)
{
    marks_ = shown;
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
        painter->drawImage(QPointF(0, 0), shown_);
    if (!marks_)
        return;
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
    // Measured in scene coordinates from the press and applied to the starting rectangle, because
    // the item itself moves under the pointer and rounding would otherwise add up.
    const QPoint delta = (event->scenePos() - dragStart_).toPoint();
    if (sizing_)
        setPicture(image_, QRect(rectAtStart_.topLeft(), rectAtStart_.size() + QSize(delta.x(), delta.y())),
                   transparent_);
    else
        setPicture(image_, rectAtStart_.translated(delta), transparent_);
}

void PictureItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    mouseMoveEvent(event);
    // A click without a drag changes nothing and so reports nothing.
    if (screenRect() != rectAtStart_)
        emit rectChosen(screenRect());
}

} // namespace pladeno::edit
