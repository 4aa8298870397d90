/*
 * Settles which program to run each time it is asked for and hands it to the start function given
 * at construction, which does the actual starting.
 */
#include "edit/playerlaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pladeno::edit {

PlayerLaunch::PlayerLaunch(QString player, Start start) : player_(std::move(player)), start_(std::move(start)) {}

QString PlayerLaunch::player() const
{
    return player_.isEmpty() ? playerIn(QCoreApplication::applicationDirPath()) : player_;
}

std::optional<QString> PlayerLaunch::play(const QString& folder, const QStringList& options) const
{
    const QString program = player();
    // The folder goes last, after the options.
    if (start_(program, QStringList(options) << folder))
        return std::nullopt;
    return program + QStringLiteral(" could not be started");
}

QString PlayerLaunch::playerIn(const QString& editorFolder)
{
    const QFileInfo beside(QDir(editorFolder).filePath(QStringLiteral("pladeno")));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pladeno"));
    // With neither found, the path beside the editor is returned although nothing runnable is
    // there, so play's message can name it.
    return onPath.isEmpty() ? beside.absoluteFilePath() : onPath;
}

} // namespace pladeno::edit
