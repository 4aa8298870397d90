// The information window drawn over the frame where the player will show
// it: a title bar with the caption to move it by, a corner to size it by, and
// the message editor in its client area.
#pragma once

#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QMargins>
#include <QTextEdit>

namespace pladeno::edit {

class NoteLabel;

class InfoWindowItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit InfoWindowItem(QTextEdit* editor);

    // The outer rectangle in screen coordinates, frame and title included.
    void setOuter(const QRect& outer);
    QRect outer() const { return QRect(pos().toPoint(), size_); }
    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }
    // What of the window an earlier frame set ("caption from frame 3"):
    // shown above the window, which is then outlined dashed; empty for none.
    void setCarried(const QString& note);
    QString carried() const;
    void setBackground(const QColor& color);
    // The frame and title bar around the message, as a window manager puts
    // them; none: the message fills the window, as without a window manager.
    void setFrame(const QMargins& frame);
    // Without the author's marks: the carried note, the dashed outline and
    // the corner to size by.
    void setMarksShown(bool shown);

    // The corner that sizes the window, in its own coordinates.
    QRectF sizeGrip() const;
    QRectF titleBar() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

signals:
    // A drag has ended with the window at `outer` (screen coordinates).
    void outerChosen(const QRect& outer);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // The corner lies over the message editor: its presses are taken here.
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    void layoutEditor();

    enum class Drag { None, Move, Size };
    QGraphicsProxyWidget* proxy_;
    NoteLabel* note_;
    QTextEdit* editor_;
    QSize size_{225, 142};
    QString caption_;
    QColor background_ = Qt::white;
    QMargins frame_;
    QString carried_;
    bool marks_ = true;
    Drag drag_ = Drag::None;
    QPointF dragStart_;
    QRect outerAtStart_;
};

} // namespace pladeno::edit
