#include "edit/editcommands.h"

namespace pladeno::edit {

BlockCommand::BlockCommand(DemoProject& project, std::int32_t frame, ParameterBlock before, ParameterBlock after,
                           const QString& text, FrameChanged changed)
    : QUndoCommand(text), project_(project), frame_(frame), before_(std::move(before)), after_(std::move(after)),
      changed_(std::move(changed))
{
}

void BlockCommand::apply(const ParameterBlock& block)
{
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

TextCommand::TextCommand(DemoProject& project, std::int32_t frame, QTextDocument* document, FrameChanged changed)
    : QUndoCommand(QStringLiteral("Typing")), project_(project), frame_(frame), document_(document),
      changed_(std::move(changed))
{
}

void TextCommand::redo()
{
    if (first_) {
        first_ = false;
        return;
    }
    step(false);
}

void TextCommand::step(bool back)
{
    // The document's own undo and redo add no steps of their own, so this
    // does not come back as a new command.
    back ? document_->undo() : document_->redo();
    project_.touch(frame_);
    changed_(frame_);
}

} // namespace pladeno::edit
