/*
 * Builds the editor's main window and keeps what it shows in step with the open folder. openFolder
 * sets up a project and the annotation editor over it; toolbar actions, drags in the scene and the
 * caption and arrow boxes then become calls on that editor for frame_, the shown frame. The
 * editor's changed callback leads through showFrame to refresh, which fills the widgets and
 * enables the actions. Both project_ and annotations_ are null until a folder opens, so handlers
 * test them first. Unsaved work is known by the undo stack's clean flag, which maybeSave reads
 * before a folder is replaced or the window closes.
 */
#include "edit/editorwindow.h"

#include "edit/arrowbox.h"
#include "edit/checkrun.h"
#include "edit/dialogs.h"
#include "edit/editortools.h"
#include "edit/formatbar.h"
#include "edit/framescene.h"
#include "edit/messageeditor.h"
#include "edit/problemspanel.h"
#include "edit/screenbox.h"
#include "edit/timeline.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace pladeno::edit {

// A valid screen counts as given and is kept for later folders; otherwise a desktop size stands in
// until openFolder picks one by the video's size. The build order matters: buildActions uses the
// scene, view and timeline, setScreenSize fills the screen box and runs refresh, and EditorTools
// gets the finished window last.
EditorWindow::EditorWindow(QSize screen, QWidget* parent)
    : QMainWindow(parent), screen_(screen.isValid() ? screen : desktopScreenFor({})),
      opener_(makeFfmpegVideoOpener()), screenGiven_(screen.isValid())
{
    setWindowTitle(QStringLiteral("pladeno-edit"));
    setDialogs();

    scene_ = new FrameScene(programFolder(), this);
    view_ = new FrameView(scene_);
    view_->setBackgroundBrush(QColor(60, 60, 60));
    view_->setFitted(true);
    // A drag that changes nothing still leaves the item where the file says.
    connect(scene_, &FrameScene::windowPlaced, this, [this](const QRect& outer) {
        if (annotations_)
            annotations_->place(frame_, outer);
        refresh();
    });
    connect(scene_, &FrameScene::arrowPlaced, this, [this](const QPoint& pos) {
        if (annotations_)
            annotations_->placeArrow(frame_, pos);
        refresh();
    });
    connect(scene_, &FrameScene::picturePlaced, this, [this](const QRect& rect) {
        if (annotations_)
            annotations_->placePicture(frame_, rect);
        refresh();
    });

    // Done typing: the stepping keys are the timeline's again.
    connect(scene_->messageEditor(), &MessageEditor::keyboardReleased, this, [this] {
        // The scene remembers its own focus item, so the message has to give that up as well
        // before the timeline takes the window's focus.
        scene_->setFocusItem(nullptr);
        timeline_->setFocus();
    });
    timeline_ = new Timeline(programFolder());
    connect(timeline_, &Timeline::frameChosen, this, &EditorWindow::showFrame);
    captionEdit_ = new QLineEdit;
    captionEdit_->setObjectName(QStringLiteral("caption"));
    captionEdit_->setPlaceholderText(QStringLiteral("caption"));
    // Qt sends this on Return and when the field loses focus, so moving to another widget also
    // commits the caption.
    connect(captionEdit_, &QLineEdit::editingFinished, this, [this] {
        if (!annotations_)
            return;
        // What the player will show, "?" where the file's code page has no
        // character for what was typed.
        if (annotations_->setCaption(frame_, captionEdit_->text()))
            captionEdit_->setText(project_->placementAt(frame_, screen_).caption);
    });
    arrowBox_ = new ArrowBox;
    connect(arrowBox_, &ArrowBox::arrowChosen, this, [this](const std::string& direction, const std::string& color) {
        if (annotations_)
            annotations_->setArrow(frame_, direction, color);
    });
    screenBox_ = new ScreenBox(screen_);
    connect(screenBox_, &ScreenBox::screenChosen, this, [this](QSize chosen) {
        // From here on openFolder leaves the screen alone instead of choosing one by the video's
        // size.
        screenGiven_ = true;
        setScreenSize(chosen);
    });
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));

    problems_ = new ProblemsPanel;
    auto* dock = new QDockWidget(QStringLiteral("Problems"), this);
    dock->setObjectName(QStringLiteral("problems"));
    dock->setWidget(problems_);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    connect(problems_, &ProblemsPanel::frameChosen, this, &EditorWindow::showFrame);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(timeline_, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Caption")));
    bottom->addWidget(captionEdit_);
    bottom->addWidget(arrowBox_);
    bottom->addWidget(screenBox_);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
    layout->addWidget(status_);
    setCentralWidget(central);
    buildActions();
    // Saving, or undoing back to the saved state, makes the stack clean and takes the modified
    // mark off the title.
    connect(&undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    setScreenSize(screen_);
    resize(1100, 860);
    tools_ = new EditorTools(*this);
}

EditorWindow::~EditorWindow()
{
    // Hidden while whole: a caption or size left by the focus lands now.
    // Then the message editor goes before the documents it shows.
    hide();
    // Both are deleted by hand because Qt deletes leftover children only in the base class
    // destructor, after this class's own members, the project and annotation editor among them,
    // are gone.
    delete tools_;
    delete scene_;
}

// Every question to the user goes through a replaceable function member, so a caller can be
// answered without a dialog. Cancelling gives an empty path or an invalid colour, which the
// callers take as "do nothing".
void EditorWindow::setDialogs()
{
    askToSave = [this] {
        return QMessageBox::question(this, QStringLiteral("pladeno-edit"),
                                     QStringLiteral("The annotations have unsaved changes. Save them?"),
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    };
    reportError = [this](const QString& message) {
        QMessageBox::warning(this, QStringLiteral("pladeno-edit"), message);
    };
    chooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    chooseSourceFrame = [this](const std::vector<std::int32_t>& frames, std::int32_t suggested) {
        return askSourceFrame(this, frames, suggested);
    };
    // Detached, so the started program runs on when the editor closes.
    startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    chooseSnapshotFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the frame as the player shows it"),
                                            project_ ? project_->folder() : QString(),
                                            QStringLiteral("Pictures (*.png)"));
    };
    choosePicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Picture"), project_ ? project_->folder() : QString(),
                                            QStringLiteral("Pictures (*.bmp *.png *.jpg *.wmf *.emf)"));
    };
}

