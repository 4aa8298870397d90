#include "edit/trimcommand.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>

namespace pladeno::edit {

namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

TrimCommand::TrimCommand(DemoProject& project, VideoOpener& opener, const TrimPlan& plan, const QString& text,
                         Hooks hooks, const TrimProgress& progress)
    : QUndoCommand(text), project_(project), opener_(opener), hooks_(std::move(hooks)),
      // Inside the folder, so the swap is a rename on one file system; a
      // hidden folder is no demo file to the player or the checker.
      stash_(QDir(project.folder()).filePath(QStringLiteral(".pladeno-trim-XXXXXX")))
{
    if (!stash_.isValid())
        throw Error(localPath(project.folder()) + ": no room for the trimmed files: "
                    + stash_.errorString().toStdString());
    old_ = stash_.filePath(QStringLiteral("before"));
    new_ = stash_.filePath(QStringLiteral("after"));
    QDir().mkpath(old_);
    QDir().mkpath(new_);
    project_.save();
    writeTrimmed(DemoFolder::ofFolder(localPath(project.folder())), plan, localPath(new_), opener, progress);
}

void TrimCommand::swap(const QString& incoming, const QString& aside)
{
    if (hooks_.before)
        hooks_.before();
    try {
        // What was edited since is in the files that go aside, so that
        // redoing brings it back.
        project_.save();
        swapDemoFiles(localPath(project_.folder()), localPath(incoming), localPath(aside));
    } catch (const Error& error) {
        if (hooks_.reportError)
            hooks_.reportError(QString::fromStdString(error.what()));
    }
    try {
        project_.reload(opener_);
    } catch (const Error& error) {
        if (hooks_.reportError)
            hooks_.reportError(QString::fromStdString(error.what()));
    }
    if (hooks_.after)
        hooks_.after();
}

} // namespace pladeno::edit
