#include "edit/editorwindow.h"

#include "check/foldercheck.h"
#include "check/output.h"
#include "edit/infowindowitem.h"
#include "edit/messageeditor.h"
#include "edit/notelabel.h"
#include "edit/pictureitem.h"
#include "demo/annotationfile.h"
#include "demo/hitbox.h"
#include "overlays/builtinbitmaps.h"

#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDockWidget>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace pladeno::edit {

namespace {

// The frames with annotation files marked along the slider's groove.
class Timeline : public QSlider {
public:
    explicit Timeline(std::function<const std::set<std::int32_t>*()> marks)
        : QSlider(Qt::Horizontal), marks_(std::move(marks))
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QSlider::paintEvent(event);
        const std::set<std::int32_t>* marks = marks_();
        if (!marks)
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
        QPainter painter(this);
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        for (const std::int32_t frame : *marks) {
            const int x = groove.left() + handle / 2
                          + QStyle::sliderPositionFromValue(minimum(), maximum(), frame, groove.width() - handle);
            painter.drawLine(x, 0, x, height() / 3);
        }
    }

private:
    std::function<const std::set<std::int32_t>*()> marks_;
};

// The frame view keeps the whole screen in sight, scaled as the window allows.
class FrameView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QGraphicsView::resizeEvent(event);
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    }
};

// The arrow as the player shows it, shaped to its bitmap, placed by dragging.
class ArrowItem : public QGraphicsPixmapItem {
public:
    explicit ArrowItem(std::function<void(QPoint)> moved) : moved_(std::move(moved))
    {
        setFlag(ItemIsMovable);
        setZValue(8);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        QGraphicsPixmapItem::mouseReleaseEvent(event);
        moved_(pos().toPoint());
    }

private:
    std::function<void(QPoint)> moved_;
};

const std::array<const char*, 8> kArrowDirections{"U", "D", "L", "R", "NE", "NW", "SE", "SW"};
const std::array<const char*, 6> kArrowColors{"0", "B", "G", "M", "R", "Y"};

QPixmap arrowPixmap(const std::string& name)
{
    QImage image = loadBuiltinBitmap(name);
    // White, the colour of the top left pixel, is cut out as the player does.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}

} // namespace

// An edit of the values of a frame's last parameter block.
class EditorWindow::BlockCommand : public QUndoCommand {
public:
    BlockCommand(EditorWindow& window, std::int32_t frame, ParameterBlock before, ParameterBlock after,
                 const QString& text)
        : QUndoCommand(text), window_(window), frame_(frame), before_(std::move(before)), after_(std::move(after))
    {
    }
    void undo() override { apply(before_); }
    void redo() override { apply(after_); }

private:
    void apply(const ParameterBlock& block)
    {
        EditableAnnotation& annotation = window_.project_->annotation(frame_);
        annotation.blocks.back() = block;
        window_.project_->touch(frame_);
        window_.showFrame(frame_);
    }

    EditorWindow& window_;
    std::int32_t frame_;
    ParameterBlock before_, after_;
};

// Creating an annotation (present = true) or deleting one.
class EditorWindow::PresenceCommand : public QUndoCommand {
public:
    PresenceCommand(EditorWindow& window, std::int32_t frame, bool create, const QString& text,
                    std::unique_ptr<EditableAnnotation> made = nullptr)
        : QUndoCommand(text), window_(window), frame_(frame), create_(create), kept_(std::move(made))
    {
    }
    void undo() override { create_ ? take() : give(); }
    void redo() override { create_ ? give() : take(); }

private:
    void give()
    {
        if (kept_)
            window_.project_->restoreAnnotation(frame_, std::move(kept_));
        else
            window_.project_->createAnnotation(frame_, window_.screen_);
        window_.showFrame(frame_);
    }
    void take()
    {
        kept_ = window_.project_->removeAnnotation(frame_);
        window_.showFrame(frame_);
    }

    EditorWindow& window_;
    std::int32_t frame_;
    bool create_;
    std::unique_ptr<EditableAnnotation> kept_;
};

// One step of the message document's own undo, in the editor's history.
class EditorWindow::TextCommand : public QUndoCommand {
public:
    TextCommand(EditorWindow& window, std::int32_t frame, QTextDocument* document)
        : QUndoCommand(QStringLiteral("Typing")), window_(window), frame_(frame), document_(document)
    {
    }
    void undo() override { step(true); }
    void redo() override
    {
        if (first_) {
            first_ = false;
            return;
        }
        step(false);
    }

private:
    void step(bool back)
    {
        window_.showFrame(frame_);
        window_.applyingText_ = true;
        back ? document_->undo() : document_->redo();
        window_.applyingText_ = false;
        window_.project_->touch(frame_);
    }

