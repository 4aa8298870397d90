// A frame of a demo folder drawn as the player will show it on a screen: the
// video centred on the screen with the recorded pointer, the information
// window with the message editor in it, the arrow and the picture, each
// moved and sized by dragging; and, for the author alone, where a click
// counts on an interactive frame and what earlier frames carried over.
// The scene only draws and reports drags; it changes nothing itself.
#pragma once

#include "edit/carriednotes.h"
#include "edit/demoproject.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTextDocument>

class QGraphicsPathItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;

namespace pladeno::edit {

class InfoWindowItem;
class NoteLabel;
class MessageEditor;
class PictureItem;

// The built-in arrow bitmap `name` as the player shows it, its white cut out.
// Throws Error for a name the player has no bitmap for.
QPixmap arrowPixmap(const std::string& name);

class FrameScene : public QGraphicsScene {
    Q_OBJECT
public:
    // Pictures are looked for in `programFolder` (with its trailing
    // separator) before the demo folder, as the player looks for them.
    explicit FrameScene(std::string programFolder, QObject* parent = nullptr);
    ~FrameScene() override;

    void setScreenSize(QSize screen);

    // Frame `frame` of the project with `annotation`, the frame's own
    // (none when it has none or it cannot be read). The frame's picture is
    // decoded again only when the frame changes.
    void showFrame(DemoProject& project, std::int32_t frame, EditableAnnotation* annotation);
    // The empty screen, the message editor off every annotation's document
    // and the frame's picture forgotten: for a folder about to close.
    void showNothing();

    // The frame as the player will show it on the screen: the whole screen,
    // without the author's marks (the pointer, where a click counts, what
    // was carried over, the corners to drag by).
    QImage playerView();
    // The information window's frame, as DemoProject::setWindowFrame.
    void setWindowFrame(const QMargins& frame);
    // Says on the screen which screen it is ("1920x1080 (this desktop)").
    void setScreenNote(const QString& text);

    // The editor of the shown annotation's message, read-only without one.
    MessageEditor* messageEditor() const { return message_; }
    InfoWindowItem* infoWindow() const { return info_; }
    QGraphicsPixmapItem* arrowItem() const { return arrow_; }
    QGraphicsPixmapItem* videoItem() const { return video_; }
    PictureItem* pictureItem() const { return picture_; }
    // What the shown frame shows that earlier frames set.
    const CarriedNotes& carriedNotes() const { return notes_; }

signals:
    // A drag has ended with the window, the arrow or the picture here
    // (screen coordinates; the window frame and title bar included).
    void windowPlaced(const QRect& outer);
    void arrowPlaced(const QPoint& screenPos);
    void picturePlaced(const QRect& screenRect);

private:
    void hideAll();
    void setMarksShown(bool shown);
    void showAnnotation(DemoProject& project, std::int32_t frame, EditableAnnotation& annotation);
    void showArrow(const InfoPlacement& placement);
    void showCarried(const FrameVisit* visit, const QPoint& origin, QSize video);

    std::string programFolder_;
    QSize screen_;
    std::int32_t pixmapFrame_ = -1;  // the frame the video item shows
    QGraphicsRectItem* screenItem_;
    QGraphicsPixmapItem* video_;
    QGraphicsPathItem* pointer_;
    QGraphicsRectItem* hitBox_;  // on interactive frames: where a click counts
    QGraphicsPixmapItem* arrow_;
    // Dashed outlines with their notes: the arrow an earlier frame loaded,
    // and the video while interactive mode from an earlier frame waits.
    QGraphicsRectItem* arrowNote_;
    QGraphicsRectItem* waitNote_;
    NoteLabel* screenNote_;
    CarriedNotes notes_;
    PictureItem* picture_;
    MessageEditor* message_;
    InfoWindowItem* info_;
    QTextDocument placeholder_;
    QFont infoFont_;
};

// Frame `frame` of the demo folder as the player will show it on a screen of
// `screen` pixels (invalid: desktopScreenFor the recording) on this desktop: the information window in the frame this
// desktop's window manager gives it, or in none without one (FrameScene::
// playerView). Throws Error naming the folder when it cannot be opened.
QImage snapshotOf(const QString& folder, std::int32_t frame, QSize screen);

// The information window's frame on this desktop: the editor's own under a
// window manager, none without one.
QMargins desktopWindowFrame();

// The view of a frame scene: the whole screen in sight, scaled as the
// window allows.
class FrameView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

    // The whole screen scaled into the view, or at 100 % with scroll bars.
    void setFitted(bool fitted);
    bool fitted() const { return fitted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitted_ = true;
};

} // namespace pladeno::edit
