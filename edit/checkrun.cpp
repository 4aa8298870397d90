/*
 * Hands the checker the editor's circumstances as options: one screen size, the program folder and
 * the decode choice. Both folders are passed with a trailing separator.
 */
#include "edit/checkrun.h"

#include <QCoreApplication>
#include <QDir>

namespace pladeno::edit {

std::string programFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
}

check::Report checkSavedFolder(const QString& folder, QSize screen, bool decode)
{
    check::CheckOptions options;
    options.decode = decode;
    options.programFolder = programFolder();
    options.screens = {Size{screen.width(), screen.height()}};
    return check::checkFolder(folder.toStdString() + "/", options);
}

} // namespace pladeno::edit
