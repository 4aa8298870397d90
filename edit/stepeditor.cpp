/*
 * Turns edits of a step into entries on the undo stack, and translates a pressed key into the
 * player's code. Script edits compare the frame's line before and after and push a command only
 * when the two differ. The other edits go through the annotation editor, gathered in a macro where
 * one action can touch several frames. Macros are opened only after a first look has found
 * something to act on.
 */
#include "edit/stepeditor.h"

#include "edit/scriptcommand.h"
#include "edit/scriptlines.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

namespace pladeno::edit {

StepEditor::StepEditor(DemoProject& project, QUndoStack& undo, AnnotationEditor& annotations, QSize screen)
    : project_(project), undo_(undo), annotations_(annotations), screen_(screen)
{
}

bool StepEditor::setKey(std::int32_t frame, int code)
{
    const std::string* line = project_.script().line(frame);
    if (!line)
        return false;
    const std::string after = lineWithKey(project_.script(), frame, code);
    // An unchanged line pushes nothing, yet the result is still true: false means only that the
    // frame has no script line.
    if (after != *line)
        undo_.push(new ScriptCommand(project_, frame, *line, after, QStringLiteral("Key"), annotations_.changed));
    return true;
}

bool StepEditor::setClickSpot(std::int32_t frame, QPoint spot)
{
    const std::string* line = project_.script().line(frame);
    if (!line)
        return false;
    const std::string after = lineWithPosition(project_.script(), frame, Point{spot.x(), spot.y()});
    if (after != *line)
        undo_.push(
            new ScriptCommand(project_, frame, *line, after, QStringLiteral("Click spot"), annotations_.changed));
    return true;
}

std::optional<std::int32_t> StepEditor::carriedWait(std::int32_t frame)
{
    // The visit must be a key wait without an annotation of its own, made interactive by this very
    // frame. The playthrough is asked for at each call, which endInteractiveAfter relies on to see
    // the effect of the annotation it has just made.
    for (const FrameVisit& visit : project_.playthrough(programFolder_).visits)
        if (visit.frame > frame && visit.interactiveFrame == frame && visit.annotationFile.empty()
            && visit.action == ViewerAction::Key)
            return visit.frame;
    return std::nullopt;
}

bool StepEditor::endInteractiveAfter(std::int32_t frame)
{
    // Tested before the macro opens, so a frame with nothing waiting leaves the undo stack
    // untouched.
    std::optional<std::int32_t> waiting = carriedWait(frame);
    if (!waiting)
        return false;
    undo_.beginMacro(QStringLiteral("Interactive for frame %1 only").arg(frame));
    // A new annotation's block turns interactive mode off; once made, no
    // later frame waits because of `frame`, but the check is cheap.
    for (int guard = 0; waiting && guard < 4; ++guard) {
        annotations_.create(*waiting);
        waiting = carriedWait(frame);
    }
    undo_.endMacro();
    return true;
}

void StepEditor::nudge(std::int32_t frame, NudgeTarget target, int dx, int dy)
{
    const AnnotationEditor::Read read = annotations_.read(frame);
    if (!read.annotation)
        return;
    // The window and the arrow move from where the placement puts them on this screen, the picture
    // from the coordinates in its own block.
    const InfoPlacement placement = project_.placementAt(frame, screen_);
    switch (target) {
    case NudgeTarget::Window:
        annotations_.place(frame, placement.outer.translated(dx, dy));
        break;
    case NudgeTarget::Arrow:
        if (!placement.arrowColor.empty())
            annotations_.placeArrow(frame, placement.arrowPos + QPoint(dx, dy));
        break;
    case NudgeTarget::Picture:
        // Only the corner moves: with dx -5 a left of 40 becomes 35, while width and height are
        // passed on as they were.
        if (const auto& picture = read.annotation->blocks.back().picture)
            annotations_.placePicture(frame, QRect(picture->left + dx, picture->top + dy, picture->width,
                                                   picture->height));
        break;
    }
}

std::vector<std::int32_t> StepEditor::find(const QString& text, bool matchCase)
{
    std::vector<std::int32_t> frames;
    // Every string contains the empty one, so an empty search would otherwise name every readable
    // frame.
    if (text.isEmpty())
        return frames;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const std::int32_t frame : project_.annotatedFrames()) {
        const EditableAnnotation* annotation = annotations_.read(frame).annotation;
        if (!annotation)
            continue;
        bool found = annotation->message->toPlainText().contains(text, cs);
        for (const ParameterBlock& block : annotation->blocks)
            found = found || (block.caption && captionText(*annotation, *block.caption).contains(text, cs));
        if (found)
            frames.push_back(frame);
    }
    return frames;
}

