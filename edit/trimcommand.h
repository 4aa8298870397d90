// A trim or a hold of the open folder as one undo step: the folder's files
// after the edit are written (and the unsaved annotations saved) when the
// step is made; doing and undoing it swap the whole set of demo files in
// and out and read the folder again.
#pragma once

#include "edit/demoproject.h"
#include "edit/trim.h"

#include <QTemporaryDir>
#include <QUndoCommand>

#include <functional>

namespace pladeno::edit {

class TrimCommand : public QUndoCommand {
public:
    // Hooks around reading the folder again: `before` lets go of every
    // document of the project, `after` shows the folder again.
    struct Hooks {
        std::function<void()> before;
        std::function<void()> after;
        std::function<void(const QString&)> reportError;
    };

    // Saves the project and writes the trimmed files aside. Throws Error
    // when they cannot be written; the folder is then unchanged.
    TrimCommand(DemoProject& project, VideoOpener& opener, const TrimPlan& plan, const QString& text, Hooks hooks,
                const TrimProgress& progress = {});
    void undo() override { swap(old_, new_); }
    void redo() override { swap(new_, old_); }

private:
    void swap(const QString& incoming, const QString& aside);

    DemoProject& project_;
    VideoOpener& opener_;
    Hooks hooks_;
    QTemporaryDir stash_;
    QString old_, new_;
};

} // namespace pladeno::edit
