/*
 * Reads the video header, the script and the list of annotated frames up front, and parses an
 * annotation file when it is first asked for. Edits stay in loaded_, changed_ and scriptBytes_
 * until save writes them in one transaction; a frame in changed_ without an entry in loaded_
 * stands for a file to delete. touch and settingsChanged raise revision_, which makes the cached
 * playthrough stale. placementAt works from that playthrough, so an unsaved edit on an early frame
 * moves the window on later frames too.
 */
#include "edit/demoproject.h"

#include "check/foldercheck.h"
#include "demo/demofolder.h"
#include "demo/carriedsettings.h"
#include "demo/layout.h"
#include "overlays/systemcolors.h"
#include "base/files.h"
#include "edit/scriptlines.h"
#include "platform/picturefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace pladeno::edit {

namespace {

// encodeName gives the bytes the platform's file functions take; annotationPath goes the other way
// with decodeName.
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The largest picture file copied into a folder: far beyond any picture
// the player decodes (kLargestPicturePixels).
constexpr std::size_t kMaxPictureFileBytes = std::size_t{1} << 30;

} // namespace

QColor screenColor(std::uint32_t value)
{
    // System colours as the player resolves them, from the application palette.
    return toQColor(static_cast<ColorValue>(value));
}

std::uint32_t colorValue(const QColor& color)
{
    // toRgb comes first because the colour may be held in another model, such as HSV. Red goes
    // into the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 0x000080FF.
    const QColor rgb = color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8
           | static_cast<std::uint32_t>(rgb.blue()) << 16;
}

DemoProject::DemoProject(const QString& folder, VideoOpener& opener) : folder_(QDir(folder).absolutePath())
{
    const QDir dir(folder_);
    const DemoFolder files = demoFiles();
    removeLeftoverTemporaries(files.folder());
    // Resolved before the open, so a refused video name ends the constructor without the file
    // being opened.
    if (const DemoFolder::InsideFile inside = files.resolveInside(kVideoFileName); !inside)
        throw Error(inside.refusal);
    video_ = opener.open(files.video());
    StreamInfoRecord info;
    if (!video_->streamInfo(info))
        throw Error("Failed to get AVI stream info");
    if (!video_->openDecompressor())
        throw Error("Failed to start AVI decompression");
    videoSize_ = QSize(info.rcFrame.right, info.rcFrame.bottom);
    // The length is unsigned, so it is capped before the cast: 0x80000000 becomes 0x7FFFFFFF
    // instead of a negative count.
    frameCount_ = static_cast<std::int32_t>(std::min<std::uint32_t>(info.dwLength, 0x7FFFFFFF));
    const std::string scriptPath = files.script();
    // A folder without a script still opens. script_ then stays as constructed, and playthrough
    // passes a null script instead of an empty one.
    hasScript_ = nameInUse(scriptPath);
    if (hasScript_) {
        if (const DemoFolder::InsideFile inside = files.resolveInside(kScriptFileName); !inside)
            throw Error(inside.refusal);
        scriptBytes_ = readFileBytes(scriptPath, kMaxFrameScriptBytes);
        script_ = FrameScript::fromBytes(scriptBytes_);
    }
    // Only the names are looked at here. The contents wait for annotation(), so a broken
    // annotation file does not keep the folder from opening.
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const std::optional<std::int32_t> frame = files.annotationFrame(localPath(name)))
            annotated_.insert(*frame);
    }
}

QImage DemoProject::frame(std::int32_t index)
{
    const QImage* image = video_->frame(index);
    // A copy of its own: the reader changes its picture in place at the next fetch.
    return image ? image->copy() : QImage();
}

std::optional<QPoint> DemoProject::pointerAt(std::int32_t index) const
{
    // A script line that raises an Error counts as one without a position, so callers need not
    // handle both cases.
    try {
        if (const auto point = script_.positionAt(index))
            return QPoint(point->x, point->y);
    } catch (const Error&) {
    }
    return std::nullopt;
}

std::optional<std::int32_t> DemoProject::keyAt(std::int32_t index) const
{
    try {
        return script_.keyAt(index);
    } catch (const Error&) {
        return std::nullopt;
    }
}

QString DemoProject::waitText(std::int32_t frame) const
{
    QStringList ways;
    if (const auto key = keyAt(frame))
        ways << QStringLiteral("the key with code %1").arg(*key);
    if (const auto pointer = pointerAt(frame))
        ways << QStringLiteral("a click at (%1, %2) on the video").arg(pointer->x()).arg(pointer->y());
    // With both a key and a position this reads "waits for the key with code 65 or a click at (10,
    // 20) on the video".
    return ways.isEmpty() ? QStringLiteral("nothing recorded to wait for")
                          : QStringLiteral("waits for ") + ways.join(" or ");
}