int StepEditor::replaceAll(const QString& text, const QString& replacement, bool matchCase)
{
    const std::vector<std::int32_t> frames = find(text, matchCase);
    if (frames.empty())
        return 0;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QTextDocument::FindFlags flags = matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    int count = 0;
    undo_.beginMacro(QStringLiteral("Replace \"%1\"").arg(text));
    for (const std::int32_t frame : frames) {
        EditableAnnotation* annotation = annotations_.read(frame).annotation;
        // Its steps come into the history, and its kept RTF goes.
        annotations_.watchMessage(frame);
        QTextDocument* document = annotation->message.get();
        // A document read from RTF is built with its own history off.
        document->setUndoRedoEnabled(true);
        QTextCursor edit(document);
        edit.beginEditBlock();
        // insertText leaves the cursor behind the new text and the next search starts there, so
        // replacing "a" with "aa" ends instead of finding its own output.
        for (QTextCursor at = document->find(text, 0, flags); !at.isNull(); at = document->find(text, at, flags)) {
            at.insertText(replacement);
            ++count;
        }
        edit.endEditBlock();
        const std::optional<std::string>& caption = annotation->blocks.back().caption;
        if (caption) {
            QString shown = captionText(*annotation, *caption);
            const int before = static_cast<int>(shown.count(text, cs));
            // Without a hit the caption is not set at all, so no needless step joins the macro.
            if (before > 0) {
                annotations_.setCaption(frame, shown.replace(text, replacement, cs));
                count += before;
            }
        }
    }
    undo_.endMacro();
    return count;
}

int StepEditor::renumberSteps()
{
    static const QRegularExpression numbered(QStringLiteral("^Step [0-9]+$"));
    std::vector<std::pair<std::int32_t, QString>> changes;
    int number = 0;
    for (const std::int32_t frame : project_.annotatedFrames()) {
        const EditableAnnotation* annotation = annotations_.read(frame).annotation;
        if (!annotation || !annotation->blocks.back().caption)
            continue;
        const QString shown = captionText(*annotation, *annotation->blocks.back().caption);
        if (!numbered.match(shown).hasMatch())
            continue;
        // The number advances for each matching caption, changed or not: of "Step 1", "Step 4" and
        // "Step 5" the first stays and the others become "Step 2" and "Step 3". A caption such as
        // "Step 3 of 5" does not match and takes no number.
        const QString wanted = QStringLiteral("Step %1").arg(++number);
        if (shown != wanted)
            changes.emplace_back(frame, wanted);
    }
    if (changes.empty())
        return 0;
    undo_.beginMacro(QStringLiteral("Renumber steps"));
    for (const auto& [frame, caption] : changes)
        annotations_.setCaption(frame, caption);
    undo_.endMacro();
    return static_cast<int>(changes.size());
}

int playerKeyCode(int key, const QString& text, bool control)
{
    switch (key) {
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    default: break;
    }
    // Ctrl turns a letter into its place in the alphabet, so Ctrl+C gives 3. Qt's key decides this
    // before the text is looked at, because the text typed with Ctrl may be a control character.
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    if (text.size() != 1)
        return 0;
    const char16_t c = text.at(0).unicode();
    // "q" is 113, so 113 - 97 + 65 gives 81, the code of "Q".
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 'A';
    // Other printable characters keep their own code: "ä" gives 228. The gap leaves out the
    // control characters 127 to 159, and anything above 255 gives 0.
    if ((c > 32 && c <= 126) || (c >= 160 && c <= 255))
        return c;
    return 0;
}

} // namespace pladeno::edit
