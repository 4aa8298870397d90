/*
 * Turns requests to change a frame's annotation, its pictures and its message text into commands
 * on one shared undo stack. Setting changes go through editable, which loads the annotation and
 * reports a failure, and then changeLastBlock, which pushes a command only when the block really
 * differs. Text edits come the other way: watchMessage listens to the document and records an edit
 * after it has happened. The screen size and the project's video origin turn screen positions into
 * stored ones, and the commands carry a callback that tells the owner which frame changed.
 */
#include "edit/annotationeditor.h"

#include "demo/annotationfile.h"
#include "edit/checkrun.h"
#include "platform/picturefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace pladeno::edit {

AnnotationEditor::AnnotationEditor(DemoProject& project, QUndoStack& undo, QSize screen, std::string programFolder)
    : project_(project), undo_(undo), screen_(screen), programFolder_(std::move(programFolder))
{
}

AnnotationEditor::~AnnotationEditor()
{
    // Commands on the stack hold the callback from notice(), which points to this editor, so they
    // must be gone before it is.
    undo_.clear();
}

FrameChanged AnnotationEditor::notice()
{
    // The handler is looked up when the callback runs, so one set after a command was pushed is
    // still reached.
    return [this](std::int32_t frame) {
        if (changed)
            changed(frame);
    };
}

// A frame without an annotation gives neither annotation nor problem; a file that fails to load
// gives a null annotation and the error text. Callers tell the two apart by the problem alone.
AnnotationEditor::Read AnnotationEditor::read(std::int32_t frame)
{
    if (!project_.hasAnnotation(frame))
        return {};
    try {
        EditableAnnotation& annotation = project_.annotation(frame);
        // Guarantees at least one block, because changeLastBlock and setPictureFile call
        // blocks.back(), which is undefined on an empty vector. This addition is not an undo step.
        if (annotation.blocks.empty()) {
            annotation.blocks.emplace_back();
            project_.settingsChanged();
        }
        return {&annotation, {}};
    } catch (const Error& error) {
        return {nullptr, QString::fromStdString(error.what())};
    }
}

EditableAnnotation* AnnotationEditor::editable(std::int32_t frame, const QString& refused)
{
    const Read found = read(frame);
    // With frame 12 and "not deleted" the text reads "The annotation of frame 12 cannot be read,
    // so it is not deleted: " and then the problem. The last two values go in with one arg call,
    // so a percent sign in the first is not taken for a placeholder. A missing annotation returns
    // null without a report.
    if (!found.problem.isEmpty() && reportError)
        reportError(refused.isEmpty() ? found.problem
                                      : QStringLiteral("The annotation of frame %1 cannot be read, so it is %2: %3")
                                            .arg(frame)
                                            .arg(refused, found.problem));
    return found.annotation;
}

void AnnotationEditor::changeLastBlock(std::int32_t frame, const std::function<void(ParameterBlock&)>& change,
                                       const QString& text)
{
    EditableAnnotation* annotation = editable(frame);
    if (!annotation)
        return;
    // The change is tried on a copy, so a request that alters nothing leaves no empty step in the
    // history. The live block is not written here: push runs the command's redo at once.
    const ParameterBlock before = annotation->blocks.back();
    ParameterBlock after = before;
    change(after);
    if (after == before)
        return;
    undo_.push(new BlockCommand(project_, frame, before, after, text, notice()));
}

void AnnotationEditor::create(std::int32_t frame)
{
    if (!project_.hasAnnotation(frame))
        undo_.push(new PresenceCommand(project_, frame, PresenceCommand::Kind::Give, screen_,
                                       QStringLiteral("New annotation"), notice()));
}

void AnnotationEditor::remove(std::int32_t frame)
{
    // The annotation is kept for the undo, so it must be read first; a file
    // that cannot be read stays as it is.
    if (editable(frame, QStringLiteral("not deleted")))
        undo_.push(new PresenceCommand(project_, frame, PresenceCommand::Kind::Take, screen_,
                                       QStringLiteral("Delete annotation"), notice()));
}