QPoint DemoProject::videoOrigin(QSize screen) const
{
    const Point origin =
        centredVideoOrigin(Size{screen.width(), screen.height()}, Size{videoSize_.width(), videoSize_.height()});
    return QPoint(origin.x, origin.y);
}

DemoFolder DemoProject::demoFiles() const
{
    return DemoFolder::ofFolder(localPath(folder_));
}

QString DemoProject::annotationPath(std::int32_t frame) const
{
    return QFile::decodeName(QByteArray::fromStdString(demoFiles().annotation(frame)));
}

// Ask hasAnnotation first: after a removal the old file is still on disk until save, and would be
// read back in here. The reference lasts until the annotation is removed, replaced or dropped by
// reload.
EditableAnnotation& DemoProject::annotation(std::int32_t frame)
{
    auto it = loaded_.find(frame);
    if (it != loaded_.end())
        return *it->second;
    const QString path = annotationPath(frame);
    const QFileInfo info(path);
    // While the file's time and size match the recorded failure, the stored error is thrown again
    // without reading the file. placementAt and playthrough both ask for broken files repeatedly,
    // so this keeps them from parsing the same file each time.
    if (const auto failed = failed_.find(frame); failed != failed_.end()) {
        const Failure& failure = failed->second;
        if (info.lastModified() == failure.modified && info.size() == failure.size) {
            // A line number marks a failure on a setting. Throwing the same type again lets
            // playthrough report that line, as it did the first time.
            if (failure.line > 0)
                throw UnreadableAnnotation(failure.line, failure.message);
            throw Error(failure.message);
        }
        failed_.erase(failed);
        // Read again below: what is carried from it may change.
        settingsChanged();
    }
    try {
        if (const DemoFolder::InsideFile inside = demoFiles().resolveInside(annotationFileName(frame)); !inside)
            throw Error(inside.refusal);
        auto annotation = std::make_unique<EditableAnnotation>(
            openAnnotation(withoutByteOrderMark(readFileBytes(localPath(path), kMaxAnnotationBytes))));
        return *loaded_.emplace(frame, std::move(annotation)).first->second;
    } catch (const UnreadableAnnotation& unreadable) {
        // The stored message already carries the path and line, so the first failure and its
        // repeats read alike.
        const std::string message =
            path.toStdString() + ":" + std::to_string(unreadable.line()) + ": " + unreadable.what();
        failed_[frame] = Failure{info.lastModified(), info.size(), unreadable.line(), message};
        throw UnreadableAnnotation(unreadable.line(), message);
    } catch (const Error& error) {
        const std::string message = path.toStdString() + ": " + error.what();
        failed_[frame] = Failure{info.lastModified(), info.size(), 0, message};
        throw Error(message);
    }
}

EditableAnnotation& DemoProject::createAnnotation(std::int32_t frame, QSize screen)
{
    // Taken before the new block exists, so it holds what the earlier frames carry over.
    const InfoPlacement placement = placementAt(frame, screen);
    const QPoint origin = videoOrigin(screen);
    auto annotation = std::make_unique<EditableAnnotation>();
    annotation->message = std::make_unique<QTextDocument>();
    ParameterBlock block;
    // Every block gives a colour: the one the window has anyway.
    block.editorColor = placement.color;
    // Blocks count from the video's corner, not the screen's: an outer top of 300 with the video
    // at 100 is stored as 200, and placementAt converts it back with onScreen.
    block.top = placement.outer.top() - origin.y();
    block.left = placement.outer.left() - origin.x();
    block.height = placement.outer.height();
    block.width = placement.outer.width();
    annotation->blocks.push_back(block);
    // Moving the unique_ptr leaves the object at its address, so this reference still holds after
    // the hand-over.
    EditableAnnotation& made = *annotation;
    restoreAnnotation(frame, std::move(annotation));
    return made;
}

std::unique_ptr<EditableAnnotation> DemoProject::removeAnnotation(std::int32_t frame)
{
    std::unique_ptr<EditableAnnotation> taken;
    if (hasAnnotation(frame)) {
        // Loads the file if it was not yet read, so that undo has something to give back. If it
        // cannot be read this throws, and the frame keeps its annotation.
        annotation(frame);
        taken = std::move(loaded_[frame]);
        loaded_.erase(frame);
        annotated_.erase(frame);
        touch(frame);
    }
    return taken;
}

// Takes ownership and destroys any annotation the frame had. The pointer must not be null, since
// annotation() and save dereference it.
void DemoProject::restoreAnnotation(std::int32_t frame, std::unique_ptr<EditableAnnotation> annotation)
{
    loaded_[frame] = std::move(annotation);
    annotated_.insert(frame);
    touch(frame);
}

