// A demo folder open in the editor: its video and frame script read through
// the player's readers, its annotation files read on demand and kept as
// editable values, and where the information window of a frame stands on a
// screen, with the values earlier frames carried over.
#pragma once

// The checker's names for the playthrough's values come along: the window
// speaks of its visits in them.
#include "demo/playthrough.h"
#include "demo/demofolder.h"
#include "demo/framescript.h"
#include "edit/annotationedit.h"
#include "overlays/windowframe.h"
#include "video/video.h"

#include <QColor>
#include <QDateTime>
#include <QMargins>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pladeno::edit {

// The information window's frame, which the player's window draws itself:
// the outer size in an annotation file counts the frame and caption bar in.
inline constexpr int kFrameSide = kInfoFrameSide;
inline constexpr int kTitleHeight = kInfoCaptionHeight;

// The information window of a frame as the player will show it.
struct InfoPlacement {
    QString caption = QStringLiteral("Information");
    QRect outer;  // screen coordinates, frame and title bar included
    std::uint32_t color = kInfoFirstColor;  // the colour value, as blocks give it
    QColor background;
    // The arrow, shown when its colour code is not empty: the built-in
    // bitmap named by name and colour, its top left on the screen.
    std::string arrowName;
    std::string arrowColor;
    QPoint arrowPos;
};

// The screen colour of a colour value: $00BBGGRR, or a desktop colour for
// the system elements the information window is usually given.
QColor screenColor(std::uint32_t value);
// The colour value of a screen colour.
std::uint32_t colorValue(const QColor& color);

class DemoProject {
public:
    // Reads the folder's frame script and video header and lists its
    // annotation files. Throws Error with the player's message when the
    // video cannot be opened.
    explicit DemoProject(const QString& folder, VideoOpener& opener);

    const QString& folder() const { return folder_; }
    // The start of the folder's file names as the player forms them (the
    // folder with its separator), where it looks for pictures after its own folder.
    std::string demoPrefix() const { return demoFiles().prefix(); }
    std::int32_t frameCount() const { return frameCount_; }
    QSize videoSize() const { return videoSize_; }
    // The picture of a frame, or a null image when it cannot be decoded.
    QImage frame(std::int32_t index);
    // The recorded pointer position of a frame, relative to the video.
    std::optional<QPoint> pointerAt(std::int32_t index) const;
    // The recorded key code of a frame.
    std::optional<std::int32_t> keyAt(std::int32_t index) const;
    // What an interactive frame waits for by the frame script, in words.
    QString waitText(std::int32_t frame) const;
    // The video's top left corner on a screen, as the player centres it.
    QPoint videoOrigin(QSize screen) const;

    const std::set<std::int32_t>& annotatedFrames() const { return annotated_; }
    bool hasAnnotation(std::int32_t frame) const { return annotated_.count(frame) != 0; }
    // The nearest annotated frame before `frame`, and after it.
    std::optional<std::int32_t> annotatedBefore(std::int32_t frame) const
    {
        const auto it = annotated_.lower_bound(frame);
        return it == annotated_.begin() ? std::nullopt : std::optional(*std::prev(it));
    }
    std::optional<std::int32_t> annotatedAfter(std::int32_t frame) const
    {
        const auto it = annotated_.upper_bound(frame);
        return it == annotated_.end() ? std::nullopt : std::optional(*it);
    }
    // The frame's annotation, read on first use. Throws UnreadableAnnotation
    // or Error with a message naming the file; a file that could not be read
    // is read again only once it has changed.
    EditableAnnotation& annotation(std::int32_t frame);
    // A new annotation on the frame, with one block that places and colours
    // the window as it would stand anyway.
    EditableAnnotation& createAnnotation(std::int32_t frame, QSize screen);
    // Takes the annotation off the frame (and gives it back, for undo); the
    // file is removed on save.
    std::unique_ptr<EditableAnnotation> removeAnnotation(std::int32_t frame);
    void restoreAnnotation(std::int32_t frame, std::unique_ptr<EditableAnnotation> annotation);

