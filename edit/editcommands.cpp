/*
 * Carries out the undo steps for parameter blocks, whole annotations, copied pictures and message
 * text. The block, presence and text steps change the project first and call `changed_` last, so
 * the listener finds the new state. Picture and text steps are pushed after their change has
 * happened, and a `first_` flag swallows the redo that QUndoStack::push runs. Text steps of one
 * message share a MessageHistory, which a restored snapshot brings up to date.
 */
#include "edit/editcommands.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace pladeno::edit {

BlockCommand::BlockCommand(DemoProject& project, std::int32_t frame, ParameterBlock before, ParameterBlock after,
                           const QString& text, FrameChanged changed, QUndoCommand* parent)
    : QUndoCommand(text, parent), project_(project), frame_(frame), before_(std::move(before)), after_(std::move(after)),
      changed_(std::move(changed))
{
}

void BlockCommand::apply(const ParameterBlock& block)
{
    // Only the last block is replaced; back() on an empty list is undefined, hence the need for a
    // block.
    project_.annotation(frame_).blocks.back() = block;
    project_.touch(frame_);
    changed_(frame_);
}

PresenceCommand::PresenceCommand(DemoProject& project, std::int32_t frame, Kind kind, QSize screen,
                                 const QString& text, FrameChanged changed, std::unique_ptr<EditableAnnotation> made)
    : QUndoCommand(text), project_(project), frame_(frame), kind_(kind), screen_(screen), changed_(std::move(changed)),
      kept_(std::move(made))
{
}

void PresenceCommand::give()
{
    // take() fills `kept_` and this moves it out again, so redoing a Give brings back the removed
    // annotation, not a fresh one.
    if (kept_)
        project_.restoreAnnotation(frame_, std::move(kept_));
    else
        project_.createAnnotation(frame_, screen_);
    changed_(frame_);
}

void PresenceCommand::take()
{
    kept_ = project_.removeAnnotation(frame_);
    changed_(frame_);
}

PictureCopyCommand::PictureCopyCommand(DemoProject& project, QString source, QString target, QUndoCommand* parent)
    : QUndoCommand(parent), project_(project), source_(std::move(source)), target_(std::move(target))
{
    project_.pictureCopied(target_);
}

void PictureCopyCommand::undo()
{
    // A copy that a save has kept may be named by the saved files.
    if (project_.forgetCopy(target_))
        QFile::remove(target_);
}

void PictureCopyCommand::redo()
{
    if (first_) {
        first_ = false;
        return;
    }
    // A file still at `target_`, such as one the undo left in place, is neither overwritten nor
    // registered again.
    if (!QFile::exists(target_) && QFile::copy(source_, target_))
        project_.pictureCopied(target_);
}

void replaceContent(QTextDocument& document, const QTextDocument& snapshot)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    if (!snapshot.isEmpty()) {
        cursor.insertFragment(QTextDocumentFragment(&snapshot));
        return;
    }
    // An empty fragment inserts nothing, not even the removal.
    cursor.removeSelectedText();
    // An empty document still has one block, whose formats decide how the next typed text looks.
    cursor.setBlockFormat(snapshot.begin().blockFormat());
    cursor.setBlockCharFormat(snapshot.begin().charFormat());
}

// `after_` is cloned from `shown`, so the caller must bring that up to date before making the
// step.
TextCommand::TextCommand(DemoProject& project, std::int32_t frame, std::shared_ptr<MessageHistory> history,
                         std::unique_ptr<QTextDocument> before, std::string keptBefore, bool continuesRun,
                         FrameChanged changed)
    : QUndoCommand(QStringLiteral("Typing")), project_(project), frame_(frame), history_(std::move(history)),
      before_(std::move(before)), after_(history_->shown->clone()), keptBefore_(std::move(keptBefore)),
      continuesRun_(continuesRun),
      changed_(std::move(changed))
{
}

void TextCommand::redo()
{
    if (first_) {
        first_ = false;
        return;
    }
    show(*after_, {});
}

bool TextCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const TextCommand*>(other);
    if (next->history_ != history_ || !next->continuesRun_)
        return false;
    // Only the end state moves on: after typing a, b and c as one run, a single undo returns to
    // the text before a. The clone is needed because the stack deletes `next` after a merge.
    after_.reset(next->after_->clone());
    return true;
}

void TextCommand::show(const QTextDocument& snapshot, const std::string& kept)
{
    QTextDocument* document = history_->document;
    // The pointer is null once the document is destroyed; the project is then left alone too.
    if (!document)
        return;
    history_->restoring = true;
    replaceContent(*document, snapshot);
    history_->restoring = false;
    history_->shown.reset(snapshot.clone());
    // The next edit must not merge into a step from before the restore.
    history_->runEnd = -1;
    project_.annotation(frame_).keptMessage = kept;
    project_.touch(frame_);
    changed_(frame_);
}

} // namespace pladeno::edit