const Playthrough& DemoProject::playthrough(const std::string& programFolder)
{
    // The reference returned points to played_, whose contents the next replay overwrites, so
    // callers should not keep it across an edit.
    if (played_ && playedRevision_ == revision_ && playedProgramFolder_ == programFolder)
        return *played_;
    DemoValues demo;
    demo.frames = frameCount_;
    demo.script = hasScript_ ? &script_ : nullptr;
    demo.scriptFile = demoFiles().script();
    for (const std::int32_t frame : annotated_) {
        AnnotationInput input;
        input.file = localPath(annotationPath(frame));
        try {
            // The blocks alone: the message plays no part in what is carried.
            std::string blocks;
            // The blocks are written out and read back, so edited values reach the playthrough in
            // the form a saved file would give them.
            for (const ParameterBlock& block : annotation(frame).blocks)
                blocks += writeParameterBlock(block);
            input.content = readAnnotationFile(blocks);
        } catch (const UnreadableAnnotation& unreadable) {
            // The error stays with its own frame's input, and the remaining frames are still
            // gathered and played.
            input.readError =
                Problem{input.file, unreadable.line(), std::nullopt, Severity::Error, "number", unreadable.what()};
        } catch (const Error& error) {
            input.readError = Problem{input.file, 0, std::nullopt, Severity::Error, "io", error.what()};
        }
        demo.annotations.emplace(frame, std::move(input));
    }
    const std::unique_ptr<Resources> resources =
        check::folderResources(programFolder, demoFiles().prefix());
    played_ = playThrough(demo, *resources);
    // Taken after the loop, because annotation() may raise revision_ when it reads a changed file
    // again, and this playthrough already includes that file.
    playedRevision_ = revision_;
    playedProgramFolder_ = programFolder;
    return *played_;
}

InfoPlacement DemoProject::placementAt(std::int32_t frame, QSize screen)
{
    // A file that could not be read is looked at again once it has changed,
    // so that the playthrough below takes it in.
    std::vector<std::int32_t> failed;
    // The numbers are copied first because annotation() erases from failed_ and writes to it,
    // which would upset a loop over the map itself. Later frames are left out, as they cannot
    // affect this one.
    for (const auto& entry : failed_)
        if (entry.first <= frame)
            failed.push_back(entry.first);
    for (const std::int32_t annotated : failed) {
        try {
            annotation(annotated);
        } catch (const Error&) {
        }
    }
    // The folder last given to playthrough is used again, so placing the window does not throw
    // that result away. carried points into played_, so nothing below may start another
    // playthrough.
    const CarriedAfter* carried = carriedAfter(playthrough(playedProgramFolder_), frame);
    const CarriedSettings settings = carried ? carried->settings : CarriedSettings{};
    const QPoint origin = videoOrigin(screen);

    InfoPlacement placement;
    // The designed window until a block places and sizes it: its frame at
    // the first place (where the player puts it), its inside of the first size.
    placement.outer = QRect(kInfoFirstPlace.x, kInfoFirstPlace.y,
                            kInfoFirstSize.width + windowFrame_.left() + windowFrame_.right(),
                            kInfoFirstSize.height + windowFrame_.top() + windowFrame_.bottom());
    // The four values are taken over one by one, and those no block gave keep the designed ones.
    // moveTop and moveLeft shift the rectangle without resizing it, unlike setTop and setLeft.
    // Sizes from a block already include the frame, so no margins are added.
    if (settings.infoTop.videoRelative)
        placement.outer.moveTop(settings.infoTop.onScreen(origin.y()));
    if (settings.infoLeft.videoRelative)
        placement.outer.moveLeft(settings.infoLeft.onScreen(origin.x()));
    if (settings.infoHeight)
        placement.outer.setHeight(static_cast<int>(*settings.infoHeight));
    if (settings.infoWidth)
        placement.outer.setWidth(static_cast<int>(*settings.infoWidth));
    placement.color = settings.color;
    placement.background = screenColor(settings.color);
    // A negative frame number means no block has set the caption, and the default from
    // InfoPlacement stays.
    if (carried && carried->captionFrame >= 0) {
        // The caption is text of the file that set it, in that file's code page.
        try {
            placement.caption = captionText(annotation(carried->captionFrame), settings.caption);
        } catch (const Error&) {
            // Without the file its code page is unknown, so the bytes are read as UTF-8.
            placement.caption = QString::fromStdString(settings.caption);
        }
    }
    placement.arrowName = settings.graphicName;
    placement.arrowColor = settings.graphicColor;
    placement.arrowPos = QPoint(settings.graphicLeft.onScreen(origin.x()), settings.graphicTop.onScreen(origin.y()));
    return placement;
}

