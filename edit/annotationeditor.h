// The edits an author makes to a demo folder's annotations, as undo steps on
// a DemoProject: giving a frame an annotation, taking it away or copying one,
// placing and sizing the information window, its caption, colour, arrow,
// picture and interactive mode, and the typing in its message. Nothing here
// draws; whoever shows the folder is told which frame changed.
//
// An annotation file that cannot be read is never edited: the edit is not
// made and the author is told why, through reportError.
#pragma once

#include "edit/checkrun.h"
#include "edit/demoproject.h"
#include "edit/editcommands.h"

#include <QPointer>
#include <QSize>
#include <QUndoStack>

#include <functional>
#include <optional>
#include <vector>

namespace pladeno::edit {

class AnnotationEditor {
public:
    // Edits `project` as it shows on a screen of `screen` pixels, pushing
    // each step onto `undo`. The steps hold the project, so the stack is
    // cleared when the editor goes.
    // Pictures are looked for beside `programFolder` (with its trailing
    // separator; the editor's own folder unless given), then in the demo folder.
    AnnotationEditor(DemoProject& project, QUndoStack& undo, QSize screen, std::string programFolder = edit::programFolder());
    ~AnnotationEditor();
    AnnotationEditor(const AnnotationEditor&) = delete;
    AnnotationEditor& operator=(const AnnotationEditor&) = delete;

    // Told why an edit was not made.
    std::function<void(const QString&)> reportError;
    // Told the frame an edit, its undo or its redo has changed.
    FrameChanged changed;

    void setScreenSize(QSize screen) { screen_ = screen; }

    // A frame's annotation as it can be edited, with at least one block; or
    // none, with the reason when its file cannot be read.
    struct Read {
        EditableAnnotation* annotation = nullptr;
        QString problem;
    };
    Read read(std::int32_t frame);

    // A new annotation on a frame that has none, its window where it would
    // stand anyway.
    void create(std::int32_t frame);
    // Takes the frame's annotation away; its file goes on save.
    void remove(std::int32_t frame);
    // A copy of frame `from`'s annotation on frame `to`, which has none;
    // false when nothing was copied.
    bool duplicate(std::int32_t from, std::int32_t to);
    // The frames whose annotation a frame without one can copy: every
    // annotated frame, with the nearest earlier one suggested (the first
    // when none is earlier); none when there is nothing to copy or the frame
    // has an annotation.
    struct Sources {
        std::vector<std::int32_t> frames;
        std::int32_t suggested = 0;
    };
    std::optional<Sources> duplicateSources(std::int32_t frame) const;

    // The window's outer rectangle, frame and title bar included, on the screen.
    void place(std::int32_t frame, const QRect& outer);
    // The caption as the player will show it: in the file's code page, "?"
    // for what the page cannot hold. False when the frame has no readable
    // annotation.
    bool setCaption(std::int32_t frame, const QString& caption);
    void setWindowColor(std::int32_t frame, const QColor& color);
    void setInteractive(std::int32_t frame, bool on);
    // The built-in arrow "A" + direction + colour code, or none for an
    // empty colour code. An arrow on a frame that shows none yet starts
    // beside the window, where it can be seen.
    void setArrow(std::int32_t frame, const std::string& direction, const std::string& colorCode);
    // The arrow's top left on the screen.
    void placeArrow(std::int32_t frame, const QPoint& screenPos);
    // A picture file for the frame's last block, copied into the demo folder
    // when the player would not find it there (or beside itself) already.
    // Nothing is overwritten: where the name the player looks up holds
    // another picture, the copy gets a new one ("star-2.bmp"). Undone, a copy
    // that no save has kept is removed. A first picture stands at its own
    // size below the window. False, with the reason reported, when the player
    // would not take it.
    bool setPictureFile(std::int32_t frame, const QString& file);
    // The picture's rectangle on the screen (not relative to the video).
    void placePicture(std::int32_t frame, const QRect& screenRect);
    void setPictureTransparent(std::int32_t frame, bool on);
    void removePicture(std::int32_t frame);

    // Puts every change of the frame's message document, text or format,
    // into the history as an edit of the frame (once per document, however
    // often it is asked): typing that goes on where the last change ended
    // joins that step. The document keeps no history of its own from then on.
    void watchMessage(std::int32_t frame);

private:
    // The frame's annotation to edit, or null when it has none or cannot be
    // read, which is reported; `refused` names the edit in the report.
    EditableAnnotation* editable(std::int32_t frame, const QString& refused = {});
    void changeLastBlock(std::int32_t frame, const std::function<void(ParameterBlock&)>& change, const QString& text);
    FrameChanged notice();
    // The name under which the player finds `source`'s picture.
    QString pictureName(const QString& source) const;

    DemoProject& project_;
    QUndoStack& undo_;
    QSize screen_;
    std::string programFolder_;
    // The documents whose steps come into the history; their connections
    // end with `watching_`, so none outlives the editor.
    std::vector<QPointer<QTextDocument>> watched_;
    QObject watching_;
};

} // namespace pladeno::edit
