// The editor's main window: the frames of a demo folder as the player shows
// them on a chosen screen, a timeline with the annotated frames marked, and
// the information window of the current frame to place, size and word.
// Every edit goes through the undo stack; the folder's files change only on
// save.
#pragma once

#include "edit/carriednotes.h"
#include "edit/demoproject.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QTextCharFormat>
#include <QUndoStack>

#include <functional>
#include <optional>
#include <vector>
#include <memory>

class QAction;
class QComboBox;
class QGraphicsPathItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QListWidget;
class QFontComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTextEdit;

namespace pladeno::edit {

class InfoWindowItem;
class PictureItem;

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QSize screen = QSize(1024, 768), QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a demo folder after asking about unsaved changes; false when it
    // was not opened (the reason is reported).
    bool openFolder(const QString& folder);
    void showFrame(std::int32_t frame);
    std::int32_t currentFrame() const { return frame_; }
    QSize screenSize() const { return screen_; }
    void setScreenSize(QSize screen);
    bool save();
    // Checks the folder as saved with the checker and lists its findings;
    // choosing one shows its frame.
    void runChecker();
    QListWidget* problemList() { return problems_; }

    // Edits of the current frame's annotation, as the controls make them.
    void createAnnotation();
    void deleteAnnotation();
    // A copy of the nearest earlier frame's annotation on this frame.
    void duplicatePreviousAnnotation();
    // A copy of the annotation of a frame that chooseSourceFrame picks.
    void duplicateChosenAnnotation();
    // A copy of frame `from`'s annotation on this frame, which has none;
    // false when there is nothing to copy.
    bool duplicateAnnotationFrom(std::int32_t from);
    void alignMessage(Qt::Alignment alignment);
    void toggleBulletList(bool on);
    void setWindowOuter(const QRect& outer);  // screen coordinates
    void setCaption(const QString& caption);
    void setWindowColor(const QColor& color);
    void setInteractive(bool on);
    // The built-in arrow "A" + direction + colour code, or none for an empty
    // colour code; and its top left on the screen.
    void setArrow(const std::string& direction, const std::string& colorCode);
    void setArrowPos(const QPoint& screenPos);
    QGraphicsPixmapItem* arrowItem() { return arrowItem_; }
    QGraphicsPixmapItem* videoItem() { return videoItem_; }
    // A picture file for the frame's last block: copied into the demo folder
    // when it is elsewhere, shown at its own size beside the window.
    bool setPictureFile(const QString& file);
    void setPictureRect(const QRect& screenRect);
    void setPictureTransparent(bool on);
    void removePicture();
    PictureItem* pictureItem() { return picture_; }
    // Starts the player on the folder as saved.
    void play();
    // The player Play starts: the one set here, else `pladeno` beside the
    // editor (where both are installed and built), else the one on the PATH.
    void setPlayerProgram(const QString& program) { playerProgram_ = program; }
    QString playerProgram() const;
    // `pladeno` in `editorFolder` when it is there, else the one on the
    // PATH, else the name in `editorFolder` (for the error message).
    static QString playerIn(const QString& editorFolder);

    DemoProject* project() { return project_.get(); }
    QUndoStack& undoStack() { return undo_; }
    QTextEdit* messageEditor() { return message_; }
    QLineEdit* captionEditor() { return captionEdit_; }
    // What the current frame shows that earlier frames set, as drawn on it.
    const CarriedNotes& carriedNotesShown() const { return notes_; }
    InfoWindowItem* infoWindow() { return info_; }
    QGraphicsView* frameView() { return view_; }
    QAction* boldAction() { return bold_; }
    QAction* italicAction() { return italic_; }
    QAction* underlineAction() { return underline_; }

    // What asks about unsaved changes and what shows errors; tests answer
    // without a dialog.
    std::function<QMessageBox::StandardButton()> askToSave;
    std::function<void(const QString&)> reportError;
    std::function<QColor(const QColor&)> chooseColor;
    std::function<QString()> choosePicture;
    // Starts a program without waiting for it; false when it cannot be
    // started. Tests record what would be started instead.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // One of the annotated frames to copy from, `suggested` first; none
    // when the choice is cancelled.
    std::function<std::optional<std::int32_t>(const std::vector<std::int32_t>& frames, std::int32_t suggested)>
        chooseSourceFrame;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class BlockCommand;
    class PresenceCommand;
    class TextCommand;
    friend class BlockCommand;
    friend class PresenceCommand;
    friend class TextCommand;

    bool maybeSave();
    void buildActions();
    void refresh();
    void updateFormatButtons();
    void mergeFormat(const QTextCharFormat& format);
    void changeLastBlock(const std::function<void(ParameterBlock&)>& change, const QString& text);
    void attachMessage();
    QString waitText() const;
    void showArrow(const InfoPlacement& placement);
    void showPicture(const EditableAnnotation& annotation);
    void showCarried(const check::FrameVisit* visit, const QPoint& origin);
    std::string programFolder() const;

    QSize screen_;
    QString playerProgram_;
    std::unique_ptr<VideoOpener> opener_;
    std::unique_ptr<DemoProject> project_;
    std::int32_t frame_ = 0;
    std::int32_t pixmapFrame_ = -1;  // the frame the video item shows
    QUndoStack undo_;
    QGraphicsScene* scene_;
    QGraphicsView* view_;
    QGraphicsRectItem* screenItem_;
    QGraphicsPixmapItem* videoItem_;
    QGraphicsPathItem* pointerItem_;
    QGraphicsRectItem* hitBoxItem_; // on interactive frames: where a click counts
    QGraphicsPixmapItem* arrowItem_;
    // Dashed outlines with their notes: the arrow an earlier frame loaded,
    // and the video while interactive mode from an earlier frame waits.
    QGraphicsRectItem* arrowNote_;
    QGraphicsRectItem* waitNote_;
    CarriedNotes notes_;
    PictureItem* picture_;
    QAction* transparent_ = nullptr;
    QComboBox* arrowBox_;
    InfoWindowItem* info_;
    QTextEdit* message_;
    QTextDocument placeholder_;
    QSlider* timeline_;
    QSpinBox* frameBox_;
    QLineEdit* captionEdit_;
    QComboBox* screenBox_;
    QLabel* status_;
    QListWidget* problems_;
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
    QAction* create_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* duplicate_ = nullptr;
    QAction* duplicateFrom_ = nullptr;
    QAction* bullets_ = nullptr;
    QFontComboBox* fontBox_ = nullptr;
    QSpinBox* sizeBox_ = nullptr;
    QAction* interactive_ = nullptr;
    bool refreshing_ = false;
    bool applyingText_ = false;
};

} // namespace pladeno::edit
