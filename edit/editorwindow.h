// The editor's main window: the frames of a demo folder as the player shows
// them on a chosen screen, a timeline with the annotated frames marked, the
// format bar for the message and the checker's findings. It lays these out
// and wires them to the annotation editor; every edit goes through the undo
// stack, and the folder's files change only on save.
#pragma once

#include "edit/annotationeditor.h"
#include "edit/demoproject.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QGraphicsView;
class QLabel;
class QLineEdit;

namespace pladeno::edit {

class ArrowBox;
class EditorTools;
class FormatBar;
class FrameScene;
class FrameView;
class ScreenBox;
class ProblemsPanel;
class Timeline;

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // Shows the frames on a screen of `screen` pixels; without one, on this
    // desktop's (or the recording's size where that is larger).
    explicit EditorWindow(QSize screen = {}, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a demo folder after asking about unsaved changes; false when it
    // was not opened (the reason is reported).
    bool openFolder(const QString& folder);
    void showFrame(std::int32_t frame);
    void setScreenSize(QSize screen);
    QSize screenSize() const { return screen_; }
    // Shown as large as the desktop allows: maximised where the desktop is
    // smaller than the window's own size.
    void showOnDesktop();
    // Writes the changed annotation files, then lists the checker's findings
    // on the folder as saved; false when a file could not be written.
    bool save();

    // For the tools laid out around the window (edit/editortools.h).
    DemoProject* project() const { return project_.get(); }
    AnnotationEditor* annotationEditor() const { return annotations_.get(); }
    std::int32_t currentFrame() const { return frame_; }
    QUndoStack& undoStack() { return undo_; }
    VideoOpener& videoOpener() { return *opener_; }

    // The dialogs and the outside world, each replaceable so that tests
    // answer without a dialog: what asks about unsaved changes, what shows
    // errors, what picks colours and pictures.
    std::function<QMessageBox::StandardButton()> askToSave;
    std::function<void(const QString&)> reportError;
    std::function<QColor(const QColor&)> chooseColor;
    std::function<QString()> choosePicture;
    // The file a snapshot of the frame goes to; empty when cancelled.
    std::function<QString()> chooseSnapshotFile;
    // Starts a program without waiting for it; false when it cannot be started.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // One of the annotated frames to copy from, `suggested` first; none
    // when the choice is cancelled.
    std::function<std::optional<std::int32_t>(const std::vector<std::int32_t>& frames, std::int32_t suggested)>
        chooseSourceFrame;

signals:
    // A folder has been opened; a frame has been shown again (after every
    // change); the changed files have been written.
    void folderOpened();
    void frameShown(std::int32_t frame);
    void saved();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setDialogs();
    void buildActions();
    bool maybeSave();
    void refresh();
    void duplicateChosen();
    void play();
    void runChecker();

    QSize screen_;
    std::unique_ptr<VideoOpener> opener_;
    std::unique_ptr<DemoProject> project_;
    QUndoStack undo_;
    std::unique_ptr<AnnotationEditor> annotations_;
    std::int32_t frame_ = 0;
    FrameScene* scene_;
    FrameView* view_;
    ScreenBox* screenBox_;
    bool screenGiven_;
    Timeline* timeline_;
    QLineEdit* captionEdit_;
    ArrowBox* arrowBox_;
    QLabel* status_;
    ProblemsPanel* problems_;
    FormatBar* format_;
    QAction* create_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* duplicate_ = nullptr;
    QAction* duplicateFrom_ = nullptr;
    QAction* interactive_ = nullptr;
    QAction* transparent_ = nullptr;
    bool refreshing_ = false;
    EditorTools* tools_ = nullptr;
};

} // namespace pladeno::edit
