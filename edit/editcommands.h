// The editor's undo steps. Each holds the demo folder it edits and the frame
// it changes, never a window: applying one changes the DemoProject, marks the
// frame's file as one to write, and then says which frame changed, so that
// whoever shows the folder can show that frame.
#pragma once

#include "edit/demoproject.h"

#include <QPointer>
#include <QTextDocument>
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
                 const QString& text, FrameChanged changed, QUndoCommand* parent = nullptr);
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

// A picture file copied into the demo folder for a picture edit, its child:
// undone, the copy goes again while no save has kept it; redone, it comes
// back. Pushed once the file has been copied, so its first redo does nothing.
class PictureCopyCommand : public QUndoCommand {
public:
    PictureCopyCommand(DemoProject& project, QString source, QString target, QUndoCommand* parent);
    void undo() override;
    void redo() override;

private:
    DemoProject& project_;
    QString source_, target_;
    bool first_ = true;
};

// What the editor knows of one message document while it is edited: the
// document as the last step left it, and where the typing run that the next
// step may continue ends. Shared by the watch on the document and the steps.
struct MessageHistory {
    QPointer<QTextDocument> document;
    std::unique_ptr<QTextDocument> shown;  // the document as the last step left it
    int runEnd = -1;                       // where a step that continues the run starts; -1 for none
    bool restoring = false;                // a step is putting a snapshot back
};

// One edit of a message: its text and formatting before and after, in the
// editor's history (the document keeps none of its own). It is pushed once
// the document has changed, so its first redo does nothing; the next edit of
// the same typing run merges into it.
class TextCommand : public QUndoCommand {
public:
    TextCommand(DemoProject& project, std::int32_t frame, std::shared_ptr<MessageHistory> history,
                std::unique_ptr<QTextDocument> before, std::string keptBefore, bool continuesRun,
                FrameChanged changed);
    void undo() override { show(*before_, keptBefore_); }
    void redo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void show(const QTextDocument& snapshot, const std::string& kept);

    DemoProject& project_;
    std::int32_t frame_;
    std::shared_ptr<MessageHistory> history_;
    std::unique_ptr<QTextDocument> before_, after_;
    std::string keptBefore_;  // the RTF kept as read, which the first edit let go
    bool continuesRun_;
    FrameChanged changed_;
    bool first_ = true;
};

// Makes `document` show what `snapshot` holds, its formatting included.
void replaceContent(QTextDocument& document, const QTextDocument& snapshot);

} // namespace pladeno::edit
