// The edits of a step beyond its annotation file, as undo steps: the key a
// key step waits for and the spot a click step waits on (the frame's line
// of the frame script), interactive mode for one frame only, nudging what
// the frame shows, find and replace across every message and caption, and
// numbering the recorder's "Step N" captions in frame order again.
// Nothing here draws.
#pragma once

#include "edit/annotationeditor.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pladeno::edit {

// What an edit of a step moves by a nudge.
enum class NudgeTarget { Window, Arrow, Picture };

class StepEditor {
public:
    StepEditor(DemoProject& project, QUndoStack& undo, AnnotationEditor& annotations, QSize screen);

    void setScreenSize(QSize screen) { screen_ = screen; }
    // Pictures and arrows are looked for here by the playthrough.
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    // The frame's recorded key code in the frame script (0: none); false
    // when the frame has no line there.
    bool setKey(std::int32_t frame, int code);
    // The frame's recorded pointer position, relative to the video: where
    // a click step waits for the click.
    bool setClickSpot(std::int32_t frame, QPoint spot);

    // The first frame after `frame` that waits for a key because `frame`
    // turned interactive mode on and no annotation turned it off since; none
    // when interactive mode from `frame` ends before any frame waits.
    std::optional<std::int32_t> carriedWait(std::int32_t frame);
    // Interactive mode ends after this frame: a frame that would wait
    // because of it gets an annotation whose block turns interactive mode
    // off (repeated until none waits), in one undo step. False when nothing
    // was waiting.
    bool endInteractiveAfter(std::int32_t frame);

    // Moves the frame's window, arrow or picture by (dx, dy) screen pixels.
    void nudge(std::int32_t frame, NudgeTarget target, int dx, int dy);

    // Every message and caption that holds `text` (letter case ignored
    // unless `matchCase`).
    std::vector<std::int32_t> find(const QString& text, bool matchCase);
    // Replaces `text` by `replacement` in every message and caption, in one
    // undo step; the number of replacements.
    int replaceAll(const QString& text, const QString& replacement, bool matchCase);
    // Captions of the form "Step N" (as the recorder writes them) numbered
    // 1, 2, 3 ... in frame order, after steps were added, copied or deleted;
    // other captions are the author's and stay. One undo step; the number
    // of captions changed.
    int renumberSteps();

private:
    DemoProject& project_;
    QUndoStack& undo_;
    AnnotationEditor& annotations_;
    QSize screen_;
    std::string programFolder_;
};

// The key code the player takes for a key pressed with `text` (what the
// key types), `key` (Qt's key) and Ctrl held; 0 for a key no step can wait
// for. Letters give their capital's code, as the recorder writes them.
int playerKeyCode(int key, const QString& text, bool control);

} // namespace pladeno::edit
