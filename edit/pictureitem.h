// An annotation's picture drawn where the player shows it: stretched to its
// width and height at its screen position, what the player cuts out of it
// left out, moved by dragging its body and
// sized by dragging its bottom right corner.
#pragma once

#include <QGraphicsObject>
#include <QImage>

namespace pladeno::edit {

class PictureItem : public QGraphicsObject {
    Q_OBJECT
public:
    PictureItem();

    // `transparent`: the colour of the picture's top left pixel is cut out.
    void setPicture(const QImage& image, const QRect& screenRect, bool transparent);
    // Without the outline and the corner that the author drags by.
    void setMarksShown(bool shown);
    QRect screenRect() const { return QRect(pos().toPoint(), size_); }
    QRectF sizeGrip() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

signals:
    void rectChosen(const QRect& screenRect);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QImage image_;
    QSize size_;
    bool transparent_ = false;
    bool marks_ = true;
    QImage shown_;  // image_ as the player shows it at size_
    bool sizing_ = false;
    QPointF dragStart_;
    QRect rectAtStart_;
};

} // namespace pladeno::edit
