#include "edit/framescene.h"

#include "edit/infowindowitem.h"
#include "edit/messageeditor.h"
#include "edit/notelabel.h"
#include "edit/pictureitem.h"
#include "demo/hitbox.h"
#include "overlays/builtinbitmaps.h"
#include "edit/checkrun.h"
#include "edit/screenbox.h"
#include "platform/picturefile.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTextCursor>

namespace pladeno::edit {

namespace {

// The arrow as the player shows it, shaped to its bitmap, placed by dragging.
class ArrowItem : public QGraphicsPixmapItem {
public:
    explicit ArrowItem(std::function<void(QPoint)> moved) : moved_(std::move(moved))
    {
        setFlag(ItemIsMovable);
        // In front of the information window, as the player keeps its
        // arrow and pictures (the pictures in front of the arrow).
        setZValue(11);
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

NoteLabel* labelOf(QGraphicsRectItem* note)
{
    return static_cast<NoteLabel*>(note->childItems().front());
}

} // namespace

QPixmap arrowPixmap(const std::string& name)
{
    QImage image = loadBuiltinBitmap(name);
    // White, the colour of the top left pixel, is cut out as the player does.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
    return pixmap;
}

FrameScene::FrameScene(std::string programFolder, QObject* parent)
    : QGraphicsScene(parent), programFolder_(std::move(programFolder))
{
    screenItem_ = addRect(QRectF(), QPen(Qt::NoPen), QBrush(Qt::black));
    video_ = addPixmap(QPixmap());
    QPainterPath cross;
    cross.moveTo(-8, 0);
    cross.lineTo(8, 0);
    cross.moveTo(0, -8);
    cross.lineTo(0, 8);
    cross.addEllipse(QPointF(0, 0), 4, 4);
    pointer_ = addPath(cross, QPen(QColor(255, 40, 40), 2));
    pointer_->setZValue(5);
    hitBox_ = addRect(QRectF(), QPen(QColor(255, 40, 40), 1, Qt::DashLine));
    hitBox_->setZValue(5);
    arrow_ = new ArrowItem([this](QPoint pos) { emit arrowPlaced(pos); });
    addItem(arrow_);
    for (QGraphicsRectItem** note : {&arrowNote_, &waitNote_}) {
        *note = addRect(QRectF(), QPen(kCarriedColor, 2, Qt::DashLine));
        (*note)->setZValue(21);
        new NoteLabel(*note);
    }
    screenNote_ = new NoteLabel(nullptr);
    screenNote_->setVisible(false);
    addItem(screenNote_);
    screenNote_->setZValue(21);
    screenNote_->setPos(6, 4);
    picture_ = new PictureItem;
    addItem(picture_);
    connect(picture_, &PictureItem::rectChosen, this, &FrameScene::picturePlaced);
    message_ = new MessageEditor;
    message_->setAcceptRichText(true);
    // The information window's font, which text without one of its own takes.
    infoFont_ = QFont(QStringLiteral("MS Sans Serif"));
    infoFont_.setStyleHint(QFont::SansSerif);
    infoFont_.setPixelSize(11);
    message_->setFont(infoFont_);
    // Laid out as the information window lays out its text: wrapped at the
    // window's width, a vertical scroll bar only when the text needs one.
    message_->setLineWrapMode(QTextEdit::WidgetWidth);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info_ = new InfoWindowItem(message_);
    addItem(info_);
    connect(info_, &InfoWindowItem::outerChosen, this, &FrameScene::windowPlaced);
    showNothing();
}

FrameScene::~FrameScene()
{
    // The message editor goes before the placeholder document it may show.
    clear();
}

void FrameScene::setScreenSize(QSize screen)
{
    screen_ = screen;
    setSceneRect(QRectF(QPointF(0, 0), QSizeF(screen)));
    screenItem_->setRect(sceneRect());
}

void FrameScene::hideAll()
{
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{info_, arrow_, picture_, pointer_, hitBox_,
                                                                      arrowNote_, waitNote_})
        item->setVisible(false);
    notes_ = CarriedNotes{};
}

void FrameScene::showNothing()
{
    hideAll();
    message_->setDocument(&placeholder_);
    message_->setReadOnly(true);
    pixmapFrame_ = -1;
}

void FrameScene::showFrame(DemoProject& project, std::int32_t frame, EditableAnnotation* annotation)
{
    hideAll();
    const QPoint origin = project.videoOrigin(screen_);
    // Edits show the frame again too; its picture changes only with the frame.
    if (frame != pixmapFrame_) {
        video_->setPixmap(QPixmap::fromImage(project.frame(frame)));
        pixmapFrame_ = frame;
    }
    video_->setPos(origin);
    if (const auto pointer = project.pointerAt(frame)) {
        pointer_->setPos(origin + *pointer);
        pointer_->setVisible(true);
    }
    // What the player will do here, by the checker's playthrough of the
    // folder as it stands in the editor.
    const FrameVisit* visit = visitAt(project.playthrough(programFolder_), frame);
    if (annotation)
        showAnnotation(project, frame, *annotation);
    else
        message_->setDocument(&placeholder_);
    // Typing needs an annotation to go into.
    message_->setReadOnly(annotation == nullptr);
    if (visit && visit->action == ViewerAction::Click) {
        // The pixels strictly within the half sizes of the spot.
        const QPoint spot = origin + QPoint(visit->spot.x, visit->spot.y);
        hitBox_->setRect(QRectF(spot.x() - kHitBoxHalfWidth + 1, spot.y() - kHitBoxHalfHeight + 1,
                                2 * kHitBoxHalfWidth - 1, 2 * kHitBoxHalfHeight - 1));
        hitBox_->setVisible(true);
    }
    showCarried(visit, origin, project.videoSize());
}

void FrameScene::showAnnotation(DemoProject& project, std::int32_t frame, EditableAnnotation& annotation)
{
    const InfoPlacement placement = project.placementAt(frame, screen_);
    info_->setOuter(placement.outer);
    info_->setCaption(placement.caption);
    info_->setBackground(placement.background);
    if (message_->document() != annotation.message.get()) {
        // Text without a font of its own shows in the window's, and long
        // words break, as in the player.
        // Set only when different: the document's watchers take any change
        // for an edit.
        if (annotation.message->defaultFont() != infoFont_)
            annotation.message->setDefaultFont(infoFont_);
        QTextOption option = annotation.message->defaultTextOption();
        if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            annotation.message->setDefaultTextOption(option);
        }
        message_->setDocument(annotation.message.get());
        // A caret of the new document's own: the format typed last into
        // another message does not come along.
        message_->setTextCursor(QTextCursor(annotation.message.get()));
    }
    info_->setVisible(true);
    showArrow(placement);
    // Only this file's blocks show pictures; they do not carry over.
    const ParameterBlock& block = annotation.blocks.back();
    if (block.picture) {
        // Where the player looks: beside itself first, then in the folder.
        QImage image;
        const std::string found = findPictureFile({programFolder_, project.demoPrefix()}, block.picture->file);
        try {
            if (!found.empty())
                image = loadPictureFile(found);
        } catch (const Error&) {
            // The player stops on this frame; the checker lists why.
        }
        picture_->setPicture(image, QRect(block.picture->left, block.picture->top, block.picture->width,
                                          block.picture->height),
                             block.picture->transparent);
        picture_->setVisible(true);
    }
}

void FrameScene::showArrow(const InfoPlacement& placement)
{
    if (placement.arrowColor.empty())
        return;
    try {
        arrow_->setPixmap(arrowPixmap(placement.arrowName + placement.arrowColor));
    } catch (const Error&) {
        // The player stops on this frame; the checker lists why.
        return;
    }
    arrow_->setPos(placement.arrowPos);
    arrow_->setVisible(true);
}

void FrameScene::showCarried(const FrameVisit* visit, const QPoint& origin, QSize video)
{
    notes_ = visit ? edit::carriedNotes(*visit) : CarriedNotes{};
    info_->setCarried(notes_.window);
    const auto place = [](QGraphicsRectItem* note, const QRectF& rect, const QString& text) {
        note->setRect(rect);
        NoteLabel* label = labelOf(note);
        label->setText(text);
        label->setPos(rect.left() + 4, rect.top() - label->boundingRect().height() - 2);
        note->setVisible(true);
    };
    if (!notes_.arrow.isEmpty() && arrow_->isVisible())
        place(arrowNote_, arrow_->sceneBoundingRect().adjusted(-2, -2, 2, 2),
              QStringLiteral("Carried over: ") + notes_.arrow);
    // Interactive mode left on by an earlier frame holds this one: the whole
    // video waits, with or without a message.
    if (!notes_.interactive.isEmpty()) {
        place(waitNote_, QRectF(origin, QSizeF(video)).adjusted(1, 1, -1, -1),
              notes_.interactive.left(1).toUpper() + notes_.interactive.mid(1));
        labelOf(waitNote_)->setPos(origin + QPointF(5, 4));
    }
}

void FrameScene::setWindowFrame(const QMargins& frame)
{
    info_->setFrame(frame);
}

void FrameScene::setScreenNote(const QString& text)
{
    screenNote_->setText(text);
    screenNote_->setVisible(!text.isEmpty());
}

void FrameScene::setMarksShown(bool shown)
{
    screenNote_->setVisible(shown && !screenNote_->text().isEmpty());
    info_->setMarksShown(shown);
    picture_->setMarksShown(shown);
}

QImage FrameScene::playerView()
{
    std::vector<QGraphicsItem*> hidden;
    for (QGraphicsItem* mark : std::initializer_list<QGraphicsItem*>{pointer_, hitBox_, arrowNote_, waitNote_})
        if (mark->isVisible()) {
            mark->setVisible(false);
            hidden.push_back(mark);
        }
    setMarksShown(false);
    // No caret or selection: the player's text takes no focus.
    QGraphicsItem* focus = focusItem();
    setFocusItem(nullptr);
    // Laid out as it will be drawn: the message's scroll bar comes and goes
    // with its text.
    QCoreApplication::sendPostedEvents();
    QImage image(screen_, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        render(&painter, QRectF(image.rect()), sceneRect());
    }
    setMarksShown(true);
    for (QGraphicsItem* mark : hidden)
        mark->setVisible(true);
    if (focus)
        setFocusItem(focus);
    return image;
}

QMargins desktopWindowFrame()
{
    // The player's window draws its frame itself, with a window manager and
    // without one.
    return QMargins(kFrameSide, kTitleHeight, kFrameSide, kFrameSide);
}

QImage snapshotOf(const QString& folder, std::int32_t frame, QSize screen)
{
    const std::unique_ptr<VideoOpener> opener = makeFfmpegVideoOpener();
    std::unique_ptr<DemoProject> project;
    try {
        project = std::make_unique<DemoProject>(folder, *opener);
    } catch (const Error& error) {
        throw Error(folder.toStdString() + ": " + error.what());
    }
    const QMargins windowFrame = desktopWindowFrame();
    project->setWindowFrame(windowFrame);
    if (!screen.isValid())
        screen = desktopScreenFor(project->videoSize());
    FrameScene scene(programFolder());
    scene.setWindowFrame(windowFrame);
    scene.setScreenSize(screen);
    EditableAnnotation* annotation = nullptr;
    if (project->hasAnnotation(frame)) {
        try {
            annotation = &project->annotation(frame);
            if (annotation->blocks.empty())
                annotation->blocks.emplace_back();
        } catch (const Error&) {
            // The player stops on this frame; what it shows then is the frame alone.
        }
    }
    scene.showFrame(*project, frame, annotation);
    QImage image = scene.playerView();
    scene.showNothing();
    return image;
}

void FrameView::setFitted(bool fitted)
{
    fitted_ = fitted;
    const Qt::ScrollBarPolicy bars = fitted ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    if (fitted)
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    else
        resetTransform();
}

void FrameView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fitted_)
        fitInView(sceneRect(), Qt::KeepAspectRatio);
}

} // namespace pladeno::edit