bool AnnotationEditor::duplicate(std::int32_t from, std::int32_t to)
{
    if (project_.hasAnnotation(to) || !project_.hasAnnotation(from))
        return false;
    const EditableAnnotation* original = editable(from);
    if (!original)
        return false;
    // The message has a single owner, so the annotation cannot simply be copied; the document is
    // cloned and the other fields are taken one by one. A field added to EditableAnnotation must
    // be added here too.
    auto copy = std::make_unique<EditableAnnotation>();
    copy->message.reset(original->message->clone());
    copy->blocks = original->blocks;
    copy->keptMessage = original->keptMessage;
    copy->codePage = original->codePage;
    undo_.push(new PresenceCommand(project_, to, PresenceCommand::Kind::Give, screen_,
                                   QStringLiteral("Duplicate frame %1's annotation").arg(from), notice(),
                                   std::move(copy)));
    return true;
}

std::optional<AnnotationEditor::Sources> AnnotationEditor::duplicateSources(std::int32_t frame) const
{
    const std::set<std::int32_t>& marks = project_.annotatedFrames();
    if (project_.hasAnnotation(frame) || marks.empty())
        return std::nullopt;
    Sources sources{std::vector<std::int32_t>(marks.begin(), marks.end()), *marks.begin()};
    // The set is sorted, so the fallback is the lowest annotated frame: with marks 5 and 9 and no
    // value from annotatedBefore, 5 is suggested.
    sources.suggested = project_.annotatedBefore(frame).value_or(sources.suggested);
    return sources;
}

void AnnotationEditor::place(std::int32_t frame, const QRect& outer)
{
    // Window positions are stored relative to the video's origin, sizes as they are: with the
    // origin at (200, 100), a window at (260, 130) is stored as left 60, top 30.
    const QPoint origin = project_.videoOrigin(screen_);
    changeLastBlock(
        frame,
        [&](ParameterBlock& block) {
            block.top = outer.top() - origin.y();
            block.left = outer.left() - origin.x();
            block.height = outer.height();
            block.width = outer.width();
        },
        QStringLiteral("Place the window"));
}

bool AnnotationEditor::setCaption(std::int32_t frame, const QString& caption)
{
    // Loaded here first because the caption must be encoded in this annotation's code page. A null
    // result returns at once, so changeLastBlock does not report the same problem again. The
    // result is true even when the caption stays the same.
    const EditableAnnotation* annotation = editable(frame);
    if (!annotation)
        return false;
    const std::string line = captionLine(*annotation, caption);
    changeLastBlock(frame, [&](ParameterBlock& block) { block.caption = line; }, QStringLiteral("Caption"));
    return true;
}

void AnnotationEditor::setWindowColor(std::int32_t frame, const QColor& color)
{
    changeLastBlock(frame, [&](ParameterBlock& block) { block.editorColor = colorValue(color); },
                    QStringLiteral("Window colour"));
}

void AnnotationEditor::setInteractive(std::int32_t frame, bool on)
{
    changeLastBlock(frame, [&](ParameterBlock& block) { block.interactive = on; }, QStringLiteral("Interactive"));
}

void AnnotationEditor::setArrow(std::int32_t frame, const std::string& direction, const std::string& colorCode)
{
    const QPoint origin = project_.videoOrigin(screen_);
    const InfoPlacement placement = project_.placementAt(frame, screen_);
    changeLastBlock(
        frame,
        [&](ParameterBlock& block) {
            // An empty code is stored as a set but empty value, which differs from an unset field:
            // placeArrow tests only whether it is set, so it will not load a carried arrow over
            // this choice. The name and position stay as they were.
            block.graphicColor = colorCode;
            if (colorCode.empty())
                return;
            block.graphicName = "A" + direction;
            // A starting place is given only when no arrow showed before this change and the block
            // sets neither coordinate, so an arrow already placed does not jump. A window at 300
            // with the video at 100 gives left 300 - 100 - 60 = 140.
            if (placement.arrowColor.empty() && !block.graphicLeft && !block.graphicTop) {
                block.graphicLeft = placement.outer.left() - origin.x() - 60;
                block.graphicTop = placement.outer.top() - origin.y();
            }
        },
        QStringLiteral("Arrow"));
}