    // The frame a window manager puts around the information window (the
    // title bar at the top): the editor's own until set; none without a
    // window manager. A window no block has sized has its inside of the
    // first size within it.
    void setWindowFrame(const QMargins& frame) { windowFrame_ = frame; }
    const QMargins& windowFrame() const { return windowFrame_; }

    // Where the player will show the information window on this frame: the
    // blocks of every annotation up to this frame applied in frame order.
    InfoPlacement placementAt(std::int32_t frame, QSize screen);

    // The folder as the editor holds it, unsaved edits included, played
    // through (pictures looked for in `programFolder`, with
    // its trailing separator, then in the demo folder): what each frame
    // shows and waits for, and which frames its settings come from. Played
    // again only after a change.
    const Playthrough& playthrough(const std::string& programFolder);

    // Marks a frame's annotation as changed since the last save.
    void touch(std::int32_t frame)
    {
        changed_.insert(frame);
        settingsChanged();
    }
    // Says that a block changed without making the file one to write.
    void settingsChanged() { ++revision_; }
    // Writes every changed annotation file (and removes those taken off) as
    // one change of the folder (FolderTransaction): all files are rendered
    // and written beside their old ones first, then put in place. Throws
    // Error naming the file on failure, and then no file is changed and
    // everything stays to be saved. A file that is a link leading out of
    // the folder is never written through.
    void save();

    // The picture `name` (a file name) of the demo folder, as the editor
    // shows it; a null image when it is missing, not valid, or a link
    // leading out of the folder.
    QImage picture(const QString& name) const;
    // Copies the picture file `source` into the demo folder as `name` the
    // safe way (never through a link leading out). Nothing is copied when
    // `source` is that file already. Throws Error naming the file on failure.
    void copyPicture(const QString& source, const QString& name);

    QString annotationPath(std::int32_t frame) const;

    // Picture files copied into the folder since the last save, which
    // nothing saved names: an undo or a discard takes them away again.
    void pictureCopied(const QString& path) { copied_.insert(path); }
    // False when the file is not such a copy (a save kept it).
    bool forgetCopy(const QString& path) { return copied_.erase(path) != 0; }
    // Removes every such copy: the edits are discarded.
    void removeUnsavedCopies();

    // The frame script as edited: its lines by frame, and the frame
    // script's bytes to write on save.
    const FrameScript& script() const { return script_; }
    bool hasScript() const { return hasScript_; }
    const std::string& scriptBytes() const { return scriptBytes_; }
    bool scriptChanged() const { return scriptChanged_; }
    // True when the frame's annotation file is to be written (or removed) on save.
    bool isChanged(std::int32_t frame) const { return changed_.count(frame) != 0; }
    // Replaces the line of a frame that has one (line end not included);
    // written into the frame script on save, other lines kept byte for byte.
    void setScriptLine(std::int32_t frame, const std::string& line);
    // Reads the folder's files again, every unsaved edit dropped: for after
    // the files were rewritten underneath (a trim and its undo).
    void reload(VideoOpener& opener);

private:
    // The folder's file names as the player forms them.
    DemoFolder demoFiles() const;

    QString folder_;
    std::unique_ptr<VideoStream> video_;
    QSize videoSize_;
    std::int32_t frameCount_ = 0;
    FrameScript script_;
    std::set<std::int32_t> annotated_;
    std::map<std::int32_t, std::unique_ptr<EditableAnnotation>> loaded_;
    std::set<std::int32_t> changed_;
    std::set<QString> copied_;
    // Why a file could not be read, with its time and size then.
    struct Failure {
        QDateTime modified;
        qint64 size = 0;
        int line = 0;  // of the setting the player stops on; 0 for other errors
        std::string message;
    };
    std::map<std::int32_t, Failure> failed_;
    bool hasScript_ = false;
    std::string scriptBytes_;
    bool scriptChanged_ = false;
    std::uint64_t revision_ = 0;
    std::optional<Playthrough> played_;
    std::uint64_t playedRevision_ = 0;
    std::string playedProgramFolder_;
    QMargins windowFrame_{kFrameSide, kTitleHeight, kFrameSide, kFrameSide};
};

} // namespace pladeno::edit
