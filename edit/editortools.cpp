/*
 * Adds the step list, properties, menus, checking, preview, playing and frame cutting to an
 * EditorWindow, mostly by connecting to its signals. A change in the undo stack starts a short
 * timer, after which checkNow writes the folder as edited to a temporary copy, checks it and fills
 * the problems panel and the step list. Opening a folder replaces the StepEditor and attaches the
 * panels to it; showing a frame updates the panels and remembers the layout. While `restoring_` is
 * set, undo stack changes do not stop the preview and the layout is not stored.
 */
#include "edit/editortools.h"

#include "demo/demofolder.h"
#include "edit/checkrun.h"
#include "edit/editedcopy.h"
#include "edit/editorwindow.h"
#include "edit/findreplace.h"
#include "edit/formatbar.h"
#include "edit/framescene.h"
#include "edit/infowindowitem.h"
#include "edit/pictureitem.h"
#include "edit/playerlaunch.h"
#include "edit/problemspanel.h"
#include "edit/propertiespanel.h"
#include "edit/steplist.h"
#include "edit/trimcommand.h"
#include "video/aviheader.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

namespace pladeno::edit {

namespace {

// Checking runs this long after the last edit, so typing stays quick.
constexpr int kCheckDelayMs = 300;

QDockWidget* dock(EditorWindow& window, const QString& title, const QString& name, QWidget* content,
                  Qt::DockWidgetArea area)
{
    auto* made = new QDockWidget(title, &window);
    // saveState and restoreState know a dock by its object name, so names must differ and stay the
    // same between runs.
    made->setObjectName(name);
    made->setWidget(content);
    window.addDockWidget(area, made);
    return made;
}

// The frame period the player keeps: a whole number of 10 ms units.
int framePeriodMs(const QString& folder)
{
    const std::optional<AviFileHeader> header =
        readAviHeader(DemoFolder(QFile::encodeName(folder).toStdString() + "/").video());
    // Without a readable video header, or with a rate of zero that could not be divided by, 100 ms
    // is used.
    if (!header || !header->video || header->video->strh.dwRate == 0)
        return 100;
    // Scale over rate is the length of a frame in seconds. At 15 frames a second that is 66.7 ms;
    // 6.67 + 0.5 is cut to 7, giving 70 ms. A period under 5 ms would round to 0 and is raised to
    // 10.
    const double ms = 1000.0 * header->video->strh.dwScale / header->video->strh.dwRate;
    return std::max(10, static_cast<int>(ms / 10 + 0.5) * 10);
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Clicks in the frame view choose what the arrow keys move; the arrow keys
// move it while the view has the keys and the message is not being typed.
class NudgeFilter : public QObject {
public:
    NudgeFilter(EditorWindow& window, EditorTools& tools) : QObject(&tools), window_(window), tools_(tools) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        PropertiesPanel* panel = tools_.properties();
        if (event->type() == QEvent::GraphicsSceneMousePress) {
            // The cast holds because this event type is sent to a scene, and the only scene with
            // this filter is the FrameScene.
            auto* scene = static_cast<FrameScene*>(watched);
            const QPointF at = static_cast<QGraphicsSceneMouseEvent*>(event)->scenePos();
            std::optional<NudgeTarget> target;
            const QRect info = scene->infoWindow()->outer();
            // The title strip is tested first, then the arrow, then the picture, so the earlier
            // one wins where they overlap. The rest of the information window is no handle of its
            // own, and a press that hits none of the three clears the target.
            if (scene->infoWindow()->isVisible() && at.y() < info.top() + kTitleHeight && info.contains(at.toPoint()))
                target = NudgeTarget::Window;
            else if (scene->arrowItem()->isVisible() && scene->arrowItem()->sceneBoundingRect().contains(at))
                target = NudgeTarget::Arrow;
            else if (scene->pictureItem()->isVisible() && scene->pictureItem()->sceneBoundingRect().contains(at))
                target = NudgeTarget::Picture;
            panel->setTarget(target);
            // The press goes on to the scene, so its items still react to it.
            return false;
        }
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape gives the arrow keys back to frame stepping; with no target chosen it passes
        // through untouched.
        if (key->key() == Qt::Key_Escape && panel->target() && event->type() == QEvent::KeyPress) {
            panel->setTarget(std::nullopt);
            return true;
        }
        if (!panel->target() || !isArrowKey(key->key()) || !tools_.stepEditor())
            return false;
        // Left and Right are also shortcuts for stepping through frames. Accepting the override
        // keeps those from firing, and Qt then delivers the key as a plain KeyPress, which does
        // the move below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // Shift makes the step ten times as long: Shift+Left gives dx -10 and dy 0. Up is negative
        // because y grows downwards.
        const int step = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
        const int dx = key->key() == Qt::Key_Left ? -step : key->key() == Qt::Key_Right ? step : 0;
        const int dy = key->key() == Qt::Key_Up ? -step : key->key() == Qt::Key_Down ? step : 0;
        tools_.stepEditor()->nudge(window_.currentFrame(), *panel->target(), dx, dy);
        return true;
    }

private:
    EditorWindow& window_;
    EditorTools& tools_;
};

} // namespace

// The window must have built its own widgets by now: the problems panel, scene, view and tool bars
// are looked up among its children, and what is not found is skipped. The two new panels start
// without a parent and get one when their docks take them in.
EditorTools::EditorTools(EditorWindow& window)
    : QObject(&window), window_(window), stepList_(new StepList), properties_(new PropertiesPanel),
      find_(new FindReplace(&window))
{
    // May stay null; checkNow then returns early, and the step list is not filled either.
    problems_ = window.findChild<ProblemsPanel*>();
    QDockWidget* steps = dock(window, QStringLiteral("Steps"), QStringLiteral("steps"), stepList_,
                              Qt::RightDockWidgetArea);
    QDockWidget* properties = dock(window, QStringLiteral("Properties"), QStringLiteral("properties"),
                                   properties_, Qt::RightDockWidgetArea);
    // Tabs beside the findings, so the frame view keeps its room.
    if (auto* problems = window.findChild<QDockWidget*>(QStringLiteral("problems"))) {
        window.tabifyDockWidget(problems, steps);
        window.tabifyDockWidget(steps, properties);
        problems->raise();
    }

    connect(stepList_, &StepList::frameChosen, &window, &EditorWindow::showFrame);
    connect(stepList_, &StepList::deleteRequested, this, [this](std::int32_t frame) {
        if (AnnotationEditor* annotations = window_.annotationEditor())
            annotations->remove(frame);
    });
    connect(stepList_, &StepList::duplicateRequested, this, [this](std::int32_t frame) {
        DemoProject* project = window_.project();
        AnnotationEditor* annotations = window_.annotationEditor();
        if (!project || !annotations)
            return;
        // Looks for the first free frame after the source: with 5 and 6 annotated, frame 4 is
        // duplicated to 7. If every later frame is taken, nothing happens.
        std::int32_t to = frame + 1;
        while (to < project->frameCount() && project->hasAnnotation(to))
            ++to;
        if (to < project->frameCount())
            annotations->duplicate(frame, to);
    });
    connect(stepList_, &StepList::renumberRequested, this, [this] {
        // There is a StepEditor only while a folder is open.
        if (!steps_)
            return;
        const int changed = steps_->renumberSteps();
        window_.statusBar()->showMessage(changed ? QStringLiteral("%1 captions renumbered").arg(changed)
                                                 : QStringLiteral("The step captions are in order"),
                                         5000);
    });
    find_->currentFrame = [this] { return window_.currentFrame(); };
    connect(find_, &FindReplace::frameChosen, &window, &EditorWindow::showFrame);

    // Starting a running timer begins its wait again, so a burst of edits leads to one check after
    // the last of them.
    checkTimer_.setSingleShot(true);
    checkTimer_.setInterval(kCheckDelayMs);
    connect(&checkTimer_, &QTimer::timeout, this, &EditorTools::checkNow);
    connect(&window.undoStack(), &QUndoStack::indexChanged, this, [this] {
        checkTimer_.start();
        // Replacing the stack after a cut also moves its index, but is no edit that should end the
        // preview.
        if (!restoring_)
            preview_.stop();
    });
    // The default coarse timer may be off by about 5 percent, which would show in the pace of the
    // preview.
    preview_.setTimerType(Qt::PreciseTimer);
    connect(&preview_, &QTimer::timeout, this, &EditorTools::previewStep);

    connect(&window, &EditorWindow::folderOpened, this, &EditorTools::folderOpened);
    connect(&window, &EditorWindow::frameShown, this, &EditorTools::frameShown);
    connect(&window, &EditorWindow::saved, this, [this] {
        window_.statusBar()->showMessage(QStringLiteral("Saved"), 5000);
        // Checks at once, without waiting for the timer.
        checkNow();
    });

    if (auto* scene = window.findChild<FrameScene*>()) {
        auto* filter = new NudgeFilter(window, *this);
        scene->installEventFilter(filter);
        // Mouse presses are watched on the scene, but keys arrive at the widget that has the
        // focus, so the view needs the filter as well.
        if (auto* view = window.findChild<QGraphicsView*>()) {
            view->installEventFilter(filter);
            view->viewport()->installEventFilter(filter);
        }
    }
    // Named, so that the layout remembered finds them again.
    for (QToolBar* toolBar : window.findChildren<QToolBar*>())
        if (toolBar->objectName().isEmpty())
            toolBar->setObjectName(qobject_cast<FormatBar*>(toolBar) ? QStringLiteral("format") : QStringLiteral("edit"));
    // The format bar on a row of its own: all its controls in sight at 1280 pixels.
    if (auto* format = window.findChild<FormatBar*>())
        window.insertToolBarBreak(format);
    // Comes after the docks are made, since the View menu lists them, and before enableControls,
    // which works through the action lists filled here.
    buildMenus();
    window.installEventFilter(this);
    enableControls();
}

EditorTools::~EditorTools() = default;

// Puts the actions the window already has into menus instead of making second ones, so a menu
// entry and its button share one shortcut, slot and enabled state. Most are recognised by their
// exact text: changing a text in the window means changing it here, or the action lands in another
// menu or list. Along the way the actions are sorted by what they need, for enableControls.
void EditorTools::buildMenus()
{
    QMenuBar* bar = window_.menuBar();
    QToolBar* edit = nullptr;
    // The tool bar that is not the format bar is taken; were there several, the last would win.
    for (QToolBar* toolBar : window_.findChildren<QToolBar*>())
        if (!qobject_cast<FormatBar*>(toolBar))
            edit = toolBar;
    const QList<QAction*> editActions = edit ? edit->actions() : QList<QAction*>();
    const auto named = [&](const QString& text) -> QAction* {
        for (QAction* action : editActions)
            if (action->text() == text)
                return action;
        return nullptr;
    };
    for (QAction* action : editActions) {
        // Undo and Redo are known by their keys, not by their text. For Redo the whole list of
        // shortcuts is searched, so the standard key need not be its first.
        if (action->shortcut() == QKeySequence(QKeySequence::Undo))
            undo_ = action;
        else if (action->shortcuts().contains(QKeySequence(QKeySequence::Redo)))
            redo_ = action;
    }
    // Labels that keep their width, so the tool bar does not shift; the
    // step itself in the tooltip.
    QUndoStack& stack = window_.undoStack();
    const auto label = [](QAction* action, const QString& word, const QString& step) {
        if (!action)
            return;
        action->setText(word);
        // With a typing step on the stack the tooltip reads "Undo Typing"; with nothing to undo it
        // is just "Undo".
        action->setToolTip(step.isEmpty() ? word : word + QLatin1Char(' ') + step);
    };
    // Qt runs slots in the order they were connected, so a text that an earlier slot gave the
    // action is replaced here.
    connect(&stack, &QUndoStack::undoTextChanged, this,
            [this, label](const QString& step) { label(undo_, QStringLiteral("Undo"), step); });
    connect(&stack, &QUndoStack::redoTextChanged, this,
            [this, label](const QString& step) { label(redo_, QStringLiteral("Redo"), step); });
    // The signals come only with a change, so the first labels are set by hand.
    label(undo_, QStringLiteral("Undo"), stack.undoText());
    label(redo_, QStringLiteral("Redo"), stack.redoText());

    // Entries made through this need an open folder and join `needFolder_`; Quit is added without
    // it and stays usable.
    const auto add = [this](QMenu* menu, const QString& text, QKeySequence key, auto slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        needFolder_.push_back(action);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    for (const QString& text : {QStringLiteral("Open..."), QStringLiteral("Save"), QStringLiteral("Play")})
        if (QAction* action = named(text))
            file->addAction(action);
    add(file, QStringLiteral("Preview here"), QKeySequence(Qt::Key_Space), [this] { togglePreview(); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, &window_, &QWidget::close);

    QMenu* editMenu = bar->addMenu(QStringLiteral("&Edit"));
    if (undo_)
        editMenu->addAction(undo_);
    if (redo_)
        editMenu->addAction(redo_);
    editMenu->addSeparator();
    add(editMenu, QStringLiteral("Find and replace..."), QKeySequence(Qt::CTRL | Qt::Key_H), [this] {
        find_->show();
        find_->raise();
        find_->findField()->setFocus();
    });
    editMenu->addSeparator();
    add(editMenu, QStringLiteral("Cut frames..."), QKeySequence(Qt::CTRL | Qt::Key_K), [this] {
        DemoProject* project = window_.project();
        // `chooseCut` may be unset, and an empty answer from it leaves the frames alone. Hold
        // frame below works the same way.
        if (!project || !chooseCut)
            return;
        if (const auto range = chooseCut(window_.currentFrame(), project->frameCount()))
            trim(range->first, range->second);
    });
    add(editMenu, QStringLiteral("Hold frame..."), QKeySequence(Qt::CTRL | Qt::Key_J), [this] {
        if (!window_.project() || !chooseHold)
            return;
        if (const auto extra = chooseHold())
            hold(window_.currentFrame(), *extra);
    });

    QMenu* annotation = bar->addMenu(QStringLiteral("&Annotation"));
    QMenu* viewMenu = bar->addMenu(QStringLiteral("&View"));
    for (QAction* action : editActions) {
        // Undo, Redo and the actions already under File have their place; what is left goes to
        // Annotation unless sorted out below.
        if (action == undo_ || action == redo_ || action->isSeparator() || file->actions().contains(action))
            continue;
        const QString text = action->text();
        // How the frame is viewed and saved as a picture: a folder is all they need.
        if (text == QLatin1String("100 %") || text == QLatin1String("Save frame as picture...")) {
            (text == QLatin1String("100 %") ? viewMenu : file)->addAction(action);
            needFolder_.push_back(action);
            continue;
        }
        annotation->addAction(action);
        // These three change an annotation that exists, so enableControls follows the shown frame
        // for them. The others are left to the window, and enableControls only ever switches them
        // off.
        if (text == QLatin1String("Window colour...") || text == QLatin1String("Picture...")
            || text == QLatin1String("No picture"))
            needAnnotation_.push_back(action);
        else
            windowManaged_.push_back(action);
    }

    if (auto* format = window_.findChild<FormatBar*>()) {
        QMenu* formatMenu = bar->addMenu(QStringLiteral("F&ormat"));
        for (QAction* action : format->actions())
            if (!action->text().isEmpty() && !action->isSeparator())
                formatMenu->addAction(action);
    }

    // The stepping keys, named so that the menu shows them.
    QMenu* go = bar->addMenu(QStringLiteral("&Go"));
    const std::pair<Qt::Key, QString> steps[] = {{Qt::Key_Left, QStringLiteral("Previous frame")},
                                                 {Qt::Key_Right, QStringLiteral("Next frame")},
                                                 {Qt::Key_PageUp, QStringLiteral("Previous annotation")},
                                                 {Qt::Key_PageDown, QStringLiteral("Next annotation")}};
    // These actions belong to the window and not to the tool bar, and are found by their key. They
    // get their text here, as a menu entry needs one.
    for (const auto& [key, text] : steps)
        for (QAction* action : window_.actions())
            if (action->shortcut() == QKeySequence(key)) {
                action->setText(text);
                go->addAction(action);
                needFolder_.push_back(action);
            }

    QMenu* view = viewMenu;
    // Takes in the docks made in the constructor as well as the window's own.
    for (QDockWidget* panel : window_.findChildren<QDockWidget*>())
        view->addAction(panel->toggleViewAction());
    // Open is left out, as it must work before any folder is open.
    for (const QString& text : {QStringLiteral("Save"), QStringLiteral("Play")})
        if (QAction* action = named(text))
            needFolder_.push_back(action);
}

void EditorTools::enableControls()
{
    DemoProject* project = window_.project();
    const bool annotated = project && project->hasAnnotation(window_.currentFrame());
    for (QAction* action : needFolder_)
        action->setEnabled(project != nullptr);
    // Only the case without a folder is handled: enabling them here would override what the window
    // has decided for the shown frame.
    if (!project)
        for (QAction* action : windowManaged_)
            action->setEnabled(false);
    for (QAction* action : needAnnotation_)
        action->setEnabled(annotated);
}

void EditorTools::folderOpened()
{
    DemoProject* project = window_.project();
    preview_.stop();
    // The old StepEditor was made for the previous project and goes before a new one is built.
    // When no project is open, none takes its place.
    steps_.reset();
    if (project) {
        steps_ = std::make_unique<StepEditor>(*project, window_.undoStack(), *window_.annotationEditor(),
                                              window_.screenSize());
        steps_->setProgramFolder(programFolder());
        preview_.setInterval(framePeriodMs(project->folder()));
    }
    // The panels get plain pointers, so they are attached again whenever `steps_` is replaced;
    // without a folder they get null.
    properties_->attach(project, window_.annotationEditor(), steps_.get(), window_.screenSize());
    find_->attach(steps_.get());
    // Comes after attaching, because it may show the remembered frame, and that needs the panels
    // to know the new project.
    restoreLayout();
    checkNow();
}

void EditorTools::frameShown(std::int32_t frame)
{
    // Passed on with each shown frame, so a screen size that has changed since the folder was
    // opened takes effect.
    if (steps_)
        steps_->setScreenSize(window_.screenSize());
    properties_->attach(window_.project(), window_.annotationEditor(), steps_.get(), window_.screenSize());
    properties_->showFrame(frame);
    stepList_->selectFrame(frame);
    enableControls();
    // While a layout is being restored, the window is only partly set up, and storing that would
    // overwrite the good one.
    if (!restoring_)
        rememberLayout();
}

// Checks the folder as it stands in the editor. The check reads files, so unsaved edits are
// written to a temporary folder first; it is removed at the end of the try block, and only the
// report lives on.
void EditorTools::checkNow()
{
    DemoProject* project = window_.project();
    if (!project || !problems_)
        return;
    check::Report report;
    try {
        const std::unique_ptr<QTemporaryDir> copy = makeCopyFolder(*project);
        writeEditedCopy(*project, copy->path());
        // The video does not change with edits: its header and first frame
        // are checked, not every frame on every edit.
        report = checkSavedFolder(copy->path(), window_.screenSize(), false);
        // The paths must be shortened here, while the copy's path is still known. The report is
        // then given the real folder, so the user never sees the temporary one.
        for (Problem& problem : report.problems) {
            problem.file = shortPaths(problem.file, copy->path());
            problem.message = shortPaths(problem.message, copy->path());
        }
        report.folder = project->folder().toStdString() + "/";
    } catch (const Error& error) {
        // The last report and step list stay on view when the copy cannot be written.
        window_.statusBar()->showMessage(QString::fromStdString(error.what()), 5000);
        return;
    }
    const std::string folder = programFolder();
    problems_->showReport(report, [this, folder](const Problem& problem) -> std::optional<ProblemsPanel::Fix> {
        // Project and StepEditor are looked up when a fix is asked for, not captured, because
        // opening another folder replaces them. The fixes themselves capture only a frame number
        // and test for the editor again when run.
        DemoProject* project = window_.project();
        if (!project || !problem.frame || !steps_)
            return std::nullopt;
        const std::int32_t frame = *problem.frame;
        if (problem.code == "interactive-persists") {
            const FrameVisit* visit = visitAt(project->playthrough(folder), frame);
            if (!visit || visit->interactiveFrame < 0)
                return std::nullopt;
            // The fix belongs to the frame that the visit names as interactive, not to the one
            // where the problem shows: for a problem at frame 40 with interactiveFrame 12, the
            // mode is ended after frame 12. A negative number means there is no such frame.
            const std::int32_t from = visit->interactiveFrame;
            return ProblemsPanel::Fix{QStringLiteral("End interactive mode here (after frame %1)").arg(from),
                                      [this, from] {
                                          if (steps_)
                                              steps_->endInteractiveAfter(from);
                                      }};
        }
        // The fix changes an annotation's setting, so it is offered only where the frame has an
        // annotation.
        if (problem.code == "interactive-no-way-on" && project->hasAnnotation(frame))
            return ProblemsPanel::Fix{QStringLiteral("Turn interactive mode off on frame %1").arg(frame), [this, frame] {
                                          if (AnnotationEditor* annotations = window_.annotationEditor())
                                              annotations->setInteractive(frame, false);
                                      }};
        return std::nullopt;
    });
    // Built from the same problems as the panel, so list and panel agree.
    stepList_->showSteps(stepRows(*project, window_.screenSize(), folder, report.problems), window_.currentFrame());
}

void EditorTools::togglePreview()
{
    if (preview_.isActive()) {
        preview_.stop();
        return;
    }
    if (window_.project())
        preview_.start();
}

void EditorTools::previewStep()
{
    DemoProject* project = window_.project();
    // The last frame has the number frameCount() - 1: with 100 frames the preview stops at 99.
    // Started there, it ends at its first tick.
    if (!project || window_.currentFrame() + 1 >= project->frameCount()) {
        preview_.stop();
        return;
    }
    // The preview simply goes to the next number, through the same call as other frame changes, so
    // the panels follow along.
    window_.showFrame(window_.currentFrame() + 1);
}

void EditorTools::playFullScreen()
{
    DemoProject* project = window_.project();
    if (!project)
        return;
    QString folder = project->folder();
    // With a clean undo stack the files on disk match the editor and the folder itself is played;
    // otherwise a copy with the edits is.
    if (!window_.undoStack().isClean()) {
        // Kept while the editor runs: the player reads from it as it plays.
        try {
            // Assigning the new copy destroys the one before it, and its files with it. An
            // exception from makeCopyFolder comes before the assignment and leaves the earlier
            // copy in place.
            playCopy_ = makeCopyFolder(*project);
            writeEditedCopy(*project, playCopy_->path());
        } catch (const Error& error) {
            window_.reportError(QString::fromStdString(error.what()));
            return;
        }
        folder = playCopy_->path();
    }
    const QStringList options{QStringLiteral("--start-frame"), QString::number(window_.currentFrame())};
    if (const std::optional<QString> problem = PlayerLaunch({}, window_.startProgram).play(folder, options))
        window_.reportError(*problem);
}

bool EditorTools::trim(std::int32_t first, std::int32_t last)
{
    DemoProject* project = window_.project();
    // A range with equal ends is accepted; one that runs backwards is refused before a plan is
    // made.
    if (!project || first > last)
        return false;
    const TrimPlan plan = TrimPlan::cut(project->frameCount(), first, last);
    return runTrim(plan, QStringLiteral("Cut frames %1 to %2").arg(first).arg(last), first);
}

bool EditorTools::hold(std::int32_t frame, std::int32_t extra)
{
    DemoProject* project = window_.project();
    if (!project || extra <= 0)
        return false;
    // `extra` counts the frames to add, so zero or less would change nothing and is refused above.
    return runTrim(TrimPlan::hold(project->frameCount(), frame, extra),
                   QStringLiteral("Hold frame %1 for %2 more").arg(frame).arg(extra), frame);
}

// Shared end of trim and hold. Both have made sure that a project is open, which this relies on.
// True means the change is done and is now the only step on the undo stack.
bool EditorTools::runTrim(const TrimPlan& plan, const QString& text, std::int32_t showAfter)
{
    DemoProject* project = window_.project();
    auto* scene = window_.findChild<FrameScene*>();
    TrimCommand::Hooks hooks;
    // The hooks capture by value, so they remain valid after this function returns. The progress
    // callback below refers to the local dialog and may be called only while the command is being
    // made.
    hooks.before = [scene] {
        if (scene)
            scene->showNothing();
    };
    hooks.after = [this, showAfter] {
        window_.showFrame(-1);
        window_.showFrame(showAfter);
        checkTimer_.start();
    };
    hooks.reportError = [this](const QString& message) { window_.reportError(message); };
    // The null button text leaves out the cancel button, so the work cannot be broken off halfway.
    // Being modal, the dialog keeps edits out while setValue processes events, and short jobs
    // finish before it appears.
    QProgressDialog progress(text, QString(), 0, plan.frames(), &window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    std::unique_ptr<TrimCommand> command;
    try {
        // The work that reports progress or throws is done in this constructor. On failure the
        // undo stack has not been touched, so the earlier steps can still be undone.
        command = std::make_unique<TrimCommand>(*project, window_.videoOpener(), plan, text, hooks,
                                                [&progress](std::int32_t done, std::int32_t) { progress.setValue(done); });
    } catch (const Error& error) {
        window_.reportError(QString::fromStdString(error.what()));
        return false;
    }
    // The steps before it speak of frames that have moved.
    restoring_ = true;
    window_.undoStack().clear();
    // The stack takes ownership, hence release(), and push calls the command's redo at once.
    window_.undoStack().push(command.release());
    // The change is already on disk, so the new step counts as the saved state; undoing it makes
    // the stack unclean.
    window_.undoStack().setClean();
    restoring_ = false;
    window_.statusBar()->showMessage(QStringLiteral("Saved and rewritten: %1").arg(text), 5000);
    return true;
}

QString EditorTools::settingsGroup() const
{
    // The canonical path resolves symbolic links, so a folder reached by two ways shares one
    // layout. It is hashed because QSettings reads the slashes of a path as nested groups. A
    // project must be open.
    const QString path = QFileInfo(window_.project()->folder()).canonicalFilePath();
    return QStringLiteral("folders/")
           + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void EditorTools::rememberLayout()
{
    // Not before the folder's own layout came back: opening shows frame 0 first.
    if (!window_.project() || restoredFolder_ != window_.project()->folder())
        return;
    QSettings settings(QStringLiteral("pladeno"), QStringLiteral("pladeno-edit"));
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("folder"), window_.project()->folder());
    settings.setValue(QStringLiteral("geometry"), window_.saveGeometry());
    settings.setValue(QStringLiteral("state"), window_.saveState());
    settings.setValue(QStringLiteral("frame"), window_.currentFrame());
}

void EditorTools::restoreLayout()
{
    if (!window_.project())
        return;
    QSettings settings(QStringLiteral("pladeno"), QStringLiteral("pladeno-edit"));
    settings.beginGroup(settingsGroup());
    // Set even when nothing is stored yet, so that a folder opened for the first time can have its
    // layout remembered from here on.
    restoredFolder_ = window_.project()->folder();
    // rememberLayout writes this key after the others, so its presence stands for the whole set.
    if (!settings.contains(QStringLiteral("frame")))
        return;
    // The calls below can resize the window and show a frame, and both would store the layout
    // while it is half restored.
    restoring_ = true;
    window_.restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    window_.restoreState(settings.value(QStringLiteral("state")).toByteArray());
    window_.showFrame(settings.value(QStringLiteral("frame")).toInt());
    restoring_ = false;
}

bool EditorTools::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the window hides it, which makes this the last chance to store the layout. A dock
    // that is moved without a resize is stored with the next frame shown. The event itself is
    // passed on.
    if (watched == &window_ && !restoring_ && (event->type() == QEvent::Hide || event->type() == QEvent::Resize))
        rememberLayout();
    return QObject::eventFilter(watched, event);
}

} // namespace pladeno::edit
