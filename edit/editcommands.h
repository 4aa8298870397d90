// The editor's undo steps. Each holds the demo folder it edits and the frame
// it changes, never a window: applying one changes the DemoProject, marks the
// frame's file as one to write, and then says which frame changed, so that
// whoever shows the folder can show that frame.
#pragma once

#include "edit/demoproject.h"

#include <QUndoCommand>

#include <functional>
#include <memory>

namespace pladeno::edit {

// Told the frame an edit, its undo or its redo has just changed.
using FrameChanged = std::function<void(std::int32_t frame)>;

// An edit of the values of a frame's last parameter block. The frame's
// annotation must be readable and hold a block.
class BlockCommand : public QUndoCommand {
public:
    BlockCommand(DemoProject& project, std::int32_t frame, ParameterBlock before, ParameterBlock after,
                 const QString& text, FrameChanged changed);
    void undo() override { apply(before_); }
    void redo() override { apply(after_); }

private:
    void apply(const ParameterBlock& block);

    DemoProject& project_;
    std::int32_t frame_;
    ParameterBlock before_, after_;
    FrameChanged changed_;
};

// Giving a frame an annotation, or taking it away. Given, it is `made` when
// that is not null, else a new one placed where the window stands on
// `screen`; taken, it is kept for the undo, so it must be readable.
class PresenceCommand : public QUndoCommand {
public:
    enum class Kind { Give, Take };
    PresenceCommand(DemoProject& project, std::int32_t frame, Kind kind, QSize screen, const QString& text,
                    FrameChanged changed, std::unique_ptr<EditableAnnotation> made = nullptr);
    void undo() override { kind_ == Kind::Give ? take() : give(); }
    void redo() override { kind_ == Kind::Give ? give() : take(); }

private:
    void give();
    void take();

    DemoProject& project_;
    std::int32_t frame_;
    Kind kind_;
    QSize screen_;
    FrameChanged changed_;
    std::unique_ptr<EditableAnnotation> kept_;
};

// One step of a message document's own undo, in the editor's history. It is
// pushed once the document has made the step, so its first redo does nothing.
class TextCommand : public QUndoCommand {
public:
    TextCommand(DemoProject& project, std::int32_t frame, QTextDocument* document, FrameChanged changed);
    void undo() override { step(true); }
    void redo() override;

private:
    void step(bool back);

    DemoProject& project_;
    std::int32_t frame_;
    QTextDocument* document_;
    FrameChanged changed_;
    bool first_ = true;
};

} // namespace pladeno::edit