void EditorWindow::buildActions()
{
    QToolBar* bar = addToolBar(QStringLiteral("Edit"));
    // The slot may take triggered's checked flag or ignore it: plain commands take no argument,
    // the checkable ones a bool. An empty key sequence means no shortcut.
    const auto add = [&](const QString& text, QKeySequence key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // An edit of the shown frame, once a folder is open.
    const auto edit = [this](auto change) {
        return [this, change] {
            if (annotations_)
                change(*annotations_);
        };
    };
    // The same for an on/off setter, passed as a pointer to member. The slots hang on triggered,
    // which Qt does not send for setChecked, so refresh can set the check marks without making an
    // edit.
    const auto toggle = [this](auto change) {
        return [this, change](bool on) {
            if (annotations_)
                (annotations_.get()->*change)(frame_, on);
        };
    };
    add(QStringLiteral("Open..."), QKeySequence::Open, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Open a demonstration"));
        if (!folder.isEmpty())
            openFolder(folder);
    });
    add(QStringLiteral("Save"), QKeySequence::Save, [this] { save(); });
    QAction* undo = undo_.createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_.createRedoAction(this);
    // Each key once: a key given twice makes its shortcut ambiguous, and then
    // it does nothing.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    create_ = add(QStringLiteral("New annotation"), QKeySequence(Qt::CTRL | Qt::Key_N),
                  edit([this](AnnotationEditor& editor) { editor.create(frame_); }));
    duplicate_ = add(QStringLiteral("Duplicate previous"), QKeySequence(Qt::CTRL | Qt::Key_D),
                     edit([this](AnnotationEditor& editor) {
                         // With no annotated frame before this one there is no source, and nothing
                         // is changed.
                         if (const auto source = project_->annotatedBefore(frame_))
                             editor.duplicate(*source, frame_);
                     }));
    duplicateFrom_ = add(QStringLiteral("Duplicate from frame..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                         [this] { duplicateChosen(); });
    delete_ = add(QStringLiteral("Delete annotation"), QKeySequence(),
                  edit([this](AnnotationEditor& editor) { editor.remove(frame_); }));
    add(QStringLiteral("Window colour..."), QKeySequence(), [this] {
        const QColor color = chooseColor(scene_->messageEditor()->palette().color(QPalette::Base));
        if (color.isValid() && annotations_)
            annotations_->setWindowColor(frame_, color);
    });
    interactive_ = add(QStringLiteral("Interactive"), QKeySequence(),
                       toggle(&AnnotationEditor::setInteractive));
    interactive_->setCheckable(true);
    add(QStringLiteral("Picture..."), QKeySequence(), [this] {
        const QString file = choosePicture();
        if (!file.isEmpty() && annotations_)
            annotations_->setPictureFile(frame_, file);
    });
    transparent_ = add(QStringLiteral("Transparent"), QKeySequence(),
                       toggle(&AnnotationEditor::setPictureTransparent));
    transparent_->setCheckable(true);
    add(QStringLiteral("No picture"), QKeySequence(),
        edit([this](AnnotationEditor& editor) { editor.removePicture(frame_); }));
    add(QStringLiteral("Play"), QKeySequence(Qt::Key_F5), [this] { play(); });
    add(QStringLiteral("Save frame as picture..."), QKeySequence(), [this] {
        // Without a project the path stays empty, so no dialog opens. The format is fixed as PNG
        // whatever ending the user typed.
        const QString file = project_ ? chooseSnapshotFile() : QString();
        if (!file.isEmpty() && !scene_->playerView().save(file, "PNG"))
            reportError(file + QStringLiteral(": the picture could not be written"));
    });
    QAction* actual = add(QStringLiteral("100 %"), QKeySequence(), [this](bool on) { view_->setFitted(!on); });
    actual->setCheckable(true);

    format_ = new FormatBar(scene_->messageEditor(), this);
    // Forwards at the time of the call instead of copying the function, so a chooseColor replaced
    // later also serves the format bar.
    format_->chooseColor = [this](const QColor& initial) { return chooseColor(initial); };
    addToolBar(format_);

    // Stepping keys reach the window when the message does not hold the caret.
    timeline_->addSteppingKeys(*this);
}

void EditorWindow::showOnDesktop()
{
    // The available size leaves out task bars. At 1100 by 860 on a desktop with 1366 by 728 free,
    // 728 is less than 860, so the window opens maximised; with 1920 by 1040 free it keeps its
    // size.
    const QScreen* desktop = screen();
    if (desktop && (desktop->availableSize().width() < width() || desktop->availableSize().height() < height()))
        showMaximized();
    else
        show();
}

void EditorWindow::duplicateChosen()
{
    if (!annotations_)
        return;
    // Either step may yield nothing, no sources to offer or a cancelled choice, and then the frame
    // stays as it is.
    if (const auto sources = annotations_->duplicateSources(frame_))
        if (const std::optional<std::int32_t> chosen = chooseSourceFrame(sources->frames, sources->suggested))
            annotations_->duplicate(*chosen, frame_);
}

// True means the caller may go on and drop the present state. A failed save counts like Cancel, so
// edits that could not be written are not lost by closing or opening another folder.
bool EditorWindow::maybeSave()
{
    if (undo_.isClean())
        return true;
    switch (askToSave()) {
    case QMessageBox::Save: return save();
    case QMessageBox::Discard:
        // Pictures copied for the edits go with them.
        project_->removeUnsavedCopies();
        return true;
    default: return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

// Returns false when the user cancels or the folder cannot be read. The new project is built in a
// local first, so a failure leaves project_ and annotations_ in place.
bool EditorWindow::openFolder(const QString& folder)
{
    if (!maybeSave())
        return false;
    std::unique_ptr<DemoProject> project;
    try {
        project = std::make_unique<DemoProject>(folder, *opener_);
    } catch (const Error& error) {
        reportError(folder + QStringLiteral(": ") + QString::fromStdString(error.what()));
        return false;
    }
    // Order matters: the scene lets go of the documents it shows, then the annotation editor goes,
    // and only then the project it refers to is replaced.
    scene_->showNothing();
    annotations_.reset();
    project_ = std::move(project);
    annotations_ = std::make_unique<AnnotationEditor>(*project_, undo_, screen_);
    annotations_->reportError = [this](const QString& message) { reportError(message); };
    // An edit brings its own frame into view, and for the frame already shown it still redraws.
    annotations_->changed = [this](std::int32_t frame) { showFrame(frame); };
    // Qt puts the modified mark where [*] stands, and shows nothing there while the window is
    // unmodified.
    setWindowTitle(QStringLiteral("%1[*] - pladeno-edit").arg(project_->folder()));
    if (!screenGiven_)
        setScreenSize(desktopScreenFor(project_->videoSize()));
    // No frame has number -1, so showFrame(0) sees a change and lands on frame 0 whatever the
    // former folder showed.
    frame_ = -1;
    showFrame(0);
    runChecker();
    // Sent last, when the project, its first frame and the checker's findings are all in place.
    emit folderOpened();
    return true;
}

// Also runs from the constructor, before any folder is open, hence the test for annotations_.
void EditorWindow::setScreenSize(QSize screen)
{
    screen_ = screen;
    scene_->setScreenSize(screen);
    screenBox_->showScreen(screen);
    scene_->setScreenNote(QStringLiteral("The player's screen: ") + screenBox_->screenName(screen));
    if (annotations_)
        annotations_->setScreenSize(screen);
    // Hands the view its own mode again, since the screen it shows may have changed size; the 100
    // % choice is kept.
    view_->setFitted(view_->fitted());
    refresh();
}

// A new frame number is clamped: with 10 frames, 25 becomes 9 and -3 becomes 0, and a project
// without frames gives 0. Asking for the shown frame skips that but still refreshes, which is how
// an edit to it becomes visible.
void EditorWindow::showFrame(std::int32_t frame)
{
    if (project_ && frame != frame_)
        frame_ = std::clamp(frame, 0, std::max(0, project_->frameCount() - 1));
    refresh();
}

void EditorWindow::refresh()
{
    // Filling the widgets can set off signals that lead back here; such inner calls return at
    // once.
    if (refreshing_)
        return;
    refreshing_ = true;
    const bool open = project_ != nullptr;
    if (open) {
        timeline_->showFrames(*project_, frame_);
        const AnnotationEditor::Read read = annotations_->read(frame_);
        EditableAnnotation* annotation = read.annotation;
        // Watched once shown: showing gives the document the window's font.
        scene_->showFrame(*project_, frame_, annotation);
        format_->followCaret();
        if (annotation)
            annotations_->watchMessage(frame_);
        if (annotation) {
            const InfoPlacement placement = project_->placementAt(frame_, screen_);
            // A caption being typed is not overwritten by a refresh; it is taken over when editing
            // finishes.
            if (!captionEdit_->hasFocus())
                captionEdit_->setText(placement.caption);
            arrowBox_->showArrow(placement.arrowColor.empty() ? std::string()
                                                              : placement.arrowName + placement.arrowColor);
        }
        // Frames count from 0, so the last of 10 reads "Frame 9 of 10".
        QString text = QStringLiteral("Frame %1 of %2").arg(frame_).arg(project_->frameCount());
        // The last block decides whether the frame is interactive and what picture it has. An
        // annotation that was read must hold at least one block, as back() needs one.
        const ParameterBlock* block = annotation ? &annotation->blocks.back() : nullptr;
        const bool interactive = block && block->interactive;
        if (annotation)
            text += interactive ? QStringLiteral(", interactive: ") + project_->waitText(frame_)
                                : QStringLiteral(", annotated");
        if (const QString& waiting = scene_->carriedNotes().interactive; !waiting.isEmpty())
            text += QStringLiteral("; ") + waiting;
        // A problem met while reading replaces the whole status text.
        status_->setText(read.problem.isEmpty() ? text : read.problem);
        interactive_->setChecked(interactive);
        interactive_->setEnabled(annotation != nullptr);
        transparent_->setChecked(block && block->picture && block->picture->transparent);
        transparent_->setEnabled(block && block->picture);
        // Goes by the project, not by the pointer read above: a frame that has an annotation which
        // could not be read offers Delete, not New.
        const bool annotated = project_->hasAnnotation(frame_);
        create_->setEnabled(!annotated);
        duplicate_->setEnabled(!annotated && project_->annotatedBefore(frame_));
        duplicateFrom_->setEnabled(!annotated && !project_->annotatedFrames().empty());
        delete_->setEnabled(annotated);
    } else {
        scene_->showNothing();
    }
    captionEdit_->setEnabled(open && project_->hasAnnotation(frame_));
    // Cleared before the signal, so a listener that moves to another frame gets a full refresh and
    // is not turned away by the guard above.
    refreshing_ = false;
    if (open)
        emit frameShown(frame_);
}

void EditorWindow::play()
{
    tools_->playFullScreen();
}

// With no folder open there is nothing to write, which counts as success. The stack is marked
// clean only after the project was written, so a failed save leaves the window modified and
// maybeSave stops its caller.
bool EditorWindow::save()
{
    if (!project_)
        return true;
    try {
        project_->save();
    } catch (const Error& error) {
        reportError(QString::fromStdString(error.what()));
        return false;
    }
    undo_.setClean();
    // After the write, because the checker is given the folder's path and not the project in
    // memory.
    runChecker();
    emit saved();
    return true;
}

// Checks for the screen size now set. Edits not yet saved do not show in these findings.
void EditorWindow::runChecker()
{
    if (project_)
        problems_->showReport(checkSavedFolder(project_->folder(), screen_));
    else
        problems_->clear();
}

} // namespace pladeno::edit