void DemoProject::removeUnsavedCopies()
{
    for (const QString& path : copied_)
        QFile::remove(path);
    copied_.clear();
}

void DemoProject::save()
{
    // One change of the folder: every file rendered and written beside its
    // old one before any is put in place, so a failure changes nothing.
    FolderTransaction transaction;
    for (const std::int32_t frame : changed_) {
        const QString path = annotationPath(frame);
        if (const DemoFolder::InsideFile inside = demoFiles().resolveInside(annotationFileName(frame)); !inside)
            throw Error(path.toStdString() + ": " + inside.refusal + "; nothing was written");
        auto loaded = loaded_.find(frame);
        // An annotation created and removed again between two saves has no file, hence the check
        // before the removal.
        if (loaded == loaded_.end()) {
            if (QFile::exists(path))
                transaction.remove(localPath(path));
            continue;
        }
        std::string bytes;
        try {
            bytes = saveAnnotation(*loaded->second);
        } catch (const Error& error) {
            throw Error(path.toStdString() + ": " + error.what());
        }
        transaction.write(localPath(path), bytes);
    }
    if (scriptChanged_) {
        const std::string path = demoFiles().script();
        if (const DemoFolder::InsideFile inside = demoFiles().resolveInside(kScriptFileName); !inside)
            throw Error(path + ": " + inside.refusal + "; nothing was written");
        transaction.write(path, scriptBytes_);
    }
    // The marks are cleared only after the commit. If it throws, changed_, scriptChanged_ and
    // copied_ still hold what is unsaved, and the next save tries it all again.
    transaction.commit();
    scriptChanged_ = false;
    // Must run before changed_ is cleared. Frames taken off have no entry in loaded_ and are
    // passed over.
    for (const std::int32_t frame : changed_)
        if (auto loaded = loaded_.find(frame); loaded != loaded_.end())
            loaded->second->message->setModified(false);
    changed_.clear();
    // Saved, the copies are the folder's own: an undo no longer takes them away.
    copied_.clear();
}

QImage DemoProject::picture(const QString& name) const
{
    const DemoFolder::InsideFile inside = demoFiles().resolveInside(localPath(name));
    if (!inside)
        return QImage();
    try {
        // Loads the resolved path, not the name, so the file opened is the one that was checked.
        return loadPictureFile(inside.path);
    } catch (const Error&) {
        return QImage();
    }
}

void DemoProject::setScriptLine(std::int32_t frame, const std::string& line)
{
    // Line numbers start at 1; zero or less means the frame has no line, and nothing is changed.
    const int number = script_.fileLine(frame);
    if (number <= 0)
        return;
    // The bytes are edited and then parsed again, which keeps script_ in step with what save will
    // write.
    scriptBytes_ = replaceTextLine(scriptBytes_, number, line);
    script_ = FrameScript::fromBytes(scriptBytes_);
    scriptChanged_ = true;
    // A line's key or position decides what an interactive frame waits for, so the playthrough has
    // to be made again.
    settingsChanged();
}

void DemoProject::reload(VideoOpener& opener)
{
    // The folder is read into a separate project first. If that throws, this one still has its old
    // state and its unsaved edits.
    DemoProject fresh(folder_, opener);
    video_ = std::move(fresh.video_);
    videoSize_ = fresh.videoSize_;
    frameCount_ = fresh.frameCount_;
    script_ = std::move(fresh.script_);
    scriptBytes_ = std::move(fresh.scriptBytes_);
    hasScript_ = fresh.hasScript_;
    scriptChanged_ = false;
    annotated_ = std::move(fresh.annotated_);
    loaded_.clear();
    changed_.clear();
    failed_.clear();
    // revision_ counts on instead of being copied from fresh, whose low number could match
    // playedRevision_ and pass off the old playthrough as current.
    settingsChanged();
}

void DemoProject::copyPicture(const QString& source, const QString& name)
{
    const QString target = QDir(folder_).filePath(name);
    // Compared as absolute paths, so a picture picked from the demo folder itself is not rewritten
    // with its own contents.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return;
    if (const DemoFolder::InsideFile inside = demoFiles().resolveInside(localPath(name)); !inside)
        throw Error(target.toStdString() + ": " + inside.refusal);
    // The source is read whole before the write begins, so one that cannot be read leaves the
    // target as it was.
    writeFileSafely(localPath(target), readFileBytes(localPath(source), kMaxPictureFileBytes));
}

} // namespace pladeno::edit