    EditorWindow& window_;
    std::int32_t frame_;
    QTextDocument* document_;
    bool first_ = true;
};

EditorWindow::EditorWindow(QSize screen, QWidget* parent)
    : QMainWindow(parent), screen_(screen), opener_(makeFfmpegVideoOpener())
{
    setWindowTitle(QStringLiteral("pladeno-edit"));
    askToSave = [this] {
        return QMessageBox::question(this, QStringLiteral("pladeno-edit"),
                                     QStringLiteral("The annotations have unsaved changes. Save them?"),
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    };
    reportError = [this](const QString& message) {
        QMessageBox::warning(this, QStringLiteral("pladeno-edit"), message);
    };
    chooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    chooseSourceFrame = [this](const std::vector<std::int32_t>& frames,
                               std::int32_t suggested) -> std::optional<std::int32_t> {
        QStringList items;
        for (const std::int32_t frame : frames)
            items << QStringLiteral("Frame %1").arg(frame);
        const auto at = std::find(frames.begin(), frames.end(), suggested);
        bool ok = false;
        const QString item = QInputDialog::getItem(this, QStringLiteral("Duplicate from frame"),
                                                   QStringLiteral("Copy the annotation of"), items,
                                                   static_cast<int>(at - frames.begin()), false, &ok);
        if (!ok || !items.contains(item))
            return std::nullopt;
        return frames[static_cast<std::size_t>(items.indexOf(item))];
    };
    startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    choosePicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Picture"), project_ ? project_->folder() : QString(),
                                            QStringLiteral("Pictures (*.bmp *.png *.jpg *.wmf *.emf)"));
    };

    scene_ = new QGraphicsScene(this);
    view_ = new FrameView(scene_);
    view_->setBackgroundBrush(QColor(60, 60, 60));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    screenItem_ = scene_->addRect(QRectF(), QPen(Qt::NoPen), QBrush(Qt::black));
    videoItem_ = scene_->addPixmap(QPixmap());
    QPainterPath cross;
    cross.moveTo(-8, 0);
    cross.lineTo(8, 0);
    cross.moveTo(0, -8);
    cross.lineTo(0, 8);
    cross.addEllipse(QPointF(0, 0), 4, 4);
    pointerItem_ = scene_->addPath(cross, QPen(QColor(255, 40, 40), 2));
    pointerItem_->setZValue(5);
    hitBoxItem_ = scene_->addRect(QRectF(), QPen(QColor(255, 40, 40), 1, Qt::DashLine));
    hitBoxItem_->setZValue(5);
    arrowItem_ = new ArrowItem([this](QPoint pos) { setArrowPos(pos); });
    arrowItem_->setVisible(false);
    scene_->addItem(arrowItem_);
    for (QGraphicsRectItem** note : {&arrowNote_, &waitNote_}) {
        *note = scene_->addRect(QRectF(), QPen(kCarriedColor, 2, Qt::DashLine));
        (*note)->setZValue(9);
        (*note)->setVisible(false);
        new NoteLabel(*note);
    }
    arrowBox_ = new QComboBox;
    arrowBox_->addItem(QStringLiteral("No arrow"), QString());
    for (const char* direction : kArrowDirections)
        for (const char* color : kArrowColors) {
            const QString name = QStringLiteral("A%1%2").arg(direction, color);
            arrowBox_->addItem(QIcon(arrowPixmap(name.toStdString())), name, name);
        }
    connect(arrowBox_, &QComboBox::activated, this, [this](int index) {
        const QString name = arrowBox_->itemData(index).toString();
        if (name.isEmpty())
            setArrow({}, {});
        else
            setArrow(name.mid(1, name.size() - 2).toStdString(), name.right(1).toStdString());
    });
    picture_ = new PictureItem;
    picture_->setVisible(false);
    scene_->addItem(picture_);
    connect(picture_, &PictureItem::rectChosen, this, &EditorWindow::setPictureRect);
    message_ = new MessageEditor;
    message_->setAcceptRichText(true);
    QFont infoFont(QStringLiteral("MS Sans Serif"));
    infoFont.setStyleHint(QFont::SansSerif);
    infoFont.setPixelSize(11);
    message_->setFont(infoFont);
    info_ = new InfoWindowItem(message_);
    scene_->addItem(info_);
    connect(info_, &InfoWindowItem::outerChosen, this, &EditorWindow::setWindowOuter);

    timeline_ = new Timeline([this] { return project_ ? &project_->annotatedFrames() : nullptr; });
    frameBox_ = new QSpinBox;
    captionEdit_ = new QLineEdit;
    captionEdit_->setPlaceholderText(QStringLiteral("caption"));
    screenBox_ = new QComboBox;
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)})
        screenBox_->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        const QSize own = desktop->size() * desktop->devicePixelRatio();
        if (screenBox_->findData(own) < 0)
            screenBox_->addItem(QStringLiteral("%1x%2 (this desktop)").arg(own.width()).arg(own.height()), own);
    }
    if (screenBox_->findData(screen_) < 0)
        screenBox_->addItem(QStringLiteral("%1x%2").arg(screen_.width()).arg(screen_.height()), screen_);
    screenBox_->setCurrentIndex(screenBox_->findData(screen_));
    status_ = new QLabel;

    connect(timeline_, &QSlider::valueChanged, this, [this](int value) { showFrame(value); });
    connect(frameBox_, &QSpinBox::valueChanged, this, [this](int value) { showFrame(value); });
    connect(captionEdit_, &QLineEdit::editingFinished, this, [this] { setCaption(captionEdit_->text()); });
    connect(screenBox_, &QComboBox::activated, this,
            [this](int index) { setScreenSize(screenBox_->itemData(index).toSize()); });
    connect(message_, &QTextEdit::currentCharFormatChanged, this, [this] { updateFormatButtons(); });

    problems_ = new QListWidget;
    auto* dock = new QDockWidget(QStringLiteral("Problems"), this);
    dock->setObjectName(QStringLiteral("problems"));
    dock->setWidget(problems_);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    connect(problems_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant frame = item->data(Qt::UserRole);
        if (frame.isValid())
            showFrame(frame.toInt());
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Frame")));
    bottom->addWidget(frameBox_);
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
    connect(&undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    setScreenSize(screen_);
    refresh();
    resize(1100, 860);
}

EditorWindow::~EditorWindow()
{
    // The message editor and its window go before the documents they show.
    delete scene_;
}

void EditorWindow::buildActions()
{
    QToolBar* bar = addToolBar(QStringLiteral("Edit"));
    const auto add = [&](const QString& text, QKeySequence key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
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
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    create_ = add(QStringLiteral("New annotation"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { createAnnotation(); });
    duplicate_ = add(QStringLiteral("Duplicate previous"), QKeySequence(Qt::CTRL | Qt::Key_D),
                     [this] { duplicatePreviousAnnotation(); });
    duplicateFrom_ = add(QStringLiteral("Duplicate from frame..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                         [this] { duplicateChosenAnnotation(); });
    delete_ = add(QStringLiteral("Delete annotation"), QKeySequence(), [this] { deleteAnnotation(); });
    add(QStringLiteral("Window colour..."), QKeySequence(), [this] {
        const QColor color = chooseColor(info_ ? message_->palette().color(QPalette::Base) : QColor(Qt::white));
        if (color.isValid())
            setWindowColor(color);
    });
    interactive_ = add(QStringLiteral("Interactive"), QKeySequence(), [this](bool on) { setInteractive(on); });
    interactive_->setCheckable(true);
    add(QStringLiteral("Picture..."), QKeySequence(), [this] {
        const QString file = choosePicture();
        if (!file.isEmpty())
            setPictureFile(file);
    });
    transparent_ = add(QStringLiteral("Transparent"), QKeySequence(), [this](bool on) { setPictureTransparent(on); });
    transparent_->setCheckable(true);
    add(QStringLiteral("No picture"), QKeySequence(), [this] { removePicture(); });
    add(QStringLiteral("Play"), QKeySequence(Qt::Key_F5), [this] { play(); });
    bar->addSeparator();
    const auto toggle = [&](const QString& text, QKeySequence key, auto apply) {
        QAction* action = add(text, key, apply);
        action->setCheckable(true);
        return action;
    };
    bold_ = toggle(QStringLiteral("Bold"), QKeySequence::Bold, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italic_ = toggle(QStringLiteral("Italic"), QKeySequence::Italic, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    underline_ = toggle(QStringLiteral("Underline"), QKeySequence::Underline, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    add(QStringLiteral("Left"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { alignMessage(Qt::AlignLeft); });
    add(QStringLiteral("Centre"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { alignMessage(Qt::AlignHCenter); });
    add(QStringLiteral("Right"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { alignMessage(Qt::AlignRight); });
    bullets_ = toggle(QStringLiteral("Bullets"), QKeySequence(), [this](bool on) { toggleBulletList(on); });
    fontBox_ = new QFontComboBox;
    bar->addWidget(fontBox_);
    connect(fontBox_, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    sizeBox_ = new QSpinBox;
    sizeBox_->setRange(4, 96);
    sizeBox_->setSuffix(QStringLiteral(" pt"));
    bar->addWidget(sizeBox_);
    connect(sizeBox_, &QSpinBox::editingFinished, this, [this] {
        QTextCharFormat f;
        f.setFontPointSize(sizeBox_->value());
        mergeFormat(f);
    });
    add(QStringLiteral("Text colour..."), QKeySequence(), [this] {
        const QColor color = chooseColor(message_->currentCharFormat().foreground().color());
        if (!color.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(color);
        mergeFormat(f);
    });
    // Stepping keys reach the window when the message does not hold the caret.
    const auto step = [this](int by) {
        if (project_)
            showFrame(std::clamp(frame_ + by, 0, std::max(0, project_->frameCount() - 1)));
    };
    auto* previous = new QAction(this);
    previous->setShortcut(Qt::Key_Left);
    connect(previous, &QAction::triggered, this, [step] { step(-1); });
    auto* next = new QAction(this);
    next->setShortcut(Qt::Key_Right);
    connect(next, &QAction::triggered, this, [step] { step(1); });
    auto* previousNote = new QAction(this);
    previousNote->setShortcut(Qt::Key_PageUp);
    connect(previousNote, &QAction::triggered, this, [this] {
        if (!project_)
            return;
        const auto& marks = project_->annotatedFrames();
        auto it = marks.lower_bound(frame_);
        if (it != marks.begin())
            showFrame(*std::prev(it));
    });
    auto* nextNote = new QAction(this);
    nextNote->setShortcut(Qt::Key_PageDown);
    connect(nextNote, &QAction::triggered, this, [this] {
        if (!project_)
            return;
        const auto& marks = project_->annotatedFrames();
        auto it = marks.upper_bound(frame_);
        if (it != marks.end())
            showFrame(*it);
    });
    addActions({previous, next, previousNote, nextNote});
}

bool EditorWindow::maybeSave()
{
    if (undo_.isClean())
        return true;
    switch (askToSave()) {
    case QMessageBox::Save: return save();
    case QMessageBox::Discard: return true;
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
    message_->setDocument(&placeholder_);
    undo_.clear();
    project_ = std::move(project);
    pixmapFrame_ = -1;
    setWindowTitle(QStringLiteral("%1[*] - pladeno-edit").arg(project_->folder()));
    frame_ = -1;
    showFrame(0);
    runChecker();
    return true;
}

void EditorWindow::setScreenSize(QSize screen)
{
    screen_ = screen;
    scene_->setSceneRect(QRectF(QPointF(0, 0), QSizeF(screen)));
    screenItem_->setRect(scene_->sceneRect());
    view_->fitInView(scene_->sceneRect(), Qt::KeepAspectRatio);
    refresh();
}

void EditorWindow::showFrame(std::int32_t frame)
{
    if (!project_ || frame == frame_) {
        if (project_)
            refresh();
        return;
    }
    frame_ = std::clamp(frame, 0, std::max(0, project_->frameCount() - 1));
    refresh();
}

void EditorWindow::refresh()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    const bool open = project_ != nullptr;
    info_->setVisible(false);
    arrowItem_->setVisible(false);
    picture_->setVisible(false);
    pointerItem_->setVisible(false);
    hitBoxItem_->setVisible(false);
    arrowNote_->setVisible(false);
    waitNote_->setVisible(false);
    notes_ = CarriedNotes{};
    if (open) {
        const std::int32_t last = std::max(0, project_->frameCount() - 1);
        timeline_->setRange(0, last);
        frameBox_->setRange(0, last);
        timeline_->setValue(frame_);
        frameBox_->setValue(frame_);
        const QPoint origin = project_->videoOrigin(screen_);
        // Edits refresh the frame too; its picture changes only with the frame.
        if (frame_ != pixmapFrame_) {
            videoItem_->setPixmap(QPixmap::fromImage(project_->frame(frame_)));
            pixmapFrame_ = frame_;
        }
        videoItem_->setPos(origin);
        if (const auto pointer = project_->pointerAt(frame_)) {
            pointerItem_->setPos(origin + *pointer);
            pointerItem_->setVisible(true);
        }
        EditableAnnotation* annotation = nullptr;
        QString problem;
        if (project_->hasAnnotation(frame_)) {
            try {
                annotation = &project_->annotation(frame_);
            } catch (const Error& error) {
                problem = QString::fromStdString(error.what());
            }
        }
        if (annotation && annotation->blocks.empty()) {
            annotation->blocks.emplace_back();
            project_->settingsChanged();
        }
        // What the player will do here, by the checker's playthrough of the
        // folder as it stands in the editor.
        const check::FrameVisit* visit = check::visitAt(project_->playthrough(programFolder()), frame_);
        if (annotation) {
            const InfoPlacement placement = project_->placementAt(frame_, screen_);
            info_->setOuter(placement.outer);
            info_->setCaption(placement.caption);
            info_->setBackground(placement.background);
            if (message_->document() != annotation->message.get()) {
                // Text without a font of its own shows in the window's, and
                // long words break, as in the player.
                annotation->message->setDefaultFont(message_->font());
                QTextOption option = annotation->message->defaultTextOption();
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                annotation->message->setDefaultTextOption(option);
                message_->setDocument(annotation->message.get());
                attachMessage();
            }
            if (!captionEdit_->hasFocus())
                captionEdit_->setText(placement.caption);
            info_->setVisible(true);
            showArrow(placement);
            showPicture(*annotation);
        } else {
            message_->setDocument(&placeholder_);
        }
        // Typing needs an annotation to go into.
        message_->setReadOnly(annotation == nullptr);
        QString text = QStringLiteral("Frame %1 of %2").arg(frame_).arg(project_->frameCount());
        const bool interactive = annotation && annotation->blocks.back().interactive;
        if (visit && visit->action == check::ViewerAction::Click) {
            // The pixels strictly within the half sizes of the spot.
            const QPoint spot = origin + QPoint(visit->spot.x, visit->spot.y);
            hitBoxItem_->setRect(QRectF(spot.x() - kHitBoxHalfWidth + 1, spot.y() - kHitBoxHalfHeight + 1,
                                        2 * kHitBoxHalfWidth - 1, 2 * kHitBoxHalfHeight - 1));
            hitBoxItem_->setVisible(true);
        }
        if (annotation)
            text += interactive ? QStringLiteral(", interactive: ") + waitText() : QStringLiteral(", annotated");
        showCarried(visit, origin);
        if (!notes_.interactive.isEmpty())
            text += QStringLiteral("; ") + notes_.interactive;
        status_->setText(problem.isEmpty() ? text : problem);
        interactive_->setChecked(interactive);
        transparent_->setChecked(annotation && annotation->blocks.back().picture
                                 && annotation->blocks.back().picture->transparent);
        transparent_->setEnabled(annotation && annotation->blocks.back().picture);
        interactive_->setEnabled(annotation != nullptr);
        create_->setEnabled(!project_->hasAnnotation(frame_));
        duplicate_->setEnabled(!project_->hasAnnotation(frame_)
                               && project_->annotatedFrames().lower_bound(frame_)
                                      != project_->annotatedFrames().begin());
        duplicateFrom_->setEnabled(!project_->hasAnnotation(frame_) && !project_->annotatedFrames().empty());
        delete_->setEnabled(project_->hasAnnotation(frame_));
        timeline_->update();
    }
    captionEdit_->setEnabled(open && project_->hasAnnotation(frame_));
    refreshing_ = false;
}

void EditorWindow::showCarried(const check::FrameVisit* visit, const QPoint& origin)
{
    notes_ = visit ? carriedNotes(*visit) : CarriedNotes{};
    info_->setCarried(notes_.window);
    const auto place = [](QGraphicsRectItem* note, const QRectF& rect, const QString& text) {
        note->setRect(rect);
        auto* label = static_cast<NoteLabel*>(note->childItems().front());
        label->setText(text);
        label->setPos(rect.left() + 4, rect.top() - label->boundingRect().height() - 2);
        note->setVisible(true);
    };
    if (!notes_.arrow.isEmpty() && arrowItem_->isVisible())
        place(arrowNote_, arrowItem_->sceneBoundingRect().adjusted(-2, -2, 2, 2),
              QStringLiteral("Carried over: ") + notes_.arrow);
    // Interactive mode left on by an earlier frame holds this one: the whole
    // video waits, with or without a message.
    if (!notes_.interactive.isEmpty()) {
        place(waitNote_, QRectF(origin, QSizeF(project_->videoSize())).adjusted(1, 1, -1, -1),
              notes_.interactive.left(1).toUpper() + notes_.interactive.mid(1));
        static_cast<NoteLabel*>(waitNote_->childItems().front())->setPos(origin + QPointF(5, 4));
    }
}

std::string EditorWindow::programFolder() const
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
}

void EditorWindow::attachMessage()
{
    QTextDocument* document = message_->document();
    if (document->property("pladenoAttached").toBool())
        return;
    document->setProperty("pladenoAttached", true);
    const std::int32_t frame = frame_;
    connect(document, &QTextDocument::undoCommandAdded, this, [this, frame, document] {
        if (applyingText_)
            return;
        if (project_ && project_->hasAnnotation(frame)) {
            project_->annotation(frame).keptMessage.clear();
            project_->touch(frame);
        }
        undo_.push(new TextCommand(*this, frame, document));
    });
}

void EditorWindow::updateFormatButtons()
{
    if (!bold_ || !fontBox_)
        return;
    const QTextCharFormat f = message_->currentCharFormat();
    bold_->setChecked(f.fontWeight() > QFont::Normal);
    italic_->setChecked(f.fontItalic());
    const QSignalBlocker fontBlocker(fontBox_);
    const QSignalBlocker sizeBlocker(sizeBox_);
    fontBox_->setCurrentFont(f.font());
    sizeBox_->setValue(static_cast<int>(std::lround(f.hasProperty(QTextFormat::FontPointSize)
                                                         ? f.fontPointSize()
                                                         : message_->font().pixelSize() * 0.75)));
    bullets_->setChecked(message_->textCursor().currentList() != nullptr);
    underline_->setChecked(f.fontUnderline());
}

void EditorWindow::mergeFormat(const QTextCharFormat& format)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    message_->mergeCurrentCharFormat(format);
    message_->setFocus();
}

void EditorWindow::changeLastBlock(const std::function<void(ParameterBlock&)>& change, const QString& text)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    EditableAnnotation* annotation = nullptr;
    try {
        annotation = &project_->annotation(frame_);
    } catch (const Error& error) {
        reportError(QString::fromStdString(error.what()));
        return;
    }
    if (annotation->blocks.empty())
        annotation->blocks.emplace_back();
    const ParameterBlock before = annotation->blocks.back();
    ParameterBlock after = before;
    change(after);
    if (after == before)
        return;
    undo_.push(new BlockCommand(*this, frame_, before, after, text));
}

void EditorWindow::createAnnotation()
{
    if (project_ && !project_->hasAnnotation(frame_))
        undo_.push(new PresenceCommand(*this, frame_, true, QStringLiteral("New annotation")));
}

void EditorWindow::duplicatePreviousAnnotation()
{
    if (!project_)
        return;
    const auto& marks = project_->annotatedFrames();
    const auto source = marks.lower_bound(frame_);
    if (source != marks.begin())
        duplicateAnnotationFrom(*std::prev(source));
}

void EditorWindow::duplicateChosenAnnotation()
{
    if (!project_ || project_->hasAnnotation(frame_) || project_->annotatedFrames().empty())
        return;
    const auto& marks = project_->annotatedFrames();
    const std::vector<std::int32_t> frames(marks.begin(), marks.end());
    // The nearest earlier annotation, as Duplicate previous takes; the first
    // one when none is earlier.
    const auto earlier = marks.lower_bound(frame_);
    const std::int32_t suggested = earlier != marks.begin() ? *std::prev(earlier) : frames.front();
    if (const std::optional<std::int32_t> chosen = chooseSourceFrame(frames, suggested))
        duplicateAnnotationFrom(*chosen);
}

bool EditorWindow::duplicateAnnotationFrom(std::int32_t from)
{
    if (!project_ || project_->hasAnnotation(frame_) || !project_->hasAnnotation(from))
        return false;
    EditableAnnotation* original = nullptr;
    try {
        original = &project_->annotation(from);
    } catch (const Error& error) {
        reportError(QString::fromStdString(error.what()));
        return false;
    }
    auto copy = std::make_unique<EditableAnnotation>();
    copy->message.reset(original->message->clone());
    copy->blocks = original->blocks;
    copy->keptMessage = original->keptMessage;
    copy->codePage = original->codePage;
    undo_.push(new PresenceCommand(*this, frame_, true, QStringLiteral("Duplicate frame %1's annotation").arg(from),
                                   std::move(copy)));
    return true;
}

void EditorWindow::alignMessage(Qt::Alignment alignment)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    message_->setAlignment(alignment);
}

void EditorWindow::toggleBulletList(bool on)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    QTextCursor cursor = message_->textCursor();
    if (on) {
        cursor.createList(QTextListFormat::ListDisc);
    } else if (QTextList* list = cursor.currentList()) {
        list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
}

void EditorWindow::deleteAnnotation()
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    // Deleting keeps the annotation for undo, so it must be read first; a
    // file that cannot be read stays as it is, and the author is told why.
    try {
        project_->annotation(frame_);
    } catch (const Error& error) {
        reportError(QStringLiteral("The annotation of frame %1 cannot be read, so it is not deleted: %2")
                        .arg(frame_)
                        .arg(QString::fromStdString(error.what())));
        return;
    }
    undo_.push(new PresenceCommand(*this, frame_, false, QStringLiteral("Delete annotation")));
}

void EditorWindow::setWindowOuter(const QRect& outer)
{
    if (!project_)
        return;
    const QPoint origin = project_->videoOrigin(screen_);
    changeLastBlock(
        [&](ParameterBlock& block) {
            block.top = outer.top() - origin.y();
            block.left = outer.left() - origin.x();
            block.height = outer.height();
            block.width = outer.width();
        },
        QStringLiteral("Place the window"));
    refresh();
}

void EditorWindow::setCaption(const QString& caption)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return;
    std::string line;
    try {
        line = captionLine(project_->annotation(frame_), caption);
    } catch (const Error& error) {
        reportError(QString::fromStdString(error.what()));
        return;
    }
    changeLastBlock([&](ParameterBlock& block) { block.caption = line; }, QStringLiteral("Caption"));
    // What the player will show, "?" where the file's code page has no
    // character for what was typed.
    captionEdit_->setText(project_->placementAt(frame_, screen_).caption);
}

void EditorWindow::showArrow(const InfoPlacement& placement)
{
    if (placement.arrowColor.empty()) {
        arrowBox_->setCurrentIndex(0);
        return;
    }
    const std::string name = placement.arrowName + placement.arrowColor;
    try {
        arrowItem_->setPixmap(arrowPixmap(name));
    } catch (const Error& error) {
        // The player stops on this frame with the same message.
        status_->setText(status_->text() + QStringLiteral("; ") + QString::fromStdString(error.what()));
        return;
    }
    arrowItem_->setPos(placement.arrowPos);
    arrowItem_->setVisible(true);
    arrowBox_->setCurrentIndex(std::max(0, arrowBox_->findData(QString::fromStdString(name))));
}

void EditorWindow::setArrow(const std::string& direction, const std::string& colorCode)
{
    if (!project_)
        return;
    const QPoint origin = project_->videoOrigin(screen_);
    const InfoPlacement placement = project_->placementAt(frame_, screen_);
    changeLastBlock(
        [&](ParameterBlock& block) {
            block.graphicColor = colorCode;
            if (colorCode.empty())
                return;
            block.graphicName = "A" + direction;
            // A first arrow starts beside the window, where it can be seen.
            if (placement.arrowColor.empty() && !block.graphicLeft && !block.graphicTop) {
                block.graphicLeft = placement.outer.left() - origin.x() - 60;
                block.graphicTop = placement.outer.top() - origin.y();
            }
        },
        QStringLiteral("Arrow"));
}

void EditorWindow::setArrowPos(const QPoint& screenPos)
{
    if (!project_)
        return;
    const QPoint origin = project_->videoOrigin(screen_);
    changeLastBlock(
        [&](ParameterBlock& block) {
            block.graphicLeft = screenPos.x() - origin.x();
            block.graphicTop = screenPos.y() - origin.y();
        },
        QStringLiteral("Place the arrow"));
    refresh();
}

void EditorWindow::showPicture(const EditableAnnotation& annotation)
{
    // Only this file's blocks show pictures; they do not carry over.
    const ParameterBlock& block = annotation.blocks.back();
    if (!block.picture)
        return;
    const QString name = QString::fromStdString(block.picture->file);
    const QString inFolder = QDir(project_->folder()).filePath(name);
    QImage image(inFolder);
    picture_->setPicture(image, QRect(block.picture->left, block.picture->top, block.picture->width,
                                      block.picture->height));
    picture_->setVisible(true);
    status_->setText(status_->text()
                     + QStringLiteral("; picture %1: the player looks for it beside itself, then in the demo folder%2")
                           .arg(name, image.isNull() ? QStringLiteral(" (not found there)") : QString()));
}

bool EditorWindow::setPictureFile(const QString& file)
{
    if (!project_ || !project_->hasAnnotation(frame_))
        return false;
    const QFileInfo source(file);
    const QString name = source.fileName();
    if (!isPictureLine(name.toStdString())) {
        reportError(name + QStringLiteral(": the player takes only .bmp, .png, .wmf, .jpg and .emf names"));
        return false;
    }
    const QString target = QDir(project_->folder()).filePath(name);
    if (QFileInfo(target).absoluteFilePath() != source.absoluteFilePath()) {
        QFile::remove(target);
        if (!QFile::copy(file, target)) {
            reportError(target + QStringLiteral(": the picture could not be copied here"));
            return false;
        }
    }
    const QSize size = QImageReader(target).size();
    const InfoPlacement placement = project_->placementAt(frame_, screen_);
    changeLastBlock(
        [&](ParameterBlock& block) {
            BlockPicture picture = block.picture.value_or(BlockPicture{});
            if (!block.picture) {
                picture.left = placement.outer.left();
                picture.top = placement.outer.bottom() + 1;
                picture.width = size.isValid() ? size.width() : 100;
                picture.height = size.isValid() ? size.height() : 100;
            }
            picture.file = name.toStdString();
            block.picture = picture;
        },
        QStringLiteral("Picture"));
    return true;
}

void EditorWindow::setPictureRect(const QRect& screenRect)
{
    changeLastBlock(
        [&](ParameterBlock& block) {
            if (!block.picture)
                return;
            block.picture->left = screenRect.left();
            block.picture->top = screenRect.top();
            block.picture->width = screenRect.width();
            block.picture->height = screenRect.height();
        },
        QStringLiteral("Place the picture"));
    refresh();
}

void EditorWindow::setPictureTransparent(bool on)
{
    changeLastBlock(
        [&](ParameterBlock& block) {
            if (block.picture)
                block.picture->transparent = on;
        },
        QStringLiteral("Transparent picture"));
}

void EditorWindow::removePicture()
{
    changeLastBlock([&](ParameterBlock& block) { block.picture.reset(); }, QStringLiteral("No picture"));
}

void EditorWindow::setInteractive(bool on)
{
    changeLastBlock([&](ParameterBlock& block) { block.interactive = on; }, QStringLiteral("Interactive"));
}

QString EditorWindow::waitText() const
{
    QStringList ways;
    if (const auto key = project_->keyAt(frame_))
        ways << QStringLiteral("the key with code %1").arg(*key);
    if (const auto pointer = project_->pointerAt(frame_))
        ways << QStringLiteral("a click at (%1, %2) on the video").arg(pointer->x()).arg(pointer->y());
    return ways.isEmpty() ? QStringLiteral("nothing recorded to wait for") : QStringLiteral("waits for ") + ways.join(" or ");
}

QString EditorWindow::playerIn(const QString& editorFolder)
{
    const QFileInfo beside(QDir(editorFolder).filePath(QStringLiteral("pladeno")));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pladeno"));
    return onPath.isEmpty() ? beside.absoluteFilePath() : onPath;
}

QString EditorWindow::playerProgram() const
{
    return playerProgram_.isEmpty() ? playerIn(QCoreApplication::applicationDirPath()) : playerProgram_;
}

void EditorWindow::play()
{
    if (!project_ || !maybeSave())
        return;
    const QString player = playerProgram();
    if (!startProgram(player, {project_->folder()}))
        reportError(player + QStringLiteral(" could not be started"));
}

void EditorWindow::setWindowColor(const QColor& color)
{
    changeLastBlock([&](ParameterBlock& block) { block.editorColor = colorValue(color); },
                    QStringLiteral("Window colour"));
}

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
    runChecker();
    return true;
}

void EditorWindow::runChecker()
{
    problems_->clear();
    if (!project_)
        return;
    check::CheckOptions options;
    options.programFolder = programFolder();
    options.screens = {Size{screen_.width(), screen_.height()}};
    const check::Report report = check::checkFolder(project_->folder().toStdString() + "/", options);
    for (const check::Problem& problem : report.problems) {
        auto* item = new QListWidgetItem(QString::fromStdString(check::problemLine(problem)), problems_);
        if (problem.frame)
            item->setData(Qt::UserRole, *problem.frame);
    }
    if (report.problems.empty())
        new QListWidgetItem(QString::fromStdString(check::summaryLine(report)), problems_);
}

} // namespace pladeno::edit