void AnnotationEditor::placeArrow(std::int32_t frame, const QPoint& screenPos)
{
    const QPoint origin = project_.videoOrigin(screen_);
    // Read before the change, so it tells which arrow the frame shows now, including one carried
    // from an earlier frame.
    const InfoPlacement placement = project_.placementAt(frame, screen_);
    changeLastBlock(
        frame,
        [&](ParameterBlock& block) {
            block.graphicLeft = screenPos.x() - origin.x();
            block.graphicTop = screenPos.y() - origin.y();
            // The player moves an arrow only when a block loads one: an arrow
            // carried from an earlier frame is loaded again here, as it is.
            if (!block.graphicColor && !placement.arrowColor.empty()) {
                block.graphicName = placement.arrowName;
                block.graphicColor = placement.arrowColor;
            }
        },
        QStringLiteral("Place the arrow"));
}

namespace {

// A file that cannot be opened counts as different, so pictureName moves on to another name.
// Comparing sizes first avoids reading files that cannot match.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a), second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.size() == second.size()
           && first.readAll() == second.readAll();
}

} // namespace

QString AnnotationEditor::pictureName(const QString& source) const
{
    // The player takes the first file it finds under the name, beside itself
    // before the folder and in any case: a name is free when what it finds
    // there is this very picture, or nothing.
    const QFileInfo info(source);
    // The stem runs to the last dot, so "a.b.png" is tried under its own name first, then as
    // "a.b-2.png", "a.b-3.png" and so on.
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? info.fileName() : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const std::string found =
            findPictureFile({programFolder_, project_.demoPrefix()}, QFile::encodeName(name).toStdString());
        if (found.empty() || sameBytes(QFile::decodeName(QByteArray::fromStdString(found)), source))
            return name;
    }
}

bool AnnotationEditor::setPictureFile(std::int32_t frame, const QString& file)
{
    EditableAnnotation* annotation = editable(frame);
    if (!annotation)
        return false;
    const QFileInfo source(file);
    if (!isPictureLine(source.fileName().toStdString())) {
        if (reportError)
            reportError(source.fileName()
                        + QStringLiteral(": the player takes only .bmp, .png, .wmf, .jpg and .emf names"));
        return false;
    }
    const QString name = pictureName(file);
    const QString target = QDir(project_.folder()).filePath(name);
    // Parent of the copy and block commands below, so that one undo takes back both. It owns its
    // children, which is why they are created without being stored, and it undoes them in reverse
    // order: the block first, then the copy.
    auto* step = new QUndoCommand(QStringLiteral("Picture"));
    // Copied only where the player would find nothing under the name yet.
    if (findPictureFile({programFolder_, project_.demoPrefix()}, QFile::encodeName(name).toStdString()).empty()) {
        try {
            project_.copyPicture(file, name);
        } catch (const Error& error) {
            // The step has not been pushed yet, so the undo stack does not own it and it must be
            // deleted here.
            delete step;
            if (reportError)
                reportError(QString::fromStdString(error.what()));
            return false;
        }
        new PictureCopyCommand(project_, file, target, step);
    }
    const QSize size = QImageReader(file).size();
    const InfoPlacement placement = project_.placementAt(frame, screen_);
    const ParameterBlock before = annotation->blocks.back();
    ParameterBlock after = before;
    BlockPicture picture = after.picture.value_or(BlockPicture{});
    // Only a block without a picture gets a new place and size; replacing the file keeps the old
    // rectangle and transparency. Unlike window and arrow positions, these are screen coordinates
    // with no video origin subtracted.
    if (!after.picture) {
        picture.left = placement.outer.left();
        // QRect's bottom is the last row inside the rectangle: a window with top 100 and height 50
        // has bottom 149, so the picture starts at 150, directly beneath it.
        picture.top = placement.outer.bottom() + 1;
        // When the image reader cannot tell the size, the picture gets 100 by 100.
        picture.width = size.isValid() ? size.width() : 100;
        picture.height = size.isValid() ? size.height() : 100;
    }
    picture.file = name.toStdString();
    after.picture = picture;
    new BlockCommand(project_, frame, before, after, QStringLiteral("Picture"), notice(), step);
    undo_.push(step);
    return true;
}

