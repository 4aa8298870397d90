// A short note drawn over the frame in the editor only (the player shows
// nothing of it): dark text on a pale ground, for what a frame shows that an
// earlier frame set.
#pragma once

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPen>

namespace pladeno::edit {

// The colour of everything the editor draws about carried-over settings.
inline const QColor kCarriedColor{230, 120, 0};

class NoteLabel : public QGraphicsSimpleTextItem {
public:
    explicit NoteLabel(QGraphicsItem* parent = nullptr) : QGraphicsSimpleTextItem(parent)
    {
        setBrush(QColor(40, 20, 0));
        setZValue(20);
    }

    QRectF boundingRect() const override { return QGraphicsSimpleTextItem::boundingRect().adjusted(-3, -1, 3, 1); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        painter->setPen(QPen(kCarriedColor, 1));
        painter->setBrush(QColor(255, 236, 200));
        painter->drawRect(boundingRect().adjusted(0, 0, -1, -1));
        QGraphicsSimpleTextItem::paint(painter, option, widget);
    }
};

} // namespace pladeno::edit