void AnnotationEditor::placePicture(std::int32_t frame, const QRect& screenRect)
{
    changeLastBlock(
        frame,
        [&](ParameterBlock& block) {
            // Without a picture the block stays equal to its old value, so changeLastBlock pushes
            // nothing.
            if (!block.picture)
                return;
            block.picture->left = screenRect.left();
            block.picture->top = screenRect.top();
            block.picture->width = screenRect.width();
            block.picture->height = screenRect.height();
        },
        QStringLiteral("Place the picture"));
}

void AnnotationEditor::setPictureTransparent(std::int32_t frame, bool on)
{
    changeLastBlock(
        frame,
        [&](ParameterBlock& block) {
            if (block.picture)
                block.picture->transparent = on;
        },
        QStringLiteral("Transparent picture"));
}

void AnnotationEditor::removePicture(std::int32_t frame)
{
    changeLastBlock(frame, [&](ParameterBlock& block) { block.picture.reset(); }, QStringLiteral("No picture"));
}

void AnnotationEditor::watchMessage(std::int32_t frame)
{
    // Uses read instead of editable, so an annotation that cannot be read is passed over without a
    // message.
    const EditableAnnotation* annotation = read(frame).annotation;
    if (!annotation)
        return;
    QTextDocument* document = annotation->message.get();
    // Entries of deleted documents are dropped first. The search that follows keeps a document
    // from being connected twice, which would record each edit as two steps.
    std::erase_if(watched_, [](const QPointer<QTextDocument>& kept) { return kept.isNull(); });
    if (std::find(watched_.begin(), watched_.end(), document) != watched_.end())
        return;
    watched_.emplace_back(document);
    // One history for the whole folder: the document's own would let an
    // undo in the text bypass the editor's, and documents read from RTF
    // keep none at all.
    document->setUndoRedoEnabled(false);
    auto history = std::make_shared<MessageHistory>();
    history->document = document;
    // A copy of the text as last recorded. The signals arrive after the document has changed, so
    // the state before an edit can only come from here.
    history->shown.reset(document->clone());
    // Whether every piece of the change at hand only adds text where the
    // last step's typing ended: then it continues that typing run.
    auto continues = std::make_shared<std::optional<bool>>();
    QObject::connect(document, &QTextDocument::contentsChange, &watching_,
                     [history, continues](int position, int removed, int added) {
                         if (history->restoring)
                             return;
                         // With the run ending at 5, one letter added at 5 continues it and moves
                         // the end to 6. A letter added at 2 does not, and one such piece settles
                         // the whole change, but the end moves to 3, so typing on from there
                         // starts a run of its own.
                         const bool typed = removed == 0 && added > 0 && position == history->runEnd;
                         *continues = continues->value_or(true) && typed;
                         history->runEnd = position + added;
                     });
    QObject::connect(document, &QTextDocument::contentsChanged, &watching_, [this, frame, history, continues] {
        // While a command restores the text, the same signals fire; recording them would push new
        // steps in the middle of an undo or redo.
        if (history->restoring || !project_.hasAnnotation(frame))
            return;
        const bool continuesRun = continues->value_or(false);
        continues->reset();
        // The old copy goes to the command as the state before the edit, and a fresh clone takes
        // its place for the next one.
        std::unique_ptr<QTextDocument> before(history->shown.release());
        history->shown.reset(history->document->clone());
        EditableAnnotation& edited = project_.annotation(frame);
        // The kept RTF no longer matches the edited text, and saveAnnotation would write it
        // instead of the document. It moves into the command together with the old text, and the
        // explicit clear is needed because a moved-from string may hold anything.
        std::string kept = std::move(edited.keptMessage);
        edited.keptMessage.clear();
        project_.touch(frame);
        undo_.push(new TextCommand(project_, frame, history, std::move(before), std::move(kept), continuesRun,
                                   notice()));
    });
}

} // namespace pladeno::edit
